// The city fetcher's handling of replies (fed through its connection callbacks), its
// question URLs, one reload answered by the in-process transport, and its small converters.
// Its timing against the API stand-in is in CityInfoIntegrationTest.cpp.

#include "weather/CityInfo.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

#include "tests/support/CityFetcherTestSupport.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using platform::URLConnection;
using platform::VirtualClock;

namespace {

// Counts refresh notices and keeps the last city it was told about.
class RecordingDelegate : public CityInfoDelegate {
public:
    void RefreshDataOfCity(const std::shared_ptr<CityInfo>& city) override
    {
        ++calls;
        last = city;
    }
    int calls = 0;
    std::shared_ptr<CityInfo> last;
};

// Each call returns a fresh copy, so a test may change its record freely.
CityWoeIDPtr shijiazhuang()
{
    return qbtest::shijiazhuangCity();
}

// A fetcher whose timers never fire (the virtual clock stands still) and a delegate.
struct Fixture {
    // Declared before city, so the clock is constructed before the fetcher is created and is
    // destroyed after it.
    VirtualClock clock;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<CityInfo> city;
    // The record defaults to 石家庄, whose data the reply helpers describe.
    explicit Fixture(CityWoeIDPtr record = shijiazhuang())
    {
        city = CityInfo::initByID(record);
        city->setDelegate(delegate);
    }
    // The delegate holds the last city it heard of: let go of it, or the city and its query
    // cycle outlive the test and ask the next tests' transports.
    ~Fixture() { delegate->last.reset(); }

    // One reply as the connection would deliver it, in two pieces.
    void deliver(int64_t tag, const QByteArray& body, int status = 200) { qbtest::deliverCityReply(*city, tag, body, status); }
    // The object is serialised to JSON bytes and delivered like any other body.
    void deliver(int64_t tag, const QJsonObject& object, int status = 200)
    {
        deliver(tag, QJsonDocument(object).toJson(), status);
    }
    // Creation already supplies a record, as CreationAndAccessors checks, so the dereference does
    // not need a null guard.
    const WeatherParameters& w() const { return *city->Weather(); }
};

// Local time, because the fetcher's parsed dates are compared in local time.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// 315.9 is the value WeatherAnswerFillsTheRecord expects to read back as wind direction 315.
QJsonObject weatherReply(const char* woeid)
{
    return qbtest::cityWeatherReply(woeid, 315.9);
}

} // namespace

TEST(CityInfo, CreationAndAccessors)
{
    VirtualClock clock;
    // A null record gives no fetcher.
    EXPECT_FALSE(CityInfo::initByID(nullptr));
    CityWoeIDPtr record = shijiazhuang();
    record->setTag(5);
    auto city = CityInfo::initByID(record);
    ASSERT_TRUE(city);
    EXPECT_EQ(city->woeID(), record);
    EXPECT_EQ(city->Name(), QStringLiteral("石家庄"));
    EXPECT_EQ(city->tag(), 5);
    ASSERT_TRUE(city->Weather());
    EXPECT_FALSE(city->Weather()->haveWeatherData());
    // No station list exists until one is answered.
    EXPECT_FALSE(city->getCityAQIMonitorArray());
    city->setLocationCity(QStringLiteral("here"));
    EXPECT_EQ(city->LocationCity(), QStringLiteral("here"));
}

TEST(CityInfo, StartDelaysSpreadFromASixtiethToSixSeconds)
{
    const struct {
        uint32_t random;
        float delay;
    } cases[] = {{0, 0.06f}, {1, 0.12f}, {99, 6.0f}, {100, 0.06f}, {149, 3.0f}, {4294967295u, 5.76f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CityInfo::startDelayForRandom(c.random), c.delay) << c.random;
}

TEST(CityInfo, ConvertersOfNamesAndStationTimes)
{
    // A null name stays null and an empty one stays empty; Qt keeps the two apart.
    EXPECT_TRUE(CityInfo::debugCorrectCityName(QString()).isNull());
    EXPECT_EQ(CityInfo::debugCorrectCityName(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(CityInfo::debugCorrectCityName(QStringLiteral("南京市")), QStringLiteral("南京"));
    // Only one trailing 市 is removed, so 南京市市 loses just the last one and 市中区, which begins with
    // 市, is unchanged.
    EXPECT_EQ(CityInfo::debugCorrectCityName(QStringLiteral("市")), QStringLiteral(""));
    EXPECT_EQ(CityInfo::debugCorrectCityName(QStringLiteral("市中区")), QStringLiteral("市中区"));
    EXPECT_EQ(CityInfo::debugCorrectCityName(QStringLiteral("南京市市")), QStringLiteral("南京市")) << "one only";

    EXPECT_TRUE(CityInfo::CorrectMonitorDate(QString()).isNull());
    // The expected results turn dashes into slashes, the T into a space, and drop the seconds. A
    // text without T or Z, as in the next two cases, comes back unchanged.
    EXPECT_EQ(CityInfo::CorrectMonitorDate(QStringLiteral("2015-12-23T10:00:00Z")), QStringLiteral("2015/12/23 10:00"));
    EXPECT_EQ(CityInfo::CorrectMonitorDate(QStringLiteral("2015-12-28T15:30:00Z")), QStringLiteral("2015/12/28 15:30"));
    EXPECT_EQ(CityInfo::CorrectMonitorDate(QStringLiteral("2015-12-23 10:00:00")), QStringLiteral("2015-12-23 10:00:00"));
    EXPECT_EQ(CityInfo::CorrectMonitorDate(QStringLiteral("2015-12-23 10:00")), QStringLiteral("2015-12-23 10:00"));
    // Here every T and Z is expected to become a space, wherever it stands in the text.
    EXPECT_EQ(CityInfo::CorrectMonitorDate(QStringLiteral("Tuesday the 23rd, Z time")), QStringLiteral(" uesday the 23rd,  time"));
}

TEST(CityInfo, QuestionsEncodeEveryValue)
{
    VirtualClock clock;
    // The token's compiled default: three words, joined by an at sign and an underscore.
    if (!platform::Settings::contains(QStringLiteral("api/weatherToken"))) {
        EXPECT_EQ(CityInfo::apiToken().size(), 19);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9]+@[a-z0-9]+_[a-z0-9]+$")).match(CityInfo::apiToken()).hasMatch());
    }
    // The base path /v/ shows that question paths are appended to it, as in /v/pm25/pm25.
    platform::Settings::write(QStringLiteral("api/baseURL"), QStringLiteral("https://api.example.test/v/"));
    platform::Settings::write(QStringLiteral("api/weatherToken"), QStringLiteral("a@b_c&d=e"));

    auto record = std::make_shared<CityWoeID>();
    record->setIntegerID(9);
    // The &, =, space and # in the name and token must come back intact after decoding, which
    // shows that each value is encoded as one query item.
    record->setName(QStringLiteral("A&B=C #市"));
    record->setWoeid(QStringLiteral("20&x=1"));
    auto city = CityInfo::initByID(record);

    const QUrl aqi = city->urlForQuestion(CityInfo::TagCityAQI);
    EXPECT_EQ(aqi.host(), QStringLiteral("api.example.test"));
    EXPECT_EQ(aqi.path(), QStringLiteral("/v/pm25/pm25"));
    const QUrlQuery query(aqi);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0), qMakePair(QStringLiteral("token"), QStringLiteral("a@b_c&d=e")));
    // Without a zip code, the city AQI question goes by name, with the trailing 市 removed.
    EXPECT_EQ(items.at(1), qMakePair(QStringLiteral("city"), QStringLiteral("A&B=C #")));

    const QUrlQuery weather(city->urlForQuestion(CityInfo::TagWeather));
    EXPECT_EQ(weather.queryItems(QUrl::FullyDecoded), (QList<QPair<QString, QString>>{{"woeid", "20&x=1"}}));

    // No zip code: no station list question; a station code travels as one value.
    EXPECT_FALSE(city->urlForQuestion(CityInfo::TagMonitorPoints).isValid());
    const QUrlQuery station(city->urlForQuestion(CityInfo::TagMonitorPointDetails, QStringLiteral("1&2")));
    EXPECT_EQ(station.queryItemValue(QStringLiteral("station_code"), QUrl::FullyDecoded), QStringLiteral("1&2"));
    // Two items: the token and the station code.
    EXPECT_EQ(station.queryItems().size(), 2);
    EXPECT_FALSE(city->urlForQuestion(CityInfo::TagMonitorPointAQI, QString()).isValid());

    // The record is changed after the fetcher was created, and the next URL uses the new zip code,
    // so the record is read when each question is built.
    record->setZipcode(QStringLiteral("050000"));
    const QUrlQuery byZip(city->urlForQuestion(CityInfo::TagCityAQI));
    EXPECT_EQ(byZip.queryItemValue(QStringLiteral("zipcode")), QStringLiteral("050000"));
    EXPECT_FALSE(byZip.hasQueryItem(QStringLiteral("city")));
}

TEST(CityInfo, AReloadAsksOnItsClockAndTheAnswersFillTheRecord)
{
    // Routes are matched on method plus path and query, so a question with different parameters
    // finds no reply.
    auto api = qbtest::FakeUrlTransport::install();
    api->on(QStringLiteral("GET"), QStringLiteral("weather/get?woeid=20130100"), qbtest::FakeUrlReply::json(weatherReply("20130100")));
    api->on(QStringLiteral("GET"), QStringLiteral("pm25/pm25?zipcode=050000"),
            qbtest::FakeUrlReply::json(QJsonObject{{"result", 1}, {"aqi", 57}, {"ranking", 12}}));
    api->on(QStringLiteral("GET"), QStringLiteral("pm25/get_positions?zipcode=050000"),
            qbtest::FakeUrlReply::json(QJsonArray{QJsonObject{{"station_code", "050000A1"}, {"station_name", "一"}, {"zipcode", "050000"}}}));
    Fixture f;
    // The first reload starts within 6 seconds; the extra 2 seconds cover the spaced questions
    // that follow.
    ASSERT_TRUE(f.clock.advanceUntilIdle(8.0)); // the first reload starts within 6 s

    const auto sent = api->requests();
    // No station questions are sent, because the record names no default station.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].path.section(QLatin1Char('/'), -2), QStringLiteral("weather/get"));
    EXPECT_EQ(sent[1].path.section(QLatin1Char('/'), -2), QStringLiteral("pm25/pm25"));
    EXPECT_EQ(sent[1].param(QStringLiteral("token")), CityInfo::apiToken());
    EXPECT_EQ(sent[2].path.section(QLatin1Char('/'), -2), QStringLiteral("pm25/get_positions"));
    // Virtual time makes the spacing exact: 0.7 seconds and 1.2 seconds after the weather
    // question.
    EXPECT_NEAR(sent[1].sentAt - sent[0].sentAt, 0.7, 1e-6);
    EXPECT_NEAR(sent[2].sentAt - sent[0].sentAt, 1.2, 1e-6);
    for (const auto& r : sent)
        EXPECT_EQ(r.request.timeoutInterval(), CityInfo::RequestTimeout) << r.path.toStdString();

    EXPECT_TRUE(f.w().haveWeatherData());
    EXPECT_FLOAT_EQ(f.w().temperatureNow(), 2.5f);
    EXPECT_FLOAT_EQ(f.w().AQI(), 57);
    EXPECT_FLOAT_EQ(f.w().Ranking(), 12);
    ASSERT_TRUE(f.city->getCityAQIMonitorArray());
    EXPECT_EQ(f.city->getCityAQIMonitorArray()->size(), 1);
    // Replies to the station list do not notify the delegate, as
    // StationListKeepsCompleteStationsOnly also checks.
    EXPECT_EQ(f.delegate->calls, 2) << "the weather and the city AQI";
    EXPECT_EQ(URLConnection::activeCount(), 0);
}

TEST(CityInfo, WeatherAnswerFillsTheRecord)
{
    Fixture f;
    // Sunrise and sunset carry only a time of day and take today's date from platform::Clock.
    const QDate today = platform::Clock::now().toLocalTime().date();
    f.deliver(CityInfo::TagWeather, weatherReply("20130100"));
    const WeatherParameters& w = f.w();
    EXPECT_TRUE(w.haveWeatherData());
    EXPECT_EQ(w.lastBuildDate(), local(2015, 12, 23, 15, 5));
    EXPECT_FLOAT_EQ(w.temperatureNow(), 2.5f);
    EXPECT_EQ(w.conditionCode(), 32);
    EXPECT_FLOAT_EQ(w.atmosphereHumidity(), 37);
    EXPECT_EQ(w.sunRise(), QDateTime(today, QTime(7, 33), Qt::LocalTime)) << "today's date";
    EXPECT_EQ(w.sunSet(), QDateTime(today, QTime(16, 53), Qt::LocalTime));
    EXPECT_EQ(w.windDirection(), 315) << "integers are cut toward zero";
    EXPECT_FLOAT_EQ(w.windSpeed(), 11.5f);
    EXPECT_FLOAT_EQ(w.temperatureHight(), 3);
    EXPECT_FLOAT_EQ(w.temperatureLow(), -7);
    EXPECT_EQ(w.ForcastDate(), local(2015, 12, 23));
    ASSERT_EQ(w.forecastArray().size(), 5);
    EXPECT_FLOAT_EQ(w.forecastArray().at(1)->temperatureHigh(), 4);
    EXPECT_EQ(w.forecastArray().at(1)->conditionCode(), 30);
    EXPECT_EQ(w.forecastArray().at(3)->ForcastDate(), local(2015, 12, 26));
    EXPECT_EQ(w.forecastArray().at(4)->conditionCode(), 0);
    // Five forecasts are kept even though this reply gives the fifth one no date.
    EXPECT_FALSE(w.forecastArray().at(4)->ForcastDate().isValid());
    EXPECT_EQ(f.delegate->calls, 1);
    EXPECT_EQ(f.delegate->last, f.city);
}

TEST(CityInfo, WeatherForAnotherCityOrNotJsonIsIgnored)
{
    Fixture f;
    // A weather answer for another WOEID, one whose woeid is a number instead of text, a JSON
    // array and HTML are all dropped without notice.
    f.deliver(CityInfo::TagWeather, weatherReply("20110000"));
    f.deliver(CityInfo::TagWeather, QJsonObject{{"woeid", 20130100}, {"todayTem", 9}}); // not a text
    f.deliver(CityInfo::TagWeather, QByteArray("[1,2]"));
    f.deliver(CityInfo::TagWeather, QByteArray("<html>busy</html>"));
    EXPECT_FALSE(f.w().haveWeatherData());
    EXPECT_EQ(f.w().temperatureNow(), 0);
    EXPECT_EQ(f.delegate->calls, 0);

    // The WOEID compares ignoring case.
    Fixture g(shijiazhuang());
    // The record's WOEID is changed after creation, and the comparison with the answer still
    // ignores case.
    g.city->woeID()->setWoeid(QStringLiteral("abC"));
    g.deliver(CityInfo::TagWeather, QJsonObject{{"woeid", "ABc"}, {"todayTem", 9}});
    EXPECT_FLOAT_EQ(g.w().temperatureNow(), 9);
    EXPECT_EQ(g.delegate->calls, 1);
}

TEST(CityInfo, FailuresChangeNothing)
{
    Fixture f;
    // Not a success status: not data, whatever it says.
    f.deliver(CityInfo::TagWeather, weatherReply("20130100"), 500);
    f.deliver(CityInfo::TagCityAQI, QJsonObject{{"result", 1}, {"aqi", 999}}, 404);
    // Every status outside the success range, redirects included, is treated as a failure.
    f.deliver(CityInfo::TagCityAQI, QJsonObject{{"result", 0}}, 302);
    // Bytes that are not UTF-8.
    f.deliver(CityInfo::TagCityAQI, QByteArray("{\"result\":1,\"aqi\":\"\xff\xfe\"}"));
    // A tag of no question.
    f.deliver(7, QJsonObject{{"result", 1}});
    EXPECT_FALSE(f.w().haveWeatherData());
    EXPECT_FALSE(f.w().haveAverageAQIData());
    EXPECT_EQ(f.w().AQI(), 0);
    EXPECT_EQ(f.delegate->calls, 0);

    // A failed connection: nothing either.
    const QUrl url(QStringLiteral("https://api.example.test/"));
    // Callbacks are fed by hand here: a success status and a full body followed by an error must
    // still leave the record untouched.
    auto connection = URLConnection::connectionWithRequest(platform::URLRequest(url), nullptr, false);
    connection->setTag(CityInfo::TagWeather);
    f.city->connectionDidReceiveResponse(*connection, platform::URLResponse(url, 200, {}, -1));
    f.city->connectionDidReceiveData(*connection, QJsonDocument(weatherReply("20130100")).toJson());
    f.city->connectionDidFailWithError(*connection, platform::URLError(platform::URLError::TimedOut, QStringLiteral("timed out")));
    EXPECT_FALSE(f.w().haveWeatherData());
    EXPECT_EQ(f.delegate->calls, 0);
}

TEST(CityInfo, CityAqiAnswers)
{
    const struct {
        const char* body;
        float aqi;
        float ranking;
        // Decimals are cut toward zero, and numbers sent as text are accepted. A result other than
        // 1 gives the sentinel -10. A missing or null result keeps the working value -1. A reply
        // that is not a JSON object leaves the record alone but still notifies the delegate.
        bool loaded;
    } cases[] = {
        {R"({"result":1,"aqi":57,"ranking":12})", 57, 12, true},
        {R"({"result":"1","aqi":"57.9","ranking":12.7})", 57, 12, true},
        {R"({"result":1,"aqi":57})", 57, -1, true},      // ranking absent: the working value stays
        {R"({"result":0,"aqi":57,"ranking":3})", -10, -10, true},
        {R"({"result":2})", -10, -10, true},
        {R"({"aqi":57})", -1, -1, true},                 // no result: the working values, loaded
        {R"({"result":null,"aqi":57})", -1, -1, true},
        {R"([{"result":1}])", 0, 0, false},              // not an object: only the delegate
        {R"(not json)", 0, 0, false},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, so the working values start over.
        Fixture f;
        f.deliver(CityInfo::TagCityAQI, QByteArray(c.body));
        EXPECT_FLOAT_EQ(f.w().AQI(), c.aqi) << c.body;
        EXPECT_FLOAT_EQ(f.w().Ranking(), c.ranking) << c.body;
        EXPECT_EQ(f.w().haveAverageAQIData(), c.loaded) << c.body;
        EXPECT_EQ(f.delegate->calls, 1) << c.body;
    }
}

TEST(CityInfo, StationListKeepsCompleteStationsOnly)
{
    Fixture f;
    f.deliver(CityInfo::TagMonitorPoints, QByteArray("[]"));
    EXPECT_FALSE(f.city->getCityAQIMonitorArray());
    // A station needs text values for code, name and zip code: the first entry lacks a zip code
    // and the second has a numeric code.
    f.deliver(CityInfo::TagMonitorPoints, QByteArray(R"([{"station_code":"1","station_name":"A"},{"station_code":2,"station_name":"B","zipcode":"x"}])"));
    EXPECT_FALSE(f.city->getCityAQIMonitorArray()) << "no complete station: the list stays as it was";

    // Junk and incomplete entries are skipped, extra keys are allowed, and the remaining stations
    // keep their order.
    f.deliver(CityInfo::TagMonitorPoints, QByteArray(R"([
        {"station_code":"050000A1","station_name":"一","zipcode":"050000"},
        "junk",
        {"station_code":"050000A2","station_name":"二"},
        {"station_code":"050000A3","station_name":"三","zipcode":"050000","extra":1}])"));
    const auto stations = f.city->getCityAQIMonitorArray();
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->size(), 2);
    EXPECT_EQ(stations->at(0)->pointID(), QStringLiteral("050000A1"));
    EXPECT_EQ(stations->at(0)->pointName(), QStringLiteral("一"));
    EXPECT_EQ(stations->at(0)->pointZipcode(), QStringLiteral("050000"));
    EXPECT_EQ(stations->at(1)->pointID(), QStringLiteral("050000A3"));
    EXPECT_EQ(f.delegate->calls, 0) << "a station list is not a change of the record";
}

TEST(CityInfo, StationRankBecomesOrder)
{
    const struct {
        const char* order;
        int32_t expected;
    } cases[] = {{"3", 97}, {"0", 100}, {"100", 0}, {"101", 0}, {"-1", 0}, {"null", 0}, {"\"40\"", 60}};
    for (const auto& c : cases) {
        Fixture f;
        f.deliver(CityInfo::TagMonitorPointAQI,
                  QByteArray(R"({"aqi":57,"station_code":"S","time":"2015-12-23T10:00:00Z","order":)") + c.order + "}");
        const AQIParametersPtr detail = f.w().AQIDetail();
        ASSERT_TRUE(detail) << c.order;
        EXPECT_EQ(detail->order(), c.expected) << c.order;
        EXPECT_FLOAT_EQ(detail->aqi(), 57);
        EXPECT_EQ(detail->station_code(), QStringLiteral("S"));
        EXPECT_EQ(detail->time_point(), QStringLiteral("2015/12/23 10:00"));
        EXPECT_TRUE(f.w().haveAQIOrderData());
        EXPECT_EQ(f.delegate->calls, 1);
    }
}

TEST(CityInfo, StationDetails)
{
    Fixture f;
    f.deliver(CityInfo::TagMonitorPointDetails, QByteArray(R"({"aqi":88.6,"o3_8h":40,"o3_24h":20,"o3":"12.5","pm2_5":60,
        "pm2_5_24h":55,"pm10":90,"pm10_24h":80,"co":0.8,"co_24h":0.9,"no2":30,"no2_24h":31,"so2":8,"so2_24h":9,"o3_8h_24h":44,
        "area":"石家庄","position_name":"高新区","primary_pollutant":"PM2.5","quality":"良","station_code":"050000A2",
        "time_point":"2015-12-23T10:00:00Z"})"));
    const AQIParametersPtr d = f.w().AQIDetail();
    ASSERT_TRUE(d);
    // 88.6 is cut to 88, and o3 sent as the text "12.5" is read as a number.
    EXPECT_FLOAT_EQ(d->aqi(), 88);
    EXPECT_FLOAT_EQ(d->o3_8h(), 40);
    EXPECT_FLOAT_EQ(d->o3_24h(), 20);
    EXPECT_FLOAT_EQ(d->o3(), 12.5f);
    EXPECT_FLOAT_EQ(d->o3_8h_24h(), 44);
    EXPECT_FLOAT_EQ(d->pm2_5(), 60);
    EXPECT_FLOAT_EQ(d->pm2_5_24h(), 55);
    EXPECT_FLOAT_EQ(d->pm10(), 90);
    EXPECT_FLOAT_EQ(d->co_24h(), 0.9f);
    EXPECT_FLOAT_EQ(d->no2(), 30);
    EXPECT_FLOAT_EQ(d->so2_24h(), 9);
    EXPECT_EQ(d->area(), QStringLiteral("石家庄"));
    EXPECT_EQ(d->position_name(), QStringLiteral("高新区"));
    EXPECT_EQ(d->primary_pollutant(), QStringLiteral("PM2.5"));
    EXPECT_EQ(d->quality(), QStringLiteral("良"));
    EXPECT_EQ(d->station_code(), QStringLiteral("050000A2"));
    EXPECT_EQ(d->time_point(), QStringLiteral("2015/12/23 10:00"));
    EXPECT_TRUE(f.w().haveMonitorAQIData());
    EXPECT_EQ(f.delegate->calls, 1);

    // Absent texts are none.
    f.deliver(CityInfo::TagMonitorPointDetails, QByteArray(R"({"aqi":5})"));
    EXPECT_TRUE(f.w().AQIDetail()->area().isNull());
    EXPECT_TRUE(f.w().AQIDetail()->time_point().isNull());
}

// Both station answers fill one shared detail record, in either order. The aqi value comes from
// whichever answer arrived last.
TEST(CityInfo, StationAnswersInEitherOrder)
{
    const QByteArray details = R"({"aqi":80,"pm2_5":60,"position_name":"高新区","station_code":"S"})";
    const QByteArray rank = R"({"aqi":70,"order":3,"station_code":"S","time":"2015-12-23 10:00"})";
    {
        Fixture f;
        f.deliver(CityInfo::TagMonitorPointDetails, details);
        f.deliver(CityInfo::TagMonitorPointAQI, rank);
        const AQIParametersPtr d = f.w().AQIDetail();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->position_name(), QStringLiteral("高新区"));
        EXPECT_FLOAT_EQ(d->pm2_5(), 60);
        EXPECT_EQ(d->order(), 97);
        EXPECT_FLOAT_EQ(d->aqi(), 70) << "the answer that finished last";
    }
    {
        Fixture f;
        f.deliver(CityInfo::TagMonitorPointAQI, rank);
        f.deliver(CityInfo::TagMonitorPointDetails, details);
        const AQIParametersPtr d = f.w().AQIDetail();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->position_name(), QStringLiteral("高新区"));
        EXPECT_FLOAT_EQ(d->pm2_5(), 60);
        EXPECT_EQ(d->order(), 97);
        EXPECT_FLOAT_EQ(d->aqi(), 80) << "the answer that finished last";
        EXPECT_TRUE(f.w().haveMonitorAQIData());
        EXPECT_TRUE(f.w().haveAQIOrderData());
        EXPECT_EQ(f.delegate->calls, 2);
    }
}

TEST(CityInfo, StationReadingReachesTheCityAverageAnswer)
{
    Fixture f;
    f.deliver(CityInfo::TagMonitorPointDetails, QByteArray(R"({"aqi":80,"station_code":"S"})"));
    const AQIParametersPtr reading = f.w().AQIDetail();
    // The detail is cleared so that the city answer has to restore it from the fetcher's own copy.
    f.city->Weather()->setAQIDetail(nullptr);
    f.deliver(CityInfo::TagCityAQI, QByteArray(R"({"result":1,"aqi":60})"));
    EXPECT_EQ(f.w().AQIDetail(), reading) << "the last station reading is put back with the average";
}

TEST(CityInfo, SeededRecordGivesTheWorkingValues)
{
    Fixture f;
    auto cached = std::make_shared<WeatherParameters>();
    cached->setAQI(-10);
    cached->setRanking(-10);
    cached->setTemperatureNow(18);
    // setWeather copies the seed into the record the fetcher owns; passing null later leaves that
    // record as it was.
    f.city->setWeather(cached);
    EXPECT_FLOAT_EQ(f.w().temperatureNow(), 18);
    EXPECT_NE(f.city->Weather(), cached) << "copied into the owned record";
    f.city->setWeather(nullptr);
    EXPECT_FLOAT_EQ(f.w().temperatureNow(), 18);
    // An answer without a result writes the working values: those taken from the seed.
    f.deliver(CityInfo::TagCityAQI, QByteArray(R"({"note":"nothing"})"));
    EXPECT_FLOAT_EQ(f.w().AQI(), -10);
}
