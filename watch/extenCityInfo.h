#pragma once
// The watch's live object of one city: it keeps the city's weather record up to date from
// the maker's HTTP JSON API with a query cycle (CityQueryCycle) every 60 seconds, the first
// after a random 0.06 to 6 s. A cycle asks, each a GET with a 10 s time-out:
//   at +0.3 s  the weather and five-day forecast ("weather/get", by WOEID);
//   at +1.0 s  the city's average AQI and ranking ("pm25/pm25", by zip code, else by name),
//              or, once the city AQI is known and the user chose a station, that station's
//              details and AQI ("pm25/get_position_details", "pm25/get_station_aqi");
//   at +1.3 s  the chosen station as well while the city AQI is not known yet;
//   at +1.5 s  the city's stations ("pm25/get_positions", by zip code) until a list arrives.
// A city without AQI (the server's "result" other than 1) is asked only for its weather from
// then on (AQI -10). The AQI questions carry the API token, the setting "watch/weatherToken"
// (never logged); every query value is percent-encoded on its own. A reply that is not a
// success (HTTP 2xx), not UTF-8 or not the expected JSON changes nothing.
//
// The record exists from the first weather reply on; the pages read it whenever they draw
// (Weather() may be none). Main thread. Owned by the data hub or by a purifier model; its
// timers and questions hold it weakly, so letting go of it ends its cycle.

#include "weather/CityQueryCycle.h"
#include "weather/CityWoeID.h"
#include "weather/WeatherParameters.h"

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLReply.h"
#include "platform/location/Geocoder.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"

#include <QJsonDocument>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcWatchCity)

namespace watch {

class extenCityInfo;

class extenCityInfoDelegate {
public:
    virtual ~extenCityInfoDelegate() = default;
    // A reply changed (or may have changed) the city's record.
    virtual void RefreshDataOfCity(const std::shared_ptr<extenCityInfo>& city) = 0;
};

class extenCityInfo : public CityQueryCycle,
                      public platform::URLConnectionDelegate,
                      public std::enable_shared_from_this<extenCityInfo> {
public:
    // The kinds of question; each request carries its kind to the reply handling.
    enum RequestKind : int64_t {
        KindWeatherFeed = 0,
        KindCityAQI = 1,
        KindMonitorPoints = 2,
        KindMonitorPointDetails = 3,
        KindMonitorPointAQI = 4,
        KindWeather = 5,
    };

    static constexpr double RequestTimeout = 10.0;

    // A fetcher without a city; its cycle starts after the random delay and asks nothing.
    static std::shared_ptr<extenCityInfo> init();
    // The fetcher of the city (the record itself, not a copy; its tag copied); none for none.
    static std::shared_ptr<extenCityInfo> initByID(const CityWoeIDPtr& city);

    // Use init / initByID: they start the cycle.
    extenCityInfo();
    ~extenCityInfo() override;
    extenCityInfo(const extenCityInfo&) = delete;
    extenCityInfo& operator=(const extenCityInfo&) = delete;

    // The record; none before the first weather reply.
    const WeatherParametersPtr& Weather() const { return mWeatherParam; }
    // A record given here becomes the record, and its AQI, ranking and station reading the
    // working values. None changes nothing.
    void setWeather(const WeatherParametersPtr& weather);
    // The city's stations; none until a reply listed at least one.
    const std::optional<QList<AQIPointPtr>>& getCityAQIMonitorArray() const { return cityAQIPointsArray; }

    // The working values: the last city AQI and ranking received (NoValueYet, NoAQIForCity
    // or the value) and the station reading last stored.
    float temptAQI() const { return mTemptAQI; }
    float temptRanking() const { return mTemptRandk; }
    const AQIParametersPtr& temptAQIDetail() const { return mTempAQIDetailParam; }

    const std::shared_ptr<extenCityInfoDelegate>& delegate() const { return m_delegate; }
    void setDelegate(const std::shared_ptr<extenCityInfoDelegate>& delegate) { m_delegate = delegate; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    const QString& LocationCity() const { return m_LocationCity; }
    void setLocationCity(const QString& city) { m_LocationCity = city; }
    // ---- the questions (each sends nothing when the city lacks the value it needs) ------
    void QueryVextoraWeatherDataFormNet() override;
    void QueryAQIFromNet() override;
    // Needs the zip code; without one it logs "have no zipcode for query!".
    void QueryAQIMonitorPointsArray() override;
    // The station's details and its AQI, both at once; a null code asks nothing.
    void QueryMonitorPointAQIFromNet(const QString& stationCode) override;
    // The weather feed by WOEID (the setting "watch/weatherFeedLink"); nothing in the watch
    // asks it.
    void QueryYahooWeatherFormNet();

    // The full URL of a question; invalid when the city lacks what it needs. It carries the
    // token: for tests, never for logs.
    QUrl urlForQuestion(RequestKind kind, const QString& stationCode = {}) const;
    // The API token (a setting; never logged).
    static QString apiToken();

    // ---- text helpers --------------------------------------------------------------------
    // Without one final "市"; null for null.
    static QString debugCorrectCityName(const QString& name);
    // "2015-06-01T14:30:00Z" -> "2015/06/01 14:30" (read as local time); texts of at most 19
    // characters unchanged.
    static QString CorrectMonitorDate(const QString& text);

    // ---- replies (main thread) ------------------------------------------------------------
    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

protected:
    std::weak_ptr<CityQueryCycle> weakCycle() override { return weak_from_this(); }

private:
    void send(RequestKind kind, const QUrl& url);
    void forget(const platform::URLConnection& connection);
    void notify();
    // A new record starts from the working values, so that an AQI that arrived before the
    // first weather reply shows at once.
    WeatherParameters& record();

    void handleWeather(const QByteArray& body);
    void handleCityAQI(const QByteArray& body);
    void handleMonitorPoints(const QByteArray& body);
    void handleMonitorPointDetails(const QByteArray& body);
    void handleMonitorPointAQI(const QByteArray& body);
    void handleWeatherFeed(const QByteArray& body);

    WeatherParametersPtr mWeatherParam;
    float mTemptRandk = NoValueYet;
    AQIParametersPtr mTempAQIDetailParam;
    std::shared_ptr<extenCityInfoDelegate> m_delegate;
    int64_t m_tag = 0;
    QString m_LocationCity;

    // Questions in flight (cancelled when this object goes) and those answered with an
    // error status.
    platform::URLConnectionGroup m_connections;
    QSet<const platform::URLConnection*> m_rejected;
};

using extenCityInfoPtr = std::shared_ptr<extenCityInfo>;

// The city the watch is in, as a fetcher: it locates itself once (best accuracy, 1000 m
// distance filter), names the position by reverse geocoding and takes the first city of the
// database with the placemark's "City" and "State", or a city of that name with integerID -1
// (never asked for) when the database has none. A failed geocoding is tried again 2 s later.
// Nothing in the watch makes one. Main thread; owned by its client.
class extenCurrentCityInfo : public extenCityInfo, public platform::LocationManagerDelegate {
public:
    static constexpr double DistanceFilter = 1000.0;
    static constexpr double GeoRetryDelay = 2.0;

    // Its cycle start is scheduled as for any fetcher; it has no city until located.
    static std::shared_ptr<extenCurrentCityInfo> initCity();

    extenCurrentCityInfo();
    ~extenCurrentCityInfo() override;

    // Starts the updates when location services are on; otherwise nothing.
    void StartLocation();
    void GeoLocation(const platform::Location& location);
    // The geocoder's answer for the position.
    void geocodingFinished(const platform::Location& location, const std::optional<QList<platform::Placemark>>& placemarks,
                           const std::optional<platform::LocationError>& error);

    const std::shared_ptr<platform::LocationManager>& locationManager() const { return m_locationManager; }
    const std::shared_ptr<platform::Geocoder>& geocoder() const { return m_geocoder; }

    void locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                            const std::optional<platform::Location>& newLocation,
                                            const std::optional<platform::Location>& oldLocation) override;
    void locationManagerDidFailWithError(platform::LocationManager& manager, const platform::LocationError& error) override;

private:
    std::shared_ptr<platform::LocationManager> m_locationManager;
    std::shared_ptr<platform::Geocoder> m_geocoder;
};

} // namespace watch
