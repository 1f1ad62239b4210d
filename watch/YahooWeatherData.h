#pragma once
// The watch's weather texts: the condition table ("extenYWeatherConditionList.plist" in the
// bundle: condition code as decimal text -> [English text, Chinese text, image name]), the
// converters of the weather answers' date and time texts, and the reader of the weather
// feed's XML document (no network, no DTD, no entities).
//
// The converters and the feed reader are the phone's; the watch only asks for a full
// "h:mm am" text before it reads a sunrise or sunset time. Dates are local time. Class
// operations only; any thread.

#include "weather/WeatherParameters.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace watch {

class YahooWeatherData {
public:
    YahooWeatherData() = delete;

    static constexpr const char* ConditionTable = "extenYWeatherConditionList";
    // The image of a code without a usable table entry.
    static constexpr const char* DefaultImage = "32晴朗.png";

    // The condition table, read from the bundle on every call; none when it is missing or
    // unreadable.
    static std::optional<QVariantMap> getWeatherConditionDictionary();
    // Element 2 of the code's entry; DefaultImage without an entry of three elements.
    static QString getWeatherImageNameByCondidtionCode(int32_t code);
    // Element 1 (Chinese) when the "CurrentLanguage" text of the user's table begins with
    // "zh-Hans", else element 0; null without an entry of three elements.
    static QString getWeatherDescriptionByConditionCode(int32_t code);
    // The bundle image of getWeatherImageNameByCondidtionCode; a null image when the bundle
    // lacks it.
    static QImage getWeatherImageByConditionCode(int32_t code);

    // A new record from one feed document; none for data that is not XML, has no channel
    // or declares entities.
    static WeatherParametersPtr parseYWeatherXmlData(const QByteArray& data);

    // "Wed, 30 Nov 2011 11:59 pm CST" -> that local time; none for fewer than 25 characters.
    static QDateTime formattYahoolastbuildDateString(const QString& text);
    // "7:04 am" -> that time today; none for fewer than 7 characters.
    static QDateTime formattYahooSunDateString(const QString& text);
    // "30 Nov 2011" -> local midnight of that day; none for fewer than 10 characters.
    static QDateTime formattYahooForecastDateString(const QString& text);
    // 1 to 12 for "Jan" to "Dec" (ignoring case); -1 otherwise.
    static int32_t transMouthFromString(const QString& text);
    // The 24-hour value of a 12-hour clock hour and its "am" / "pm" marker.
    static int32_t transHour(int32_t hour, const QString& marker);
};

} // namespace watch
