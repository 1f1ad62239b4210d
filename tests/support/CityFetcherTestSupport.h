#pragma once
// What the tests of the two city fetchers (the phone's CityInfo, the watch's extenCityInfo)
// share: the test city, the paths of the API's city questions, a copy of a city from a city
// list, a weather reply of the maker's API for it, and a reply fed to a fetcher through its
// connection callbacks as a connection delivers it.

#include "weather/CityWoeID.h"

#include "platform/foundation/URLConnection.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>

namespace qbtest {

// The paths of the city questions, as the API stand-in logs them.
namespace cityapi {
inline const QString kWeather = QStringLiteral("weather/get");
inline const QString kCityAqi = QStringLiteral("pm25/pm25");
inline const QString kStations = QStringLiteral("pm25/get_positions");
inline const QString kDetails = QStringLiteral("pm25/get_position_details");
inline const QString kStationAqi = QStringLiteral("pm25/get_station_aqi");
} // namespace cityapi

// A copy (the test may change it) of the city of exactly that name among those `find` gives
// for name and province (a city list's getCitywoeidsByName); none without one.
template <class Find>
CityWoeIDPtr copyOfCityNamed(Find find, const char* name, const char* province)
{
    const QList<CityWoeIDPtr> found = find(QString::fromUtf8(name), QString::fromUtf8(province));
    for (const auto& city : found) {
        if (city->name() == QString::fromUtf8(name)) {
            auto copy = std::make_shared<CityWoeID>();
            copy->deepCopy(city);
            return copy;
        }
    }
    return nullptr;
}

// Shijiazhuang: id 130100, WOEID "20130100", zip code "050000".
inline CityWoeIDPtr shijiazhuangCity()
{
    auto c = std::make_shared<CityWoeID>();
    c->setIntegerID(130100);
    c->setName(QStringLiteral("石家庄"));
    c->setProvince(QStringLiteral("河北省"));
    c->setWoeid(QStringLiteral("20130100"));
    c->setZipcode(QStringLiteral("050000"));
    return c;
}

// A weather reply for the WOEID: today 2.5 degrees, code 32, humidity "37", sun at 7:33 am and
// 4:53 pm, wind 11.5 from `windDirection`, and four forecast days (the fifth is missing).
inline QJsonObject cityWeatherReply(const char* woeid, const QJsonValue& windDirection)
{
    return QJsonObject{
        {"woeid", QString::fromLatin1(woeid)},
        {"updateTime", "2015/12/23 15:05"},
        {"todayTem", 2.5},
        {"todayCode", 32},
        {"todayHumidity", "37"},
        {"sunriseTime", "7:33 am"},
        {"sunsetTime", "4:53 pm"},
        {"windDirection", windDirection},
        {"windSpeed", "11.5"},
        {"forecastFirstTemTop", 3}, {"forecastFirstTemLow", -7}, {"forecastFirstCode", 32}, {"forecastFirstDate", "23 Dec 2015"},
        {"forecastSecondTemTop", "4"}, {"forecastSecondTemLow", -6}, {"forecastSecondCode", 30}, {"forecastSecondDate", "24 Dec 2015"},
        {"forecastThirdTemTop", 2}, {"forecastThirdTemLow", -5}, {"forecastThirdCode", 26}, {"forecastThirdDate", "25 Dec 2015"},
        {"forecastFourthTemTop", 5}, {"forecastFourthTemLow", -4}, {"forecastFourthCode", 28}, {"forecastFourthDate", "26 Dec 2015"},
    };
}

// One reply to a question of kind `tag`: the response with `status`, the body in two pieces,
// the end, each through the fetcher's connection callbacks.
template <class Fetcher>
void deliverCityReply(Fetcher& fetcher, int64_t tag, const QByteArray& body, int status = 200)
{
    const QUrl url(QStringLiteral("https://api.example.test/reply"));
    auto connection = platform::URLConnection::connectionWithRequest(platform::URLRequest(url), nullptr, false);
    connection->setTag(tag);
    fetcher.connectionDidReceiveResponse(*connection, platform::URLResponse(url, status, {}, -1));
    const qsizetype half = body.size() / 2;
    fetcher.connectionDidReceiveData(*connection, body.left(half));
    fetcher.connectionDidReceiveData(*connection, body.mid(half));
    fetcher.connectionDidFinishLoading(*connection);
}

} // namespace qbtest
