// The link's send queue on the virtual clock: order by priority then age, 0.4 s between
// tasks, 0.2 s looks while paused, replacement by (sender, operation), weak senders.

#include "tests/support/TestSupport.h"

#include "ble/BleSendQueue.h"

#include "platform/foundation/Clock.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using platform::Clock;
using platform::VirtualClock;

namespace {

// Every Sender call appends one entry here. Each case clears it and compares it with its expected
// list, so only calls the queue actually makes show up.
QStringList g_log;
// Virtual clock reading taken when a case starts. Stamps are measured from it.
double g_start = 0;

// Elapsed virtual seconds to one decimal: a start at 100.0 and a call at 101.4 give "1.4", the
// part after @ in each log entry.
QString stamp()
{
    return QString::number(Clock::monotonicSeconds() - g_start, 'f', 1);
}

// Target of queued tasks: x logs its parameter and y logs none, each with its stamp, e.g.
// "S.x(A)@1.4".
struct Sender {
    QString name;
    void x(const QVariant& p) { g_log << QStringLiteral("%1.x(%2)@%3").arg(name, p.toString(), stamp()); }
    void y() { g_log << QStringLiteral("%1.y@%2").arg(name, stamp()); }
};

// Replacement is keyed on (sender, selector), so one sender's X and Y tasks are separate entries.
constexpr const BleSendSelector* X = &BleSendSelectorFor<Sender, &Sender::x>;
constexpr const BleSendSelector* Y = &BleSendSelectorFor<Sender, &Sender::y>;

// Built fresh for every case. The senders are held by shared_ptr so a case can reset one and leave
// the queue holding a sender that has gone.
struct World {
    std::shared_ptr<BleSendQueue> queue = std::make_shared<BleSendQueue>();
    std::shared_ptr<Sender> s = std::make_shared<Sender>(Sender{QStringLiteral("S")});
    std::shared_ptr<Sender> t = std::make_shared<Sender>(Sender{QStringLiteral("T")});
};

struct Step {
    // Absolute seconds since the case began. The runner advances the clock by the gap from the
    // previous step.
    double at;
    std::function<void(World&)> action;
};

struct Case {
    const char* name;
    bool startPaused;
    std::vector<Step> steps;
    QStringList expected;
};

// The member pointer is read when the step runs, so the task gets whichever sender the world holds
// at that moment.
auto add(std::shared_ptr<Sender> World::*who, const BleSendSelector* op, const char* param, int prio)
{
    return [=](World& w) { w.queue->addTaskInQueueForSender(w.*who, op, QString::fromLatin1(param), prio); };
}
auto pause(bool on)
{
    return [=](World& w) { w.queue->setIsQueueRunPause(on); };
}

} // namespace

TEST(BleSendQueueTest, OrderSpacingPauseAndReplacement)
{
    // Worked first case: while paused the runner looks every 0.2 s, and after the unpause at 0.9
    // it finds the queue open at 1.0. S.y has priority 2 and runs first, so a lower number runs
    // earlier. The older priority-5 task runs at 1.4 and the newer at 1.8. In the replacement
    // case, P2 displaces P1 and goes behind S.y, so T.x runs at 0.2, S.y at 0.6 and P2 at 1.0.
    const Case cases[] = {
        {"priority then age, 0.4 s apart, once unpaused",
         true,
         {{0.0, add(&World::s, X, "A", 5)}, {0.0, add(&World::s, Y, "", 2)}, {0.0, add(&World::t, X, "C", 5)},
          {0.9, pause(false)}},
         {"S.y@1.0", "S.x(A)@1.4", "T.x(C)@1.8"}},
        {"an idle unpaused queue runs a task at once",
         false,
         {{0.0, add(&World::s, X, "A", 5)}},
         {"S.x(A)@0.0"}},
        {"a task added while a turn is pending runs at that turn; an idle runner restarts",
         false,
         {{0.0, add(&World::s, X, "A", 5)}, {0.1, add(&World::t, X, "B", 5)}, {1.0, add(&World::s, Y, "", 5)}},
         {"S.x(A)@0.0", "T.x(B)@0.4", "S.y@1.0"}},
        {"same sender and operation replaces, at the back; another sender's stays",
         true,
         {{0.0, add(&World::s, X, "P1", 5)}, {0.0, add(&World::t, X, "Q", 5)}, {0.0, add(&World::s, Y, "", 5)},
          {0.1, add(&World::s, X, "P2", 5)}, {0.1, pause(false)}},
         {"T.x(Q)@0.2", "S.y@0.6", "S.x(P2)@1.0"}},
        {"replacement takes the new priority",
         true,
         {{0.0, add(&World::s, X, "P1", 5)}, {0.0, add(&World::t, X, "Q", 3)}, {0.0, add(&World::s, X, "P2", 2)},
          {0.1, pause(false)}},
         {"S.x(P2)@0.2", "T.x(Q)@0.6"}},
        {"a pause between tasks holds the next one; it resumes within 0.2 s",
         false,
         {{0.0, add(&World::s, X, "A", 5)}, {0.0, add(&World::t, X, "B", 5)}, {0.1, pause(true)},
          {1.05, pause(false)}},
         {"S.x(A)@0.0", "T.x(B)@1.2"}},
        {"cleared tasks never run; a later task runs normally",
         true,
         {{0.0, add(&World::s, X, "A", 5)}, {0.0, add(&World::t, X, "B", 5)},
          {0.1, [](World& w) { w.queue->cleanAllTask(); }}, {0.1, pause(false)}, {0.5, add(&World::s, Y, "", 5)}},
         {"S.y@0.5"}},
        {"a task whose sender has gone runs nothing but uses its turn",
         false,
         {{0.0, [](World& w) {
               w.queue->setIsQueueRunPause(true);
               w.queue->addTaskInQueueForSender(w.s, X, QStringLiteral("gone"), 1);
               w.queue->addTaskInQueueForSender(w.t, X, QStringLiteral("B"), 5);
               // Drops the only strong reference, so the queued task has no sender left to call.
               // The first look at 0.2 takes it and logs nothing, yet B still waits a full 0.4 s
               // turn and runs at 0.6.
               w.s.reset();
               w.queue->setIsQueueRunPause(false);
           }}},
         {"T.x(B)@0.6"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New virtual clock for each case, so every case's times start again and g_start is read
        // under it.
        VirtualClock clock;
        g_log.clear();
        g_start = Clock::monotonicSeconds();
        World w;
        w.queue->setIsQueueRunPause(c.startPaused);
        double now = 0;
        for (const Step& step : c.steps) {
            // Steps that share a time advance by zero and run in list order.
            clock.advance(step.at - now);
            now = step.at;
            step.action(w);
        }
        // Five seconds past the last step gives every pending turn time to fire before the checks.
        clock.advance(5.0);
        QStringList expected;
        for (const auto& e : c.expected)
            expected << e;
        EXPECT_EQ(g_log, expected);
        // Drained and idle: no task is left and no runner is waiting after the last turn.
        EXPECT_EQ(w.queue->count(), 0);
        EXPECT_FALSE(w.queue->isSendWorkRunning());
    }
}

TEST(BleSendQueueTest, TakingTheLastNodeKeepsTheListWhole)
{
    VirtualClock clock;
    g_log.clear();
    g_start = Clock::monotonicSeconds();
    auto queue = std::make_shared<BleSendQueue>();
    auto a = std::make_shared<Sender>(Sender{QStringLiteral("A")});
    auto b = std::make_shared<Sender>(Sender{QStringLiteral("B")});
    auto c = std::make_shared<Sender>(Sender{QStringLiteral("C")});
    queue->addTaskInQueueForSender(a, X, QStringLiteral("1"), 5);
    queue->addTaskInQueueForSender(b, X, QStringLiteral("2"), 5);
    queue->addTaskInQueueForSender(c, X, QStringLiteral("3"), 1);

    // getoutTask removes the task with the lowest priority number, here "3", which was the tail.
    // The checks below show the tail moving to "2" with no link past either end.
    auto taken = queue->getoutTask();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->param().toString(), QStringLiteral("3"));
    EXPECT_EQ(queue->tail()->param().toString(), QStringLiteral("2"));
    EXPECT_FALSE(queue->tail()->next());
    EXPECT_FALSE(queue->header()->previous());

    auto d = std::make_shared<Sender>(Sender{QStringLiteral("D")});
    // Appended after "2", which shows the list was relinked and not left pointing at the taken
    // node.
    queue->addTaskInQueueForSender(d, X, QStringLiteral("4"), 5);
    EXPECT_EQ(queue->tail()->param().toString(), QStringLiteral("4"));
    EXPECT_EQ(queue->tail()->previous()->param().toString(), QStringLiteral("2"));
    queue->setIsQueueRunPause(false);
    clock.advance(2.0);
    EXPECT_EQ(g_log, (QStringList{"A.x(1)@0.2", "B.x(2)@0.6", "D.x(4)@1.0"}));
}

TEST(BleSendQueueTest, StopEndsTheRunnerAndAStoppedQueueCanStartAgain)
{
    VirtualClock clock;
    g_log.clear();
    g_start = Clock::monotonicSeconds();
    auto queue = std::make_shared<BleSendQueue>();
    auto s = std::make_shared<Sender>(Sender{QStringLiteral("S")});
    queue->setIsQueueRunPause(false);
    queue->addTaskInQueueForSender(s, X, QStringLiteral("1"), 5);
    queue->addTaskInQueueForSender(s, Y, QVariant(), 5);
    // Stop also drops the waiting y task. If it stayed queued it would sit ahead of x(2) and run
    // first.
    queue->Stop();
    // The turn scheduled before the stop belongs to the old runner: only the new one runs,
    // with its own spacing.
    clock.advance(0.3);
    queue->addTaskInQueueForSender(s, X, QStringLiteral("2"), 5);
    queue->addTaskInQueueForSender(s, Y, QVariant(), 5);
    clock.advance(2.0);
    // x(1) ran at once from the idle runner. After the stop, the new runner runs x(2) at once at
    // 0.3 and y one turn later.
    EXPECT_EQ(g_log, (QStringList{"S.x(1)@0.0", "S.x(2)@0.3", "S.y@0.7"}));
}
