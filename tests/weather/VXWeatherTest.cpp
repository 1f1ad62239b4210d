// Bands of AQI, PM2.5, smell and CO2 values, wind directions and wind levels.

#include "weather/VXWeather.h"

#include "core/VextoraSystem.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Expected texts go through TZLocalizedString, as the code under test does, so the tables hold
// whichever language is active.
QString key(const char* utf8)
{
    return TZLocalizedString(QString::fromUtf8(utf8));
}

// The expected outputs for one value: the text key, the colour as an RGBA hex string, and the
// image file name.
struct AqiCase {
    int32_t aqi;
    const char* text; // string-table key
    const char* colour;
    const char* image;
};

} // namespace

TEST(VXWeather, CityBands)
{
    // Each band is probed at both of its ends; for example, 50 and 51 straddle the edge between
    // the first two bands. Negative values share the grey colour and the first image, while 0 has
    // its own text and image.
    const AqiCase cases[] = {
        {-10, "", "0xc6cdd5ff", "SunnyDolls_excellent.png"}, // the server has no AQI
        {-1, "", "0xc6cdd5ff", "SunnyDolls_excellent.png"},  // no value yet
        {0, "监测点维护", "0xc6cdd5ff", "SunnyDolls_maintain.png"},
        {1, "优", "0x53d76aff", "SunnyDolls_excellent.png"},
        {50, "优", "0x53d76aff", "SunnyDolls_excellent.png"},
        {51, "良", "0xc6dd00ff", "SunnyDolls_good.png"},
        {100, "良", "0xc6dd00ff", "SunnyDolls_good.png"},
        {101, "轻度污染", "0xddca00ff", "SunnyDolls_slight.png"},
        {150, "轻度污染", "0xddca00ff", "SunnyDolls_slight.png"},
        {151, "中度污染", "0xcb6d01ff", "SunnyDolls_middlelevel.png"},
        {200, "中度污染", "0xcb6d01ff", "SunnyDolls_middlelevel.png"},
        {201, "重度污染", "0x83062fff", "SunnyDolls_bad.png"},
        {300, "重度污染", "0x83062fff", "SunnyDolls_bad.png"},
        {301, "严重污染", "0x553023ff", "SunnyDolls_VeryBad.png"},
        {999, "严重污染", "0x553023ff", "SunnyDolls_VeryBad.png"},
    };
    for (const AqiCase& c : cases) {
        EXPECT_EQ(VXWeather::qualityDescriptionForCityAQIValue(c.aqi), key(c.text)) << c.aqi;
        EXPECT_EQ(VXWeather::colorTextForCityAQIValue(c.aqi), QLatin1String(c.colour)) << c.aqi;
        EXPECT_EQ(VXWeather::SunnydollImageForCityAQIValue(c.aqi), QLatin1String(c.image)) << c.aqi;
    }
}

TEST(VXWeather, DeviceBandsAddTheBrandBand)
{
    // Device values add a band from 0 to 30 ahead of the city bands, so 31 starts where the city's
    // band starting at 1 does. -1 gives the data-error text instead of an empty one.
    const AqiCase cases[] = {
        {-1, "数据错误", "0xc6cdd5ff", "SunnyDolls_excellent.png"},
        {0, "青禾·蓝", "0x058ff9ff", "SunnyDolls_excellent.png"},
        {30, "青禾·蓝", "0x058ff9ff", "SunnyDolls_excellent.png"},
        {31, "优", "0x53d76aff", "SunnyDolls_excellent.png"},
        {50, "优", "0x53d76aff", "SunnyDolls_excellent.png"},
        {51, "良", "0xc6dd00ff", "SunnyDolls_good.png"},
        {150, "轻度污染", "0xddca00ff", "SunnyDolls_slight.png"},
        {151, "中度污染", "0xcb6d01ff", "SunnyDolls_middlelevel.png"},
        {201, "重度污染", "0x83062fff", "SunnyDolls_bad.png"},
        {301, "严重污染", "0x553023ff", "SunnyDolls_VeryBad.png"},
    };
    for (const AqiCase& c : cases) {
        EXPECT_EQ(VXWeather::qualityDescriptionForDeviceAQIValue(c.aqi), key(c.text)) << c.aqi;
        EXPECT_EQ(VXWeather::colorTextForDeviceAQIValue(c.aqi), QLatin1String(c.colour)) << c.aqi;
        EXPECT_EQ(VXWeather::SunnydollImageForDeviceAQIValue(c.aqi), QLatin1String(c.image)) << c.aqi;
    }
}

TEST(VXWeather, ColoursAndTextsReachTheScreenConverted)
{
    // The colour text converts byte by byte: "0x058ff9ff" becomes red 0x05, green 0x8f, blue 0xf9
    // and alpha 0xff.
    EXPECT_EQ(VXWeather::colorForDeviceAQIValue(0), QColor(0x05, 0x8f, 0xf9, 0xff));
    EXPECT_EQ(VXWeather::colorForCityAQIValue(-10), QColor(0xc6, 0xcd, 0xd5, 0xff));
    EXPECT_EQ(VXWeather::colorForCityAQIValue(301), QColor(0x55, 0x30, 0x23, 0xff));
    // The test programs run in English: the table's text, not the key.
    EXPECT_EQ(VXWeather::qualityDescriptionForCityAQIValue(42), QStringLiteral("Excellent"));
    EXPECT_EQ(VXWeather::qualityDescriptionForCityAQIValue(-10), QString());
}

TEST(VXWeather, PM25SmellAndCO2Bands)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value;
        const char* text;
    } pm25[] = {
        {0, "青禾·蓝"}, {30.0f, "青禾·蓝"}, {30.5f, "优"}, {50, "优"}, {50.1f, "良"}, {100, "良"},
        {100.5f, "轻度污染"}, {150, "轻度污染"}, {200, "中度污染"}, {300, "重度污染"}, {300.1f, "严重污染"},
        {-0.5f, "数据错误"}, {nan, "数据错误"},
    };
    // Concentrations are floats, so each edge is tested just past its bound: 30.0 is still in the
    // first band but 30.5 is not. Negative values and NaN give the data-error text.
    for (const auto& c : pm25)
        EXPECT_EQ(VXWeather::qualityDescriptionForPM25Concentration(c.value), key(c.text)) << c.value;

    const struct {
        int32_t value;
        const char* text;
    } smell[] = {
        {0, "优"}, {50, "优"}, {51, "良"}, {100, "良"}, {101, "轻度"}, {150, "轻度"}, {151, "中度"},
        {200, "中度"}, {201, "重度"}, {300, "重度"}, {301, "严重"},
    };
    for (const auto& c : smell)
        EXPECT_EQ(VXWeather::qualityDescriptionForSmellAQI(c.value), key(c.text)) << c.value;
    EXPECT_EQ(VXWeather::qualityDescriptionForSmellAQI(-1), QStringLiteral("--")); // never localised

    const struct {
        float value;
        const char* text;
    } co2[] = {
        {-5, "空气清新，呼吸顺畅"},
        {999.9f, "空气清新，呼吸顺畅"},
        {1000, "感觉空气浑浊，并开始觉得昏昏欲睡"},
        {1999.9f, "感觉空气浑浊，并开始觉得昏昏欲睡"},
        {2000, "感觉头痛、嗜睡、呆滞、注意力无法集中、心跳加速、轻度恶心"},
        {4999, "感觉头痛、嗜睡、呆滞、注意力无法集中、心跳加速、轻度恶心"},
        {5000, "可能导致严重缺氧，造成永久性脑损伤、昏迷、甚至死亡"},
        {nan, "无效数值"},
    };
    // The bands change at 1000, 2000 and 5000, and each bound belongs to the higher band. Negative
    // values fall in the first band, and NaN gives the invalid-value text.
    for (const auto& c : co2)
        EXPECT_EQ(VXWeather::qualityDescriptionForCO2Concentration(c.value), key(c.text)) << c.value;
}

TEST(VXWeather, WindDirections)
{
    const struct {
        int32_t angle;
        const char* text;
    } cases[] = {
        {-1, "无风"}, {0, "北风"}, {5, "北风"}, {6, "东北风"}, {85, "东北风"}, {86, "东风"}, {90, "东风"},
        {95, "东风"}, {96, "东南风"}, {175, "东南风"}, {176, "南风"}, {185, "南风"}, {186, "西南风"},
        {265, "西南风"}, {266, "西风"}, {275, "西风"}, {276, "西北风"}, {355, "西北风"}, {356, "北风"},
        {360, "北风"}, {361, "无风"},
    };
    // Each main direction covers a narrow range around its angle, such as 86 to 95 for 90, or 356
    // through 5 across 0; the diagonal directions fill the gaps. Angles below 0 or above 360 give
    // the no-wind text.
    for (const auto& c : cases)
        EXPECT_EQ(VXWeather::windDirectionWithAngle(c.angle), key(c.text)) << c.angle;
}

TEST(VXWeather, WindLevels)
{
    const struct {
        int32_t speed;
        int32_t level;
    } cases[] = {
        {-5, 0}, {0, 0}, {1, 0}, {2, 1}, {6, 1}, {7, 2}, {12, 2}, {13, 3}, {21, 4}, {30, 5}, {40, 6},
        {51, 7}, {63, 8}, {76, 9}, {90, 10}, {104, 11}, {119, 12}, {135, 13}, {151, 14}, {168, 15},
        {185, 16}, {202, 16}, {203, 17}, {5000, 17},
    };
    // Speeds map to levels by the table's upper bounds: 1 is level 0 and 2 is level 1. Negative
    // speeds give 0, and every speed from 203 up stays at the top level, 17.
    for (const auto& c : cases)
        EXPECT_EQ(VXWeather::windLevelbySpeed(c.speed), c.level) << c.speed;
}
