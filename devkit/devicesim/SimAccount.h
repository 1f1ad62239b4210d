#pragma once
// One simulated XMPP account: connects to the server of the settings ("xmpp/host",
// "xmpp/port", trusting "tls/caFile"), logs in, registering the account first when the
// server does not know it, goes on line, grants every presence subscription request, answers
// pings, and connects again half a second after a disconnection (5 s after the server refused
// the account).
//
// Followers: whoever subscribes to the account's presence is asked for a subscription back, so
// that the server tells the account which of its followers' clients are on line. The account
// keeps their full addresses while they are (a follower may have several clients: the phone
// and the watch each log in with an account of their own). At every login the account reads
// its roster and asks again every follower it does not yet see (subscriptions granted before
// the account asked back).

#include "platform/xmpp/XmppPing.h"
#include "platform/xmpp/XmppStream.h"

#include "platform/foundation/RunLoop.h"

#include <QList>

#include <functional>
#include <memory>

namespace devicesim {

class SimAccount : public platform::XmppStreamDelegate, public std::enable_shared_from_this<SimAccount> {
public:
    SimAccount(const QString& user, const QString& resource, const QString& password, const QString& host, uint16_t port);
    ~SimAccount() override;

    void start();
    bool isOnline() const { return m_online; }
    platform::XmppJID jid() const { return m_jid; }
    // Sends a chat message (main thread).
    void sendChat(const platform::XmppJID& to, const QString& body);

    // Called on the main thread, while the stream reads the message (as a module of the
    // stream, not through a delegate queue), so that a reply is sent without a detour.
    std::function<void(const platform::XmppMessage&)> onMessage;
    std::function<void()> onOnline;
    // A follower's client came on line (its full address), main thread.
    std::function<void(const platform::XmppJID&)> onFollowerOnline;
    // The full addresses of the followers' clients that are on line, in the order they came.
    const QList<platform::XmppJID>& onlineFollowers() const { return m_onlineFollowers; }

    void xmppStreamDidConnect(platform::XmppStream& sender) override;
    void xmppStreamDidRegister(platform::XmppStream& sender) override;
    void xmppStreamDidNotRegister(platform::XmppStream& sender, const platform::XmlElement& error) override;
    void xmppStreamDidAuthenticate(platform::XmppStream& sender) override;
    void xmppStreamDidNotAuthenticate(platform::XmppStream& sender, const platform::XmlElement& error) override;
    void xmppStreamDidReceivePresence(platform::XmppStream& sender, const platform::XmppPresence& presence) override;
    bool xmppStreamDidReceiveIQ(platform::XmppStream& sender, const platform::XmppIQ& iq) override;
    void xmppStreamDidDisconnectWithError(platform::XmppStream& sender, const QString& error) override;

private:
    void connectSoon(double seconds);
    void authenticate();
    void followerPresence(const platform::XmppPresence& presence);

    platform::XmppJID m_jid;
    QString m_password;
    std::shared_ptr<platform::XmppStream> m_stream;
    std::shared_ptr<platform::XmppPing> m_ping;
    std::shared_ptr<platform::XmppModule> m_messages;
    platform::RunLoopTimerPtr m_retry;
    bool m_online = false;
    double m_reconnectDelay = 0.5;
    bool m_triedRegistration = false;
    QString m_rosterRequest;
    QList<platform::XmppJID> m_onlineFollowers;
};

} // namespace devicesim
