/*
 * The tests check the reachability blocks, using a fake whose path the test sets directly and a
 * system monitor for a host. While notifying, each change of path is reported once, and the
 * current path is reported at start. After stopNotifier nothing more is reported, and no block
 * runs on the main thread. Calls collects labels under a mutex, because the blocks run on another
 * thread while the test reads them.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Reachability.h"

#include "tests/support/FakeReachability.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace platform;

namespace {

struct Calls {
    std::mutex mutex;
    QStringList seen;
    bool onMain = false;
    void add(const QString& s)
    {
        std::lock_guard lock(mutex);
        seen << s;
        // onMain stays true once any single call came on the main thread.
        onMain = onMain || DispatchQueue::isMainThread();
    }
    QStringList list()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
};

void watch(Reachability& monitor, Calls& calls)
{
    monitor.setReachableBlock([&calls](const ReachabilityPtr&, NetworkPath path) {
        // Any reachable path other than WWAN is labelled wifi.
        calls.add(path == NetworkPath::ReachableViaWWAN ? QStringLiteral("wwan") : QStringLiteral("wifi"));
    });
    monitor.setUnreachableBlock([&calls](const ReachabilityPtr&, NetworkPath) { calls.add(QStringLiteral("down")); });
}

TEST(Reachability, ReportsChangesOffTheMainThreadOnlyWhileNotifying)
{
    auto monitor = std::make_shared<qbtest::FakeReachability>(NetworkPath::ReachableViaWiFi);
    Calls calls;
    watch(*monitor, calls);
    // This change comes before startNotifier, so it is not reported by itself; startNotifier then
    // reports the current path, making "down" the first entry.
    monitor->setPath(NetworkPath::NotReachable); // not notifying yet
    monitor->startNotifier();
    ASSERT_TRUE(qbtest::waitUntil([&] { return calls.list().size() == 1; }));
    EXPECT_EQ(calls.list(), QStringList{"down"}) << "the current path is reported at start";

    monitor->setPath(NetworkPath::ReachableViaWiFi);
    monitor->setPath(NetworkPath::ReachableViaWiFi); // no change, no report
    monitor->setPath(NetworkPath::ReachableViaWWAN);
    monitor->setPath(NetworkPath::NotReachable);
    ASSERT_TRUE(qbtest::waitUntil([&] { return calls.list().size() == 4; }));
    monitor->stopNotifier();
    monitor->setPath(NetworkPath::ReachableViaWiFi);
    // The condition never holds, so this waits the full 100 ms, leaving time for a report after
    // stop to arrive if one were sent.
    qbtest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(calls.list(), (QStringList{"down", "wifi", "wwan", "down"}));
    EXPECT_FALSE(calls.onMain);
}

TEST(Reachability, SystemMonitorReportsAPathAtStart)
{
    // This uses the real network, so the test only checks that exactly one path is reported at
    // start, whichever it is.
    auto monitor = Reachability::reachabilityWithHostname(QStringLiteral("www.baidu.com"));
    Calls calls;
    watch(*monitor, calls);
    ASSERT_TRUE(monitor->startNotifier());
    ASSERT_TRUE(qbtest::waitUntil([&] { return !calls.list().isEmpty(); }));
    monitor->stopNotifier();
    qbtest::settle();
    EXPECT_EQ(calls.list().size(), 1);
    EXPECT_FALSE(calls.onMain);
}

} // namespace
