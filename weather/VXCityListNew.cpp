/*
 * Loads the bundle's city list files once into a letter-grouped list held by one shared instance,
 * then looks entries up by service id or WOEID. Construction calls getAllCityIDList, which reads
 * the city file and builds the groups. Only then does it apply the zip-code map, because map rows
 * are found through the id index that the build creates. Every change to the list ends with
 * rebuildIndexes, and every lookup first calls getAllCityIDList, so a list that failed to load is
 * read again on the next lookup.
 */
#include "weather/VXCityListNew.h"

#include "weather/WeatherValues.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"

#include <QVariantMap>

#include <mutex>

namespace {

QString textOf(const QVariantMap& entry, const char* key)
{
    const QVariant value = entry.value(QLatin1String(key));
    // Only string values count. An "id" stored as a number becomes a null string, which the
    // indexes then leave out.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

float floatOf(const QVariantMap& entry, const char* key)
{
    // A missing or non-numeric value becomes 0.
    return WeatherValues::plistFloat(entry.value(QLatin1String(key))).value_or(0.0f);
}

// The "%ld" text of a map value's integer value.
QString integerTextOf(const QVariantMap& entry, const char* key)
{
    // A missing or non-integer value gives "0", so a map row without a woeid still sets WoeID to
    // "0".
    return QString::number(WeatherValues::plistInteger(entry.value(QLatin1String(key))).value_or(0));
}

QVariantList readBundleArray(const char* name)
{
    const QString path = platform::Paths::bundleResource(QLatin1String(name), QStringLiteral("plist"));
    const QVariant root = platform::PropertyListFile::read(path);
    // An unreadable file and a root that is not an array both give an empty list, which callers
    // treat as nothing to load.
    if (root.typeId() != QMetaType::QVariantList)
        return {};
    return root.toList();
}

} // namespace

std::shared_ptr<VXCityListNew> VXCityListNew::sharedVXCityListNew()
{
    static std::once_flag once;
    static std::shared_ptr<VXCityListNew> instance;
    // The instance is never replaced, so a failed load is retried inside it on later calls rather
    // than by making a new one.
    std::call_once(once, [] { instance = std::make_shared<VXCityListNew>(); });
    return instance;
}

VXCityListNew::VXCityListNew()
{
    getAllCityIDList();
}

std::shared_ptr<const VXCityIDGroups> VXCityListNew::getAllCityIDList()
{
    // A failed load stores nothing, so every later call reads the file again.
    if (!mCityListArray)
        return InitCityListFromPlist();
    return mCityListArray;
}

std::shared_ptr<const VXCityIDGroups> VXCityListNew::InitCityListFromPlist()
{
    const QVariantList cities = readBundleArray("VXWeatherCityList");
    if (cities.isEmpty())
        return nullptr;
    InitCityListFromVXCityIDListDic(cities);
    const QVariantList map = readBundleArray("VXWeatherCityZipcodeMap");
    // The map is applied only after the groups exist, since its rows are matched through the id
    // index. Without a map, ZipCode and WoeID stay as the entries were made.
    if (!map.isEmpty())
        UpdateCityListWithCityZipcodeMap(map);
    return mCityListArray;
}

std::shared_ptr<const VXCityIDGroups> VXCityListNew::InitCityListFromVXCityIDListDic(const QVariantList& cities)
{
    QHash<QString, QList<VXCityIDPtr>> byLetter;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        byLetter.insert(QString(QLatin1Char(letter)), {});

    for (const QVariant& item : cities) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap dict = item.toMap();
        auto entry = std::make_shared<VXCityID>();
        entry->setID(textOf(dict, "id"));
        entry->setCountry(textOf(dict, "cnty"));
        entry->setProvince(textOf(dict, "prov"));
        entry->setName(textOf(dict, "name"));
        entry->setLongitude(floatOf(dict, "lon"));
        entry->setLatitude(floatOf(dict, "lat"));
        entry->setPinyin(textOf(dict, "pinyin"));
        if (entry->pinyin().isEmpty())
            continue;
        // Example: pinyin "beijing" is filed under "B", while a pinyin starting with a digit or a
        // non-Latin character is dropped.
        const QChar first = entry->pinyin().at(0).toUpper();
        if (first < QLatin1Char('A') || first > QLatin1Char('Z'))
            continue;
        byLetter[QString(first)].append(entry);
    }

    auto groups = std::make_shared<VXCityIDGroups>();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString key = QString(QLatin1Char(letter));
        if (!byLetter.value(key).isEmpty())
            groups->letters.append(key);
    }
    groups->cities = std::move(byLetter);
    // When no entry survives, the earlier list and its indexes are kept unchanged.
    if (!groups->letters.isEmpty()) {
        mCityListArray = std::move(groups);
        rebuildIndexes();
    }
    return mCityListArray;
}

std::shared_ptr<const VXCityIDGroups> VXCityListNew::UpdateCityListWithCityZipcodeMap(const QVariantList& map)
{
    if (!mCityListArray)
        return nullptr;
    for (const QVariant& item : map) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap dict = item.toMap();
        // Entries are shared with the list, so setting fields here changes the list in place. With
        // duplicate ids only the first entry is changed, and a later map row for the same id
        // overwrites an earlier one.
        if (VXCityIDPtr entry = getCityIDByCityIDString(textOf(dict, "id"))) {
            entry->setZipCode(integerTextOf(dict, "zipcode"));
            entry->setWoeID(integerTextOf(dict, "woeid"));
        }
    }
    // WoeIDs have just changed, so the WOEID index must be rebuilt, or checkoutVXCityIDByCityWoeID
    // would miss them.
    rebuildIndexes();
    return mCityListArray;
}

VXCityIDPtr VXCityListNew::getCityIDByCityIDString(const QString& cityID)
{
    if (cityID.isNull())
        return nullptr;
    if (!getAllCityIDList())
        return nullptr;
    // Keys are case-folded on both sides, so "AbC" finds an entry stored as "abc".
    return m_byID.value(cityID.toCaseFolded());
}

VXCityIDPtr VXCityListNew::checkoutVXCityIDByCityWoeID(const CityWoeIDPtr& city)
{
    if (!city || city->woeid().isNull())
        return nullptr;
    if (!getAllCityIDList())
        return nullptr;
    return m_byWoeID.value(city->woeid().toCaseFolded());
}

void VXCityListNew::rebuildIndexes()
{
    // Cleared first, so ids or WOEIDs no longer in the list cannot be found.
    m_byID.clear();
    m_byWoeID.clear();
    if (!mCityListArray)
        return;
    // The first entry in list order wins, as a scan would find it.
    const auto addFirst = [](QHash<QString, VXCityIDPtr>& index, const QString& text, const VXCityIDPtr& entry) {
        // Null texts are skipped, so an entry without an id or WOEID can be reached only through
        // the groups.
        if (text.isNull())
            return;
        const QString key = text.toCaseFolded();
        if (!index.contains(key))
            index.insert(key, entry);
    };
    mCityListArray->forEach([&](const VXCityIDPtr& entry) {
        addFirst(m_byID, entry->ID(), entry);
        addFirst(m_byWoeID, entry->WoeID(), entry);
    });
}
