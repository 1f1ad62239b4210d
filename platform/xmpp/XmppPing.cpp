/*
 * Sends XEP-0199 pings over the authenticated stream and answers incoming ones. An outgoing ping
 * is a get IQ with an empty ping child. Its handler learns whether any reply arrived and how much
 * monotonic time has passed since sending. Incoming ping gets get an empty result while responding
 * is enabled.
 */
#include "platform/xmpp/XmppPing.h"

#include "platform/xmpp/XmppStream.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

namespace platform {

QString XmppPing::sendPingToServer(double timeout, PongHandler handler)
{
    return sendPingToJID(XmppJID(), timeout, std::move(handler));
}

QString XmppPing::sendPingToJID(const XmppJID& jid, double timeout, PongHandler handler)
{
    auto stream = xmppStream();
    if (!stream || !stream->isAuthenticated()) {
        if (handler)
            DispatchQueue::main()->async([handler] { handler(false, 0.0); });
        return {};
    }
    XmppIQ iq(QStringLiteral("get"), jid, {}, XmlElement(QStringLiteral("ping"), XmppNs::kPing));
    const double sent = Clock::monotonicSeconds();
    stream->sendIQ(iq, [handler, sent](const std::optional<XmppIQ>& response) {
        if (handler)
            handler(response.has_value(), Clock::monotonicSeconds() - sent);
    }, timeout);
    return iq.elementID();
}

bool XmppPing::handleIQ(const XmppIQ& iq)
{
    if (!m_respond || !iq.isGetIQ() || !iq.firstChild(QStringLiteral("ping"), XmppNs::kPing))
        return false;
    if (auto stream = xmppStream())
        stream->sendElement(XmppIQ::resultFor(iq));
    return true;
}

QStringList XmppPing::discoFeatures() const
{
    return {XmppNs::kPing};
}

} // namespace platform
