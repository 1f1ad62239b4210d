// The device models and version states against the running API stand-in: what they ask
// (method, query, body) and how the replies land.
#include "tests/DeviceModule/DeviceModelTestSupport.h"

#include "weather/AQITimeNode.h"
#include "DeviceModule/VXCleanerVersionState.h"
#include "DeviceModule/VXVentilationerVersionState.h"

#include "platform/foundation/URLConnection.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUrlQuery>

using namespace devicetest;
using platform::URLConnection;

namespace {

// Request paths handed to the stub's setReply, requests and waitForRequests. The version path
// keeps its trailing slash.
const QString kLocation = QStringLiteral("quellbreeze/location");
const QString kChart = QStringLiteral("quellbreeze/get_chart_values");
const QString kFilter = QStringLiteral("quellbreeze/filterDisplay");
const QString kUpgrade = QStringLiteral("quellbreeze/upgrade");
const QString kVersions = QStringLiteral("version_query/");

using Params = QList<QPair<QString, QString>>;

// Each test runs its own stub server, started in SetUp. Replies not set with setReply come from
// the stub's defaults: ten-minute history, an hour of sixty points, shown filter notices, and
// version figures several tests rely on.
class DeviceModelIntegration : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test when the stub cannot start, before any device is made.
    void SetUp() override { ASSERT_TRUE(stub.start()); }

    // A location reply that makes no city, so that no city fetcher keeps asking.
    void noLocationCity()
    {
        // A reply stays in force until clearReplies, which is why tests that clear replies set
        // this one again.
        stub.setReply(kLocation, {}, 200, QJsonObject{{QStringLiteral("result"), 0}});
    }

    // Waits up to 15 s until no URLConnection is in flight. Loops call it at the end of a case, so
    // that one device's fetches do not land in the next case's counts or replies.
    bool settled() { return qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000); }

    // initByID starts the location, filter and history fetches itself: three requests, as
    // ADeviceMetOverBluetoothAsksNothing counts. The tests rely on the delegates being set here
    // before any reply is handled.
    std::shared_ptr<VXSuperCleaner> followedCleaner(const QString& id = kCleanerID, const QString& sn = kCleanerSN)
    {
        auto cleaner = VXSuperCleaner::initByID(identity(id, sn));
        cleaner->setInfoDelegate(recorder);
        cleaner->setAQIListDelegate(recorder);
        return cleaner;
    }

    // QJsonValue::Undefined for type, endTime or interval leaves that key out, which is how
    // missing keys are tested.
    static QJsonObject chart(const QString& id, const QJsonValue& type, const QJsonValue& endTime, const QJsonValue& interval,
                             const QJsonArray& values)
    {
        QJsonObject reply{{QStringLiteral("productID"), id}, {QStringLiteral("values"), values}};
        if (!type.isUndefined())
            reply.insert(QStringLiteral("type"), type);
        if (!endTime.isUndefined())
            reply.insert(QStringLiteral("endTime"), endTime);
        if (!interval.isUndefined())
            reply.insert(QStringLiteral("timeInterval"), interval);
        return reply;
    }

    // One recorder is shared by every followedCleaner device of a test, so its counters add up
    // across devices.
    qbtest::ApiStubFixture stub;
    std::shared_ptr<CleanerRecorder> recorder = std::make_shared<CleanerRecorder>();
};

} // namespace

// A followed purifier makes exactly one location POST, one filter GET and one history GET on its
// own. The wait needs all three results before the requests are checked.
TEST_F(DeviceModelIntegration, AFollowedPurifierAsksForLocationFilterNoticesAndHistory)
{
    stub.setReply(kLocation, {}, 200, QJsonObject{{QStringLiteral("result"), 1}, {QStringLiteral("city"), QStringLiteral("杭州")}});
    auto cleaner = followedCleaner();
    ASSERT_TRUE(qbtest::waitUntil([&] {
        // filterDisplayFlag starts at -1 and changes only when a filter reply is taken, so != -1
        // marks that reply as handled.
        return cleaner->LocationCity() && cleaner->filterDisplayFlag() != -1 && recorder->listRefreshes == 1;
    }, 15000));

    const auto location = stub.requests(kLocation);
    ASSERT_EQ(location.size(), 1);
    EXPECT_EQ(location[0].method, QStringLiteral("POST"));
    // The location request is form-encoded in the body, with nothing in the query.
    EXPECT_EQ(location[0].body, QStringLiteral("productID=") + kCleanerID);
    EXPECT_TRUE(location[0].query.isEmpty());

    const auto filter = stub.requests(kFilter);
    ASSERT_EQ(filter.size(), 1);
    EXPECT_EQ(filter[0].method, QStringLiteral("GET"));
    EXPECT_EQ(filter[0].params, (Params{{QStringLiteral("sn"), kCleanerSN}}));
    EXPECT_TRUE(filter[0].body.isEmpty());

    const auto history = stub.requests(kChart);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].method, QStringLiteral("GET"));
    // With no span selected, the purifier asks for type_m_10 (span 0). Params compare in order,
    // type before productID.
    EXPECT_EQ(history[0].params, (Params{{QStringLiteral("type"), QStringLiteral("type_m_10")},
                                         {QStringLiteral("productID"), kCleanerID}}));

    EXPECT_EQ(cleaner->LocationCity()->Name(), QStringLiteral("杭州"));
    EXPECT_GE(recorder->realtimeChanges, 1) << "the location city counts as a live-state change";
    EXPECT_EQ(cleaner->filterDisplayFlag(), 1) << "the stand-in shows filter notices for type 1001";
    EXPECT_TRUE(cleaner->ShowFilterNotification());

    // The stand-in's ten points, newest first in the reply, oldest first here, a minute apart;
    // points without an AQI are left out.
    const auto nodes = cleaner->EnvironmentAir()->lastAQIArray();
    ASSERT_TRUE(nodes);
    ASSERT_FALSE(nodes->isEmpty());
    // At most ten, because points without an AQI are dropped.
    EXPECT_LE(nodes->size(), 10);
    for (qsizetype i = 1; i < nodes->size(); ++i) {
        // Each pair must be a positive whole number of minutes apart, so the list runs oldest
        // first.
        const qint64 gap = nodes->at(i - 1).ndate().secsTo(nodes->at(i).ndate());
        EXPECT_GT(gap, 0);
        EXPECT_EQ(gap % 60, 0);
    }
    // The newest node sits at the reply's end time, which the stub puts within two minutes of now.
    EXPECT_LE(std::llabs(nodes->last().ndate().secsTo(QDateTime::currentDateTime())), 120);
    for (const AQITimeNode& node : *nodes) {
        EXPECT_GE(node.temperature(), 15.0f);
        EXPECT_LT(node.temperature(), 29.0f);
    }

    // A live-state report now copies the location city's ranking.
    auto r = std::make_shared<PurifyRealtimeInfo>();
    r->setProductID(kCleanerID);
    cleaner->updateDeviceRealtimeInfo(r);
    // A report carrying only the product ID is enough: the ranking checked comes from the location
    // city's weather, not from the report.
    EXPECT_EQ(cleaner->EnvironmentAir()->Ranking(), cleaner->LocationCity()->Weather()->Ranking());
}

// Each case makes a new purifier with its own recorder and compares span and node times against
// the end time. In the first case the reply holds three points, newest first. Index 0 (AQI 50)
// sits at the end. Index 1 is dropped for lacking an AQI. Index 2 (AQI 70) sits 2 × 60000 ms = 120
// s earlier. Reversed, this gives {-120, 70}, {0, 50}.
TEST_F(DeviceModelIntegration, ChartRepliesBecomeNodesOldestFirst)
{
    // Must match the endTime text in the replies below, read as local time.
    const QDateTime end(QDate(2026, 6, 1), QTime(8, 30), Qt::LocalTime);
    // Temperature 235 and humidity 455 are tenths. The second point has no AQI and is dropped. The
    // third is kept with status 0, since only a missing status drops a point.
    const QJsonArray three{
        QJsonObject{{QStringLiteral("aqi"), 50}, {QStringLiteral("status"), 1}, {QStringLiteral("wind"), 30},
                    {QStringLiteral("temperature"), 235}, {QStringLiteral("humidity"), 455}},
        QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("wind"), 40}},
        QJsonObject{{QStringLiteral("aqi"), 70}, {QStringLiteral("status"), 0}},
    };
    struct Case {
        const char* what;
        QJsonObject reply;
        QList<QPair<qint64, int64_t>> nodes; // seconds from the end time, AQI
        // Expected lastAQIType: type_m_10 gives 0, type_m_60 gives 1, and a missing type leaves 0.
        int32_t span;
    };
    // The first case sends the ID in upper case, so the ID match ignores case. In the second, 1999
    // ms is cut to 1 s, putting index 2 at -2 s. In the third, no interval puts both nodes at the
    // end. In the fourth, the first point lacks a status; the second keeps index 1 and lands 60 s
    // before the end.
    const QList<Case> cases{
        {"a minute apart, the point without AQI left out",
         chart(kCleanerID.toUpper(), QStringLiteral("type_m_10"), QStringLiteral("26-06-01 08:30:00"), 60000, three),
         {{-120, 70}, {0, 50}}, 0},
        {"1999 ms counts as one second",
         chart(kCleanerID, QStringLiteral("type_m_60"), QStringLiteral("26-06-01 08:30:00"), 1999, three),
         {{-2, 70}, {0, 50}}, 1},
        {"no interval puts every point at the end",
         chart(kCleanerID, QJsonValue::Undefined, QStringLiteral("26-06-01 08:30:00"), QJsonValue::Undefined, three),
         {{0, 70}, {0, 50}}, 0},
        {"a point without status is left out too",
         chart(kCleanerID, QStringLiteral("type_m_10"), QStringLiteral("26-06-01 08:30:00"), 60000,
               QJsonArray{QJsonObject{{QStringLiteral("aqi"), 9}}, QJsonObject{{QStringLiteral("aqi"), 8}, {QStringLiteral("status"), 1}}}),
         {{-60, 8}}, 0},
    };
    // Set once before the loop; this test never clears replies, so it holds for every case.
    noLocationCity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the previous case's history reply before the new device asks.
        stub.setReply(kChart, {}, 200, c.reply);
        auto rec = std::make_shared<CleanerRecorder>();
        auto cleaner = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        cleaner->setAQIListDelegate(rec);
        // Waits on this case's recorder only; the previous device was settled before the loop went
        // on.
        ASSERT_TRUE(qbtest::waitUntil([&] { return rec->listRefreshes == 1; }, 15000));
        EXPECT_EQ(cleaner->lastAQIType(), c.span);
        EXPECT_EQ(cleaner->EnvironmentAir()->AQIArrayType(), c.span);
        const auto nodes = cleaner->EnvironmentAir()->lastAQIArray();
        ASSERT_TRUE(nodes);
        ASSERT_EQ(nodes->size(), c.nodes.size());
        for (qsizetype i = 0; i < nodes->size(); ++i) {
            EXPECT_EQ(end.secsTo(nodes->at(i).ndate()), c.nodes[i].first) << "node " << i;
            EXPECT_EQ(nodes->at(i).aqivalue(), c.nodes[i].second) << "node " << i;
        }
        // Lets this device's remaining fetches finish before the next case swaps the reply.
        ASSERT_TRUE(settled());
    }

    // The values of a point: wind, and temperature and humidity in tenths.
    stub.setReply(kChart, {}, 200, chart(kCleanerID, QStringLiteral("type_m_10"), QStringLiteral("26-06-01 08:30:00"), 60000, three));
    auto cleaner = followedCleaner();
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->listRefreshes == 1; }, 15000));
    // The last node is the newest, the reply's first point.
    const AQITimeNode newest = cleaner->EnvironmentAir()->lastAQIArray()->last();
    EXPECT_EQ(newest.devState(), 1);
    EXPECT_EQ(newest.windvalue(), 30);
    EXPECT_FLOAT_EQ(newest.temperature(), 23.5f);
    EXPECT_FLOAT_EQ(newest.humidify(), 45.5f);
    EXPECT_EQ(recorder->idChanges, 0) << "a reply's span is not saved in the identity";
    ASSERT_TRUE(settled());
}

// Replies for another device, with no device ID, or with no end time change nothing: no refresh
// call, no history list, and the span stays 0.
TEST_F(DeviceModelIntegration, ChartRepliesThatAreDropped)
{
    const QJsonArray one{QJsonObject{{QStringLiteral("aqi"), 50}, {QStringLiteral("status"), 1}}};
    struct Case {
        const char* what;
        QJsonObject reply;
    };
    const QList<Case> cases{
        {"another device", chart(QStringLiteral("ffffffffffffffffffffffff"), QStringLiteral("type_h_24"), QStringLiteral("26-06-01 08:30:00"), 60000, one)},
        {"no device id", QJsonObject{{QStringLiteral("type"), QStringLiteral("type_h_24")}, {QStringLiteral("endTime"), QStringLiteral("26-06-01 08:30:00")}, {QStringLiteral("values"), one}}},
        {"no end time", chart(kCleanerID, QStringLiteral("type_h_24"), QJsonValue::Undefined, 60000, one)},
    };
    noLocationCity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // clearReplies also drops the location reply, so it is set again for each device.
        stub.clearReplies();
        noLocationCity();
        stub.setReply(kChart, {}, 200, c.reply);
        auto rec = std::make_shared<CleanerRecorder>();
        auto cleaner = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        cleaner->setAQIListDelegate(rec);
        // No refresh is expected, so there is nothing to wait for. Settling until no connection is
        // active is what gives the zero counts meaning.
        ASSERT_TRUE(settled());
        EXPECT_EQ(rec->listRefreshes, 0);
        EXPECT_FALSE(cleaner->EnvironmentAir()->lastAQIArray());
        EXPECT_EQ(cleaner->lastAQIType(), 0) << "not even the span is taken";
    }
}

// An unknown type gives span -1 on the device and its air record, while the identity keeps 0.
// Selecting span 1 then sets all three to 1.
TEST_F(DeviceModelIntegration, AnUnknownSpanIsSetRightByTheNextSelection)
{
    noLocationCity();
    const QJsonArray one{QJsonObject{{QStringLiteral("aqi"), 50}, {QStringLiteral("status"), 1}}};
    // Both the type and the end time are unreadable.
    stub.setReply(kChart, {}, 200, chart(kCleanerID, QStringLiteral("type_x"), QStringLiteral("bad end time text"), 60000, one));
    auto cleaner = followedCleaner();
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->listRefreshes == 1; }, 15000));
    EXPECT_EQ(cleaner->lastAQIType(), -1);
    EXPECT_EQ(cleaner->EnvironmentAir()->AQIArrayType(), -1);
    EXPECT_EQ(cleaner->DeviceID()->AQIListType(), 0);
    const auto nodes = cleaner->EnvironmentAir()->lastAQIArray();
    ASSERT_TRUE(nodes);
    // With one point, the first node is also the newest.
    EXPECT_LE(std::llabs(nodes->first().ndate().secsTo(QDateTime::currentDateTime())), 60)
        << "an end time that does not parse counts as now";

    // Back to the stub's default history, which the hour fetch below receives.
    stub.clearReplies();
    noLocationCity();
    // The selection applies before the call returns, so the checks right after need no wait. Only
    // the refresh from the new fetch is awaited.
    cleaner->GetLastAQIValueFromNetWorkServer(1);
    EXPECT_EQ(cleaner->lastAQIType(), 1);
    EXPECT_EQ(cleaner->EnvironmentAir()->AQIArrayType(), 1);
    EXPECT_EQ(cleaner->DeviceID()->AQIListType(), 1);
    EXPECT_FALSE(cleaner->EnvironmentAir()->lastAQIArray()) << "a new span clears the old history";
    // A selected span is saved in the identity, hence one identity change, unlike a span taken
    // from a reply.
    EXPECT_EQ(recorder->idChanges, 1);
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->listRefreshes == 2; }, 15000));
    EXPECT_EQ(stub.requests(kChart).last().param(QStringLiteral("type")), QStringLiteral("type_m_60"));
    const auto hour = cleaner->EnvironmentAir()->lastAQIArray();
    ASSERT_TRUE(hour);
    // More than ten shows that the hour reply, not the ten-minute one, was taken.
    EXPECT_GT(hour->size(), 10);
    EXPECT_LE(hour->size(), 60) << "the stand-in's hour has 60 points, some without an AQI";
    ASSERT_TRUE(settled());
}

// Asking again for the current span, or for an out-of-range one, fetches anew but keeps the list
// and the identity. Only a different span clears and saves.
TEST_F(DeviceModelIntegration, SelectingTheSameSpanAgainFetchesWithoutClearing)
{
    noLocationCity();
    auto cleaner = followedCleaner();
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->listRefreshes == 1; }, 15000));
    const auto before = cleaner->EnvironmentAir()->lastAQIArray();
    ASSERT_TRUE(before);

    cleaner->GetLastAQIValueFromNetWorkServer(0);
    // The same list object is still held after the repeat request.
    EXPECT_EQ(cleaner->EnvironmentAir()->lastAQIArray(), before);
    cleaner->GetLastAQIValueFromNetWorkServer(7); // out of range: the current span again
    EXPECT_EQ(recorder->idChanges, 0);
    // The first fetch plus two repeats gives three refreshes and three type_m_10 requests.
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->listRefreshes == 3; }, 15000));
    const auto requests = stub.requests(kChart);
    ASSERT_EQ(requests.size(), 3);
    for (const auto& r : requests)
        EXPECT_EQ(r.param(QStringLiteral("type")), QStringLiteral("type_m_10"));

    cleaner->GetLastAQIValueFromNetWorkServer(2);
    EXPECT_EQ(recorder->idChanges, 1);
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->listRefreshes == 4; }, 15000));
    const auto day = cleaner->EnvironmentAir()->lastAQIArray();
    ASSERT_TRUE(day && !day->isEmpty());
    // For a day span the points are whole hours apart, checked from first to last.
    EXPECT_EQ(day->first().ndate().secsTo(day->last().ndate()) % 3600, 0) << "a day's points are an hour apart";
    ASSERT_TRUE(settled());
}

// Devices made from a Bluetooth identifier and serial send nothing, even when every fetch is
// called on them directly.
TEST_F(DeviceModelIntegration, ADeviceMetOverBluetoothAsksNothing)
{
    auto nearby = VXSuperCleaner::initByBleSN(QStringLiteral("6F1A2B3C-0000-4000-8000-00000000ABCD"),
                                              QStringLiteral("AIR@100112345678"));
    nearby->GetCurrentLocation();
    nearby->GetDeviceFilterNotifState();
    nearby->GetLastAQIValueFromNetWorkServer(1);
    nearby->UpdateState()->queryDeviceVersionUpdateStepFromNetworkServer();
    nearby->UpdateState()->queryDeviceLatestVersionFromNetworkServer();
    auto unit = VXAirVentilationer::initByBleSN(QStringLiteral("peripheral"), QStringLiteral("FAS@120112345678"));
    EXPECT_EQ(nearby->lastAQIType(), 1) << "the span is still selected";

    // A followed purifier afterwards: once its requests are in, nothing else came.
    noLocationCity();
    auto followed = followedCleaner();
    // The followed purifier's history request marks that its three fetches have been made.
    ASSERT_TRUE(stub.waitForRequests(kChart, 1));
    ASSERT_TRUE(settled());
    for (const auto& r : stub.requests()) {
        const bool carriesTheFollowedIdentity = r.param(QStringLiteral("productID")) == kCleanerID
            || r.param(QStringLiteral("sn")) == kCleanerSN || r.body.contains(kCleanerID);
        EXPECT_TRUE(carriesTheFollowedIdentity) << r.method.toStdString() << " " << r.path.toStdString();
    }
    // Only the followed purifier's location, filter and history requests reached the stub. Any
    // request from the nearby devices would fail the identity check or raise this count.
    EXPECT_EQ(stub.requests().size(), 3);
}

// An ID and serial holding &, #, spaces, = and + reach the stub unchanged, so each query value is
// encoded on its own.
TEST_F(DeviceModelIntegration, QueryValuesAreEncodedOneByOne)
{
    noLocationCity();
    const QString id = QStringLiteral("0a1b&type=type_h_24#x y");
    const QString sn = QStringLiteral("1001&latest=no+1");
    auto cleaner = followedCleaner(id, sn);
    cleaner->UpdateState()->queryDeviceVersionUpdateStepFromNetworkServer();
    cleaner->UpdateState()->queryDeviceLatestVersionFromNetworkServer();
    ASSERT_TRUE(stub.waitForRequests(kVersions, 1));
    ASSERT_TRUE(stub.waitForRequests(kUpgrade, 1));
    ASSERT_TRUE(stub.waitForRequests(kChart, 1));
    ASSERT_TRUE(stub.waitForRequests(kFilter, 1));
    ASSERT_TRUE(stub.waitForRequests(kLocation, 1));

    EXPECT_EQ(stub.requests(kChart)[0].params, (Params{{QStringLiteral("type"), QStringLiteral("type_m_10")},
                                                      {QStringLiteral("productID"), id}}));
    EXPECT_EQ(stub.requests(kFilter)[0].params, (Params{{QStringLiteral("sn"), sn}}));
    EXPECT_EQ(stub.requests(kUpgrade)[0].params, (Params{{QStringLiteral("productID"), id}}));
    // The serial's "&latest=no+1" stays inside sn, and the real latest parameter remains yes.
    EXPECT_EQ(stub.requests(kVersions)[0].params, (Params{{QStringLiteral("sn"), sn}, {QStringLiteral("latest"), QStringLiteral("yes")}}));
    // The location body is form-encoded; fully decoding it gives back the exact ID.
    const QUrlQuery body(stub.requests(kLocation)[0].body);
    EXPECT_EQ(body.queryItems(QUrl::FullyDecoded), (Params{{QStringLiteral("productID"), id}}));
    ASSERT_TRUE(settled());
}

// Both version queries fill the module states. The wait needs the update time from the step reply
// and a latest version from the N9331 module.
TEST_F(DeviceModelIntegration, VersionStatesFromTheStandIn)
{
    noLocationCity();
    auto cleaner = followedCleaner();
    const auto state = cleaner->UpdateState();
    state->queryDeviceVersionUpdateStepFromNetworkServer();
    state->queryDeviceLatestVersionFromNetworkServer();
    ASSERT_TRUE(qbtest::waitUntil([&] { return state->latestUpdateTime().isValid() && state->N9331Version()->LatestVersion() > 0; }, 15000));

    const auto upgrade = stub.requests(kUpgrade);
    ASSERT_EQ(upgrade.size(), 1);
    EXPECT_EQ(upgrade[0].method, QStringLiteral("GET"));
    EXPECT_EQ(upgrade[0].params, (Params{{QStringLiteral("productID"), kCleanerID}}));
    const auto versions = stub.requests(kVersions);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].method, QStringLiteral("GET"));

    // Latest versions per module come from the stub's default version reply.
    EXPECT_EQ(state->C1Version()->LatestVersion(), 112.0f);
    EXPECT_EQ(state->C2Version()->LatestVersion(), 105.0f);
    EXPECT_EQ(state->N9331Version()->LatestVersion(), 14.0f);
    for (const auto& module : {state->C1Version(), state->C2Version(), state->N9331Version()}) {
        EXPECT_GE(module->CurrentVersion(), 100.0f);
        // For each module, the version it updates to is at least its current one.
        EXPECT_GE(module->UpdateToVersion(), module->CurrentVersion());
        EXPECT_EQ(module->StateUpdateTime().date().year(), 2026);
    }

    // The same device always gets the same progress.
    const float current = state->C1Version()->CurrentVersion();
    // A second device object for the same ID and serial, asked only for its update step.
    auto again = followedCleaner();
    again->UpdateState()->queryDeviceVersionUpdateStepFromNetworkServer();
    ASSERT_TRUE(qbtest::waitUntil([&] { return again->UpdateState()->latestUpdateTime().isValid(); }, 15000));
    EXPECT_EQ(again->UpdateState()->C1Version()->CurrentVersion(), current);
    ASSERT_TRUE(settled());
}

// An upgrade reply for another product ID, and a version body that is not valid UTF-8, leave the
// state untouched: no update time, step 0, latest version 0.
TEST_F(DeviceModelIntegration, VersionRepliesThatChangeNothing)
{
    noLocationCity();
    stub.setReply(kUpgrade, {}, 200, QJsonObject{{QStringLiteral("productID"), QStringLiteral("ffffffffffffffffffffffff")},
                                                  {QStringLiteral("moduleState"), QJsonArray{QJsonObject{{QStringLiteral("module"), QStringLiteral("c1")}, {QStringLiteral("step"), 3}}}}});
    // setRawReply sends these bytes as they are; the trailing byte is what makes the body invalid.
    stub.setRawReply(kVersions, {}, 200, "{\"data\":[{\"module\":\"c1\",\"firmwareVer\":9}]\xff}");
    auto unit = VXAirVentilationer::initByID(identity(kUnitID, kUnitSN));
    unit->UpdateState()->queryDeviceVersionUpdateStepFromNetworkServer();
    unit->UpdateState()->queryDeviceLatestVersionFromNetworkServer();
    // Waiting for the versions request and then settling means both replies were handled before
    // the checks.
    ASSERT_TRUE(stub.waitForRequests(kVersions, 1));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(unit->UpdateState()->latestUpdateTime().isValid());
    EXPECT_EQ(unit->UpdateState()->C1Version()->UpdateStep(), 0);
    EXPECT_EQ(unit->UpdateState()->C1Version()->LatestVersion(), 0.0f) << "a body that is not UTF-8";
}

// The same three fetches as the purifier, reported through the ventilation delegates. The wait
// also needs exactly one live-state change, caused by the city.
TEST_F(DeviceModelIntegration, AVentilationUnitUsesItsOwnDelegates)
{
    stub.setReply(kLocation, {}, 200, QJsonObject{{QStringLiteral("result"), 1}, {QStringLiteral("city"), QStringLiteral("成都")}});
    auto rec = std::make_shared<VentilationRecorder>();
    auto unit = VXAirVentilationer::initByID(identity(kUnitID, kUnitSN));
    unit->setInfoDelegate(rec);
    unit->setAQIListDelegate(rec);
    ASSERT_TRUE(qbtest::waitUntil([&] {
        return unit->LocationCity() && unit->filterDisplayFlag() != -1 && rec->listRefreshes == 1 && rec->realtimeChanges == 1;
    }, 15000));
    EXPECT_EQ(unit->LocationCity()->Name(), QStringLiteral("成都"));
    EXPECT_TRUE(unit->ShowFilterNotification());
    ASSERT_TRUE(unit->EnvironmentAir()->lastAQIArray());
    EXPECT_EQ(stub.requests(kLocation)[0].body, QStringLiteral("productID=") + kUnitID);

    // Span 2 is saved in the identity and fetched as type_h_24.
    unit->GetLastAQIValueFromNetWorkServer(2);
    EXPECT_EQ(rec->idChanges, 1);
    ASSERT_TRUE(qbtest::waitUntil([&] { return rec->listRefreshes == 2; }, 15000));
    EXPECT_EQ(stub.requests(kChart).last().param(QStringLiteral("type")), QStringLiteral("type_h_24"));
}

// Location replies that yield no city, and filter replies that never show a notice. Flag -1 means
// no filter reply was taken; 0 means one was taken with nothing to show.
TEST_F(DeviceModelIntegration, LocationAndFilterReplies)
{
    struct Case {
        const char* what;
        QJsonObject location;
        QJsonObject filter;
        int32_t flag;
    };
    // Location: result 0, an unknown city, no city, or a text result with a numeric city all leave
    // the city unset. Filter: code 500 or no code gives -1; code 200, even as text, with data 0 or
    // no data gives 0.
    const QList<Case> cases{
        {"result 0 / code 500", QJsonObject{{QStringLiteral("result"), 0}, {QStringLiteral("city"), QStringLiteral("北京")}},
         QJsonObject{{QStringLiteral("code"), 500}, {QStringLiteral("data"), 1}}, -1},
        {"a city the list does not know / no code",
         QJsonObject{{QStringLiteral("result"), 1}, {QStringLiteral("city"), QStringLiteral("亚特兰蒂斯")}},
         QJsonObject{{QStringLiteral("data"), 1}}, -1},
        {"no city / code as text", QJsonObject{{QStringLiteral("result"), 1}},
         QJsonObject{{QStringLiteral("code"), QStringLiteral("200")}, {QStringLiteral("data"), 0}}, 0},
        {"result as text / no data", QJsonObject{{QStringLiteral("result"), QStringLiteral("1")}, {QStringLiteral("city"), 7}},
         QJsonObject{{QStringLiteral("code"), 200}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub.clearReplies();
        stub.setReply(kLocation, {}, 200, c.location);
        stub.setReply(kFilter, {}, 200, c.filter);
        auto rec = std::make_shared<CleanerRecorder>();
        auto cleaner = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN));
        cleaner->setInfoDelegate(rec);
        // No city or notice should appear, so there is nothing to wait for. Settling is what lets
        // the negative checks hold.
        ASSERT_TRUE(settled());
        EXPECT_FALSE(cleaner->LocationCity());
        // No city means no live-state change is reported.
        EXPECT_EQ(rec->realtimeChanges, 0);
        EXPECT_EQ(cleaner->filterDisplayFlag(), c.flag);
        EXPECT_FALSE(cleaner->ShowFilterNotification());
    }
}
