#pragma once
// The live object of one city: it owns the city's weather record and refreshes it from the
// maker's HTTP JSON API on its query cycle (CityQueryCycle: every 60 seconds, the first time
// after a random 0.06 to 6 s), and tells its delegate when an answer changed the record.
//
// Five questions, each a GET with a connection tag:
//   0 "pm25/pm25"                   city-average AQI and ranking (by zip code, else by name)
//   1 "pm25/get_positions"          the city's monitoring stations
//   2 "pm25/get_position_details"   a station's pollutant details
//   3 "pm25/get_station_aqi"        a station's AQI and rank
//   4 "weather/get"                 weather and a five-day forecast (by WOEID)
// on the API server ("api/baseURL"); the AQI questions carry the API token (setting
// "api/weatherToken"). Every query value is percent-encoded on its own. Replies are JSON; a
// reply that is not a success (HTTP 2xx) is a failure and changes nothing.
//
// Working AQI: -1 no value yet; -10 the server has no AQI for the city, after which no AQI or
// station-list question is asked for the rest of this object's life.
//
// Main thread. The timers hold the object weakly: letting go of it stops its questions.

#include "weather/CityQueryCycle.h"
#include "weather/CityWoeID.h"
#include "weather/WeatherParameters.h"

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLReply.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class CityInfo;

class CityInfoDelegate {
public:
    virtual ~CityInfoDelegate() = default;
    // The city's record changed.
    virtual void RefreshDataOfCity(const std::shared_ptr<CityInfo>& city) = 0;
};

class CityInfo : public CityQueryCycle,
                 public platform::URLConnectionDelegate,
                 public std::enable_shared_from_this<CityInfo> {
public:
    enum RequestTag : int64_t {
        TagCityAQI = 0,
        TagMonitorPoints = 1,
        TagMonitorPointDetails = 2,
        TagMonitorPointAQI = 3,
        TagWeather = 4,
    };

    static constexpr double RequestTimeout = 10.0;

    // A fetcher for the city, whose first reload comes after the random start delay; none for
    // none.
    static std::shared_ptr<CityInfo> initByID(const CityWoeIDPtr& city);

    // An idle fetcher without a city (no question is asked until initByID's start).
    CityInfo();
    ~CityInfo() override;
    CityInfo(const CityInfo&) = delete;
    CityInfo& operator=(const CityInfo&) = delete;

    const WeatherParametersPtr& Weather() const { return mWeatherParam; }
    // Copies the record into the owned one and takes the working AQI, ranking and station
    // reading from it. None does nothing.
    void setWeather(const WeatherParametersPtr& weather);
    // The city's monitoring stations; none until a non-empty list has arrived.
    std::optional<QList<AQIPointPtr>> getCityAQIMonitorArray() const { return cityAQIPointsArray; }

    const std::shared_ptr<CityInfoDelegate>& delegate() const { return m_delegate; }
    void setDelegate(const std::shared_ptr<CityInfoDelegate>& delegate) { m_delegate = delegate; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    const QString& LocationCity() const { return m_LocationCity; }
    void setLocationCity(const QString& city) { m_LocationCity = city; }

    void QueryVextoraWeatherDataFormNet() override;
    void QueryAQIFromNet() override;
    void QueryAQIMonitorPointsArray() override;
    void QueryMonitorPointAQIFromNet(const QString& stationCode) override;

    // The text without one final "市"; none for none.
    static QString debugCorrectCityName(const QString& name);
    // A long ISO-style station time ("2015-12-23T10:00:00Z") as "2015/12/23 10:00" (local
    // reading, the Z dropped); shorter texts and none unchanged.
    static QString CorrectMonitorDate(const QString& text);

    // The API token sent with the AQI questions (never logged).
    static QString apiToken();
    // The full URL of a question (tests and diagnostics; it carries the token).
    QUrl urlForQuestion(RequestTag tag, const QString& stationCode = {}) const;

    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

protected:
    std::weak_ptr<CityQueryCycle> weakCycle() override { return weak_from_this(); }

private:
    void send(RequestTag tag, const QUrl& url);
    void forget(const platform::URLConnection& connection);
    void callDelegate();

    void handleWeather(const QJsonDocument& reply);
    void handleCityAQI(const QJsonDocument& reply, bool parsed);
    void handleMonitorPoints(const QJsonDocument& reply);
    void handleMonitorPointDetails(const QJsonDocument& reply);
    void handleMonitorPointAQI(const QJsonDocument& reply);

    WeatherParametersPtr mWeatherParam;
    float mTemptRandk = -1;
    AQIParametersPtr mTempAQIDetailParam;
    std::shared_ptr<CityInfoDelegate> m_delegate;
    int64_t m_tag = 0;
    QString m_LocationCity;

    // Connections in flight (cancelled when this object goes) and those whose reply was not
    // a success.
    platform::URLConnectionGroup m_connections;
    QSet<const platform::URLConnection*> m_rejected;
};

using CityInfoPtr = std::shared_ptr<CityInfo>;
// The registry's live cities by integer city id.
using CityInfoDictionary = QHash<int64_t, CityInfoPtr>;
