// The watch's city fetcher against the API stand-in, its timers on the virtual clock: when
// each question goes out in a cycle, what later cycles still ask, and the token.

#include "watch/extenCityInfo.h"
#include "watch/extenVXCityList.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/CityFetcherTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::URLConnection;
using platform::VirtualClock;
using watch::extenCityInfo;

using namespace qbtest::cityapi;

namespace {

CityWoeIDPtr cityNamed(const char* name, const char* province)
{
    return qbtest::copyOfCityNamed(watch::extenVXCityList::getCitywoeidsByName, name, province);
}

class WatchCityFetcherIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stub.start());
        platform::Settings::write(QStringLiteral("watch/weatherToken"), QStringLiteral("watch&token"));
    }

    bool settle() { return qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000); }

    QStringList paths(qsizetype from = 0) const
    {
        QStringList list;
        for (const auto& r : stub.requests())
            list.append(r.path);
        list = list.mid(from);
        list.sort();
        return list;
    }

    // Steps the clock by 50 ms until `seconds` have passed and notes, in virtual seconds from
    // the start of the steps, when new questions were started and which they were. Replies
    // are held, so the count of open questions only grows.
    QList<QPair<double, QStringList>> questionsOver(double seconds)
    {
        QList<QPair<double, QStringList>> asked;
        int open = URLConnection::activeCount();
        const qsizetype logged = stub.requests().size();
        for (double t = 0.05; t <= seconds + 1e-9; t += 0.05) {
            clock.advance(0.05);
            const int now = URLConnection::activeCount();
            if (now == open)
                continue;
            const qsizetype expected = logged + now;
            EXPECT_TRUE(qbtest::waitUntil([&] { return stub.requests().size() == expected; }, 10000));
            asked.append({t, paths(logged + open)});
            open = now;
        }
        return asked;
    }

    VirtualClock clock;
    qbtest::ApiStubFixture stub;
};

} // namespace

TEST_F(WatchCityFetcherIntegration, CycleTimingsAndWhatLaterCyclesAsk)
{
    for (const QString& path : {kWeather, kCityAqi, kStations, kDetails, kStationAqi})
        stub.holdReplies(path);
    CityWoeIDPtr record = cityNamed("石家庄", "河北");
    ASSERT_TRUE(record);
    record->setDefaultAQIPoint(std::make_shared<AQIPoint>());
    record->defaultAQIPoint()->setPointID(QStringLiteral("050000A2"));
    auto city = extenCityInfo::initByID(record);

    // First cycle: weather +0.3 s, city AQI +1.0 s, the chosen station +1.3 s, stations +1.5 s.
    const auto first = questionsOver(8.0);
    ASSERT_EQ(first.size(), 4);
    const double weatherAt = first.at(0).first;
    EXPECT_GE(weatherAt, 0.06 + 0.3 - 1e-6);
    EXPECT_LE(weatherAt, 6.0 + 0.3 + 0.05 + 1e-6);
    EXPECT_EQ(first.at(0).second, QStringList{kWeather});
    EXPECT_EQ(first.at(1).second, QStringList{kCityAqi});
    EXPECT_NEAR(first.at(1).first - weatherAt, 0.7, 0.051);
    EXPECT_EQ(first.at(2).second, (QStringList{kDetails, kStationAqi}));
    EXPECT_NEAR(first.at(2).first - weatherAt, 1.0, 0.051);
    EXPECT_EQ(first.at(3).second, QStringList{kStations});
    EXPECT_NEAR(first.at(3).first - weatherAt, 1.2, 0.051);

    const auto weather = stub.requests(kWeather).first();
    EXPECT_EQ(weather.param(QStringLiteral("woeid")), record->woeid());
    const auto aqi = stub.requests(kCityAqi).first();
    EXPECT_EQ(aqi.param(QStringLiteral("token")), QStringLiteral("watch&token"));
    EXPECT_EQ(aqi.param(QStringLiteral("zipcode")), QStringLiteral("050000"));
    EXPECT_EQ(stub.requests(kStationAqi).first().param(QStringLiteral("station_code")), QStringLiteral("050000A2"));
    EXPECT_EQ(stub.requests(kStations).first().param(QStringLiteral("token")), QStringLiteral("watch&token"));

    // Answered this time: the fetcher knows the city AQI and the stations.
    stub.clearReplies();
    city.reset();
    ASSERT_TRUE(settle());
    auto answered = extenCityInfo::initByID(record);
    const qsizetype before = stub.requests().size();
    clock.advance(8.0);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(answered->Weather());
    EXPECT_GT(answered->Weather()->AQI(), 0);
    ASSERT_TRUE(answered->getCityAQIMonitorArray());
    ASSERT_TRUE(answered->Weather()->AQIDetail());
    EXPECT_EQ(answered->Weather()->AQIDetail()->station_code(), QStringLiteral("050000A2"));

    // The next cycle, 60 s after the first: the weather and the chosen station; no city
    // average, no station list.
    const qsizetype firstCycle = stub.requests().size();
    ASSERT_EQ(firstCycle - before, 5);
    clock.advance(60.0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(firstCycle), (QStringList{kDetails, kStationAqi, kWeather}));
    answered.reset();
}

TEST_F(WatchCityFetcherIntegration, ACityWithoutAqiIsAskedOnlyForItsWeather)
{
    CityWoeIDPtr record = cityNamed("三沙", "海南");
    ASSERT_TRUE(record);
    auto city = extenCityInfo::initByID(record);
    clock.advance(6.0 + 1.6);
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), (QStringList{kStations, kCityAqi, kWeather}));
    ASSERT_TRUE(city->Weather());
    EXPECT_FLOAT_EQ(city->Weather()->AQI(), -10);
    EXPECT_FLOAT_EQ(city->Weather()->Ranking(), -10);
    for (int minute = 0; minute < 3; ++minute) {
        clock.advance(60.0);
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(stub.requests(kWeather).size(), 4);
    EXPECT_EQ(stub.requests(kCityAqi).size(), 1);
    EXPECT_EQ(stub.requests(kStations).size(), 1);
}
