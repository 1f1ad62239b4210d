/*
 * Keeps one followed city's weather and air-quality state and fetches it from the weather API.
 * Each query builds a GET URL for one of five request tags and starts it through m_connections,
 * with a weak pointer to the city as delegate. Reply bytes collect in each connection's buffer. A
 * non-2xx status marks the connection in m_rejected so that its body is dropped when it finishes.
 * A finished body is decoded as UTF-8, parsed as JSON and passed by tag to a handler, which fills
 * the city's WeatherParameters and mostly tells the delegate. The mTempt fields carry the AQI,
 * ranking and station detail between replies that arrive in any order.
 */
#include "weather/CityInfo.h"

#include "core/AppParameter.h"
#include "core/NSStringAdditions.h"
#include "core/QNDateHelper.h"
#include "weather/WeatherValues.h"
#include "weather/YahooWeatherData.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/URLReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QUrl>

Q_LOGGING_CATEGORY(lcCityInfo, "qb.weather.cityinfo")

namespace {

// The API token's compiled default; deployments set "api/weatherToken".
constexpr const char* kDefaultApiToken = "vxair@mero2015_pm25";

// Indexed by forecast day 0 to 4, so forecastKey only takes days in that range, and handleWeather
// loops exactly five times.
const char* const kOrdinals[] = {"First", "Second", "Third", "Fourth", "Fifth"};

QByteArray encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

std::optional<int64_t> intOf(const QJsonObject& o, const char* key)
{
    return WeatherValues::jsonInteger(o.value(QLatin1String(key)));
}

std::optional<float> floatOf(const QJsonObject& o, const char* key)
{
    return WeatherValues::jsonFloat(o.value(QLatin1String(key)));
}

std::optional<QString> textOf(const QJsonObject& o, const char* key)
{
    return WeatherValues::jsonText(o.value(QLatin1String(key)));
}

QString forecastKey(int day, const char* what)
{
    // Example: day 0 with "TemTop" gives "forecastFirstTemTop", and day 4 with "Date" gives
    // "forecastFifthDate".
    return QStringLiteral("forecast%1%2").arg(QLatin1String(kOrdinals[day]), QLatin1String(what));
}

} // namespace

// ---- creation ---------------------------------------------------------------------------

CityInfo::CityInfo() : mWeatherParam(std::make_shared<WeatherParameters>()) {}

CityInfo::~CityInfo()
{
    // The questions still in flight are cancelled with m_connections, the timer with the cycle.
}

std::shared_ptr<CityInfo> CityInfo::initByID(const CityWoeIDPtr& city)
{
    if (!city)
        return nullptr;
    // make_shared is needed here because send and callDelegate use weak_from_this and
    // shared_from_this, which only work on an object owned by a shared_ptr.
    auto info = std::make_shared<CityInfo>();
    info->mCityID = city;
    info->m_tag = city->tag();
    // The first questions start only after a random delay, so cities made together do not all ask
    // at once.
    info->startAfterRandomDelay();
    return info;
}

// ---- questions --------------------------------------------------------------------------

QString CityInfo::apiToken()
{
    return platform::Settings::string(QStringLiteral("api/weatherToken"), QString::fromLatin1(kDefaultApiToken));
}

QUrl CityInfo::urlForQuestion(RequestTag tag, const QString& stationCode) const
{
    QByteArray url = AppParameter::apiBaseURL().toUtf8();
    // The weather question carries only the woeid and no token; all the pm25 questions append this
    // token first.
    const QByteArray token = "?token=" + encoded(apiToken());
    switch (tag) {
    case TagWeather:
        if (!mCityID || mCityID->woeid().isEmpty())
            return {};
        url += "weather/get?woeid=" + encoded(mCityID->woeid());
        break;
    case TagCityAQI:
        if (!mCityID)
            return {};
        url += "pm25/pm25" + token;
        // The zipcode is preferred over the name. Either one loses a trailing "市" first, so "上海市"
        // is sent as "上海". With neither, the question is not built.
        if (!mCityID->zipcode().isEmpty())
            url += "&zipcode=" + encoded(debugCorrectCityName(mCityID->zipcode()));
        else if (!mCityID->name().isEmpty())
            url += "&city=" + encoded(debugCorrectCityName(mCityID->name()));
        else
            return {};
        break;
    case TagMonitorPoints:
        if (!mCityID || mCityID->zipcode().isEmpty())
            return {};
        url += "pm25/get_positions" + token + "&zipcode=" + encoded(mCityID->zipcode());
        break;
    case TagMonitorPointDetails:
    case TagMonitorPointAQI:
        if (stationCode.isEmpty())
            return {};
        url += (tag == TagMonitorPointDetails ? "pm25/get_position_details" : "pm25/get_station_aqi") + token
               + "&station_code=" + encoded(stationCode);
        break;
    }
    // An empty QUrl, returned on any missing input, and a URL that fails strict parsing are both
    // invalid, and send drops them without a request.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

void CityInfo::send(RequestTag tag, const QUrl& url)
{
    if (!url.isValid())
        return;
    platform::URLRequest request(url, platform::URLRequestCachePolicy::UseProtocolCachePolicy, RequestTimeout);
    request.setHTTPMethod(QStringLiteral("GET"));
    // The weak pointer lets a question in flight outlive the city without keeping it alive.
    m_connections.start(request, tag, weak_from_this());
}

void CityInfo::QueryVextoraWeatherDataFormNet()
{
    send(TagWeather, urlForQuestion(TagWeather));
}

void CityInfo::QueryAQIFromNet()
{
    send(TagCityAQI, urlForQuestion(TagCityAQI));
}

void CityInfo::QueryAQIMonitorPointsArray()
{
    send(TagMonitorPoints, urlForQuestion(TagMonitorPoints));
}

void CityInfo::QueryMonitorPointAQIFromNet(const QString& stationCode)
{
    if (stationCode.isEmpty())
        return;
    // The two station questions run side by side and may answer in either order;
    // handleMonitorPointDetails and handleMonitorPointAQI each keep the other's part of the detail
    // record.
    send(TagMonitorPointDetails, urlForQuestion(TagMonitorPointDetails, stationCode));
    send(TagMonitorPointAQI, urlForQuestion(TagMonitorPointAQI, stationCode));
}

// ---- record access ----------------------------------------------------------------------

void CityInfo::setWeather(const WeatherParametersPtr& weather)
{
    if (!weather)
        return;
    // The city keeps its own record object and fills it from the given one through
    // deepCopyParameters. The temp values are then taken from it, so later AQI replies build on
    // the cached figures.
    mWeatherParam->deepCopyParameters(weather);
    mTemptAQI = mWeatherParam->AQI();
    mTemptRandk = mWeatherParam->Ranking();
    mTempAQIDetailParam = mWeatherParam->AQIDetail();
}

QString CityInfo::debugCorrectCityName(const QString& name)
{
    if (name.endsWith(QStringLiteral("市")))
        return name.left(name.size() - 1);
    return name;
}

QString CityInfo::CorrectMonitorDate(const QString& text)
{
    // Null text and text of 19 characters or fewer come back unchanged. A longer text has every
    // 'T' turned into a space and every 'Z' removed, then is read as "yyyy-MM-dd HH:mm:ss" and
    // written as "yyyy/MM/dd HH:mm", which drops the seconds. If reading fails, the replaced text
    // is returned.
    if (text.isNull() || text.size() <= 19)
        return text;
    QString replaced = text;
    replaced.replace(QLatin1Char('T'), QLatin1Char(' '));
    replaced.remove(QLatin1Char('Z'));
    const QDateTime when = QNDateHelper::dateFromString(replaced, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        return replaced;
    return QNDateHelper::stringFromDate(when, QStringLiteral("yyyy/MM/dd HH:mm"));
}

// ---- replies ----------------------------------------------------------------------------

void CityInfo::connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response)
{
    // Each new response restarts the body, so bytes from an earlier response on the same
    // connection are not mixed in.
    connection.receiveData().clear();
    // A reply that is not a success carries no data of ours (an error page, a gateway's
    // message), however it parses.
    if (response.statusCode() < 200 || response.statusCode() > 299)
        m_rejected.insert(&connection);
    else
        m_rejected.remove(&connection);
}

void CityInfo::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void CityInfo::connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error)
{
    // A connection without a tag is logged as -1.
    qCDebug(lcCityInfo) << "question" << connection.tag().value_or(-1) << "failed:" << error.code();
    connection.receiveData().clear();
    forget(connection);
}

void CityInfo::forget(const platform::URLConnection& connection)
{
    // m_rejected holds raw connection pointers, so an entry must go before the connection is given
    // back; a later connection at the same address would otherwise inherit the mark.
    m_rejected.remove(&connection);
    m_connections.forget(connection);
}

void CityInfo::connectionDidFinishLoading(platform::URLConnection& connection)
{
    // The body, the rejected mark and the tag are all read before forget, so nothing is read from
    // the connection after it is handed back.
    const QByteArray body = connection.receiveData();
    connection.receiveData().clear();
    const bool rejected = m_rejected.contains(&connection);
    const std::optional<int64_t> tag = connection.tag();
    forget(connection);
    if (rejected) {
        qCDebug(lcCityInfo) << "question" << tag.value_or(-1) << "answered with an error status";
        return;
    }
    // Only tags from TagCityAQI to TagWeather are handled; any other tag, or none, ends the reply
    // here.
    if (!tag || *tag < TagCityAQI || *tag > TagWeather)
        return;

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    // A body that is not valid UTF-8 is dropped whole, so no handler runs and the delegate is not
    // told.
    if (utf8.hasError())
        return;
    QJsonParseError error{};
    const QJsonDocument reply = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A failed parse gives a null document, which is neither object nor array, so the shape checks
    // in the handlers stop there. Only handleCityAQI also gets the parse result, because it
    // notifies the delegate even then.
    const bool parsed = error.error == QJsonParseError::NoError;

    switch (*tag) {
    case TagWeather:
        handleWeather(reply);
        break;
    case TagCityAQI:
        handleCityAQI(reply, parsed);
        break;
    case TagMonitorPoints:
        handleMonitorPoints(reply);
        break;
    case TagMonitorPointDetails:
        handleMonitorPointDetails(reply);
        break;
    case TagMonitorPointAQI:
        handleMonitorPointAQI(reply);
        break;
    }
}

void CityInfo::callDelegate()
{
    // With no delegate set, the updated record waits until the next reader asks for it.
    if (m_delegate)
        m_delegate->RefreshDataOfCity(shared_from_this());
}

void CityInfo::handleWeather(const QJsonDocument& reply)
{
    if (!reply.isObject() || !mCityID)
        return;
    const QJsonObject o = reply.object();
    const std::optional<QString> woeid = textOf(o, "woeid");
    // A reply for another woeid, compared case-insensitively, or a reply with no woeid, is ignored
    // whole, so it cannot write its figures into this city.
    if (!woeid || !isEqualIgnoreCaseToString(*woeid, mCityID->woeid()))
        return;

    // Each field is written only when the reply has it, so a missing key keeps the value already
    // held.
    WeatherParameters& w = *mWeatherParam;
    if (const auto t = textOf(o, "updateTime"))
        w.setLastBuildDate(QNDateHelper::dateFromString(*t, QStringLiteral("yyyy/MM/dd HH:mm")));
    if (const auto v = floatOf(o, "todayTem"))
        w.setTemperatureNow(*v);
    if (const auto v = intOf(o, "todayCode"))
        w.setConditionCode(static_cast<int32_t>(*v));
    if (const auto v = intOf(o, "todayHumidity"))
        w.setAtmosphereHumidity(static_cast<float>(static_cast<int32_t>(*v)));
    if (const auto t = textOf(o, "sunriseTime"))
        w.setSunRise(YahooWeatherData::formattYahooSunDateString(*t));
    if (const auto t = textOf(o, "sunsetTime"))
        w.setSunSet(YahooWeatherData::formattYahooSunDateString(*t));
    if (const auto v = intOf(o, "windDirection"))
        w.setWindDirection(static_cast<int32_t>(*v));
    if (const auto v = floatOf(o, "windSpeed"))
        w.setWindSpeed(*v);

    QList<WeatherForecastParamPtr> days;
    // There are always five forecast entries, even when keys are missing; such days keep their
    // default values. Day 0 also sets today's high, low and forecast date on the main record.
    for (int i = 0; i < 5; ++i) {
        auto day = std::make_shared<WeatherForecastParam>();
        const QJsonValue top = o.value(forecastKey(i, "TemTop"));
        const QJsonValue low = o.value(forecastKey(i, "TemLow"));
        const QJsonValue code = o.value(forecastKey(i, "Code"));
        const QJsonValue date = o.value(forecastKey(i, "Date"));
        if (const auto v = WeatherValues::jsonInteger(top)) {
            day->setTemperatureHigh(static_cast<float>(static_cast<int32_t>(*v)));
            if (i == 0)
                w.setTemperatureHight(day->temperatureHigh());
        }
        if (const auto v = WeatherValues::jsonInteger(low)) {
            day->setTemperatureLow(static_cast<float>(static_cast<int32_t>(*v)));
            if (i == 0)
                w.setTemperatureLow(day->temperatureLow());
        }
        if (const auto v = WeatherValues::jsonInteger(code))
            day->setConditionCode(static_cast<int32_t>(*v));
        if (const auto t = WeatherValues::jsonText(date)) {
            day->setForcastDate(YahooWeatherData::formattYahooForecastDateString(*t));
            if (i == 0)
                w.setForcastDate(day->ForcastDate());
        }
        days.append(day);
    }
    w.setForecastArray(days);
    // Marking the data present and telling the delegate happen only after the whole reply,
    // forecasts included, is written.
    w.setHaveWeatherData(true);
    callDelegate();
}

void CityInfo::handleCityAQI(const QJsonDocument& reply, bool parsed)
{
    if (parsed && reply.isObject()) {
        const QJsonObject o = reply.object();
        if (const auto result = intOf(o, "result")) {
            // A result of 1 takes the aqi and ranking that are present. Any other result sets both
            // to -10. A reply with no result keeps the temp values as they were.
            if (*result == 1) {
                if (const auto aqi = intOf(o, "aqi"))
                    mTemptAQI = static_cast<float>(*aqi);
                if (const auto ranking = intOf(o, "ranking"))
                    mTemptRandk = static_cast<float>(*ranking);
            } else {
                mTemptAQI = -10;
                mTemptRandk = -10;
            }
        }
        // The temps and the held station detail are written back even when the reply changed
        // nothing, and the average AQI is marked present.
        mWeatherParam->setAQI(mTemptAQI);
        mWeatherParam->setRanking(mTemptRandk);
        mWeatherParam->setAQIDetail(mTempAQIDetailParam);
        mWeatherParam->setHaveAverageAQIData(true);
    }
    callDelegate();
}

void CityInfo::handleMonitorPoints(const QJsonDocument& reply)
{
    // A non-array or empty reply keeps the previous station list.
    if (!reply.isArray() || reply.array().isEmpty())
        return;
    QList<AQIPointPtr> stations;
    for (const QJsonValue& element : reply.array()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const auto code = textOf(o, "station_code");
        const auto name = textOf(o, "station_name");
        const auto zipcode = textOf(o, "zipcode");
        // Stations missing any one of code, name or zipcode are skipped, and the list is replaced
        // only when at least one station is complete. No delegate is told about this list.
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

void CityInfo::handleMonitorPointDetails(const QJsonDocument& reply)
{
    if (!reply.isObject())
        return;
    const QJsonObject o = reply.object();
    auto details = std::make_shared<AQIParameters>();
    if (const auto v = intOf(o, "aqi"))
        details->setAqi(static_cast<float>(static_cast<int32_t>(*v)));
    const struct {
        const char* key;
        // Each entry ties a reply key to its setter by member pointer; a pollutant missing from
        // the reply keeps the default of a new AQIParameters.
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
        if (const auto v = floatOf(o, p.key))
            (details.get()->*p.set)(*v);
    }
    details->setArea(textOf(o, "area").value_or(QString()));
    details->setPosition_name(textOf(o, "position_name").value_or(QString()));
    details->setPrimary_pollutant(textOf(o, "primary_pollutant").value_or(QString()));
    details->setQuality(textOf(o, "quality").value_or(QString()));
    details->setStation_code(textOf(o, "station_code").value_or(QString()));
    details->setTime_point(CorrectMonitorDate(textOf(o, "time_point").value_or(QString())));
    // The order comes from the station AQI reply, so it is carried over from the held detail when
    // this record replaces it.
    if (const AQIParametersPtr held = mWeatherParam->AQIDetail())
        details->setOrder(held->order());
    mWeatherParam->setAQIDetail(details);
    mTempAQIDetailParam = details;
    mWeatherParam->setHaveMonitorAQIData(true);
    callDelegate();
}

void CityInfo::handleMonitorPointAQI(const QJsonDocument& reply)
{
    if (!reply.isObject())
        return;
    const QJsonObject o = reply.object();
    auto reading = std::make_shared<AQIParameters>();
    if (const auto v = intOf(o, "aqi"))
        reading->setAqi(static_cast<float>(static_cast<int32_t>(*v)));
    const std::optional<int64_t> rank = intOf(o, "order");
    // The rank is turned around: rank 30 gives order 70, and rank 0 gives 100. A missing rank, or
    // one outside 0 to 100, gives 0.
    reading->setOrder(rank && *rank >= 0 && *rank <= 100 ? static_cast<int32_t>(100 - *rank) : 0);
    reading->setStation_code(textOf(o, "station_code").value_or(QString()));
    reading->setTime_point(CorrectMonitorDate(textOf(o, "time").value_or(QString())));
    // With a detail already held, only its aqi and order are updated in place, so this reply's
    // station code and time are kept only when no detail was held yet.
    if (const AQIParametersPtr held = mWeatherParam->AQIDetail()) {
        held->setAqi(reading->aqi());
        held->setOrder(reading->order());
    } else {
        mWeatherParam->setAQIDetail(reading);
        mTempAQIDetailParam = reading;
    }
    mWeatherParam->setHaveAQIOrderData(true);
    callDelegate();
}
