// The watch's city fetcher: its replies (fed through its connection callbacks), its question
// URLs and its text helpers. Its timing against the API stand-in is in
// WatchCityFetcherIntegrationTest.cpp.

#include "watch/extenCityInfo.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

#include "tests/support/CityFetcherTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

using platform::URLConnection;
using platform::VirtualClock;
using watch::extenCityInfo;

namespace {

// Counts RefreshDataOfCity calls, so each test can tell which replies notify the delegate and
// which pass silently.
class Recorder : public watch::extenCityInfoDelegate {
public:
    void RefreshDataOfCity(const std::shared_ptr<extenCityInfo>&) override { ++calls; }
    int calls = 0;
};

// The default record for each Fixture; the replies below are accepted for it only with the woeid
// 20130100.
CityWoeIDPtr shijiazhuang()
{
    return qbtest::shijiazhuangCity();
}

// A fetcher whose timers never fire (the virtual clock stands still) and a delegate.
// Each test holds the virtual clock.
struct Fixture {
    // Held here and handed to the fetcher through setDelegate, so the delegate outlives every
    // delivery.
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    std::shared_ptr<extenCityInfo> city;
    explicit Fixture(CityWoeIDPtr record = shijiazhuang())
    {
        // initByID sends no question by itself and the stopped clock fires no timer, so only the
        // replies delivered by hand change the fetcher.
        city = extenCityInfo::initByID(record);
        city->setDelegate(delegate);
    }

    // One reply as a connection delivers it, in two pieces.
    void deliver(int64_t kind, const QByteArray& body, int status = 200) { qbtest::deliverCityReply(*city, kind, body, status); }
    // An object is serialised to bytes first, so it takes the same path as raw bodies, including
    // those that are not JSON.
    void deliver(int64_t kind, const QJsonObject& object, int status = 200) { deliver(kind, QJsonDocument(object).toJson(), status); }
};

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// A full weather reply for the given woeid, with the wind direction 315 that
// WeatherReplyMakesTheRecord reads back.
QJsonObject weatherReply(const char* woeid)
{
    return qbtest::cityWeatherReply(woeid, 315);
}

} // namespace

TEST(WatchCityFetcher, CreationMakesNoRecordAndAsksNothing)
{
    VirtualClock clock;
    // A null record gives no fetcher at all.
    EXPECT_FALSE(extenCityInfo::initByID(nullptr));
    CityWoeIDPtr record = shijiazhuang();
    record->setTag(7);
    auto city = extenCityInfo::initByID(record);
    // The fetcher keeps the very record it was given, the same pointer, and reports the record's
    // tag.
    EXPECT_EQ(city->woeID(), record);
    EXPECT_EQ(city->tag(), 7);
    EXPECT_EQ(city->Name(), QStringLiteral("石家庄"));
    EXPECT_FALSE(city->Weather());
    // -1 is the "no value yet" marker; -10 later marks a city for which the server has no AQI.
    EXPECT_FLOAT_EQ(city->temptAQI(), -1);
    EXPECT_FALSE(city->getCityAQIMonitorArray());
    EXPECT_FALSE(city->isCycling());
    EXPECT_TRUE(extenCityInfo::init()->Name().isNull());
    // No connection is open, so creating the fetcher alone asks nothing.
    EXPECT_EQ(URLConnection::activeCount(), 0);
}

TEST(WatchCityFetcher, WeatherReplyMakesTheRecord)
{
    VirtualClock clock;
    // Another city's reply, and the city's own WOEID in other letter case: ignored, no notice.
    CityWoeIDPtr lettered = shijiazhuang();
    lettered->setWoeid(QStringLiteral("cn20130100"));
    Fixture other(lettered);
    other.deliver(extenCityInfo::KindWeather, weatherReply("CN20130100"));
    other.deliver(extenCityInfo::KindWeather, weatherReply("20130100"));
    EXPECT_FALSE(other.city->Weather());
    EXPECT_EQ(other.delegate->calls, 0);

    Fixture f;

    f.deliver(extenCityInfo::KindWeather, weatherReply("20130100"));
    ASSERT_TRUE(f.city->Weather());
    const WeatherParameters& w = *f.city->Weather();
    // The first accepted weather reply creates the record and notifies once.
    EXPECT_EQ(f.delegate->calls, 1);
    EXPECT_EQ(w.lastBuildDate(), local(2015, 12, 23, 15, 5)) << "the update time is a 24-hour time";
    EXPECT_FLOAT_EQ(w.temperatureNow(), 2.5f);
    EXPECT_EQ(w.conditionCode(), 32);
    EXPECT_FLOAT_EQ(w.atmosphereHumidity(), 37);
    EXPECT_EQ(w.windDirection(), 315);
    EXPECT_FLOAT_EQ(w.windSpeed(), 11.5f);
    EXPECT_EQ(w.sunRise().time(), QTime(7, 33));
    EXPECT_EQ(w.sunSet().time(), QTime(16, 53));
    // Five entries even though the reply's fifth day is missing.
    ASSERT_EQ(w.forecastArray().size(), 5);
    EXPECT_FLOAT_EQ(w.forecastArray().at(1)->temperatureHigh(), 4);
    EXPECT_EQ(w.forecastArray().at(3)->ForcastDate(), local(2015, 12, 26));
    // The missing fifth day is a day all the same, with zeros and no date.
    EXPECT_FALSE(w.forecastArray().at(4)->ForcastDate().isValid());
    EXPECT_FLOAT_EQ(w.forecastArray().at(4)->temperatureHigh(), 0);
    EXPECT_FLOAT_EQ(w.temperatureHight(), 3);
    EXPECT_FLOAT_EQ(w.temperatureLow(), -7);
    EXPECT_EQ(w.ForcastDate(), local(2015, 12, 23));

    // A later reply updates the same record; a missing key keeps its field.
    const WeatherParametersPtr same = f.city->Weather();
    // "3:05 pm" is a 12-hour text, but the update time is read as 24-hour, so lastBuildDate
    // becomes invalid, while the absent condition code stays 32.
    f.deliver(extenCityInfo::KindWeather, QJsonObject{{"woeid", "20130100"}, {"todayTem", -1}, {"updateTime", "2015/12/23 3:05 pm"}});
    EXPECT_EQ(f.city->Weather(), same);
    EXPECT_FLOAT_EQ(same->temperatureNow(), -1);
    EXPECT_EQ(same->conditionCode(), 32);
    EXPECT_FALSE(same->lastBuildDate().isValid());
}

TEST(WatchCityFetcher, CityAqiBeforeTheFirstWeatherShowsOnceTheRecordExists)
{
    VirtualClock clock;
    Fixture f;
    // An AQI reply before any record is held and still notifies; the ranking string "12" is read
    // as a number.
    f.deliver(extenCityInfo::KindCityAQI, QJsonObject{{"result", 1}, {"aqi", 80}, {"ranking", "12"}});
    EXPECT_EQ(f.delegate->calls, 1);
    EXPECT_FALSE(f.city->Weather());
    f.deliver(extenCityInfo::KindWeather, weatherReply("20130100"));
    ASSERT_TRUE(f.city->Weather());
    // The held AQI and ranking are copied into the record when the first weather reply creates it.
    EXPECT_FLOAT_EQ(f.city->Weather()->AQI(), 80);
    EXPECT_FLOAT_EQ(f.city->Weather()->Ranking(), 12);

    // Without a city AQI yet, a new record says "no value yet".
    Fixture g;
    g.deliver(extenCityInfo::KindWeather, weatherReply("20130100"));
    // The new record takes the same -1 marker that temptAQI starts with.
    EXPECT_FLOAT_EQ(g.city->Weather()->AQI(), -1);
}

TEST(WatchCityFetcher, CityAqiReplies)
{
    VirtualClock clock;
    Fixture f;
    f.deliver(extenCityInfo::KindWeather, weatherReply("20130100"));
    const WeatherParameters& w = *f.city->Weather();
    f.deliver(extenCityInfo::KindCityAQI, QJsonObject{{"result", 1}, {"aqi", 95}, {"ranking", 40}});
    EXPECT_FLOAT_EQ(w.AQI(), 95);
    EXPECT_FLOAT_EQ(w.Ranking(), 40);
    // Without a ranking the ranking stays.
    f.deliver(extenCityInfo::KindCityAQI, QJsonObject{{"result", 1}, {"aqi", 60}});
    EXPECT_FLOAT_EQ(w.AQI(), 60);
    EXPECT_FLOAT_EQ(w.Ranking(), 40);
    // Without a result nothing changes; not JSON: a notice only.
    const int before = f.delegate->calls;
    f.deliver(extenCityInfo::KindCityAQI, QJsonObject{{"aqi", 1}});
    f.deliver(extenCityInfo::KindCityAQI, QByteArray("<html>busy</html>"));
    EXPECT_FLOAT_EQ(w.AQI(), 60);
    // Both deliveries above notified the delegate, though neither changed the AQI.
    EXPECT_EQ(f.delegate->calls, before + 2);
    // An error status is no answer at all, whatever it says.
    f.deliver(extenCityInfo::KindCityAQI, QJsonObject{{"result", 0}}, 503);
    EXPECT_FLOAT_EQ(w.AQI(), 60);
    // Unlike a 200 reply without a result, the 503 reply does not notify at all.
    EXPECT_EQ(f.delegate->calls, before + 2);
    // Not UTF-8: dropped.
    f.deliver(extenCityInfo::KindCityAQI, QByteArray("{\"result\":0,\"x\":\"\xff\xfe\"}"));
    EXPECT_FLOAT_EQ(w.AQI(), 60);
    // The server has no AQI for the city.
    f.deliver(extenCityInfo::KindCityAQI, QJsonObject{{"result", 0}});
    // result 0 sets the AQI, the ranking and the held temptAQI to -10.
    EXPECT_FLOAT_EQ(w.AQI(), -10);
    EXPECT_FLOAT_EQ(w.Ranking(), -10);
    EXPECT_FLOAT_EQ(f.city->temptAQI(), -10);
}

TEST(WatchCityFetcher, StationReplies)
{
    VirtualClock clock;
    const struct {
        QJsonValue order;
        int32_t expected;
    } orders[] = {{0, 100}, {100, 0}, {101, 0}, {-5, 0}, {"37", 63}, {QJsonValue::Undefined, 0}};
    for (const auto& c : orders) {
        // The value is wrapped in an array because QJsonDocument takes only an array or an object.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.order}).toJson(QJsonDocument::Compact).toStdString());
        Fixture f;
        f.deliver(extenCityInfo::KindWeather, weatherReply("20130100"));
        // The ISO time "2015-06-01T14:30:00Z" is stored as "2015/06/01 14:30".
        QJsonObject reply{{"aqi", 77}, {"station_code", "050000A2"}, {"time", "2015-06-01T14:30:00Z"}};
        // Undefined stands for leaving the key out of the reply altogether.
        if (!c.order.isUndefined())
            reply.insert("order", c.order);
        f.deliver(extenCityInfo::KindMonitorPointAQI, reply);
        const AQIParametersPtr d = f.city->Weather()->AQIDetail();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->order(), c.expected);
        EXPECT_FLOAT_EQ(d->aqi(), 77);
        EXPECT_EQ(d->time_point(), QStringLiteral("2015/06/01 14:30"));
    }

    Fixture f;
    // Without a record, station answers are dropped (and still noticed).
    f.deliver(extenCityInfo::KindMonitorPointAQI, QJsonObject{{"aqi", 50}, {"order", 10}});
    f.deliver(extenCityInfo::KindMonitorPointDetails, QJsonObject{{"aqi", 50}});
    // Each of the two dropped answers still notified the delegate.
    EXPECT_EQ(f.delegate->calls, 2);
    EXPECT_FALSE(f.city->temptAQIDetail());
    f.deliver(extenCityInfo::KindWeather, weatherReply("20130100"));
    f.deliver(extenCityInfo::KindMonitorPointAQI, QJsonObject{{"aqi", 50}, {"order", 10}});
    // Details after the station AQI keep its order and bring their own AQI and pollutants.
    f.deliver(extenCityInfo::KindMonitorPointDetails,
              QJsonObject{{"aqi", "61"}, {"o3_8h", 33.5}, {"o3_24h", 12}, {"pm2_5", "45"}, {"position_name", "高新区"},
                          {"station_code", "050000A2"}, {"time_point", "2015-06-01 14:30:00"}});
    const AQIParametersPtr d = f.city->Weather()->AQIDetail();
    ASSERT_TRUE(d);
    // 90 is 100 minus the order 10 of the earlier station AQI; the details carry no order, so it
    // stays.
    EXPECT_EQ(d->order(), 90);
    // The details' own "61" replaces the AQI 50 that the station AQI gave.
    EXPECT_FLOAT_EQ(d->aqi(), 61);
    EXPECT_FLOAT_EQ(d->o3_8h(), 33.5f);
    EXPECT_FLOAT_EQ(d->o3_24h(), 12);
    EXPECT_FLOAT_EQ(d->pm2_5(), 45);
    EXPECT_EQ(d->position_name(), QStringLiteral("高新区"));
    EXPECT_EQ(d->time_point(), QStringLiteral("2015-06-01 14:30:00")) << "19 characters stay as they are";
    // The reply has no quality key, so the field stays a null QString.
    EXPECT_TRUE(d->quality().isNull());
    // The fetcher and the record hold the same details object.
    EXPECT_EQ(f.city->temptAQIDetail(), d);
    // A later station AQI changes only the AQI and the order of the held details.
    f.deliver(extenCityInfo::KindMonitorPointAQI, QJsonObject{{"aqi", 70}, {"order", 30}, {"station_code", "X"}});
    EXPECT_EQ(f.city->Weather()->AQIDetail(), d);
    EXPECT_FLOAT_EQ(d->aqi(), 70);
    // The order 30 gives 70, and the station code "X" is ignored, so 050000A2 stays.
    EXPECT_EQ(d->order(), 70);
    EXPECT_EQ(d->station_code(), QStringLiteral("050000A2"));
}

TEST(WatchCityFetcher, StationListNeedsAllThreeKeys)
{
    VirtualClock clock;
    Fixture f;
    // One entry lacks a zipcode, one lacks a station code, and one is not an object; none
    // qualifies, so there is no list at all rather than an empty one.
    f.deliver(extenCityInfo::KindMonitorPoints, QJsonDocument(QJsonArray{
        QJsonObject{{"station_code", "A1"}, {"station_name", "一"}},
        QJsonObject{{"station_name", "二"}, {"zipcode", "050000"}},
        "not a station",
    }).toJson());
    EXPECT_FALSE(f.city->getCityAQIMonitorArray());
    // An empty array also leaves no list.
    f.deliver(extenCityInfo::KindMonitorPoints, QByteArray("[]"));
    EXPECT_FALSE(f.city->getCityAQIMonitorArray());
    f.deliver(extenCityInfo::KindMonitorPoints, QJsonDocument(QJsonArray{
        QJsonObject{{"station_code", "A1"}, {"station_name", "一"}},
        QJsonObject{{"station_code", "A2"}, {"station_name", "二"}, {"zipcode", "050000"}},
    }).toJson());
    const auto stations = f.city->getCityAQIMonitorArray();
    ASSERT_TRUE(stations);
    // A1 lacks a zipcode and is dropped, while A2, with all three keys, is kept.
    ASSERT_EQ(stations->size(), 1);
    EXPECT_EQ(stations->first()->pointID(), QStringLiteral("A2"));
    EXPECT_EQ(f.delegate->calls, 0) << "a station list is no change of the record";
}

TEST(WatchCityFetcher, QuestionUrlsEncodeEachValue)
{
    VirtualClock clock;
    // The base URL and the token are written before the fetcher is made, and the question URLs are
    // built on them.
    platform::Settings::write(QStringLiteral("api/baseURL"), QStringLiteral("https://api.example/"));
    platform::Settings::write(QStringLiteral("watch/weatherToken"), QStringLiteral("to&ken=1"));
    auto record = std::make_shared<CityWoeID>();
    record->setIntegerID(99);
    // The name contains characters that mean something in a query; they decode back unchanged,
    // while the trailing 市 is dropped, as debugCorrectCityName does below.
    record->setName(QStringLiteral("A&B=C+D#E市"));
    record->setWoeid(QStringLiteral("2099 9999"));
    auto city = extenCityInfo::initByID(record);

    const QUrl aqi = city->urlForQuestion(extenCityInfo::KindCityAQI);
    EXPECT_EQ(aqi.path(), QStringLiteral("/pm25/pm25"));
    const QUrlQuery query(aqi);
    EXPECT_EQ(query.queryItemValue("token", QUrl::FullyDecoded), QStringLiteral("to&ken=1"));
    EXPECT_EQ(query.queryItemValue("city", QUrl::FullyDecoded), QStringLiteral("A&B=C+D#E"));
    // With no zipcode set, the AQI question carries only the token and the city.
    EXPECT_EQ(query.queryItems().size(), 2);
    const QUrl weather = city->urlForQuestion(extenCityInfo::KindWeather);
    EXPECT_EQ(weather.path(), QStringLiteral("/weather/get"));
    EXPECT_EQ(QUrlQuery(weather).queryItemValue("woeid", QUrl::FullyDecoded), QStringLiteral("2099 9999"));
    // Without a zip code no station list, and no station without a code.
    EXPECT_FALSE(city->urlForQuestion(extenCityInfo::KindMonitorPoints).isValid());
    EXPECT_FALSE(city->urlForQuestion(extenCityInfo::KindMonitorPointDetails).isValid());
    // The station code is encoded like every other value.
    EXPECT_EQ(QUrlQuery(city->urlForQuestion(extenCityInfo::KindMonitorPointAQI, QStringLiteral("05&0"))).queryItemValue(
                  "station_code", QUrl::FullyDecoded),
              QStringLiteral("05&0"));
    EXPECT_EQ(extenCityInfo::apiToken(), QStringLiteral("to&ken=1"));

    // Once the record has a zipcode, the AQI question carries it.
    record->setZipcode(QStringLiteral("050000"));
    EXPECT_EQ(QUrlQuery(city->urlForQuestion(extenCityInfo::KindCityAQI)).queryItemValue("zipcode"), QStringLiteral("050000"));
}

TEST(WatchCityFetcher, TextHelpers)
{
    // A trailing 市 is dropped, so "石家庄市" gives "石家庄" and "市" gives an empty text, while the 市 at
    // the start of 市中区 stays; null stays null and empty stays empty.
    EXPECT_EQ(extenCityInfo::debugCorrectCityName(QStringLiteral("石家庄市")), QStringLiteral("石家庄"));
    EXPECT_EQ(extenCityInfo::debugCorrectCityName(QStringLiteral("市")), QStringLiteral(""));
    EXPECT_EQ(extenCityInfo::debugCorrectCityName(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(extenCityInfo::debugCorrectCityName(QStringLiteral("市中区")), QStringLiteral("市中区"));
    EXPECT_TRUE(extenCityInfo::debugCorrectCityName(QString()).isNull());
    // "yyyy-MM-ddTHH:mm:ssZ" becomes "yyyy/MM/dd HH:mm"; a text that already has a space is kept
    // as it is, and one whose time is not numeric only has its T turned into a space and its Z
    // removed.
    EXPECT_EQ(extenCityInfo::CorrectMonitorDate(QStringLiteral("2015-06-01T14:30:00Z")), QStringLiteral("2015/06/01 14:30"));
    EXPECT_EQ(extenCityInfo::CorrectMonitorDate(QStringLiteral("2015-06-01 14:30:00")), QStringLiteral("2015-06-01 14:30:00"));
    EXPECT_EQ(extenCityInfo::CorrectMonitorDate(QStringLiteral("2015-06-01Tnoon:00:00Z")), QStringLiteral("2015-06-01 noon:00:00"));
}
