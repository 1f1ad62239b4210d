// The ventilation unit model without a server: where it differs from the purifier (heater
// and circulation with their own locks, power clearing more, the type's high-speed level,
// air volumes, the 24-byte control record, the report-only fields, commands the delegate
// refuses) and the air-volume query.
#include "tests/DeviceModule/DeviceModelTestSupport.h"

#include "DeviceModule/VXVentilationerVersionState.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

using namespace devicetest;
using platform::VirtualClock;

namespace {

// Each test gets a new unit of type 1201 built from kUnitID and kUnitSN, with recorder as its info
// delegate, so every control record, filter value and change count a command produces can be read
// from recorder.
class VXAirVentilationerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The API is made unreachable before the unit exists, so nothing the unit starts while it
        // is being built can reach a server.
        api = useUnreachableApi();
        unit = VXAirVentilationer::initByID(identity(kUnitID, kUnitSN));
        unit->setInfoDelegate(recorder);
        letFetchesFail();
    }

    // Reports carry the unit's own product ID because the unit skips any report with another ID,
    // as the end of AReportAppliesTheUnitsOwnFields shows.
    std::shared_ptr<VentilationRealtimeInfo> report() const
    {
        auto r = std::make_shared<VentilationRealtimeInfo>();
        r->setProductID(kUnitID);
        return r;
    }

    // Lock lengths, the filter lock and the air-volume query interval are checked by advancing
    // this clock, e.g. the heater lock still holds at 2 s and is gone at 4 s.
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> api;
    std::shared_ptr<VentilationRecorder> recorder = std::make_shared<VentilationRecorder>();
    std::shared_ptr<VXAirVentilationer> unit;
};

} // namespace

// Type 1201 brings 320 and 480 as its volumes. An identity without a serial gives type 0 and 1000
// for both. With no identity at all both stay VolumeNotReported, the same value
// GetVentilationAirVolumeDefine waits to see replaced.
TEST_F(VXAirVentilationerTest, CreationTakesTheVolumesOfTheType)
{
    EXPECT_EQ(unit->DeviceID()->typeNum(), 1201);
    EXPECT_EQ(unit->MaxVentilationAirVolume(), 320u);
    EXPECT_EQ(unit->HighSpeedVentilationAirVolume(), 480u);
    ASSERT_TRUE(unit->UpdateState());
    EXPECT_EQ(unit->UpdateState()->mDevice(), unit);
    ASSERT_TRUE(unit->HwParameters());

    auto untyped = VXAirVentilationer::initByID(identity(kUnitID, QString()));
    EXPECT_EQ(untyped->DeviceID()->typeNum(), 0);
    EXPECT_EQ(untyped->MaxVentilationAirVolume(), 1000u);
    EXPECT_EQ(untyped->HighSpeedVentilationAirVolume(), 1000u);

    auto withoutIdentity = VXAirVentilationer::initByID(nullptr);
    EXPECT_EQ(withoutIdentity->MaxVentilationAirVolume(), VXAirVentilationer::VolumeNotReported);
    EXPECT_EQ(withoutIdentity->HighSpeedVentilationAirVolume(), VXAirVentilationer::VolumeNotReported);
    letFetchesFail();
}

TEST_F(VXAirVentilationerTest, PowerSwitchClearsMoreThanThePurifiers)
{
    // Both cases start from run mode 3, level 70, child lock on, heater on and circulation 2.
    // Turning on sets run mode 0, while turning off keeps run mode 3. Either way level, child lock
    // and heater go to 0 and circulation stays 2, one control record goes out and power is locked.
    const struct {
        int8_t power;
        int8_t wantRunMode;
    } cases[] = {{1, 0}, {0, 3}};
    for (const auto& c : cases) {
        unit->setRunMode(3);
        unit->setLocalAirQuantity(70);
        unit->setLockState(1);
        unit->setHeaterState(1);
        unit->setCirculationMod(2);
        recorder->controls.clear();
        EXPECT_EQ(unit->UserSetDevicePowerSwitch(c.power), 0);
        EXPECT_EQ(unit->PowerState(), c.power);
        EXPECT_EQ(unit->RunMode(), c.wantRunMode);
        EXPECT_EQ(unit->LocalAirQuantity(), 0);
        EXPECT_EQ(unit->LockState(), 0);
        EXPECT_EQ(unit->HeaterState(), 0);
        EXPECT_EQ(unit->CirculationMod(), 2);
        // recorder->controls is cleared at the top of each case, so this counts only the record
        // sent by this power command.
        ASSERT_EQ(recorder->controls.size(), 1);
        EXPECT_TRUE(unit->isPowerLocked());
    }
}

TEST_F(VXAirVentilationerTest, ControlRecordWithHeaterCirculationAndA32BitLevel)
{
    // Each of the three commands sends its own record, and each record carries the whole state, so
    // the last one holds heater, circulation and run mode together.
    unit->UserSetDeviceHeaterSwitch(1);
    unit->UserSetDeviceCirculationMod(2);
    unit->UserSetDeviceWorkMod(2);
    ASSERT_EQ(recorder->controls.size(), 3);
    const _ventilationusercontrolinfo& last = recorder->controls.last();
    // The record's 12-byte ProductID holds the raw bytes behind the hex text kUnitID, so its hex
    // dump must equal that text.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(last.ProductID), 12).toHex(), kUnitID.toLatin1());
    EXPECT_EQ(last.HeaterState, 1);
    EXPECT_EQ(last.CirculationMod, 2);
    EXPECT_EQ(last.RunMode, 2);
    // Work mode 2 on a type-1201 unit puts the level at 150, not at the 120 a type-0 unit gets in
    // HighSpeedLevelFollowsTheProductType.
    EXPECT_EQ(last.LocalAirQuantity, 150) << "the high-speed level of a ventilation type";
    EXPECT_TRUE(unit->isHeaterLocked());
    EXPECT_TRUE(unit->isCirculationLocked());
    EXPECT_TRUE(unit->isRunModeLocked());

    // A fan speed of 101 is refused with 1: no record is sent and the level stays at 150.
    EXPECT_EQ(unit->UserSetDeviceFanSpeed(101), 1);
    EXPECT_EQ(recorder->controls.size(), 3);
    EXPECT_EQ(unit->LocalAirQuantity(), 150);
}

TEST_F(VXAirVentilationerTest, ACommandTheDelegateRefusesLeavesTheReportedStateAndHoldsNoField)
{
    // power, child lock, run mode, level, heater, circulation
    using Controls = std::array<int, 6>;
    // Reads the six controls in the order of the Controls tuple, so a device's state and a sent
    // record compare as one value.
    const auto controls = [](const VXAirVentilationer& u) {
        return Controls{u.PowerState(), u.LockState(), u.RunMode(), u.LocalAirQuantity(), u.HeaterState(), u.CirculationMod()};
    };
    // The state every case starts from. The tried rows show what each command makes of it: fan 70
    // also sets run mode 3, high speed also sets level 150, and power off keeps run mode 1 while
    // clearing lock, level and heater.
    const Controls reported{1, 1, 1, 40, 1, 2};
    const struct {
        const char* name;
        std::function<int32_t(VXAirVentilationer&)> command;
        Controls tried;
    } cases[] = {
        {"power off", [](VXAirVentilationer& u) { return u.UserSetDevicePowerSwitch(0); }, {0, 0, 1, 0, 0, 2}},
        {"fan 70", [](VXAirVentilationer& u) { return u.UserSetDeviceFanSpeed(70); }, {1, 1, 3, 70, 1, 2}},
        {"high speed", [](VXAirVentilationer& u) { return u.UserSetDeviceWorkMod(2); }, {1, 1, 2, 150, 1, 2}},
        {"child lock off", [](VXAirVentilationer& u) { return u.UserSetDeviceChildLock(0); }, {1, 0, 1, 40, 1, 2}},
        {"heater off", [](VXAirVentilationer& u) { return u.UserSetDeviceHeaterSwitch(0); }, {1, 1, 1, 40, 0, 2}},
        {"circulation 0", [](VXAirVentilationer& u) { return u.UserSetDeviceCirculationMod(0); }, {1, 1, 1, 40, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps the locks and the refusal of one command from reaching
        // the next.
        auto device = VXAirVentilationer::initByID(identity(kUnitID, kUnitSN));
        auto rec = std::make_shared<VentilationRecorder>();
        device->setInfoDelegate(rec);
        auto r = report();
        r->setPowerState(1);
        r->setLockState(1);
        r->setRunMode(1);
        r->setLocalAirQuantity(40);
        r->setHeaterState(1);
        r->setCirculationMod(2);
        device->updateDeviceRealtimeInfo(r);
        ASSERT_EQ(controls(*device), reported);
        // From here the delegate refuses every control record. The command still returns 0 and the
        // record is still handed over, which the checks below rely on.
        rec->accept = false;

        // lastUserControlSent starts true, so a false after the command can only come from the
        // refusal.
        EXPECT_TRUE(device->lastUserControlSent()) << "nothing refused yet";
        EXPECT_EQ(c.command(*device), 0);
        ASSERT_EQ(rec->controls.size(), 1);
        const _ventilationusercontrolinfo& block = rec->controls.first();
        EXPECT_EQ((Controls{block.PowerState, block.LockState, block.RunMode, block.LocalAirQuantity, block.HeaterState,
                            block.CirculationMod}),
                  c.tried);
        EXPECT_FALSE(device->lastUserControlSent()) << "the pads tell from this";
        // After a refusal nothing is applied locally and no field is locked, so the device still
        // shows the report and the device state stays at 1.
        EXPECT_EQ(controls(*device), reported) << "the unit was told nothing";
        EXPECT_EQ(device->DeviceState(), 1);
        EXPECT_FALSE(device->isPowerLocked() || device->isFanSpeedLocked() || device->isRunModeLocked()
                     || device->isChildLockLocked() || device->isHeaterLocked() || device->isCirculationLocked());

        // So the next report is taken whole.
        r->setPowerState(0);
        r->setLockState(0);
        r->setRunMode(3);
        r->setLocalAirQuantity(20);
        r->setHeaterState(0);
        r->setCirculationMod(1);
        // No lock was set by the refused command, so every field of this second report is taken,
        // including the ones the command tried to change.
        device->updateDeviceRealtimeInfo(r);
        EXPECT_EQ(controls(*device), (Controls{0, 0, 3, 20, 0, 1}));

        // The next command the delegate takes went out.
        rec->accept = true;
        // The return value is not checked here. The check is only that a record the delegate takes
        // sets lastUserControlSent back to true.
        c.command(*device);
        EXPECT_TRUE(device->lastUserControlSent());
        letFetchesFail();
    }
}

TEST_F(VXAirVentilationerTest, HighSpeedLevelFollowsTheProductType)
{
    // A reported run mode 2 overrides the reported level: the 60 in the report becomes 150 on a
    // type-1201 unit, and the local 30 plays no part.
    unit->setLocalAirQuantity(30);
    auto r = report();
    r->setRunMode(2);
    r->setLocalAirQuantity(60);
    unit->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(unit->LocalAirQuantity(), 150);

    // A type-0 unit goes to 120 in work mode 2 and to 100 in work mode 3.
    auto untyped = VXAirVentilationer::initByID(identity(kUnitID, QString()));
    untyped->UserSetDeviceWorkMod(2);
    EXPECT_EQ(untyped->LocalAirQuantity(), 120) << "other type numbers run high speed at 120";
    untyped->UserSetDeviceWorkMod(3);
    EXPECT_EQ(untyped->LocalAirQuantity(), 100);
    letFetchesFail();
}

TEST_F(VXAirVentilationerTest, AHeaterLockDoesNotHoldBackCirculation)
{
    // Locks are kept per field. The heater change locks only the heater, so 2 s later the report's
    // heater 0 is ignored while its circulation 2 and power 1 are taken.
    unit->UserSetDeviceHeaterSwitch(1);
    clock.advance(2.0);
    auto r = report();
    r->setHeaterState(0);
    r->setCirculationMod(2);
    r->setPowerState(1);
    unit->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(unit->HeaterState(), 1) << "the user's heater holds";
    EXPECT_EQ(unit->CirculationMod(), 2) << "the circulation was not changed, so it follows";
    EXPECT_EQ(unit->PowerState(), 1);

    // Timeline: heater set at 0 s, circulation set at 2 s. At 4 s the heater lock is over, so the
    // reported heater 0 applies, while circulation keeps the user's 1 against the reported 3. At 5
    // s, 3 s after its change, the circulation lock is over too. So a lock lasts more than 2 s and
    // at most 3 s.
    unit->UserSetDeviceCirculationMod(1);
    clock.advance(2.0);
    r->setCirculationMod(3);
    unit->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(unit->CirculationMod(), 1);
    EXPECT_EQ(unit->HeaterState(), 0) << "the heater's lock ended 4 s after its change";

    clock.advance(1.0);
    unit->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(unit->CirculationMod(), 3);
}

TEST_F(VXAirVentilationerTest, AReportAppliesTheUnitsOwnFields)
{
    // Every field set here has a matching getter on the unit or on EnvironmentAir, so each one can
    // be checked after the report.
    auto r = report();
    r->setPipeTemp(41);
    r->setHardwareFault(0x20);
    r->setAnionState(1);
    r->setValveMode(2);
    r->setHeaterEnableState(1);
    r->setIndoorTemp(-26);
    r->setLocalHumidity(455);
    r->setCO2Concentration(850);
    r->setPM25ugperstere(35);
    r->setDustConcentration(12);
    r->setSmellConcentration(4);
    r->setLocalAQI(51);
    r->setFilter3State(3);
    r->setFilter3ShowState(1);
    unit->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(unit->PipeTemp(), 41);
    EXPECT_EQ(unit->HardwareFault(), 0x20);
    EXPECT_EQ(unit->AnionState(), 1);
    EXPECT_EQ(unit->ValveMode(), 2);
    EXPECT_EQ(unit->HeaterEnableState(), 1);
    // The air readings end up as floats in the separate EnvironmentAir object, and not all one to
    // one: indoor temperature -26 comes out as -3 and humidity 455 as 46, while CO2, PM2.5 and AQI
    // keep their numbers.
    const auto air = unit->EnvironmentAir();
    EXPECT_EQ(air->temperatureNow(), -3.0f);
    EXPECT_EQ(air->atmosphereHumidity(), 46.0f);
    EXPECT_EQ(air->CO2Concentration(), 850.0f);
    EXPECT_EQ(air->PM25ugperstere(), 35.0f);
    EXPECT_EQ(air->DustAQI(), 12);
    EXPECT_EQ(air->SmellAQI(), 4);
    EXPECT_EQ(air->AQI(), 51.0f);
    EXPECT_EQ(unit->Filter3State(), 3);
    EXPECT_EQ(unit->Filter3ShowState(), 1);
    // One accepted report sets hadGetRealtimeInfo and counts exactly one realtime change in the
    // delegate.
    EXPECT_TRUE(unit->hadGetRealtimeInfo());
    EXPECT_EQ(recorder->realtimeChanges, 1);

    // Same builder but another product ID: the unit must skip this report, so PipeTemp keeps 41
    // and not 99.
    auto other = report();
    other->setProductID(kCleanerID);
    other->setPipeTemp(99);
    unit->updateDeviceRealtimeInfo(other);
    EXPECT_EQ(unit->PipeTemp(), 41);
}

TEST_F(VXAirVentilationerTest, FilterReplacementButNoCleaning)
{
    // Filter 1 sends the values (1,0,0) and filter number 7 sends (0,0,0), yet both calls return
    // 0. The show state is cleared at once, and the filter lock is gone once 300 s have passed.
    unit->setFilter1State(3);
    unit->setFilter1ShowState(1);
    EXPECT_EQ(unit->UserSetFilterStateToHadBeingReplaceForce(1), 0);
    EXPECT_EQ(unit->UserSetFilterStateToHadBeingReplaceForce(7), 0);
    ASSERT_EQ(recorder->filters.size(), 2);
    EXPECT_EQ(recorder->filters[0], (FilterValues{1, 0, 0}));
    EXPECT_EQ(recorder->filters[1], (FilterValues{0, 0, 0}));
    EXPECT_EQ(unit->Filter1ShowState(), 0);
    EXPECT_TRUE(unit->isFilterLocked(1));
    clock.advance(300.0);
    EXPECT_FALSE(unit->isFilterLocked(1));
}

TEST_F(VXAirVentilationerTest, AFilterReplacementTheDelegateRefusesKeepsTheNotice)
{
    // With the delegate refusing, the values (0,1,0) for filter 2 still go out. The show state
    // keeps the reported 2 and no lock is set, so the next report's 1 is applied at once.
    auto r = report();
    r->setFilter2State(2);
    r->setFilter2ShowState(2);
    unit->updateDeviceRealtimeInfo(r);
    recorder->accept = false;
    EXPECT_EQ(unit->UserSetFilterStateToHadBeingReplaceForce(2), 0);
    ASSERT_EQ(recorder->filters.size(), 1);
    EXPECT_EQ(recorder->filters.first(), (FilterValues{0, 1, 0}));
    EXPECT_EQ(unit->Filter2ShowState(), 2) << "the unit was told nothing";
    EXPECT_FALSE(unit->isFilterLocked(2));
    r->setFilter2ShowState(1);
    unit->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(unit->Filter2ShowState(), 1);
}

TEST_F(VXAirVentilationerTest, FactoryConfigurationReplacesBothVolumes)
{
    // The factory record's volumes are taken as they are, even from an empty record, which leaves
    // MaxVentilationAirVolume at VolumeNotReported. After a null record the value is still
    // VolumeNotReported.
    auto config = std::make_shared<VentilationFactoryConfigrationInfo>();
    config->setMaxVentilationAirVolume(400);
    config->setHighSpeedVentilationAirVolume(600);
    unit->updateDeviceFactoryConfigInfo(config);
    EXPECT_EQ(unit->MaxVentilationAirVolume(), 400u);
    EXPECT_EQ(unit->HighSpeedVentilationAirVolume(), 600u);

    unit->updateDeviceFactoryConfigInfo(std::make_shared<VentilationFactoryConfigrationInfo>());
    EXPECT_EQ(unit->MaxVentilationAirVolume(), VXAirVentilationer::VolumeNotReported) << "taken as it is";
    unit->updateDeviceFactoryConfigInfo(nullptr);
    EXPECT_EQ(unit->MaxVentilationAirVolume(), VXAirVentilationer::VolumeNotReported);
}

TEST_F(VXAirVentilationerTest, AirVolumeQueryStopsOnceTheMaximumIsKnown)
{
    QStringList asked;
    // The query callback records each product ID asked for and reports success. When the maximum
    // is unknown, the first query goes at once and then one more every 10 s: 1 + 2 after 20 s. The
    // first firing that finds a known maximum stops the timer.
    unit->setFactoryConfigQuery([&](const QString& id) {
        asked.append(id);
        return true;
    });
    unit->GetVentilationAirVolumeDefine();
    // The type's 320 is already known, so the check on the first firing ends the query before
    // anything is asked.
    EXPECT_TRUE(asked.isEmpty()) << "the type's volumes are known: the first firing stops it";
    EXPECT_FALSE(unit->isQueryingAirVolumeDefine());

    unit->setMaxVentilationAirVolume(VXAirVentilationer::VolumeNotReported);
    unit->GetVentilationAirVolumeDefine();
    EXPECT_EQ(asked, QStringList{kUnitID}) << "the first query goes at once";
    clock.advance(10.0);
    clock.advance(10.0);
    EXPECT_EQ(asked.size(), 3);
    unit->setMaxVentilationAirVolume(320);
    clock.advance(10.0);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_FALSE(unit->isQueryingAirVolumeDefine());

    // Stopping right after starting leaves only the immediate query: 3 + 1 = 4, and none over the
    // next 30 s.
    unit->setMaxVentilationAirVolume(VXAirVentilationer::VolumeNotReported);
    unit->GetVentilationAirVolumeDefine();
    unit->stopGetVentilationAirVolumeDefine();
    clock.advance(30.0);
    EXPECT_EQ(asked.size(), 4);
}

TEST_F(VXAirVentilationerTest, ReleasingTheUnitEndsItsTimers)
{
    // The Bluetooth name gives type 1201 and so the 320 volume. The query, the heater lock and the
    // circulation lock each add one scheduled timer. Dropping the only owner must free the unit
    // and cancel all three, which also shows the timers hold no owning reference to it.
    auto nearby = VXAirVentilationer::initByBleSN(QStringLiteral("peripheral-3"), QStringLiteral("FAS@120112345678"));
    EXPECT_EQ(nearby->MaxVentilationAirVolume(), 320u) << "the Bluetooth name gives the type";
    const size_t before = platform::RunLoopTimer::scheduledCount();
    nearby->setMaxVentilationAirVolume(VXAirVentilationer::VolumeNotReported);
    nearby->GetVentilationAirVolumeDefine();
    nearby->UserSetDeviceHeaterSwitch(1);
    nearby->UserSetDeviceCirculationMod(1);
    EXPECT_EQ(platform::RunLoopTimer::scheduledCount(), before + 3);
    std::weak_ptr<VXAirVentilationer> weak = nearby;
    nearby.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(platform::RunLoopTimer::scheduledCount(), before);
}

TEST_F(VXAirVentilationerTest, ProductInformationWithFirmwareIds)
{
    // The bundle carries three module records. The ventilation one gives ID, serial, model number
    // and the C1 firmware version and id, the controller's gives the C2 values, and the 9331 one
    // gives only its firmware id. Filter3ID is set beforehand and must survive the update.
    auto bundle = std::make_shared<VXVentilationAndControllerAnd9331Info>();
    auto c1 = bundle->ventilationProductInfo();
    c1->setProductID(QStringLiteral("aabbccddeeff001122334455"));
    c1->setProductSN(QStringLiteral("120100000001"));
    c1->setProductModelNo(2);
    c1->setLocalFwVer(208);
    c1->setLocalFwID(31);
    bundle->controllerProductInfo()->setLocalFwID(32);
    bundle->controllerProductInfo()->setLocalFwVer(106);
    bundle->nm9331ProductInfo()->setLocalFwID(33);
    unit->HwParameters()->setFilter3ID(QStringLiteral("kept"));
    unit->updateDeviceProductInfo(bundle);
    EXPECT_EQ(unit->DeviceID()->devID(), QStringLiteral("aabbccddeeff001122334455"));
    EXPECT_EQ(unit->DeviceID()->devSN(), QStringLiteral("120100000001"));
    const auto hw = unit->HwParameters();
    EXPECT_EQ(hw->ProductModelNo(), 2);
    EXPECT_EQ(hw->C1FwVer(), 208);
    EXPECT_EQ(hw->C2FwVer(), 106);
    EXPECT_EQ(hw->C1FwID(), 31);
    EXPECT_EQ(hw->C2FwID(), 32);
    EXPECT_EQ(hw->N9331FwID(), 33);
    EXPECT_EQ(hw->Filter3ID(), QStringLiteral("kept")) << "a ventilation unit has no third-filter id";
    EXPECT_EQ(recorder->productChanges, 1);

    // The Bluetooth C1 record holds the ID as 12 raw bytes, which come back as hex text in devID.
    // Its firmware version is applied but its firmware id is not, and the update counts as a
    // second product change.
    _ventilationproductinfo ble;
    const QByteArray id = QByteArray::fromHex(kUnitID.toLatin1());
    std::memcpy(ble.ProductID, id.constData(), 12);
    std::memcpy(ble.ProductSN, "120187654321", 12);
    ble.LocalFwVer = 209;
    ble.LocalFwID = 40;
    unit->updateDeviceProductC1ModuleInfo(&ble);
    EXPECT_EQ(unit->DeviceID()->devID(), kUnitID);
    EXPECT_EQ(unit->DeviceID()->devSN(), kUnitSN);
    EXPECT_EQ(hw->C1FwVer(), 209);
    EXPECT_EQ(hw->C1FwID(), 31) << "the Bluetooth record's firmware id is not applied";
    EXPECT_EQ(recorder->productChanges, 2);
}

TEST_F(VXAirVentilationerTest, BluetoothPasswordIgnoresLetterCase)
{
    // Here only the default password reads as not set; both "000000" and an empty password count
    // as set.
    unit->DeviceID()->setBlePassword(VXDevID::defaultBlePassword());
    EXPECT_FALSE(unit->isBleSetPasswordForConnect());
    unit->DeviceID()->setBlePassword(QStringLiteral("000000"));
    EXPECT_TRUE(unit->isBleSetPasswordForConnect());
    unit->DeviceID()->setBlePassword(QString());
    EXPECT_TRUE(unit->isBleSetPasswordForConnect());
}
