#pragma once
// What the screens show for air and weather values: AQI bands (text, colour, image) of cities
// and of devices (the device bands add a lowest band named after the brand), PM2.5, smell and
// CO2 texts, wind directions and wind levels.
//
// Every text but "--" is a string-table key (the Chinese text itself) passed through
// TZLocalizedString. Colours come from "0xRRGGBBAA" texts; images are bundle image names.
// The city sentinels -1 and -10 fall in the band below 0.

#include <QColor>
#include <QString>

#include <cstdint>

class VXWeather {
public:
    VXWeather() = delete;

    static QString qualityDescriptionForCityAQIValue(int32_t aqi);
    static QColor colorForCityAQIValue(int32_t aqi);
    static QString SunnydollImageForCityAQIValue(int32_t aqi);

    static QString qualityDescriptionForDeviceAQIValue(int32_t aqi);
    static QColor colorForDeviceAQIValue(int32_t aqi);
    static QString SunnydollImageForDeviceAQIValue(int32_t aqi);

    static QString qualityDescriptionForPM25Concentration(float concentration);
    static QString qualityDescriptionForSmellAQI(int32_t smell);
    static QString qualityDescriptionForCO2Concentration(float concentration);

    static QString windDirectionWithAngle(int32_t angle);
    // The compass band of a wind angle in whole degrees; none outside 0-360.
    enum class WindBand { None, North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };
    static WindBand windBandOfAngle(int32_t angle);
    // The string-table key ("WindDirection_...") of a wind angle's band, as the weather pages show it.
    static const char* windDirectionKeyWithAngle(int32_t angle);
    // Level 0 to 17 of a wind speed.
    static int32_t windLevelbySpeed(int32_t speed);

    // The colour texts and band keys, for callers that need them unconverted.
    static QString colorTextForCityAQIValue(int32_t aqi);
    static QString colorTextForDeviceAQIValue(int32_t aqi);
};
