#pragma once
// The phone's XMPP client and its only path of remote control. One process-wide instance
// connects to the maker's XMPP server over TLS, obtains an account of its own (registering
// one in band the first time), follows devices as roster contacts, learns their online state
// from presence, sends device commands as chat messages built by ServerJsonTranslator, and
// has every incoming chat body decoded by it into a value that it then dispatches. Events go
// to the listeners of XmppControllerDelegate.h. What it shares with the watch's client is
// XmppCommuControllerBase; what is the phone's own is here.
//
// Settings:
//   "xmpp/host", "xmpp/port"    the server (default the maker's host, port 5222); the address
//                               domain stays "localhost" whatever the host
//   "xmpp/accountPassword"      the password of every account the application registers
//                               (eight digits by default); never logged
//   "tls/caFile"                the CA trusted besides the system's (the library reads it)
//
// Threads: set-up, tear-down and every library callback run on the main thread. The follow,
// unfollow and send operations may be called from any thread: they read the login flag, an
// atomic, and hand the stanza to the stream, which carries it to the main thread. While the
// stream is down (or not yet authenticated) they return false and send nothing.

#include "DeviceModule/XMPPCommunicate/XmppCommuControllerBase.h"

#include "DeviceModule/ServerJsonTranslator.h"

#include "platform/xmpp/XmppJID.h"

#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcXmppCommu)

class XmppCommuController : public XmppCommuControllerBase {
public:
    static constexpr const char* Resource = "VextoraQuellbreeze4iOS";
    static constexpr const char* AccountPrefix = "client_iosvqb_";

    static std::shared_ptr<XmppCommuController> sharedXmppCommuController();

    // A new client has every flag cleared and an empty roster list; the stream is built by
    // initXMPPCommunicate. Hold it in a std::shared_ptr (std::make_shared).
    XmppCommuController();

    // ---- addresses ----------------------------------------------------------------------------
    // user@localhost/VextoraQuellbreeze4iOS
    static platform::XmppJID vextoraJIDWithName(const QString& name);
    // "client_iosvqb_" and a new UUID text.
    static QString getNewUDID();

    // ---- decoded messages (main thread) ----------------------------------------------------------
    // Product information counts only from the server robot.
    void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                  const platform::XmppJID& fromJID) override;

protected:
    platform::XmppJID addressOf(const QString& user) const override { return vextoraJIDWithName(user); }
    QString newAccountName() const override { return getNewUDID(); }
    // The "xmpp/accountPassword" setting: the password of every account the application
    // registers.
    QString accountPassword() const override;
    // The keeper set with setAccountNameStore (the central registry, once it exists); without
    // one, or once it is gone, the XMPPUDID store itself.
    std::shared_ptr<XmppAccountNameStore> accountNameStore() const override;
    std::optional<ServerJsonTranslator::Message> decodeChat(const QString& body,
                                                            const platform::XmppJID& from) const override;

private:
    // The codec only decodes: what it makes of a chat body comes back as a value, which this
    // client dispatches. It holds no reference to the client.
    ServerJsonTranslator mServerJsonTranslator;
};
