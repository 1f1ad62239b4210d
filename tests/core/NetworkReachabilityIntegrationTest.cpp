// The reachability manager with a path monitor the test drives and the running API stand-in
// as the maker's server.
#include "core/NetworkReachability.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/FakeReachability.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::NetworkPath;
using platform::URLConnection;
using platform::VirtualClock;
using State = QPair<int, int>;

namespace {

// The request path the stub records for every reachability probe; the tests count requests under
// it to see how many probes went out.
const QString kProbe = QStringLiteral("quellbreeze/time");

// Keeps every (network, server) pair in arrival order. In these tests, network is 1 for WiFi, 2
// for WWAN and -1 with no path. Server is 0 before any probe, 1 after an answer and -1 after a
// failure.
struct Listener : NetworkReachabilityListener {
    QList<State> received;
    void reachableStateChangedNetWork(int32_t network, int32_t server) override { received.append({network, server}); }
};

class NetworkReachabilityIntegration : public ::testing::Test {
protected:
    // The stub must be running before the first probe. The listener is subscribed before any
    // start, so the first pair is not missed.
    void SetUp() override
    {
        ASSERT_TRUE(stub.start());
        reachability = std::make_shared<NetworkReachability>(monitor);
        reachability->addDelegateInMainQueue(listener);
        // The empty sync call returns only once the module queue has reached it, so the
        // subscription queued before it is in place before a test starts monitoring.
        reachability->moduleQueue()->sync([] {}); // the subscription is in place
    }
    void TearDown() override { reachability->stopMonitorNetwork(); }

    // Lets the monitor's report and any probe it starts run to the end.
    bool settleProbes()
    {
        // A predicate that is never true makes this a plain 30 ms wait. It gives a report time to
        // start its probe, otherwise the active count could read 0 before the probe exists.
        qbtest::waitUntil([] { return false; }, 30);
        // Then waits up to 15 s for all URLConnections to end; false if one is still running.
        const bool ended = qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000);
        qbtest::settle();
        return ended;
    }
    bool waitForStates(int count)
    {
        // Uses ">=" so any surplus pair fails the list comparison that follows, not the wait.
        return qbtest::waitUntil([&] { return listener->received.size() >= count; }, 15000) && settleProbes();
    }

    // Moving this clock fires the manager's timers. A second probe request after advance(10) shows
    // the probe interval the tests rely on.
    VirtualClock clock;
    qbtest::ApiStubFixture stub;
    std::shared_ptr<qbtest::FakeReachability> monitor =
        std::make_shared<qbtest::FakeReachability>(NetworkPath::ReachableViaWiFi);
    std::shared_ptr<NetworkReachability> reachability;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

// Before start both values are 0. Start sends the path as (1,0) at once, then the answer as (1,1).
// A second answering probe repeats (1,1) and sends nothing. With the stub stopped, the third probe
// gives (1,-1), and a fourth failure repeats it silently.
TEST_F(NetworkReachabilityIntegration, WifiThenServerThenServerLostThenSilenceWhileNothingChanges)
{
    EXPECT_EQ(reachability->NetworkReachable(), 0);
    EXPECT_EQ(reachability->VXServerReachable(), 0);
    reachability->startMonitorNetwork();
    ASSERT_TRUE(waitForStates(2));
    EXPECT_EQ(listener->received, (QList<State>{{1, 0}, {1, 1}}));
    EXPECT_EQ(stub.requests(kProbe).size(), 1) << "the first probe goes out at once";

    clock.advance(10);
    ASSERT_TRUE(stub.waitForRequests(kProbe, 2));
    ASSERT_TRUE(settleProbes());
    EXPECT_EQ(listener->received.size(), 2) << "a probe that changes nothing sends nothing";

    stub.stop();
    clock.advance(10);
    ASSERT_TRUE(waitForStates(3));
    EXPECT_EQ(listener->received.last(), State(1, -1));

    clock.advance(10);
    ASSERT_TRUE(settleProbes());
    EXPECT_EQ(listener->received.size(), 3);
    EXPECT_EQ(reachability->VXServerReachable(), -1);
}

// A path change is sent before any probe answers and keeps the last server value: WWAN gives (2,1)
// and no path gives (-1,1). Back on WiFi with the stub stopped, (1,1) comes first, then the failed
// probe's (1,-1).
TEST_F(NetworkReachabilityIntegration, PathChangesAreSentAtOnceAndProbingFollowsThePath)
{
    reachability->startMonitorNetwork();
    ASSERT_TRUE(waitForStates(2));

    monitor->setPath(NetworkPath::ReachableViaWWAN);
    ASSERT_TRUE(waitForStates(3));
    EXPECT_EQ(listener->received.last(), State(2, 1));

    monitor->setPath(NetworkPath::NotReachable);
    ASSERT_TRUE(waitForStates(4));
    EXPECT_EQ(listener->received.last(), State(-1, 1)) << "losing the path keeps the server state";
    const int probes = stub.requests(kProbe).size();
    clock.advance(60);
    ASSERT_TRUE(settleProbes());
    EXPECT_EQ(stub.requests(kProbe).size(), probes) << "no probing without a path";

    stub.stop();
    monitor->setPath(NetworkPath::ReachableViaWiFi);
    ASSERT_TRUE(waitForStates(6));
    EXPECT_EQ(listener->received.mid(4), (QList<State>{{1, 1}, {1, -1}}))
        << "the path is sent before the new probe has answered";
}

TEST_F(NetworkReachabilityIntegration, AnyTextReplyCountsAsTheServerAnswering)
{
    // A 503 reply with a text body still turns the server value to 1.
    stub.setReply(kProbe, {}, 503, QStringLiteral("maintenance"));
    reachability->startMonitorNetwork();
    ASSERT_TRUE(waitForStates(2));
    EXPECT_EQ(listener->received.last(), State(1, 1));

    stub.stop();
    clock.advance(10);
    ASSERT_TRUE(waitForStates(3));
    ASSERT_TRUE(stub.start());
    // After the stub restarts, this body is not UTF-8, so the probe leaves the (1,-1) from the
    // earlier failure.
    stub.setRawReply(kProbe, {}, 200, QByteArray("\xff\xfe\x00garbage", 10));
    clock.advance(10);
    ASSERT_TRUE(stub.waitForRequests(kProbe, 1));
    ASSERT_TRUE(settleProbes());
    EXPECT_EQ(listener->received.last(), State(1, -1)) << "a body that is not UTF-8 changes nothing";

    // Back to the stub's default reply, which turns the server value to 1 again.
    stub.clearReplies();
    clock.advance(10);
    ASSERT_TRUE(waitForStates(4));
    EXPECT_EQ(listener->received.last(), State(1, 1));
}

// The held reply keeps the first probe open. At t=10 no second probe may start, and at t=15 the
// open probe fails, giving (1,-1).
TEST_F(NetworkReachabilityIntegration, OneProbeInFlightAtATime)
{
    stub.holdReplies(kProbe);
    reachability->startMonitorNetwork();
    ASSERT_TRUE(stub.waitForRequests(kProbe, 1));
    clock.advance(10); // the held probe is still in flight: no second one
    qbtest::waitUntil([] { return false; }, 200);
    EXPECT_EQ(stub.requests(kProbe).size(), 1);
    clock.advance(5); // the first probe times out after 15 s
    ASSERT_TRUE(waitForStates(2));
    EXPECT_EQ(listener->received, (QList<State>{{1, 0}, {1, -1}}));
}

// After a stop, neither a path change nor 30 s of clock time sends a pair or a probe. Restarting
// probes again, but the resulting (1,1) equals the last pair sent, so the listener still has two.
TEST_F(NetworkReachabilityIntegration, StoppedMonitorSendsNothingAndRestartSendsOnlyAChange)
{
    reachability->startMonitorNetwork();
    ASSERT_TRUE(waitForStates(2));
    reachability->stopMonitorNetwork();
    monitor->setPath(NetworkPath::NotReachable);
    clock.advance(30);
    ASSERT_TRUE(settleProbes());
    EXPECT_EQ(listener->received.size(), 2);
    EXPECT_EQ(stub.requests(kProbe).size(), 1);

    monitor->setPath(NetworkPath::ReachableViaWiFi);
    reachability->startMonitorNetwork(); // same pair as last sent: (1, 1)
    ASSERT_TRUE(stub.waitForRequests(kProbe, 2));
    ASSERT_TRUE(settleProbes());
    EXPECT_EQ(listener->received.size(), 2);
}

} // namespace
