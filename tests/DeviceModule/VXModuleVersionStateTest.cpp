// Firmware version states: applying the upgrade-progress and latest-version replies.
#include "tests/DeviceModule/DeviceModelTestSupport.h"

#include "DeviceModule/VXCleanerVersionState.h"
#include "DeviceModule/VXVentilationerVersionState.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace devicetest;
using platform::VirtualClock;

namespace {

// Qt's fromJson gives a null document for malformed text, and object() on that gives an empty
// object, so a typo in a literal below would quietly become an empty reply.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Each test gets a new cleaner and its version state. Later tests compare latestUpdateTime with
// platform::Clock::now() for exact equality and move time with clock.advance, so those checks
// depend on the VirtualClock member.
class VXModuleVersionStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api = useUnreachableApi();
        cleaner = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        // The fixture holds the state through its own shared_ptr, so the state outlives
        // cleaner.reset() in the last test.
        state = cleaner->UpdateState();
        letFetchesFail();
    }

    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> api;
    std::shared_ptr<VXSuperCleaner> cleaner;
    std::shared_ptr<VXCleanerVersionState> state;
};

} // namespace

// Both factories reject a null device. A fresh state has three module objects with latest version
// 0, step 0 and no timestamp, and C1 and C2 are separate objects, not one shared module.
TEST_F(VXModuleVersionStateTest, CreationNeedsADevice)
{
    EXPECT_FALSE(VXCleanerVersionState::initWithSuperDevice(nullptr));
    EXPECT_FALSE(VXVentilationerVersionState::initWithVentilationer(nullptr));
    ASSERT_TRUE(state);
    for (const auto& module : {state->C1Version(), state->C2Version(), state->N9331Version()}) {
        ASSERT_TRUE(module);
        EXPECT_EQ(module->LatestVersion(), 0.0f);
        EXPECT_EQ(module->UpdateStep(), 0);
        EXPECT_FALSE(module->StateUpdateTime().isValid());
    }
    EXPECT_FALSE(state->latestUpdateTime().isValid());
    EXPECT_NE(state->C1Version(), state->C2Version());
}

// timeStamp is in milliseconds, and seconds are truncated: 1780000000999 ms reads back as
// 1780000000 s. Elements naming an unknown module ("c3") or no module at all are skipped.
// latestUpdateTime takes the clock's current time, not any timeStamp in the reply.
TEST_F(VXModuleVersionStateTest, UpgradeProgressReply)
{
    state->applyUpdateStepReply(json(R"({"productID":"0A1B2C3D4E5F60718293A4B5","moduleState":[
        {"module":"c1","curFwVer":111,"newFwVer":112,"step":2,"state":1,"timeStamp":1780000000999},
        {"module":"9331","curFwVer":13,"newFwVer":14,"step":1,"state":0,"timeStamp":1780000001000},
        {"module":"c3","step":9},
        {"step":8}
    ]})"));
    const auto c1 = state->C1Version();
    EXPECT_EQ(c1->CurrentVersion(), 111.0f);
    EXPECT_EQ(c1->UpdateToVersion(), 112.0f);
    EXPECT_EQ(c1->UpdateStep(), 2);
    EXPECT_EQ(c1->UpdateState(), 1);
    EXPECT_EQ(c1->StateUpdateTime().toSecsSinceEpoch(), 1780000000) << "the whole second below";
    EXPECT_EQ(state->N9331Version()->UpdateToVersion(), 14.0f);
    EXPECT_EQ(state->N9331Version()->StateUpdateTime().toSecsSinceEpoch(), 1780000001);
    EXPECT_EQ(state->C2Version()->UpdateStep(), 0) << "unknown modules and elements without one are skipped";
    EXPECT_EQ(state->latestUpdateTime(), platform::Clock::now());
}

// Module names match regardless of case ("C2" updates c2). The second reply carries only "step",
// so the other fields keep the values from the first reply. timeStamp 5000 ms reads as 5 s.
// latestUpdateTime equals now after the 60 s advance, so it follows the newest reply.
TEST_F(VXModuleVersionStateTest, OnlyTheKeysPresentChangeAModule)
{
    state->applyUpdateStepReply(json(R"({"moduleState":[{"module":"c2","curFwVer":104,"newFwVer":105,"step":1,"state":2,"timeStamp":5000}]})"));
    clock.advance(60.0);
    state->applyUpdateStepReply(json(R"({"moduleState":[{"module":"C2","step":3}]})"));
    const auto c2 = state->C2Version();
    EXPECT_EQ(c2->UpdateStep(), 3);
    EXPECT_EQ(c2->CurrentVersion(), 104.0f);
    EXPECT_EQ(c2->UpdateToVersion(), 105.0f);
    EXPECT_EQ(c2->UpdateState(), 2);
    EXPECT_EQ(c2->StateUpdateTime().toSecsSinceEpoch(), 5);
    EXPECT_EQ(state->C1Version()->UpdateStep(), 0);
    EXPECT_EQ(state->latestUpdateTime(), platform::Clock::now()) << "a reply without productID is applied";
}

// A productID that does not match is ignored entirely, and so is a null productID. An empty object
// is accepted and still records the reply time.
TEST_F(VXModuleVersionStateTest, AnotherDevicesProgressChangesNothing)
{
    state->applyUpdateStepReply(json(R"({"productID":"ffffffffffffffffffffffff","moduleState":[{"module":"c1","step":4}]})"));
    EXPECT_EQ(state->C1Version()->UpdateStep(), 0);
    EXPECT_FALSE(state->latestUpdateTime().isValid()) << "not even the time of the last reply";

    state->applyUpdateStepReply(json(R"({"productID":null})"));
    EXPECT_FALSE(state->latestUpdateTime().isValid()) << "a productID that is not the device's text";

    state->applyUpdateStepReply(json(R"({})"));
    EXPECT_TRUE(state->latestUpdateTime().isValid()) << "no module list still counts as a reply";
}

// firmwareVer is read as either a number or a numeric string. An element without firmwareVer
// leaves 0, and one without a module name or with an unknown one changes nothing. This reply never
// touches latestUpdateTime. A mismatched sn is ignored, and a missing sn counts as a match.
TEST_F(VXModuleVersionStateTest, LatestVersionReply)
{
    const QDateTime before = state->latestUpdateTime();
    state->applyLatestVersionReply(json(R"({"sn":"100112345678","data":[
        {"module":"9331","firmwareVer":14},
        {"module":"C1","firmwareVer":"112"},
        {"module":"c2"},
        {"firmwareVer":99},
        {"module":"c4","firmwareVer":7}
    ]})"));
    EXPECT_EQ(state->N9331Version()->LatestVersion(), 14.0f);
    EXPECT_EQ(state->C1Version()->LatestVersion(), 112.0f);
    EXPECT_EQ(state->C2Version()->LatestVersion(), 0.0f);
    EXPECT_EQ(state->latestUpdateTime(), before) << "the time is the progress reply's";

    state->applyLatestVersionReply(json(R"({"sn":"100199999999","data":[{"module":"c2","firmwareVer":5}]})"));
    EXPECT_EQ(state->C2Version()->LatestVersion(), 0.0f);
    state->applyLatestVersionReply(json(R"({"data":[{"module":"c2","firmwareVer":5}]})"));
    EXPECT_EQ(state->C2Version()->LatestVersion(), 5.0f) << "a reply without sn is applied";
}

// The state refers to its device only weakly. Once the cleaner is gone, superDevice() is null and
// both queries return without opening a connection.
TEST_F(VXModuleVersionStateTest, TheStateOnlyRefersBackToItsDevice)
{
    std::weak_ptr<VXSuperCleaner> weak = cleaner;
    cleaner.reset();
    EXPECT_TRUE(weak.expired()) << "the state does not keep the purifier";
    EXPECT_FALSE(state->superDevice());
    state->queryDeviceVersionUpdateStepFromNetworkServer(); // nothing to ask for
    state->queryDeviceLatestVersionFromNetworkServer();
    EXPECT_EQ(platform::URLConnection::activeCount(), 0);
}
