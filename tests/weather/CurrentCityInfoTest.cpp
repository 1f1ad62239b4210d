// The located city: a fix named by the offline geocoder becomes the database's city; what the
// geocoding answers decide; retries at sea; the alert when location services are off.
#include "weather/CurrentCityInfo.h"

#include "weather/CityWoeID.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/FakePositionSource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

using platform::Location;
using platform::LocationError;
using platform::LocationErrorCode;
using platform::Placemark;
using platform::RunLoopTimer;
using platform::Settings;
using platform::VirtualClock;

namespace {

// Only the address dictionary matters to geocodingFinished in these tests. The coordinate is fixed
// and unused by the assertions.
Placemark placemark(const QVariantMap& address)
{
    Placemark p;
    p.location = Location::withCoordinate(39.9, 116.4);
    p.addressDictionary = address;
    return p;
}

class CurrentCityInfoTest : public ::testing::Test {
protected:
    // Turning services on and authorizing them lets StartLocation reach the fake position sources
    // that the hub installs. The fixture's VirtualClock moves timers only through advance().
    void SetUp() override
    {
        Settings::write(QStringLiteral("location/servicesEnabled"), true);
        Settings::write(QStringLiteral("location/authorization"), QStringLiteral("whenInUse"));
        hub = qbtest::FakePositionSourceHub::install();
    }

    VirtualClock clock;
    std::shared_ptr<qbtest::FakePositionSourceHub> hub;
};

TEST_F(CurrentCityInfoTest, LocatedPositionBecomesTheDatabaseCityAndTheUpdatesStop)
{
    hub->setPosition(39.9561, 116.3103); // Haidian, a district of Beijing
    auto current = CurrentCityInfo::initCity();
    EXPECT_EQ(current->woeID(), nullptr);
    const size_t timers = RunLoopTimer::scheduledCount();
    current->ReloadCityWeatherFromNetWorkServer();
    // The timer count is the probe for whether questions were scheduled. Without a city, a reload
    // must leave the count unchanged.
    EXPECT_EQ(RunLoopTimer::scheduledCount(), timers) << "nothing is asked before the city is known";

    current->StartLocation();
    // settle() lets the fake fix arrive and the offline geocoding finish before the city is
    // checked.
    qbtest::settle();
    ASSERT_NE(current->woeID(), nullptr);
    EXPECT_EQ(current->woeID()->name(), QStringLiteral("北京"));
    EXPECT_EQ(current->woeID()->province(), QStringLiteral("北京"));
    EXPECT_GT(current->woeID()->integerID(), 0) << "the database's own record";
    EXPECT_FALSE(current->woeID()->woeid().isEmpty());
    EXPECT_EQ(current->Name(), QStringLiteral("北京"));
    // After the first fix every fake source is stopped and the manager reports no updates.
    EXPECT_EQ(hub->runningSources(), 0) << "one fix is enough";
    EXPECT_FALSE(current->locationManager()->isUpdatingLocation());

    // Now a reload asks its questions.
    current->ReloadCityWeatherFromNetWorkServer();
    EXPECT_GT(RunLoopTimer::scheduledCount(), timers);
}

TEST_F(CurrentCityInfoTest, EachPlacemarkDecidesTheCityInTurn)
{
    auto current = CurrentCityInfo::initCity();
    const Location here = Location::withCoordinate(32.05, 118.80);
    const QVariantMap nanjing{{"City", QStringLiteral("南京")}, {"State", QStringLiteral("江苏省")}};
    const QVariantMap unknown{{"City", QStringLiteral("雾城")}, {"State", QStringLiteral("云端省")}};
    const QVariantMap noState{{"City", QStringLiteral("南京")}};

    current->geocodingFinished(here, QList<Placemark>{placemark(nanjing)}, std::nullopt);
    ASSERT_NE(current->woeID(), nullptr);
    EXPECT_EQ(current->woeID()->name(), QStringLiteral("南京"));
    EXPECT_GT(current->woeID()->integerID(), 0);

    // A city the database does not know: a record of that name that asks nothing.
    current->geocodingFinished(here, QList<Placemark>{placemark(unknown)}, std::nullopt);
    ASSERT_NE(current->woeID(), nullptr);
    EXPECT_EQ(current->woeID()->name(), QStringLiteral("雾城"));
    // -1 marks a name the database does not hold. Such a city schedules nothing on reload.
    EXPECT_EQ(current->woeID()->integerID(), -1);
    const size_t timers = RunLoopTimer::scheduledCount();
    current->ReloadCityWeatherFromNetWorkServer();
    EXPECT_EQ(RunLoopTimer::scheduledCount(), timers);

    // The last placemark wins; one without a province leaves no city.
    current->geocodingFinished(here, QList<Placemark>{placemark(nanjing), placemark(noState)}, std::nullopt);
    // Placemarks are applied in order, so the last one, which has no province, clears the Nanjing
    // that the first one set.
    EXPECT_EQ(current->woeID(), nullptr);
    current->geocodingFinished(here, QList<Placemark>{placemark(noState), placemark(nanjing)}, std::nullopt);
    ASSERT_NE(current->woeID(), nullptr);
    EXPECT_EQ(current->woeID()->name(), QStringLiteral("南京"));
}

TEST_F(CurrentCityInfoTest, FailedGeocodingIsTriedAgainEveryTwoSecondsWhileTheFetcherLives)
{
    // A failure for a position on land: the retry 2 s later names it.
    auto current = CurrentCityInfo::initCity();
    current->geocodingFinished(Location::withCoordinate(39.9087, 116.3975), std::nullopt,
                               LocationError{LocationErrorCode::Network, QStringLiteral("offline")});
    // The retry is due exactly 2 s after the failure: at 1.9 s nothing is named yet, and at 2.0 s
    // the retry finds Beijing.
    clock.advance(1.9);
    EXPECT_EQ(current->woeID(), nullptr);
    clock.advance(0.1);
    ASSERT_NE(current->woeID(), nullptr);
    EXPECT_EQ(current->woeID()->name(), QStringLiteral("北京"));

    // At sea there is never an answer, and no limit to the retries.
    const size_t idle = RunLoopTimer::scheduledCount();
    hub->setPosition(30.0, 125.0);
    auto atSea = CurrentCityInfo::initCity();
    atSea->StartLocation();
    qbtest::settle();
    // 200 s is about 100 failed retries, yet only one retry timer is pending at any moment.
    clock.advance(200);
    EXPECT_EQ(atSea->woeID(), nullptr);
    EXPECT_EQ(RunLoopTimer::scheduledCount(), idle + 1) << "the next retry is waiting";
    // Once the fetcher is released, the pending retry fires and schedules no further retry, so the
    // timer count returns to idle.
    atSea.reset();
    clock.advance(2);
    EXPECT_EQ(RunLoopTimer::scheduledCount(), idle) << "letting go of the fetcher ends them";
}

TEST(CurrentCityInfoUi, WithLocationServicesOffTheUserIsToldOnTheTopScreen)
{
    VirtualClock clock;
    // With services off, StartLocation never starts a source (starts stays 0). It shows an alert
    // with an OK button on the window's root screen instead.
    Settings::write(QStringLiteral("location/servicesEnabled"), false);
    auto hub = qbtest::FakePositionSourceHub::install();
    platform::UIWindow window;
    auto screen = std::make_shared<platform::UIViewController>();
    window.setRootViewController(screen);
    window.makeKeyAndVisible();

    auto current = CurrentCityInfo::initCity();
    current->StartLocation();
    qbtest::UiDriver::finishAnimations();
    EXPECT_EQ(hub->starts, 0);
    EXPECT_NE(qbtest::UiDriver::findLabel(&window, QStringLiteral("Cannot find your location")), nullptr);
    ASSERT_NE(qbtest::UiDriver::findButton(&window, QStringLiteral("OK")), nullptr);
    qbtest::UiDriver::saveScreenshot(&window, QStringLiteral("current-city-cannot-locate"));

    // Tapping OK dismisses the alert. No city is set, because no position was ever asked for.
    ASSERT_TRUE(qbtest::UiDriver::tapButton(&window, QStringLiteral("OK")));
    qbtest::UiDriver::finishAnimations();
    EXPECT_EQ(qbtest::UiDriver::findButton(&window, QStringLiteral("OK")), nullptr);
    EXPECT_EQ(current->woeID(), nullptr);
}

} // namespace
