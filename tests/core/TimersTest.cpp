/*
 * Tests the timer classes on a VirtualClock, comparing each firing as an exact time measured from
 * m_start. QNTimer is checked for counted, repeating and one-shot runs and for fire, pause, resume
 * and stop. VXLockTimer, QNLockTimer and VXTimingTimer are driven through one EndingTimer wrapper
 * and compared row by row with a table of when each runs its completion. VXLinearTaskPerformer is
 * checked for delayed, cancelled and replaced tasks. TearDown requires the count of scheduled
 * run-loop timers to be back where it started, so each test must stop whatever it scheduled or let
 * it expire.
 */
#include "core/QNLockTimer.h"
#include "core/QNTimer.h"
#include "core/VXLinearTaskPerformer.h"
#include "core/VXLockTimer.h"
#include "core/VXTimingTimer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using platform::Clock;
using platform::RunLoopTimer;
using platform::VirtualClock;

namespace {

// Time stands still until a test advances it; firings are recorded as seconds since the start.
class TimerTest : public ::testing::Test {
protected:
    // Comparing with the count taken at construction, not with zero, means only timers this test
    // added are judged.
    void TearDown() override { EXPECT_EQ(RunLoopTimer::scheduledCount(), m_scheduledAtStart) << "a timer was left scheduled"; }

    // Whole microseconds, as the virtual clock counts, so that times compare exactly.
    double now() const { return std::round((Clock::monotonicSeconds() - m_start) * 1e6) / 1e6; }
    // Starts counting firing times from zero again (for tables of cases).
    void restartTimes() { m_start = Clock::monotonicSeconds(); }
    // The returned block captures this and times by reference, so it must not run after either is
    // gone, which is one reason every test stops its timers before returning.
    std::function<void()> recordInto(std::vector<double>& times)
    {
        return [this, &times] { times.push_back(now()); };
    }

    // Members initialise in declaration order, so clock is constructed before m_start reads
    // Clock::monotonicSeconds().
    VirtualClock clock;
    double m_start = Clock::monotonicSeconds();
    const size_t m_scheduledAtStart = RunLoopTimer::scheduledCount();
};

using QNTimerTest = TimerTest;
using LockTimerTest = TimerTest;
using VXLinearTaskPerformerTest = TimerTest;

} // namespace

TEST_F(QNTimerTest, CountedRunRunsOneMoreThanTheCountThenStops)
{
    struct Case {
        uint32_t repeatTimes;
        std::vector<double> expected;
    };
    // repeatTimes counts repeats after the first firing: 0 gives one firing at 1 s, 1 gives
    // firings at 1 and 2 s, and 3 gives four firings from 1 to 4 s.
    for (const Case& c : std::vector<Case>{{0, {1}}, {1, {1, 2}}, {3, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.repeatTimes);
        restartTimes();
        std::vector<double> times;
        auto timer = QNTimer::newTimer();
        timer->startTimerTimingSecondBlockRepeatTimes(1.0, recordInto(times), c.repeatTimes);
        EXPECT_TRUE(timer->isRunning());
        clock.advance(10);
        EXPECT_EQ(times, c.expected);
        // A counted run stops itself; a one-shot (count 0) reads as running until stopped.
        EXPECT_EQ(timer->isRunning(), c.repeatTimes == 0);
        timer->stopTimer();
    }
}

TEST_F(QNTimerTest, FiringsThroughFireCountTowardsACountedRun)
{
    std::vector<double> times;
    auto timer = QNTimer::newTimer();
    timer->startTimerTimingSecondBlockRepeatTimes(1.0, recordInto(times), 1);
    clock.advance(0.5);
    // The manual fire at 0.5 s uses one of the two firings that a count of 1 allows. The schedule
    // is not moved, so the firing at 1 s is the last one and nothing comes at 2 s.
    timer->fire();
    clock.advance(5);
    EXPECT_EQ(times, (std::vector<double>{0.5, 1.0}));
    EXPECT_FALSE(timer->isRunning());
}

TEST_F(QNTimerTest, NothingRunsInsideTheStartingCall)
{
    int runs = 0;
    auto timer = QNTimer::newTimer();
    timer->startTimerTimingSecond(0, [&] { ++runs; }, false);
    QNTimer::delayTimingSecond(0, [&] { ++runs; });
    // Even a zero delay only schedules the block; both blocks run on the next advance.
    EXPECT_EQ(runs, 0);
    clock.advance(0);
    EXPECT_EQ(runs, 2);
}

TEST_F(QNTimerTest, DelayedBlockRunsOnceAndItsTimerIsReleased)
{
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> sentinelRef = sentinel;
    std::vector<double> times;
    QNTimer::delayTimingSecond(2.5, [this, &times, sentinel] { times.push_back(now()); });
    // After the reset, the block holds the only reference to sentinel, so sentinelRef shows
    // whether the block, and the timer keeping it, still exist.
    sentinel.reset();
    EXPECT_FALSE(sentinelRef.expired()); // the schedule keeps the timer and its block
    clock.advance(10);
    EXPECT_EQ(times, std::vector<double>{2.5});
    // Expiry after the single run shows that the schedule released the timer together with its
    // block.
    EXPECT_TRUE(sentinelRef.expired());
}

TEST_F(QNTimerTest, FireRunsAtOnceAndKeepsOrSpendsTheSchedule)
{
    struct Case {
        bool repeat;
        std::vector<double> expected;
    };
    // With repeat false, the manual fire at 0.4 s spends the one-shot and nothing follows. With
    // repeat true, fire leaves the schedule as it was, so firings still come at 1, 2 and 3 s.
    for (const Case& c : std::vector<Case>{{false, {0.4}}, {true, {0.4, 1, 2, 3}}}) {
        SCOPED_TRACE(c.repeat);
        restartTimes();
        std::vector<double> times;
        auto timer = QNTimer::newTimer();
        timer->startTimerTimingSecond(1.0, recordInto(times), c.repeat);
        clock.advance(0.4);
        timer->fire();
        EXPECT_EQ(times.size(), 1u); // inside the call
        clock.advance(2.6);
        EXPECT_EQ(times, c.expected);
        EXPECT_TRUE(timer->isRunning());
        timer->stopTimer();
    }
}

TEST_F(QNTimerTest, FireWithoutALiveScheduleDoesNothing)
{
    struct Case {
        const char* name;
        std::function<void(QNTimer&, const std::function<void()>&)> prepare;
    };
    const std::vector<Case> cases = {
        {"never started", [](QNTimer&, const std::function<void()>&) {}},
        {"paused", [](QNTimer& t, const std::function<void()>& b) { t.startTimerTimingSecond(1, b, true); t.pauseTimer(); }},
        {"stopped", [](QNTimer& t, const std::function<void()>& b) { t.startTimerTimingSecond(1, b, true); t.stopTimer(); }},
        {"one-shot fired", [this](QNTimer& t, const std::function<void()>& b) { t.startTimerTimingSecond(1, b, false); clock.advance(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        auto timer = QNTimer::newTimer();
        c.prepare(*timer, [&] { ++runs; });
        // before is taken after prepare because the one-shot case has already run the block once.
        const int before = runs;
        timer->fire();
        EXPECT_EQ(runs, before);
        timer->stopTimer();
    }
}

TEST_F(QNTimerTest, PauseKeepsRunningFlagAndResumeWaitsAFullInterval)
{
    std::vector<double> times;
    auto timer = QNTimer::newTimer();
    timer->startTimerTimingSecond(1.0, recordInto(times), true);
    clock.advance(1.5);
    // Paused at 1.5 s after the firing at 1 s. Resumed at 4.5 s, the next firing waits a full
    // interval until 5.5 s, not just the 0.5 s that remained.
    timer->pauseTimer();
    EXPECT_TRUE(timer->isRunning());
    clock.advance(3);
    EXPECT_EQ(times, std::vector<double>{1});
    timer->resumeTimer(); // at 4.5
    EXPECT_TRUE(timer->isRunning());
    clock.advance(2);
    EXPECT_EQ(times, (std::vector<double>{1, 5.5, 6.5}));

    // Resuming a running timer starts its interval again.
    clock.advance(0.5); // 7.0
    // The firing due at 7.5 is dropped, and the next one comes a full interval after 7.0, at 8.0;
    // 8.2 is before 9.
    timer->resumeTimer();
    clock.advance(1.2);
    EXPECT_EQ(times, (std::vector<double>{1, 5.5, 6.5, 8}));
    timer->stopTimer();
}

TEST_F(QNTimerTest, StopThenResumeRestartsTheStoredSettings)
{
    std::vector<double> times;
    auto timer = QNTimer::newTimer();
    timer->startTimerTimingSecond(2.0, recordInto(times), true);
    clock.advance(1);
    // Stop keeps the interval and the repeat flag, so resuming at 6 restarts the 2-second
    // repeating run, which fires at 8 and 10 by 10.5.
    timer->stopTimer();
    EXPECT_FALSE(timer->isRunning());
    clock.advance(5);
    EXPECT_TRUE(times.empty());
    timer->resumeTimer(); // at 6
    EXPECT_TRUE(timer->isRunning());
    clock.advance(4.5);
    EXPECT_EQ(times, (std::vector<double>{8, 10}));
    timer->stopTimer();
}

TEST_F(QNTimerTest, SecondStartDropsThePendingFiring)
{
    std::vector<double> first, second;
    auto timer = QNTimer::newTimer();
    timer->startTimerTimingSecond(1.0, recordInto(first), false);
    clock.advance(0.8);
    // Restarting at 0.8 s drops the one-shot due at 1 s, and the new one fires at 0.8 + 2 = 2.8 s.
    timer->startTimerTimingSecond(2.0, recordInto(second), false);
    clock.advance(5);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<double>{2.8});
    timer->stopTimer();
}

TEST_F(QNTimerTest, LeftoverCountDoesNotLimitALaterUncountedRun)
{
    std::vector<double> times;
    auto timer = QNTimer::newTimer();
    timer->startTimerTimingSecondBlockRepeatTimes(1.0, recordInto(times), 5);
    clock.advance(1);
    timer->stopTimer(); // four firings of the counted run left
    times.clear();
    // An uncounted start ignores the four firings left over, so ten firings come in ten seconds
    // and the timer is still running.
    timer->startTimerTimingSecond(1.0, recordInto(times), true);
    clock.advance(10);
    EXPECT_EQ(times.size(), 10u);
    EXPECT_TRUE(timer->isRunning());
    timer->stopTimer();
}

TEST_F(QNTimerTest, ScheduleOwnsAStartedTimerUntilItStops)
{
    int runs = 0;
    std::weak_ptr<QNTimer> ref;
    {
        auto timer = QNTimer::newTimer();
        ref = timer;
        // The block is the only caller of stopTimer. After the third firing it stops the timer,
        // the schedule lets go, and with no other owner left the timer is destroyed.
        timer->startTimerTimingSecond(1.0, [&] {
            if (++runs == 3)
                ref.lock()->stopTimer();
        }, true);
    }
    EXPECT_FALSE(ref.expired());
    clock.advance(10);
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(ref.expired());
}

TEST_F(QNTimerTest, BlockMayRestartItsOwnTimer)
{
    std::vector<double> times;
    auto timer = QNTimer::newTimer();
    // Capturing a raw pointer keeps the block from owning its own timer.
    timer->startTimerTimingSecond(1.0, [&, raw = timer.get()] {
        times.push_back(now());
        raw->startTimerTimingSecond(3.0, recordInto(times), false);
    }, true);
    clock.advance(10);
    // Restarting from inside the block replaces the repeating run with a 3-second one-shot:
    // firings come at 1 and 1 + 3 = 4, and nothing after.
    EXPECT_EQ(times, (std::vector<double>{1, 4}));
    timer->stopTimer();
}

// ---- the three ending timers ---------------------------------------------------------

namespace {

// One face for VXLockTimer, QNLockTimer and VXTimingTimer, so their table can be checked
// row by row. `flag` is isLock or isRunning.
struct EndingTimer {
    // start takes whole seconds.
    std::function<void(uint32_t, std::function<void()>)> start;
    std::function<void()> stop;
    std::function<bool()> flag;
    std::function<void()> destroy;
};

// holder is the only strong reference outside the schedule, while the lambdas keep only weak ones.
// destroy can therefore drop the last outside owner and leave the schedule to decide when the
// timer dies, and flag reads false once the timer is gone.
template <class T>
EndingTimer makeEnding(bool (T::*flag)() const)
{
    auto timer = std::make_shared<T>();
    auto holder = std::make_shared<std::shared_ptr<T>>(timer);
    std::weak_ptr<T> weak = timer;
    return EndingTimer{
        [weak](uint32_t s, std::function<void()> b) { weak.lock()->startTimerTimingSecond(s, std::move(b)); },
        [weak] { weak.lock()->stopTimer(); },
        [weak, flag] { auto t = weak.lock(); return t && (t.get()->*flag)(); },
        [holder] { holder->reset(); },
    };
}

// runsAt fields say whether the completion runs on that kind of ending, seesFlag fields say
// whether the flag still reads true inside the completion, and runsAtTeardown says whether
// destruction runs it once more.
struct Kind {
    const char* name;
    std::function<EndingTimer()> make;
    // What the table says of each way of ending.
    bool runsAtExpiry, seesFlagAtExpiry;
    bool runsAtStop, seesFlagAtStop;
    bool runsAtTeardown;
};

const std::vector<Kind>& kinds()
{
    // VXLockTimer runs its completion at expiry, stop and teardown and sees itself locked each
    // time. QNLockTimer runs it only at expiry, already unlocked. VXTimingTimer runs it at expiry
    // and stop without seeing itself running, and again at teardown.
    static const std::vector<Kind> all = {
        {"VXLockTimer", [] { return makeEnding<VXLockTimer>(&VXLockTimer::isLock); }, true, true, true, true, true},
        {"QNLockTimer", [] { return makeEnding<QNLockTimer>(&QNLockTimer::isLock); }, true, false, false, false, false},
        {"VXTimingTimer", [] { return makeEnding<VXTimingTimer>(&VXTimingTimer::isRunning); }, true, false, true, false, true},
    };
    return all;
}

} // namespace

TEST_F(LockTimerTest, EachWayOfEndingFollowsTheTable)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        {
            SCOPED_TRACE("expiry");
            EndingTimer t = kind.make();
            std::vector<bool> seen;
            t.start(3, [&] { seen.push_back(t.flag()); });
            EXPECT_TRUE(t.flag());
            clock.advance(2.9);
            EXPECT_TRUE(seen.empty());
            EXPECT_TRUE(t.flag());
            clock.advance(0.1);
            EXPECT_EQ(seen, kind.runsAtExpiry ? std::vector<bool>{kind.seesFlagAtExpiry} : std::vector<bool>{});
            // Every kind reads false once it has expired.
            EXPECT_FALSE(t.flag());
            seen.clear();
            // The schedule has already let go after expiry, so destroy drops the last owner here,
            // and runsAtTeardown decides whether the completion runs once more.
            t.destroy();
            EXPECT_EQ(seen.size(), kind.runsAtTeardown ? 1u : 0u);
        }
        {
            SCOPED_TRACE("stop");
            EndingTimer t = kind.make();
            std::vector<bool> seen;
            t.start(3, [&] { seen.push_back(t.flag()); });
            clock.advance(1);
            t.stop();
            EXPECT_EQ(seen, kind.runsAtStop ? std::vector<bool>{kind.seesFlagAtStop} : std::vector<bool>{});
            EXPECT_FALSE(t.flag());
            clock.advance(5); // the dropped expiry never comes
            EXPECT_EQ(seen.size(), kind.runsAtStop ? 1u : 0u);
            t.destroy();
        }
        {
            SCOPED_TRACE("let go while scheduled");
            // The schedule keeps the timer: it ends at expiry and is torn down after it.
            EndingTimer t = kind.make();
            int runs = 0;
            t.start(3, [&] { ++runs; });
            // From here the schedule is the timer's only owner.
            t.destroy();
            EXPECT_EQ(runs, 0);
            clock.advance(5);
            // VXLockTimer and VXTimingTimer therefore count 2 (expiry, then teardown), and
            // QNLockTimer counts 1.
            EXPECT_EQ(runs, int(kind.runsAtExpiry) + int(kind.runsAtTeardown));
        }
    }
}

TEST_F(LockTimerTest, RestartWhileOnExtendsAndRunsOnlyTheNewCompletion)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        EndingTimer t = kind.make();
        int first = 0, second = 0;
        t.start(3, [&] { ++first; });
        clock.advance(1);
        // Restarting at 1 s while on moves expiry to 1 + 3 = 4 s and replaces the first
        // completion, which never runs.
        t.start(3, [&] { ++second; });
        clock.advance(2.9); // 3.9: past the first expiry
        EXPECT_TRUE(t.flag());
        EXPECT_EQ(first + second, 0);
        clock.advance(0.1);
        EXPECT_FALSE(t.flag());
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
        t.stop();
        t.destroy();
    }
}

TEST_F(LockTimerTest, VXLockStartWithoutCompletionDiscardsTheStoredOne)
{
    int runs = 0;
    auto lock = std::make_shared<VXLockTimer>();
    lock->startTimerTimingSecond(3, [&] { ++runs; });
    // nullptr replaces the stored completion, so the expiry at 3, the stop and the teardown all
    // run nothing.
    lock->startTimerTimingSecond(3, nullptr);
    clock.advance(3);
    EXPECT_FALSE(lock->isLock());
    lock->stopTimer();
    lock.reset();
    EXPECT_EQ(runs, 0);
}

TEST_F(LockTimerTest, VXLockCancelledEndsAtOnceAndNeverRunsItsCompletion)
{
    int runs = 0;
    std::weak_ptr<VXLockTimer> ref;
    auto lock = std::make_shared<VXLockTimer>();
    ref = lock;
    lock->startTimerTimingSecond(3, [&] { ++runs; });
    // Cancelling unlocks at once and discards the completion.
    lock->cancelTimer();
    EXPECT_FALSE(lock->isLock());
    lock->cancelTimer(); // an unlocked one is left as it is
    EXPECT_FALSE(lock->isLock());
    clock.advance(3);
    lock->stopTimer(); // the completion is gone, not only skipped
    lock.reset();
    EXPECT_TRUE(ref.expired()) << "the cancelled schedule holds nothing";
    EXPECT_EQ(runs, 0);

    // Cancelled while only its schedule owns it.
    {
        auto scheduled = std::make_shared<VXLockTimer>();
        ref = scheduled;
        scheduled->startTimerTimingSecond(3, [&] { ++runs; });
    }
    // The temporary from ref.lock() lives only until the end of this statement, after which the
    // cancelled timer has no owner left.
    ref.lock()->cancelTimer();
    EXPECT_TRUE(ref.expired());
    EXPECT_EQ(runs, 0);
}

TEST_F(LockTimerTest, VXLockCompletionRunsAgainAtEveryStop)
{
    int runs = 0;
    auto lock = std::make_shared<VXLockTimer>();
    lock->startTimerTimingSecond(1, [&] { ++runs; });
    clock.advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(lock->isLock());
    // Runs reach 2 here because stop runs the completion again even though the timer is already
    // unlocked, and the reset below brings them to 3.
    lock->stopTimer();
    EXPECT_EQ(runs, 2);
    lock.reset();
    EXPECT_EQ(runs, 3);
}

TEST_F(LockTimerTest, VXLockOwnedOnlyByItsScheduleEndsTwice)
{
    // Expiry, and then teardown when the schedule lets go of it.
    int runs = 0;
    std::weak_ptr<VXLockTimer> ref;
    {
        auto lock = std::make_shared<VXLockTimer>();
        ref = lock;
        lock->startTimerTimingSecond(5, [&] { ++runs; });
    }
    EXPECT_FALSE(ref.expired());
    clock.advance(5);
    // The schedule let go right after expiry, and the teardown that followed ran the completion a
    // second time.
    EXPECT_TRUE(ref.expired());
    EXPECT_EQ(runs, 2);
}

TEST_F(LockTimerTest, VXLockRestartedByItsOwnCompletionStaysLocked)
{
    auto lock = std::make_shared<VXLockTimer>();
    int runs = 0;
    // relock refers to itself by reference. Its first run restarts the lock for 3 more seconds, so
    // the lock is still on at 3 s; the second run does not restart it, so it ends at 6 s.
    std::function<void()> relock = [&, raw = lock.get()] {
        if (++runs == 1)
            raw->startTimerTimingSecond(3, relock);
    };
    lock->startTimerTimingSecond(3, relock);
    clock.advance(3);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(lock->isLock());
    clock.advance(3);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(lock->isLock());
    // Clearing the completion before stop leaves nothing for stop to run, nor for the teardown,
    // which happens after runs and relock are already destroyed.
    lock->startTimerTimingSecond(1, nullptr);
    lock->stopTimer();
}

TEST_F(LockTimerTest, TeardownCompletionCallingBackIntoTheDyingTimerIsHarmless)
{
    // At teardown each completion calls start and stop on its own, dying timer: that must
    // neither run anything more nor leave a timer scheduled (checked in TearDown).
    auto check = [this](auto timer) {
        int runs = 0;
        bool tearingDown = false;
        auto* raw = timer.get();
        timer->startTimerTimingSecond(3, [&, raw] {
            ++runs;
            if (tearingDown) {
                // runs += 100 would flag any run of this new completion, so runs staying at 2
                // shows it never ran.
                raw->startTimerTimingSecond(3, [&] { runs += 100; });
                raw->stopTimer();
            }
        });
        clock.advance(3);
        EXPECT_EQ(runs, 1);
        tearingDown = true;
        // Dropping the last owner tears the timer down and runs the completion a second time, now
        // with tearingDown set.
        timer.reset();
        EXPECT_EQ(runs, 2);
        clock.advance(10);
        EXPECT_EQ(runs, 2);
    };
    // Only the two kinds whose completion runs at teardown are checked.
    check(std::make_shared<VXLockTimer>());
    check(std::make_shared<VXTimingTimer>());
}

TEST_F(LockTimerTest, OwnerHoldingItsLockWeaklyInTheCompletionIsSafeToDestroy)
{
    // The pattern owners use: the completion captures its owner weakly, so teardown of the
    // owner (and with it the lock) runs the completion without touching the dying owner.
    struct Owner : std::enable_shared_from_this<Owner> {
        std::shared_ptr<VXLockTimer> lock = std::make_shared<VXLockTimer>();
        int* touched = nullptr;
        void lockField()
        {
            lock->startTimerTimingSecond(3, [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    ++*self->touched;
            });
        }
    };
    int touched = 0;
    auto owner = std::make_shared<Owner>();
    owner->touched = &touched;
    owner->lockField();
    clock.advance(3);
    EXPECT_EQ(touched, 1);
    owner->lockField();
    owner.reset(); // the schedule still holds the lock, whose completion finds no owner
    clock.advance(3);
    // touched stays 1: the expiry and the teardown after it both ran the completion, but neither
    // found the owner.
    EXPECT_EQ(touched, 1);
}

TEST_F(LockTimerTest, QNLockHoldsForFractionalSeconds)
{
    std::vector<double> ended;
    auto lock = QNLockTimer::newTimer();
    // Unlike the whole-second start used in the table, this lock takes 0.5 s.
    lock->startTimerTimingSecond(0.5, [&] { ended.push_back(now()); });
    clock.advance(0.49);
    EXPECT_TRUE(lock->isLock());
    clock.advance(0.01);
    EXPECT_FALSE(lock->isLock());
    EXPECT_EQ(ended, std::vector<double>{0.5});
    lock->endTimer(); // the expiry step itself runs the stored completion again
    EXPECT_EQ(ended.size(), 2u);
}

// ---- the delayed task performer ---------------------------------------------------------

TEST_F(VXLinearTaskPerformerTest, RunsOnceWithItsObjectAfterTheDelay)
{
    std::vector<QVariant> got;
    // The block receives the given object once, 2 s after the performer is created.
    auto performer = VXLinearTaskPerformer::performBlock([&](const QVariant& obj) { got.push_back(obj); },
                                                         QStringLiteral("payload"), 2);
    clock.advance(1.9);
    EXPECT_TRUE(got.empty());
    clock.advance(0.1);
    EXPECT_EQ(got, std::vector<QVariant>{QStringLiteral("payload")});
    performer->activeTimerCompetion(); // the block was taken out: no second run
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(VXLinearTaskPerformerTest, CancelAndReplace)
{
    using Record = std::vector<QString>;
    // Each entry is written as object@time, for example first@2.
    auto recordInto = [this](Record& got) {
        return [this, &got](const QVariant& obj) { got.push_back(QStringLiteral("%1@%2").arg(obj.toString()).arg(now())); };
    };
    struct Case {
        const char* name;
        std::function<void(VXLinearTaskPerformer&, Record&)> atOneSecond;
        Record expected;
    };
    // At 1 s the case either does nothing, so the first task fires at 2; or calls stopTaskLinear,
    // so it never fires; or starts a new 2-second task, which replaces the first and fires at 1 +
    // 2 = 3 with its own object.
    const std::vector<Case> cases = {
        {"nothing", [](VXLinearTaskPerformer&, Record&) {}, {QStringLiteral("first@2")}},
        {"stopTaskLinear", [](VXLinearTaskPerformer& p, Record&) { p.stopTaskLinear(); }, {}},
        {"second task", [&](VXLinearTaskPerformer& p, Record& got) { p.performBlockTask(recordInto(got), QStringLiteral("second"), 2); },
         {QStringLiteral("second@3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartTimes();
        Record got;
        auto performer = VXLinearTaskPerformer::performBlock(recordInto(got), QStringLiteral("first"), 2);
        clock.advance(1);
        c.atOneSecond(*performer, got);
        // By 6 s every case has fired or been stopped, which leaves nothing scheduled for
        // TearDown.
        clock.advance(5);
        EXPECT_EQ(got, c.expected);
    }
}
