/*
 * Implements the XMPP client that the phone and the watch share. setupStream builds the stream
 * with its reconnect, roster, vCard and capabilities modules, and connect opens it. The stream
 * callbacks then drive the rest on the main thread: once connected the client checks in, logging
 * in with the kept account name or registering a new one, and authentication sets m_isLogin. That
 * flag gates every follow, unfollow and send, and teardown or a disconnect error clears it. A
 * repeating timer reconnects a dropped stream, and incoming chat bodies are decoded by the
 * subclass and dispatched back to the get…Information methods, which forward them to the
 * listeners.
 */
#include "DeviceModule/XMPPCommunicate/XmppCommuControllerBase.h"

#include "core/NSStringAdditions.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/xmpp/XmppLog.h"

using namespace platform;

// ---- life cycle ---------------------------------------------------------------------------

XmppCommuControllerBase::XmppCommuControllerBase(LogCategory log, RosterContacts rosterContacts)
    : QNMultiDelegateObject(QStringLiteral("XmppCommuController")), m_log(log), m_rosterContacts(rosterContacts)
{
}

XmppCommuControllerBase::~XmppCommuControllerBase()
{
    // Both timers are stopped before the stream is torn down.
    StopCircleConnectCheck();
    if (m_checkInRetry)
        m_checkInRetry->invalidate();
    teardownStream();
}

bool XmppCommuControllerBase::initXMPPCommunicate()
{
    // A second call starts from scratch: the old stream, its modules and the timers are torn down
    // first.
    if (isControllerInited_ || xmppStream())
        uninitXMPPCommunicate();
    // Every stanza sent and received goes to the log, with the SASL exchange and passwords
    // redacted by the library.
    XmppLog::setStanzaLoggingEnabled(true);
    // setupStream calls shared_from_this, so the client must already be owned by a shared pointer.
    setupStream();
    // The flag says only whether the connection was started; login comes later through the
    // callbacks.
    isControllerInited_ = connect();
    // Started even when connect failed, so a failed first connect is retried on the next tick.
    StartCircleConnectCheck();
    return isControllerInited_;
}

void XmppCommuControllerBase::uninitXMPPCommunicate()
{
    StopCircleConnectCheck();
    if (m_checkInRetry) {
        m_checkInRetry->invalidate();
        m_checkInRetry.reset();
    }
    teardownStream();
    isControllerInited_ = false;
}

void XmppCommuControllerBase::setupStream()
{
    // Configured on a local pointer and published under the mutex only at the end, so other
    // threads see either no stream or a fully configured one.
    auto stream = std::make_shared<XmppStream>();
    stream->setEnableBackgroundingOnSocket(true);

    m_xmppReconnect = std::make_shared<XmppReconnect>();

    m_xmppRosterStorage = std::make_shared<XmppRosterStorage>();
    auto roster = std::make_shared<XmppRoster>(m_xmppRosterStorage);
    roster->setAutoFetchRoster(true);
    // Presence subscription requests from contacts already on the roster are accepted without
    // asking.
    roster->setAutoAcceptKnownPresenceSubscriptionRequests(true);

    m_xmppvCardStorage = XmppvCardStorage::sharedInstance();
    m_xmppvCardTempModule = std::make_shared<XmppvCardTempModule>(m_xmppvCardStorage);
    m_xmppvCardAvatarModule = std::make_shared<XmppvCardAvatarModule>(m_xmppvCardTempModule);

    m_xmppCapabilitiesStorage = XmppCapabilitiesStorage::sharedInstance();
    m_xmppCapabilities = std::make_shared<XmppCapabilities>(m_xmppCapabilitiesStorage);
    m_xmppCapabilities->setAutoFetchHashedCapabilities(true);
    m_xmppCapabilities->setAutoFetchNonHashedCapabilities(false);

    // The modules are attached to the stream before the delegates are added and before any
    // connect.
    m_xmppReconnect->activate(stream);
    roster->activate(stream);
    m_xmppvCardTempModule->activate(stream);
    m_xmppvCardAvatarModule->activate(stream);
    m_xmppCapabilities->activate(stream);

    const auto self = shared_from_this();
    // Callbacks are delivered on the main queue; the main-thread rule of the callbacks below
    // relies on this.
    stream->addDelegate(std::static_pointer_cast<XmppStreamDelegate>(self), DispatchQueue::main());
    roster->addDelegate(std::static_pointer_cast<XmppRosterDelegate>(self), DispatchQueue::main());

    stream->setHostName(Settings::string(QStringLiteral("xmpp/host"), QString::fromLatin1(DefaultHost)));
    const int64_t port = Settings::integer(QStringLiteral("xmpp/port"), XmppStream::kDefaultPort);
    // An out-of-range setting falls back to the default. For example, 0 or 70000 gives
    // kDefaultPort, while 5223 is kept.
    stream->setHostPort(port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : XmppStream::kDefaultPort);
    // The address domain is fixed whatever host serves it.
    stream->setDomain(QString::fromLatin1(Domain));
    // Makes xmppStreamWillSecureWithSettings request manual trust evaluation, which
    // xmppStreamDidReceiveTrustCompletionHandler then carries out.
    customCertEvaluation_ = true;
    // The stream goes on only if the server offers StartTLS.
    stream->setStartTLSPolicy(XmppStartTLSPolicy::Required);

    std::lock_guard lock(m_streamMutex);
    m_xmppStream = std::move(stream);
    m_xmppRoster = std::move(roster);
}

void XmppCommuControllerBase::teardownStream()
{
    std::shared_ptr<XmppStream> stream;
    std::shared_ptr<XmppRoster> roster;
    {
        std::lock_guard lock(m_streamMutex);
        // Moved out under the lock, so threads that send stop seeing the stream at once; the
        // slower work below runs without the lock.
        stream = std::move(m_xmppStream);
        roster = std::move(m_xmppRoster);
        m_xmppStream.reset();
        m_xmppRoster.reset();
    }
    // Delegates are removed before the disconnect, so the closing stream reports nothing to this
    // client.
    if (stream)
        stream->removeDelegate(this);
    if (roster)
        roster->removeDelegate(this);
    // Uses the local roster taken above, because the member is already empty.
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
    // Only this client's references are dropped here.
    m_xmppReconnect.reset();
    m_xmppRosterStorage.reset();
    m_xmppvCardStorage.reset();
    m_xmppvCardTempModule.reset();
    m_xmppvCardAvatarModule.reset();
    m_xmppCapabilities.reset();
    m_xmppCapabilitiesStorage.reset();
}

std::shared_ptr<XmppStream> XmppCommuControllerBase::xmppStream() const
{
    // Returns a copy taken under the lock, so a caller on any thread keeps the stream alive while
    // using it, even if teardown runs meanwhile.
    std::lock_guard lock(m_streamMutex);
    return m_xmppStream;
}

std::shared_ptr<XmppRoster> XmppCommuControllerBase::xmppRoster() const
{
    std::lock_guard lock(m_streamMutex);
    return m_xmppRoster;
}

bool XmppCommuControllerBase::connect()
{
    const auto stream = xmppStream();
    if (!stream)
        return false;
    // A stream that is connecting or connected counts as success without a second connect.
    if (!stream->isDisconnected())
        return true;
    QString error;
    // With no timeout this only starts the connection; a successful connection is reported later
    // by xmppStreamDidConnect.
    if (!stream->connectWithTimeout(XmppStream::kTimeoutNone, &error)) {
        qCCritical(m_log).noquote() << "Error connecting:" << error;
        m_isConnectedServer = false;
        // Listeners get 1 for a failed connect; xmppStreamDidConnect sends them 0.
        multiDelegate()->invoke(&XmppConnectServerListener::connectServer, 1);
        return false;
    }
    return true;
}

void XmppCommuControllerBase::disconnect()
{
    // Unavailable presence is sent before the stream closes, so contacts see the client leave.
    goOffline();
    if (const auto stream = xmppStream())
        stream->disconnect();
    m_isConnectedServer = false;
    multiDelegate()->invoke(&XmppDisconnectServerListener::disconnectServer);
}

bool XmppCommuControllerBase::checkServerConnectedState() const
{
    const auto stream = xmppStream();
    // True for a connected socket only; it says nothing about login.
    return stream && stream->isConnected();
}

// ---- following devices --------------------------------------------------------------------

bool XmppCommuControllerBase::AddAttentionDeviceID(const QString& deviceID)
{
    // The device id serves as both the contact's address user and its nickname.
    return addFriend(deviceID, deviceID);
}

bool XmppCommuControllerBase::AddAttentionDeviceID(const QString& deviceID, int64_t)
{
    // The second argument is ignored.
    return AddAttentionDeviceID(deviceID);
}

bool XmppCommuControllerBase::DeleteAttentionDeviceID(const QString& deviceID)
{
    return removeFriend(deviceID);
}

bool XmppCommuControllerBase::DeleteAttentionDeviceID(const QString& deviceID, int64_t)
{
    return DeleteAttentionDeviceID(deviceID);
}

bool XmppCommuControllerBase::addFriend(const QString& user, const QString& nickName)
{
    // Roster changes are refused until login.
    if (!m_isLogin)
        return false;
    const XmppJID jid = addressOf(user);
    const auto roster = xmppRoster();
    // An id that yields no valid address, or an address with no user part (for example an empty
    // id), is refused.
    if (!jid.isValid() || jid.user().isEmpty() || !roster)
        return false;
    // Adds the contact to the DeviceGroup group; true means the request was handed to the roster,
    // not that the server agreed.
    roster->addUser(jid, nickName, {QString::fromLatin1(DeviceGroup)});
    return true;
}

bool XmppCommuControllerBase::removeFriend(const QString& user)
{
    if (!m_isLogin)
        return false;
    const XmppJID jid = addressOf(user);
    const auto roster = xmppRoster();
    if (!jid.isValid() || jid.user().isEmpty() || !roster)
        return false;
    roster->removeUser(jid);
    return true;
}

QStringList XmppCommuControllerBase::getAttentionDeviceIDArray() const
{
    QStringList ids;
    // Addresses without a user part are left out of the id list.
    for (const XmppJID& jid : mRosterArray) {
        if (!jid.user().isEmpty())
            ids << jid.user();
    }
    return ids;
}

bool XmppCommuControllerBase::sendQueryLiveStateForDeviceID(const QString&)
{
    // Sends nothing to the device and always returns false; when logged in it only asks for the
    // roster again, and the result arrives in xmppStreamDidReceiveIQ.
    if (m_isLogin) {
        if (const auto roster = xmppRoster())
            roster->fetchRoster();
    }
    return false;
}

// ---- commands -----------------------------------------------------------------------------

bool XmppCommuControllerBase::sendCommand(const QString& body, const QString& user)
{
    // The login flag is atomic (see the subclass header), so this check may run on any thread.
    if (!m_isLogin)
        return false;
    const XmppJID to = addressOf(user);
    // A null body is refused; an empty body is still sent.
    if (body.isNull() || !to.isValid() || to.user().isEmpty())
        return false;
    // True means only that the stanza was handed to the stream.
    sendMessage(body, to);
    return true;
}

bool XmppCommuControllerBase::sendPurifyUserControl(const _usercontrolinfo* info, const QString& deviceID)
{
    // Checked here as well as in sendCommand, so no body is built while logged out.
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDSendCleanerUserCtrl(info), deviceID);
}

bool XmppCommuControllerBase::sendVentilationUserControl(const _ventilationusercontrolinfo* info, const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDSendVentilationUserCtrl(info), deviceID);
}

bool XmppCommuControllerBase::sendFilterForceState(int32_t filter1, int32_t filter2, int32_t filter3, const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDSetFilterStateForce(filter1, filter2, filter3), deviceID);
}

bool XmppCommuControllerBase::sendQueryRealtimeInfoforDeviceID(const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDQueryRealtimeInfo(), deviceID);
}

bool XmppCommuControllerBase::sendQueryRealtimeInfoforVentilationID(const QString& deviceID)
{
    // Ventilation units use the same query.
    return sendQueryRealtimeInfoforDeviceID(deviceID);
}

bool XmppCommuControllerBase::sendQueryFactoryConfigurationForVentilationID(const QString& deviceID)
{
    if (!m_isLogin)
        return false;
    return sendCommand(ServerJsonTranslator::serialCMDQueryFactoryConfigInfo(), deviceID);
}

bool XmppCommuControllerBase::sendQueryProductInfoToDevice(const QString& sn)
{
    if (!m_isLogin)
        return false;
    // Product information is requested from the server robot, not the device; the subclass accepts
    // the reply only from that robot.
    return sendCommand(ServerJsonTranslator::serialCMDQueryProductionInfo(sn), QString::fromLatin1(RobotUser));
}

bool XmppCommuControllerBase::sendQueryProductInfoToDevice(const QString& sn, int64_t)
{
    // The second argument is ignored.
    return sendQueryProductInfoToDevice(sn);
}

void XmppCommuControllerBase::sendMessage(const QString& body, const XmppJID& toUser)
{
    const auto stream = xmppStream();
    if (!stream || !toUser.isValid())
        return;
    // Addressed to the bare address, with no resource.
    XmppMessage message(QStringLiteral("chat"), toUser.bareJID(), body);
    stream->sendElement(message);
}

// ---- account ------------------------------------------------------------------------------

XmppJID XmppCommuControllerBase::getLocalJID() const
{
    const auto store = accountNameStore();
    // With no store, or no kept name, the result is an invalid address, which makes the check-in
    // register a new account.
    if (!store)
        return {};
    const QString user = store->GetLocalXMPPUDID();
    if (user.isEmpty())
        return {};
    return ownAddressOf(user);
}

void XmppCommuControllerBase::saveLocalJIDUser(const QString& user)
{
    if (const auto store = accountNameStore())
        store->SaveUDIDForXMPP(user);
}

void XmppCommuControllerBase::deleteLocalJID()
{
    if (const auto store = accountNameStore())
        store->DeleteLocalXMPPUDID();
}

bool XmppCommuControllerBase::registeUserName(const QString& user, const QString& password)
{
    const auto stream = xmppStream();
    // Always returns true. A failure to start is only logged, and the outcome arrives in
    // xmppStreamDidRegister or xmppStreamDidNotRegister.
    if (!stream)
        return true;
    // Set before registering; xmppStreamDidRegister reads the new name back from myJID.
    stream->setMyJID(ownAddressOf(user));
    QString error;
    if (!stream->registerWithPassword(password, &error))
        qCCritical(m_log).noquote() << "Error register:" << error;
    return true;
}

bool XmppCommuControllerBase::loginUserID(const XmppJID& jid, const QString& password)
{
    const auto stream = xmppStream();
    // An invalid address or an empty password is refused before the stream is touched.
    if (!stream || !jid.isValid() || password.isEmpty())
        return false;
    stream->setMyJID(jid);
    QString error;
    // False here means the attempt could not start; a refusal by the server arrives in
    // xmppStreamDidNotAuthenticate.
    if (!stream->authenticateWithPassword(password, &error)) {
        qCCritical(m_log).noquote() << "Error authenticating:" << error;
        return false;
    }
    return true;
}

// The single place that chooses between login and registration; it runs after connecting, from the
// retry timer and after a refused account is dropped.
void XmppCommuControllerBase::autoLocalAccountCheckIn()
{
    const auto stream = xmppStream();
    if (!stream)
        return;
    if (stream->isDisconnected()) {
        // Only reconnects; xmppStreamDidConnect runs the check-in again.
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
        registeUserName(newAccountName(), accountPassword());
}

void XmppCommuControllerBase::goOnline()
{
    if (const auto stream = xmppStream())
        stream->sendElement(XmppPresence());
}

void XmppCommuControllerBase::goOffline()
{
    if (const auto stream = xmppStream())
        stream->sendElement(XmppPresence(QStringLiteral("unavailable")));
}

void XmppCommuControllerBase::scheduleCheckIn(double seconds)
{
    if (m_checkInRetry)
        m_checkInRetry->invalidate();
    std::weak_ptr<XmppCommuControllerBase> weak = weak_from_this();
    // A one-shot timer that holds a weak reference, so a pending retry neither keeps the client
    // alive nor runs after it is gone; a new schedule replaces any pending one.
    m_checkInRetry = RunLoopTimer::schedule(seconds, false, [weak] {
        if (auto self = weak.lock())
            self->autoLocalAccountCheckIn();
    });
}

// ---- connection check ---------------------------------------------------------------------

void XmppCommuControllerBase::StartCircleConnectCheck()
{
    StopCircleConnectCheck();
    circleCheckConnectedTimer = QNTimer::newTimer();
    std::weak_ptr<XmppCommuControllerBase> weak = weak_from_this();
    // Repeats every ConnectCheckInterval seconds; the weak reference lets the client be destroyed
    // while the timer exists.
    circleCheckConnectedTimer->startTimerTimingSecond(ConnectCheckInterval, [weak] {
        if (auto self = weak.lock())
            self->CircleConnectCheckPro();
    }, true);
}

void XmppCommuControllerBase::StopCircleConnectCheck()
{
    if (circleCheckConnectedTimer) {
        circleCheckConnectedTimer->stopTimer();
        circleCheckConnectedTimer.reset();
    }
}

void XmppCommuControllerBase::CircleConnectCheckPro()
{
    const auto stream = xmppStream();
    // Acts only on a fully disconnected stream; one that is still connecting is left alone.
    if (!stream || !stream->isDisconnected())
        return;
    connect();
    // Every followed device is reported offline while the stream is down; presence received after
    // the next login reports them again.
    setAllRosterPresentInvalable();
}

void XmppCommuControllerBase::setAllRosterPresentInvalable()
{
    // Each roster entry is reported, so under AsListed a duplicated address is reported more than
    // once.
    for (const XmppJID& jid : mRosterArray)
        multiDelegate()->invoke(&XmppDevicePresenceListener::DeviceID, jid.user(), false);
}

// ---- device classes -----------------------------------------------------------------------

int64_t XmppCommuControllerBase::deviceTypeJudgeByJID(const XmppJID& jid)
{
    return ServerJsonTranslator::deviceTypeJudgeByJID(jid);
}

int64_t XmppCommuControllerBase::deviceTypeJudgeByCmdName(const QString& command, const QJsonObject& detail)
{
    // An unknown command gives 0.
    return ServerJsonTranslator::deviceTypeJudgeByCmdName(command, detail).value_or(0);
}

// ---- stream callbacks ---------------------------------------------------------------------

void XmppCommuControllerBase::xmppStreamWillSecureWithSettings(XmppStream& sender, XmppTlsSettings& settings)
{
    const XmppJID me = sender.myJID();
    // The TLS peer name is our address's domain when an address is set; otherwise the library's
    // default stays.
    if (me.isValid())
        settings.peerName = me.domain();
    settings.manuallyEvaluateTrust = customCertEvaluation_;
}

void XmppCommuControllerBase::xmppStreamDidReceiveTrustCompletionHandler(XmppStream&, const XmppServerTrustPtr& trust,
                                                                         std::function<void(bool)> completionHandler)
{
    // Only a chain that leads to a trusted CA (the system's and the configured one) and names
    // the server is accepted. Evaluating reads the CA store: not on the main thread.
    DispatchQueue::global()->async([trust, log = m_log, completionHandler = std::move(completionHandler)] {
        // A missing trust object counts as untrusted.
        const bool trusted = trust && trust->evaluate();
        if (!trusted)
            qCCritical(log).noquote() << "The server's certificate is not trusted:"
                                      << (trust ? trust->errorString() : QStringLiteral("no certificate"));
        // The handler is called from the global queue, not from the main thread.
        completionHandler(trusted);
    });
}

void XmppCommuControllerBase::xmppStreamDidConnect(XmppStream&)
{
    // Not cleared anywhere here; it tells xmppStreamDidDisconnectWithError whether any connect has
    // ever succeeded.
    isXmppConnected_ = true;
    m_isConnectedServer = true;
    multiDelegate()->invoke(&XmppConnectServerListener::connectServer, 0);
    // Logs in or registers as soon as the stream is up.
    autoLocalAccountCheckIn();
}

void XmppCommuControllerBase::xmppStreamDidRegister(XmppStream& sender)
{
    // The new name is kept before login, so a later check-in finds it and logs in instead of
    // registering again.
    saveLocalJIDUser(sender.myJID().user());
    loginUserID(sender.myJID(), accountPassword());
    multiDelegate()->invoke(&XmppRegisterNewLocalUDIDListener::RegisterNewLOCALXMPPUDID);
}

void XmppCommuControllerBase::xmppStreamDidNotRegister(XmppStream&, const XmlElement& error)
{
    // Left alone, the client would stay connected and never log in: try again, with a new
    // name (none is kept, so the check-in registers one), after a pause.
    qCCritical(m_log).noquote() << "Registration refused:" << XmppStanza(error).errorCondition();
    scheduleCheckIn(RegisterRetryDelay);
}

void XmppCommuControllerBase::xmppStreamDidAuthenticate(XmppStream&)
{
    // Announces availability before the login flag is set and listeners are told.
    goOnline();
    m_isLogin = true;
    multiDelegate()->invoke(&XmppLoginResultListener::loginResult, 0);
}

void XmppCommuControllerBase::xmppStreamDidNotAuthenticate(XmppStream&, const XmlElement&)
{
    m_isLogin = false;
    multiDelegate()->invoke(&XmppLoginResultListener::loginResult, 1);
    // Counts refusals; the counter returns to 0 only when the account is dropped below. For
    // example, with a limit of 3, the first two refusals retry after LoginRetryDelay and the third
    // drops the account.
    ++connectErrCount_;
    if (connectErrCount_ < LoginFailuresBeforeNewAccount) {
        scheduleCheckIn(LoginRetryDelay);
        return;
    }
    // The kept account is not usable: forget it and register a new one now.
    connectErrCount_ = 0;
    deleteLocalJID();
    // With no kept name, the check-in registers a new account right away.
    autoLocalAccountCheckIn();
}

bool XmppCommuControllerBase::xmppStreamDidReceiveIQ(XmppStream& sender, const XmppIQ& iq)
{
    // Returns false in every case; this handler only reads roster results and never claims the IQ.
    if (!isEqualIgnoreCaseToString(iq.type(), QStringLiteral("result")))
        return false;
    const XmlElement* query = iq.firstChildElement();
    if (!query || !isEqualIgnoreCaseToString(query->name(), QStringLiteral("query")) || query->xmlns() != XmppNs::kRoster)
        return false;
    // A roster comes from our own server only (RFC 6121).
    if (!XmppRoster::isTrustedRosterSender(iq.fromStr(), sender.myJID())) {
        qCWarning(m_log).noquote() << "dropped a roster result from" << iq.fromStr();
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
        if (!jid.isValid())
            continue;
        // Under AsListed every roster result is appended in full, including addresses already
        // held; EachOnce skips those.
        if (m_rosterContacts == RosterContacts::EachOnce && mRosterArray.contains(jid))
            continue;
        mRosterArray.append(jid);
    }
    // Listeners get the whole accumulated id list after every roster result.
    multiDelegate()->invoke(&XmppAttentionDeviceIDArrayListener::receiveAttentionDeviceIDArray, getAttentionDeviceIDArray());
    return false;
}

bool XmppCommuControllerBase::acceptsChatFrom(const XmppJID&) const
{
    // Accepts every sender; the subclass checks the sender of product information instead.
    return true;
}

void XmppCommuControllerBase::xmppStreamDidReceiveMessage(XmppStream&, const XmppMessage& message)
{
    // Only chat messages with a body are decoded.
    if (!message.isChatMessageWithBody())
        return;
    // Stored and delivered later: no longer current.
    if (message.firstChild(QStringLiteral("delay")) || message.wasDelayed())
        return;
    // The sender's address is normalised once (stringprep), not once per use.
    const XmppJID from = message.from();
    if (!acceptsChatFrom(from))
        return;
    // dispatch receives this client and the sender, and calls back into the get…Information
    // handlers below.
    if (const auto decoded = decodeChat(message.body(), from))
        ServerJsonTranslator::dispatch(*decoded, from, *this);
}

void XmppCommuControllerBase::xmppStreamDidReceivePresence(XmppStream& sender, const XmppPresence& presence)
{
    const QString type = presence.type();
    const QString user = presence.from().user();
    // Our own presence (the same user, in any case) is ignored.
    if (isEqualIgnoreCaseToString(user, sender.myJID().user()))
        return;
    // Any other type, such as a subscription request, changes nothing.
    if (type == QLatin1String("available"))
        multiDelegate()->invoke(&XmppDevicePresenceListener::DeviceID, user, true);
    else if (type == QLatin1String("unavailable"))
        multiDelegate()->invoke(&XmppDevicePresenceListener::DeviceID, user, false);
}

void XmppCommuControllerBase::xmppStreamDidDisconnectWithError(XmppStream&, const QString&)
{
    // A stream that is down carries nothing: sends must say so until the next login.
    m_isConnectedServer = false;
    m_isLogin = false;
    // Logged only when no connect has ever succeeded, pointing at the host setting.
    if (!isXmppConnected_)
        qCCritical(m_log) << "Unable to connect to server. Check xmppStream.hostName";
}

// ---- decoded messages ---------------------------------------------------------------------

void XmppCommuControllerBase::getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                                       const XmppJID& fromJID)
{
    // Listeners get the sender's user part, not its full address.
    multiDelegate()->invoke(&XmppDeviceProductInfoListener::getDeviceProductInfo, info, result, fromJID.user());
}

void XmppCommuControllerBase::getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                                     const XmppJID& fromJID)
{
    multiDelegate()->invoke(&XmppDeviceRealtimeInfoListener::getDeviceRealtimeInfo, info, result, fromJID.user());
}

void XmppCommuControllerBase::getVentilationfactoryConfigInformation(
    const std::shared_ptr<VentilationFactoryConfigrationInfo>& info, int32_t result, const XmppJID& fromJID)
{
    multiDelegate()->invoke(&XmppVentilationFactoryConfigListener::getVentilationFactoryConfigInfo, info, result,
                            fromJID.user());
}

// Debug and factory configuration messages are received and dropped.
void XmppCommuControllerBase::getDebugInformation(const _purifydebuginfo*, int32_t, const XmppJID&) {}

void XmppCommuControllerBase::getfactoryConfigInformation(const _productManufcconfig*, int32_t, const XmppJID&) {}
