/*
 * Maps air and wind readings to what the screens show. City and device AQI values each pick one
 * Band of key, colour text and image through cityBand or deviceBand. The two differ only at 50 and
 * below and pass higher values to upperBand, so all AQI methods of one kind agree on a value's
 * band. PM2.5, smell and CO2 texts use their own threshold chains. Wind angles go through
 * windBandOfAngle, whose enum value indexes the name and key tables.
 */
#include "weather/VXWeather.h"

#include "core/QNColorHelper.h"
#include "core/VextoraSystem.h"

#include <array>
#include <cmath>

namespace {

// All bands are constexpr with static storage, so the references the band functions return stay
// valid.
struct Band {
    const char* key; // string-table key (UTF-8)
    const char* colour;
    const char* image;
};

// The bands shared by cities and devices from AQI 51 upward.
constexpr Band kGood{"良", "0xc6dd00ff", "SunnyDolls_good.png"};
constexpr Band kSlight{"轻度污染", "0xddca00ff", "SunnyDolls_slight.png"};
constexpr Band kMiddle{"中度污染", "0xcb6d01ff", "SunnyDolls_middlelevel.png"};
constexpr Band kBad{"重度污染", "0x83062fff", "SunnyDolls_bad.png"};
constexpr Band kVeryBad{"严重污染", "0x553023ff", "SunnyDolls_VeryBad.png"};
constexpr Band kExcellent{"优", "0x53d76aff", "SunnyDolls_excellent.png"};

// Callers handle 50 and below first. Bounds are inclusive: 100 is kGood, 101 to 150 kSlight, 151
// kMiddle, and anything over 300 kVeryBad.
const Band& upperBand(int32_t aqi)
{
    if (aqi <= 100)
        return kGood;
    if (aqi <= 150)
        return kSlight;
    if (aqi <= 200)
        return kMiddle;
    if (aqi <= 300)
        return kBad;
    return kVeryBad;
}

// Negative values, the city sentinels among them, take the below band, and 0 alone takes the
// maintenance band, so 0 and 35 show different bands.
const Band& cityBand(int32_t aqi)
{
    static constexpr Band below{"", "0xc6cdd5ff", "SunnyDolls_excellent.png"};
    static constexpr Band maintenance{"监测点维护", "0xc6cdd5ff", "SunnyDolls_maintain.png"};
    if (aqi < 0)
        return below;
    if (aqi == 0)
        return maintenance;
    if (aqi <= 50)
        return kExcellent;
    return upperBand(aqi);
}

// Unlike cityBand, 0 is a normal reading here. 0 to 30 take the brand band and 31 to 50
// kExcellent, so 30 and 31 differ in key and colour but share the image.
const Band& deviceBand(int32_t aqi)
{
    static constexpr Band error{"数据错误", "0xc6cdd5ff", "SunnyDolls_excellent.png"};
    static constexpr Band brand{"青禾·蓝", "0x058ff9ff", "SunnyDolls_excellent.png"};
    if (aqi < 0)
        return error;
    if (aqi <= 30)
        return brand;
    if (aqi <= 50)
        return kExcellent;
    return upperBand(aqi);
}

// Keys are UTF-8 literals and need fromUtf8 to match the string table. Colour and image texts are
// ASCII, hence fromLatin1 elsewhere.
QString localized(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

} // namespace

QString VXWeather::qualityDescriptionForCityAQIValue(int32_t aqi)
{
    return localized(cityBand(aqi).key);
}

QString VXWeather::colorTextForCityAQIValue(int32_t aqi)
{
    return QString::fromLatin1(cityBand(aqi).colour);
}

QColor VXWeather::colorForCityAQIValue(int32_t aqi)
{
    return QNColorHelper::colorFromHexRGBA(colorTextForCityAQIValue(aqi));
}

QString VXWeather::SunnydollImageForCityAQIValue(int32_t aqi)
{
    return QString::fromLatin1(cityBand(aqi).image);
}

QString VXWeather::qualityDescriptionForDeviceAQIValue(int32_t aqi)
{
    return localized(deviceBand(aqi).key);
}

QString VXWeather::colorTextForDeviceAQIValue(int32_t aqi)
{
    return QString::fromLatin1(deviceBand(aqi).colour);
}

QColor VXWeather::colorForDeviceAQIValue(int32_t aqi)
{
    return QNColorHelper::colorFromHexRGBA(colorTextForDeviceAQIValue(aqi));
}

QString VXWeather::SunnydollImageForDeviceAQIValue(int32_t aqi)
{
    return QString::fromLatin1(deviceBand(aqi).image);
}

QString VXWeather::qualityDescriptionForPM25Concentration(float concentration)
{
    // NaN must be tested first, because every comparison with NaN is false and it would fall
    // through to the last text. Thresholds match deviceBand on floats, so 30.5 gets kExcellent's
    // key.
    if (std::isnan(concentration) || concentration < 0)
        return localized("数据错误");
    if (concentration <= 30)
        return localized("青禾·蓝");
    if (concentration <= 50)
        return localized("优");
    if (concentration <= 100)
        return localized("良");
    if (concentration <= 150)
        return localized("轻度污染");
    if (concentration <= 200)
        return localized("中度污染");
    if (concentration <= 300)
        return localized("重度污染");
    return localized("严重污染");
}

QString VXWeather::qualityDescriptionForSmellAQI(int32_t smell)
{
    // Negative values give a fixed "--" that skips the string table.
    if (smell < 0)
        return QStringLiteral("--");
    if (smell <= 50)
        return localized("优");
    if (smell <= 100)
        return localized("良");
    if (smell <= 150)
        return localized("轻度");
    if (smell <= 200)
        return localized("中度");
    if (smell <= 300)
        return localized("重度");
    return localized("严重");
}

QString VXWeather::qualityDescriptionForCO2Concentration(float concentration)
{
    // Only NaN is invalid, so a negative reading passes the < 1000 test. Bounds are exclusive:
    // exactly 1000 gets the second text.
    if (std::isnan(concentration))
        return localized("无效数值");
    if (concentration < 1000)
        return localized("空气清新，呼吸顺畅");
    if (concentration < 2000)
        return localized("感觉空气浑浊，并开始觉得昏昏欲睡");
    if (concentration < 5000)
        return localized("感觉头痛、嗜睡、呆滞、注意力无法集中、心跳加速、轻度恶心");
    return localized("可能导致严重缺氧，造成永久性脑损伤、昏迷、甚至死亡");
}

VXWeather::WindBand VXWeather::windBandOfAngle(int32_t angle)
{
    // Both 0 and 360 are North. For example, 96 is SouthEast, 355 NorthWest and 356 North.
    if (angle < 0 || angle > 360)
        return WindBand::None;
    if (angle <= 5 || angle >= 356)
        return WindBand::North;
    if (angle <= 85)
        return WindBand::NorthEast;
    if (angle <= 95)
        return WindBand::East;
    if (angle <= 175)
        return WindBand::SouthEast;
    if (angle <= 185)
        return WindBand::South;
    if (angle <= 265)
        return WindBand::SouthWest;
    if (angle <= 275)
        return WindBand::West;
    return WindBand::NorthWest;
}

QString VXWeather::windDirectionWithAngle(int32_t angle)
{
    static constexpr const char* kNames[] = {"无风", "北风", "东北风", "东风", "东南风", "南风", "西南风", "西风", "西北风"};
    // Array order must follow the WindBand enum, since the enum value is the index.
    return localized(kNames[static_cast<int>(windBandOfAngle(angle))]);
}

const char* VXWeather::windDirectionKeyWithAngle(int32_t angle)
{
    // "SouthWester" and "Wester" are the string tables' own spellings.
    static constexpr const char* kKeys[] = {"WindDirection_None",      "WindDirection_North", "WindDirection_NorthEast",
                                            "WindDirection_East",      "WindDirection_SouthEast", "WindDirection_South",
                                            "WindDirection_SouthWester", "WindDirection_Wester", "WindDirection_NorthWest"};
    return kKeys[static_cast<int>(windBandOfAngle(angle))];
}

int32_t VXWeather::windLevelbySpeed(int32_t speed)
{
    // Lower bounds of levels 1 to 17.
    static constexpr std::array<int32_t, 17> bounds{2, 7, 13, 21, 30, 40, 51, 63, 76, 90, 104, 119, 135, 151, 168, 185, 203};
    // Counts the bounds the speed reaches. At speed 10 the loop passes 2 and 7 and stops at 13,
    // giving level 2. Negatives give 0, and 203 or more gives 17.
    int32_t level = 0;
    for (int32_t bound : bounds) {
        if (speed < bound)
            break;
        ++level;
    }
    return level;
}
