#pragma once
// The watch's own line to the purifiers: an XMPP account of its own on the maker's server
// ("client_iWatchvqb_" and a UUID, resource "VextoraQuellbreeze4iWatch", domain "localhost"),
// registered in band the first time and kept by its owner (the data hub keeps the name in the
// app-group folder). It follows the purifiers as roster contacts in the group
// "VXCleanerDevice", sends purifier commands and realtime queries as chat messages to the
// devices' bare addresses, and reads the chat messages of the devices it follows (and of the
// server robot) through the watch's message reader. Events go to the listeners of the
// phone's XmppControllerDelegate.h interfaces; the hub listens on the main queue.
//
// Connection: STARTTLS required and the server certificate verified against the trusted
// CAs; a login that fails is tried again 7 s later, and the fifth failure drops the account
// and registers a new one; a refused registration is tried again with a new name after 7 s;
// every 10 s a stream found down is reconnected and every contact reported off line. After a
// registration and after every login the listeners are asked to follow the devices again.
// The stanza log (qb.xmpp) never shows the password or the SASL exchange.
//
// Settings: "xmpp/host", "xmpp/port" (the phone's); "watch/xmppAccountPassword", the password
// of the watch's accounts (eight digits by default; never logged); "tls/caFile".
//
// Threads: set-up, callbacks and timers on the main thread; the follow and send operations
// may be called from any thread (the login flag is atomic and the stream carries stanzas to
// the main thread). While not logged in they return false and send nothing.

#include "watch/ServerJsonTranslator.h"

#include "core/QNMultiDelegateObject.h"
#include "core/QNTimer.h"
#include "DeviceModule/XMPPCommunicate/XmppControllerDelegate.h"

#include "platform/foundation/RunLoop.h"
#include "platform/xmpp/XmppCapabilities.h"
#include "platform/xmpp/XmppCapabilitiesStorage.h"
#include "platform/xmpp/XmppJID.h"
#include "platform/xmpp/XmppReconnect.h"
#include "platform/xmpp/XmppRoster.h"
#include "platform/xmpp/XmppRosterStorage.h"
#include "platform/xmpp/XmppStream.h"
#include "platform/xmpp/XmppvCardAvatarModule.h"
#include "platform/xmpp/XmppvCardStorage.h"
#include "platform/xmpp/XmppvCardTempModule.h"

#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcWatchXmpp)

namespace watch {

class XmppCommuController : public QNMultiDelegateObject,
                            public ServerJsonTranslatorDelegate,
                            public platform::XmppStreamDelegate,
                            public platform::XmppRosterDelegate,
                            public std::enable_shared_from_this<XmppCommuController> {
public:
    static constexpr const char* Domain = "localhost";
    static constexpr const char* Resource = "VextoraQuellbreeze4iWatch";
    static constexpr const char* RobotUser = "admin_robot";
    static constexpr const char* DeviceGroup = "VXCleanerDevice";
    static constexpr const char* AccountPrefix = "client_iWatchvqb_";
    static constexpr const char* DefaultHost = "xmpp.mero.com.cn";
    static constexpr double ConnectCheckInterval = 10.0;
    static constexpr double LoginRetryDelay = 7.0;
    static constexpr double RegisterRetryDelay = 7.0;
    static constexpr int32_t LoginFailuresBeforeNewAccount = 5;

    // One per process, made on first use; the watch's hub makes its own client instead.
    static std::shared_ptr<XmppCommuController> sharedXmppCommuController();

    // Every flag cleared, no timer, an empty roster list; hold it in a std::shared_ptr.
    XmppCommuController();
    ~XmppCommuController() override;

    // ---- life cycle (main thread) -----------------------------------------------------------
    // Builds the stream, connects and starts the 10 s check; whether the attempt started. A
    // client already set up is torn down first.
    bool initXMPPCommunicate();
    void uninitXMPPCommunicate();
    // True at once when the stream is not disconnected; otherwise starts a connection.
    bool connect();
    void disconnect();
    bool checkServerConnectedState() const;

    // ---- following (any thread; false while not logged in) ---------------------------------
    // A roster item for the device's address, named `nickName`, in "VXCleanerDevice", with a
    // request for its presence.
    bool addFriend(const QString& deviceID, const QString& nickName);
    bool removeFriend(const QString& deviceID);
    bool AddAttentionDeviceID(const QString& deviceID);
    bool AddAttentionDeviceID(const QString& deviceID, int64_t type); // the type is not used
    bool DeleteAttentionDeviceID(const QString& deviceID);
    bool DeleteAttentionDeviceID(const QString& deviceID, int64_t type);
    // The user parts of the contacts learned from roster results, each once (main thread).
    QStringList getAttentionDeviceIDArray() const;
    // Always false; while logged in it fetches the roster again.
    bool sendQueryLiveStateForDeviceID(const QString& deviceID);

    // ---- commands (any thread; false while not logged in or without a body) ----------------
    bool sendPurifyUserControl(const _usercontrolinfo* info, const QString& deviceID);
    bool sendQueryRealtimeInfoforDeviceID(const QString& deviceID);
    bool sendVentilationUserControl(const _ventilationusercontrolinfo* info, const QString& deviceID);
    bool sendQueryRealtimeInfoforVentilationID(const QString& deviceID);
    bool sendQueryFactoryConfigurationForVentilationID(const QString& deviceID);
    bool sendFilterForceState(int32_t filter1, int32_t filter2, int32_t filter3, const QString& deviceID);
    // To the server robot: the product information of a serial number.
    bool sendQueryProductInfoToDevice(const QString& sn);
    bool sendQueryProductInfoToDevice(const QString& sn, int64_t type);
    // A chat message with the body to the bare form of the address.
    void sendMessage(const QString& body, const platform::XmppJID& toUser);

    // ---- account (main thread) ---------------------------------------------------------------
    // Who keeps the account name (the data hub). Without one no name is kept.
    void setAccountNameStore(const std::weak_ptr<XmppAccountNameStore>& store) { m_accountNameStore = store; }
    // The own address of the kept name; invalid when none is kept.
    platform::XmppJID getLocalJID() const;
    // "client_iWatchvqb_" and a new UUID text.
    static QString getNewUDID();
    void saveLocalJIDUser(const QString& user);
    void deleteLocalJID();
    // Starts in-band registration of the account; a refusal at once is logged. True.
    bool registeUserName(const QString& user, const QString& password);
    // Starts authentication as that address; false when either is missing or it cannot start.
    bool loginUserID(const platform::XmppJID& jid, const QString& password);
    // Logs in with the kept name, or registers a new account when none is kept.
    void autoLocalAccountCheckIn();
    void goOnline();
    void goOffline();

    // ---- connection check (main thread) ----------------------------------------------------
    void StartCircleConnectCheck();
    void StopCircleConnectCheck();
    void CircleConnectCheckPro();
    // Every contact of the roster list reported as unavailable.
    void setAllRosterPresentInvalable();

    // ---- addresses and device classes --------------------------------------------------------
    // user@localhost/VextoraQuellbreeze4iWatch
    static platform::XmppJID vextoraJIDWithName(const QString& name);
    static int64_t deviceTypeJudgeByJID(const platform::XmppJID& jid);
    static int64_t deviceTypeJudgeByCmdName(const QString& command, const QJsonObject& detail);
    // Whether a chat from this address is read: a followed device (a contact of this
    // account's roster) or the server robot.
    bool isAcceptedSender(const platform::XmppJID& from) const;

    // ---- state -------------------------------------------------------------------------------
    std::shared_ptr<platform::XmppStream> xmppStream() const;
    std::shared_ptr<platform::XmppRoster> xmppRoster() const;
    const std::shared_ptr<platform::XmppReconnect>& xmppReconnect() const { return m_xmppReconnect; }
    const std::shared_ptr<platform::XmppRosterStorage>& xmppRosterStorage() const { return m_xmppRosterStorage; }
    const std::shared_ptr<platform::XmppvCardTempModule>& xmppvCardTempModule() const { return m_xmppvCardTempModule; }
    const std::shared_ptr<platform::XmppvCardAvatarModule>& xmppvCardAvatarModule() const { return m_xmppvCardAvatarModule; }
    const std::shared_ptr<platform::XmppCapabilities>& xmppCapabilities() const { return m_xmppCapabilities; }
    const std::shared_ptr<platform::XmppCapabilitiesStorage>& xmppCapabilitiesStorage() const { return m_xmppCapabilitiesStorage; }
    std::shared_ptr<platform::XmppRosterStorage> managedObjectContext_roster() const { return m_xmppRosterStorage; }
    std::shared_ptr<platform::XmppCapabilitiesStorage> managedObjectContext_capabilities() const { return m_xmppCapabilitiesStorage; }

    bool isConnectedServer() const { return m_isConnectedServer.load(); }
    bool isLogin() const { return m_isLogin.load(); }
    bool isXmppConnected() const { return isXmppConnected_; }
    bool isControllerInited() const { return isControllerInited_; }
    bool customCertEvaluation() const { return customCertEvaluation_; }
    int32_t connectErrCount() const { return connectErrCount_; }

    // ---- library callbacks (main thread; the trust answer is given on a global queue) ------
    void xmppStreamWillSecureWithSettings(platform::XmppStream& sender, platform::XmppTlsSettings& settings) override;
    void xmppStreamDidReceiveTrustCompletionHandler(platform::XmppStream& sender, const platform::XmppServerTrustPtr& trust,
                                                    std::function<void(bool)> completionHandler) override;
    void xmppStreamDidConnect(platform::XmppStream& sender) override;
    void xmppStreamDidAuthenticate(platform::XmppStream& sender) override;
    void xmppStreamDidNotAuthenticate(platform::XmppStream& sender, const platform::XmlElement& error) override;
    void xmppStreamDidRegister(platform::XmppStream& sender) override;
    void xmppStreamDidNotRegister(platform::XmppStream& sender, const platform::XmlElement& error) override;
    bool xmppStreamDidReceiveIQ(platform::XmppStream& sender, const platform::XmppIQ& iq) override;
    void xmppStreamDidReceiveMessage(platform::XmppStream& sender, const platform::XmppMessage& message) override;
    void xmppStreamDidReceivePresence(platform::XmppStream& sender, const platform::XmppPresence& presence) override;
    void xmppStreamDidDisconnectWithError(platform::XmppStream& sender, const QString& error) override;

    // ---- decoded messages (main thread) --------------------------------------------------------
    // The first three are broadcast with the sender's user part as the device id.
    void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                  const platform::XmppJID& fromJID) override;
    void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                const platform::XmppJID& fromJID) override;
    void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                int32_t result, const platform::XmppJID& fromJID) override;
    void getDebugInformation(const _purifydebuginfo* info, int32_t result, const platform::XmppJID& fromJID) override;
    void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result,
                                     const platform::XmppJID& fromJID) override;

private:
    void setupStream();
    void teardownStream();
    // The password of the watch's accounts (a setting; never logged).
    static QString accountPassword();
    bool sendCommand(const QString& body, const QString& user);
    void scheduleCheckIn(double seconds);

    mutable std::mutex m_streamMutex;
    std::shared_ptr<platform::XmppStream> m_xmppStream;
    std::shared_ptr<platform::XmppRoster> m_xmppRoster;
    std::shared_ptr<platform::XmppReconnect> m_xmppReconnect;
    std::shared_ptr<platform::XmppRosterStorage> m_xmppRosterStorage;
    std::shared_ptr<platform::XmppvCardStorage> m_xmppvCardStorage;
    std::shared_ptr<platform::XmppvCardTempModule> m_xmppvCardTempModule;
    std::shared_ptr<platform::XmppvCardAvatarModule> m_xmppvCardAvatarModule;
    std::shared_ptr<platform::XmppCapabilities> m_xmppCapabilities;
    std::shared_ptr<platform::XmppCapabilitiesStorage> m_xmppCapabilitiesStorage;
    std::shared_ptr<ServerJsonTranslator> mServerJsonTranslator;

    bool customCertEvaluation_ = false;
    bool isXmppConnected_ = false;
    bool isControllerInited_ = false;
    int32_t connectErrCount_ = 0;
    QList<platform::XmppJID> mRosterArray;
    std::shared_ptr<QNTimer> circleCheckConnectedTimer;
    std::atomic<bool> m_isConnectedServer{false};
    std::atomic<bool> m_isLogin{false};

    platform::RunLoopTimerPtr m_checkInRetry;
    std::weak_ptr<XmppAccountNameStore> m_accountNameStore;
};

} // namespace watch
