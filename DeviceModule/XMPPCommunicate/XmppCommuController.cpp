#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include "core/NSStringAdditions.h"
#include "core/XMPPUDIDStore.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Uuid.h"
#include "platform/xmpp/XmppLog.h"

#include <QHash>

#include <mutex>

using namespace platform;

Q_LOGGING_CATEGORY(lcXmppCommu, "qb.xmpp.client", QtInfoMsg)

namespace {

// The account name kept by the XMPPUDID store, for as long as no registry keeps it.
class DefaultAccountNameStore : public XmppAccountNameStore {
public:
    QString GetLocalXMPPUDID() override { return XMPPUDIDStore::GetLocalXMPPUDID(); }
    void SaveUDIDForXMPP(const QString& udid) override { XMPPUDIDStore::SaveUDIDForXMPP(udid); }
    void DeleteLocalXMPPUDID() override { XMPPUDIDStore::DeleteLocalXMPPUDID(); }
};

} // namespace

// ---- life cycle ---------------------------------------------------------------------------

std::shared_ptr<XmppCommuController> XmppCommuController::sharedXmppCommuController()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<XmppCommuController>(std::make_shared<XmppCommuController>());
    return *instance;
}

XmppCommuController::XmppCommuController() : QNMultiDelegateObject(QStringLiteral("XmppCommuController")) {}

XmppCommuController::~XmppCommuController()
{
    StopCircleConnectCheck();
    if (m_checkInRetry)
        m_checkInRetry->invalidate();
    teardownStream();
}

QString XmppCommuController::accountPassword()
{
    return Settings::string(QStringLiteral("xmpp/accountPassword"), QStringLiteral("61803398"));
}

bool XmppCommuController::initXMPPCommunicate()
{
    if (isControllerInited_ || xmppStream())
        uninitXMPPCommunicate();
    // The codec only decodes: what it makes of a chat body comes back as a value, which this
    // client dispatches (xmppStreamDidReceiveMessage). It holds no reference to the client.
    mServerJsonTranslator = std::make_shared<ServerJsonTranslator>();
    // Every stanza sent and received goes to the log, with the SASL exchange and passwords
    // redacted by the library.
    XmppLog::setStanzaLoggingEnabled(true);
    setupStream();
    isControllerInited_ = connect();
    StartCircleConnectCheck();
    return isControllerInited_;
}

void XmppCommuController::uninitXMPPCommunicate()
{
    StopCircleConnectCheck();
    if (m_checkInRetry) {
        m_checkInRetry->invalidate();
        m_checkInRetry.reset();
    }
    teardownStream();
    isControllerInited_ = false;
}

void XmppCommuController::setupStream()
{
    auto stream = std::make_shared<XmppStream>();
    stream->setEnableBackgroundingOnSocket(true);

    m_xmppReconnect = std::make_shared<XmppReconnect>();

    m_xmppRosterStorage = std::make_shared<XmppRosterStorage>();
    auto roster = std::make_shared<XmppRoster>(m_xmppRosterStorage);
    roster->setAutoFetchRoster(true);
    roster->setAutoAcceptKnownPresenceSubscriptionRequests(true);

    m_xmppvCardStorage = XmppvCardStorage::sharedInstance();
    m_xmppvCardTempModule = std::make_shared<XmppvCardTempModule>(m_xmppvCardStorage);
    m_xmppvCardAvatarModule = std::make_shared<XmppvCardAvatarModule>(m_xmppvCardTempModule);

    m_xmppCapabilitiesStorage = XmppCapabilitiesStorage::sharedInstance();
    m_xmppCapabilities = std::make_shared<XmppCapabilities>(m_xmppCapabilitiesStorage);
    m_xmppCapabilities->setAutoFetchHashedCapabilities(true);
    m_xmppCapabilities->setAutoFetchNonHashedCapabilities(false);

    m_xmppReconnect->activate(stream);
    roster->activate(stream);
    m_xmppvCardTempModule->activate(stream);
    m_xmppvCardAvatarModule->activate(stream);
    m_xmppCapabilities->activate(stream);

    const auto self = shared_from_this();
    stream->addDelegate(std::static_pointer_cast<XmppStreamDelegate>(self), DispatchQueue::main());
    roster->addDelegate(std::static_pointer_cast<XmppRosterDelegate>(self), DispatchQueue::main());

    stream->setHostName(Settings::string(QStringLiteral("xmpp/host"), QString::fromLatin1(DefaultHost)));
    const int64_t port = Settings::integer(QStringLiteral("xmpp/port"), XmppStream::kDefaultPort);
    stream->setHostPort(port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : XmppStream::kDefaultPort);
    // The address domain is fixed whatever host serves it.
    stream->setDomain(QString::fromLatin1(Domain));
    customCertEvaluation_ = true;
    stream->setStartTLSPolicy(XmppStartTLSPolicy::Required);

    std::lock_guard lock(m_streamMutex);
    m_xmppStream = std::move(stream);
    m_xmppRoster = std::move(roster);
}

void XmppCommuController::teardownStream()
{
    std::shared_ptr<XmppStream> stream;
    std::shared_ptr<XmppRoster> roster;
    {
        std::lock_guard lock(m_streamMutex);
        stream = std::move(m_xmppStream);
        roster = std::move(m_xmppRoster);
        m_xmppStream.reset();
        m_xmppRoster.reset();
    }
    if (stream)
        stream->removeDelegate(this);
    if (roster)
        roster->removeDelegate(this);
    for (const std::shared_ptr<XmppModule>& module : std::initializer_list<std::shared_ptr<XmppModule>>{
             m_xmppReconnect, roster, m_xmppvCardTempModule, m_xmppvCardAvatarModule, m_xmppCapabilities}) {
        if (module)
            module->deactivate();
    }
    if (stream)
        stream->disconnect();
    // The stream is gone, and with it the login: nothing may be reported as sent any more.
    m_isConnectedServer = false;
    m_isLogin = false;
    m_xmppReconnect.reset();
    m_xmppRosterStorage.reset();
    m_xmppvCardStorage.reset();
    m_xmppvCardTempModule.reset();
    m_xmppvCardAvatarModule.reset();
    m_xmppCapabilities.reset();
    m_xmppCapabilitiesStorage.reset();
}

std::shared_ptr<XmppStream> XmppCommuController::xmppStream() const
{
    std::lock_guard lock(m_streamMutex);
    return m_xmppStream;
}

std::shared_ptr<XmppRoster> XmppCommuController::xmppRoster() const
{
    std::lock_guard lock(m_streamMutex);
    return m_xmppRoster;
}

bool XmppCommuController::connect()
{
    const auto stream = xmppStream();
    if (!stream)
        return false;
    if (!stream->isDisconnected())
        return true;
    QString error;
    if (!stream->connectWithTimeout(XmppStream::kTimeoutNone, &error)) {
        qCCritical(lcXmppCommu).noquote() << "Error connecting:" << error;
        m_isConnectedServer = false;
        multiDelegate()->invoke(&XmppConnectServerListener::connectServer, 1);
        return false;
    }
    return true;
}

void XmppCommuController::disconnect()
{
    goOffline();
    if (const auto stream = xmppStream())
        stream->disconnect();
    m_isConnectedServer = false;
    multiDelegate()->invoke(&XmppDisconnectServerListener::disconnectServer);
}

bool XmppCommuController::checkServerConnectedState() const
{
    const auto stream = xmppStream();
    return stream && stream->isConnected();
}

// ---- following devices --------------------------------------------------------------------

bool XmppCommuController::AddAttentionDeviceID(const QString& deviceID)
{
    return addFriend(deviceID, deviceID);
}

bool XmppCommuController::AddAttentionDeviceID(const QString& deviceID, int64_t)
{
    return AddAttentionDeviceID(deviceID);
}

bool XmppCommuController::DeleteAttentionDeviceID(const QString& deviceID)
{
    return removeFriend(deviceID);
}

bool XmppCommuController::DeleteAttentionDeviceID(const QString& deviceID, int64_t)
{
    return DeleteAttentionDeviceID(deviceID);
}

bool XmppCommuController::addFriend(const QString& user, const QString& nickName)
{
    if (!m_isLogin)
        return false;
    const XmppJID jid = vextoraJIDWithName(user);
    const auto roster = xmppRoster();
    if (!jid.isValid() || jid.user().isEmpty() || !roster)
        return false;
    roster->addUser(jid, nickName, {QString::fromLatin1(DeviceGroup)});
    return true;
}

bool XmppCommuController::removeFriend(const QString& user)
{
    if (!m_isLogin)
        return false;
    const XmppJID jid = vextoraJIDWithName(user);
    const auto roster = xmppRoster();
    if (!jid.isValid() || jid.user().isEmpty() || !roster)
        return false;
    roster->removeUser(jid);
    return true;
}

QStringList XmppCommuController::getAttentionDeviceIDArray() const
{
    QStringList ids;
    for (const XmppJID& jid : mRosterArray) {
        if (!jid.user().isEmpty())
            ids << jid.user();
    }
    return ids;
}

bool XmppCommuController::sendQueryLiveStateForDeviceID(const QString&)
{
    if (m_isLogin) {
        if (const auto roster = xmppRoster())
            roster->fetchRoster();
    }
    return false;
}

// ---- commands -----------------------------------------------------------------------------

bool XmppCommuController::sendCommand(const QString& body, const QString& user)
{
    if (!m_isLogin)
        return false;
    const XmppJID to = vextoraJIDWithName(user);
    if (body.isNull() || !to.isValid() || to.user().isEmpty())
        return false;
    sendMessage(body, to);
    return true;
}

bool XmppCommuController::sendPurifyUserControl(const _usercontrolinfo* info, const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDSendCleanerUserCtrl(info), deviceID);
}

bool XmppCommuController::sendVentilationUserControl(const _ventilationusercontrolinfo* info, const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDSendVentilationUserCtrl(info), deviceID);
}

bool XmppCommuController::sendFilterForceState(int32_t filter1, int32_t filter2, int32_t filter3, const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDSetFilterStateForce(filter1, filter2, filter3), deviceID);
}

bool XmppCommuController::sendQueryRealtimeInfoforDeviceID(const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDQueryRealtimeInfo(), deviceID);
}

bool XmppCommuController::sendQueryRealtimeInfoforVentilationID(const QString& deviceID)
{
    return sendQueryRealtimeInfoforDeviceID(deviceID);
}

bool XmppCommuController::sendQueryFactoryConfigurationForVentilationID(const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDQueryFactoryConfigInfo(), deviceID);
}

bool XmppCommuController::sendQueryProductInfoToDevice(const QString& sn)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDQueryProductionInfo(sn), QString::fromLatin1(RobotUser));
}

bool XmppCommuController::sendQueryProductInfoToDevice(const QString& sn, int64_t)
{
    return sendQueryProductInfoToDevice(sn);
}

void XmppCommuController::sendMessage(const QString& body, const XmppJID& toUser)
{
    const auto stream = xmppStream();
    if (!stream || !toUser.isValid())
        return;
    XmppMessage message(QStringLiteral("chat"), toUser.bareJID(), body);
    stream->sendElement(message);
}

// ---- account ------------------------------------------------------------------------------

void XmppCommuController::setAccountNameStore(const std::weak_ptr<XmppAccountNameStore>& store)
{
    m_accountNameStore = store;
}

std::shared_ptr<XmppAccountNameStore> XmppCommuController::accountNameStore() const
{
    if (auto store = m_accountNameStore.lock())
        return store;
    static const auto fallback = std::make_shared<DefaultAccountNameStore>();
    return fallback;
}

XmppJID XmppCommuController::getLocalJID()
{
    const QString user = accountNameStore()->GetLocalXMPPUDID();
    if (user.isEmpty())
        return {};
    return vextoraJIDWithName(user);
}

QString XmppCommuController::getNewUDID()
{
    return QString::fromLatin1(AccountPrefix) + Uuid::newString();
}

void XmppCommuController::saveLocalJIDUser(const QString& user)
{
    accountNameStore()->SaveUDIDForXMPP(user);
}

void XmppCommuController::deleteLocalJID()
{
    accountNameStore()->DeleteLocalXMPPUDID();
}

bool XmppCommuController::registeUserName(const QString& user, const QString& password)
{
    const auto stream = xmppStream();
    if (!stream)
        return true;
    stream->setMyJID(vextoraJIDWithName(user));
    QString error;
    if (!stream->registerWithPassword(password, &error))
        qCCritical(lcXmppCommu).noquote() << "Error register:" << error;
    return true;
}

bool XmppCommuController::loginUserID(const XmppJID& jid, const QString& password)
{
    const auto stream = xmppStream();
    if (!stream || !jid.isValid() || password.isEmpty())
        return false;
    stream->setMyJID(jid);
    QString error;
    if (!stream->authenticateWithPassword(password, &error)) {
        qCCritical(lcXmppCommu).noquote() << "Error authenticating:" << error;
        return false;
    }
    return true;
}

void XmppCommuController::autoLocalAccountCheckIn()
{
    const auto stream = xmppStream();
    if (!stream)
        return;
    if (stream->isDisconnected()) {
        connect();
        return;
    }
    // Still negotiating (the check-in runs again once it is connected), or already logging
    // in or logged in: nothing to do now.
    if (!stream->isConnected() || stream->isAuthenticating() || stream->isAuthenticated())
        return;
    const XmppJID me = getLocalJID();
    if (me.isValid())
        loginUserID(me, accountPassword());
    else
        registeUserName(getNewUDID(), accountPassword());
}

void XmppCommuController::goOnline()
{
    if (const auto stream = xmppStream())
        stream->sendElement(XmppPresence());
}

void XmppCommuController::goOffline()
{
    if (const auto stream = xmppStream())
        stream->sendElement(XmppPresence(QStringLiteral("unavailable")));
}

void XmppCommuController::scheduleCheckIn(double seconds)
{
    if (m_checkInRetry)
        m_checkInRetry->invalidate();
    std::weak_ptr<XmppCommuController> weak = weak_from_this();
    m_checkInRetry = RunLoopTimer::schedule(seconds, false, [weak] {
        if (auto self = weak.lock())
            self->autoLocalAccountCheckIn();
    });
}

// ---- connection check ---------------------------------------------------------------------

void XmppCommuController::StartCircleConnectCheck()
{
    StopCircleConnectCheck();
    circleCheckConnectedTimer = QNTimer::newTimer();
    std::weak_ptr<XmppCommuController> weak = weak_from_this();
    circleCheckConnectedTimer->startTimerTimingSecond(ConnectCheckInterval, [weak] {
        if (auto self = weak.lock())
            self->CircleConnectCheckPro();
    }, true);
}

void XmppCommuController::StopCircleConnectCheck()
{
    if (circleCheckConnectedTimer) {
        circleCheckConnectedTimer->stopTimer();
        circleCheckConnectedTimer.reset();
    }
}

void XmppCommuController::CircleConnectCheckPro()
{
    const auto stream = xmppStream();
    if (!stream || !stream->isDisconnected())
        return;
    connect();
    setAllRosterPresentInvalable();
}

void XmppCommuController::setAllRosterPresentInvalable()
{
    for (const XmppJID& jid : mRosterArray)
        multiDelegate()->invoke(&XmppDevicePresenceListener::DeviceID, jid.user(), false);
}

// ---- addresses and device classes ---------------------------------------------------------

XmppJID XmppCommuController::vextoraJIDWithName(const QString& name)
{
    // Normalising an address (stringprep of its three parts) costs more than the rest of a
    // command's sending; the few addresses a client uses (its devices, the robot, itself) are
    // kept. Senders may be on any thread.
    static std::mutex mutex;
    static QHash<QString, XmppJID> known;
    constexpr qsizetype kKept = 256;
    {
        std::lock_guard lock(mutex);
        const auto found = known.constFind(name);
        if (found != known.constEnd())
            return found.value();
    }
    XmppJID jid = XmppJID::jidWithUser(name, QString::fromLatin1(Domain), QString::fromLatin1(Resource));
    std::lock_guard lock(mutex);
    if (known.size() >= kKept)
        known.clear();
    known.insert(name, jid);
    return jid;
}

int64_t XmppCommuController::deviceTypeJudgeByJID(const XmppJID& jid)
{
    return ServerJsonTranslator::deviceTypeJudgeByJID(jid);
}

int64_t XmppCommuController::deviceTypeJudgeByCmdName(const QString& command, const QJsonObject& detail)
{
    return ServerJsonTranslator::deviceTypeJudgeByCmdName(command, detail).value_or(0);
}

// ---- stream callbacks ---------------------------------------------------------------------

void XmppCommuController::xmppStreamWillSecureWithSettings(XmppStream& sender, XmppTlsSettings& settings)
{
    const XmppJID me = sender.myJID();
    if (me.isValid())
        settings.peerName = me.domain();
    settings.manuallyEvaluateTrust = customCertEvaluation_;
}

void XmppCommuController::xmppStreamDidReceiveTrustCompletionHandler(XmppStream&, const XmppServerTrustPtr& trust,
                                                                     std::function<void(bool)> completionHandler)
{
    // Only a chain that leads to a trusted CA (the system's and the configured one) and names
    // the server is accepted. Evaluating reads the CA store: not on the main thread.
    DispatchQueue::global()->async([trust, completionHandler = std::move(completionHandler)] {
        const bool trusted = trust && trust->evaluate();
        if (!trusted)
            qCCritical(lcXmppCommu).noquote() << "The server's certificate is not trusted:"
                                              << (trust ? trust->errorString() : QStringLiteral("no certificate"));
        completionHandler(trusted);
    });
}

void XmppCommuController::xmppStreamDidConnect(XmppStream&)
{
    isXmppConnected_ = true;
    m_isConnectedServer = true;
    multiDelegate()->invoke(&XmppConnectServerListener::connectServer, 0);
    autoLocalAccountCheckIn();
}

void XmppCommuController::xmppStreamDidRegister(XmppStream& sender)
{
    saveLocalJIDUser(sender.myJID().user());
    loginUserID(sender.myJID(), accountPassword());
    multiDelegate()->invoke(&XmppRegisterNewLocalUDIDListener::RegisterNewLOCALXMPPUDID);
}

void XmppCommuController::xmppStreamDidNotRegister(XmppStream&, const XmlElement& error)
{
    // Left alone, the client would stay connected and never log in: try again, with a new
    // name (none is stored, so the check-in registers one), after a pause.
    qCCritical(lcXmppCommu).noquote() << "Registration refused:" << XmppStanza(error).errorCondition();
    scheduleCheckIn(RegisterRetryDelay);
}

void XmppCommuController::xmppStreamDidAuthenticate(XmppStream&)
{
    goOnline();
    m_isLogin = true;
    multiDelegate()->invoke(&XmppLoginResultListener::loginResult, 0);
}

void XmppCommuController::xmppStreamDidNotAuthenticate(XmppStream&, const XmlElement&)
{
    m_isLogin = false;
    multiDelegate()->invoke(&XmppLoginResultListener::loginResult, 1);
    ++connectErrCount_;
    if (connectErrCount_ < LoginFailuresBeforeNewAccount) {
        scheduleCheckIn(LoginRetryDelay);
        return;
    }
    // The stored account is not usable: forget it and register a new one now.
    connectErrCount_ = 0;
    deleteLocalJID();
    autoLocalAccountCheckIn();
}

bool XmppCommuController::xmppStreamDidReceiveIQ(XmppStream& sender, const XmppIQ& iq)
{
    if (!isEqualIgnoreCaseToString(iq.type(), QStringLiteral("result")))
        return false;
    const XmlElement* query = iq.firstChildElement();
    if (!query || !isEqualIgnoreCaseToString(query->name(), QStringLiteral("query")) || query->xmlns() != XmppNs::kRoster)
        return false;
    // A roster comes from our own server only (RFC 6121).
    if (!XmppRoster::isTrustedRosterSender(iq.fromStr(), sender.myJID())) {
        qCWarning(lcXmppCommu).noquote() << "dropped a roster result from" << iq.fromStr();
        return false;
    }
    for (const XmlElement& item : query->children()) {
        if (!item.hasAttribute(QStringLiteral("jid")))
            continue;
        const QString text = item.attribute(QStringLiteral("jid"));
        XmppJID jid = XmppJID::jidWithString(text);
        if (!jid.isValid())
            continue;
        // A bare word names a user of our domain.
        if (jid.user().isEmpty() && jid.resource().isEmpty())
            jid = XmppJID::jidWithUser(text, QString::fromLatin1(Domain), {});
        if (jid.isValid())
            mRosterArray.append(jid);
    }
    multiDelegate()->invoke(&XmppAttentionDeviceIDArrayListener::receiveAttentionDeviceIDArray, getAttentionDeviceIDArray());
    return false;
}

void XmppCommuController::xmppStreamDidReceiveMessage(XmppStream&, const XmppMessage& message)
{
    if (!message.isChatMessageWithBody())
        return;
    // Stored and delivered later: no longer current.
    if (message.firstChild(QStringLiteral("delay")) || message.wasDelayed())
        return;
    if (!mServerJsonTranslator)
        return;
    // The sender's address is normalised once (stringprep), not once per use.
    const XmppJID from = message.from();
    if (const auto decoded = mServerJsonTranslator->decode(message.body(), from))
        ServerJsonTranslator::dispatch(*decoded, from, *this);
}

void XmppCommuController::xmppStreamDidReceivePresence(XmppStream& sender, const XmppPresence& presence)
{
    const QString type = presence.type();
    const QString user = presence.from().user();
    if (isEqualIgnoreCaseToString(user, sender.myJID().user()))
        return;
    if (type == QLatin1String("available"))
        multiDelegate()->invoke(&XmppDevicePresenceListener::DeviceID, user, true);
    else if (type == QLatin1String("unavailable"))
        multiDelegate()->invoke(&XmppDevicePresenceListener::DeviceID, user, false);
}

void XmppCommuController::xmppStreamDidDisconnectWithError(XmppStream&, const QString&)
{
    // A stream that is down carries nothing: sends must say so until the next login.
    m_isConnectedServer = false;
    m_isLogin = false;
    if (!isXmppConnected_)
        qCCritical(lcXmppCommu) << "Unable to connect to server. Check xmppStream.hostName";
}

// ---- decoded messages ---------------------------------------------------------------------

void XmppCommuController::getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                                   const XmppJID& fromJID)
{
    // Product information counts only from the server robot; anyone else could claim a device.
    if (!fromJID.isEqualBare(vextoraJIDWithName(QString::fromLatin1(RobotUser)))) {
        qCWarning(lcXmppCommu).noquote() << "dropped product information from" << fromJID.full();
        return;
    }
    multiDelegate()->invoke(&XmppDeviceProductInfoListener::getDeviceProductInfo, info, result, fromJID.user());
}

void XmppCommuController::getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                                 const XmppJID& fromJID)
{
    multiDelegate()->invoke(&XmppDeviceRealtimeInfoListener::getDeviceRealtimeInfo, info, result, fromJID.user());
}

void XmppCommuController::getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                                 int32_t result, const XmppJID& fromJID)
{
    multiDelegate()->invoke(&XmppVentilationFactoryConfigListener::getVentilationFactoryConfigInfo, info, result,
                            fromJID.user());
}

void XmppCommuController::getDebugInformation(const _purifydebuginfo*, int32_t, const XmppJID&) {}

void XmppCommuController::getfactoryConfigInformation(const _productManufcconfig*, int32_t, const XmppJID&) {}
