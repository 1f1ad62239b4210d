#pragma once
// What every XMPP client of this system does the same way, whether it is the phone's or the
// watch's: the stream and its modules, the connection to the maker's server over STARTTLS
// with the certificate checked, in-band registration and login with the account name kept by
// an XmppAccountNameStore, the retries (a login 7 s after a failure, a fresh account at the
// fifth failure, a refused registration again after 7 s), the 10 s connection check, devices
// followed as roster contacts in "VXCleanerDevice", device commands sent as chat messages to
// bare addresses, presence and roster results reported to the listeners of
// XmppControllerDelegate.h, and decoded chat bodies dispatched to the listeners.
//
// A client names its own address resource, account prefix, password setting, account name
// keeper, log category and codec through the hooks below; it may refuse chat senders and add
// to what the library callbacks and decoded messages do.
//
// Threads: set-up, tear-down, callbacks and timers on the main thread. The follow, unfollow
// and send operations may be called from any thread: they read the login flag, an atomic, and
// hand the stanza to the stream, which carries it to the main thread. While the stream is
// down (or not yet authenticated) they return false and send nothing. Hold a client in a
// std::shared_ptr (std::make_shared).

#include "DeviceModule/XMPPCommunicate/XmppControllerDelegate.h"

#include "core/QNMultiDelegateObject.h"
#include "core/QNTimer.h"
#include "DeviceModule/ServerJsonTranslator.h"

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
#include <optional>

class XmppCommuControllerBase : public QNMultiDelegateObject,
                                public ServerJsonTranslatorDelegate,
                                public platform::XmppStreamDelegate,
                                public platform::XmppRosterDelegate,
                                public std::enable_shared_from_this<XmppCommuControllerBase> {
public:
    static constexpr const char* Domain = "localhost";
    static constexpr const char* RobotUser = "admin_robot";
    static constexpr const char* DeviceGroup = "VXCleanerDevice";
    static constexpr const char* DefaultHost = "xmpp.mero.com.cn";
    static constexpr double ConnectCheckInterval = 10.0;
    static constexpr double LoginRetryDelay = 7.0;
    // A registration the server refused is tried again, with a new name, after this wait.
    static constexpr double RegisterRetryDelay = 7.0;
    // The fifth authentication failure drops the kept account and registers a new one.
    static constexpr int32_t LoginFailuresBeforeNewAccount = 5;

    ~XmppCommuControllerBase() override;

    // ---- life cycle (main thread) ---------------------------------------------------------
    // Builds the stream, connects and starts the 10 s connection check; returns whether the
    // connection attempt started. A client that is already set up is torn down first.
    bool initXMPPCommunicate();
    void uninitXMPPCommunicate();
    // True at once when the stream is not disconnected; otherwise starts a connection
    // (without time limit) and returns whether it started.
    bool connect();
    void disconnect();
    bool checkServerConnectedState() const;

    // ---- following devices (any thread; false while not logged in) -----------------------
    bool AddAttentionDeviceID(const QString& deviceID);
    bool AddAttentionDeviceID(const QString& deviceID, int64_t type); // the type is not used
    bool DeleteAttentionDeviceID(const QString& deviceID);
    bool DeleteAttentionDeviceID(const QString& deviceID, int64_t type);
    // A roster item for the user's address, named `nickName`, in the group "VXCleanerDevice",
    // with a request for the contact's presence.
    bool addFriend(const QString& user, const QString& nickName);
    bool removeFriend(const QString& user);
    // The user parts of the contacts learned from roster results (main thread).
    QStringList getAttentionDeviceIDArray() const;
    // Always false; while logged in it fetches the roster again.
    virtual bool sendQueryLiveStateForDeviceID(const QString& deviceID);

    // ---- commands (any thread; false while not logged in or without a body) --------------
    bool sendPurifyUserControl(const _usercontrolinfo* info, const QString& deviceID);
    virtual bool sendVentilationUserControl(const _ventilationusercontrolinfo* info, const QString& deviceID);
    bool sendFilterForceState(int32_t filter1, int32_t filter2, int32_t filter3, const QString& deviceID);
    bool sendQueryRealtimeInfoforDeviceID(const QString& deviceID);
    bool sendQueryRealtimeInfoforVentilationID(const QString& deviceID);
    bool sendQueryFactoryConfigurationForVentilationID(const QString& deviceID);
    // To the server robot: the product information of a serial number.
    bool sendQueryProductInfoToDevice(const QString& sn);
    bool sendQueryProductInfoToDevice(const QString& sn, int64_t type); // the type is not used
    // A chat message with the body to the bare form of the address.
    void sendMessage(const QString& body, const platform::XmppJID& toUser);

    // ---- account (main thread) -------------------------------------------------------------
    // Who keeps the account name.
    void setAccountNameStore(const std::weak_ptr<XmppAccountNameStore>& store) { m_accountNameStore = store; }
    // The own address of the kept account name; invalid when none is kept.
    platform::XmppJID getLocalJID() const;
    void saveLocalJIDUser(const QString& user);
    void deleteLocalJID();
    // Starts in-band registration of the user's account; a registration that cannot start is
    // logged. Returns true.
    bool registeUserName(const QString& user, const QString& password);
    // Starts authentication as that address; false when either is missing or it cannot start.
    bool loginUserID(const platform::XmppJID& jid, const QString& password);
    // Logs in with the kept account, or registers a new one when none is kept.
    void autoLocalAccountCheckIn();
    void goOnline();
    void goOffline();

    // ---- connection check (main thread) -----------------------------------------------------
    void StartCircleConnectCheck();
    void StopCircleConnectCheck();
    void CircleConnectCheckPro();
    // Every roster contact reported as unavailable.
    void setAllRosterPresentInvalable();

    // ---- device classes ---------------------------------------------------------------------
    // 1001, 1201 or 1101 by the resource "vextora", "vextora_fas" or "vextora_hum" (any case);
    // 0 otherwise.
    static int64_t deviceTypeJudgeByJID(const platform::XmppJID& jid);
    // For "productInfoRes" with a "productSN" text, the product table's type of that serial;
    // 0 otherwise.
    static int64_t deviceTypeJudgeByCmdName(const QString& command, const QJsonObject& detail);

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<platform::XmppStream> xmppStream() const;
    const std::shared_ptr<platform::XmppReconnect>& xmppReconnect() const { return m_xmppReconnect; }
    std::shared_ptr<platform::XmppRoster> xmppRoster() const;
    const std::shared_ptr<platform::XmppRosterStorage>& xmppRosterStorage() const { return m_xmppRosterStorage; }
    const std::shared_ptr<platform::XmppvCardTempModule>& xmppvCardTempModule() const { return m_xmppvCardTempModule; }
    const std::shared_ptr<platform::XmppvCardAvatarModule>& xmppvCardAvatarModule() const { return m_xmppvCardAvatarModule; }
    const std::shared_ptr<platform::XmppCapabilities>& xmppCapabilities() const { return m_xmppCapabilities; }
    const std::shared_ptr<platform::XmppCapabilitiesStorage>& xmppCapabilitiesStorage() const { return m_xmppCapabilitiesStorage; }
    // The stores behind the roster and the capabilities.
    std::shared_ptr<platform::XmppRosterStorage> managedObjectContext_roster() const { return m_xmppRosterStorage; }
    std::shared_ptr<platform::XmppCapabilitiesStorage> managedObjectContext_capabilities() const { return m_xmppCapabilitiesStorage; }

    bool isConnectedServer() const { return m_isConnectedServer.load(); }
    bool isLogin() const { return m_isLogin.load(); }
    bool isXmppConnected() const { return isXmppConnected_; }
    bool isControllerInited() const { return isControllerInited_; }
    bool customCertEvaluation() const { return customCertEvaluation_; }
    int32_t connectErrCount() const { return connectErrCount_; }

    // ---- library callbacks (main thread; the trust answer is given on a global queue) --------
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

    // ---- decoded messages (main thread) ----------------------------------------------------------
    // Each chat body is decoded by the client's codec into a value that lands on the operation
    // of its kind; the first three broadcast it with the sender's user part as the device id.
    void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                  const platform::XmppJID& fromJID) override;
    void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                const platform::XmppJID& fromJID) override;
    void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                int32_t result, const platform::XmppJID& fromJID) override;
    void getDebugInformation(const _purifydebuginfo* info, int32_t result, const platform::XmppJID& fromJID) override;
    void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result,
                                     const platform::XmppJID& fromJID) override;

protected:
    using LogCategory = const QLoggingCategory& (*)();
    enum class RosterContacts {
        AsListed,   // every contact of every roster result is added to the list
        EachOnce,   // a contact already in the list is not added again
    };

    // Every flag cleared, no timer, an empty roster list; the stream is built by
    // initXMPPCommunicate. Errors and warnings go to `log`.
    XmppCommuControllerBase(LogCategory log, RosterContacts rosterContacts);

    // ---- what a client names itself ---------------------------------------------------------
    // The full address of a user of this client's kind (domain and resource).
    virtual platform::XmppJID addressOf(const QString& user) const = 0;
    // This client's own address as the account `user`: its session's resource, which may
    // differ from the resource of the devices' addresses.
    virtual platform::XmppJID ownAddressOf(const QString& user) const { return addressOf(user); }
    // A name for a new account.
    virtual QString newAccountName() const = 0;
    // The password of the client's accounts (a setting; never logged).
    virtual QString accountPassword() const = 0;
    // Who keeps the account name now; none means no name is kept.
    virtual std::shared_ptr<XmppAccountNameStore> accountNameStore() const { return m_accountNameStore.lock(); }
    // What a chat body from that sender says; none when the codec drops it.
    virtual std::optional<ServerJsonTranslator::Message> decodeChat(const QString& body,
                                                                    const platform::XmppJID& from) const = 0;
    // Whether a chat from this sender is read at all.
    virtual bool acceptsChatFrom(const platform::XmppJID& from) const;

    const QLoggingCategory& log() const { return m_log(); }
    // Sends a command body to a device or the robot; false when not logged in or no body.
    bool sendCommand(const QString& body, const QString& user);

private:
    void setupStream();
    void teardownStream();
    void scheduleCheckIn(double seconds);

    const LogCategory m_log;
    const RosterContacts m_rosterContacts;

    // Library objects. The stream and the roster are also used by senders on other threads:
    // they are read and replaced under the mutex.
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

    bool customCertEvaluation_ = false;
    bool isXmppConnected_ = false;
    bool isControllerInited_ = false;
    int32_t connectErrCount_ = 0;
    QList<platform::XmppJID> mRosterArray;
    std::shared_ptr<QNTimer> circleCheckConnectedTimer;
    std::atomic<bool> m_isConnectedServer{false};
    std::atomic<bool> m_isLogin{false};

    // The pending login or registration retry.
    platform::RunLoopTimerPtr m_checkInRetry;
    std::weak_ptr<XmppAccountNameStore> m_accountNameStore;
};
