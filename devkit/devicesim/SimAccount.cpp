#include "devkit/devicesim/SimAccount.h"

#include "platform/foundation/DispatchQueue.h"

#include <QTextStream>

using namespace platform;

namespace devicesim {

namespace {
void say(const XmppJID& who, const QString& what)
{
    QTextStream(stderr) << "qb-devicesim: " << who.bare() << ": " << what << "\n";
}
// Hands each message to the account as the stream reads it.
class MessageModule : public XmppModule {
public:
    explicit MessageModule(SimAccount* account) : m_account(account) {}

protected:
    void handleMessage(const XmppMessage& message) override
    {
        if (m_account->onMessage)
            m_account->onMessage(message);
    }

private:
    SimAccount* m_account;
};

} // namespace

SimAccount::SimAccount(const QString& user, const QString& resource, const QString& password, const QString& host,
                       uint16_t port)
    : m_jid(XmppJID::jidWithUser(user, QStringLiteral("localhost"), resource)),
      m_password(password),
      m_stream(std::make_shared<XmppStream>()),
      m_ping(std::make_shared<XmppPing>()),
      m_messages(std::make_shared<MessageModule>(this))
{
    m_stream->setHostName(host);
    m_stream->setHostPort(port);
    m_stream->setDomain(QStringLiteral("localhost"));
    m_stream->setStartTLSPolicy(XmppStartTLSPolicy::Required);
    m_stream->setMyJID(m_jid);
}

SimAccount::~SimAccount()
{
    if (m_retry)
        m_retry->invalidate();
    m_stream->removeDelegate(this);
    m_ping->deactivate();
    m_messages->deactivate();
    m_stream->disconnect();
}

void SimAccount::start()
{
    m_stream->addDelegate(weak_from_this(), DispatchQueue::main());
    m_ping->activate(m_stream);
    m_messages->activate(m_stream);
    connectSoon(0);
}

void SimAccount::connectSoon(double seconds)
{
    if (m_retry)
        m_retry->invalidate();
    std::weak_ptr<SimAccount> weak = weak_from_this();
    m_retry = RunLoopTimer::schedule(seconds, false, [weak] {
        auto self = weak.lock();
        if (!self || !self->m_stream->isDisconnected())
            return;
        QString error;
        if (!self->m_stream->connectWithTimeout(10.0, &error)) {
            say(self->m_jid, QStringLiteral("cannot connect: ") + error);
            self->connectSoon(0.5);
        }
    });
}

void SimAccount::authenticate()
{
    // The stream keeps the full address it bound; log in as the configured one.
    m_stream->setMyJID(m_jid);
    QString error;
    if (!m_stream->authenticateWithPassword(m_password, &error))
        say(m_jid, QStringLiteral("cannot log in: ") + error);
}

void SimAccount::xmppStreamDidConnect(XmppStream&)
{
    m_triedRegistration = false;
    authenticate();
}

void SimAccount::xmppStreamDidNotAuthenticate(XmppStream&, const XmlElement&)
{
    if (m_triedRegistration) {
        say(m_jid, QStringLiteral("the server refuses the password; trying again in 5 s"));
        m_reconnectDelay = 5.0;
        m_stream->disconnect();
        return;
    }
    // Not known yet: register the account, then log in.
    m_triedRegistration = true;
    QString error;
    if (!m_stream->registerWithPassword(m_password, &error))
        say(m_jid, QStringLiteral("cannot register: ") + error);
}

void SimAccount::xmppStreamDidRegister(XmppStream&)
{
    say(m_jid, QStringLiteral("registered"));
    authenticate();
}

void SimAccount::xmppStreamDidNotRegister(XmppStream&, const XmlElement& error)
{
    say(m_jid, QStringLiteral("registration refused (%1); trying again in 5 s").arg(XmppStanza(error).errorCondition()));
    m_reconnectDelay = 5.0;
    m_stream->disconnect();
}

void SimAccount::xmppStreamDidAuthenticate(XmppStream&)
{
    m_online = true;
    m_reconnectDelay = 0.5;
    m_stream->sendElement(XmppPresence());
    say(m_jid, QStringLiteral("on line as ") + m_stream->myJID().full());
    if (onOnline)
        onOnline();
}

void SimAccount::xmppStreamDidReceivePresence(XmppStream&, const XmppPresence& presence)
{
    // Whoever follows the device may see it.
    if (presence.type() == QLatin1String("subscribe")) {
        const XmppJID from = presence.from().bareJID();
        if (from.isValid())
            m_stream->sendElement(XmppPresence(QStringLiteral("subscribed"), from));
    }
}

void SimAccount::xmppStreamDidDisconnectWithError(XmppStream&, const QString& error)
{
    if (m_online)
        say(m_jid, QStringLiteral("off line: ") + (error.isNull() ? QStringLiteral("closed") : error));
    m_online = false;
    connectSoon(m_reconnectDelay);
}

void SimAccount::sendChat(const XmppJID& to, const QString& body)
{
    m_stream->sendElement(XmppMessage(QStringLiteral("chat"), to, body));
}

} // namespace devicesim
