/*
 * Runs one simulated XMPP account through connecting, logging in, going on line and reconnecting,
 * and tracks which followers' clients are on line. start() attaches the account as the stream's
 * delegate and activates the ping and message modules, then connects through a timer. The delegate
 * callbacks chain from there: connect leads to authenticate; a refused login leads to one
 * registration and then authenticate again; a successful login asks for the roster, sends presence
 * and calls onOnline. The presence and roster callbacks keep m_onlineFollowers current. A
 * disconnection clears that list and schedules the next attempt after m_reconnectDelay.
 */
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
    // Holds a plain pointer back to the account. ~SimAccount deactivates the module.
    explicit MessageModule(SimAccount* account) : m_account(account) {}

protected:
    void handleMessage(const XmppMessage& message) override
    {
        // onMessage may be unset, and then messages are dropped.
        if (m_account->onMessage)
            m_account->onMessage(message);
    }

private:
    SimAccount* m_account;
};

} // namespace

// The domain is fixed to "localhost" and STARTTLS is required. Nothing connects until start().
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

// Cancels any pending retry and detaches the delegate and both modules before the final
// disconnect.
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
    // weak_from_this needs the account to be owned by a std::shared_ptr already. That is why this
    // step is done here and not in the constructor.
    m_stream->addDelegate(weak_from_this(), DispatchQueue::main());
    m_ping->activate(m_stream);
    m_messages->activate(m_stream);
    connectSoon(0);
}

// Keeps at most one pending attempt, since a new call cancels the previous timer. The timer holds
// only a weak pointer, so an account destroyed meanwhile is skipped.
void SimAccount::connectSoon(double seconds)
{
    if (m_retry)
        m_retry->invalidate();
    std::weak_ptr<SimAccount> weak = weak_from_this();
    m_retry = RunLoopTimer::schedule(seconds, false, [weak] {
        auto self = weak.lock();
        // A stream that is already connecting or connected is left alone.
        if (!self || !self->m_stream->isDisconnected())
            return;
        QString error;
        if (!self->m_stream->connectWithTimeout(10.0, &error)) {
            say(self->m_jid, QStringLiteral("cannot connect: ") + error);
            // A failed connection attempt is retried after half a second, whatever
            // m_reconnectDelay holds.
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
    // Resetting this flag gives each new connection one chance to register.
    m_triedRegistration = false;
    authenticate();
}

void SimAccount::xmppStreamDidNotAuthenticate(XmppStream&, const XmlElement&)
{
    // A refusal after a registration means the server knows the account under another password.
    // The disconnect leads to xmppStreamDidDisconnectWithError, which waits the 5 s set here.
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
    // A successful login brings the delay back to half a second for the next disconnection.
    m_reconnectDelay = 0.5;
    // Followers from an earlier connection are dropped. Their presences after this login rebuild
    // the list.
    m_onlineFollowers.clear();
    // The roster first: its answer names the followers this account has not asked back yet.
    m_rosterRequest = XmppStanza::generateID();
    m_stream->sendElement(XmppIQ(QStringLiteral("get"), {}, m_rosterRequest, XmlElement(QStringLiteral("query"), QStringLiteral("jabber:iq:roster"))));
    m_stream->sendElement(XmppPresence());
    say(m_jid, QStringLiteral("on line as ") + m_stream->myJID().full());
    if (onOnline)
        onOnline();
}

void SimAccount::xmppStreamDidReceivePresence(XmppStream&, const XmppPresence& presence)
{
    const QString type = presence.type();
    const XmppJID from = presence.from();
    // Presences from the account's own address are ignored, as are those with no valid sender.
    if (!from.isValid() || from.isEqualBare(m_jid))
        return;
    if (type == QLatin1String("subscribe")) {
        // Whoever follows the device may see it; asking back lets the device see which of the
        // follower's clients are on line, so that it can tell each of them its state.
        const XmppJID bare = from.bareJID();
        m_stream->sendElement(XmppPresence(QStringLiteral("subscribed"), bare));
        m_stream->sendElement(XmppPresence(QStringLiteral("subscribe"), bare));
    } else if (type == QLatin1String("unsubscribe")) {
        const XmppJID bare = from.bareJID();
        m_stream->sendElement(XmppPresence(QStringLiteral("unsubscribed"), bare));
        m_stream->sendElement(XmppPresence(QStringLiteral("unsubscribe"), bare));
        // Unsubscribing drops every client of that follower. An "unavailable" presence drops only
        // the client with that full address.
        m_onlineFollowers.removeIf([&](const XmppJID& jid) { return jid.isEqualBare(from); });
    } else if (type == QLatin1String("unsubscribed")) {
        m_onlineFollowers.removeIf([&](const XmppJID& jid) { return jid.isEqualBare(from); });
    } else if (type == QLatin1String("unavailable")) {
        m_onlineFollowers.removeIf([&](const XmppJID& jid) { return jid.full() == from.full(); });
    } else if (type == QLatin1String("available") && !from.resource().isEmpty()) {
        // A client that sends "available" twice, for example when its status changes, is added and
        // reported only once.
        for (const XmppJID& jid : m_onlineFollowers) {
            if (jid.full() == from.full())
                return; // a status change of a client already on line
        }
        m_onlineFollowers.append(from);
        if (onFollowerOnline)
            onFollowerOnline(from);
    }
}

bool SimAccount::xmppStreamDidReceiveIQ(XmppStream&, const XmppIQ& iq)
{
    const XmlElement* query = iq.childElement();
    if (!query || query->name() != QLatin1String("query") || query->xmlns() != QLatin1String("jabber:iq:roster"))
        return false;
    // Only the server speaks for the account's roster.
    if (!iq.fromStr().isEmpty() && !iq.from().isEqualBare(m_jid))
        return false;
    if (iq.isSetIQ()) {
        // A roster push: acknowledged; the presences that go with it are what counts.
        m_stream->sendElement(XmppIQ::resultFor(iq));
        return true;
    }
    // Results with another id are left unhandled. Clearing the id also ignores a repeated answer.
    if (!iq.isResultIQ() || iq.elementID() != m_rosterRequest)
        return false;
    m_rosterRequest.clear();
    for (const XmlElement* item : query->childrenNamed(QStringLiteral("item"))) {
        const XmppJID follower = XmppJID::jidWithString(item->attribute(QStringLiteral("jid")));
        // "from" means the follower sees the account but not the other way round, so the account
        // asks back. A pending "ask" means the request has already been sent. An item with "both"
        // needs nothing.
        if (follower.isValid() && item->attribute(QStringLiteral("subscription")) == QLatin1String("from")
            && item->attribute(QStringLiteral("ask")) != QLatin1String("subscribe"))
            m_stream->sendElement(XmppPresence(QStringLiteral("subscribe"), follower.bareJID()));
    }
    return true;
}

void SimAccount::xmppStreamDidDisconnectWithError(XmppStream&, const QString& error)
{
    // The message is logged only on leaving the on-line state, so failed attempts while off line
    // do not each print it.
    if (m_online)
        say(m_jid, QStringLiteral("off line: ") + (error.isNull() ? QStringLiteral("closed") : error));
    m_online = false;
    m_onlineFollowers.clear();
    connectSoon(m_reconnectDelay);
}

void SimAccount::sendChat(const XmppJID& to, const QString& body)
{
    m_stream->sendElement(XmppMessage(QStringLiteral("chat"), to, body));
}

} // namespace devicesim
