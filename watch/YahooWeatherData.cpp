#include "watch/YahooWeatherData.h"

#include "watch/extenGlobalDefine.h"
#include "weather/YahooWeatherData.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"

#include <QStringList>

namespace watch {

namespace {

// The code's entry when it holds the three texts.
std::optional<QStringList> conditionEntry(int32_t code)
{
    const std::optional<QVariantMap> table = YahooWeatherData::getWeatherConditionDictionary();
    if (!table)
        return std::nullopt;
    const QVariant entry = table->value(QString::number(code));
    if (entry.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList items = entry.toList();
    if (items.size() < 3)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& item : items)
        texts.append(item.typeId() == QMetaType::QString ? item.toString() : QString());
    return texts;
}

} // namespace

std::optional<QVariantMap> YahooWeatherData::getWeatherConditionDictionary()
{
    const QString path = platform::Paths::bundleResource(QString::fromLatin1(ConditionTable), QStringLiteral("plist"));
    if (path.isNull())
        return std::nullopt;
    const QVariant root = platform::PropertyListFile::read(path);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root.toMap();
}

QString YahooWeatherData::getWeatherImageNameByCondidtionCode(int32_t code)
{
    if (const auto entry = conditionEntry(code))
        return entry->at(2);
    return QString::fromUtf8(DefaultImage);
}

QString YahooWeatherData::getWeatherDescriptionByConditionCode(int32_t code)
{
    const auto entry = conditionEntry(code);
    if (!entry)
        return {};
    if (extenGlobalDefine::TZLocalizedString(QStringLiteral("CurrentLanguage")).startsWith(QLatin1String("zh-Hans")))
        return entry->at(1);
    return entry->at(0);
}

QImage YahooWeatherData::getWeatherImageByConditionCode(int32_t code)
{
    const QString name = getWeatherImageNameByCondidtionCode(code);
    const QString path = platform::Paths::bundleResource(name, QString());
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
    if (text.size() < 25)
        return {};
    return ::YahooWeatherData::formattYahoolastbuildDateString(text);
}

QDateTime YahooWeatherData::formattYahooSunDateString(const QString& text)
{
    if (text.size() < 7)
        return {};
    return ::YahooWeatherData::formattYahooSunDateString(text);
}

QDateTime YahooWeatherData::formattYahooForecastDateString(const QString& text)
{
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
