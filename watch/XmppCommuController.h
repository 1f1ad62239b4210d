#pragma once
// The watch's own line to the purifiers: an XMPP account of its own on the maker's server
// ("client_iWatchvqb_" and a UUID, resource "VextoraQuellbreeze4iWatch", domain "localhost"),
// registered in band the first time and kept by its owner (the data hub keeps the name in the
// app-group folder). It follows the purifiers as roster contacts in the group
// "VXCleanerDevice", sends purifier commands and realtime queries as chat messages to the
// devices' bare addresses, and reads the chat messages of the devices it follows (and of the
// server robot) through the watch's message reader. Events go to the listeners of the
// phone's XmppControllerDelegate.h interfaces; the hub listens on the main queue. What it
// shares with the phone's client is XmppCommuControllerBase; what is the watch's own is here.
//
// Connection: STARTTLS required and the server certificate verified against the trusted
// CAs; a login that fails is tried again 7 s later, and the fifth failure drops the account
// and registers a new one; a refused registration is tried again with a new name after 7 s;
// every 10 s a stream found down is reconnected and every contact reported off line. After a
// registration and after every login the listeners are asked to follow the devices again.
// The stanza log (qb.xmpp) never shows the password or the SASL exchange.
//
// Sessions: the watch program's session has the resource "VextoraQuellbreeze4iWatch". A process
// that shows only the glance or a notification runs beside the watch program with the same
// account, so it holds a session of its own ("...Glance", "...Notification"): one login must
// not replace the other's, or each would knock the other off the server and lose its commands.
//
// Settings: "xmpp/host", "xmpp/port" (the phone's); "watch/xmppAccountPassword", the password
// of the watch's accounts (eight digits by default; never logged); "tls/caFile".
//
// Threads: set-up, callbacks and timers on the main thread; the follow and send operations
// may be called from any thread (the login flag is atomic and the stream carries stanzas to
// the main thread). While not logged in they return false and send nothing.

#include "watch/ServerJsonTranslator.h"

#include "DeviceModule/XMPPCommunicate/XmppCommuControllerBase.h"

#include "platform/xmpp/XmppJID.h"

#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcWatchXmpp)

namespace watch {

class XmppCommuController : public XmppCommuControllerBase {
public:
    static constexpr const char* Resource = "VextoraQuellbreeze4iWatch";
    static constexpr const char* GlanceResource = "VextoraQuellbreeze4iWatchGlance";
    static constexpr const char* NotificationResource = "VextoraQuellbreeze4iWatchNotification";
    static constexpr const char* AccountPrefix = "client_iWatchvqb_";

    // The session resource of the clients this process makes: Resource unless main() set
    // another before anything was shown (main thread).
    static void setProcessResource(const QString& resource);
    static QString processResource();

    // One per process, made on first use; the watch's hub makes its own client instead.
    static std::shared_ptr<XmppCommuController> sharedXmppCommuController();

    // Every flag cleared, no timer, an empty roster list, a session with the given resource;
    // hold it in a std::shared_ptr.
    explicit XmppCommuController(const QString& resource = processResource());

    // Always false; while logged in it fetches the roster again.
    bool sendQueryLiveStateForDeviceID(const QString& deviceID) override;
    bool sendVentilationUserControl(const _ventilationusercontrolinfo* info, const QString& deviceID) override;

    // ---- addresses ------------------------------------------------------------------------------
    // user@localhost/VextoraQuellbreeze4iWatch: a device's address, and the watch program's own.
    static platform::XmppJID vextoraJIDWithName(const QString& name);
    // "client_iWatchvqb_" and a new UUID text.
    static QString getNewUDID();
    // Whether a chat from this address is read: a followed device (a contact of this
    // account's roster) or the server robot.
    bool isAcceptedSender(const platform::XmppJID& from) const;

    // ---- library callbacks (main thread) -------------------------------------------------------
    // After every login the listeners are asked to follow the devices again.
    void xmppStreamDidAuthenticate(platform::XmppStream& sender) override;
    void xmppStreamDidNotAuthenticate(platform::XmppStream& sender, const platform::XmlElement& error) override;

    // ---- decoded messages (main thread) ---------------------------------------------------------
    void getDebugInformation(const _purifydebuginfo* info, int32_t result, const platform::XmppJID& fromJID) override;
    void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result,
                                     const platform::XmppJID& fromJID) override;

protected:
    platform::XmppJID addressOf(const QString& user) const override { return vextoraJIDWithName(user); }
    // user@localhost with this client's session resource.
    platform::XmppJID ownAddressOf(const QString& user) const override;
    QString newAccountName() const override { return getNewUDID(); }
    // The "watch/xmppAccountPassword" setting (never logged).
    QString accountPassword() const override;
    // Only purifiers' messages: the watch's codec.
    std::optional<::ServerJsonTranslator::Message> decodeChat(const QString& body,
                                                              const platform::XmppJID& from) const override;
    // isAcceptedSender; a refused sender is logged.
    bool acceptsChatFrom(const platform::XmppJID& from) const override;

private:
    ServerJsonTranslator mServerJsonTranslator;
    QString m_sessionResource;
};

} // namespace watch
