#include "XmppTestClient.h"

#include "TestSupport.h"

#include "foundation/DispatchQueue.h"
#include "foundation/Settings.h"

using namespace platform;

namespace qbtest {

void StreamRecorder::add(const QString& e)
{
    std::lock_guard lock(m_mutex);
    m_events << e;
}

QStringList StreamRecorder::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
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
    add(QStringLiteral("notRegister:") + XmppStanza(error).errorCondition());
}

void StreamRecorder::xmppStreamDidNotAuthenticate(XmppStream&, const XmlElement& error)
{
    const XmlElement* first = error.firstChildElement();
    add(QStringLiteral("notAuthenticate:") + (first ? first->name() : QString()));
}

void StreamRecorder::xmppStreamDidDisconnectWithError(XmppStream&, const QString& error)
{
    add(QStringLiteral("disconnect:") + (error.isNull() ? QStringLiteral("-") : error));
}

void StreamRecorder::xmppStreamWillSecureWithSettings(XmppStream&, XmppTlsSettings& settings)
{
    settings.manuallyEvaluateTrust = evaluateTrustManually;
    if (!peerNameOverride.isEmpty())
        settings.peerName = peerNameOverride;
}

void StreamRecorder::xmppStreamDidReceiveTrustCompletionHandler(XmppStream&, const XmppServerTrustPtr& trust,
                                                                std::function<void(bool)> handler)
{
    trustAskedOnMainThread = DispatchQueue::isMainThread();
    add("trust");
    const bool answer = answerTrust;
    DispatchQueue::global()->async([this, trust, handler, answer] {
        trustEvaluatedOnMainThread = DispatchQueue::isMainThread();
        handler(answer && trust->evaluate());
    });
}

bool StreamRecorder::xmppStreamDidReceiveIQ(XmppStream&, const XmppIQ& iq)
{
    iqs.push_back(iq);
    return false;
}

void StreamRecorder::xmppStreamDidReceiveMessage(XmppStream&, const XmppMessage& message)
{
    messages.push_back(message);
}

void StreamRecorder::xmppStreamDidReceivePresence(XmppStream&, const XmppPresence& presence)
{
    presences.push_back(presence);
}

TestClient::TestClient(const QString& user, const QString& resource)
    : stream(std::make_shared<XmppStream>()), recorder(std::make_shared<StreamRecorder>())
{
    stream->setHostName(Settings::string(QStringLiteral("xmpp/host"), QStringLiteral("127.0.0.1")));
    stream->setHostPort(static_cast<uint16_t>(Settings::integer(QStringLiteral("xmpp/port"), 5222)));
    stream->setDomain(QStringLiteral("localhost"));
    stream->setStartTLSPolicy(XmppStartTLSPolicy::Required);
    if (!user.isEmpty())
        stream->setMyJID(XmppJID::jidWithUser(user, QStringLiteral("localhost"), resource));
    stream->addDelegate(recorder, DispatchQueue::main());
}

TestClient::~TestClient()
{
    stream->removeDelegate(recorder.get());
    stream->disconnect();
    settle();
}

bool TestClient::connect()
{
    const int before = recorder->count("connect");
    QString error;
    if (!stream->connectWithTimeout(10.0, &error))
        return false;
    return waitUntil([&] { return recorder->count("connect") > before || recorder->hasPrefix("disconnect:"); }, 10000)
        && recorder->count("connect") > before;
}

bool TestClient::registerAccount(const QString& password)
{
    const int before = recorder->count("register");
    if (!stream->registerWithPassword(password))
        return false;
    return waitUntil([&] { return recorder->count("register") > before || recorder->hasPrefix("notRegister:"); }, 10000)
        && recorder->count("register") > before;
}

bool TestClient::login(const QString& password)
{
    const int before = recorder->count("authenticate");
    if (!stream->authenticateWithPassword(password))
        return false;
    return waitUntil([&] { return recorder->count("authenticate") > before || recorder->hasPrefix("notAuthenticate:"); }, 10000)
        && recorder->count("authenticate") > before;
}

bool TestClient::connectAndLogin(const QString& password, bool registerFirst)
{
    if (!connect())
        return false;
    if (registerFirst && !registerAccount(password))
        return false;
    return login(password);
}

} // namespace qbtest
