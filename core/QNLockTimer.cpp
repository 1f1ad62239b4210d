#include "core/QNLockTimer.h"

using platform::RunLoopTimer;

QNLockTimer::QNLockTimer() = default;

QNLockTimer::~QNLockTimer()
{
    // Silent, like stopTimer.
    const auto spent = invalidate();
}

std::shared_ptr<QNLockTimer> QNLockTimer::newTimer()
{
    return std::make_shared<QNLockTimer>();
}

void QNLockTimer::startTimerTimingSecond(double seconds, Block completion)
{
    const auto spent = invalidate(); // a restart extends the lock: no completion for it
    m_isLock = true;
    timer = RunLoopTimer::schedule(seconds, false, [keep = weak_from_this().lock(), self = this] { self->endTimer(); });
    mCompletion = std::move(completion);
}

void QNLockTimer::endTimer()
{
    const auto self = weak_from_this().lock(); // the block may drop the last other owner
    const auto spent = invalidate();
    m_isLock = false;
    if (mCompletion) {
        Block completion = mCompletion; // the completion may replace the stored one
        completion();
    }
}

void QNLockTimer::stopTimer()
{
    const auto spent = invalidate();
    m_isLock = false;
}

platform::RunLoopTimerPtr QNLockTimer::invalidate()
{
    platform::RunLoopTimerPtr spent = std::move(timer);
    if (spent)
        spent->invalidate();
    return spent;
}
