#pragma once
// The weather condition table (bundle file "YWeatherConditionList.plist": condition code as
// decimal text -> [English text, Chinese text, image name]), the converters of the date and
// time texts of the weather answers, and a parser of the weather feed's XML document.
//
// Dates are read and written in the phone's local time zone and current locale; a text that
// does not parse gives an invalid QDateTime. "Today" is the platform clock's.
//
// The feed parser works on the bytes it is given only: it never touches the network, loads
// no DTD and refuses documents that declare entities, so no entity is ever expanded.

#include "weather/WeatherParameters.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

class YahooWeatherData {
public:
    YahooWeatherData() = delete;

    // The image shown for a code without a usable table entry.
    static constexpr const char* DefaultImage = "32晴朗.png";

    // The condition table, read from the bundle on every call; none when the file is missing.
    static std::optional<QVariantMap> getWeatherConditionDictionary();
    // A condition table of that name (a ".plist" of the bundle); none when it is missing or
    // is no dictionary. The watch has a table of its own.
    static std::optional<QVariantMap> conditionTableNamed(const QString& name);
    // The code's entry in the table when it holds three elements (the texts; an element that
    // is not text as a null text); none otherwise.
    static std::optional<QStringList> conditionEntryOf(const std::optional<QVariantMap>& table, int64_t code);
    // Element 2 of the code's entry; DefaultImage without an entry of three elements.
    static QString getWeatherImageByConditionCode(int64_t code);
    // Element 1 (Chinese) when the "CurrentLanguage" text begins with "zh-Hans", else element 0;
    // null without an entry of three elements.
    static QString getWeatherDescriptionByConditionCode(int64_t code);

    // "6:42 pm" -> today at 18:42.
    static QDateTime formattYahooSunDateString(const QString& text);
    // "23 Dec 2015" -> that day at local midnight.
    static QDateTime formattYahooForecastDateString(const QString& text);
    // "Wed, 23 Dec 2015 10:00 am CST" -> that local time (the zone abbreviation is ignored).
    static QDateTime formattYahoolastbuildDateString(const QString& text);
    // 1 to 12 for "Jan" to "Dec" (ignoring case); -1 for anything else.
    static int32_t transMouthFromString(const QString& text);
    // The 24-hour value of a 12-hour clock hour with its "am" / "pm" marker.
    static int32_t transHour(int32_t hour, const QString& marker);

    // A new record from the feed document; none when it does not parse, has no channel, or
    // declares entities.
    static WeatherParametersPtr parseYWeatherXmlData(const QByteArray& data);
};
