/*
 * Tracks outgoing IQ requests by element id until a matching result or error arrives. Each pending
 * entry records the request's addressee, its handler and an optional one-shot timer. A handler is
 * called at most once. It gets the reply from `takeReply`, or nullopt on timeout, on replacement
 * by a new request with the same id, or on `failAll`.
 */
#include "platform/xmpp/XmppIQTracker.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppMainThread.h"

#include "platform/foundation/DispatchQueue.h"

namespace platform {

XmppIQTracker::~XmppIQTracker()
{
    // Timers are cancelled, but pending handlers are not called here.
    for (auto& entry : m_pending)
        XmppMainThread::cancelTimer(entry.second.timer);
}

// The nullopt result is posted to the main queue rather than called directly, so the handler never
// runs inside the caller.
void XmppIQTracker::endLater(Handler handler)
{
    if (handler)
        DispatchQueue::main()->async([handler = std::move(handler)] { handler(std::nullopt); });
}

void XmppIQTracker::track(const XmppIQ& request, Handler handler, double timeout)
{
    const QString id = request.elementID();
    Pending pending;
    pending.to = request.toStr();
    pending.handler = std::move(handler);
    if (timeout > 0) {
        std::weak_ptr<XmppIQTracker> weak = weak_from_this();
        // The timer holds only a weak reference, so a tracker destroyed first makes the timeout a
        // no-op.
        pending.timer = RunLoopTimer::schedule(timeout, false, [weak, id] {
            if (auto self = weak.lock())
                self->timedOut(id);
        });
    }
    // A reused id ends the earlier request with nullopt before the new one takes its slot.
    auto old = m_pending.find(id);
    if (old != m_pending.end()) {
        Pending earlier = std::move(old->second);
        m_pending.erase(old);
        XmppMainThread::cancelTimer(earlier.timer);
        endLater(std::move(earlier.handler));
    }
    m_pending.emplace(id, std::move(pending));
}

void XmppIQTracker::timedOut(const QString& id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Handler handler = std::move(it->second.handler);
    m_pending.erase(it);
    // The timeout result is delivered synchronously, from the timer callback.
    if (handler)
        handler(std::nullopt);
}

bool XmppIQTracker::replyComesFrom(const QString& to, const QString& from, const XmppJID& me, const QString& domain)
{
    auto same = [](const QString& a, const QString& b) {
        const XmppJID ja = XmppJID::jidWithString(a);
        const XmppJID jb = XmppJID::jidWithString(b);
        return ja.isValid() && jb.isValid() ? ja == jb : a == b;
    };
    // For example, with `to` empty or equal to our bare address, a reply from nobody, from our
    // bare address or from the server domain is accepted. Otherwise `from` must equal `to`: as
    // parsed JIDs when both parse, and as raw strings when either does not.
    if (to.isEmpty() || (me.isValid() && same(to, me.bare()))) {
        // A request to our own account is answered by the server on its behalf.
        return from.isEmpty() || (me.isValid() && same(from, me.bare())) || same(from, domain);
    }
    return same(to, from);
}

bool XmppIQTracker::takeReply(const XmppIQ& iq, const XmppJID& me, const QString& domain)
{
    if (!iq.isResultIQ() && !iq.isErrorIQ())
        return false;
    auto it = m_pending.find(iq.elementID());
    if (it == m_pending.end())
        return false;
    // A reply from the wrong sender leaves the request pending, so the genuine reply or the
    // timeout can still end it.
    if (!replyComesFrom(it->second.to, iq.fromStr(), me, domain)) {
        qCWarning(lcXmpp).noquote() << "ignored a reply to" << iq.elementID() << "from" << iq.fromStr() << "instead of"
                                    << (it->second.to.isEmpty() ? QStringLiteral("the server") : it->second.to);
        return false;
    }
    Pending pending = std::move(it->second);
    m_pending.erase(it);
    XmppMainThread::cancelTimer(pending.timer);
    if (pending.handler)
        pending.handler(iq);
    return true;
}

void XmppIQTracker::failAll()
{
    std::map<QString, Pending> pending;
    // Swapping the map first lets handlers start new requests without disturbing the loop.
    pending.swap(m_pending);
    for (auto& entry : pending) {
        XmppMainThread::cancelTimer(entry.second.timer);
        endLater(std::move(entry.second.handler));
    }
}

} // namespace platform
