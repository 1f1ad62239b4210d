// The purifier model without a server: user setters and their control records, commands the
// delegate refuses, field locks on the virtual clock, live-state and product reports, filter
// confirmations, and the span and date conversions.
#include "tests/DeviceModule/DeviceModelTestSupport.h"

#include "DeviceModule/VXCleanerVersionState.h"
#include "core/VXLockTimer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace devicetest;
using platform::VirtualClock;

namespace {

// Each test gets a virtual clock, used to step past the 3 s field locks and the 300 s
// filter-notice window, plus an unreachable API and a cleaner with the recorder as both its info
// and AQI-list delegate.
class VXSuperCleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api = useUnreachableApi();
        cleaner = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        cleaner->setInfoDelegate(recorder);
        cleaner->setAQIListDelegate(recorder);
        letFetchesFail();
    }

    // The id is upper-cased so that every report also checks that ids match ignoring case.
    std::shared_ptr<PurifyRealtimeInfo> report() const
    {
        auto r = std::make_shared<PurifyRealtimeInfo>();
        r->setProductID(kCleanerID.toUpper()); // ids match ignoring case
        return r;
    }

    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> api;
    std::shared_ptr<CleanerRecorder> recorder = std::make_shared<CleanerRecorder>();
    std::shared_ptr<VXSuperCleaner> cleaner;
};

} // namespace

// initByID keeps the identity record itself (checked by pointer), along with its tag, name and
// both AQI types. Air readings start at -1, device state at -1 and the filter display flag at -1.
// The update state points back to the model that owns it.
TEST_F(VXSuperCleanerTest, CreationFromAFollowedIdentity)
{
    auto devID = identity(kCleanerID, kCleanerSN, QStringLiteral("卧室"));
    devID->setTag(20004);
    devID->setAQIListType(2);
    devID->setAQILineType(5);
    auto made = VXSuperCleaner::initByID(devID);
    EXPECT_EQ(made->DeviceID(), devID) << "the very record of the user's list";
    EXPECT_EQ(made->tag(), 20004);
    EXPECT_EQ(made->Name(), QStringLiteral("卧室"));
    EXPECT_EQ(made->lastAQIType(), 2);
    EXPECT_EQ(made->AQILineType(), 5);
    EXPECT_TRUE(made->isRegisted());
    EXPECT_EQ(made->DeviceState(), -1);
    EXPECT_FALSE(made->hadGetRealtimeInfo());
    EXPECT_EQ(made->filterDisplayFlag(), -1);
    EXPECT_FALSE(made->ShowFilterNotification());
    EXPECT_FALSE(made->LocationCity());

    const auto air = made->EnvironmentAir();
    ASSERT_TRUE(air);
    EXPECT_EQ(air->temperatureNow(), -1.0f);
    EXPECT_EQ(air->atmosphereHumidity(), -1.0f);
    EXPECT_EQ(air->AQI(), -1.0f);
    EXPECT_EQ(air->Ranking(), -1.0f);
    EXPECT_EQ(air->DustAQI(), -1);
    EXPECT_EQ(air->SmellAQI(), -1);
    EXPECT_EQ(air->AQIArrayType(), 2);
    EXPECT_EQ(air->AQILineArray(), 5);

    ASSERT_TRUE(made->HwParameters());
    ASSERT_TRUE(made->UpdateState());
    EXPECT_EQ(made->UpdateState()->superDevice(), made);
}

// Without a device id no connection is opened; the connection count is compared before and after.
// The name falls back to the peripheral id, and the AQI types default to 0 and 1.
TEST_F(VXSuperCleanerTest, CreationForANearbyBluetoothPurifier)
{
    const int connections = platform::URLConnection::activeCount();
    auto made = VXSuperCleaner::initByBleSN(QStringLiteral("6F1A2B3C-0000-4000-8000-00000000ABCD"),
                                            QStringLiteral("AIR@100212345678"));
    ASSERT_TRUE(made->DeviceID());
    EXPECT_EQ(made->DeviceID()->devBleUUID(), QStringLiteral("6F1A2B3C-0000-4000-8000-00000000ABCD"));
    EXPECT_EQ(made->DeviceID()->typeNum(), 1002);
    EXPECT_EQ(made->Name(), QStringLiteral("6F1A2B3C-0000-4000-8000-00000000ABCD"));
    EXPECT_EQ(made->lastAQIType(), 0);
    EXPECT_EQ(made->AQILineType(), 1);
    EXPECT_FALSE(made->isRegisted());
    EXPECT_EQ(platform::URLConnection::activeCount(), connections) << "without a device id nothing is asked";
}

// Each row gives the starting power, run mode and level, the setter's return code, the expected
// fields, whether one control record was sent, and which lock must be running.
TEST_F(VXSuperCleanerTest, SetterSideEffects)
{
    struct Case {
        const char* what;
        std::function<int32_t(VXSuperCleaner&)> set;
        int8_t power, runMode;
        int32_t air;
        // expected
        int32_t result;
        int8_t wantPower, wantRunMode, wantLock;
        int32_t wantAir;
        bool sent;
        std::function<bool(const VXSuperCleaner&)> locked;
    };
    const auto powerLocked = [](const VXSuperCleaner& c) { return c.isPowerLocked(); };
    const auto fanLocked = [](const VXSuperCleaner& c) { return c.isFanSpeedLocked(); };
    const auto modeLocked = [](const VXSuperCleaner& c) { return c.isRunModeLocked(); };
    const auto childLocked = [](const VXSuperCleaner& c) { return c.isChildLockLocked(); };
    const auto nothingLocked = [](const VXSuperCleaner& c) {
        return c.isPowerLocked() || c.isFanSpeedLocked() || c.isRunModeLocked() || c.isChildLockLocked();
    };
    // Power off keeps mode 3 but sets level 0. Power on sets mode 0 and keeps level 60. Any other
    // value, such as 5, is stored as given.
    const QList<Case> cases{
        {"power off", [](VXSuperCleaner& c) { return c.UserSetDevicePowerSwitch(0); }, 1, 3, 60, 0, 0, 3, 0, 0, true, powerLocked},
        {"power on", [](VXSuperCleaner& c) { return c.UserSetDevicePowerSwitch(1); }, 0, 3, 60, 0, 1, 0, 0, 60, true, powerLocked},
        {"power 5", [](VXSuperCleaner& c) { return c.UserSetDevicePowerSwitch(5); }, 0, 3, 60, 0, 5, 3, 0, 60, true, powerLocked},
        {"fan 100", [](VXSuperCleaner& c) { return c.UserSetDeviceFanSpeed(100); }, 1, 0, 20, 0, 1, 3, 0, 100, true, fanLocked},
        {"fan 0", [](VXSuperCleaner& c) { return c.UserSetDeviceFanSpeed(0); }, 1, 2, 120, 0, 1, 3, 0, 0, true, fanLocked},
        {"fan 101", [](VXSuperCleaner& c) { return c.UserSetDeviceFanSpeed(101); }, 1, 0, 20, 1, 1, 0, 0, 20, false,
         [&](const VXSuperCleaner& c) { return !nothingLocked(c); }},
        {"mode 2", [](VXSuperCleaner& c) { return c.UserSetDeviceWorkMod(2); }, 1, 3, 40, 0, 1, 2, 0, 120, true, modeLocked},
        {"mode 1 from high speed", [](VXSuperCleaner& c) { return c.UserSetDeviceWorkMod(1); }, 1, 2, 120, 0, 1, 1, 0, 100, true, modeLocked},
        {"mode 3 keeps the level", [](VXSuperCleaner& c) { return c.UserSetDeviceWorkMod(3); }, 1, 1, 50, 0, 1, 3, 0, 50, true, modeLocked},
        {"child lock", [](VXSuperCleaner& c) { return c.UserSetDeviceChildLock(1); }, 1, 3, 50, 0, 1, 3, 1, 50, true, childLocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device and recorder per row, so no lock or sent record carries over between
        // rows.
        auto device = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        auto rec = std::make_shared<CleanerRecorder>();
        device->setInfoDelegate(rec);
        device->setPowerState(c.power);
        device->setRunMode(c.runMode);
        device->setLocalAirQuantity(c.air);

        EXPECT_EQ(c.set(*device), c.result);
        EXPECT_EQ(device->PowerState(), c.wantPower);
        EXPECT_EQ(device->RunMode(), c.wantRunMode);
        EXPECT_EQ(device->LocalAirQuantity(), c.wantAir);
        EXPECT_EQ(device->LockState(), c.wantLock);
        // ASSERT rather than EXPECT, so that first() below is never called on an empty list.
        ASSERT_EQ(rec->controls.size(), c.sent ? 1 : 0);
        EXPECT_TRUE(c.locked(*device));
        // The sent record must hold the same values the model now shows.
        if (c.sent) {
            const _usercontrolinfo& sent = rec->controls.first();
            EXPECT_EQ(sent.PowerState, c.wantPower);
            EXPECT_EQ(sent.RunMode, c.wantRunMode);
            EXPECT_EQ(sent.LocalAirQuantity, c.wantAir);
            EXPECT_EQ(sent.LockState, c.wantLock);
        }
    }
}

TEST_F(VXSuperCleanerTest, ControlRecordCarriesTheDeviceIdBytes)
{
    cleaner->UserSetDeviceWorkMod(2);
    ASSERT_EQ(recorder->controls.size(), 1);
    const _usercontrolinfo& info = recorder->controls.first();
    // The 12 ProductID bytes, rendered as lowercase hex, must equal the 24-character device id.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(info.ProductID), 12).toHex(), kCleanerID.toLatin1());
    EXPECT_EQ(info.RunMode, 2);
    EXPECT_EQ(info.LocalAirQuantity, 120);

    // The stored control state carries the same id bytes as the record sent out.
    const auto record = cleaner->getDeviceUserControlState();
    ASSERT_TRUE(record);
    EXPECT_EQ(std::memcmp(record->ProductID, info.ProductID, 12), 0);
}

// Without a delegate, setters still change fields and start locks and return 0; they just send
// nothing.
TEST_F(VXSuperCleanerTest, WithoutADelegateNothingIsSentButTheFieldsChange)
{
    cleaner->setInfoDelegate(nullptr);
    EXPECT_EQ(cleaner->UserSetDeviceFanSpeed(40), 0);
    EXPECT_EQ(cleaner->LocalAirQuantity(), 40);
    EXPECT_TRUE(cleaner->isFanSpeedLocked());
    EXPECT_EQ(cleaner->UserSetFilterStateToHadBeingReplaceForce(1), 0);
    EXPECT_TRUE(recorder->controls.isEmpty());
    EXPECT_TRUE(recorder->filters.isEmpty());
}

TEST_F(VXSuperCleanerTest, AReportTwoSecondsAfterAPowerChangeKeepsTheUsersPower)
{
    // The power lock starts at t = 0 and the report comes at t = 2, inside the 3 s window.
    cleaner->UserSetDevicePowerSwitch(0);
    clock.advance(2.0);

    auto r = report();
    r->setPowerState(1);
    r->setRunMode(3);
    r->setLocalAirQuantity(70);
    r->setLocalAQI(85);
    r->setLocalTemp(235);
    r->setLocalHumidity(455);
    r->setFilter1State(2);
    r->setFilter2State(3);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->PowerState(), 0) << "the user's power holds for 3 s";
    // DeviceState follows the reported power, so it is held by the power lock too.
    EXPECT_EQ(cleaner->DeviceState(), -1) << "nor does the device state follow the report";
    EXPECT_EQ(cleaner->RunMode(), 3) << "the run mode was not locked";
    EXPECT_EQ(cleaner->LocalAirQuantity(), 70);
    EXPECT_EQ(cleaner->EnvironmentAir()->AQI(), 85.0f);
    // Tenths of a degree round half up: 235 gives 24, and humidity 455 gives 46.
    EXPECT_EQ(cleaner->EnvironmentAir()->temperatureNow(), 24.0f);
    EXPECT_EQ(cleaner->EnvironmentAir()->atmosphereHumidity(), 46.0f);
    EXPECT_EQ(cleaner->Filter1State(), 2);
    EXPECT_EQ(cleaner->Filter2State(), 3);
    EXPECT_EQ(recorder->realtimeChanges, 1);
    EXPECT_TRUE(cleaner->hadGetRealtimeInfo());

    // At exactly 3 s the lock has ended, so the boundary itself releases the field.
    clock.advance(1.0);
    EXPECT_FALSE(cleaner->isPowerLocked());
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->PowerState(), 1) << "after 3 s the power follows the report";
    EXPECT_EQ(cleaner->DeviceState(), 1);

    // Once unlocked, DeviceState follows every report, 0 included.
    r->setPowerState(0);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->DeviceState(), 0);
}

// Lock changes at t = 0 and t = 2. At t = 4 the field is still held, because the window restarted
// at the second change. It releases at t = 5.
TEST_F(VXSuperCleanerTest, ARepeatedChangeRestartsItsLock)
{
    cleaner->UserSetDeviceChildLock(1);
    clock.advance(2.0);
    cleaner->UserSetDeviceChildLock(0);
    clock.advance(2.0);
    EXPECT_TRUE(cleaner->isChildLockLocked()) << "3 s from the last change";
    auto r = report();
    r->setLockState(1);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->LockState(), 0);
    clock.advance(1.0);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->LockState(), 1);
}

// Each case starts from a reported state and then refuses the command. The delegate still sees
// what was tried, but the model keeps the reported values, starts no lock and clears
// lastUserControlSent.
TEST_F(VXSuperCleanerTest, ACommandTheDelegateRefusesLeavesTheReportedStateAndHoldsNoField)
{
    using Controls = std::array<int, 4>; // power, child lock, run mode, level
    const auto controls = [](const VXSuperCleaner& c) {
        return Controls{c.PowerState(), c.LockState(), c.RunMode(), c.LocalAirQuantity()};
    };
    const struct {
        const char* name;
        Controls reported;
        std::function<int32_t(VXSuperCleaner&)> command;
        Controls tried;
    } cases[] = {
        {"power off", {1, 1, 1, 40}, [](VXSuperCleaner& c) { return c.UserSetDevicePowerSwitch(0); }, {0, 1, 1, 0}},
        {"power on", {0, 0, 3, 40}, [](VXSuperCleaner& c) { return c.UserSetDevicePowerSwitch(1); }, {1, 0, 0, 40}},
        {"fan 70", {1, 1, 1, 40}, [](VXSuperCleaner& c) { return c.UserSetDeviceFanSpeed(70); }, {1, 1, 3, 70}},
        {"high speed", {1, 1, 1, 40}, [](VXSuperCleaner& c) { return c.UserSetDeviceWorkMod(2); }, {1, 1, 2, 120}},
        {"child lock off", {1, 1, 1, 40}, [](VXSuperCleaner& c) { return c.UserSetDeviceChildLock(0); }, {1, 0, 1, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        auto rec = std::make_shared<CleanerRecorder>();
        device->setInfoDelegate(rec);
        auto r = report();
        r->setPowerState(int8_t(c.reported[0]));
        r->setLockState(int8_t(c.reported[1]));
        r->setRunMode(int8_t(c.reported[2]));
        r->setLocalAirQuantity(c.reported[3]);
        device->updateDeviceRealtimeInfo(r);
        const int32_t deviceState = device->DeviceState();
        // From here the recorder returns false for every record it is handed.
        rec->accept = false;

        EXPECT_TRUE(device->lastUserControlSent()) << "nothing refused yet";
        EXPECT_EQ(c.command(*device), 0);
        ASSERT_EQ(rec->controls.size(), 1);
        const _usercontrolinfo& block = rec->controls.first();
        EXPECT_EQ((Controls{block.PowerState, block.LockState, block.RunMode, block.LocalAirQuantity}), c.tried);
        EXPECT_FALSE(device->lastUserControlSent()) << "the pads tell from this";
        // An out-of-range level returns 1 before anything is sent, so the refused flag stays as it
        // was.
        EXPECT_EQ(device->UserSetDeviceFanSpeed(101), 1);
        EXPECT_FALSE(device->lastUserControlSent()) << "a level that is never sent changes nothing";
        EXPECT_EQ(controls(*device), c.reported) << "the purifier was told nothing";
        EXPECT_EQ(device->DeviceState(), deviceState);
        EXPECT_FALSE(device->isPowerLocked() || device->isFanSpeedLocked() || device->isRunModeLocked()
                     || device->isChildLockLocked());

        // So the next report is taken whole.
        r->setPowerState(1);
        r->setLockState(0);
        r->setRunMode(3);
        r->setLocalAirQuantity(20);
        device->updateDeviceRealtimeInfo(r);
        EXPECT_EQ(controls(*device), (Controls{1, 0, 3, 20}));

        // The next command the delegate takes went out.
        rec->accept = true;
        c.command(*device);
        EXPECT_TRUE(device->lastUserControlSent());
        letFetchesFail();
    }
}

// Fan 70 is sent at t = 0, which locks the level and sets mode 3. A power-off at t = 1 is then
// refused.
TEST_F(VXSuperCleanerTest, ARefusedCommandLeavesWhatASentOneHolds)
{
    auto r = report();
    r->setPowerState(1);
    r->setRunMode(1);
    r->setLocalAirQuantity(40);
    cleaner->updateDeviceRealtimeInfo(r);
    cleaner->UserSetDeviceFanSpeed(70);
    clock.advance(1.0);
    recorder->accept = false;
    cleaner->UserSetDevicePowerSwitch(0);
    ASSERT_EQ(recorder->controls.size(), 2);
    EXPECT_EQ(cleaner->PowerState(), 1);
    // The refused power-off undoes only its own change; the mode 3 set by the earlier sent command
    // stays.
    EXPECT_EQ(cleaner->RunMode(), 3) << "as the command that went out set it";
    EXPECT_EQ(cleaner->LocalAirQuantity(), 70);
    EXPECT_FALSE(cleaner->isPowerLocked());
    EXPECT_TRUE(cleaner->isFanSpeedLocked()) << "the sent command still holds its field";

    // At t = 2 the report's power 0 applies, because power was never locked, but the level is
    // still held at 70.
    clock.advance(1.0);
    r->setPowerState(0);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->PowerState(), 0);
    EXPECT_EQ(cleaner->LocalAirQuantity(), 70);
    // At t = 3 the fan lock from t = 0 ends and the reported level 40 is taken.
    clock.advance(1.0);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->LocalAirQuantity(), 40) << "3 s after the command that went out";
}

// Mode 2 always gives level 120. Mode 3 caps the level at 100, so 130 becomes 100. Mode 1 keeps
// the reported level.
TEST_F(VXSuperCleanerTest, ReportedLevelFollowsTheRunModeHeld)
{
    const struct {
        int8_t runMode;
        int32_t air;
        int32_t want;
    } cases[] = {{2, 80, 120}, {3, 130, 100}, {3, 100, 100}, {1, 45, 45}};
    for (const auto& c : cases) {
        auto r = report();
        r->setRunMode(c.runMode);
        r->setLocalAirQuantity(c.air);
        cleaner->updateDeviceRealtimeInfo(r);
        EXPECT_EQ(cleaner->LocalAirQuantity(), c.want) << "run mode " << int(c.runMode) << ", level " << c.air;
    }

    // A user's high-speed choice, locked, still sets the level against a report of mode 3.
    cleaner->UserSetDeviceWorkMod(2);
    auto r = report();
    r->setRunMode(3);
    r->setLocalAirQuantity(40);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->RunMode(), 2);
    EXPECT_EQ(cleaner->LocalAirQuantity(), 120);
}

// Tenths are divided by ten and rounded half toward positive infinity. So -25 gives -2, -26 gives
// -3, -35 gives -3, -4 gives 0 and 5 gives 1. Humidity follows the same rule.
TEST_F(VXSuperCleanerTest, TemperatureAndHumidityRoundHalfUpOnBothSidesOfZero)
{
    const struct {
        int32_t tenths;
        float whole;
    } cases[] = {{235, 24}, {234, 23}, {-25, -2}, {-26, -3}, {-24, -2}, {-35, -3}, {0, 0}, {-4, 0}, {5, 1}, {455, 46}};
    for (const auto& c : cases) {
        auto r = report();
        r->setLocalTemp(c.tenths);
        r->setLocalHumidity(c.tenths);
        cleaner->updateDeviceRealtimeInfo(r);
        EXPECT_EQ(cleaner->EnvironmentAir()->temperatureNow(), c.whole) << c.tenths;
        EXPECT_EQ(cleaner->EnvironmentAir()->atmosphereHumidity(), c.whole) << c.tenths;
    }
}

// A report for another id, or a null report, changes nothing and sends no notification.
TEST_F(VXSuperCleanerTest, ReportsForOtherDevicesAreIgnored)
{
    auto other = report();
    other->setProductID(QStringLiteral("ffffffffffffffffffffffff"));
    other->setLocalAQI(300);
    cleaner->updateDeviceRealtimeInfo(other);
    cleaner->updateDeviceRealtimeInfo(nullptr);
    EXPECT_EQ(cleaner->EnvironmentAir()->AQI(), -1.0f);
    EXPECT_FALSE(cleaner->hadGetRealtimeInfo());
    EXPECT_EQ(recorder->realtimeChanges, 0);

    // A purifier without a device id takes no report, not even one without an id.
    auto nearby = VXSuperCleaner::initByBleSN(QStringLiteral("peripheral"), QStringLiteral("AIR@100112345678"));
    cleaner->updateDeviceRealtimeInfo(std::make_shared<PurifyRealtimeInfo>());
    nearby->updateDeviceRealtimeInfo(std::make_shared<PurifyRealtimeInfo>());
    EXPECT_FALSE(nearby->hadGetRealtimeInfo());
}

// An applied report sets dust and smell and turns on all three have-data flags. Ranking stays -1
// because no location city is set.
TEST_F(VXSuperCleanerTest, AnAppliedReportSetsTheEnvironmentFlags)
{
    auto r = report();
    r->setLocalDust(12);
    r->setLocalSmell(3);
    cleaner->updateDeviceRealtimeInfo(r);
    const auto air = cleaner->EnvironmentAir();
    EXPECT_EQ(air->DustAQI(), 12);
    EXPECT_EQ(air->SmellAQI(), 3);
    EXPECT_TRUE(air->haveAverageAQIData());
    EXPECT_TRUE(air->haveWeatherData());
    EXPECT_TRUE(air->haveAQIOrderData());
    EXPECT_EQ(air->Ranking(), -1.0f) << "no location city yet";
}

// The three sent values are for filters 1, 2 and 3, and only the chosen filter gets a nonzero
// value. Cleaning in state 3 sends 5, cleaning in state 1 sends 1, and replacing sends 1. Filters
// 0 and 4 still return 0 and send one all-zero record.
TEST_F(VXSuperCleanerTest, FilterConfirmations)
{
    struct Case {
        const char* what;
        bool cleaned;
        int32_t filter;
        uint8_t state;
        FilterValues sent;
    };
    const QList<Case> cases{
        {"filter 2 cleaned in state 3", true, 2, 3, {0, 5, 0}},
        {"filter 2 cleaned in state 1", true, 2, 1, {0, 1, 0}},
        {"filter 2 replaced in state 3", false, 2, 3, {0, 1, 0}},
        {"filter 1 cleaned in state 3", true, 1, 3, {5, 0, 0}},
        {"filter 3 replaced", false, 3, 0, {0, 0, 1}},
        {"filter 0", true, 0, 3, {0, 0, 0}},
        {"filter 4", false, 4, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        auto rec = std::make_shared<CleanerRecorder>();
        device->setInfoDelegate(rec);
        device->setFilter1State(c.state);
        device->setFilter2State(c.state);
        device->setFilter1ShowState(1);
        device->setFilter2ShowState(1);
        device->setFilter3ShowState(1);
        // Filter confirmations go out as filter records, never as control records.
        const int32_t result = c.cleaned ? device->UserSetFilterStateToHadBeingCleanupForce(c.filter)
                                         : device->UserSetFilterStateToHadBeingReplaceForce(c.filter);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(rec->filters.size(), 1);
        EXPECT_EQ(rec->filters.first(), c.sent);
        EXPECT_TRUE(rec->controls.isEmpty());
        const std::array<uint8_t, 3> shown{device->Filter1ShowState(), device->Filter2ShowState(), device->Filter3ShowState()};
        // Only the chosen filter has its notice hidden and its field locked; the other two keep
        // notice 1 and stay unlocked.
        for (int f = 1; f <= 3; ++f) {
            EXPECT_EQ(shown[size_t(f - 1)], f == c.filter ? 0 : 1) << "filter " << f;
            EXPECT_EQ(device->isFilterLocked(f), f == c.filter) << "filter " << f;
        }
    }
}

// The filter 2 notice is locked at t = 0. At t = 299 the report's notice is ignored, but the
// filter state and the other notices still apply. At t = 300 the notice is taken.
TEST_F(VXSuperCleanerTest, AConfirmedFilterNoticeStaysHiddenFor300Seconds)
{
    cleaner->UserSetFilterStateToHadBeingReplaceForce(2);
    auto r = report();
    r->setFilter1ShowState(1);
    r->setFilter2ShowState(1);
    r->setFilter2State(4);
    clock.advance(299.0);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->Filter2ShowState(), 0);
    EXPECT_EQ(cleaner->Filter2State(), 4) << "the filter state itself always follows";
    EXPECT_EQ(cleaner->Filter1ShowState(), 1);
    clock.advance(1.0);
    cleaner->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(cleaner->Filter2ShowState(), 1);
}

// The tried values follow the reported filter state: filter 2 in state 3, cleaned, sends 5. After
// the refusal the notices stay as reported and no filter lock starts.
TEST_F(VXSuperCleanerTest, AFilterConfirmationTheDelegateRefusesKeepsTheNotice)
{
    const struct {
        const char* name;
        bool cleaned;
        int32_t filter;
        FilterValues tried;
    } cases[] = {
        {"filter 2 cleaned in state 3", true, 2, {0, 5, 0}},
        {"filter 1 replaced", false, 1, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        auto rec = std::make_shared<CleanerRecorder>();
        device->setInfoDelegate(rec);
        auto r = report();
        r->setFilter1State(2);
        r->setFilter2State(3);
        r->setFilter1ShowState(2);
        r->setFilter2ShowState(1);
        device->updateDeviceRealtimeInfo(r);
        rec->accept = false;

        EXPECT_EQ(c.cleaned ? device->UserSetFilterStateToHadBeingCleanupForce(c.filter)
                            : device->UserSetFilterStateToHadBeingReplaceForce(c.filter),
                  0);
        ASSERT_EQ(rec->filters.size(), 1);
        EXPECT_EQ(rec->filters.first(), c.tried);
        EXPECT_EQ(device->Filter1ShowState(), 2) << "the purifier was told nothing";
        EXPECT_EQ(device->Filter2ShowState(), 1);
        EXPECT_FALSE(device->isFilterLocked(c.filter));

        // The next report's notice is taken at once.
        r->setFilter1ShowState(1);
        r->setFilter2ShowState(2);
        device->updateDeviceRealtimeInfo(r);
        EXPECT_EQ(device->Filter1ShowState(), 1);
        EXPECT_EQ(device->Filter2ShowState(), 2);
        letFetchesFail();
    }
}

TEST_F(VXSuperCleanerTest, ProductInformationFromTheServerRobot)
{
    // The server reply has three parts: the purifier info (C1), the controller (C2) and the 9331
    // module.
    auto bundle = std::make_shared<VXCPurifyAndControllerAnd9331Info>();
    auto c1 = bundle->purifyProductInfo();
    c1->setProductID(QStringLiteral("00112233445566778899aabb"));
    c1->setProductSN(QStringLiteral("100298765432"));
    c1->setProductModelNo(7);
    // The hardware version is stored as 16 bits, so the expected C1HwVer is 0x2345.
    c1->setProductHwVer(0x12345); // kept to 16 bits
    c1->setLocalFwVer(112);
    c1->setLocalBLVer(3);
    c1->setProtocolVer(4);
    c1->setManfcConfigVer(5);
    c1->setLocalFwID(99);
    c1->setFilter3ID(QStringLiteral("0102030405060708"));
    bundle->controllerProductInfo()->setLocalFwVer(105);
    bundle->controllerProductInfo()->setProductHwVer(2);
    bundle->nm9331ProductInfo()->setLocalFwVer(14);
    bundle->nm9331ProductInfo()->setProtocolVer(6);
    // Set before the update to show that fields the reply does not carry are left as they were.
    cleaner->HwParameters()->setN9331ManfcConfigVer(77);

    cleaner->updateDeviceProductInfo(bundle);
    // The reply's id and serial replace those in the identity record.
    EXPECT_EQ(cleaner->DeviceID()->devID(), QStringLiteral("00112233445566778899aabb"));
    EXPECT_EQ(cleaner->DeviceID()->devSN(), QStringLiteral("100298765432"));
    const auto hw = cleaner->HwParameters();
    EXPECT_EQ(hw->ProductModelNo(), 7);
    EXPECT_EQ(hw->C1HwVer(), 0x2345);
    EXPECT_EQ(hw->C1FwVer(), 112);
    EXPECT_EQ(hw->C1BLVer(), 3);
    EXPECT_EQ(hw->C1ProtocolVer(), 4);
    EXPECT_EQ(hw->C1ManfcConfigVer(), 5);
    EXPECT_EQ(hw->Filter3ID(), QStringLiteral("0102030405060708"));
    EXPECT_EQ(hw->C2HwVer(), 2);
    EXPECT_EQ(hw->C2FwVer(), 105);
    EXPECT_EQ(hw->N9331FwVer(), 14);
    EXPECT_EQ(hw->N9331ProtocolVer(), 6);
    EXPECT_EQ(hw->N9331ManfcConfigVer(), 77) << "not part of the reply";
    EXPECT_EQ(recorder->productChanges, 1);

    // A null bundle changes nothing and sends no second product notification.
    cleaner->updateDeviceProductInfo(nullptr);
    EXPECT_EQ(recorder->productChanges, 1);
}

TEST_F(VXSuperCleanerTest, ProductInformationOverBluetooth)
{
    auto nearby = VXSuperCleaner::initByBleSN(QStringLiteral("peripheral-1"), QStringLiteral("AIR@100112345678"));
    auto rec = std::make_shared<CleanerRecorder>();
    nearby->setInfoDelegate(rec);

    // Raw C1 module record over Bluetooth: the 12 id bytes become the lowercase hex device id, and
    // the 8 filter bytes become lowercase hex as well.
    _purifyproductinfo info;
    const QByteArray id = QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");
    std::memcpy(info.ProductID, id.constData(), 12);
    // The serial is read up to its first zero byte.
    std::memcpy(info.ProductSN, "100112345678", 12); // the rest of the 20 bytes stays zero
    info.ProductModelNo = 3;
    info.ProductHwVer = 10;
    info.LocalFwVer = 111;
    info.LocalBLVer = 2;
    info.ProtocolVer = 1;
    info.ManfcConfigVer = 9;
    const uint8_t filter[8] = {0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 3};
    std::memcpy(info.Filter3ID, filter, 8);

    nearby->updateDeviceProductC1ModuleInfo(&info);
    EXPECT_EQ(nearby->DeviceID()->devID(), kCleanerID);
    EXPECT_EQ(nearby->DeviceID()->devSN(), QStringLiteral("100112345678"));
    EXPECT_EQ(nearby->HwParameters()->ProductModelNo(), 3);
    EXPECT_EQ(nearby->HwParameters()->C1FwVer(), 111);
    EXPECT_EQ(nearby->HwParameters()->C1ManfcConfigVer(), 9);
    EXPECT_EQ(nearby->HwParameters()->Filter3ID(), QStringLiteral("deadbeef00010203"));
    EXPECT_EQ(rec->productChanges, 1);

    // A serial filling all 20 bytes is read whole even without a terminator.
    std::memcpy(info.ProductSN, "10011234567890123456", 20); // a serial filling the field
    nearby->updateDeviceProductC1ModuleInfo(&info);
    EXPECT_EQ(nearby->DeviceID()->devSN(), QStringLiteral("10011234567890123456"));
    // A null record sends no notification, so the count stays at 2.
    nearby->updateDeviceProductC1ModuleInfo(nullptr);
    EXPECT_EQ(rec->productChanges, 2);
}

// The delegate implements only the two required operations. The realtime and product notifications
// are optional and are skipped, so only the setter and the filter confirmation reach it, 2 calls
// in all. A report is still applied without them.
TEST_F(VXSuperCleanerTest, ADelegateWithoutTheOptionalOperationsGetsOnlyTheRequiredOnes)
{
    struct Required : CleanerInfoDelegate {
        int calls = 0;
        // Returning ++calls gives a nonzero, true result, so both records count as accepted.
        bool DeviceUserCtrlChange(const std::shared_ptr<VXSuperCleaner>&, const _usercontrolinfo*) override { return ++calls; }
        bool DeviceUserForceSetFilterState(const std::shared_ptr<VXSuperCleaner>&, int32_t, int32_t, int32_t) override
        {
            return ++calls;
        }
    };
    auto required = std::make_shared<Required>();
    cleaner->setInfoDelegate(required);
    cleaner->UserSetDevicePowerSwitch(1);
    cleaner->UserSetFilterStateToHadBeingCleanupForce(3);
    cleaner->updateDeviceRealtimeInfo(report());
    cleaner->updateDeviceProductInfo(std::make_shared<VXCPurifyAndControllerAnd9331Info>());
    EXPECT_EQ(required->calls, 2);
    EXPECT_TRUE(cleaner->hadGetRealtimeInfo());
}

// The model holds its delegate weakly. Once the test drops its only strong reference the delegate
// is gone, the setter still returns 0, and infoDelegate() returns null.
TEST_F(VXSuperCleanerTest, TheDelegatesAreHeldWeakly)
{
    std::weak_ptr<CleanerRecorder> weak = recorder;
    recorder.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(cleaner->UserSetDeviceChildLock(1), 0);
    EXPECT_FALSE(cleaner->infoDelegate());
}

TEST_F(VXSuperCleanerTest, NameAndBluetoothSerial)
{
    // setName writes through to the identity record's name.
    cleaner->setName(QStringLiteral("书房"));
    EXPECT_EQ(cleaner->DeviceID()->devName(), QStringLiteral("书房"));
    cleaner->setBleSNString(QStringLiteral("AIR@1001"));
    // An empty Bluetooth serial does not overwrite the stored one.
    cleaner->setBleSNString(QString());
    EXPECT_EQ(cleaner->BleSNString(), QStringLiteral("AIR@1001"));
}

// A password is needed unless the stored one equals the default exactly; a null or empty password
// also counts as needing one.
TEST_F(VXSuperCleanerTest, BluetoothPasswordIsComparedExactly)
{
    const struct {
        QString password;
        bool needed;
    } cases[] = {{VXDevID::defaultBlePassword(), false}, {QStringLiteral("123456"), true}, {QString(), true},
                 {QStringLiteral(""), true}};
    for (const auto& c : cases) {
        cleaner->DeviceID()->setBlePassword(c.password);
        EXPECT_EQ(cleaner->isBleSetPasswordForConnect(), c.needed) << c.password.toStdString();
    }
}

// The local flag and the server's answer are kept in separate fields.
TEST_F(VXSuperCleanerTest, FilterDisplayFlagsAreSeparate)
{
    cleaner->setShowFilterNotification(true);
    EXPECT_TRUE(cleaner->showFilterNotificationFlag());
    EXPECT_FALSE(cleaner->ShowFilterNotification()) << "only the server's answer counts";
}

// The power lock and the filter lock each schedule one run-loop timer. Destroying the model must
// remove both, so advancing past both windows (3 s and 300 s) finds nothing left to fire.
TEST_F(VXSuperCleanerTest, TeardownReleasesRunningLocks)
{
    auto nearby = VXSuperCleaner::initByBleSN(QStringLiteral("peripheral-2"), QStringLiteral("AIR@100112345678"));
    const size_t before = platform::RunLoopTimer::scheduledCount();
    nearby->UserSetDevicePowerSwitch(1);
    nearby->UserSetFilterStateToHadBeingReplaceForce(1);
    EXPECT_EQ(platform::RunLoopTimer::scheduledCount(), before + 2);
    std::weak_ptr<VXSuperCleaner> weak = nearby;
    nearby.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(platform::RunLoopTimer::scheduledCount(), before) << "the model stops its locks when it goes";
    clock.advance(301.0); // nothing left to fire
}

// Span 0, 1 and 2 map to their texts and point counts. Anything else gives "unknow type" and -1.
// Parsing back ignores case but not extra spaces, and any unknown text gives -1.
TEST(VXSuperCleanerSpans, SpanTextsAndCounts)
{
    const struct {
        int32_t span;
        const char* text;
        int32_t count;
    } cases[] = {{0, "type_m_10", 10}, {1, "type_m_60", 60}, {2, "type_h_24", 24}, {-1, "unknow type", -1}, {3, "unknow type", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(VXDeviceModel::LastAQITypeToString(c.span), QString::fromLatin1(c.text));
        EXPECT_EQ(VXDeviceModel::CountForType(c.span), c.count);
    }
    const struct {
        QString text;
        int32_t span;
    } back[] = {{QStringLiteral("type_m_10"), 0}, {QStringLiteral("TYPE_M_60"), 1}, {QStringLiteral("type_H_24"), 2},
                {QStringLiteral("unknow type"), -1}, {QString(), -1}, {QStringLiteral(""), -1}, {QStringLiteral("type_m_10 "), -1}};
    for (const auto& c : back)
        EXPECT_EQ(VXDeviceModel::LastAQITypeStringToValue(c.text), c.span) << c.text.toStdString();
}

// The two shown formats are a two-digit or four-digit year, then "-MM-dd HH:mm:ss", read as local
// time. In the cases shown, 26 maps to 2026 and 99 to 1999. Other lengths or separators, an
// impossible month, or a null string give an invalid date.
TEST(VXSuperCleanerSpans, EndTimeTexts)
{
    const QDateTime local(QDate(2026, 6, 1), QTime(8, 30, 5), Qt::LocalTime);
    const struct {
        QString text;
        QDateTime want;
    } cases[] = {
        {QStringLiteral("26-06-01 08:30:05"), local},
        {QStringLiteral("2026-06-01 08:30:05"), local},
        {QStringLiteral("99-12-31 23:59:59"), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::LocalTime)},
        {QStringLiteral("26-06-01 08:30"), {}},    // 14 characters
        {QStringLiteral("2026-06-01 08:30"), {}},  // 16 characters
        {QStringLiteral("26-13-01 08:30:05"), {}}, // no such month
        {QStringLiteral("26/06/01 08:30:05"), {}},
        {QStringLiteral("yesterday at noon!!"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        const QDateTime got = VXDeviceModel::DateFormEndtimeStr(c.text);
        // Validity is compared first; the value is compared only when a valid date is expected.
        EXPECT_EQ(got.isValid(), c.want.isValid()) << c.text.toStdString();
        if (c.want.isValid()) {
            EXPECT_EQ(got, c.want) << c.text.toStdString();
        }
    }
}
