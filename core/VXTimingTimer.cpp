#include "core/VXTimingTimer.h"

using platform::RunLoopTimer;
using platform::RunLoopTimerPtr;

namespace {

RunLoopTimerPtr unschedule(RunLoopTimerPtr& timer)
{
    RunLoopTimerPtr spent = std::move(timer);
    if (spent)
        spent->invalidate();
    return spent; // its callback may own the timer object: callers drop it last
}

} // namespace

VXTimingTimer::VXTimingTimer() = default;

VXTimingTimer::~VXTimingTimer()
{
    // Teardown ends it like stopTimer. Running the block is the last thing this object does:
    // the block is moved out first, so that a block calling back into this object finds
    // nothing to run or schedule, and nothing of the object is touched after it returns.
    m_tearingDown = true;
    unschedule(timer);
    m_isRunning = false;
    Block block = std::move(mfunc);
    if (block)
        block();
}

void VXTimingTimer::startTimerTimingSecond(uint32_t seconds, Block timeOverBlock)
{
    if (m_tearingDown)
        return;
    const auto spent = unschedule(timer);
    m_isRunning = true;
    mfunc = std::move(timeOverBlock);
    timer = RunLoopTimer::schedule(seconds, false, [keep = weak_from_this().lock(), self = this] { self->stopTimer(); });
}

void VXTimingTimer::stopTimer()
{
    const auto self = weak_from_this().lock(); // the block may drop the last other owner
    const auto spent = unschedule(timer);
    m_isRunning = false;
    if (mfunc) {
        Block block = mfunc; // the block may start the timer again with a new block
        block();
    }
}
