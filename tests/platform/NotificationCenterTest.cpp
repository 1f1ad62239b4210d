/*
 * The tests check how the default center delivers a post. Observers given no queue run on the
 * posting thread before post returns, and observers given the main queue run later, once the main
 * queue gets a turn. An empty name matches every notification. Removing a token stops its calls,
 * even for deliveries already queued. An observer may remove itself and post again from inside its
 * own block without being called a second time.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include "tests/support/TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace platform;

TEST(NotificationCenter, DeliversSynchronouslyOrOnTheObserversQueue)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const int sender = 0;
    QStringList seen;
    QThread* syncThread = nullptr;
    QVariantMap syncInfo;
    const void* syncObject = nullptr;
    // The lambdas capture locals by reference, so the tokens are removed at the end of the test,
    // before those locals go out of scope.
    auto syncToken = center.addObserver(QStringLiteral("CBUpdataSettingReturn"), nullptr, [&](const Notification& n) {
        seen << QStringLiteral("sync");
        syncThread = QThread::currentThread();
        syncInfo = n.userInfo;
        syncObject = n.object;
    });
    auto mainToken = center.addObserver(QStringLiteral("CBUpdataSettingReturn"), DispatchQueue::main(),
                                        [&](const Notification& n) { seen << QStringLiteral("main:") + n.name; });
    auto otherToken = center.addObserver(QStringLiteral("SomethingElse"), nullptr, [&](const Notification&) { seen << QStringLiteral("other"); });
    // An empty name subscribes to every name, which is why "all:" follows "sync" after a single
    // post; "other" never shows up because its name does not match.
    auto allToken = center.addObserver(QString(), nullptr, [&](const Notification& n) { seen << QStringLiteral("all:") + n.name; });

    // From a worker thread: the queue-less observer runs there, before post returns.
    auto worker = DispatchQueue::serial(QStringLiteral("test.notifications"));
    QThread* workerThread = nullptr;
    // sync blocks until the block has run, so by the checks below post has returned and only the
    // queue-less observers have been called; the main-queue observer has not run yet, because the
    // main thread is waiting here.
    worker->sync([&] {
        workerThread = QThread::currentThread();
        center.post(QStringLiteral("CBUpdataSettingReturn"), &sender, {{QStringLiteral("retvalue"), -2}});
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("sync"), QStringLiteral("all:CBUpdataSettingReturn")}));
    EXPECT_EQ(syncThread, workerThread);
    EXPECT_EQ(syncObject, &sender);
    EXPECT_EQ(syncInfo.value(QStringLiteral("retvalue")).toInt(), -2);

    // The main-queue observer runs later, on the main queue.
    qbtest::settle();
    // After settle the main-queue delivery has run, so it lands last in the list, behind the two
    // synchronous entries.
    EXPECT_EQ(seen.last(), QStringLiteral("main:CBUpdataSettingReturn"));
    for (auto token : {syncToken, mainToken, otherToken, allToken})
        center.removeObserver(token);
}

TEST(NotificationCenter, RemovedObserversAreNotCalledEvenWhenAlreadyQueued)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    int calls = 0;
    auto token = center.addObserver(QStringLiteral("QueuedThenRemoved"), DispatchQueue::main(), [&](const Notification&) { ++calls; });
    // The post queues a delivery on the main queue, and the removal comes before that delivery
    // runs; the delivery must then be dropped, so calls stays 0.
    center.post(QStringLiteral("QueuedThenRemoved"));
    center.removeObserver(token);
    qbtest::settle();
    EXPECT_EQ(calls, 0);
    center.post(QStringLiteral("QueuedThenRemoved"));
    qbtest::settle();
    EXPECT_EQ(calls, 0);
    center.removeObserver(token); // twice, and unknown tokens: no effect
    center.removeObserver(0);

    // An observer may remove itself (and post) from inside its own block.
    NotificationCenter::ObserverToken self = 0;
    int selfCalls = 0;
    // The block reads self by reference, so it sees the token that addObserver returned. It
    // removes itself before posting again, so the nested post finds no observer and selfCalls ends
    // at 1 rather than recursing.
    self = center.addObserver(QStringLiteral("RemoveMyself"), nullptr, [&](const Notification&) {
        ++selfCalls;
        center.removeObserver(self);
        center.post(QStringLiteral("RemoveMyself"));
    });
    center.post(QStringLiteral("RemoveMyself"));
    EXPECT_EQ(selfCalls, 1);
}
