// The location stand-in: the offline geocoder on the bundle's city list, the location
// manager's filter and authorisation over a fake source, and the NMEA replay.
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"
#include "platform/location/PositionSource.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

#include "tests/support/ChildTest.h"
#include "tests/support/FakePositionSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <limits>

using platform::Geocoder;
using platform::GeocoderGazetteer;
using platform::GeocoderPlace;
using platform::Location;
using platform::LocationAuthorizationStatus;
using platform::LocationError;
using platform::LocationErrorCode;
using platform::LocationManager;
using platform::Placemark;
using platform::Settings;
using platform::VirtualClock;

namespace {

// ---- geocoder -------------------------------------------------------------------------------

TEST(OfflineGeocoder, NamesTheCityAndProvinceOfTheNearestCentre)
{
    struct Case {
        const char* where;
        double latitude;
        double longitude;
        QString city;        // empty: no answer
        QString state;
        QString subLocality; // empty: absent
    };
    const QList<Case> cases = {
        // Beijing's centre and its districts are one city: the municipality.
        {"Tian'anmen", 39.9087, 116.3975, QStringLiteral("北京"), QStringLiteral("北京"), {}},
        {"Haidian", 39.9600, 116.3000, QStringLiteral("北京"), QStringLiteral("北京"), QStringLiteral("海淀")},
        {"Yanqing, far out", 40.4653, 115.9850, QStringLiteral("北京"), QStringLiteral("北京"), QStringLiteral("延庆")},
        // A county-level city lies in its prefecture.
        {"Kunshan", 31.3800, 120.9800, QStringLiteral("苏州"), QStringLiteral("江苏省"), QStringLiteral("昆山")},
        {"Nanjing centre", 32.0485, 118.7978, QStringLiteral("南京"), QStringLiteral("江苏省"), {}},
        {"Chongqing, Yuzhong", 29.5567, 106.5629, QStringLiteral("重庆"), QStringLiteral("重庆"), QStringLiteral("渝中")},
        // A county directly under its province is its own city.
        {"Xiantao", 30.3614, 113.4236, QStringLiteral("仙桃"), QStringLiteral("湖北省"), {}},
        // Far from every centre: nothing.
        {"East China Sea", 30.0, 125.0, {}, {}, {}},
        {"Pacific", 25.0, 130.0, {}, {}, {}},
        {"Gulf of Guinea", 0.0, 0.0, {}, {}, {}},
        {"Latitude out of range", 95.0, 116.0, {}, {}, {}},
        {"Not a number", std::numeric_limits<double>::quiet_NaN(), 116.0, {}, {}, {}},
    };
    Geocoder geocoder;
    // Checked first so that a missing city list fails once here, not once for every case below.
    ASSERT_FALSE(geocoder.gazetteer()->isEmpty()) << "the bundle's city list did not load";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // resolve answers synchronously with either placemarks or an error.
        // reverseGeocodeLocation, tested below, gives the same answer later.
        const Geocoder::Result result = geocoder.resolve(Location::withCoordinate(c.latitude, c.longitude));
        // With no answer, placemarks is empty and error carries GeocodeFoundNoResult. An
        // out-of-range latitude and a NaN take this same path instead of producing a separate
        // error.
        if (c.city.isEmpty()) {
            EXPECT_FALSE(result.placemarks);
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code, LocationErrorCode::GeocodeFoundNoResult);
            continue;
        }
        ASSERT_FALSE(result.error);
        ASSERT_TRUE(result.placemarks);
        ASSERT_EQ(result.placemarks->size(), 1);
        const Placemark& p = result.placemarks->first();
        EXPECT_EQ(p.locality(), c.city);
        EXPECT_EQ(p.administrativeArea(), c.state);
        EXPECT_EQ(p.addressDictionary.value(QStringLiteral("SubLocality")).toString(), c.subLocality);
        // SubLocality is left out of the dictionary when there is no district, not stored as an
        // empty string.
        EXPECT_EQ(p.addressDictionary.contains(QStringLiteral("SubLocality")), !c.subLocality.isEmpty());
        EXPECT_EQ(p.country(), QStringLiteral("中国"));
        EXPECT_EQ(p.addressDictionary.value(QStringLiteral("CountryCode")).toString(), QStringLiteral("CN"));
        // The placemark keeps the queried coordinate, not the coordinate of the matched centre.
        EXPECT_DOUBLE_EQ(p.location.latitude, c.latitude);
    }
}

TEST(OfflineGeocoder, RangeIsTheDistanceToTheNearestCentre)
{
    // A one-place gazetteer at 0,0 turns the distance to the nearest centre into a pure latitude
    // offset.
    auto gazetteer = GeocoderGazetteer::fromPropertyList(QVariantList{
        QVariantMap{{"id", "CN999900"}, {"cnty", "中国"}, {"prov", "测试省"}, {"name", "赤道"}, {"lon", 0.0}, {"lat", 0.0}}});
    // The second argument is the range in metres: 150000 is 150 km.
    Geocoder geocoder(gazetteer, 150000.0);
    // One degree of latitude is 111.2 km on the mean sphere.
    const double degreesPerKm = 1.0 / 111.195;
    // Points 149 km and 151 km north of the centre lie on either side of the 150 km range, so only
    // the first yields a placemark.
    EXPECT_TRUE(geocoder.resolve(Location::withCoordinate(149.0 * degreesPerKm, 0)).placemarks);
    EXPECT_FALSE(geocoder.resolve(Location::withCoordinate(151.0 * degreesPerKm, 0)).placemarks);

    // The range follows the setting.
    Settings::write(QStringLiteral("location/geocoderRangeKm"), 300);
    Geocoder configured;
    EXPECT_DOUBLE_EQ(configured.rangeMetres(), 300000.0);
    EXPECT_TRUE(configured.resolve(Location::withCoordinate(30.0, 125.0)).placemarks) << "257 km from 嵊泗";
    Settings::write(QStringLiteral("location/geocoderRangeKm"), QStringLiteral("far"));
    EXPECT_DOUBLE_EQ(Geocoder().rangeMetres(), 150000.0) << "an unreadable range keeps the default";
}

TEST(OfflineGeocoder, GazetteerReadsNumbersOrNumericTextsAndSkipsBrokenEntries)
{
    // Coordinates may be numbers or numeric text with surrounding spaces. Entries with no name, no
    // position, text that is not a number, a longitude of 200, or that are not dictionaries are
    // all dropped, leaving one place.
    auto gazetteer = GeocoderGazetteer::fromPropertyList(QVariantList{
        QVariantMap{{"id", "CN000100"}, {"prov", "甲"}, {"name", "文本坐标"}, {"lon", "10.5"}, {"lat", " 20.25 "}},
        QVariantMap{{"id", "CN000200"}, {"prov", "甲"}, {"lon", 1.0}, {"lat", 1.0}},                  // no name
        QVariantMap{{"id", "CN000300"}, {"prov", "甲"}, {"name", "无坐标"}},                             // no position
        QVariantMap{{"id", "CN000400"}, {"prov", "甲"}, {"name", "坏坐标"}, {"lon", "x"}, {"lat", 1.0}}, // not a number
        QVariantMap{{"id", "CN000500"}, {"prov", "甲"}, {"name", "越界"}, {"lon", 200.0}, {"lat", 1.0}},
        QVariant(QStringLiteral("not a dictionary")),
    });
    ASSERT_EQ(gazetteer->places().size(), 1);
    EXPECT_EQ(gazetteer->places().first().name, QStringLiteral("文本坐标"));
    EXPECT_DOUBLE_EQ(gazetteer->places().first().longitude, 10.5);
    EXPECT_DOUBLE_EQ(gazetteer->places().first().latitude, 20.25);

    // A null property list gives an empty gazetteer, and a geocoder over it answers each query
    // with GeocodeFoundNoResult.
    EXPECT_TRUE(GeocoderGazetteer::fromPropertyList(QVariant())->isEmpty());
    Geocoder empty(GeocoderGazetteer::fromPropertyList(QVariant()), 150000.0);
    EXPECT_EQ(empty.resolve(Location::withCoordinate(39.9, 116.4)).error->code, LocationErrorCode::GeocodeFoundNoResult);
}

TEST(OfflineGeocoder, AnswersLaterOnTheMainQueueAndCancels)
{
    Geocoder geocoder;
    QStringList heard;
    // Records either the locality or "error N" with the numeric code. error 8 is the code for the
    // East China Sea point, which the first test expects to be GeocodeFoundNoResult.
    auto record = [&heard](const std::optional<QList<Placemark>>& placemarks, const std::optional<LocationError>& error) {
        heard << (error ? QStringLiteral("error %1").arg(int(error->code)) : placemarks->first().locality());
    };
    geocoder.reverseGeocodeLocation(Location::withCoordinate(39.9087, 116.3975), record);
    geocoder.reverseGeocodeLocation(Location::withCoordinate(30.0, 125.0), record);
    EXPECT_TRUE(heard.isEmpty()) << "never inside the call";
    // Both requests stay pending until the main queue runs, and settle delivers them in the order
    // they were asked.
    EXPECT_TRUE(geocoder.isGeocoding());
    qbtest::settle();
    EXPECT_EQ(heard, (QStringList{QStringLiteral("北京"), QStringLiteral("error 8")}));
    EXPECT_FALSE(geocoder.isGeocoding());

    heard.clear();
    geocoder.reverseGeocodeLocation(Location::withCoordinate(39.9087, 116.3975), record);
    // Cancelling answers the pending Beijing request with error 10 instead of a placemark, and a
    // request made after the cancel still runs.
    geocoder.cancelGeocode();
    geocoder.reverseGeocodeLocation(Location::withCoordinate(32.0485, 118.7978), record);
    qbtest::settle();
    EXPECT_EQ(heard, (QStringList{QStringLiteral("error 10"), QStringLiteral("南京")}));

    // A geocoder that is gone calls nothing.
    heard.clear();
    {
        // The request is queued and then the geocoder is destroyed at the end of the block, so
        // settle below delivers nothing.
        Geocoder shortLived;
        shortLived.reverseGeocodeLocation(Location::withCoordinate(39.9087, 116.3975), record);
    }
    qbtest::settle();
    EXPECT_TRUE(heard.isEmpty());
}

// A caller names the language it needs instead of changing the user's: the gazetteer knows
// local names only, so every language gets them, as the answer without a language does.
TEST(OfflineGeocoder, ALanguageAskedForGetsTheLocalNames)
{
    Geocoder geocoder;
    QList<Placemark> answers;
    // Three requests for the Shanghai centre, two with a language and one without, must all equal
    // each other and the synchronous answer.
    for (const QString& language : {QStringLiteral("zh-Hans"), QStringLiteral("en-GB"), QString()}) {
        geocoder.reverseGeocodeLocation(Location::withCoordinate(31.2304, 121.4737), language,
                                        [&](const std::optional<QList<Placemark>>& placemarks,
                                            const std::optional<LocationError>&) { answers << placemarks->first(); });
    }
    EXPECT_TRUE(answers.isEmpty()) << "never inside the call";
    qbtest::settle();
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0].locality(), QStringLiteral("上海"));
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
    EXPECT_EQ(answers[0], geocoder.resolve(Location::withCoordinate(31.2304, 121.4737)).placemarks->first());
}

// ---- location manager ---------------------------------------------------------------------

class RecordingDelegate : public platform::LocationManagerDelegate {
public:
    // Each callback appends one line of text with enum values shown as ints, so a test can compare
    // the whole sequence of events.
    void locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus status) override
    {
        events << QStringLiteral("auth %1").arg(int(status));
    }
    void locationManagerDidUpdateToLocation(LocationManager&, const std::optional<Location>& newLocation,
                                            const std::optional<Location>& oldLocation) override
    {
        // Three decimals keep the text stable. The old location shows only its latitude, or none
        // before the first fix.
        events << QStringLiteral("fix %1,%2 from %3")
                      .arg(newLocation->latitude, 0, 'f', 3)
                      .arg(newLocation->longitude, 0, 'f', 3)
                      .arg(oldLocation ? QString::number(oldLocation->latitude, 'f', 3) : QStringLiteral("none"));
    }
    void locationManagerDidFailWithError(LocationManager&, const LocationError& error) override
    {
        events << QStringLiteral("error %1").arg(int(error.code));
    }
    // Runs the main queue first so reports the manager queued can arrive, then returns and clears
    // what was recorded.
    QStringList take()
    {
        qbtest::settle();
        QStringList out = events;
        events.clear();
        return out;
    }
    QStringList events;
};

class LocationManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with services on and when-in-use authorisation. Setting the delegate
        // reports that status as auth 4, the value AuthorizedWhenInUse also takes later in this
        // file.
        Settings::write(QStringLiteral("location/servicesEnabled"), true);
        Settings::write(QStringLiteral("location/authorization"), QStringLiteral("whenInUse"));
        hub = qbtest::FakePositionSourceHub::install();
        manager = LocationManager::create();
        manager->setDelegate(&delegate);
        // Later fixes that are too close to the last reported fix are dropped: the first test
        // shows 556 m filtered and 1112 m passed.
        manager->setDistanceFilter(1000);
        ASSERT_EQ(delegate.take(), QStringList{QStringLiteral("auth 4")}) << "reported when the delegate is set";
    }
    // Members are destroyed in reverse order, the delegate before the manager, so the delegate is
    // cleared here to keep the manager from holding a pointer to it.
    void TearDown() override { manager->setDelegate(nullptr); }

    VirtualClock clock;
    std::shared_ptr<qbtest::FakePositionSourceHub> hub;
    std::shared_ptr<LocationManager> manager;
    RecordingDelegate delegate;
};

TEST_F(LocationManagerTest, DistanceFilterPassesMovesOfAKilometreAndTheFirstFixOfEachStart)
{
    hub->setPosition(39.900, 116.400);
    manager->startUpdatingLocation();
    EXPECT_TRUE(delegate.events.isEmpty()) << "reports come later, on the main queue";
    EXPECT_EQ(delegate.take(), QStringList{QStringLiteral("fix 39.900,116.400 from none")});

    hub->setPosition(39.905, 116.400); // 556 m: filtered
    // The filter measures from 39.900, the last reported fix, not from the filtered 39.905, so
    // this move of 0.010 degrees passes.
    hub->setPosition(39.910, 116.400); // 1112 m from the last one reported
    EXPECT_EQ(delegate.take(), QStringList{QStringLiteral("fix 39.910,116.400 from 39.900")});
    EXPECT_EQ(manager->location()->latitude, 39.910);

    // A restart reports the fix it has even from a source with nothing new to say.
    hub->clearPosition();
    // With no position in the hub, the restart still reports the stored fix, with itself as the
    // old location, and starts the source a second time.
    manager->startUpdatingLocation();
    EXPECT_EQ(delegate.take(), QStringList{QStringLiteral("fix 39.910,116.400 from 39.910")});
    EXPECT_EQ(hub->starts, 2);

    manager->stopUpdatingLocation();
    // After stop no source runs, so the failure and the new position below reach no one.
    EXPECT_EQ(hub->runningSources(), 0);
    hub->fail(LocationErrorCode::LocationUnknown);
    hub->setPosition(45.0, 120.0);
    EXPECT_TRUE(delegate.take().isEmpty()) << "nothing while stopped";
}

TEST_F(LocationManagerTest, FailuresOfTheSourceReachTheDelegate)
{
    manager->startUpdatingLocation();
    hub->fail(LocationErrorCode::LocationUnknown);
    // error 0 is the int value of LocationUnknown, the code the hub failed with.
    EXPECT_EQ(delegate.take(), QStringList{QStringLiteral("error 0")});
}

TEST_F(LocationManagerTest, ServicesOffOrDeniedGiveDeniedAndNoFixes)
{
    struct Case {
        const char* servicesEnabled;
        const char* authorization;
    };
    // Settings are written as the text true and false. Each case must report error 1 without
    // starting the source, and each is followed by stop so the next start begins from a stopped
    // manager.
    for (const Case& c : {Case{"false", "whenInUse"}, Case{"true", "denied"}, Case{"true", "restricted"}}) {
        SCOPED_TRACE(std::string(c.servicesEnabled) + " " + c.authorization);
        Settings::write(QStringLiteral("location/servicesEnabled"), QString::fromLatin1(c.servicesEnabled));
        Settings::write(QStringLiteral("location/authorization"), QString::fromLatin1(c.authorization));
        hub->setPosition(39.9, 116.4);
        const int starts = hub->starts;
        manager->startUpdatingLocation();
        EXPECT_EQ(delegate.take(), QStringList{QStringLiteral("error 1")});
        EXPECT_EQ(hub->starts, starts) << "the source is not started";
        manager->stopUpdatingLocation();
    }
}

TEST_F(LocationManagerTest, UndeterminedAuthorisationWaitsForTheAnswerToARequest)
{
    if (qbtest::ranInFreshProcess())
        return;
    Settings::write(QStringLiteral("location/authorization"), QStringLiteral("notDetermined"));
    Settings::write(QStringLiteral("location/authorizationAnswer"), QStringLiteral("always"));
    // While the status is undetermined, start neither starts the source nor reports anything; the
    // updates wait until a request is answered.
    EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::NotDetermined);
    hub->setPosition(39.9, 116.4);
    manager->startUpdatingLocation();
    EXPECT_TRUE(delegate.take().isEmpty());
    EXPECT_EQ(hub->starts, 0);

    // "Always" answered to a when-in-use request grants when-in-use; the updates begin.
    manager->requestWhenInUseAuthorization();
    EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(delegate.take(), (QStringList{QStringLiteral("fix 39.900,116.400 from none"), QStringLiteral("auth 4")}));
    EXPECT_EQ(hub->starts, 1);

    // Once determined, a request asks nothing.
    manager->requestAlwaysAuthorization();
    EXPECT_EQ(LocationManager::authorizationStatus(), LocationAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_TRUE(delegate.take().isEmpty());
}

// ---- NMEA replay ----------------------------------------------------------------------------

TEST(LocationNmeaIntegration, ReplaysTheFileAndTheFixIsNamedBeijing)
{
    const QString file = qbtest::sourceDir() + QStringLiteral("/devkit/location/beijing.nmea");
    // Points location/nmeaFile at the track to replay; nmeaReplayFile reads the setting back
    // unchanged.
    Settings::write(QStringLiteral("location/nmeaFile"), file);
    ASSERT_EQ(platform::PositionSource::nmeaReplayFile(), file);

    auto manager = LocationManager::create();
    std::optional<Location> fix;
    // Keeps only the first fix reported, so later replayed fixes leave it unchanged, and inherits
    // the recording callbacks for authorisation and errors.
    struct FirstFix : RecordingDelegate {
        std::optional<Location>* out;
        void locationManagerDidUpdateToLocation(LocationManager&, const std::optional<Location>& l,
                                                const std::optional<Location>&) override
        {
            if (!*out)
                *out = l;
        }
    } first;
    first.out = &fix;
    manager->setDelegate(&first);
    manager->setDistanceFilter(1000);
    manager->startUpdatingLocation();
    // The replay arrives asynchronously, so the test waits up to the timeout for the first fix
    // instead of settling once.
    ASSERT_TRUE(qbtest::waitUntil([&] { return fix.has_value(); }, 10000)) << "no fix replayed from " << file.toStdString();
    EXPECT_NEAR(fix->latitude, 39.9087, 1e-4);
    EXPECT_NEAR(fix->longitude, 116.3975, 1e-4);
    EXPECT_NEAR(fix->altitude, 44.0, 1e-6);
    EXPECT_EQ(fix->timestamp.toUTC(), QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC));

    Geocoder geocoder;
    // The replayed fix lies at the Tian'anmen coordinates of the first geocoder test, so it
    // resolves to the Beijing municipality.
    const Geocoder::Result answer = geocoder.resolve(*fix);
    ASSERT_TRUE(answer.placemarks);
    EXPECT_EQ(answer.placemarks->first().locality(), QStringLiteral("北京"));
    EXPECT_EQ(answer.placemarks->first().administrativeArea(), QStringLiteral("北京"));
    // Stops and clears the delegate before first goes out of scope at the end of the test.
    manager->stopUpdatingLocation();
    manager->setDelegate(nullptr);
}

TEST(LocationNmeaIntegration, AnUnreadableFileFailsEveryStart)
{
    // With a path that cannot be read, the start still reports the authorisation first and then
    // fails with error 0, the LocationUnknown code.
    Settings::write(QStringLiteral("location/nmeaFile"), QStringLiteral("/nonexistent/track.nmea"));
    auto manager = LocationManager::create();
    RecordingDelegate delegate;
    manager->setDelegate(&delegate);
    manager->startUpdatingLocation();
    EXPECT_EQ(delegate.take(), (QStringList{QStringLiteral("auth 4"), QStringLiteral("error 0")}));
    manager->setDelegate(nullptr);
}

} // namespace
