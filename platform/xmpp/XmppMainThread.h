#pragma once
// The two ways the XMPP library reaches the main thread, shared by the stream, its parts and
// the modules: running a task there for an owner that may be gone by then, and stopping a
// run-loop timer from any thread. Both may be called from any thread.

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace platform {

class XmppMainThread {
public:
    // Runs `task` now when called on the main thread; otherwise queues it there, where it runs
    // only if `owner` still exists.
    static void run(const std::weak_ptr<const void>& owner, std::function<void()> task);

    // Invalidates the timer and empties `timer`. Timers belong to the main thread: from any
    // other thread the invalidation is queued there.
    static void cancelTimer(RunLoopTimerPtr& timer);
};

} // namespace platform
