#pragma once
// A lock on a field that holds for fractional seconds. When the time runs out the lock clears
// and then the completion runs (it reads isLock as false); stopTimer ends the lock silently.
//
// Make it with newTimer() or std::make_shared: while scheduled, the run-loop timer holds the
// lock timer. A completion that captures its owner strongly keeps the owner alive while it is
// stored. Main thread only.

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

class QNLockTimer : public std::enable_shared_from_this<QNLockTimer> {
public:
    using Block = std::function<void()>;

    QNLockTimer();
    ~QNLockTimer();
    QNLockTimer(const QNLockTimer&) = delete;
    QNLockTimer& operator=(const QNLockTimer&) = delete;

    static std::shared_ptr<QNLockTimer> newTimer();

    // Locks for `seconds`. A pending expiry is dropped without its completion; the
    // completion replaces the stored one, also when it is empty.
    void startTimerTimingSecond(double seconds, Block completion);
    // The expiry: unschedules, unlocks, then runs the stored completion (which stays stored).
    void endTimer();
    // Unschedules and unlocks; runs no completion.
    void stopTimer();

    bool isLock() const { return m_isLock; }
    void setIsLock(bool isLock) { m_isLock = isLock; }

private:
    // Unschedules and hands back the spent run-loop timer, whose callback may own this object.
    [[nodiscard]] platform::RunLoopTimerPtr invalidate();

    platform::RunLoopTimerPtr timer;
    Block mCompletion;
    bool m_isLock = false;
};
