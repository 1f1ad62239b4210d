// The city list on the devkit's position replay: Qt Positioning replays the NMEA recording
// walking through Beijing, the screen's own location manager takes the fix, and the offline
// geocoder and the city database name the city. Real time, bounded waits.
#include "tests/screens/CityListTestSupport.h"
#include "tests/support/ChildTest.h"

#include <gtest/gtest.h>

using namespace citylisttest;

TEST(CityListViewIntegration, AnNmeaReplayLocatesTheCity)
{
    if (qbtest::ranInFreshProcess())
        return;
    platform::Settings::write(QStringLiteral("location/nmeaFile"),
                              qbtest::sourceDir() + QStringLiteral("/devkit/location/beijing.nmea"));
    CityListHost host(false);
    // The replay is the position source, not the in-process one.
    host.gps.reset();
    host.present();
    ASSERT_TRUE(qbtest::waitUntil([&] { return host.screen->LocationCity() != nullptr; }, 15000))
        << host.screen->CurrentCityLabel()->text().toStdString();
    EXPECT_EQ(host.screen->LocationCity()->integerID(), 110000);
    EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("北京"));
    EXPECT_EQ(host.screen->GeoLocationRetryCount(), 0);

    // The located city is followed from its row, as the drawer list follows it.
    qbtest::UiDriver::tap(host.screen->currentCityButton());
    EXPECT_EQ(followedNames(), QStringList{QStringLiteral("北京")});
    ASSERT_TRUE(qbtest::waitUntil([&] { return !host.isShown(); }, 5000));
}
