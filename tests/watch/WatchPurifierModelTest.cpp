// The watch's purifier model: the user's commands and their control block, the field locks
// against device reports, the report rules, and its two questions to the API server (answered
// by the in-process transport).

#include "watch/extenVextoraDevice.h"

#include "platform/foundation/Clock.h"

#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>

using platform::VirtualClock;
using qbtest::FakeUrlReply;
using qbtest::FakeUrlTransport;
using watch::extenVextoraDevice;

namespace {

const QString kDevice = QStringLiteral("0a1B2c3d4e5f60718293a4b5");
const QString kLocation = QStringLiteral("quellbreeze/location");
const QString kHistory = QStringLiteral("quellbreeze/get_chart_values");

// Implements both delegate interfaces so one object watches the model. It keeps a copy of every
// control block the model hands over and answers with `accept`. It only counts the other three
// notices.
class Recorder : public watch::DeviceInfoDelegate, public watch::DeviceAQIListShowDelegate {
public:
    bool DeviceUserCtrlChange(const std::shared_ptr<extenVextoraDevice>&, const _usercontrolinfo* info) override
    {
        // The block is appended by value into the list, so tests can read it after the command has
        // returned.
        blocks.append(*info);
        // Returning false is how a test refuses a command; the model then reports the last control
        // as not sent and keeps its own state.
        return accept;
    }
    void CleanerIDInfoChange(const std::shared_ptr<extenVextoraDevice>&) override { ++idChanges; }
    void CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>&) override { ++realtimeChanges; }
    void RefreshAQIListOfDevice(const std::shared_ptr<extenVextoraDevice>&) override { ++listRefreshes; }

    QList<_usercontrolinfo> blocks;
    // Starts true so that commands go out unless a test turns this off.
    bool accept = true;
    int idChanges = 0;
    int realtimeChanges = 0;
    int listRefreshes = 0;
};

// Every model in these tests is built from this identity: a fixed serial and name, and an id that
// defaults to the mixed-case `kDevice`.
std::shared_ptr<VXDevID> identity(const QString& id = kDevice)
{
    auto device = std::make_shared<VXDevID>();
    device->setDevID(id);
    device->setDevSN(QStringLiteral("100112345678"));
    device->setDevName(QStringLiteral("客厅"));
    return device;
}

// Builds a realtime report setting only power, run mode and fan level; every other field keeps the
// report's default.
std::shared_ptr<PurifyRealtimeInfo> report(int8_t power, int8_t mode, int32_t air, const QString& id = kDevice)
{
    auto r = std::make_shared<PurifyRealtimeInfo>();
    r->setProductID(id);
    r->setPowerState(power);
    r->setRunMode(mode);
    r->setLocalAirQuantity(air);
    return r;
}

// Orders the four control bytes as power, child lock, run mode, fan level. The `tried` tables and
// the byte checks use this order.
std::array<uint8_t, 4> controls(const _usercontrolinfo& block)
{
    return {uint8_t(block.PowerState), uint8_t(block.LockState), uint8_t(block.RunMode), uint8_t(block.LocalAirQuantity)};
}

// A model of a followed purifier whose server questions are answered by `api` (by default
// with nothing useful), with a recording delegate.
struct Fixture {
    // Time moves only when a test calls advance or one of the idle runs. The three-second locks
    // and the delivery of server replies depend on that.
    VirtualClock clock;
    // Installed while the fixture is built, before `make`, so the requests sent at creation
    // already reach this transport.
    std::shared_ptr<FakeUrlTransport> api = FakeUrlTransport::install();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<extenVextoraDevice> device;

    Fixture()
    {
        // Any request without its own reply gets "result" 0. The location question then places the
        // device nowhere, and the history question yields no points.
        api->setUnmatchedReply(FakeUrlReply::json(QJsonObject{{"result", 0}}));
    }
    // The model's requests are answered only when the clock runs, so delegates attached right
    // after `initByID` still hear those replies.
    void make(const std::shared_ptr<VXDevID>& id = identity())
    {
        device = extenVextoraDevice::initByID(id);
        device->setInfoDelegate(recorder);
        device->setAQIListDelegate(recorder);
    }
};

} // namespace

// Creation copies name, tag and history span from the identity. Weather values start at -1 and the
// device state at -1, meaning no report yet.
TEST(WatchPurifierModel, CreationAsksForTheLocationAndTheHistoryOnce)
{
    Fixture f;
    auto id = identity();
    id->setAQIListType(1);
    id->setTag(20003);
    f.make(id);
    EXPECT_EQ(f.device->DeviceID(), id);
    EXPECT_EQ(f.device->Name(), QStringLiteral("客厅"));
    EXPECT_EQ(f.device->tag(), 20003);
    EXPECT_EQ(f.device->mlastAQIType(), 1);
    EXPECT_TRUE(f.device->isRegisted());
    EXPECT_EQ(f.device->DeviceState(), -1);
    EXPECT_FALSE(f.device->hadGetRealtimeInfo());
    EXPECT_FALSE(f.device->LocationCity());
    const WeatherParameters& w = *f.device->DeviceWeather();
    EXPECT_FLOAT_EQ(w.AQI(), -1);
    EXPECT_FLOAT_EQ(w.temperatureNow(), -1);
    EXPECT_FLOAT_EQ(w.atmosphereHumidity(), -1);
    EXPECT_FLOAT_EQ(w.Ranking(), -1);
    EXPECT_EQ(w.AQIArrayType(), 1);

    // A two-minute idle run with still only two requests shows the model neither polls nor retries
    // these questions within that span.
    ASSERT_TRUE(f.clock.advanceUntilIdle(120.0));
    const auto location = f.api->requests(kLocation);
    ASSERT_EQ(location.size(), 1);
    EXPECT_EQ(location.first().method, QStringLiteral("POST"));
    // The location question is a form body holding only the product id. It is sent without any
    // cache and with a 15-second timeout.
    EXPECT_EQ(location.first().body, "productID=" + kDevice.toUtf8());
    EXPECT_EQ(location.first().request.timeoutInterval(), 15.0);
    EXPECT_EQ(location.first().request.cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    const auto history = f.api->requests(kHistory);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().method, QStringLiteral("GET"));
    // History span 1 is sent as "type_m_60", the same name `LastAQITypeStringToValue` maps back to
    // 1.
    EXPECT_EQ(history.first().param(QStringLiteral("type")), QStringLiteral("type_m_60"));
    EXPECT_EQ(history.first().param(QStringLiteral("productID")), kDevice);
    EXPECT_EQ(history.first().request.timeoutInterval(), 10.0);
    EXPECT_EQ(f.api->requests().size(), 2) << "nothing repeats them";
    EXPECT_FALSE(f.device->LocationCity()) << "the server placed it nowhere";
    EXPECT_EQ(f.recorder->realtimeChanges, 0);

    // The model holds the identity object itself (compared by pointer above), so renaming writes
    // through to it.
    f.device->setName(QStringLiteral("卧室"));
    EXPECT_EQ(id->devName(), QStringLiteral("卧室"));
}

TEST(WatchPurifierModel, ControlBlockBytes)
{
    {
    Fixture f;
    f.make();
    // Each command hands one block to the delegate. The last block therefore carries all three
    // settings together.
    EXPECT_EQ(f.device->UserSetDevicePowerSwitch(1), 0);
    EXPECT_EQ(f.device->UserSetDeviceFanSpeed(40), 0);
    EXPECT_EQ(f.device->UserSetDeviceChildLock(1), 0);
    ASSERT_EQ(f.recorder->blocks.size(), 3);
    const _usercontrolinfo& block = f.recorder->blocks.last();
    const std::array<uint8_t, 12> id{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82, 0x93, 0xa4, 0xb5};
    EXPECT_EQ(std::memcmp(block.ProductID, id.data(), id.size()), 0);
    // Mode 3 in the block comes from the fan command, which switches to the manual mode. The level
    // byte 0x28 is the 40 asked for.
    EXPECT_EQ(controls(block), (std::array<uint8_t, 4>{0x01, 0x01, 0x03, 0x28}));
    // Reading raw bytes pins the layout: the id fills offsets 0 to 11, and the fan level sits at
    // offset 15 with no padding before it.
    const auto bytes = reinterpret_cast<const uint8_t*>(&block);
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[1], 0x1b);
    EXPECT_EQ(bytes[15], 0x28);
    }

    // No usable id: twelve zero bytes.
    auto noID = identity(QStringLiteral("7"));
    Fixture g;
    g.make(noID);
    // Reads the block straight from the model; no command is needed to see its id bytes.
    const auto empty = g.device->getDeviceUserControlState();
    for (uint8_t b : empty->ProductID)
        EXPECT_EQ(b, 0);
}

TEST(WatchPurifierModel, UserSettersAndTheirRules)
{
    struct Case {
        const char* name;
        int8_t power, mode, air;                                // before
        std::function<int32_t(extenVextoraDevice&)> command;
        int32_t result;
        int8_t expectPower, expectMode, expectAir;
        bool sent;
    };
    // A power-off keeps the mode and zeroes the level. Power-on from off returns to mode 0 with
    // the level kept. A fan level above 100 returns 1 and sends nothing. Mode 2 forces 120, and
    // mode 0 after it caps the level at 100.
    const Case cases[] = {
        {"power off", 1, 3, 50, [](extenVextoraDevice& d) { return d.UserSetDevicePowerSwitch(0); }, 0, 0, 3, 0, true},
        {"power on from off", 0, 3, 50, [](extenVextoraDevice& d) { return d.UserSetDevicePowerSwitch(1); }, 0, 1, 0, 50, true},
        {"fan 101 refused", 1, 0, 50, [](extenVextoraDevice& d) { return d.UserSetDeviceFanSpeed(101); }, 1, 1, 0, 50, false},
        {"fan 100", 1, 0, 50, [](extenVextoraDevice& d) { return d.UserSetDeviceFanSpeed(100); }, 0, 1, 3, 100, true},
        {"fan 0", 1, 0, 50, [](extenVextoraDevice& d) { return d.UserSetDeviceFanSpeed(0); }, 0, 1, 3, 0, true},
        {"high speed", 1, 0, 50, [](extenVextoraDevice& d) { return d.UserSetDeviceWorkMod(2); }, 0, 1, 2, 120, true},
        {"auto after high speed", 1, 2, 120, [](extenVextoraDevice& d) { return d.UserSetDeviceWorkMod(0); }, 0, 1, 0, 100, true},
        {"sleep keeps the level", 1, 0, 50, [](extenVextoraDevice& d) { return d.UserSetDeviceWorkMod(1); }, 0, 1, 1, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.make();
        // The setters place the model in the "before" state directly, without going through a
        // command or a delegate.
        f.device->setPowerState(c.power);
        f.device->setRunMode(c.mode);
        f.device->setLocalAirQuantity(c.air);
        EXPECT_EQ(c.command(*f.device), c.result);
        EXPECT_EQ(f.device->PowerState(), c.expectPower);
        EXPECT_EQ(f.device->RunMode(), c.expectMode);
        EXPECT_EQ(f.device->LocalAirQuantity(), c.expectAir);
        ASSERT_EQ(f.recorder->blocks.size(), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(f.recorder->blocks.first().PowerState, c.expectPower);
            EXPECT_EQ(f.recorder->blocks.first().LocalAirQuantity, c.expectAir);
        }
        // Only a fan command that actually went out sets the fan lock. The name prefix picks those
        // cases, and the refused "fan 101" expects none.
        EXPECT_EQ(f.device->isFanSpeedLocked(), c.sent && QByteArray(c.name).startsWith("fan"));
    }
}

TEST(WatchPurifierModel, LocksHoldTheirFieldForThreeSeconds)
{
    Fixture f;
    f.make();
    // The power command locks only the power field; run mode stays free, as the next check shows.
    f.device->UserSetDevicePowerSwitch(0);
    EXPECT_TRUE(f.device->isPowerLocked());
    EXPECT_FALSE(f.device->isRunModeLocked());
    // At 2.9 seconds the lock still holds. The report's other fields are taken, but its power is
    // not. The device state also stays -1, so the state follows the applied power rather than the
    // report.
    f.clock.advance(2.9);
    auto r = report(1, 1, 30);
    r->setLockState(1);
    r->setLocalAQI(55);
    r->setFilter2State(3);
    f.device->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(f.device->PowerState(), 0) << "held by the lock";
    EXPECT_EQ(f.device->DeviceState(), -1);
    EXPECT_EQ(f.device->LockState(), 1);
    EXPECT_EQ(f.device->RunMode(), 1);
    EXPECT_EQ(f.device->LocalAirQuantity(), 30);
    EXPECT_FLOAT_EQ(f.device->DeviceWeather()->AQI(), 55);
    EXPECT_EQ(f.device->Filter2State(), 3);
    EXPECT_TRUE(f.device->hadGetRealtimeInfo());
    EXPECT_EQ(f.recorder->realtimeChanges, 1);
    // Now 3.1 seconds have passed, beyond the three-second hold. The same report then sets power 1
    // and device state 1.
    f.clock.advance(0.2);
    EXPECT_FALSE(f.device->isPowerLocked());
    f.device->updateDeviceRealtimeInfo(r);
    EXPECT_EQ(f.device->PowerState(), 1);
    EXPECT_EQ(f.device->DeviceState(), 1);

    // While the fan lock holds the reported level is not taken, but the mode rule still
    // applies to the model's own level.
    f.device->UserSetDeviceFanSpeed(60);
    // The model's own level is 60. The report's level 70 is ignored under the fan lock, but its
    // mode 2 is applied, and mode 2 raises the level to 120.
    f.device->updateDeviceRealtimeInfo(report(1, 2, 70));
    EXPECT_EQ(f.device->RunMode(), 2);
    EXPECT_EQ(f.device->LocalAirQuantity(), 120);
}

TEST(WatchPurifierModel, ACommandTheDelegateRefusesLeavesTheReportedStateAndHoldsNoField)
{
    const struct {
        const char* name;
        std::function<int32_t(extenVextoraDevice&)> command;
        std::array<uint8_t, 4> tried; // power, child lock, mode, air of the refused block
    } cases[] = {
        {"power off", [](extenVextoraDevice& d) { return d.UserSetDevicePowerSwitch(0); }, {0, 1, 1, 0}},
        {"fan 70", [](extenVextoraDevice& d) { return d.UserSetDeviceFanSpeed(70); }, {1, 1, 3, 70}},
        {"high speed", [](extenVextoraDevice& d) { return d.UserSetDeviceWorkMod(2); }, {1, 1, 2, 120}},
        {"child lock off", [](extenVextoraDevice& d) { return d.UserSetDeviceChildLock(0); }, {1, 0, 1, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.make();
        auto reported = report(1, 1, 40);
        reported->setLockState(1);
        f.device->updateDeviceRealtimeInfo(reported);
        // Refusal is turned on only after the first report, so that report is applied normally and
        // defines the state checked below.
        f.recorder->accept = false;

        EXPECT_TRUE(f.device->lastUserControlSent()) << "nothing refused yet";
        // A refused command still returns 0. The refusal shows only through `lastUserControlSent`
        // and the unchanged fields.
        EXPECT_EQ(c.command(*f.device), 0);
        ASSERT_EQ(f.recorder->blocks.size(), 1);
        EXPECT_EQ(controls(f.recorder->blocks.first()), c.tried);
        EXPECT_FALSE(f.device->lastUserControlSent()) << "the page tells the user from this";
        EXPECT_EQ(f.device->PowerState(), 1) << "the purifier was told nothing";
        EXPECT_EQ(f.device->LockState(), 1);
        EXPECT_EQ(f.device->RunMode(), 1);
        EXPECT_EQ(f.device->LocalAirQuantity(), 40);
        EXPECT_EQ(f.device->DeviceState(), 1);
        EXPECT_FALSE(f.device->isPowerLocked() || f.device->isFanSpeedLocked() || f.device->isRunModeLocked()
                     || f.device->isChildLockLocked());

        // So the next report is taken whole.
        f.device->updateDeviceRealtimeInfo(report(0, 3, 20));
        EXPECT_EQ(f.device->PowerState(), 0);
        EXPECT_EQ(f.device->RunMode(), 3);
        EXPECT_EQ(f.device->LocalAirQuantity(), 20);

        // The next command the delegate takes went out.
        f.recorder->accept = true;
        // Whatever the refused command was, accepting the repeat clears the not-sent flag.
        c.command(*f.device);
        EXPECT_TRUE(f.device->lastUserControlSent());
    }
}

TEST(WatchPurifierModel, ReportRules)
{
    // One model takes all the reports in turn, so each case starts from the state the previous
    // report left.
    Fixture f;
    f.make();
    const struct {
        int8_t power, mode;
        int32_t air;
        int8_t expectAir;
        int32_t expectState;
    } cases[] = {
        {1, 2, 80, 120, 1},
        {1, 0, 120, 100, 1},
        {0, 3, 45, 45, 0},
        {1, 3, 0x1ff, -1, 1}, // the low 8 bits, signed
    };
    // Mode 2 forces level 120 and mode 0 caps 120 to 100. Power 0 gives device state 0. 0x1ff
    // keeps its low byte 0xff, which reads as -1 signed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.air);
        f.device->updateDeviceRealtimeInfo(report(c.power, c.mode, c.air));
        EXPECT_EQ(f.device->LocalAirQuantity(), c.expectAir);
        EXPECT_EQ(f.device->DeviceState(), c.expectState);
    }

    auto air = report(1, 0, 10, kDevice.toUpper());
    // Temperature and humidity arrive in tenths: 255 becomes 25.5 degrees and 453 becomes 45.3
    // percent.
    air->setLocalTemp(255);
    air->setLocalHumidity(453);
    f.device->updateDeviceRealtimeInfo(air);
    EXPECT_FLOAT_EQ(f.device->DeviceWeather()->temperatureNow(), 25.5f) << "a report whose id differs in case is applied";
    EXPECT_FLOAT_EQ(f.device->DeviceWeather()->atmosphereHumidity(), 45.3f);

    const int before = f.recorder->realtimeChanges;
    // A report for another id and a null report are both dropped without a notice, so the level
    // stays at the 10 set just before.
    f.device->updateDeviceRealtimeInfo(report(0, 0, 99, QStringLiteral("ffffffffffffffffffffffff")));
    f.device->updateDeviceRealtimeInfo(nullptr);
    EXPECT_EQ(f.recorder->realtimeChanges, before);
    EXPECT_EQ(f.device->LocalAirQuantity(), 10);
}

TEST(WatchPurifierModel, HistoryReplies)
{
    Fixture f;
    // The reply names the device in lower case and is still matched. Of its four values, the -1
    // and the one without a status are dropped.
    const QJsonObject reply{
        {"productID", kDevice.toLower()},
        {"type", "type_m_10"},
        {"endTime", "15-06-01 14:30:00"},
        {"timeInterval", 600000},
        {"values", QJsonArray{QJsonObject{{"aqi", 40}, {"status", 1}}, QJsonObject{{"aqi", 50}, {"status", 1}},
                              QJsonObject{{"aqi", -1}, {"status", 1}}, QJsonObject{{"aqi", 60}}}},
    };
    // Registered before `make` so the history request sent at creation gets this reply.
    f.api->on(QStringLiteral("GET"), kHistory, FakeUrlReply::json(reply));
    f.make();
    ASSERT_TRUE(f.clock.runUntilIdle());
    EXPECT_EQ(f.recorder->listRefreshes, 1);
    const AQITimeNodeListPtr nodes = f.device->DeviceWeather()->lastAQIArray();
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 2) << "no -1 value, no point without a state";
    const QDateTime end(QDate(2015, 6, 1), QTime(14, 30), Qt::LocalTime);
    // The first value belongs to the end time and each next one is one interval earlier: 600000 ms
    // is 600 seconds. The list is then stored oldest first, so 50 comes before 40.
    EXPECT_EQ(nodes->at(0).ndate(), end.addSecs(-600));
    EXPECT_EQ(nodes->at(0).aqivalue(), 50);
    EXPECT_EQ(nodes->at(1).ndate(), end);
    EXPECT_EQ(nodes->at(1).aqivalue(), 40);

    // Another span: the identity follows, the list is cleared and asked again.
    QJsonObject allMissing = reply;
    allMissing.insert("type", "type_h_24");
    allMissing.insert("values", QJsonArray{QJsonObject{{"aqi", -1}, {"status", 1}}});
    f.api->on(QStringLiteral("GET"), kHistory, FakeUrlReply::json(allMissing));
    // Asking for span 2 writes the span into the identity and sends one identity notice. It clears
    // the stored list at once, before any reply arrives.
    f.device->GetLastAQIValueFromNetWorkServer(2);
    EXPECT_EQ(f.recorder->idChanges, 1);
    EXPECT_EQ(f.device->DeviceID()->AQIListType(), 2);
    EXPECT_FALSE(f.device->DeviceWeather()->lastAQIArray());
    ASSERT_TRUE(f.clock.runUntilIdle());
    EXPECT_EQ(f.api->requests(kHistory).last().param(QStringLiteral("type")), QStringLiteral("type_h_24"));
    EXPECT_EQ(f.recorder->listRefreshes, 2) << "noticed also without usable values";
    EXPECT_EQ(f.device->mlastAQIType(), 2);

    // A value list of only missing points keeps the list there was.
    f.api->on(QStringLiteral("GET"), kHistory, FakeUrlReply::json(reply));
    // A span the model does not know keeps the identity's span. The type the reply names still
    // sets `mlastAQIType`, here 0 for "type_m_10".
    f.device->GetLastAQIValueFromNetWorkServer(7); // keeps the span
    ASSERT_TRUE(f.clock.runUntilIdle());
    ASSERT_TRUE(f.device->DeviceWeather()->lastAQIArray());
    EXPECT_EQ(f.device->mlastAQIType(), 0) << "the reply names its span";
    f.api->on(QStringLiteral("GET"), kHistory, FakeUrlReply::json(allMissing));
    f.device->GetLastAQIValueFromNetWorkServer(0);
    ASSERT_TRUE(f.clock.runUntilIdle());
    // A reply with only missing points leaves the two nodes from the reply before in place.
    EXPECT_EQ(f.device->DeviceWeather()->lastAQIArray()->size(), 2);

    // Another device's history, and an unknown span name (case matters).
    QJsonObject other = reply;
    other.insert("productID", "ffffffffffffffffffffffff");
    f.api->on(QStringLiteral("GET"), kHistory, FakeUrlReply::json(other));
    f.device->GetLastAQIValueFromNetWorkServer(1);
    ASSERT_TRUE(f.clock.runUntilIdle());
    // The refresh count stays at 4, so a reply naming another device's id brings no list notice.
    EXPECT_EQ(f.recorder->listRefreshes, 4);
    EXPECT_EQ(extenVextoraDevice::LastAQITypeStringToValue(QStringLiteral("TYPE_M_10")), -1);
    EXPECT_EQ(extenVextoraDevice::LastAQITypeStringToValue(QStringLiteral("type_m_60")), 1);
    // Unknown span numbers map to "unknow type". `CountForType` gives 24 points for span 2.
    EXPECT_EQ(extenVextoraDevice::LastAQITypeToString(5), QStringLiteral("unknow type"));
    EXPECT_EQ(extenVextoraDevice::CountForType(2), 24);
    // An end time with a one-digit seconds field does not parse.
    EXPECT_FALSE(extenVextoraDevice::DateFormEndtimeStr(QStringLiteral("15-06-01 14:30:0")).isValid());
}

TEST(WatchPurifierModel, LocationCityAndItsRanking)
{
    {
    Fixture f;
    // "result" 1 with a city the database knows sets the location city, and that sends one
    // realtime notice.
    f.api->on(QStringLiteral("POST"), kLocation, FakeUrlReply::json(QJsonObject{{"result", 1}, {"city", "北京"}}));
    // These replies answer the requests of the city's own fetcher, which asks for weather, the
    // pm25 value and ranking, and positions.
    f.api->on(QStringLiteral("GET"), QStringLiteral("weather/get"), FakeUrlReply::json(QJsonObject{{"woeid", "20110000"}, {"todayTem", 21}}));
    f.api->on(QStringLiteral("GET"), QStringLiteral("pm25/pm25"), FakeUrlReply::json(QJsonObject{{"result", 1}, {"aqi", 88}, {"ranking", 33}}));
    f.api->on(QStringLiteral("GET"), QStringLiteral("pm25/get_positions"), FakeUrlReply::json(QJsonArray{}));
    f.make();
    ASSERT_TRUE(f.clock.runUntilIdle());
    ASSERT_TRUE(f.device->LocationCity());
    EXPECT_EQ(f.device->LocationCity()->Name(), QStringLiteral("北京"));
    EXPECT_EQ(f.recorder->realtimeChanges, 1);

    // Once the city's fetcher has its record, reports bring its ranking.
    ASSERT_TRUE(f.clock.advanceUntilIdle(8.0));
    ASSERT_TRUE(f.device->LocationCity()->Weather());
    f.device->updateDeviceRealtimeInfo(report(1, 0, 20));
    EXPECT_FLOAT_EQ(f.device->DeviceWeather()->Ranking(), 33);
    }

    // A city the database does not know, or "result" 0: no location, no notice.
    for (const QJsonObject& body : {QJsonObject{{"result", 1}, {"city", "火星"}}, QJsonObject{{"result", 0}, {"city", "上海"}}}) {
        Fixture g;
        g.api->on(QStringLiteral("POST"), kLocation, FakeUrlReply::json(body));
        g.make();
        ASSERT_TRUE(g.clock.runUntilIdle());
        EXPECT_FALSE(g.device->LocationCity());
        EXPECT_EQ(g.recorder->realtimeChanges, 0);
    }
}
