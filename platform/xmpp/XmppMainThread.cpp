/*
 * Both helpers check the current thread first: on the main thread they act at once, and from any
 * other thread they defer to the main queue.
 */
#include "platform/xmpp/XmppMainThread.h"

#include "platform/foundation/DispatchQueue.h"

namespace platform {

void XmppMainThread::run(const std::weak_ptr<const void>& owner, std::function<void()> task)
{
    if (DispatchQueue::isMainThread()) {
        task();
        return;
    }
    DispatchQueue::main()->async([owner, task = std::move(task)] {
        // The owner is checked when the task runs, so a task queued for an owner destroyed
        // meanwhile is dropped.
        if (auto alive = owner.lock())
            task();
    });
}

void XmppMainThread::cancelTimer(RunLoopTimerPtr& timer)
{
    if (!timer)
        return;
    // The caller's pointer is emptied at once, on whatever thread; the timer is invalidated only
    // on the main thread.
    RunLoopTimerPtr t = std::move(timer);
    timer.reset();
    if (DispatchQueue::isMainThread())
        t->invalidate();
    else
        DispatchQueue::main()->async([t] { t->invalidate(); });
}

} // namespace platform
