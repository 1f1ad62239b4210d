#pragma once
// XMPP Ping (XEP-0199): answers pings addressed to us and sends pings with a round-trip
// time for each answer.

#include "platform/xmpp/XmppModule.h"

#include <functional>

namespace platform {

class XmppPing : public XmppModule {
public:
    // pong: an answer came (a result, or an error, which also proves the path works);
    // rtt: seconds from sending to the answer. Called on the main thread.
    using PongHandler = std::function<void(bool pong, double rtt)>;

    XmppPing() = default;

    bool respondsToQueries() const { return m_respond; }
    void setRespondsToQueries(bool respond) { m_respond = respond; }

    // Each returns the ping's id (empty when the stream is not authenticated; the handler
    // then gets pong = false).
    QString sendPingToServer(double timeout, PongHandler handler);
    QString sendPingToJID(const XmppJID& jid, double timeout, PongHandler handler);

protected:
    bool handleIQ(const XmppIQ& iq) override;
    QStringList discoFeatures() const override;

private:
    std::atomic<bool> m_respond{true};
};

} // namespace platform
