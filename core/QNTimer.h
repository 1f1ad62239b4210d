#pragma once
// The general block timer: one-shot, repeating, or repeating a counted number of times, with
// fire, pause, resume and stop. Blocks run on the main thread from the run loop, never inside
// the call that starts the timer.
//
// Make timers with newTimer() (or std::make_shared): while scheduled, the run-loop timer
// holds its QNTimer, so a started timer stays alive until it is stopped, paused or, for a
// one-shot, has fired, even when every other owner has let go. A block that captures its
// owner strongly keeps the owner alive while the block is stored; capture a weak reference.
// Main thread only.

#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

class QNTimer : public std::enable_shared_from_this<QNTimer> {
public:
    using Block = std::function<void()>;

    QNTimer();
    ~QNTimer();
    QNTimer(const QNTimer&) = delete;
    QNTimer& operator=(const QNTimer&) = delete;

    static std::shared_ptr<QNTimer> newTimer();
    // Runs the block once, `seconds` from now; cannot be cancelled.
    static void delayTimingSecond(double seconds, Block block);

    // Replaces a scheduled timer (its pending firing never happens) and the stored block,
    // interval and repeat flag, then schedules; the first firing is one interval from now.
    void startTimerTimingSecond(double seconds, Block block, bool repeat);
    // With n = 0 a one-shot start; with n > 0 a repeating start that runs the block n + 1
    // times and then stops itself.
    void startTimerTimingSecondBlockRepeatTimes(double seconds, Block block, uint32_t repeatTimes);
    // A count given to the repeat-flag form would silently mean "repeat forever".
    template <class T, class = std::enable_if_t<!std::is_same_v<T, bool>>>
    void startTimerTimingSecond(double, Block, T) = delete;

    // Runs the firing now if a timer is scheduled; a repeating timer keeps its schedule.
    void fire();
    // Unschedules; isRunning and the settings stay.
    void pauseTimer();
    // Schedules afresh with the stored interval and repeat flag; isRunning becomes true.
    void resumeTimer();
    // Unschedules and clears isRunning; the settings stay for resumeTimer.
    void stopTimer();

    bool isRunning() const { return m_isRunning; }

private:
    void schedule();
    // Unschedules and hands back the spent run-loop timer. Its callback may hold the last
    // reference to this object, so callers keep it until they are done with their members.
    [[nodiscard]] platform::RunLoopTimerPtr invalidate();
    void onTheTime();

    bool mRepeat = false;
    uint32_t nRepeatTimes = 0;
    double mSecond = 0;
    platform::RunLoopTimerPtr timer;
    Block mCompletion;
    bool m_isRunning = false;
    // Whether the current run is a counted one; see onTheTime.
    bool m_counted = false;
};
