/*
 * Keeps one city's weather record for the watch and fills it from GET questions to the app's API
 * server and the weather feed. Each question's URL is built from the city (woeid, zipcode or name)
 * or a station code, and it is sent tagged with its kind. Replies with a non-2xx status or a body
 * that is not UTF-8 are dropped; the others go by kind to a handler that updates the record and
 * tells the delegate. AQI, ranking and AQI details are also kept apart from the record, so a
 * weather record that replaces the old one inherits them. extenCurrentCityInfo finds the device's
 * location, reverse-geocodes it and sets the city from the address.
 */
#include "watch/extenCityInfo.h"

#include "watch/YahooWeatherData.h"
#include "watch/extenVXCityList.h"

#include "core/AppParameter.h"
#include "core/QNDateHelper.h"
#include "weather/CityInfo.h"
#include "weather/CurrentCityInfo.h"
#include "weather/WeatherValues.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLReply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

// Info and higher messages of this category are shown unless the logging rules turn them off.
Q_LOGGING_CATEGORY(lcWatchCity, "qb.watch.city", QtInfoMsg)

namespace watch {

namespace {

// The API's access token as the watch was built with it; deployments set the setting.
constexpr const char* kDefaultApiToken = "mirthvale@tx71_grob";
// Used only when the "watch/weatherFeedLink" setting is absent.
constexpr const char* kDefaultFeedLink = "https://weather.yahooapis.com/forecastrss";

// Five entries for the five forecast days handleWeather reads; forecastKey indexes this without a
// check, so its day must be 0 to 4.
const char* const kOrdinals[] = {"First", "Second", "Third", "Fourth", "Fifth"};

// Every character except the unreserved ones is percent-encoded, so an '&' or '=' in a city name
// cannot split the query.
QByteArray encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

// Any parse error gives none, so a truncated body is dropped rather than read in part.
std::optional<QJsonDocument> parseJson(const QByteArray& body)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

std::optional<QJsonObject> parseObject(const QByteArray& body)
{
    const auto document = parseJson(body);
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

std::optional<int64_t> intOf(const QJsonObject& o, const QString& key)
{
    return WeatherValues::jsonInteger(o.value(key));
}

std::optional<float> floatOf(const QJsonObject& o, const QString& key)
{
    return WeatherValues::jsonFloat(o.value(key));
}

std::optional<QString> textOf(const QJsonObject& o, const QString& key)
{
    return WeatherValues::jsonText(o.value(key));
}

// An integer value stored as a float, as the replies' whole numbers are.
float wholeNumber(int64_t value)
{
    return static_cast<float>(static_cast<int32_t>(value));
}

// For example, day 0 and "TemTop" give "forecastFirstTemTop".
QString forecastKey(int day, const char* what)
{
    return QStringLiteral("forecast%1%2").arg(QLatin1String(kOrdinals[day]), QLatin1String(what));
}

} // namespace

// ---- creation ----------------------------------------------------------------------------------

extenCityInfo::extenCityInfo() = default;

extenCityInfo::~extenCityInfo()
{
    // The questions still in flight are cancelled with m_connections, the timer with the cycle.
}

// The city must be owned by a shared_ptr because notify uses shared_from_this and send hands the
// connections weak_from_this.
std::shared_ptr<extenCityInfo> extenCityInfo::init()
{
    auto info = std::make_shared<extenCityInfo>();
    // A cycle without a city asks nothing; it only makes the start a cycle like any other.
    info->ReloadCityWeatherFromNetWorkServer();
    info->startAfterRandomDelay();
    return info;
}

// The city and its tag are set only after init has run its first cycle, so that cycle finds no
// city and asks nothing.
std::shared_ptr<extenCityInfo> extenCityInfo::initByID(const CityWoeIDPtr& city)
{
    if (!city)
        return nullptr;
    auto info = init();
    info->mCityID = city;
    info->m_tag = city->tag();
    return info;
}

// ---- questions ----------------------------------------------------------------------------

QString extenCityInfo::apiToken()
{
    // Read on every question, so a change to the setting applies to the next URL.
    return platform::Settings::string(QStringLiteral("watch/weatherToken"), QString::fromLatin1(kDefaultApiToken));
}

QUrl extenCityInfo::urlForQuestion(RequestKind kind, const QString& stationCode) const
{
    // The weather question does not use this token; every AQI and station question does.
    const QByteArray token = "?token=" + encoded(apiToken());
    auto link = [](const char* path) { return AppParameter::apiServerLink(QString::fromLatin1(path)).toUtf8(); };
    QByteArray url;
    switch (kind) {
    case KindWeather:
        if (!mCityID || mCityID->woeid().isEmpty())
            return {};
        url = link("weather") + "/get?woeid=" + encoded(mCityID->woeid());
        break;
    case KindCityAQI:
        if (!mCityID)
            return {};
        // The zipcode is preferred over the name, and either one passes through
        // debugCorrectCityName first.
        if (!mCityID->zipcode().isEmpty())
            url = link("pm25/pm25") + token + "&zipcode=" + encoded(debugCorrectCityName(mCityID->zipcode()));
        else if (!mCityID->name().isEmpty())
            url = link("pm25/pm25") + token + "&city=" + encoded(debugCorrectCityName(mCityID->name()));
        else
            return {};
        break;
    case KindMonitorPoints:
        if (!mCityID || mCityID->zipcode().isEmpty())
            return {};
        url = link("pm25/get_positions") + token + "&zipcode=" + encoded(mCityID->zipcode());
        break;
    case KindMonitorPointDetails:
    case KindMonitorPointAQI:
        if (stationCode.isEmpty())
            return {};
        url = link(kind == KindMonitorPointDetails ? "pm25/get_position_details" : "pm25/get_station_aqi") + token
              + "&station_code=" + encoded(stationCode);
        break;
    case KindWeatherFeed:
        if (!mCityID || mCityID->woeid().isEmpty())
            return {};
        url = platform::Settings::string(QStringLiteral("watch/weatherFeedLink"), QString::fromLatin1(kDefaultFeedLink)).toUtf8()
              + "?w=" + encoded(mCityID->woeid()) + "&u=c";
        break;
    }
    // Every case that lacks its input returns an empty URL above, and StrictMode makes badly
    // encoded text invalid; in both cases send drops the question.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

void extenCityInfo::send(RequestKind kind, const QUrl& url)
{
    if (!url.isValid())
        return;
    platform::URLRequest request(url, platform::URLRequestCachePolicy::UseProtocolCachePolicy, RequestTimeout);
    request.setHTTPMethod(QStringLiteral("GET"));
    // The connection is tagged with the kind, which connectionDidFinishLoading uses to choose the
    // handler.
    m_connections.start(request, kind, weak_from_this());
}

void extenCityInfo::QueryVextoraWeatherDataFormNet()
{
    send(KindWeather, urlForQuestion(KindWeather));
}

void extenCityInfo::QueryAQIFromNet()
{
    send(KindCityAQI, urlForQuestion(KindCityAQI));
}

void extenCityInfo::QueryAQIMonitorPointsArray()
{
    // This is the only question that logs a missing zipcode; the others are dropped without a log
    // by urlForQuestion and send.
    if (!mCityID || mCityID->zipcode().isEmpty()) {
        qCInfo(lcWatchCity) << "have no zipcode for query!";
        return;
    }
    send(KindMonitorPoints, urlForQuestion(KindMonitorPoints));
}

void extenCityInfo::QueryMonitorPointAQIFromNet(const QString& stationCode)
{
    if (stationCode.isEmpty())
        return;
    // Both questions go out together and may answer in either order; handleMonitorPointDetails
    // keeps the order that handleMonitorPointAQI stored, and handleMonitorPointAQI updates the
    // details that are already held.
    send(KindMonitorPointDetails, urlForQuestion(KindMonitorPointDetails, stationCode));
    send(KindMonitorPointAQI, urlForQuestion(KindMonitorPointAQI, stationCode));
}

void extenCityInfo::QueryYahooWeatherFormNet()
{
    send(KindWeatherFeed, urlForQuestion(KindWeatherFeed));
}

// ---- record access ------------------------------------------------------------------------

void extenCityInfo::setWeather(const WeatherParametersPtr& weather)
{
    // A null record leaves the current record and the kept AQI values as they are.
    if (!weather)
        return;
    mWeatherParam = weather;
    // The kept values follow the new record, so the next feed record inherits its AQI.
    mTemptAQI = weather->AQI();
    mTemptRandk = weather->Ranking();
    mTempAQIDetailParam = weather->AQIDetail();
}

WeatherParameters& extenCityInfo::record()
{
    // Made on first use and seeded with the kept AQI values, so a weather reply that comes before
    // any feed record does not lose an AQI found earlier.
    if (!mWeatherParam) {
        mWeatherParam = std::make_shared<WeatherParameters>();
        mWeatherParam->setAQI(mTemptAQI);
        mWeatherParam->setRanking(mTemptRandk);
        mWeatherParam->setAQIDetail(mTempAQIDetailParam);
    }
    return *mWeatherParam;
}

QString extenCityInfo::debugCorrectCityName(const QString& name)
{
    return CityInfo::debugCorrectCityName(name);
}

QString extenCityInfo::CorrectMonitorDate(const QString& text)
{
    return CityInfo::CorrectMonitorDate(text);
}

// ---- replies ------------------------------------------------------------------------------

void extenCityInfo::connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response)
{
    // Each response starts a new body, so bytes received before a later response are not joined
    // onto it.
    connection.receiveData().clear();
    // An error page or a gateway's message is no answer of the API, however it reads: an
    // error answer must not tell the city it has no AQI.
    if (response.statusCode() < 200 || response.statusCode() > 299)
        m_rejected.insert(&connection);
    else
        m_rejected.remove(&connection);
}

void extenCityInfo::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void extenCityInfo::connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error)
{
    // Nothing reaches a handler or the delegate on failure; the record keeps its values.
    qCInfo(lcWatchCity).noquote() << error.localizedDescription();
    connection.receiveData().clear();
    forget(connection);
}

void extenCityInfo::forget(const platform::URLConnection& connection)
{
    // The rejected set holds connection addresses, so the entry is removed before the connection
    // is let go; otherwise a later connection at the same address would be refused.
    m_rejected.remove(&connection);
    m_connections.forget(connection);
}

void extenCityInfo::connectionDidFinishLoading(platform::URLConnection& connection)
{
    // The body, the rejected flag and the tag are all read before forget, because the connection
    // is not used after it is forgotten.
    const QByteArray body = connection.receiveData();
    connection.receiveData().clear();
    const bool rejected = m_rejected.contains(&connection);
    const std::optional<int64_t> kind = connection.tag();
    forget(connection);
    if (rejected || !kind)
        return;

    // A body that is not valid UTF-8 is dropped whole; otherwise it is re-encoded as UTF-8 for the
    // JSON and XML readers.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(body);
    if (utf8.hasError())
        return;
    const QByteArray bytes = text.toUtf8();
    switch (*kind) {
    case KindWeather:
        handleWeather(bytes);
        break;
    case KindCityAQI:
        handleCityAQI(bytes);
        break;
    case KindMonitorPoints:
        handleMonitorPoints(bytes);
        break;
    case KindMonitorPointDetails:
        handleMonitorPointDetails(bytes);
        break;
    case KindMonitorPointAQI:
        handleMonitorPointAQI(bytes);
        break;
    case KindWeatherFeed:
        handleWeatherFeed(bytes);
        break;
    default:
        break;
    }
}

void extenCityInfo::notify()
{
    // The delegate is given the city as a shared pointer, which again requires shared ownership.
    if (const auto delegate = m_delegate)
        delegate->RefreshDataOfCity(shared_from_this());
}

void extenCityInfo::handleWeather(const QByteArray& body)
{
    const auto reply = parseObject(body);
    if (!reply || !mCityID)
        return;
    const QJsonObject& o = *reply;
    const std::optional<QString> woeid = textOf(o, QStringLiteral("woeid"));
    // A reply whose woeid text differs from the current city's is ignored, so an answer for a city
    // replaced since the question cannot overwrite the new one.
    if (!woeid || *woeid != mCityID->woeid())
        return;

    // Each key that is missing keeps the record's older value.
    WeatherParameters& w = record();
    if (const auto t = textOf(o, QStringLiteral("updateTime")))
        w.setLastBuildDate(QNDateHelper::dateFromString(*t, QStringLiteral("yyyy/MM/dd HH:mm")));
    if (const auto v = floatOf(o, QStringLiteral("todayTem")))
        w.setTemperatureNow(*v);
    if (const auto v = intOf(o, QStringLiteral("todayCode")))
        w.setConditionCode(static_cast<int32_t>(*v));
    if (const auto v = intOf(o, QStringLiteral("todayHumidity")))
        w.setAtmosphereHumidity(wholeNumber(*v));
    if (const auto t = textOf(o, QStringLiteral("sunriseTime")))
        w.setSunRise(YahooWeatherData::formattYahooSunDateString(*t));
    if (const auto t = textOf(o, QStringLiteral("sunsetTime")))
        w.setSunSet(YahooWeatherData::formattYahooSunDateString(*t));
    if (const auto v = intOf(o, QStringLiteral("windDirection")))
        w.setWindDirection(static_cast<int32_t>(*v));
    if (const auto v = floatOf(o, QStringLiteral("windSpeed")))
        w.setWindSpeed(*v);

    // Five days are always stored, even when their keys are missing; a missing day is a default
    // forecast entry, and the whole list replaces the old one.
    QList<WeatherForecastParamPtr> days;
    for (int i = 0; i < 5; ++i) {
        auto day = std::make_shared<WeatherForecastParam>();
        if (const auto v = intOf(o, forecastKey(i, "TemTop"))) {
            day->setTemperatureHigh(wholeNumber(*v));
            // Day 0 also supplies the record's high and low for today and its forecast date.
            if (i == 0)
                w.setTemperatureHight(day->temperatureHigh());
        }
        if (const auto v = intOf(o, forecastKey(i, "TemLow"))) {
            day->setTemperatureLow(wholeNumber(*v));
            if (i == 0)
                w.setTemperatureLow(day->temperatureLow());
        }
        if (const auto v = intOf(o, forecastKey(i, "Code")))
            day->setConditionCode(static_cast<int32_t>(*v));
        if (const auto t = textOf(o, forecastKey(i, "Date"))) {
            day->setForcastDate(YahooWeatherData::formattYahooForecastDateString(*t));
            if (i == 0)
                w.setForcastDate(day->ForcastDate());
        }
        days.append(day);
    }
    w.setForecastArray(days);
    notify();
}

void extenCityInfo::handleCityAQI(const QByteArray& body)
{
    if (const auto reply = parseObject(body)) {
        if (const auto result = intOf(*reply, QStringLiteral("result"))) {
            // Result 1 takes the aqi and ranking that are present; any other result marks both
            // NoAQIForCity; a missing result leaves both as they were.
            if (*result == 1) {
                if (const auto aqi = intOf(*reply, QStringLiteral("aqi")))
                    mTemptAQI = wholeNumber(*aqi);
                if (const auto ranking = intOf(*reply, QStringLiteral("ranking")))
                    mTemptRandk = wholeNumber(*ranking);
            } else {
                mTemptAQI = NoAQIForCity;
                mTemptRandk = NoAQIForCity;
            }
        }
        // Without a record the values wait in the kept fields until record() or a feed record
        // takes them.
        if (mWeatherParam) {
            mWeatherParam->setAQI(mTemptAQI);
            mWeatherParam->setRanking(mTemptRandk);
            mWeatherParam->setAQIDetail(mTempAQIDetailParam);
        }
    }
    // The delegate is told even when the body does not parse.
    notify();
}

void extenCityInfo::handleMonitorPoints(const QByteArray& body)
{
    const auto reply = parseJson(body);
    if (!reply || !reply->isArray() || reply->array().isEmpty())
        return;
    QList<AQIPointPtr> stations;
    for (const QJsonValue& element : reply->array()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const auto code = textOf(o, QStringLiteral("station_code"));
        const auto name = textOf(o, QStringLiteral("station_name"));
        const auto zipcode = textOf(o, QStringLiteral("zipcode"));
        // A station needs all three texts; if no station qualifies, the old list is kept. The
        // delegate is not told.
        if (!code || !name || !zipcode)
            continue;
        auto station = std::make_shared<AQIPoint>();
        station->setPointID(*code);
        station->setPointName(*name);
        station->setPointZipcode(*zipcode);
        stations.append(station);
    }
    if (!stations.isEmpty())
        cityAQIPointsArray = stations;
}

void extenCityInfo::handleMonitorPointDetails(const QByteArray& body)
{
    const auto reply = parseObject(body);
    if (!reply)
        return;
    const QJsonObject& o = *reply;
    auto details = std::make_shared<AQIParameters>();
    if (const auto v = intOf(o, QStringLiteral("aqi")))
        details->setAqi(wholeNumber(*v));
    // Each JSON key is paired with its setter; a key that is missing leaves the new object's
    // default value.
    const struct {
        const char* key;
        void (AQIParameters::*set)(const float&);
    } pollutants[] = {
        {"co", &AQIParameters::setCo}, {"co_24h", &AQIParameters::setCo_24h},
        {"no2", &AQIParameters::setNo2}, {"no2_24h", &AQIParameters::setNo2_24h},
        {"o3", &AQIParameters::setO3}, {"o3_24h", &AQIParameters::setO3_24h},
        {"o3_8h", &AQIParameters::setO3_8h}, {"o3_8h_24h", &AQIParameters::setO3_8h_24h},
        {"pm10", &AQIParameters::setPm10}, {"pm10_24h", &AQIParameters::setPm10_24h},
        {"pm2_5", &AQIParameters::setPm2_5}, {"pm2_5_24h", &AQIParameters::setPm2_5_24h},
        {"so2", &AQIParameters::setSo2}, {"so2_24h", &AQIParameters::setSo2_24h},
    };
    for (const auto& p : pollutants) {
        if (const auto v = floatOf(o, QString::fromLatin1(p.key)))
            (details.get()->*p.set)(*v);
    }
    // Missing text fields become empty texts rather than keeping older ones.
    details->setArea(textOf(o, QStringLiteral("area")).value_or(QString()));
    details->setPosition_name(textOf(o, QStringLiteral("position_name")).value_or(QString()));
    details->setPrimary_pollutant(textOf(o, QStringLiteral("primary_pollutant")).value_or(QString()));
    details->setQuality(textOf(o, QStringLiteral("quality")).value_or(QString()));
    details->setStation_code(textOf(o, QStringLiteral("station_code")).value_or(QString()));
    details->setTime_point(CorrectMonitorDate(textOf(o, QStringLiteral("time_point")).value_or(QString())));
    if (mWeatherParam) {
        // This reply carries no order, so the one stored by the station AQI reply is carried over
        // before the new details replace it.
        if (const AQIParametersPtr held = mWeatherParam->AQIDetail())
            details->setOrder(held->order());
        mWeatherParam->setAQIDetail(details);
        mTempAQIDetailParam = details;
    } else {
        qCInfo(lcWatchCity) << "get AQI detail, bug no mWeatherParam";
    }
    notify();
}

void extenCityInfo::handleMonitorPointAQI(const QByteArray& body)
{
    const auto reply = parseObject(body);
    if (!reply)
        return;
    const QJsonObject& o = *reply;
    auto reading = std::make_shared<AQIParameters>();
    if (const auto v = intOf(o, QStringLiteral("aqi")))
        reading->setAqi(wholeNumber(*v));
    const std::optional<int64_t> rank = intOf(o, QStringLiteral("order"));
    // A rank from 0 to 100 is inverted, so rank 30 gives 70; a missing or out-of-range rank gives
    // 0.
    reading->setOrder(rank && *rank >= 0 && *rank <= 100 ? static_cast<int32_t>(100 - *rank) : 0);
    reading->setStation_code(textOf(o, QStringLiteral("station_code")).value_or(QString()));
    reading->setTime_point(CorrectMonitorDate(textOf(o, QStringLiteral("time")).value_or(QString())));
    if (!mWeatherParam) {
        qCInfo(lcWatchCity) << "get AQI detail, bug no mWeatherParam";
    } else if (const AQIParametersPtr held = mWeatherParam->AQIDetail()) {
        held->setAqi(reading->aqi());
        held->setOrder(reading->order());
    } else {
        mWeatherParam->setAQIDetail(reading);
        mTempAQIDetailParam = reading;
    }
    notify();
}

void extenCityInfo::handleWeatherFeed(const QByteArray& body)
{
    // A parsed feed replaces the whole record and takes the kept AQI values; a failed parse keeps
    // the old record but still tells the delegate.
    if (WeatherParametersPtr parsed = YahooWeatherData::parseYWeatherXmlData(body)) {
        parsed->setAQI(mTemptAQI);
        parsed->setRanking(mTemptRandk);
        parsed->setAQIDetail(mTempAQIDetailParam);
        mWeatherParam = parsed;
    }
    notify();
}

// ---- the located city ---------------------------------------------------------------------

std::shared_ptr<extenCurrentCityInfo> extenCurrentCityInfo::initCity()
{
    auto info = std::make_shared<extenCurrentCityInfo>();
    info->ReloadCityWeatherFromNetWorkServer();
    info->startAfterRandomDelay();
    // Stopping here leaves the scheduled start in place: the cycle starts all the same.
    info->StopCircleQueryState();
    return info;
}

extenCurrentCityInfo::extenCurrentCityInfo()
{
    // Best accuracy with DistanceFilter; updates start only when StartLocation is called.
    m_locationManager = platform::LocationManager::create();
    m_locationManager->setDelegate(this);
    m_locationManager->setDesiredAccuracy(platform::LocationAccuracyBest);
    m_locationManager->setDistanceFilter(DistanceFilter);
    m_geocoder = std::make_shared<platform::Geocoder>();
}

extenCurrentCityInfo::~extenCurrentCityInfo()
{
    // The delegate is cleared before updates stop, so no callback reaches a city that is being
    // destroyed.
    m_locationManager->setDelegate(nullptr);
    m_locationManager->stopUpdatingLocation();
}

void extenCurrentCityInfo::StartLocation()
{
    // When location services are off this does nothing and reports nothing.
    if (platform::LocationManager::locationServicesEnabled())
        m_locationManager->startUpdatingLocation();
}

void extenCurrentCityInfo::locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                                              const std::optional<platform::Location>& newLocation,
                                                              const std::optional<platform::Location>&)
{
    if (!newLocation)
        return;
    qCInfo(lcWatchCity, "纬度:%f", newLocation->latitude);
    qCInfo(lcWatchCity, "经度:%f", newLocation->longitude);
    GeoLocation(*newLocation);
    // One location is enough: updates stop after the first one, and another StartLocation is
    // needed for the next.
    manager.stopUpdatingLocation();
}

void extenCurrentCityInfo::locationManagerDidFailWithError(platform::LocationManager&, const platform::LocationError& error)
{
    qCInfo(lcWatchCity).noquote() << "location error:" << error.message;
}

void extenCurrentCityInfo::GeoLocation(const platform::Location& location)
{
    // The callback holds only a weak pointer, so a geocode that finishes after the city is gone
    // does nothing; the location is copied in so it can be retried.
    std::weak_ptr<extenCurrentCityInfo> weak = std::static_pointer_cast<extenCurrentCityInfo>(shared_from_this());
    m_geocoder->reverseGeocodeLocation(location, [weak, location](const std::optional<QList<platform::Placemark>>& placemarks,
                                                                  const std::optional<platform::LocationError>& error) {
        if (auto self = weak.lock())
            self->geocodingFinished(location, placemarks, error);
    });
}

void extenCurrentCityInfo::geocodingFinished(const platform::Location& location,
                                             const std::optional<QList<platform::Placemark>>& placemarks,
                                             const std::optional<platform::LocationError>& error)
{
    if (error) {
        qCInfo(lcWatchCity).noquote() << "Geo error:" << error->message;
        std::weak_ptr<extenCurrentCityInfo> weak = std::static_pointer_cast<extenCurrentCityInfo>(shared_from_this());
        // Every failure schedules one more geocode of the same location after GeoRetryDelay, so
        // attempts continue for as long as errors come back and the city lives.
        platform::RunLoopTimer::schedule(GeoRetryDelay, false, [weak, location] {
            if (auto self = weak.lock())
                self->GeoLocation(location);
        });
        return;
    }
    if (!placemarks)
        return;
    // Each placemark sets the city in turn, so the last one is the city that stays.
    for (const platform::Placemark& placemark : *placemarks) {
        const QVariantMap& address = placemark.addressDictionary;
        qCInfo(lcWatchCity).noquote() << "get city:" << address.value(QStringLiteral("City")).toString()
                                      << address.value(QStringLiteral("State")).toString();
        setCityID(CurrentCityInfo::cityOfAddress(address, &extenVXCityList::getCitywoeidsByName));
    }
}

} // namespace watch
