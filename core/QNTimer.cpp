#include "core/QNTimer.h"

#include <limits>

using platform::RunLoopTimer;

QNTimer::QNTimer() = default;

QNTimer::~QNTimer()
{
    stopTimer();
}

std::shared_ptr<QNTimer> QNTimer::newTimer()
{
    return std::make_shared<QNTimer>();
}

void QNTimer::delayTimingSecond(double seconds, Block block)
{
    // Nobody keeps the timer but its schedule: it goes once the one-shot has fired.
    newTimer()->startTimerTimingSecond(seconds, std::move(block), false);
}

void QNTimer::startTimerTimingSecond(double seconds, Block block, bool repeat)
{
    const auto spent = invalidate();
    if (spent)
        m_isRunning = false;
    mCompletion = std::move(block);
    mSecond = seconds;
    mRepeat = repeat;
    m_counted = false;
    schedule();
    m_isRunning = true;
}

void QNTimer::startTimerTimingSecondBlockRepeatTimes(double seconds, Block block, uint32_t repeatTimes)
{
    if (repeatTimes == 0) {
        startTimerTimingSecond(seconds, std::move(block), false);
        return;
    }
    startTimerTimingSecond(seconds, std::move(block), true);
    // The first run and `repeatTimes` repeats; the largest count must not wrap to "uncounted".
    nRepeatTimes = repeatTimes == std::numeric_limits<uint32_t>::max() ? repeatTimes : repeatTimes + 1;
    m_counted = true;
}

void QNTimer::fire()
{
    if (timer && timer->isValid())
        timer->fire();
}

void QNTimer::pauseTimer()
{
    const auto spent = invalidate();
}

void QNTimer::resumeTimer()
{
    const auto spent = invalidate();
    schedule();
    m_isRunning = true;
}

void QNTimer::stopTimer()
{
    const auto spent = invalidate();
    m_isRunning = false;
}

void QNTimer::schedule()
{
    // The schedule owns the timer object while it is scheduled (`keep`); a timer that is not
    // owned by a shared_ptr is still safe to call through `self`, since its destructor
    // unschedules it.
    timer = RunLoopTimer::schedule(mSecond, mRepeat, [keep = weak_from_this().lock(), self = this] { self->onTheTime(); });
}

platform::RunLoopTimerPtr QNTimer::invalidate()
{
    platform::RunLoopTimerPtr spent = std::move(timer);
    if (spent)
        spent->invalidate();
    return spent;
}

void QNTimer::onTheTime()
{
    const auto self = weak_from_this().lock(); // the block may drop the last other owner
    // A copy: the block may start this timer again with a new block.
    if (mCompletion) {
        Block block = mCompletion;
        block();
    }
    // The count limits counted runs only. A count left over by a counted run that was
    // stopped early does not limit a later uncounted start, which repeats until stopped.
    if (m_counted && nRepeatTimes > 0) {
        if (nRepeatTimes-- == 1)
            stopTimer();
    }
}
