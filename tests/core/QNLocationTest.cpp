// The shared location service: what its listeners hear, and the geocoding retries and
// restarts, timed on the virtual clock over a fake position source; then the whole chain on
// an NMEA replay.
#include "core/QNLocation.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

#include "tests/support/ChildTest.h"
#include "tests/support/FakePositionSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using platform::Location;
using platform::LocationError;
using platform::LocationErrorCode;
using platform::Placemark;
using platform::Settings;
using platform::VirtualClock;

namespace {

// Writes down every broadcast with the virtual time it arrived at ("t=2 geo error 8").
class Listener : public QNLocaDidChangeAuthorizationStatusListener,
                 public QNLocaDidUpdateToLocationListener,
                 public QNLocaGeoLocationPlacemarkArrayListener,
                 public QNLocaGetErrorListener {
public:
    void QNLocaDidChangeAuthorizationStatus(int32_t status) override { add(QStringLiteral("auth %1").arg(status)); }
    void QNLocaDidUpdateToLocation(const std::optional<Location>& newLocation,
                                   const std::optional<Location>& fromLocation) override
    {
        add(QStringLiteral("update %1,%2 from %3")
                .arg(newLocation->latitude, 0, 'f', 4)
                .arg(newLocation->longitude, 0, 'f', 4)
                .arg(fromLocation ? QString::number(fromLocation->latitude, 'f', 4) : QStringLiteral("none")));
    }
    void QNLocaGeoLocationPlacemarkArray(const std::optional<QList<Placemark>>& placemarks,
                                         const std::optional<LocationError>& geoError) override
    {
        if (geoError) {
            add(QStringLiteral("geo error %1").arg(int(geoError->code)));
            return;
        }
        QStringList names;
        for (const Placemark& p : *placemarks)
            names << p.locality() + QLatin1Char('/') + p.administrativeArea();
        add(QStringLiteral("geo ") + names.join(QLatin1Char(' ')));
        lastPlacemarks = *placemarks;
    }
    void QNLocaGetError() override { add(QStringLiteral("location error")); }

    void add(const QString& event)
    {
        const double now = platform::Clock::isVirtual() ? platform::Clock::monotonicSeconds() - start : 0;
        events << QStringLiteral("t=%1 %2").arg(now, 0, 'g', 4).arg(event);
    }
    QStringList take()
    {
        qbtest::settle();
        return std::exchange(events, {});
    }

    double start = 0;
    QStringList events;
    QList<Placemark> lastPlacemarks;
};

class QNLocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::write(QStringLiteral("location/servicesEnabled"), true);
        Settings::write(QStringLiteral("location/authorization"), QStringLiteral("whenInUse"));
        hub = qbtest::FakePositionSourceHub::install();
    }

    // A fresh service with the listener subscribed; the status reported at creation is heard
    // and put aside.
    void create()
    {
        location = std::make_shared<QNLocation>();
        listener->start = platform::Clock::monotonicSeconds();
        location->addDelegateInMainQueue(listener);
        location->moduleQueue()->sync([] {}); // the subscription is in
        ASSERT_EQ(listener->take(), QStringList{QStringLiteral("t=0 auth 4")});
    }

    VirtualClock clock;
    std::shared_ptr<qbtest::FakePositionSourceHub> hub;
    std::shared_ptr<QNLocation> location;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(QNLocationTest, WithLocationServicesOffStartReturnsOneAndNobodyHearsAnything)
{
    Settings::write(QStringLiteral("location/servicesEnabled"), false);
    hub->setPosition(39.9087, 116.3975);
    create();
    EXPECT_EQ(location->StartLocation(), 1);
    clock.advance(30);
    EXPECT_TRUE(listener->take().isEmpty());
    EXPECT_EQ(hub->starts, 0);
}

TEST_F(QNLocationTest, NewPositionIsHeardBeforeItsGeocodingAndACompleteAnswerEndsTheRound)
{
    hub->setPosition(39.9087, 116.3975);
    create();
    EXPECT_EQ(location->StartLocation(), 0);
    EXPECT_EQ(listener->take(), (QStringList{QStringLiteral("t=0 update 39.9087,116.3975 from none"),
                                             QStringLiteral("t=0 geo 北京/北京")}));

    // A move under the 1000 m filter says nothing; a longer one is a new round.
    hub->setPosition(39.9120, 116.3975);
    clock.advance(5);
    EXPECT_TRUE(listener->take().isEmpty());
    hub->setPosition(32.0485, 118.7978);
    EXPECT_EQ(listener->take(), (QStringList{QStringLiteral("t=5 update 32.0485,118.7978 from 39.9087"),
                                             QStringLiteral("t=5 geo 南京/江苏省")}));
    clock.advance(30);
    EXPECT_TRUE(listener->take().isEmpty()) << "no retry after a complete answer";
    EXPECT_EQ(hub->starts, 1);
}

TEST_F(QNLocationTest, PositionAtSeaRetriesEveryTwoSecondsAndRestartsAfterTheSixthFailure)
{
    hub->setPosition(30.0, 125.0); // East China Sea, 257 km from the nearest county
    create();
    ASSERT_EQ(location->StartLocation(), 0);
    EXPECT_EQ(listener->take(), (QStringList{QStringLiteral("t=0 update 30.0000,125.0000 from none"),
                                             QStringLiteral("t=0 geo error 8")}));
    // Five retries 2 s apart.
    for (int retry = 1; retry <= 4; ++retry) {
        clock.advance(1.999);
        EXPECT_TRUE(listener->take().isEmpty()) << "retry " << retry << " early";
        clock.advance(0.001);
        EXPECT_EQ(listener->take(), QStringList{QStringLiteral("t=%1 geo error 8").arg(2 * retry)});
        EXPECT_EQ(location->GeoLocationRetryCount(), retry + 1);
    }
    EXPECT_EQ(hub->starts, 1);

    // The fifth retry fails too: the updates restart instead of a sixth retry, the fix comes
    // again and a new round begins at once.
    clock.advance(2);
    EXPECT_EQ(listener->take(), (QStringList{QStringLiteral("t=10 geo error 8"),
                                             QStringLiteral("t=10 update 30.0000,125.0000 from 30.0000"),
                                             QStringLiteral("t=10 geo error 8")}));
    EXPECT_EQ(hub->starts, 2);
    EXPECT_EQ(location->GeoLocationRetryCount(), 1);

    clock.advance(8);
    EXPECT_EQ(listener->take().size(), 4) << "retries at 12, 14, 16 and 18 s";
    EXPECT_EQ(hub->starts, 2);
    clock.advance(2);
    EXPECT_EQ(hub->starts, 3) << "and the next restart after the sixth failure of that round";
}

// Each search starts the updates, and each start reports the fix again. At a position no
// answer names, however many searches started at once: one round of geocoding at a time with
// its restart while the updates run, and after a stop only the retries already due, with the
// updates left stopped.
TEST_F(QNLocationTest, SearchesAtSeaRunOneRoundAtATimeAndAStopLeavesTheUpdatesStopped)
{
    const auto answers = [](const QStringList& events) {
        return events.filter(QStringLiteral(" geo ")).size();
    };
    for (const int searches : {1, 2, 4}) {
        SCOPED_TRACE(searches);
        location.reset();
        hub.reset();
        hub = qbtest::FakePositionSourceHub::install();
        hub->setPosition(30.0, 125.0); // East China Sea, 257 km from the nearest county
        listener = std::make_shared<Listener>();
        create();
        for (int i = 0; i < searches; ++i)
            ASSERT_EQ(location->StartLocation(), 0);
        EXPECT_EQ(answers(listener->take()), 1);

        // While the updates run: six answers and one restart every 10 s, as for one search.
        clock.advance(100);
        EXPECT_EQ(answers(listener->take()), 60);
        EXPECT_EQ(hub->starts - searches, 10) << "restarts";

        // The round under way keeps its retries; its end restarts nothing.
        location->StopLocation();
        const int startsBeforeStop = hub->starts;
        clock.advance(100);
        EXPECT_EQ(answers(listener->take()), 5);
        clock.advance(100);
        EXPECT_EQ(answers(listener->take()), 0);
        EXPECT_EQ(hub->starts, startsBeforeStop);
        EXPECT_EQ(hub->runningSources(), 0);
        EXPECT_FALSE(location->locationManager()->isUpdatingLocation());
    }
}

TEST_F(QNLocationTest, AnswerWithACityButNoProvinceIsHeardAndGeocodedAgainTwoSecondsLater)
{
    create();
    const Location beijing = Location::withCoordinate(39.9087, 116.3975);
    Placemark cityOnly;
    cityOnly.location = beijing;
    cityOnly.addressDictionary = {{QStringLiteral("City"), QStringLiteral("北京")}};
    Placemark complete = cityOnly;
    complete.addressDictionary.insert(QStringLiteral("State"), QStringLiteral("北京"));

    // Only the first incomplete placemark counts, wherever it is in the list.
    location->geocodingFinished(beijing, QList<Placemark>{complete, cityOnly}, std::nullopt);
    EXPECT_EQ(listener->take(), QStringList{QStringLiteral("t=0 geo 北京/北京 北京/")});
    EXPECT_EQ(location->GeoLocationRetryCount(), 1);

    // The retry outlives a stop of the updates.
    location->StopLocation();
    clock.advance(1.9);
    EXPECT_TRUE(listener->take().isEmpty());
    clock.advance(0.1);
    EXPECT_EQ(listener->take(), QStringList{QStringLiteral("t=2 geo 北京/北京")});

    // No placemarks and no error: nothing more.
    location->geocodingFinished(beijing, QList<Placemark>{}, std::nullopt);
    clock.advance(10);
    EXPECT_EQ(listener->take(), QStringList{QStringLiteral("t=2 geo ")});
}

TEST_F(QNLocationTest, UpdateWithoutANewPositionIsIgnoredAndFailuresAreHeardWithoutTheError)
{
    create();
    location->locationManagerDidUpdateToLocation(*location->locationManager(), std::nullopt,
                                                 Location::withCoordinate(39.9, 116.4));
    location->GeoLocation(std::nullopt);
    clock.advance(10);
    EXPECT_TRUE(listener->take().isEmpty());

    location->StartLocation();
    hub->fail(LocationErrorCode::LocationUnknown);
    EXPECT_EQ(listener->take(), QStringList{QStringLiteral("t=10 location error")});
}

TEST_F(QNLocationTest, AuthorisationRequestIsHeardAsAStatusChange)
{
    if (qbtest::ranInFreshProcess())
        return;
    Settings::write(QStringLiteral("location/authorization"), QStringLiteral("notDetermined"));
    Settings::write(QStringLiteral("location/authorizationAnswer"), QStringLiteral("always"));
    location = std::make_shared<QNLocation>();
    location->addDelegateInMainQueue(listener);
    location->moduleQueue()->sync([] {});
    EXPECT_EQ(listener->take(), QStringList{QStringLiteral("t=0 auth 0")});
    location->requestAuthorizationWhenAlways();
    EXPECT_EQ(listener->take(), QStringList{QStringLiteral("t=0 auth 3")});
}

// The whole chain on the devkit's recording: Qt Positioning replays the NMEA file, the
// offline geocoder names the fix.
TEST(QNLocationNmeaIntegration, ReplayInBeijingIsNamedBeijing)
{
    Settings::write(QStringLiteral("location/nmeaFile"),
                    qbtest::sourceDir() + QStringLiteral("/devkit/location/beijing.nmea"));
    auto location = std::make_shared<QNLocation>();
    auto listener = std::make_shared<Listener>();
    location->addDelegateInMainQueue(listener);
    location->moduleQueue()->sync([] {});
    ASSERT_EQ(location->StartLocation(), 0);
    ASSERT_TRUE(qbtest::waitUntil([&] { return !listener->lastPlacemarks.isEmpty(); }, 10000)) << listener->events.join(
        QLatin1Char('\n')).toStdString();
    const Placemark& placemark = listener->lastPlacemarks.first();
    EXPECT_EQ(placemark.locality(), QStringLiteral("北京"));
    EXPECT_EQ(placemark.administrativeArea(), QStringLiteral("北京"));
    EXPECT_NEAR(placemark.location.latitude, 39.9087, 1e-4);
    EXPECT_TRUE(listener->events.contains(QStringLiteral("t=0 update 39.9087,116.3975 from none")))
        << listener->events.join(QLatin1Char('\n')).toStdString();
    location->StopLocation();
}

} // namespace
