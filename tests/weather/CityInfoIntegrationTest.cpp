// The city fetcher against the running API stand-in, its timers on the virtual clock: the
// order and spacing of the questions, the AQI sentinel that turns AQI questions off, the
// stations, failures and safely encoded names.

#include "weather/CityInfo.h"
#include "weather/VXCityList.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/CityFetcherTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using platform::URLConnection;
using platform::VirtualClock;

using namespace qbtest::cityapi;

namespace {

class Recorder : public CityInfoDelegate {
public:
    void RefreshDataOfCity(const std::shared_ptr<CityInfo>&) override { ++calls; }
    int calls = 0;
};

CityWoeIDPtr cityNamed(const char* name, const char* province)
{
    return qbtest::copyOfCityNamed(VXCityList::getCitywoeidsByName, name, province);
}

class CityInfoIntegration : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stub.start()); }

    // Every question answered and handled.
    bool settle() { return qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000); }

    QStringList paths() const
    {
        QStringList list;
        for (const auto& r : stub.requests())
            list.append(r.path);
        return list;
    }

    // Advances in steps until a question is on its way; the virtual seconds that took.
    double advanceUntilAsked(double limit)
    {
        const double step = 0.05;
        for (double t = step; t <= limit + 1e-9; t += step) {
            clock.advance(step);
            if (URLConnection::activeCount() > 0)
                return t;
        }
        return -1;
    }

    VirtualClock clock;
    qbtest::ApiStubFixture stub;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

} // namespace

TEST_F(CityInfoIntegration, FirstReloadAsksInOrderAndSpacing)
{
    // No answers: the questions stay open, so the count of open ones only grows.
    for (const QString& path : {kWeather, kCityAqi, kStations, kDetails, kStationAqi})
        stub.holdReplies(path);
    CityWoeIDPtr record = cityNamed("石家庄", "河北");
    ASSERT_TRUE(record);
    record->setDefaultAQIPoint(std::make_shared<AQIPoint>());
    record->defaultAQIPoint()->setPointID(QStringLiteral("050000A2"));
    auto city = CityInfo::initByID(record);

    // When each question was started, in virtual seconds from creation, and which it was.
    QList<QPair<double, QStringList>> asked;
    int open = 0;
    double t = 0;
    while (t < 8.0) {
        clock.advance(0.05);
        t += 0.05;
        const int now = URLConnection::activeCount();
        if (now == open)
            continue;
        ASSERT_TRUE(qbtest::waitUntil([&] { return stub.requests().size() == now; }, 10000));
        QStringList fresh = paths().mid(open);
        fresh.sort();
        asked.append({t, fresh});
        open = now;
    }

    ASSERT_EQ(asked.size(), 4) << paths().join(QLatin1Char(' ')).toStdString();
    const double first = asked.at(0).first;
    EXPECT_GE(first, 0.06 + 0.3 - 1e-6);
    EXPECT_LE(first, 6.0 + 0.3 + 0.05 + 1e-6);
    EXPECT_EQ(asked.at(0).second, QStringList{kWeather});
    EXPECT_EQ(asked.at(1).second, QStringList{kCityAqi});
    EXPECT_NEAR(asked.at(1).first - first, 0.7, 0.051);
    EXPECT_EQ(asked.at(2).second, (QStringList{kDetails, kStationAqi})) << "the chosen station, both questions together";
    EXPECT_NEAR(asked.at(2).first - first, 1.0, 0.051);
    EXPECT_EQ(asked.at(3).second, QStringList{kStations});
    EXPECT_NEAR(asked.at(3).first - first, 1.2, 0.051);

    const auto weather = stub.requests(kWeather).first();
    EXPECT_EQ(weather.param(QStringLiteral("woeid")), QStringLiteral("20130100"));
    const auto aqi = stub.requests(kCityAqi).first();
    EXPECT_EQ(aqi.param(QStringLiteral("zipcode")), QStringLiteral("050000"));
    EXPECT_EQ(aqi.param(QStringLiteral("token")), CityInfo::apiToken());
    EXPECT_EQ(stub.requests(kDetails).first().param(QStringLiteral("station_code")), QStringLiteral("050000A2"));
}

TEST_F(CityInfoIntegration, RefreshesEveryMinuteAndStopsAskingWhatItHas)
{
    CityWoeIDPtr record = cityNamed("石家庄", "河北");
    ASSERT_TRUE(record);
    auto city = CityInfo::initByID(record);
    city->setDelegate(recorder);

    ASSERT_GT(advanceUntilAsked(6.5), 0);
    clock.advance(1.3); // the city AQI at +0.7 and the station list at +1.2 after the weather
    ASSERT_TRUE(settle());
    // Sent in this order; they may reach the server in another.
    QStringList first = paths();
    first.sort();
    EXPECT_EQ(first, (QStringList{kStations, kCityAqi, kWeather}));
    const WeatherParametersPtr w = city->Weather();
    EXPECT_TRUE(w->haveWeatherData());
    EXPECT_TRUE(w->haveAverageAQIData());
    EXPECT_GT(w->AQI(), 0);
    EXPECT_GT(w->Ranking(), 0);
    EXPECT_EQ(w->forecastArray().size(), 5);
    EXPECT_TRUE(w->sunRise().isValid());
    EXPECT_TRUE(w->forecastArray().at(4)->ForcastDate().isValid());
    EXPECT_TRUE(w->lastBuildDate().isValid());
    const auto stations = city->getCityAQIMonitorArray();
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->size(), 4);
    EXPECT_EQ(stations->first()->pointZipcode(), QStringLiteral("050000"));
    EXPECT_EQ(recorder->calls, 2);

    // A minute later: the weather and the city AQI again, no station list (it is held).
    clock.advance(60.0);
    ASSERT_TRUE(settle());
    QStringList second = paths().mid(3);
    second.sort();
    EXPECT_EQ(second, (QStringList{kCityAqi, kWeather}));

    // The user picks a station: a reload now asks the weather and that station, not the city
    // average.
    record->setDefaultAQIPoint(stations->at(1));
    city->updateCityWeatherImmediately();
    clock.advance(1.1);
    ASSERT_TRUE(settle());
    QStringList third = paths().mid(5);
    third.sort();
    EXPECT_EQ(third, (QStringList{kDetails, kStationAqi, kWeather}));
    ASSERT_TRUE(w->AQIDetail());
    EXPECT_EQ(w->AQIDetail()->station_code(), stations->at(1)->pointID());
    EXPECT_FALSE(w->AQIDetail()->position_name().isEmpty());
    // The stand-in ranks the station 1 to 100, anew each hour, and the order is 100 less the
    // rank (its reading is CityInfoTest's): 0 in the hour the station ranks last.
    EXPECT_GE(w->AQIDetail()->order(), 0);
    EXPECT_LE(w->AQIDetail()->order(), 99);
    EXPECT_GT(w->AQIDetail()->pm2_5(), 0);
    EXPECT_TRUE(w->AQIDetail()->time_point().contains(QLatin1Char('/'))) << w->AQIDetail()->time_point().toStdString();
    EXPECT_TRUE(w->haveMonitorAQIData());
    EXPECT_TRUE(w->haveAQIOrderData());

    // Letting go of the fetcher ends its questions.
    city.reset();
    clock.advance(130.0);
    EXPECT_EQ(URLConnection::activeCount(), 0);
    EXPECT_EQ(paths().size(), 8);
}

TEST_F(CityInfoIntegration, ACityWithoutAqiIsAskedOnlyForItsWeather)
{
    CityWoeIDPtr record = cityNamed("三沙", "海南");
    ASSERT_TRUE(record);
    auto city = CityInfo::initByID(record);
    city->setDelegate(recorder);
    ASSERT_GT(advanceUntilAsked(6.5), 0);
    clock.advance(1.3);
    ASSERT_TRUE(settle());
    EXPECT_FLOAT_EQ(city->Weather()->AQI(), -10);
    EXPECT_FLOAT_EQ(city->Weather()->Ranking(), -10);
    EXPECT_TRUE(city->Weather()->haveAverageAQIData());
    EXPECT_FALSE(city->getCityAQIMonitorArray()) << "三沙 has no stations";
    EXPECT_EQ(recorder->calls, 2);

    for (int minute = 0; minute < 3; ++minute) {
        clock.advance(60.0);
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(stub.requests(kWeather).size(), 4);
    EXPECT_EQ(stub.requests(kCityAqi).size(), 1);
    EXPECT_EQ(stub.requests(kStations).size(), 1) << "not even the station list after the answer";
}

TEST_F(CityInfoIntegration, CityNamesTravelAsOneValue)
{
    auto record = std::make_shared<CityWoeID>();
    record->setIntegerID(99);
    record->setName(QStringLiteral("A&B=C+D#E市"));
    record->setWoeid(QStringLiteral("20999999"));
    auto city = CityInfo::initByID(record);
    city->setDelegate(recorder);
    city->QueryAQIFromNet();
    ASSERT_TRUE(stub.waitForRequests(kCityAqi, 1));
    ASSERT_TRUE(settle());
    const auto request = stub.requests(kCityAqi).first();
    ASSERT_EQ(request.params.size(), 2) << request.query.toStdString();
    EXPECT_EQ(request.params.at(0).first, QStringLiteral("token"));
    EXPECT_EQ(request.params.at(0).second, CityInfo::apiToken());
    EXPECT_EQ(request.params.at(1).first, QStringLiteral("city"));
    EXPECT_EQ(request.params.at(1).second, QStringLiteral("A&B=C+D#E"));
    // No city of that name: no AQI.
    EXPECT_FLOAT_EQ(city->Weather()->AQI(), -10);

    // A real city asked by name (no zip code) gets its AQI.
    auto byName = std::make_shared<CityWoeID>();
    byName->setIntegerID(320100);
    byName->setName(QStringLiteral("南京市"));
    auto nanjing = CityInfo::initByID(byName);
    nanjing->QueryAQIFromNet();
    ASSERT_TRUE(stub.waitForRequests(kCityAqi, 2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stub.requests(kCityAqi).at(1).param(QStringLiteral("city")), QStringLiteral("南京"));
    EXPECT_GT(nanjing->Weather()->AQI(), 0);
}

TEST_F(CityInfoIntegration, ErrorRepliesAreNotData)
{
    stub.setReply(kCityAqi, {}, 500, QJsonObject{{QStringLiteral("result"), 1}, {QStringLiteral("aqi"), 999}});
    stub.setReply(kWeather, {}, 503, QJsonObject{{QStringLiteral("woeid"), QStringLiteral("20110000")}, {QStringLiteral("todayTem"), 99}});
    auto city = CityInfo::initByID(cityNamed("北京", "北京"));
    city->setDelegate(recorder);
    ASSERT_GT(advanceUntilAsked(6.5), 0);
    clock.advance(1.3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(stub.requests(kCityAqi).size(), 1);
    EXPECT_FALSE(city->Weather()->haveWeatherData());
    EXPECT_FALSE(city->Weather()->haveAverageAQIData());
    EXPECT_NE(city->Weather()->AQI(), 999);
    EXPECT_NE(city->Weather()->temperatureNow(), 99);
    EXPECT_EQ(recorder->calls, 0);
    ASSERT_TRUE(city->getCityAQIMonitorArray()) << "the station list was answered normally";

    // Next minute, with the server well again, the questions are asked again and answered.
    stub.clearReplies();
    clock.advance(60.0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(city->Weather()->haveWeatherData());
    EXPECT_GT(city->Weather()->AQI(), 0);
}

TEST_F(CityInfoIntegration, ALocatedCityOutsideTheDatabaseAsksNothing)
{
    auto record = std::make_shared<CityWoeID>();
    record->setIntegerID(-1);
    record->setName(QStringLiteral("某地"));
    record->setWoeid(QStringLiteral("1"));
    record->setZipcode(QStringLiteral("100000"));
    auto city = CityInfo::initByID(record);
    for (int i = 0; i < 13; ++i) {
        clock.advance(10.0);
        EXPECT_EQ(URLConnection::activeCount(), 0);
    }
    qbtest::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(CityInfoIntegration, TheStandInHasWeatherForTheBundledCities)
{
    // A spread of the bundle's cities, the first and the last included, through the fetcher.
    QList<CityWoeIDPtr> all;
    VXCityList::getAllCityWoeIDList()->forEach([&](const CityWoeIDPtr& c) { all.append(c); });
    ASSERT_GT(all.size(), 3000);
    QList<std::shared_ptr<CityInfo>> fetchers;
    for (qsizetype i = 0; i < all.size(); i += all.size() / 60) {
        auto copy = std::make_shared<CityWoeID>();
        copy->deepCopy(all.at(i));
        fetchers.append(CityInfo::initByID(copy));
    }
    auto last = std::make_shared<CityWoeID>();
    last->deepCopy(all.last());
    fetchers.append(CityInfo::initByID(last));
    for (const auto& f : fetchers)
        f->QueryVextoraWeatherDataFormNet();
    ASSERT_TRUE(settle());
    for (const auto& f : fetchers) {
        const WeatherParametersPtr w = f->Weather();
        EXPECT_TRUE(w->haveWeatherData()) << f->Name().toStdString();
        EXPECT_EQ(w->forecastArray().size(), 5) << f->Name().toStdString();
        EXPECT_GE(w->temperatureHight(), w->temperatureLow()) << f->Name().toStdString();
        EXPECT_GT(w->atmosphereHumidity(), 0) << f->Name().toStdString();
        EXPECT_TRUE(w->sunSet() > w->sunRise()) << f->Name().toStdString();
    }
}
