/*
 * Stores and restores the weather records as keyed archives. The three Codable classes are
 * registered with the unarchiver during static initialisation. Each encodeWithCoder writes its
 * fields under fixed keys, and the matching initWithCoder reads the same keys back, so a key
 * renamed on one side only loses that field. A WeatherParameters archive nests each forecast day
 * as its own archive inside an array, and the station reading as an archived object. Decoding
 * these nested archives is limited to the expected class through forecastClasses and
 * stationClasses, and deepCopyParameters copies in-memory state that includes fields the archive
 * never holds.
 */
#include "weather/WeatherParameters.h"

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// Runs during static initialisation. The && chain stops at the first registration that returns
// false, which would leave the later classes unregistered. Each className reads the value so that
// the variable counts as used.
const bool kRegistered =
    KeyedUnarchiver::registerClass<WeatherForecastParam>(QString::fromLatin1(WeatherForecastParam::ClassName))
    && KeyedUnarchiver::registerClass<AQIParameters>(QString::fromLatin1(AQIParameters::ClassName))
    && KeyedUnarchiver::registerClass<WeatherParameters>(QString::fromLatin1(WeatherParameters::ClassName));

// Built once, on first call. It allows only the forecast-day class when a nested day is
// unarchived.
const QStringList& forecastClasses()
{
    static const QStringList classes{QString::fromLatin1(WeatherForecastParam::ClassName)};
    return classes;
}

// Allows only the station-reading class for the archive stored under WP_AQIDetail.
const QStringList& stationClasses()
{
    static const QStringList classes{QString::fromLatin1(AQIParameters::ClassName)};
    return classes;
}

} // namespace

// ---- WeatherForecastParam ---------------------------------------------------------------

QString WeatherForecastParam::className() const
{
    (void)kRegistered;
    return QString::fromLatin1(ClassName);
}

void WeatherForecastParam::encodeWithCoder(KeyedArchiver& coder) const
{
    // These key spellings are part of the stored data and must match those in initWithCoder
    // exactly.
    coder.encodeDate(m_ForcastDate, QStringLiteral("WFP_ForcastDate"));
    coder.encodeFloat(m_temperatureLow, QStringLiteral("WFP_temperatureLow"));
    coder.encodeFloat(m_temperatureHigh, QStringLiteral("WFP_temperatureHigh"));
    coder.encodeInt32(m_conditionCode, QStringLiteral("WFP_conditionCode"));
    coder.encodeString(m_conditionText, QStringLiteral("WFP_conditionText"));
}

bool WeatherForecastParam::initWithCoder(KeyedUnarchiver& coder)
{
    // Each field takes whatever the coder yields, even after an error. Only the final hasError
    // check reports failure, so a false return can leave a partly filled object.
    m_ForcastDate = coder.decodeDate(QStringLiteral("WFP_ForcastDate"));
    m_temperatureLow = coder.decodeFloat(QStringLiteral("WFP_temperatureLow"));
    m_temperatureHigh = coder.decodeFloat(QStringLiteral("WFP_temperatureHigh"));
    m_conditionCode = coder.decodeInt32(QStringLiteral("WFP_conditionCode"));
    m_conditionText = coder.decodeString(QStringLiteral("WFP_conditionText"));
    return !coder.hasError();
}

// ---- AQIParameters ----------------------------------------------------------------------

QString AQIParameters::className() const
{
    (void)kRegistered;
    return QString::fromLatin1(ClassName);
}

void AQIParameters::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeFloat(m_aqi, QStringLiteral("AQIP_aqi"));
    coder.encodeString(m_area, QStringLiteral("AQIP_area"));
    // These two keys drop the member's underscore (AQIP_positionname, AQIP_stationcode), and
    // initWithCoder must use the same spellings.
    coder.encodeString(m_position_name, QStringLiteral("AQIP_positionname"));
    coder.encodeString(m_station_code, QStringLiteral("AQIP_stationcode"));
    coder.encodeInt32(m_order, QStringLiteral("AQIP_order"));
    coder.encodeFloat(m_so2, QStringLiteral("AQIP_so2"));
    coder.encodeFloat(m_so2_24h, QStringLiteral("AQIP_so2_24h"));
    coder.encodeFloat(m_no2, QStringLiteral("AQIP_no2"));
    coder.encodeFloat(m_no2_24h, QStringLiteral("AQIP_no2_24h"));
    coder.encodeFloat(m_pm10, QStringLiteral("AQIP_pm10"));
    coder.encodeFloat(m_pm10_24h, QStringLiteral("AQIP_pm10_24h"));
    coder.encodeFloat(m_co, QStringLiteral("AQIP_co"));
    coder.encodeFloat(m_co_24h, QStringLiteral("AQIP_co_24h"));
    coder.encodeFloat(m_o3, QStringLiteral("AQIP_o3"));
    coder.encodeFloat(m_o3_24h, QStringLiteral("AQIP_o3_24h"));
    coder.encodeFloat(m_o3_8h, QStringLiteral("AQIP_o3_8h"));
    coder.encodeFloat(m_o3_8h_24h, QStringLiteral("AQIP_o3_8h_24h"));
    coder.encodeFloat(m_pm2_5, QStringLiteral("AQIP_pm2_5"));
    coder.encodeFloat(m_pm2_5_24h, QStringLiteral("AQIP_pm2_5_24h"));
    coder.encodeString(m_primary_pollutant, QStringLiteral("AQIP_primary_pollutant"));
    coder.encodeString(m_quality, QStringLiteral("AQIP_quality"));
    coder.encodeString(m_time_point, QStringLiteral("AQIP_time_point"));
}

bool AQIParameters::initWithCoder(KeyedUnarchiver& coder)
{
    // Reads the same 22 keys encodeWithCoder writes. As with the forecast day, a coder error shows
    // only in the return value.
    m_aqi = coder.decodeFloat(QStringLiteral("AQIP_aqi"));
    m_area = coder.decodeString(QStringLiteral("AQIP_area"));
    m_position_name = coder.decodeString(QStringLiteral("AQIP_positionname"));
    m_station_code = coder.decodeString(QStringLiteral("AQIP_stationcode"));
    m_order = coder.decodeInt32(QStringLiteral("AQIP_order"));
    m_so2 = coder.decodeFloat(QStringLiteral("AQIP_so2"));
    m_so2_24h = coder.decodeFloat(QStringLiteral("AQIP_so2_24h"));
    m_no2 = coder.decodeFloat(QStringLiteral("AQIP_no2"));
    m_no2_24h = coder.decodeFloat(QStringLiteral("AQIP_no2_24h"));
    m_pm10 = coder.decodeFloat(QStringLiteral("AQIP_pm10"));
    m_pm10_24h = coder.decodeFloat(QStringLiteral("AQIP_pm10_24h"));
    m_co = coder.decodeFloat(QStringLiteral("AQIP_co"));
    m_co_24h = coder.decodeFloat(QStringLiteral("AQIP_co_24h"));
    m_o3 = coder.decodeFloat(QStringLiteral("AQIP_o3"));
    m_o3_24h = coder.decodeFloat(QStringLiteral("AQIP_o3_24h"));
    m_o3_8h = coder.decodeFloat(QStringLiteral("AQIP_o3_8h"));
    m_o3_8h_24h = coder.decodeFloat(QStringLiteral("AQIP_o3_8h_24h"));
    m_pm2_5 = coder.decodeFloat(QStringLiteral("AQIP_pm2_5"));
    m_pm2_5_24h = coder.decodeFloat(QStringLiteral("AQIP_pm2_5_24h"));
    m_primary_pollutant = coder.decodeString(QStringLiteral("AQIP_primary_pollutant"));
    m_quality = coder.decodeString(QStringLiteral("AQIP_quality"));
    m_time_point = coder.decodeString(QStringLiteral("AQIP_time_point"));
    return !coder.hasError();
}

// ---- WeatherParameters ------------------------------------------------------------------

QStringList WeatherParameters::archiveClasses()
{
    // Lists the nested classes too, because a stored record holds forecast-day and station
    // archives inside it.
    return {QString::fromLatin1(ClassName), QString::fromLatin1(WeatherForecastParam::ClassName),
            QString::fromLatin1(AQIParameters::ClassName)};
}

void WeatherParameters::deepCopyParameters(const WeatherParameters* other)
{
    // Returns early on null and on self.
    if (!other || other == this)
        return;
    // Unlike the archive, this also copies the coordinates, the AQI history and every have-flag.
    m_LocationName = other->m_LocationName;
    m_LocationLongitude = other->m_LocationLongitude;
    m_LocationLatitude = other->m_LocationLatitude;
    m_ForcastDate = other->m_ForcastDate;
    m_lastBuildDate = other->m_lastBuildDate;
    m_windHill = other->m_windHill;
    m_windDirection = other->m_windDirection;
    m_windSpeed = other->m_windSpeed;
    m_atmosphereHumidity = other->m_atmosphereHumidity;
    m_atmosphereVisibility = other->m_atmosphereVisibility;
    m_atmospherePressure = other->m_atmospherePressure;
    m_atmosphereRising = other->m_atmosphereRising;
    m_sunRise = other->m_sunRise;
    m_sunSet = other->m_sunSet;
    m_conditionCode = other->m_conditionCode;
    m_conditionText = other->m_conditionText;
    m_temperatureHight = other->m_temperatureHight;
    m_temperatureLow = other->m_temperatureLow;
    m_temperatureNow = other->m_temperatureNow;
    // The list holds pointers, so both records then refer to the same day objects, and an edit to
    // a day shows in both. The station reading and history pointers below behave the same way.
    m_forecastArray = other->m_forecastArray;
    m_AQI = other->m_AQI;
    m_DustAQI = other->m_DustAQI;
    m_SmellAQI = other->m_SmellAQI;
    m_Ranking = other->m_Ranking;
    m_AQIDetail = other->m_AQIDetail;
    m_lastAQIArray = other->m_lastAQIArray;
    m_AQIArrayType = other->m_AQIArrayType;
    m_AQILineArray = other->m_AQILineArray;
    m_haveWeatherData = other->m_haveWeatherData;
    m_haveAverageAQIData = other->m_haveAverageAQIData;
    m_haveMonitorAQIData = other->m_haveMonitorAQIData;
    m_haveAQIOrderData = other->m_haveAQIOrderData;
    m_haveSmellData = other->m_haveSmellData;
}

QString WeatherParameters::className() const
{
    (void)kRegistered;
    return QString::fromLatin1(ClassName);
}

void WeatherParameters::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(m_LocationName, QStringLiteral("WP_LocationName"));
    coder.encodeDate(m_ForcastDate, QStringLiteral("WP_ForcastDate"));
    coder.encodeDate(m_lastBuildDate, QStringLiteral("WP_lastBuildDate"));
    coder.encodeInt32(m_windHill, QStringLiteral("WP_windHill"));
    coder.encodeInt32(m_windDirection, QStringLiteral("WP_windDirection"));
    coder.encodeFloat(m_windSpeed, QStringLiteral("WP_windSpeed"));
    coder.encodeFloat(m_atmosphereHumidity, QStringLiteral("WP_atmosphereHumidity"));
    coder.encodeInt32(m_atmosphereVisibility, QStringLiteral("WP_atmosphereVisibility"));
    coder.encodeFloat(m_atmospherePressure, QStringLiteral("WP_atmospherePressure"));
    coder.encodeInt32(m_atmosphereRising, QStringLiteral("WP_atmosphereRising"));
    coder.encodeFloat(m_CO2Concentration, QStringLiteral("WP_CO2Concentration"));
    coder.encodeFloat(m_PM25ugperstere, QStringLiteral("WP_PM25Concentration"));
    coder.encodeDate(m_sunRise, QStringLiteral("WP_sunRise"));
    coder.encodeDate(m_sunSet, QStringLiteral("WP_sunSet"));
    coder.encodeInt32(m_conditionCode, QStringLiteral("WP_conditionCode"));
    coder.encodeString(m_conditionText, QStringLiteral("WP_conditionText"));
    coder.encodeFloat(m_temperatureHight, QStringLiteral("WP_temperatureHight"));
    coder.encodeFloat(m_temperatureLow, QStringLiteral("WP_temperatureLow"));
    coder.encodeFloat(m_temperatureNow, QStringLiteral("WP_temperatureNow"));
    // Each day as an archive of its own, in order.
    QVariantList days;
    // Each day becomes a separate archive, and initWithCoder expects every entry to be a
    // QByteArray before it unarchives it.
    days.reserve(m_forecastArray.size());
    for (const auto& day : m_forecastArray)
        days.append(KeyedArchiver::archivedDataWithRootObject(day));
    coder.encodeArray(days, QStringLiteral("WP_forecastDataArry"));
    coder.encodeFloat(m_AQI, QStringLiteral("WP_AQI"));
    coder.encodeFloat(m_Ranking, QStringLiteral("WP_Ranking"));
    coder.encodeInt32(m_DustAQI, QStringLiteral("WP_DustAQI"));
    coder.encodeInt32(m_SmellAQI, QStringLiteral("WP_SmellAQI"));
    // Written also without a station reading, as the archive of none.
    coder.encodeArchivedObject(m_AQIDetail, QStringLiteral("WP_AQIDetail"));
    coder.encodeInt32(m_AQIArrayType, QStringLiteral("WP_AQIArrayType"));
    coder.encodeInt32(m_AQILineArray, QStringLiteral("WP_AQILineArray"));
}

bool WeatherParameters::initWithCoder(KeyedUnarchiver& coder)
{
    m_LocationName = coder.decodeString(QStringLiteral("WP_LocationName"));
    m_ForcastDate = coder.decodeDate(QStringLiteral("WP_ForcastDate"));
    m_lastBuildDate = coder.decodeDate(QStringLiteral("WP_lastBuildDate"));
    m_windHill = coder.decodeInt32(QStringLiteral("WP_windHill"));
    m_windDirection = coder.decodeInt32(QStringLiteral("WP_windDirection"));
    m_windSpeed = coder.decodeFloat(QStringLiteral("WP_windSpeed"));
    m_atmosphereHumidity = coder.decodeFloat(QStringLiteral("WP_atmosphereHumidity"));
    m_atmosphereVisibility = coder.decodeInt32(QStringLiteral("WP_atmosphereVisibility"));
    m_atmospherePressure = coder.decodeFloat(QStringLiteral("WP_atmospherePressure"));
    m_atmosphereRising = coder.decodeInt32(QStringLiteral("WP_atmosphereRising"));
    m_CO2Concentration = coder.decodeFloat(QStringLiteral("WP_CO2Concentration"));
    m_PM25ugperstere = coder.decodeFloat(QStringLiteral("WP_PM25Concentration"));
    m_sunRise = coder.decodeDate(QStringLiteral("WP_sunRise"));
    m_sunSet = coder.decodeDate(QStringLiteral("WP_sunSet"));
    m_conditionCode = coder.decodeInt32(QStringLiteral("WP_conditionCode"));
    m_conditionText = coder.decodeString(QStringLiteral("WP_conditionText"));
    m_temperatureHight = coder.decodeFloat(QStringLiteral("WP_temperatureHight"));
    m_temperatureLow = coder.decodeFloat(QStringLiteral("WP_temperatureLow"));
    m_temperatureNow = coder.decodeFloat(QStringLiteral("WP_temperatureNow"));

    // Cleared first, so decoding replaces the days instead of adding to those already held.
    m_forecastArray.clear();
    const QVariantList days = coder.decodeArray(QStringLiteral("WP_forecastDataArry"));
    for (const QVariant& day : days) {
        // A non-byte entry, or one that fails to unarchive, records the error on the outer coder
        // and returns false at once. Days decoded so far stay in the list, and the AQI fields,
        // flags and station reading below keep their old values.
        if (day.typeId() != QMetaType::QByteArray) {
            coder.failWithError(QStringLiteral("a forecast day is not archive data"));
            return false;
        }
        QString error;
        // The nested data is unarchived with only the forecast-day class allowed, and error
        // receives the reason for the message below.
        auto decoded = KeyedUnarchiver::unarchive<WeatherForecastParam>(day.toByteArray(), forecastClasses(), &error);
        if (!decoded) {
            coder.failWithError(QStringLiteral("a forecast day does not decode: %1").arg(error));
            return false;
        }
        m_forecastArray.append(decoded);
    }

    // These fields are read after the forecast loop, so they are reached only when every day
    // decoded.
    m_AQI = coder.decodeFloat(QStringLiteral("WP_AQI"));
    m_Ranking = coder.decodeFloat(QStringLiteral("WP_Ranking"));
    m_DustAQI = coder.decodeInt32(QStringLiteral("WP_DustAQI"));
    m_SmellAQI = coder.decodeInt32(QStringLiteral("WP_SmellAQI"));
    m_AQIArrayType = coder.decodeInt32(QStringLiteral("WP_AQIArrayType"));
    m_AQILineArray = coder.decodeInt32(QStringLiteral("WP_AQILineArray"));

    // Set whenever decoding gets this far, even if hasError later makes the call return false.
    // haveSmellData is left unchanged.
    m_haveWeatherData = true;
    m_haveAverageAQIData = true;
    m_haveAQIOrderData = true;
    // Only the key's presence is tested. An archive without it leaves the station reading and
    // haveMonitorAQIData as they were.
    if (coder.containsValueForKey(QStringLiteral("WP_AQIDetail"))) {
        m_AQIDetail = coder.decodeArchivedObject<AQIParameters>(QStringLiteral("WP_AQIDetail"), stationClasses());
        m_haveMonitorAQIData = true;
    }
    // A failed field read anywhere above, including the station reading, shows up only here.
    return !coder.hasError();
}
