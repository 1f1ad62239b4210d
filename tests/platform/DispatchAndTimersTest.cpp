/*
 * Exercises the platform's dispatch queues, run-loop timers and virtual clock. The main queue runs
 * only when the test thread drains it through qbtest::settle or a wait, while serial queues run
 * their tasks in order on a worker. While a VirtualClock exists, timers and queue after() calls
 * fire only as advance moves time. runUntilIdle and advanceUntilIdle drain work passing between
 * workers and the main queue at the current or advanced time. Timers made on a virtual clock end
 * with it and drop their callbacks, while real timers keep running.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

using namespace platform;

// async on the main queue never runs inline. A task queued during a drain runs after those already
// waiting, so 2 queues 4 behind 3, giving 1, 2, 3, 4.
TEST(DispatchQueue, MainQueueIsFifoAndNeverInline)
{
    std::vector<int> order;
    DispatchQueue::main()->async([&] { order.push_back(1); });
    DispatchQueue::main()->async([&] {
        order.push_back(2);
        DispatchQueue::main()->async([&] { order.push_back(4); });
    });
    DispatchQueue::main()->async([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    qbtest::settle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(DispatchQueue, SerialQueueSpecificsAnswerOnlyOnTheirQueue)
{
    // Only the address of key matters: it serves as the lookup key and also as the stored value.
    static int key;
    auto queue = DispatchQueue::serial(QStringLiteral("test.serial"));
    queue->setSpecific(&key, &key);
    // Looked up from the test thread, which is not on the queue, the specific is absent.
    EXPECT_EQ(DispatchQueue::getSpecific(&key), nullptr);
    void* seen = nullptr;
    QString label;
    queue->sync([&] {
        seen = DispatchQueue::getSpecific(&key);
        // Inside sync, current() is the serial queue. Its label "test.serial" plus the nested
        // sync's "!" gives "test.serial!".
        label = DispatchQueue::current()->label();
        // A sync on the queue itself runs inline instead of deadlocking.
        queue->sync([&] { label += QStringLiteral("!"); });
    });
    EXPECT_EQ(seen, &key);
    EXPECT_EQ(label, QStringLiteral("test.serial!"));
}

TEST(DispatchQueue, SerialQueueRunsInOrderAndDrainsOnRelease)
{
    std::atomic<int> last{0};
    std::vector<int> order;
    {
        // The queue is released at the end of the block while tasks are still pending. The checks
        // right after, made with no wait, show that release runs all 100 tasks first.
        auto queue = DispatchQueue::serial(QStringLiteral("order"));
        for (int i = 1; i <= 100; ++i)
            queue->async([&, i] { order.push_back(i); last = i; });
    }
    EXPECT_EQ(last.load(), 100);
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(DispatchQueue, QueueReleasedFromItsOwnTaskDoesNotCrash)
{
    auto queue = DispatchQueue::serial(QStringLiteral("self-release"));
    std::atomic<bool> done{false};
    // The heap shared_ptr lets the task drop a reference from inside itself. After queue.reset()
    // it is the last one, so the queue is destroyed from within its own task.
    auto* holder = new std::shared_ptr<DispatchQueue>(queue);
    queue->async([holder, &done] {
        delete holder;
        done = true;
    });
    queue.reset();
    EXPECT_TRUE(qbtest::waitUntil([&] { return done.load(); }));
}

TEST(VirtualClock, TimersFireInTimeOrderAndOnlyWhenTimeAdvances)
{
    VirtualClock clock;
    QStringList fired;
    auto a = RunLoopTimer::schedule(2.0, false, [&] { fired << QStringLiteral("a@%1").arg(Clock::monotonicSeconds()); });
    auto b = RunLoopTimer::schedule(1.0, true, [&] { fired << QStringLiteral("b@%1").arg(Clock::monotonicSeconds()); });
    DispatchQueue::main()->after(1.5, [&] { fired << QStringLiteral("c@%1").arg(Clock::monotonicSeconds()); });
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(3.0);
    EXPECT_EQ(fired, (QStringList{"b@1", "c@1.5", "a@2", "b@2", "b@3"}));
    // A one-shot becomes invalid once it has fired.
    EXPECT_FALSE(a->isValid());
    b->invalidate();
    // After b is invalidated, five more seconds fire nothing, and no timer stays scheduled.
    clock.advance(5.0);
    EXPECT_EQ(fired.size(), 5);
    EXPECT_EQ(RunLoopTimer::scheduledCount(), 0u);
}

TEST(VirtualClock, FireKeepsRepeatingScheduleAndSpendsOneShot)
{
    VirtualClock clock;
    int repeating = 0, once = 0;
    auto r = RunLoopTimer::schedule(10.0, true, [&] { ++repeating; });
    auto o = RunLoopTimer::schedule(10.0, false, [&] { ++once; });
    clock.advance(4.0);
    // fire() runs both callbacks at t=4, out of schedule. The repeating timer keeps its due date
    // of t=10, while the one-shot is spent.
    r->fire();
    o->fire();
    EXPECT_EQ(repeating, 1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(o->isValid());
    // Reaching t=10 fires the repeating timer on its own date, bringing repeating to 2. once stays
    // at 1.
    clock.advance(6.0); // the repeating timer's own date is still t=10
    EXPECT_EQ(repeating, 2);
    EXPECT_EQ(once, 1);
    r->invalidate();
}

// A test's timers end with its clock: a timer left scheduled (its owner gone, or never
// invalidated) never fires on a later test's clock, and a real timer scheduled meanwhile
// keeps running.
TEST(VirtualClock, TimersScheduledOnAClockEndWithIt)
{
    int leftBehind = 0, real = 0;
    // Scheduled before any VirtualClock exists, this timer runs on real time, one hour out.
    auto realTimer = RunLoopTimer::schedule(3600.0, false, [&] { ++real; });
    const size_t before = RunLoopTimer::scheduledCount();
    {
        VirtualClock first;
        const auto repeating = RunLoopTimer::schedule(1.0, true, [&] { ++leftBehind; });
        // The returned timer is discarded here, so only the clock knows about this one-shot.
        RunLoopTimer::schedule(2.0, false, [&] { ++leftBehind; });
        first.advance(0.5);
        EXPECT_TRUE(repeating->isValid());
    }
    // Ending the first clock removes both of its timers from the count; the real timer is
    // untouched.
    EXPECT_EQ(RunLoopTimer::scheduledCount(), before) << "the real timer is left alone";
    EXPECT_TRUE(realTimer->isValid());
    VirtualClock second;
    // Ten seconds on a new clock fire neither the leftover timers nor the real one.
    second.advance(10.0);
    EXPECT_EQ(leftBehind, 0);
    EXPECT_EQ(real, 0);
    realTimer->invalidate();
}

// An owner that keeps its timer while the timer's callback keeps the owner (the shape of the
// core timers, which must live while scheduled) is freed when the clock ends the timer: the
// ended timer lets go of its callback. A real timer keeps its callback.
TEST(VirtualClock, AnEndedTimerLetsGoOfWhatItsCallbackHolds)
{
    // Each owner holds its timer while the timer's callback holds the owner, forming a reference
    // cycle.
    struct Owner {
        RunLoopTimerPtr timer;
    };
    int realRuns = 0;
    auto realOwner = std::make_shared<Owner>();
    realOwner->timer = RunLoopTimer::schedule(3600.0, false, [keep = realOwner, &realRuns] { ++realRuns; });
    std::weak_ptr<Owner> repeatingGone, oneShotGone, realKept = realOwner;
    {
        VirtualClock clock;
        // Builds one such cycle with a repeating timer and one with a one-shot timer, and watches
        // each owner through a weak_ptr.
        for (auto [repeats, watch] : {std::pair{true, &repeatingGone}, std::pair{false, &oneShotGone}}) {
            auto owner = std::make_shared<Owner>();
            owner->timer = RunLoopTimer::schedule(5.0, repeats, [keep = owner] {});
            *watch = owner;
        }
        clock.advance(1.0);
        // While the clock lives, the cycles keep both owners alive.
        EXPECT_FALSE(repeatingGone.expired());
        EXPECT_FALSE(oneShotGone.expired());
    }
    // Once the clock ends, the ended timers drop their callbacks, the cycles break, and both
    // owners are freed.
    EXPECT_TRUE(repeatingGone.expired());
    EXPECT_TRUE(oneShotGone.expired());
    realOwner.reset();
    // The real timer's callback still holds its owner after the local reference is gone.
    ASSERT_FALSE(realKept.expired());
    const auto real = realKept.lock();
    // Firing the real timer by hand runs its callback once.
    real->timer->fire();
    EXPECT_EQ(realRuns, 1);
    // Spent, the one-shot lets go of its owner as well.
    real->timer.reset();
}

TEST(VirtualClock, WallClockFollowsVirtualTime)
{
    // The clock starts at a given wall time. Advancing 90 s moves Clock::now from 12:00:00 to
    // 12:01:30 UTC.
    VirtualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    clock.advance(90.0);
    EXPECT_EQ(Clock::now().toUTC(), QDateTime(QDate(2026, 3, 1), QTime(12, 1, 30), Qt::UTC));
}

TEST(VirtualClock, RunUntilIdleFollowsWorkBetweenASerialQueueAndMain)
{
    VirtualClock clock;
    // Work bounces between this serial queue and the main queue until n reaches 5.
    auto queue = DispatchQueue::serial(QStringLiteral("ping-pong"));
    // Touched on the main thread only; the worker's part shows in what it hands back.
    QStringList trail;
    std::function<void(int)> onWorker;
    // While n is below 3, main hands n+1 to the worker. At 3, a zero-delay timer set from the
    // worker leads to main 4. At 4, a 1 s timer starts pool work that leads to main 5.
    std::function<void(int)> onMain = [&](int n) {
        trail << QStringLiteral("main %1").arg(n);
        if (n < 3) {
            queue->async([&, n] { onWorker(n + 1); });
        } else if (n == 3) {
            // A timer due now, scheduled from a worker, belongs to the same moment...
            queue->async([&] { queue->after(0, [&] { DispatchQueue::main()->async([&] { onMain(4); }); }); });
        } else if (n == 4) {
            // ...one due later does not, and neither does the pool work it starts.
            queue->after(1.0, [&] {
                DispatchQueue::global()->async([&] { DispatchQueue::main()->async([&] { onMain(5); }); });
            });
        }
    };
    onWorker = [&](int n) {
        // Records whether the worker step really ran on the serial queue. A mismatch shows up as "
        // elsewhere" in the trail.
        const bool onQueue = DispatchQueue::current() == queue;
        DispatchQueue::main()->async([&, n, onQueue] {
            trail << QStringLiteral("worker %1%2").arg(n).arg(onQueue ? QLatin1String("") : QLatin1String(" elsewhere"));
            onMain(n);
        });
    };
    queue->async([&] { onWorker(1); });

    // runUntilIdle drains everything due at t=0, including the zero-delay timer. It stops before
    // the 1 s timer, leaving seven entries and no busy workers.
    ASSERT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(trail, (QStringList{"worker 1", "main 1", "worker 2", "main 2", "worker 3", "main 3", "main 4"}));
    EXPECT_EQ(Clock::monotonicSeconds(), 0.0) << "no time passed";
    EXPECT_EQ(DispatchQueue::busyWorkerTasks(), 0);

    // Advancing 1 s fires the timer and waits for its pool task and the main hop, so "main 5"
    // lands as the eighth entry.
    ASSERT_TRUE(clock.advanceUntilIdle(1.0));
    EXPECT_EQ(trail.last(), QStringLiteral("main 5"));
    EXPECT_EQ(trail.size(), 8);
    EXPECT_EQ(Clock::monotonicSeconds(), 1.0);
}

TEST(VirtualClock, AWorkerWaitingForTheClockCountsAsIdle)
{
    VirtualClock clock;
    auto queue = DispatchQueue::serial(QStringLiteral("waiter"));
    auto event = std::make_shared<DispatchEvent>();
    std::atomic<int> stage{0};
    queue->async([&, event] {
        stage = 1;
        // The event is signalled only by a virtual timer due at 2 s, so the worker blocks until
        // the clock gets there.
        RunLoopTimer::schedule(2.0, false, [event] { event->signal(); });
        event->wait();
        stage = 2;
    });
    // runUntilIdle returns even though the task is blocked in wait.
    ASSERT_TRUE(clock.runUntilIdle()) << "the waiting task does not hold it up";
    EXPECT_EQ(stage.load(), 1);
    // At 1.9 s the timer is not yet due, so the task is still at stage 1.
    ASSERT_TRUE(clock.advanceUntilIdle(1.9));
    EXPECT_EQ(stage.load(), 1);
    // Reaching 2 s fires the timer and signals the event. advanceUntilIdle then waits for the
    // woken task to finish.
    ASSERT_TRUE(clock.advanceUntilIdle(0.1));
    EXPECT_EQ(stage.load(), 2) << "woken at 2 s and waited for";
    EXPECT_EQ(DispatchQueue::busyWorkerTasks(), 0);

    // An event signalled before the wait does not block.
    DispatchEvent early;
    early.signal();
    early.wait();
    EXPECT_TRUE(early.isSignalled());
}

TEST(RunLoopTimer, RealTimerFiresOnTheMainThread)
{
    bool onMain = false;
    int count = 0;
    // Without a VirtualClock the timer uses real time: a 10 ms one-shot must run once, on the main
    // thread, within two seconds.
    auto t = RunLoopTimer::schedule(0.01, false, [&] {
        onMain = DispatchQueue::isMainThread();
        ++count;
    });
    EXPECT_TRUE(qbtest::waitUntil([&] { return count == 1; }, 2000));
    EXPECT_TRUE(onMain);
}
