#pragma once
// The weather and air records the application shows:
//   WeatherParameters     a city's weather, forecast, AQI, ranking and chosen station, or a
//                         device's environment (indoor AQI, dust and smell, temperature,
//                         humidity, CO2, PM2.5, AQI history);
//   WeatherForecastParam  one forecast day;
//   AQIParameters         one monitoring station's reading;
//   AirQualityParameters  a simple air record (accessors only).
//
// The first three are stored as keyed archives (the weather cache) under these class names
// and keys; the keys' spellings ("WP_forecastDataArry", "WP_PM25Concentration" for
// PM25ugperstere) belong to the stored format. Each forecast day and the station reading are
// nested archives of their own.
//
// AQI sentinels of a city record: -1 the last city-AQI answer carried no value, -10 the server
// has no AQI for the city. A device record starts its readings at -1 (no value yet).
//
// Records are shared objects: a copy made with deepCopyParameters shares the forecast days,
// the station reading and the history with its source. Main thread.

#include "weather/AQITimeNode.h"

#include "platform/foundation/KeyedArchive.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// One plain read-write property: a getter of the property's own name and a setter named
// "set" followed by the name.
#define QB_WEATHER_FIELD(Type, Name, Setter, Initial)                                         \
public:                                                                                       \
    const Type& Name() const { return m_##Name; }                                             \
    void Setter(const Type& value) { m_##Name = value; }                                      \
                                                                                              \
private:                                                                                      \
    Type m_##Name = Initial;

class WeatherForecastParam : public platform::Codable {
public:
    static constexpr const char* ClassName = "WeatherForecastParam";

    QB_WEATHER_FIELD(QDateTime, ForcastDate, setForcastDate, {}) // the day, local midnight
    QB_WEATHER_FIELD(float, temperatureLow, setTemperatureLow, 0)
    QB_WEATHER_FIELD(float, temperatureHigh, setTemperatureHigh, 0)
    QB_WEATHER_FIELD(int32_t, conditionCode, setConditionCode, 0)
    QB_WEATHER_FIELD(QString, conditionText, setConditionText, {})

public:
    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
};

using WeatherForecastParamPtr = std::shared_ptr<WeatherForecastParam>;

class AQIParameters : public platform::Codable {
public:
    static constexpr const char* ClassName = "AQIParameters";

    QB_WEATHER_FIELD(float, aqi, setAqi, 0)
    QB_WEATHER_FIELD(QString, area, setArea, {})
    QB_WEATHER_FIELD(QString, position_name, setPosition_name, {})
    QB_WEATHER_FIELD(QString, station_code, setStation_code, {})
    // 100 minus the server's rank when that rank is 0..100, else 0.
    QB_WEATHER_FIELD(int32_t, order, setOrder, 0)
    QB_WEATHER_FIELD(float, so2, setSo2, 0)
    QB_WEATHER_FIELD(float, so2_24h, setSo2_24h, 0)
    QB_WEATHER_FIELD(float, no2, setNo2, 0)
    QB_WEATHER_FIELD(float, no2_24h, setNo2_24h, 0)
    QB_WEATHER_FIELD(float, pm10, setPm10, 0)
    QB_WEATHER_FIELD(float, pm10_24h, setPm10_24h, 0)
    QB_WEATHER_FIELD(float, co, setCo, 0)
    QB_WEATHER_FIELD(float, co_24h, setCo_24h, 0)
    QB_WEATHER_FIELD(float, o3, setO3, 0)
    QB_WEATHER_FIELD(float, o3_24h, setO3_24h, 0)
    QB_WEATHER_FIELD(float, o3_8h, setO3_8h, 0)
    QB_WEATHER_FIELD(float, o3_8h_24h, setO3_8h_24h, 0)
    QB_WEATHER_FIELD(float, pm2_5, setPm2_5, 0)
    QB_WEATHER_FIELD(float, pm2_5_24h, setPm2_5_24h, 0)
    QB_WEATHER_FIELD(QString, primary_pollutant, setPrimary_pollutant, {})
    QB_WEATHER_FIELD(QString, quality, setQuality, {})
    QB_WEATHER_FIELD(QString, time_point, setTime_point, {})

public:
    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
};

using AQIParametersPtr = std::shared_ptr<AQIParameters>;

// A device's AQI history, oldest first; shared by the records copied from one another.
using AQITimeNodeList = QList<AQITimeNode>;
using AQITimeNodeListPtr = std::shared_ptr<AQITimeNodeList>;

class WeatherParameters : public platform::Codable {
public:
    static constexpr const char* ClassName = "WeatherParameters";
    // The classes a stored weather record may hold; what decoding call sites allow.
    static QStringList archiveClasses();

    QB_WEATHER_FIELD(bool, haveWeatherData, setHaveWeatherData, false)
    QB_WEATHER_FIELD(bool, haveAverageAQIData, setHaveAverageAQIData, false)
    QB_WEATHER_FIELD(bool, haveMonitorAQIData, setHaveMonitorAQIData, false)
    QB_WEATHER_FIELD(bool, haveAQIOrderData, setHaveAQIOrderData, false)
    QB_WEATHER_FIELD(bool, haveSmellData, setHaveSmellData, false)
    QB_WEATHER_FIELD(QString, LocationName, setLocationName, {})
    QB_WEATHER_FIELD(float, LocationLongitude, setLocationLongitude, 0)
    QB_WEATHER_FIELD(float, LocationLatitude, setLocationLatitude, 0)
    QB_WEATHER_FIELD(QDateTime, ForcastDate, setForcastDate, {})
    QB_WEATHER_FIELD(QDateTime, lastBuildDate, setLastBuildDate, {})
    QB_WEATHER_FIELD(int32_t, windHill, setWindHill, 0)
    QB_WEATHER_FIELD(int32_t, windDirection, setWindDirection, 0)
    QB_WEATHER_FIELD(float, windSpeed, setWindSpeed, 0)
    QB_WEATHER_FIELD(float, atmosphereHumidity, setAtmosphereHumidity, 0)
    QB_WEATHER_FIELD(int32_t, atmosphereVisibility, setAtmosphereVisibility, 0)
    QB_WEATHER_FIELD(float, atmospherePressure, setAtmospherePressure, 0)
    QB_WEATHER_FIELD(int32_t, atmosphereRising, setAtmosphereRising, 0)
    QB_WEATHER_FIELD(float, CO2Concentration, setCO2Concentration, 0)
    QB_WEATHER_FIELD(float, PM25ugperstere, setPM25ugperstere, 0)
    QB_WEATHER_FIELD(QDateTime, sunRise, setSunRise, {})
    QB_WEATHER_FIELD(QDateTime, sunSet, setSunSet, {})
    QB_WEATHER_FIELD(int32_t, conditionCode, setConditionCode, 0)
    QB_WEATHER_FIELD(QString, conditionText, setConditionText, {})
    QB_WEATHER_FIELD(float, temperatureHight, setTemperatureHight, 0)
    QB_WEATHER_FIELD(float, temperatureLow, setTemperatureLow, 0)
    QB_WEATHER_FIELD(float, temperatureNow, setTemperatureNow, 0)
    QB_WEATHER_FIELD(QList<WeatherForecastParamPtr>, forecastArray, setForecastArray, {})
    QB_WEATHER_FIELD(float, AQI, setAQI, 0)
    QB_WEATHER_FIELD(int32_t, DustAQI, setDustAQI, 0)
    QB_WEATHER_FIELD(int32_t, SmellAQI, setSmellAQI, 0)
    QB_WEATHER_FIELD(float, Ranking, setRanking, 0)
    QB_WEATHER_FIELD(AQIParametersPtr, AQIDetail, setAQIDetail, {})
    QB_WEATHER_FIELD(AQITimeNodeListPtr, lastAQIArray, setLastAQIArray, {})
    // Span of a device's history: 0 = 10 minutes, 1 = 60 minutes, 2 = 24 hours.
    QB_WEATHER_FIELD(int32_t, AQIArrayType, setAQIArrayType, 0)
    // The extra lines of a device's history chart, packed by the history screen.
    QB_WEATHER_FIELD(int32_t, AQILineArray, setAQILineArray, 0)

public:
    // Copies the other record into this one (sharing its forecast days, station reading and
    // history); CO2Concentration and PM25ugperstere stay. None changes nothing.
    void deepCopyParameters(const WeatherParameters* other);
    void deepCopyParameters(const std::shared_ptr<WeatherParameters>& other) { deepCopyParameters(other.get()); }

    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // A decoded record counts as loaded: weather, average AQI and AQI order are set, and
    // monitor AQI too when the station entry was stored.
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
};

using WeatherParametersPtr = std::shared_ptr<WeatherParameters>;

class AirQualityParameters {
public:
    QB_WEATHER_FIELD(float, Temperature, setTemperature, 0)
    QB_WEATHER_FIELD(float, Humidity, setHumidity, 0)
    QB_WEATHER_FIELD(float, AQI, setAQI, 0)
    QB_WEATHER_FIELD(float, Ranking, setRanking, 0)
    QB_WEATHER_FIELD(int32_t, WindDirct, setWindDirct, 0)
    QB_WEATHER_FIELD(float, WindPower, setWindPower, 0)
    QB_WEATHER_FIELD(int32_t, weatherSituation, setWeatherSituation, 0)
    QB_WEATHER_FIELD(QDateTime, date, setDate, {})
};
