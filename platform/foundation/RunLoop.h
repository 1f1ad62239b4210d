#pragma once
// Run-loop timers: every timer and delayed call of the system goes through these, so the
// virtual clock of the tests drives them all. Callbacks run on the main thread, one at a
// time, and never inside the call that schedules them.

#include <functional>
#include <memory>

namespace platform {

class RunLoopTimer : public std::enable_shared_from_this<RunLoopTimer> {
public:
    using Callback = std::function<void()>;

    // The run loop keeps a scheduled timer (and with it the callback and whatever that
    // captures) alive until it is invalidated or, for a one-shot timer, has fired.
    static std::shared_ptr<RunLoopTimer> schedule(double seconds, bool repeats, Callback callback);

    ~RunLoopTimer();

    void invalidate();
    bool isValid() const;
    // Runs the callback now. A repeating timer keeps its schedule; a one-shot is spent.
    void fire();

    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    // Due time on Clock::monotonicSeconds().
    double fireDate() const { return m_due; }

    // Number of scheduled timers (tests).
    static size_t scheduledCount();
    // Virtual clock support: the earliest due timer at or before `until`, or null.
    static std::shared_ptr<RunLoopTimer> nextDue(double until);
    // Virtual clock support: fires a due timer and moves a repeating one to its next date.
    void fireScheduled();
    // Virtual clock support: when a virtual clock ends, the timers scheduled on it end too;
    // their dates belong to its time alone, and no clock would ever fire them rightly. Each
    // lets go of its callback and of whatever that captures.
    static void invalidateVirtualTimers();

    RunLoopTimer(double seconds, bool repeats, Callback callback);

private:
    void start();
    void runCallback();

    double m_interval;
    bool m_repeats;
    double m_due = 0;
    uint64_t m_sequence = 0;
    Callback m_callback;
    bool m_valid = true;
    struct Backend;
    std::unique_ptr<Backend> m_backend;
};

using RunLoopTimerPtr = std::shared_ptr<RunLoopTimer>;

} // namespace platform
