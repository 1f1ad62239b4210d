// The device location upload on in-process Bluetooth, position and HTTP and the virtual
// clock: one upload per nearby device 0.5 s apart after the 2 s scan, values as the server
// expects them, nothing before a city is known, and the 600 s cycle; and once against the
// API stand-in.

#include "tests/registry/RegistryTestSupport.h"

#include "registry/AppCoreData.h"
#include "registry/VXDeviceGPSLocationAssister.h"

#include "core/QNLocation.h"

#include "platform/foundation/Clock.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakePositionSource.h"

#include <gtest/gtest.h>

using namespace registrytest;
using platform::VirtualClock;
using qbtest::FakeBleRadioHub;
using qbtest::FakeUrlReply;
using qbtest::FakeUrlRequest;

namespace {

// These are the serials in the order the neighbourhood adds them. expectedUploads pairs them with
// upload times by index, so this order is also the order the uploads must arrive in.
const QStringList kSerials{QStringLiteral("100112345671"), QStringLiteral("100212345672"), QStringLiteral("120112345673")};

// Three devices nearby, the phone in Shanghai, location allowed.
struct Neighbourhood {
    // The location settings are written before any assister exists, so the shared one sees the
    // service as enabled and allowed from the start. The three peripherals have distinct
    // identifiers, so each counts as its own device.
    Neighbourhood()
    {
        platform::Settings::write(QStringLiteral("location/servicesEnabled"), true);
        platform::Settings::write(QStringLiteral("location/authorization"), QStringLiteral("whenInUse"));
        ble->addPeripheral(FakeBleRadioHub::makerDevice(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001"), "AIR@" + kSerials[0]));
        ble->addPeripheral(FakeBleRadioHub::makerDevice(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002"), "AIR@" + kSerials[1]));
        ble->addPeripheral(FakeBleRadioHub::makerDevice(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000003"), "FAS@" + kSerials[2]));
    }
    // Member initialisers run before the constructor body, so the radio hub is installed before
    // addPeripheral uses it.
    std::shared_ptr<FakeBleRadioHub> ble = FakeBleRadioHub::install();
    std::shared_ptr<qbtest::FakePositionSourceHub> gps = qbtest::FakePositionSourceHub::install();
};

// Renders each logged upload as one comparable line, with its time as the offset from `since` to
// one decimal: a request sent 2.5 s after start reads "t=2.5".
QStringList uploads(const qbtest::FakeUrlTransport& http, double since)
{
    QStringList list;
    for (const FakeUrlRequest& r : http.requests(QStringLiteral("quellbreeze/location/upload")))
        list << QStringLiteral("t=%1 %2 sn=%3 lng=%4 lat=%5 city=%6")
                    .arg(r.sentAt - since, 0, 'f', 1)
                    .arg(r.method, r.param("sn"), r.param("lng"), r.param("lat"), r.param("city"));
    return list;
}

QStringList expectedUploads(double first, const QString& city)
{
    QStringList list;
    for (int n = 0; n < kSerials.size(); ++n)
        list << QStringLiteral("t=%1 POST sn=%2 lng=121.473700 lat=31.230400 city=%3").arg(first + 0.5 * n, 0, 'f', 1).arg(kSerials[n], city);
    return list;
}

} // namespace

TEST(VXDeviceGPSLocationAssister, ThreeNearbyDevicesGiveThreeUploadsHalfASecondApart)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    // Every upload gets a code 200 reply, so no failure path is taken.
    http->on(QStringLiteral("POST"), QStringLiteral("quellbreeze/location/upload"), FakeUrlReply::json(QJsonObject{{"code", 200}}));
    Neighbourhood around;
    around.gps->setPosition(31.2304, 121.4737);
    const auto assister = VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister();
    // This lets the shared assister's setup work run before the start time is read, so that work
    // does not shift the offsets.
    clock.runUntilIdle();

    const double start = platform::Clock::monotonicSeconds();
    assister->searchDeviceAroundAndUploadLocation();
    clock.runUntilIdle();
    // The fix and its city arrived at once; the devices are taken 2 s later.
    ASSERT_TRUE(assister->CurrentLocation());
    EXPECT_EQ(assister->CurrentCityName(), QStringLiteral("上海"));
    EXPECT_EQ(around.gps->runningSources(), 0) << "the fix stops the updates";
    EXPECT_TRUE(uploads(*http, start).isEmpty());
    // Three seconds covers the 2 s scan plus the half-second spacing of three devices: 2.0, 2.5
    // and 3.0.
    clock.advanceUntilIdle(3.0);
    EXPECT_EQ(uploads(*http, start), expectedUploads(2.0, QStringLiteral("上海")));
    ASSERT_TRUE(assister->DevicesAround());
    EXPECT_EQ(assister->DevicesAround()->size(), 3);
}

TEST(VXDeviceGPSLocationAssister, ASearchBeforeAnyCityIsKnownUploadsOnceTheGeocodingArrives)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    Neighbourhood around;
    const auto assister = VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister();
    const double start = platform::Clock::monotonicSeconds();
    // Without a position the scan still finds the devices, but nothing is uploaded even after 10
    // s.
    assister->searchDeviceAroundAndUploadLocation(); // no fix yet
    clock.advanceUntilIdle(10.0);
    ASSERT_TRUE(assister->DevicesAround());
    EXPECT_TRUE(uploads(*http, start).isEmpty());

    around.gps->setPosition(31.2304, 121.4737); // the fix, then its city
    // The uploads start once the city arrives. The clock already stands 10 s past start, so they
    // come at 10.0, 10.5 and 11.0.
    clock.advanceUntilIdle(5.0);
    EXPECT_EQ(uploads(*http, start), expectedUploads(10.0, QStringLiteral("上海")));
}

TEST(VXDeviceGPSLocationAssister, EachValueArrivesAsItIsAndNamesWithoutAnAtAreSkipped)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    // This is a private instance with no radio or position fakes, so the devices, the location and
    // the city are set by hand.
    const auto assister = std::make_shared<VXDeviceGPSLocationAssister>();
    const auto node = [](const QString& name) {
        VXDeviceListNode n;
        n.setBluetoothName(name);
        return n;
    };
    // The first name has no "@" and is skipped. The second keeps everything after its first "@" as
    // the serial, including "&", "=" and the later "@".
    assister->setDevicesAround(QList<VXDeviceListNode>{node(QStringLiteral("AIR100112345671")),
                                                       node(QStringLiteral("AIR@1001&id=x@y"))});
    // With neither a fix nor a city, this call sends nothing; the count of one checked below
    // proves it.
    assister->uploadDeviceLocation(); // no fix, no city: nothing
    assister->setCurrentLocation(platform::Location::withCoordinate(-33.8688, 151.2093));
    assister->setCurrentCityName(QStringLiteral("城 & 市"));
    assister->uploadDeviceLocation();
    clock.advanceUntilIdle(2.0);
    const QList<FakeUrlRequest> sent = http->requests(QStringLiteral("quellbreeze/location/upload"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].param("sn"), QStringLiteral("1001&id=x@y"));
    EXPECT_EQ(sent[0].param("city"), QStringLiteral("城 & 市"));
    // Coordinates go out as six-decimal strings, keeping the minus sign of the southern latitude.
    EXPECT_EQ(sent[0].param("lng"), QStringLiteral("151.209300"));
    EXPECT_EQ(sent[0].param("lat"), QStringLiteral("-33.868800"));
    // The "&id=x" inside the serial stays within the sn value instead of becoming its own
    // parameter. The values travel as parameters, with an empty body.
    EXPECT_FALSE(sent[0].hasParam("id"));
    EXPECT_TRUE(sent[0].body.isEmpty());
}

TEST(VXDeviceGPSLocationAssister, TheCycleSearchesAtOnceAndEvery600Seconds)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    Neighbourhood around;
    around.gps->setPosition(31.2304, 121.4737);
    const auto assister = VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister();
    // Starting the cycle searches at once: one position start once the queue has run.
    assister->startCycleDeviceGPSAssistLocationHelper();
    EXPECT_TRUE(assister->isAssisterRunning());
    clock.runUntilIdle();
    EXPECT_EQ(around.gps->starts, 1);
    // A second start while the cycle runs adds no search, so the next one still comes 600 s after
    // the first.
    assister->startCycleDeviceGPSAssistLocationHelper(); // changes nothing
    clock.advanceUntilIdle(599.0);
    EXPECT_EQ(around.gps->starts, 1);
    // 599 + 1 = 600 s brings the second search.
    clock.advanceUntilIdle(1.0);
    EXPECT_EQ(around.gps->starts, 2);
    assister->stopCycleDeviceGPSAssistLocationHelper();
    EXPECT_FALSE(assister->isAssisterRunning());
    // After the stop, two whole periods pass with no further start.
    clock.advanceUntilIdle(1200.0);
    EXPECT_EQ(around.gps->starts, 2);
}

TEST(LocationUploadIntegration, TheStandInTakesWhatTheAssisterSends)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    qbtest::ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    Neighbourhood around;
    around.gps->setPosition(31.2304, 121.4737);
    const auto assister = VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister();
    // Its subscription to the location service is made on the service's queue: let it land
    // before the first fix is broadcast.
    clock.runUntilIdle();
    assister->searchDeviceAroundAndUploadLocation();
    clock.runUntilIdle();
    for (int step = 0; step < 6; ++step) {
        clock.advance(0.5);
        qbtest::waitUntil([] { return platform::URLConnection::activeCount() == 0; }, 10000);
    }
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("quellbreeze/location/upload"), 3));
    QStringList serials;
    for (const auto& r : stub.requests(QStringLiteral("quellbreeze/location/upload"))) {
        EXPECT_EQ(r.method, QStringLiteral("POST"));
        EXPECT_EQ(r.param("city"), QStringLiteral("上海"));
        EXPECT_EQ(r.param("lng"), QStringLiteral("121.473700"));
        serials << r.param("sn");
    }
    EXPECT_EQ(serials, kSerials);
}
