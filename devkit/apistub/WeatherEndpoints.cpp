// Weather and air quality for every city of the bundle's city database:
//
//   "weather/get"                 ?woeid=W: today's weather and a five-day forecast
//   "pm25/pm25"                   ?token=T&zipcode=Z (or &city=NAME): city-average AQI and
//                                 ranking; {"result": 0} for a city without AQI
//   "pm25/get_positions"          ?token=T&zipcode=Z: the monitoring stations (an empty array
//                                 for a city without stations)
//   "pm25/get_position_details"   ?token=T&station_code=S: a station's pollutants
//   "pm25/get_station_aqi"        ?token=T&station_code=S: a station's AQI and rank
//
// Values are made up but plausible: temperatures follow the latitude and the season, the
// rest comes from a hash of the city (or station) and the day or hour, so the same question
// gets the same answer within the hour. Fixed cases for tests:
//   - 三沙 (zip code 570200) has no AQI: result 0, no stations;
//   - the province capitals and the four municipalities (zip codes ending in 0000, shared by
//     their districts and counties) have four stations each: codes "<zip>A1" to "<zip>A4";
//   - an unknown zip code, city name or WOEID has no data (result 0, an empty station list,
//     or HTTP 404 for the weather and station questions);
//   - the AQI questions without a token are refused with HTTP 401.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

#include "weather/VXCityList.h"
#include "weather/VXCityListNew.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace apistub {

namespace {

constexpr int kStationsPerCity = 4;
const char* const kNoAqiZip = "570200"; // 三沙: islands without a monitoring network
const char* const kStationNames[kStationsPerCity] = {"市监测站", "高新区", "体育中心", "植物园"};

struct City {
    int64_t id = 0;
    QString name;
    QString province;
    QString woeid;
    QString zipcode;
    float latitude = 32;
};

struct Cities {
    QHash<QString, City> byWoeid;
    QHash<QString, City> byZip;  // the prefecture (lowest id) of each zip code
    QHash<QString, City> byName; // the lowest id of each name
};

const Cities& cities()
{
    static const Cities all = [] {
        Cities c;
        const auto groups = VXCityList::getAllCityWoeIDList();
        if (!groups)
            return c;
        const auto list = VXCityListNew::sharedVXCityListNew();
        groups->forEach([&](const CityWoeIDPtr& record) {
            City city{record->integerID(), record->name(), record->province(), record->woeid(), record->zipcode()};
            if (const VXCityIDPtr entry = list->checkoutVXCityIDByCityWoeID(record))
                city.latitude = entry->latitude();
            c.byWoeid.insert(city.woeid, city);
            const auto keepLowest = [&city](QHash<QString, City>& index, const QString& key) {
                auto it = index.find(key);
                if (it == index.end())
                    index.insert(key, city);
                else if (city.id < it->id)
                    *it = city;
            };
            keepLowest(c.byZip, city.zipcode);
            keepLowest(c.byName, city.name);
        });
        return c;
    }();
    return all;
}

// FNV-1a: a stable hash (Qt's is seeded per process).
uint32_t stableHash(const QString& text)
{
    uint32_t h = 2166136261u;
    for (char byte : text.toUtf8()) {
        h ^= static_cast<uint8_t>(byte);
        h *= 16777619u;
    }
    // A final mix so that neighbouring keys spread out.
    h ^= h >> 16;
    h *= 0x7feb352d;
    h ^= h >> 15;
    return h;
}

// A value in [low, high] from the key.
int pick(const QString& key, int low, int high)
{
    return low + static_cast<int>(stableHash(key) % uint32_t(high - low + 1));
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

QString thisHour()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH"));
}

bool hasStations(const QString& zip)
{
    return zip.size() == 6 && zip.endsWith(QLatin1String("0000")) && zip != QLatin1String(kNoAqiZip);
}

bool hasAqi(const QString& zip)
{
    return cities().byZip.contains(zip) && zip != QLatin1String(kNoAqiZip);
}

int cityAqi(const QString& zip)
{
    // Northern cities in winter a little worse.
    const City city = cities().byZip.value(zip);
    const int month = QDate::currentDate().month();
    const bool heatingSeason = city.latitude > 33 && (month <= 3 || month >= 11);
    return pick(zip + thisHour(), 18, 160) + (heatingSeason ? 60 : 0);
}

QString qualityText(int aqi)
{
    if (aqi <= 50)
        return QStringLiteral("优");
    if (aqi <= 100)
        return QStringLiteral("良");
    if (aqi <= 150)
        return QStringLiteral("轻度污染");
    if (aqi <= 200)
        return QStringLiteral("中度污染");
    if (aqi <= 300)
        return QStringLiteral("重度污染");
    return QStringLiteral("严重污染");
}

// ---- weather ----------------------------------------------------------------------------

float meanTemperature(float latitude, const QDate& day)
{
    const double mean = 28.0 - 0.75 * (latitude - 18.0);
    const double amplitude = std::clamp(4.0 + 0.45 * (latitude - 18.0), 3.0, 18.0);
    const double phase = 2.0 * M_PI * (day.dayOfYear() - 15) / 365.0;
    return static_cast<float>(mean - amplitude * std::cos(phase));
}

int conditionFor(const QString& key, int high)
{
    static const int fair[] = {32, 32, 34, 30, 30, 28, 26, 21, 20};
    static const int wet[] = {11, 12, 4, 40};
    const int roll = pick(key, 0, 99);
    if (roll < 75)
        return fair[pick(key + QStringLiteral("/fair"), 0, 8)];
    if (high <= 1)
        return roll < 90 ? 16 : 14; // snow
    return wet[pick(key + QStringLiteral("/wet"), 0, 3)];
}

QString clockText(int minutesOfDay)
{
    const int hour = minutesOfDay / 60;
    const int minute = minutesOfDay % 60;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QString::asprintf("%d:%02d %s", hour12, minute, hour < 12 ? "am" : "pm");
}

QString forecastDateText(const QDate& day)
{
    return QString::number(day.day()) + QLatin1Char(' ') + QLocale::c().monthName(day.month(), QLocale::ShortFormat)
           + QLatin1Char(' ') + QString::number(day.year());
}

ApiReply weather(const ApiRequest& request)
{
    const QString woeid = request.param(QStringLiteral("woeid"));
    const auto it = cities().byWoeid.constFind(woeid);
    if (it == cities().byWoeid.constEnd())
        return ApiReply::error(404, QStringLiteral("unknown woeid"), 404);
    const City& city = *it;
    const QDate day = QDate::currentDate();
    const QString key = city.woeid + QLatin1Char('/') + today();

    // Sunrise and sunset move with the season, more so in the north.
    const double season = std::sin(2.0 * M_PI * (day.dayOfYear() - 80) / 365.0);
    const int shift = static_cast<int>(std::lround(season * 75.0 * city.latitude / 45.0));
    const int now = static_cast<int>(std::lround(meanTemperature(city.latitude, day))) + pick(key + QStringLiteral("/now"), -3, 3);

    QJsonObject reply{
        {QStringLiteral("woeid"), city.woeid},
        {QStringLiteral("city"), city.name},
        {QStringLiteral("updateTime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:00"))},
        {QStringLiteral("todayTem"), now},
        {QStringLiteral("todayHumidity"), pick(key + QStringLiteral("/humidity"), 18, 92)},
        {QStringLiteral("sunriseTime"), clockText(6 * 60 + 30 - shift + pick(key + QStringLiteral("/rise"), -8, 8))},
        {QStringLiteral("sunsetTime"), clockText(18 * 60 + 30 + shift + pick(key + QStringLiteral("/set"), -8, 8))},
        {QStringLiteral("windDirection"), pick(key + QStringLiteral("/wind"), 0, 359)},
        {QStringLiteral("windSpeed"), pick(key + QStringLiteral("/speed"), 0, 400) / 10.0},
    };
    const char* const ordinals[] = {"First", "Second", "Third", "Fourth", "Fifth"};
    for (int i = 0; i < 5; ++i) {
        const QDate d = day.addDays(i);
        const QString dayKey = city.woeid + QLatin1Char('/') + d.toString(Qt::ISODate);
        const int mean = static_cast<int>(std::lround(meanTemperature(city.latitude, d))) + pick(dayKey + QStringLiteral("/mean"), -3, 3);
        const int high = mean + pick(dayKey + QStringLiteral("/high"), 3, 7);
        const int low = mean - pick(dayKey + QStringLiteral("/low"), 3, 7);
        const int code = conditionFor(dayKey, high);
        const QString prefix = QStringLiteral("forecast") + QLatin1String(ordinals[i]);
        reply.insert(prefix + QStringLiteral("TemTop"), high);
        reply.insert(prefix + QStringLiteral("TemLow"), low);
        reply.insert(prefix + QStringLiteral("Code"), code);
        reply.insert(prefix + QStringLiteral("Date"), forecastDateText(d));
        if (i == 0)
            reply.insert(QStringLiteral("todayCode"), code);
    }
    return ApiReply::json(reply);
}

// ---- air quality ------------------------------------------------------------------------

bool tokenMissing(const ApiRequest& request)
{
    return request.param(QStringLiteral("token")).isEmpty();
}

ApiReply refused()
{
    return ApiReply::error(401, QStringLiteral("token required"), 401);
}

ApiReply cityAqiReply(const ApiRequest& request)
{
    if (tokenMissing(request))
        return refused();
    QString zip = request.param(QStringLiteral("zipcode"));
    if (zip.isEmpty() && request.hasParam(QStringLiteral("city"))) {
        const QString name = request.param(QStringLiteral("city"));
        auto it = cities().byName.constFind(name);
        if (it != cities().byName.constEnd())
            zip = it->zipcode;
    }
    if (!hasAqi(zip))
        return ApiReply::json(QJsonObject{{QStringLiteral("result"), 0}});
    return ApiReply::json(QJsonObject{
        {QStringLiteral("result"), 1},
        {QStringLiteral("zipcode"), zip},
        {QStringLiteral("city"), cities().byZip.value(zip).name},
        {QStringLiteral("aqi"), cityAqi(zip)},
        {QStringLiteral("ranking"), pick(zip + QStringLiteral("/rank/") + thisHour(), 1, 367)},
    });
}

ApiReply stationList(const ApiRequest& request)
{
    if (tokenMissing(request))
        return refused();
    const QString zip = request.param(QStringLiteral("zipcode"));
    QJsonArray stations;
    if (hasStations(zip) && cities().byZip.contains(zip)) {
        const QString name = cities().byZip.value(zip).name;
        for (int i = 0; i < kStationsPerCity; ++i) {
            stations.append(QJsonObject{
                {QStringLiteral("station_code"), zip + QStringLiteral("A") + QString::number(i + 1)},
                {QStringLiteral("station_name"), name + QString::fromUtf8(kStationNames[i])},
                {QStringLiteral("zipcode"), zip},
            });
        }
    }
    return ApiReply::json(stations);
}

// The zip code and station number of a station code; false for a station we do not have.
bool parseStation(const QString& code, QString* zip, int* index)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{6})A([1-9])$"));
    const QRegularExpressionMatch m = pattern.match(code);
    if (!m.hasMatch())
        return false;
    *zip = m.captured(1);
    *index = m.captured(2).toInt() - 1;
    return *index < kStationsPerCity && hasStations(*zip) && cities().byZip.contains(*zip);
}

int stationAqi(const QString& code, const QString& zip)
{
    return std::max(5, cityAqi(zip) + pick(code + thisHour(), -20, 20));
}

QString stationTime()
{
    // The server's long form; the application shows it as "yyyy/MM/dd HH:mm".
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:00:00Z"));
}

ApiReply stationDetails(const ApiRequest& request)
{
    if (tokenMissing(request))
        return refused();
    const QString code = request.param(QStringLiteral("station_code"));
    QString zip;
    int index = 0;
    if (!parseStation(code, &zip, &index))
        return ApiReply::error(404, QStringLiteral("unknown station"), 404);
    const int aqi = stationAqi(code, zip);
    const QString key = code + thisHour();
    const auto around = [&](double base, const char* what) {
        const double factor = 1.0 + pick(key + QLatin1String(what), -12, 12) / 100.0;
        return std::round(base * factor * 10.0) / 10.0;
    };
    const double pm25 = aqi * 0.68;
    const double pm10 = aqi * 1.15;
    const double o3 = 20.0 + pick(key + QStringLiteral("/o3"), 0, 90);
    return ApiReply::json(QJsonObject{
        {QStringLiteral("aqi"), aqi},
        {QStringLiteral("area"), cities().byZip.value(zip).name},
        {QStringLiteral("position_name"), cities().byZip.value(zip).name + QString::fromUtf8(kStationNames[index])},
        {QStringLiteral("station_code"), code},
        {QStringLiteral("pm2_5"), around(pm25, "/pm25")},
        {QStringLiteral("pm2_5_24h"), around(pm25, "/pm25d")},
        {QStringLiteral("pm10"), around(pm10, "/pm10")},
        {QStringLiteral("pm10_24h"), around(pm10, "/pm10d")},
        {QStringLiteral("co"), around(0.4 + aqi / 250.0, "/co")},
        {QStringLiteral("co_24h"), around(0.4 + aqi / 250.0, "/cod")},
        {QStringLiteral("no2"), around(15.0 + aqi * 0.3, "/no2")},
        {QStringLiteral("no2_24h"), around(15.0 + aqi * 0.3, "/no2d")},
        {QStringLiteral("so2"), around(4.0 + aqi * 0.08, "/so2")},
        {QStringLiteral("so2_24h"), around(4.0 + aqi * 0.08, "/so2d")},
        {QStringLiteral("o3"), around(o3, "/o3n")},
        {QStringLiteral("o3_24h"), around(o3 * 1.4, "/o3d")},
        {QStringLiteral("o3_8h"), around(o3 * 0.9, "/o38")},
        {QStringLiteral("o3_8h_24h"), around(o3 * 1.2, "/o38d")},
        {QStringLiteral("primary_pollutant"), aqi > 50 ? QStringLiteral("PM2.5") : QStringLiteral("")},
        {QStringLiteral("quality"), qualityText(aqi)},
        {QStringLiteral("time_point"), stationTime()},
    });
}

ApiReply stationAqiReply(const ApiRequest& request)
{
    if (tokenMissing(request))
        return refused();
    const QString code = request.param(QStringLiteral("station_code"));
    QString zip;
    int index = 0;
    if (!parseStation(code, &zip, &index))
        return ApiReply::error(404, QStringLiteral("unknown station"), 404);
    return ApiReply::json(QJsonObject{
        {QStringLiteral("aqi"), stationAqi(code, zip)},
        {QStringLiteral("order"), pick(code + QStringLiteral("/order/") + thisHour(), 1, 100)},
        {QStringLiteral("station_code"), code},
        {QStringLiteral("time"), stationTime()},
    });
}

} // namespace

void registerWeatherEndpoints(ApiStub& stub)
{
    stub.add(QStringLiteral("weather/get"), weather);
    stub.add(QStringLiteral("pm25/pm25"), cityAqiReply);
    stub.add(QStringLiteral("pm25/get_positions"), stationList);
    stub.add(QStringLiteral("pm25/get_position_details"), stationDetails);
    stub.add(QStringLiteral("pm25/get_station_aqi"), stationAqiReply);
}

} // namespace apistub
