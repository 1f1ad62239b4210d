#pragma once
// A lock on a field that holds for whole seconds and runs its completion whenever it ends:
// at expiry, at an explicit stopTimer and at teardown. The completion runs while isLock still
// reads true; the lock clears after it.
//
// Make it with std::make_shared: while scheduled, the run-loop timer holds the lock timer.
// Because teardown runs the completion too, a completion must be safe to run while its owner
// is being torn down: capture the owner weakly, or have the owner stop (and drop) its lock
// timers at the start of its own teardown, while it is still whole. Main thread only.

#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>

class VXLockTimer : public std::enable_shared_from_this<VXLockTimer> {
public:
    using Block = std::function<void()>;

    VXLockTimer();
    ~VXLockTimer();
    VXLockTimer(const VXLockTimer&) = delete;
    VXLockTimer& operator=(const VXLockTimer&) = delete;

    // Locks for `seconds`. A pending expiry is dropped without its completion (a restart
    // extends the lock); the completion replaces the stored one, also when it is empty.
    void startTimerTimingSecond(uint32_t seconds, Block completion);
    // Unschedules, runs the stored completion (every call, locked or not), then unlocks.
    void stopTimer();
    // Ends the lock now and drops its completion unrun: for a hold whose end must neither
    // redraw nor ask anything.
    void cancelTimer();

    bool isLock() const { return m_isLock; }
    void setIsLock(bool isLock) { m_isLock = isLock; }

private:
    platform::RunLoopTimerPtr timer;
    Block mCompletion;
    bool m_isLock = false;
    bool m_tearingDown = false;
};
