#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace platform;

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
    static int key;
    auto queue = DispatchQueue::serial(QStringLiteral("test.serial"));
    queue->setSpecific(&key, &key);
    EXPECT_EQ(DispatchQueue::getSpecific(&key), nullptr);
    void* seen = nullptr;
    QString label;
    queue->sync([&] {
        seen = DispatchQueue::getSpecific(&key);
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
    EXPECT_FALSE(a->isValid());
    b->invalidate();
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
    r->fire();
    o->fire();
    EXPECT_EQ(repeating, 1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(o->isValid());
    clock.advance(6.0); // the repeating timer's own date is still t=10
    EXPECT_EQ(repeating, 2);
    EXPECT_EQ(once, 1);
    r->invalidate();
}

TEST(VirtualClock, WallClockFollowsVirtualTime)
{
    VirtualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    clock.advance(90.0);
    EXPECT_EQ(Clock::now().toUTC(), QDateTime(QDate(2026, 3, 1), QTime(12, 1, 30), Qt::UTC));
}

TEST(RunLoopTimer, RealTimerFiresOnTheMainThread)
{
    bool onMain = false;
    int count = 0;
    auto t = RunLoopTimer::schedule(0.01, false, [&] {
        onMain = DispatchQueue::isMainThread();
        ++count;
    });
    EXPECT_TRUE(qbtest::waitUntil([&] { return count == 1; }, 2000));
    EXPECT_TRUE(onMain);
}
