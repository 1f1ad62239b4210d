/*
 * Turns the weather feed's XML bytes into a WeatherParameters record, and converts the feed's date
 * texts and condition codes. parseYWeatherXmlData parses with libxml2 and rejects any document
 * that declares entities. It then takes the first "channel" element anywhere in the tree, reads
 * that element's direct children and those of its "item" child by "prefix:name", and gathers every
 * "yweather:forecast" in the whole document. The date converters cut the texts at spaces and
 * colons, normalise month and hour through transMouthFromString and transHour, rebuild a
 * "yyyy-MM-dd HH:mm" style text and hand it to QNDateHelper. Condition lookups read the plist
 * table again on every call.
 */
#include "weather/YahooWeatherData.h"

#include "core/QNDateHelper.h"
#include "core/VextoraSystem.h"
#include "weather/WeatherValues.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

// Keys are plain decimal with no padding: code 5 gives "5", not "05".
QString conditionKey(int64_t code)
{
    // The table is keyed by the "%d" text of the code.
    return QString::number(static_cast<int32_t>(code));
}

// Nothing is cached, so each image or description lookup reads and parses the bundle file anew.
std::optional<QStringList> conditionEntry(int64_t code)
{
    return YahooWeatherData::conditionEntryOf(YahooWeatherData::getWeatherConditionDictionary(), code);
}

// Pads to at least two characters: 7 gives "07", 123 stays "123", -5 gives "-5".
QString twoDigits(int64_t value)
{
    return QString::asprintf("%02lld", static_cast<long long>(value));
}

QDateTime parseLocal(const QString& text, const char* pattern)
{
    return QNDateHelper::dateFromString(text, QString::fromLatin1(pattern));
}

// ---- the feed document ------------------------------------------------------------------

struct DocFree {
    // Lets the unique_ptr in parseYWeatherXmlData free the document on every return path, early
    // ones included.
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// "prefix:name" as written in the document (a bound prefix or, when the prefix was never
// declared, the name libxml2 kept whole).
QString qualifiedName(const xmlNode* node)
{
    const QString local = QString::fromUtf8(reinterpret_cast<const char*>(node->name));
    // Both the namespace and its prefix must be present; an element in a default (unprefixed)
    // namespace matches by its local name alone.
    if (node->ns && node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char*>(node->ns->prefix)) + QLatin1Char(':') + local;
    return local;
}

bool isElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && qualifiedName(node) == QLatin1String(name);
}

// The text of a node list: text and CDATA pieces only, entity references left out.
QString textOf(const xmlNode* children)
{
    QString text;
    for (const xmlNode* n = children; n; n = n->next) {
        // Adjacent pieces are joined, so a value split into a text node and a CDATA node is read
        // whole; nodes with null content add nothing.
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            text += QString::fromUtf8(reinterpret_cast<const char*>(n->content));
    }
    return text;
}

// The attribute's value; null when the element has no such attribute.
QString attribute(const xmlNode* element, const char* name)
{
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        QString attrName = QString::fromUtf8(reinterpret_cast<const char*>(a->name));
        if (a->ns && a->ns->prefix)
            attrName = QString::fromUtf8(reinterpret_cast<const char*>(a->ns->prefix)) + QLatin1Char(':') + attrName;
        // Prefixed attributes are matched as "prefix:name", the same form isElement uses for
        // elements.
        if (attrName == QLatin1String(name)) {
            QString value = textOf(a->children);
            // A present but empty attribute becomes an empty, non-null text, so callers can tell
            // it apart from a missing one.
            return value.isNull() ? QStringLiteral("") : value;
        }
    }
    // Null means absent; intAttribute and floatAttribute then keep the caller's current value.
    return {};
}

const xmlNode* firstChild(const xmlNode* parent, const char* name)
{
    // Looks only at direct children and returns the first match; deeper elements of the same name
    // are not seen.
    for (const xmlNode* n = parent->children; n; n = n->next) {
        if (isElement(n, name))
            return n;
    }
    return nullptr;
}

// Elements of that name in document order, as the path "//name" selects them.
void collect(const xmlNode* node, const char* name, QList<const xmlNode*>& out, int depth = 0)
{
    // Deeper than any feed; keeps hostile documents from exhausting the stack.
    if (depth > 256)
        return;
    // Walks the given node and all of its following siblings, adding each match before its
    // descendants, which yields document order.
    for (const xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(n, name))
            out.append(n);
        // Descends even below a match, so nested elements of the same name are all collected.
        collect(n->children, name, out, depth + 1);
    }
}

// Builds the full list of matches and then keeps the first, so it always walks the whole subtree.
const xmlNode* findFirst(const xmlNode* node, const char* name)
{
    QList<const xmlNode*> found;
    collect(node, name, found);
    return found.isEmpty() ? nullptr : found.first();
}

bool declaresEntities(const xmlDoc* doc)
{
    // A single declaration in either subset rejects the document, even if the entity is never
    // used.
    for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (dtd && (dtd->entities || dtd->pentities))
            return true;
    }
    return false;
}

int32_t intAttribute(const xmlNode* element, const char* name, int32_t current)
{
    const QString value = attribute(element, name);
    if (value.isNull())
        return current;
    // Present but not numeric gives 0 ("abc" gives 0, "12px" gives 12); the 64-bit result is
    // narrowed to 32 bits.
    return static_cast<int32_t>(WeatherValues::integerOfText(value));
}

float floatAttribute(const xmlNode* element, const char* name, float current)
{
    const QString value = attribute(element, name);
    if (value.isNull())
        return current;
    // Same rules as intAttribute: "1013.2 mb" gives 1013.2, while a text with no number gives 0.
    return static_cast<float>(WeatherValues::leadingReal(value).value_or(0.0));
}

} // namespace

std::optional<QVariantMap> YahooWeatherData::getWeatherConditionDictionary()
{
    return conditionTableNamed(QStringLiteral("YWeatherConditionList"));
}

std::optional<QVariantMap> YahooWeatherData::conditionTableNamed(const QString& name)
{
    const QString path = platform::Paths::bundleResource(name, QStringLiteral("plist"));
    // A null path means the bundle has no such resource.
    if (path.isNull())
        return std::nullopt;
    const QVariant root = platform::PropertyListFile::read(path);
    // Only a dictionary root is accepted; an array or scalar root gives none.
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root.toMap();
}

std::optional<QStringList> YahooWeatherData::conditionEntryOf(const std::optional<QVariantMap>& table, int64_t code)
{
    if (!table)
        return std::nullopt;
    // A missing key yields an invalid QVariant, which fails the list check below.
    const QVariant entry = table->value(conditionKey(code));
    if (entry.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList items = entry.toList();
    // Entries with more than three elements are accepted, and the extra elements are kept.
    if (items.size() < 3)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& item : items)
        texts.append(item.typeId() == QMetaType::QString ? item.toString() : QString());
    return texts;
}

QString YahooWeatherData::getWeatherImageByConditionCode(int64_t code)
{
    if (const auto entry = conditionEntry(code))
        return entry->at(2);
    return QString::fromUtf8(DefaultImage);
}

QString YahooWeatherData::getWeatherDescriptionByConditionCode(int64_t code)
{
    const auto entry = conditionEntry(code);
    if (!entry)
        return {};
    // The language is taken from the localized "CurrentLanguage" string, not from the system
    // locale.
    if (TZLocalizedString(QStringLiteral("CurrentLanguage")).startsWith(QLatin1String("zh-Hans")))
        return entry->at(1);
    return entry->at(0);
}

QDateTime YahooWeatherData::formattYahooSunDateString(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // Requires a colon, a space and two characters after the space for the am/pm marker.
    if (colon < 0 || space < 0 || text.size() - (space + 1) < 2)
        return {};
    const int64_t hour12 = WeatherValues::integerOfText(QStringView(text).left(colon));
    // Leading-digit reading stops at the space: for "6:42 pm", hour12 is 6, minute is 42 and the
    // marker "pm" turns the hour into 18.
    const int64_t minute = WeatherValues::integerOfText(QStringView(text).mid(colon + 1));
    const QString marker = text.mid(space + 1, 2);
    const int32_t hour = transHour(static_cast<int32_t>(hour12), marker);

    // Today's calendar day comes from the platform clock in local time; if it cannot be formatted
    // the result is invalid.
    const QString today = QNDateHelper::stringFromDate(platform::Clock::now().toLocalTime(), QStringLiteral("yyyy-MM-dd"));
    if (today.isEmpty())
        return {};
    // The hour is not zero-padded, while the minute is: 9:05 am is rebuilt as "<today> 9:05".
    return parseLocal(today + QLatin1Char(' ') + QString::number(hour) + QLatin1Char(':') + twoDigits(minute), "yyyy-MM-dd HH:mm");
}

QDateTime YahooWeatherData::formattYahooForecastDateString(const QString& text)
{
    // Needs more than nine characters, enough for a day, a three-letter month and a four-digit
    // year with two spaces.
    if (text.size() <= 9)
        return {};
    const qsizetype firstSpace = text.indexOf(QLatin1Char(' '));
    if (firstSpace < 0)
        return {};
    const int64_t day = WeatherValues::integerOfText(QStringView(text).left(firstSpace));
    const QString rest = text.mid(firstSpace + 1);
    if (rest.size() < 3)
        return {};
    // Only the first three letters are compared, so a full month name such as "December" also
    // gives 12.
    const int32_t month = transMouthFromString(rest.left(3));
    if (month < 0)
        return {};
    const qsizetype nextSpace = rest.indexOf(QLatin1Char(' '));
    if (nextSpace < 0 || rest.size() - (nextSpace + 1) < 4)
        return {};
    // Reads the four characters after the second space; the leading digits among them become the
    // year.
    const int64_t year = WeatherValues::integerOfText(QStringView(rest).mid(nextSpace + 1, 4));
    // Month and day are padded to two digits, but the year is written as is, with no padding.
    return parseLocal(QString::number(year) + QLatin1Char('-') + twoDigits(month) + QLatin1Char('-') + twoDigits(day), "yyyy-MM-dd");
}

QDateTime YahooWeatherData::formattYahoolastbuildDateString(const QString& text)
{
    // Needs more than 24 characters; then exactly five leading and four trailing characters are
    // dropped, whatever the weekday and zone look like.
    if (text.size() <= 24)
        return {};
    // Without the weekday ("Wed, ") and the zone (" CST").
    const QString s = text.mid(5, text.size() - 9);
    const qsizetype daySpace = s.indexOf(QLatin1Char(' '));
    if (daySpace < 0 || s.size() - (daySpace + 1) < 3)
        return {};
    const int64_t day = WeatherValues::integerOfText(QStringView(s).left(daySpace));
    const int32_t month = transMouthFromString(s.mid(daySpace + 1, 3));
    if (month < 0)
        return {};
    // Searches from just past the first space, so it finds the space that ends the month.
    const qsizetype monthSpace = s.indexOf(QLatin1Char(' '), daySpace + 1);
    if (monthSpace < 0 || s.size() - (monthSpace + 1) < 4)
        return {};
    const int64_t year = WeatherValues::integerOfText(QStringView(s).mid(monthSpace + 1, 4));
    const qsizetype yearSpace = s.indexOf(QLatin1Char(' '), monthSpace + 1);
    if (yearSpace < 0)
        return {};
    const QString clock = s.mid(yearSpace + 1);
    const qsizetype colon = clock.indexOf(QLatin1Char(':'));
    const qsizetype clockSpace = clock.indexOf(QLatin1Char(' '));
    // The clock part must look like "10:00 am": a colon, then a space followed by a two-character
    // marker.
    if (colon < 0 || clockSpace < 0 || clock.size() - (clockSpace + 1) < 2)
        return {};
    const int64_t hour12 = WeatherValues::integerOfText(QStringView(clock).left(colon));
    const int64_t minute = WeatherValues::integerOfText(QStringView(clock).mid(colon + 1));
    const int32_t hour = transHour(static_cast<int32_t>(hour12), clock.mid(clockSpace + 1, 2));
    // Unlike the forecast date, the year here is padded to four digits.
    const QString formatted = QString::asprintf("%04lld-", static_cast<long long>(year)) + twoDigits(month) + QLatin1Char('-')
                              + twoDigits(day) + QLatin1Char(' ') + QString::number(hour) + QLatin1Char(':') + twoDigits(minute);
    return parseLocal(formatted, "yyyy-MM-dd HH:mm");
}

int32_t YahooWeatherData::transMouthFromString(const QString& text)
{
    // The whole text is compared, so callers must pass exactly the three-letter abbreviation.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int32_t i = 0; i < 12; ++i) {
        if (text.compare(QLatin1String(months[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return -1;
}

int32_t YahooWeatherData::transHour(int32_t hour, const QString& marker)
{
    // 12 pm stays 12 and 1 pm becomes 13; 12 am becomes 0; any other marker leaves the hour
    // unchanged, and no range check is made.
    if (marker.compare(QLatin1String("pm"), Qt::CaseInsensitive) == 0)
        return hour == 12 ? 12 : hour + 12;
    if (marker.compare(QLatin1String("am"), Qt::CaseInsensitive) == 0)
        return hour == 12 ? 0 : hour;
    return hour;
}

WeatherParametersPtr YahooWeatherData::parseYWeatherXmlData(const QByteArray& data)
{
    // The length must fit in the int that xmlReadMemory takes.
    if (data.isEmpty() || data.size() > INT32_MAX)
        return nullptr;
    // No network, no DTD loading, no entity substitution; errors stay out of the console.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(data.constData(), static_cast<int>(data.size()), nullptr, nullptr, options));
    if (!doc || declaresEntities(doc.get()))
        return nullptr;
    // The channel may sit at any depth; the first one in document order is used.
    const xmlNode* channel = findFirst(xmlDocGetRootElement(doc.get()), "channel");
    if (!channel)
        return nullptr;

    // Each intAttribute and floatAttribute call passes the current getter, so attributes that are
    // absent leave the record's defaults in place.
    auto weather = std::make_shared<WeatherParameters>();
    if (const xmlNode* n = firstChild(channel, "lastBuildDate"))
        weather->setLastBuildDate(formattYahoolastbuildDateString(textOf(n->children)));
    if (const xmlNode* n = firstChild(channel, "yweather:wind")) {
        weather->setWindHill(intAttribute(n, "chill", weather->windHill()));
        weather->setWindDirection(intAttribute(n, "direction", weather->windDirection()));
        weather->setWindSpeed(floatAttribute(n, "speed", weather->windSpeed()));
    }
    if (const xmlNode* n = firstChild(channel, "yweather:atmosphere")) {
        // Humidity is read as an integer before being widened to float, so "65.5" becomes 65.
        weather->setAtmosphereHumidity(static_cast<float>(intAttribute(n, "humidity", static_cast<int32_t>(weather->atmosphereHumidity()))));
        weather->setAtmosphereVisibility(intAttribute(n, "visibility", weather->atmosphereVisibility()));
        weather->setAtmospherePressure(floatAttribute(n, "pressure", weather->atmospherePressure()));
        weather->setAtmosphereRising(intAttribute(n, "rising", weather->atmosphereRising()));
    }
    if (const xmlNode* n = firstChild(channel, "yweather:astronomy")) {
        const QString sunrise = attribute(n, "sunrise");
        const QString sunset = attribute(n, "sunset");
        if (!sunrise.isNull())
            weather->setSunRise(formattYahooSunDateString(sunrise));
        if (!sunset.isNull())
            weather->setSunSet(formattYahooSunDateString(sunset));
    }
    if (const xmlNode* n = firstChild(channel, "yweather:location")) {
        // Missing attributes reach the format as null texts.
        weather->setLocationName(platform::Localization::format(QStringLiteral("%@ %@ of %@"), attribute(n, "city"),
                                                                attribute(n, "region"), attribute(n, "country")));
    }
    const xmlNode* item = firstChild(channel, "item");
    // Without an item, the record keeps only the channel-level values and gets no forecast array.
    if (!item)
        return weather;

    if (const xmlNode* n = firstChild(item, "geo:lat"))
        weather->setLocationLatitude(static_cast<float>(WeatherValues::leadingReal(textOf(n->children)).value_or(0.0)));
    if (const xmlNode* n = firstChild(item, "geo:long"))
        weather->setLocationLongitude(static_cast<float>(WeatherValues::leadingReal(textOf(n->children)).value_or(0.0)));
    if (const xmlNode* n = firstChild(item, "yweather:condition")) {
        weather->setConditionCode(intAttribute(n, "code", weather->conditionCode()));
        const QString text = attribute(n, "text");
        if (!text.isNull())
            weather->setConditionText(text);
        weather->setTemperatureNow(floatAttribute(n, "temp", weather->temperatureNow()));
    }

    QList<const xmlNode*> forecastNodes;
    // Searches from the document root, not from item, so forecast elements anywhere in the
    // document are taken.
    collect(xmlDocGetRootElement(doc.get()), "yweather:forecast", forecastNodes);
    QList<WeatherForecastParamPtr> days;
    for (const xmlNode* n : forecastNodes) {
        auto day = std::make_shared<WeatherForecastParam>();
        const QString date = attribute(n, "date");
        if (!date.isNull())
            day->setForcastDate(formattYahooForecastDateString(date));
        // Unlike the channel values, absent forecast attributes give 0, not the record's defaults.
        day->setTemperatureLow(floatAttribute(n, "low", 0));
        day->setTemperatureHigh(floatAttribute(n, "high", 0));
        day->setConditionCode(intAttribute(n, "code", 0));
        const QString text = attribute(n, "text");
        if (!text.isNull())
            day->setConditionText(text);
        // The first forecast day also supplies the record's own high, low and forecast date.
        if (days.isEmpty()) {
            weather->setTemperatureHight(day->temperatureHigh());
            weather->setTemperatureLow(day->temperatureLow());
            weather->setForcastDate(day->ForcastDate());
        }
        days.append(day);
    }
    // Set even when empty, so a feed without forecast elements gives an empty list.
    weather->setForecastArray(days);
    return weather;
}
