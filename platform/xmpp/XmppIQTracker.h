#pragma once
// The IQ requests a stream is waiting on: each is matched to its reply by id and by the
// address it was sent to, and ends once, with the reply, with nothing when its time runs out,
// or with nothing when the stream closes.
//
// Main thread only. Owned by the stream (std::make_shared); its timers hold it weakly.

#include "platform/xmpp/XmppJID.h"
#include "platform/xmpp/XmppStanza.h"

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace platform {

class XmppIQTracker : public std::enable_shared_from_this<XmppIQTracker> {
public:
    using Handler = std::function<void(const std::optional<XmppIQ>& response)>;

    XmppIQTracker() = default;
    ~XmppIQTracker();
    XmppIQTracker(const XmppIQTracker&) = delete;
    XmppIQTracker& operator=(const XmppIQTracker&) = delete;

    // Waits for the reply to `request` (a get or set with an id). After `timeout` seconds
    // (none when it is not positive) the handler gets nothing. A request whose id is still
    // awaited ends the earlier one: its handler gets nothing, later, on the main queue.
    void track(const XmppIQ& request, Handler handler, double timeout);

    // When `iq` is the result or error of an awaited request and comes from the address that
    // request went to, ends the request with it and returns true. A request to no address or
    // to the own account (`me`) is answered by the server (`domain`) on the account's behalf.
    bool takeReply(const XmppIQ& iq, const XmppJID& me, const QString& domain);

    // Ends every awaited request; the handlers get nothing, later, on the main queue.
    void failAll();

    size_t pendingCount() const { return m_pending.size(); }

    // Whether `from` may answer a request sent to `to` (see takeReply).
    static bool replyComesFrom(const QString& to, const QString& from, const XmppJID& me, const QString& domain);

private:
    struct Pending {
        QString to;
        Handler handler;
        RunLoopTimerPtr timer;
    };

    void timedOut(const QString& id);
    static void endLater(Handler handler);

    std::map<QString, Pending> m_pending;
};

} // namespace platform
