/*
 * Implements the test client's recorders and its connect, register and login helpers.
 * StreamRecorder turns each stream callback into a short string event under a mutex, such as
 * "connect" or "disconnect:-", and keeps received IQs, messages and presences in plain vectors.
 * TestClient builds a stream from the Settings host and port, attaches the recorder on the main
 * queue, and starts each action on the stream. It then polls the recorder until the success
 * event's count grows or a matching failure prefix's count grows. activateModules wires roster,
 * vCard, avatar, capabilities and ping onto that same stream, and the destructor undoes it before
 * disconnecting.
 */
#include "tests/platform/XmppTestClient.h"

#include "tests/support/TestSupport.h"

#include "platform/xmpp/XmppLog.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"

using namespace platform;

namespace qbtest {

void StreamRecorder::add(const QString& e)
{
    // The lock guards m_events, and events() takes the same lock and returns a QStringList by
    // value, so callers scan a snapshot without holding the mutex.
    std::lock_guard lock(m_mutex);
    m_events << e;
}

QStringList StreamRecorder::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

int StreamRecorder::countPrefix(const QString& prefix) const
{
    // Counts over a snapshot: for events {"disconnect:-", "connect", "disconnect:x"} and prefix
    // "disconnect:", this returns 2.
    int n = 0;
    for (const QString& e : events()) {
        if (e.startsWith(prefix))
            ++n;
    }
    return n;
}

bool StreamRecorder::hasPrefix(const QString& prefix) const
{
    for (const QString& e : events()) {
        if (e.startsWith(prefix))
            return true;
    }
    return false;
}

void StreamRecorder::xmppStreamDidNotRegister(XmppStream&, const XmlElement& error)
{
    // The event carries the stanza's error condition after "notRegister:", so failures can be told
    // apart by prefix.
    add(QStringLiteral("notRegister:") + XmppStanza(error).errorCondition());
}

void StreamRecorder::xmppStreamDidNotAuthenticate(XmppStream&, const XmlElement& error)
{
    // Only the first child element's name is kept; an error with no child element records a bare
    // "notAuthenticate:".
    const XmlElement* first = error.firstChildElement();
    add(QStringLiteral("notAuthenticate:") + (first ? first->name() : QString()));
}

void StreamRecorder::xmppStreamDidDisconnectWithError(XmppStream&, const QString& error)
{
    // A null error string becomes "-", so a disconnect without an error reads "disconnect:-",
    // while an empty but non-null string gives "disconnect:".
    add(QStringLiteral("disconnect:") + (error.isNull() ? QStringLiteral("-") : error));
}

void StreamRecorder::xmppStreamWillSecureWithSettings(XmppStream&, XmppTlsSettings& settings)
{
    // Applied before the stream secures: the test's trust mode always wins, and the peer name is
    // replaced only when an override is set.
    settings.manuallyEvaluateTrust = evaluateTrustManually;
    if (!peerNameOverride.isEmpty())
        settings.peerName = peerNameOverride;
}

void StreamRecorder::xmppStreamDidReceiveTrustCompletionHandler(XmppStream&, const XmppServerTrustPtr& trust,
                                                                std::function<void(bool)> handler)
{
    // Records which thread asked, so tests can check the trust request was not delivered on the
    // main thread.
    trustAskedOnMainThread = DispatchQueue::isMainThread();
    add("trust");
    // The answer is read now, so a change to answerTrust after this call does not affect a pending
    // evaluation.
    const bool answer = answerTrust;
    // This path calls the handler at once with the configured answer and never runs
    // trust->evaluate().
    if (answerWithoutEvaluating) {
        handler(answer);
        return;
    }
    // Evaluates on the global queue; the handler gets false whenever answerTrust is false,
    // otherwise whatever evaluate() returns.
    DispatchQueue::global()->async([this, trust, handler, answer] {
        trustEvaluatedOnMainThread = DispatchQueue::isMainThread();
        handler(answer && trust->evaluate());
    });
}

bool StreamRecorder::xmppStreamDidReceiveIQ(XmppStream& stream, const XmppIQ& iq)
{
    iqs.push_back(iq);
    // Without a responder, it returns false and leaves the IQ for the stream to handle.
    return iqResponder ? iqResponder(stream, iq) : false;
}

void StreamRecorder::xmppStreamDidReceiveMessage(XmppStream&, const XmppMessage& message)
{
    messages.push_back(message);
}

void StreamRecorder::xmppStreamDidReceivePresence(XmppStream&, const XmppPresence& presence)
{
    presences.push_back(presence);
}

void ModuleRecorder::xmppRosterDidReceiveBuddyRequest(XmppRoster& sender, const XmppPresence& presence)
{
    buddyRequests.push_back(presence);
    // When acceptBuddies is set, the request is accepted through the same roster that raised it,
    // after it has been recorded.
    if (acceptBuddies)
        sender.acceptPresenceSubscriptionRequestFrom(presence.from(), true);
}

void ModuleRecorder::xmppCapabilitiesDidDiscoverCapabilitiesForJID(XmppCapabilities&, const XmlElement& caps, const XmppJID& jid)
{
    capabilities.emplace_back(jid, caps);
}

void ModuleRecorder::xmppvCardAvatarModuleDidReceivePhotoForJID(XmppvCardAvatarModule&, const QByteArray& photo, const XmppJID& jid)
{
    photos.emplace_back(jid, photo);
}

void TestClient::activateModules(const QString& rosterDir)
{
    // vCardTemp must exist before avatar, which is built on it, and each storage before its
    // module; capabilities store to caps.json inside rosterDir.
    modules = std::make_shared<ModuleRecorder>();
    rosterStorage = std::make_shared<XmppRosterStorage>(rosterDir);
    roster = std::make_shared<XmppRoster>(rosterStorage);
    roster->setAutoFetchRoster(true);
    roster->setAutoAcceptKnownPresenceSubscriptionRequests(true);
    capsStorage = std::make_shared<XmppCapabilitiesStorage>(rosterDir + QStringLiteral("/caps.json"));
    capabilities = std::make_shared<XmppCapabilities>(capsStorage);
    ping = std::make_shared<XmppPing>();
    vCardTemp = std::make_shared<XmppvCardTempModule>(std::make_shared<XmppvCardStorage>());
    avatar = std::make_shared<XmppvCardAvatarModule>(vCardTemp);
    // Modules are activated on the stream before their delegates are added; all three recorders
    // share one ModuleRecorder on the main queue.
    roster->activate(stream);
    vCardTemp->activate(stream);
    avatar->activate(stream);
    capabilities->activate(stream);
    ping->activate(stream);
    roster->addDelegate(modules, DispatchQueue::main());
    capabilities->addDelegate(modules, DispatchQueue::main());
    avatar->addDelegate(modules, DispatchQueue::main());
}

TestClient::TestClient(const QString& user, const QString& resource)
    : stream(std::make_shared<XmppStream>()), recorder(std::make_shared<StreamRecorder>())
{
    stream->setHostName(Settings::string(QStringLiteral("xmpp/host"), QStringLiteral("127.0.0.1")));
    stream->setHostPort(static_cast<uint16_t>(Settings::integer(QStringLiteral("xmpp/port"), 5222)));
    stream->setDomain(QStringLiteral("localhost"));
    stream->setStartTLSPolicy(XmppStartTLSPolicy::Required);
    // An empty user leaves the JID unset, for clients that only connect or register.
    if (!user.isEmpty())
        stream->setMyJID(XmppJID::jidWithUser(user, QStringLiteral("localhost"), resource));
    stream->addDelegate(recorder, DispatchQueue::main());
    // QB_XMPP_TEST_LOG=1 shows the stanzas of a failing test.
    if (qEnvironmentVariableIsSet("QB_XMPP_TEST_LOG"))
        XmppLog::setStanzaLoggingEnabled(true);
}

TestClient::~TestClient()
{
    // The recorder is removed first, so the teardown disconnect adds no events; modules left null
    // when activateModules never ran are skipped.
    stream->removeDelegate(recorder.get());
    for (const std::shared_ptr<XmppModule>& m : std::initializer_list<std::shared_ptr<XmppModule>>{roster, vCardTemp, avatar, capabilities, ping}) {
        if (m)
            m->deactivate();
    }
    stream->disconnect();
    settle();
}

bool TestClient::connect()
{
    // Baselines are taken before starting, so events from earlier calls do not count: with one
    // "connect" already recorded, this waits for a second.
    const int before = recorder->count("connect");
    const int failures = recorder->countPrefix("disconnect:");
    QString error;
    // A synchronous refusal returns false without waiting.
    if (!stream->connectWithTimeout(10.0, &error))
        return false;
    // A failure event ends the wait early, and the final check still returns false unless the
    // success count grew within the 10000 limit.
    return waitUntil([&] { return recorder->count("connect") > before || recorder->countPrefix("disconnect:") > failures; }, 10000)
        && recorder->count("connect") > before;
}

bool TestClient::registerAccount(const QString& password)
{
    const int before = recorder->count("register");
    const int failures = recorder->countPrefix("notRegister:");
    QString error;
    // Same pattern as connect, with "register" and "notRegister:" as the success and failure
    // markers, and the error logged.
    if (!stream->registerWithPassword(password, &error)) {
        qWarning() << "register:" << error;
        return false;
    }
    return waitUntil([&] { return recorder->count("register") > before || recorder->countPrefix("notRegister:") > failures; }, 10000)
        && recorder->count("register") > before;
}

bool TestClient::login(const QString& password)
{
    const int before = recorder->count("authenticate");
    const int failures = recorder->countPrefix("notAuthenticate:");
    QString error;
    if (!stream->authenticateWithPassword(password, &error)) {
        qWarning() << "authenticate:" << error;
        return false;
    }
    // Waits for "authenticate", or ends early on a new "notAuthenticate:" event.
    return waitUntil([&] { return recorder->count("authenticate") > before || recorder->countPrefix("notAuthenticate:") > failures; }, 10000)
        && recorder->count("authenticate") > before;
}

bool TestClient::connectAndLogin(const QString& password, bool registerFirst)
{
    // The steps run in order, connect, then optionally register, then login; the first failure
    // stops the rest.
    if (!connect())
        return false;
    if (registerFirst && !registerAccount(password))
        return false;
    return login(password);
}

} // namespace qbtest
