#include "core/VXLockTimer.h"

using platform::RunLoopTimer;
using platform::RunLoopTimerPtr;

namespace {

RunLoopTimerPtr unschedule(RunLoopTimerPtr& timer)
{
    RunLoopTimerPtr spent = std::move(timer);
    if (spent)
        spent->invalidate();
    return spent; // its callback may own the lock timer: callers drop it last
}

} // namespace

VXLockTimer::VXLockTimer() = default;

VXLockTimer::~VXLockTimer()
{
    // Teardown ends the lock like stopTimer: the completion runs while the lock still reads
    // as held. It is the last thing this object does: the completion is moved out first, so
    // that a completion calling back into this object finds nothing to run or schedule, and
    // nothing of the object is touched after it returns.
    m_tearingDown = true;
    unschedule(timer);
    Block completion = std::move(mCompletion);
    if (completion)
        completion();
}

void VXLockTimer::startTimerTimingSecond(uint32_t seconds, Block completion)
{
    if (m_tearingDown)
        return;
    const auto spent = unschedule(timer); // a restart extends the lock: no completion for it
    m_isLock = true;
    timer = RunLoopTimer::schedule(seconds, false, [keep = weak_from_this().lock(), self = this] { self->stopTimer(); });
    mCompletion = std::move(completion);
}

void VXLockTimer::stopTimer()
{
    const auto self = weak_from_this().lock(); // the block may drop the last other owner
    const auto spent = unschedule(timer);
    if (mCompletion) {
        Block completion = mCompletion; // the completion may replace the stored one
        completion();
    }
    // A completion that started the lock again keeps it: the new lock is on until its own end.
    if (!timer)
        m_isLock = false;
}

void VXLockTimer::cancelTimer()
{
    const auto self = weak_from_this().lock(); // the schedule may hold the last owner
    const auto spent = unschedule(timer);
    Block dropped = std::move(mCompletion);
    mCompletion = nullptr;
    m_isLock = false;
}
