/*
 * Gives the watch the weather texts and converters it needs, mostly by handing work to the phone's
 * weather helpers. Condition lookups read the bundle's condition table afresh on every call and
 * pick one of an entry's three texts by position. The three date converters first refuse texts too
 * short to hold a full value, then let the phone's converter read the rest. The feed reader, the
 * month converter and the hour converter pass straight through.
 */
#include "watch/YahooWeatherData.h"

#include "watch/extenGlobalDefine.h"
#include "weather/YahooWeatherData.h"

#include "platform/foundation/Paths.h"

#include <QStringList>

namespace watch {

namespace {

// The code's entry in the watch's table when it holds the three texts.
std::optional<QStringList> conditionEntry(int32_t code)
{
    // The table is reread from the bundle on every lookup, so each image or description request
    // costs one file read.
    return ::YahooWeatherData::conditionEntryOf(YahooWeatherData::getWeatherConditionDictionary(), code);
}

} // namespace

std::optional<QVariantMap> YahooWeatherData::getWeatherConditionDictionary()
{
    return ::YahooWeatherData::conditionTableNamed(QString::fromLatin1(ConditionTable));
}

QString YahooWeatherData::getWeatherImageNameByCondidtionCode(int32_t code)
{
    // Position 2 of an entry is the image name, after the English and Chinese texts.
    if (const auto entry = conditionEntry(code))
        return entry->at(2);
    return QString::fromUtf8(DefaultImage);
}

QString YahooWeatherData::getWeatherDescriptionByConditionCode(int32_t code)
{
    const auto entry = conditionEntry(code);
    if (!entry)
        return {};
    // The choice follows the user's localized "CurrentLanguage" text rather than the system
    // locale; any text starting with "zh-Hans" takes position 1.
    if (extenGlobalDefine::TZLocalizedString(QStringLiteral("CurrentLanguage")).startsWith(QLatin1String("zh-Hans")))
        return entry->at(1);
    return entry->at(0);
}

QImage YahooWeatherData::getWeatherImageByConditionCode(int32_t code)
{
    const QString name = getWeatherImageNameByCondidtionCode(code);
    const QString path = platform::Paths::bundleResource(name, QString());
    // A null path means the bundle has no such file, so no load is tried with an empty path.
    if (path.isNull())
        return {};
    return QImage(path);
}

WeatherParametersPtr YahooWeatherData::parseYWeatherXmlData(const QByteArray& data)
{
    return ::YahooWeatherData::parseYWeatherXmlData(data);
}

QDateTime YahooWeatherData::formattYahoolastbuildDateString(const QString& text)
{
    // The header's example without its zone, "Wed, 30 Nov 2011 11:59 pm", is exactly 25
    // characters, so the zone text is not required.
    if (text.size() < 25)
        return {};
    return ::YahooWeatherData::formattYahoolastbuildDateString(text);
}

QDateTime YahooWeatherData::formattYahooSunDateString(const QString& text)
{
    // "7:04 am" is 7 characters, the shortest full sunrise or sunset text.
    if (text.size() < 7)
        return {};
    return ::YahooWeatherData::formattYahooSunDateString(text);
}

QDateTime YahooWeatherData::formattYahooForecastDateString(const QString& text)
{
    // "1 Nov 2011" is 10 characters, so a one-digit day still passes while a date missing its year
    // does not.
    if (text.size() < 10)
        return {};
    return ::YahooWeatherData::formattYahooForecastDateString(text);
}

int32_t YahooWeatherData::transMouthFromString(const QString& text)
{
    return ::YahooWeatherData::transMouthFromString(text);
}

int32_t YahooWeatherData::transHour(int32_t hour, const QString& marker)
{
    return ::YahooWeatherData::transHour(hour, marker);
}

} // namespace watch
