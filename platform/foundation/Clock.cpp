/*
 * Answers every time query either from the system clocks or, while one is installed, from the
 * VirtualClock held in a global atomic pointer. A VirtualClock keeps its start, its elapsed time
 * and a wall offset in microseconds. Advancing moves the elapsed time to each due run-loop timer's
 * fire date in turn, fires that timer and drains the main queue after it. runUntilIdle also waits
 * for the worker queues.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace platform {

namespace {
std::atomic<VirtualClock*> g_virtual{nullptr};

const QElapsedTimer& monotonic()
{
    // Started on first use and never deleted, so monotonic seconds count from the first call.
    static QElapsedTimer* timer = [] {
        auto* t = new QElapsedTimer();
        t->start();
        return t;
    }();
    return *timer;
}
} // namespace

QDateTime Clock::now()
{
    return QDateTime::fromMSecsSinceEpoch(nowMilliseconds(), Qt::UTC).toLocalTime();
}

int64_t Clock::nowMicroseconds()
{
    if (VirtualClock* v = g_virtual.load())
        return v->nowMicroseconds();
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

int64_t Clock::nowMilliseconds()
{
    // Integer division truncates; for example, 1999 µs gives 1 ms.
    return nowMicroseconds() / 1000;
}

double Clock::nowSeconds()
{
    return static_cast<double>(nowMicroseconds()) / 1e6;
}

double Clock::monotonicSeconds()
{
    if (VirtualClock* v = g_virtual.load())
        return v->monotonicSeconds();
    return static_cast<double>(monotonic().nsecsElapsed()) / 1e9;
}

bool Clock::isVirtual()
{
    return g_virtual.load() != nullptr;
}

VirtualClock::VirtualClock(const QDateTime& start)
{
    // The start keeps only millisecond precision.
    m_startMicros = start.toMSecsSinceEpoch() * 1000;
    g_virtual.store(this);
}

VirtualClock::~VirtualClock()
{
    g_virtual.store(nullptr);
    RunLoopTimer::invalidateVirtualTimers();
}

VirtualClock* VirtualClock::instance()
{
    return g_virtual.load();
}

int64_t VirtualClock::nowMicroseconds() const
{
    // Example: calling setWallClock(start + 1 h) at 10 s elapsed sets the offset to 3590 s, so
    // wall time reads start + 1 h while monotonic time stays at 10 s.
    return m_startMicros + m_elapsedMicros + m_wallOffsetMicros;
}

double VirtualClock::monotonicSeconds() const
{
    return static_cast<double>(m_elapsedMicros) / 1e6;
}

void VirtualClock::runPending()
{
    settle();
}

bool VirtualClock::settle()
{
    // Queued Qt signals can submit main-queue work and the other way round: settle both.
    bool ran = false;
    // At most 1000 rounds; the result is true when any round ran something.
    for (int round = 0; round < 1000; ++round) {
        bool any = DispatchQueue::drainMain();
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents();
        any = DispatchQueue::drainMain() || any;
        if (!any)
            break;
        ran = true;
    }
    return ran;
}

bool VirtualClock::runUntilIdle(double timeoutSeconds)
{
    // A negative timeout counts as zero.
    QDeadlineTimer deadline(static_cast<qint64>(std::max(0.0, timeoutSeconds) * 1000.0));
    // A bound on rounds too: work that keeps posting itself never lets the loop end.
    for (int round = 0; round < 100000; ++round) {
        bool any = settle();
        bool workersWorked = false;
        const qint64 left = std::max<qint64>(0, deadline.remainingTime());
        // The remaining milliseconds are clamped to fit the int parameter.
        if (!DispatchQueue::waitForWorkersIdle(static_cast<int>(std::min<qint64>(left, INT_MAX)), &workersWorked)) {
            qWarning("VirtualClock::runUntilIdle: %d worker task(s) still busy after %.1f s",
                     DispatchQueue::busyWorkerTasks(), timeoutSeconds);
            return false;
        }
        any = workersWorked || any;
        // At most one timer fires per round; the next round settles its work before another timer
        // is taken.
        if (auto timer = RunLoopTimer::nextDue(monotonicSeconds())) {
            timer->fireScheduled();
            any = true;
        }
        if (!any)
            return true;
    }
    qWarning("VirtualClock::runUntilIdle: the work did not run out");
    return false;
}

bool VirtualClock::advanceUntilIdle(double seconds, double timeoutSeconds)
{
    bool ok = runUntilIdle(timeoutSeconds);
    // The target is fixed from the elapsed time before any timer fires.
    const int64_t target = m_elapsedMicros + static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1e6));
    while (ok) {
        auto timer = RunLoopTimer::nextDue(static_cast<double>(target) / 1e6);
        if (!timer)
            break;
        const int64_t due = static_cast<int64_t>(std::llround(timer->fireDate() * 1e6));
        // A timer that is already overdue fires at the current time; elapsed time never moves
        // backwards.
        if (due > m_elapsedMicros)
            m_elapsedMicros = due;
        timer->fireScheduled();
        ok = runUntilIdle(timeoutSeconds);
    }
    m_elapsedMicros = std::max(m_elapsedMicros, target);
    return runUntilIdle(timeoutSeconds) && ok;
}

void VirtualClock::advance(double seconds)
{
    runPending();
    const int64_t target = m_elapsedMicros + static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1e6));
    for (;;) {
        auto timer = RunLoopTimer::nextDue(static_cast<double>(target) / 1e6);
        if (!timer)
            break;
        const int64_t due = static_cast<int64_t>(std::llround(timer->fireDate() * 1e6));
        if (due > m_elapsedMicros)
            m_elapsedMicros = due;
        timer->fireScheduled();
        runPending();
    }
    // Here the target is set directly, since no timer took elapsed time past it.
    m_elapsedMicros = target;
    runPending();
}

void VirtualClock::advanceTo(const QDateTime& when)
{
    // A time in the past gives negative seconds, which advance clamps to zero, so the clock does
    // not move back.
    advance(static_cast<double>(when.toMSecsSinceEpoch() * 1000 - nowMicroseconds()) / 1e6);
}

void VirtualClock::setWallClock(const QDateTime& when)
{
    // Only the offset changes, so elapsed time and timer order stay as they were.
    m_wallOffsetMicros = when.toMSecsSinceEpoch() * 1000 - (m_startMicros + m_elapsedMicros);
}

} // namespace platform
