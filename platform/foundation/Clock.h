#pragma once
// Every "now" of the system comes from here. Production reads the system clock; tests
// install a VirtualClock, under which time stands still until the test advances it.

#include <QDateTime>

#include <cstdint>

namespace platform {

class Clock {
public:
    // Wall-clock time.
    static QDateTime now();
    static int64_t nowMicroseconds(); // since 1970-01-01 00:00 UTC
    static int64_t nowMilliseconds();
    static double nowSeconds();
    // Seconds on the timer clock (monotonic in production, the virtual time in tests).
    static double monotonicSeconds();
    static bool isVirtual();
};

// Installs itself for its lifetime (one at a time, main thread). Advancing fires the run-loop
// timers that fall due, in time order, and drains the main queue after each; the
// ...UntilIdle forms also wait for the worker queues. The timers scheduled on it end with it,
// so that a test's timers never fire on the next test's clock.
class VirtualClock {
public:
    explicit VirtualClock(const QDateTime& start = QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC));
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    static VirtualClock* instance();

    void advance(double seconds);
    void advanceTo(const QDateTime& when);
    // Runs main-queue tasks and posted Qt events without letting time pass.
    void runPending();
    // Runs everything that can run without time passing, until nothing is left: main-queue
    // tasks and posted Qt events, the tasks of serial queues and the global pool (waited for
    // in real time, since they run on their own threads; a task waiting on a DispatchEvent
    // counts as idle) and run-loop timers already due. Returns false, with a warning, when
    // the workers were still busy after `timeoutSeconds` of real time or the work never ran
    // out.
    bool runUntilIdle(double timeoutSeconds = 30.0);
    // advance(), but running until idle before, between and after the timers, so that work
    // handed to worker queues and back is done at the virtual time it belongs to. Returns
    // false as runUntilIdle does (the clock still ends at the target time).
    bool advanceUntilIdle(double seconds, double timeoutSeconds = 30.0);
    // Moves the wall clock without firing timers (a user changing the phone's date).
    void setWallClock(const QDateTime& when);

    int64_t nowMicroseconds() const;
    double monotonicSeconds() const;

private:
    friend class Clock;
    bool settle(); // runPending, telling whether anything ran
    int64_t m_wallOffsetMicros = 0; // wall = epoch start + elapsed + offset
    int64_t m_startMicros = 0;
    int64_t m_elapsedMicros = 0;
};

} // namespace platform
