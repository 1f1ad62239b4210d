/*
 * Holds the city weather cache as an in-memory hash from city id to weather record, filled once
 * from user defaults when the single shared instance is made. Saving turns each record into a
 * keyed archive under its decimal id and replaces the whole stored dictionary. The size and
 * removal functions cover two stores: the caches folder on disk and the archived records under the
 * cache key.
 */
#include "weather/AppCache.h"

#include "weather/WeatherValues.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcAppCache, "qb.core.appcache")

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::UserDefaults;

namespace {

// Every load, store, size count and removal goes through this one user-defaults key, which holds
// the whole dictionary of archives.
QString cacheKey()
{
    return QString::fromLatin1(AppCache::CityWeatherCacheKey);
}

// The city id as the stored key: decimal text (the same text a 32-bit "%d" gives for every
// id of the city database, without cutting longer ids down).
QString keyText(int64_t cityID)
{
    return QString::number(cityID);
}

} // namespace

std::shared_ptr<AppCache> AppCache::sharedAppCache()
{
    // call_once makes concurrent first calls build exactly one instance, and the static pointer
    // keeps it alive until exit for every caller.
    static std::once_flag once;
    static std::shared_ptr<AppCache> instance;
    std::call_once(once, [] { instance = std::make_shared<AppCache>(); });
    return instance;
}

AppCache::AppCache() : QNMultiDelegateObject(QStringLiteral("AppCache"))
{
    // The only time the in-memory dictionary is read from storage; later stores never reload it.
    m_cityWeatherCacheDic = LoadCityWeatherDataCache();
}

AppCache::~AppCache() = default;

QHash<int64_t, WeatherParametersPtr> AppCache::LoadCityWeatherDataCache() const
{
    QHash<int64_t, WeatherParametersPtr> records;
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(cacheKey());
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        // Values that are not byte arrays, keys that give no integer and archives that fail to
        // decode are each skipped on their own, so one damaged entry leaves the rest of the cache
        // loaded.
        if (it.value().typeId() != QMetaType::QByteArray)
            continue;
        const std::optional<int64_t> id = WeatherValues::leadingInteger(it.key());
        if (!id)
            continue;
        QString error;
        WeatherParametersPtr record =
            KeyedUnarchiver::unarchive<WeatherParameters>(it.value().toByteArray(), WeatherParameters::archiveClasses(), &error);
        if (!record) {
            qCWarning(lcAppCache) << "cached weather of city" << *id << "left out:" << error;
            continue;
        }
        records.insert(*id, record);
    }
    return records;
}

WeatherParametersPtr AppCache::getCacheForCity(const CityWoeIDPtr& city) const
{
    if (!city)
        return nullptr;
    return m_cityWeatherCacheDic.value(city->integerID());
}

void AppCache::SaveCityWeatherDataCache(const CityInfoDictionary& cities)
{
    QHash<int64_t, WeatherParametersPtr> records;
    for (auto it = cities.constBegin(); it != cities.constEnd(); ++it) {
        // Null entries and cities without weather are left out; because store replaces the whole
        // stored dictionary, any record they had stored before is dropped as well.
        if (it.value() && it.value()->Weather())
            records.insert(it.key(), it.value()->Weather());
    }
    store(records);
}

void AppCache::saveWeatherCacheForCity(const CityInfoPtr& city)
{
    if (!city || !city->Weather() || !city->woeID())
        return;
    // Keyed by the woeID's integerID, the same key getCacheForCity looks up, so the record is
    // found again without a reload.
    m_cityWeatherCacheDic.insert(city->woeID()->integerID(), city->Weather());
    store(m_cityWeatherCacheDic);
}

void AppCache::store(const QHash<int64_t, WeatherParametersPtr>& records)
{
    QVariantMap stored;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(it.value());
        // A record whose archive comes back empty is not stored.
        if (!archive.isEmpty())
            stored.insert(keyText(it.key()), archive);
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(stored, cacheKey());
    defaults.synchronize();
}

QString AppCache::sizeText(int64_t bytes)
{
    constexpr int64_t kMega = 1048576;
    // Example: 1536 bytes gives "1.5 KB" and 2097152 gives "2.0 M"; exactly 1024 fails the strict
    // test and reads "1024 B".
    if (bytes >= kMega)
        return QString::asprintf("%.1f M", double(bytes) / double(kMega));
    if (bytes > 1024)
        return QString::asprintf("%.1f KB", double(bytes) / 1024.0);
    return QString::asprintf("%lld B", static_cast<long long>(bytes));
}

QString AppCache::getTotalCacheSize() const
{
    return sizeText(cacheDocumentFileSize() + userDefaultFileSize());
}

int64_t AppCache::cacheDocumentFileSize() const
{
    return fileSizeForDir(platform::Paths::caches());
}

int64_t AppCache::fileSizeForDir(const QString& path)
{
    int64_t total = 0;
    // Hidden and system files count too, subdirectories are walked, and symbolic links add
    // nothing.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink())
            total += info.size();
    }
    return total;
}

int64_t AppCache::userDefaultFileSize() const
{
    int64_t total = 0;
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(cacheKey());
    // Only the archive bytes of the cache entries are counted, not the size of the defaults file
    // on disk.
    for (const QVariant& value : stored) {
        if (value.typeId() == QMetaType::QByteArray)
            total += value.toByteArray().size();
    }
    return total;
}

void AppCache::removeTotalCache()
{
    removeCacheDocumentCache();
    removeUserDefaultFile();
}

void AppCache::removeCacheDocumentCache()
{
    const QDir caches(platform::Paths::caches());
    // Only top-level entries are listed; real directories are removed recursively, while files and
    // symbolic links, including links to directories, are removed as single entries.
    const QFileInfoList items = caches.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        bool removed = false;
        if (item.isDir() && !item.isSymLink())
            removed = QDir(item.absoluteFilePath()).removeRecursively();
        else
            removed = QFile::remove(item.absoluteFilePath());
        // A failure is logged at debug level only, and the loop goes on with the next entry.
        if (!removed)
            qCDebug(lcAppCache) << "cache item kept:" << item.fileName();
    }
}

void AppCache::removeUserDefaultFile()
{
    UserDefaults& defaults = UserDefaults::standard();
    // Only the cache key goes; the in-memory dictionary keeps what was loaded, so getCacheForCity
    // still answers from it.
    defaults.removeObjectForKey(cacheKey());
    defaults.synchronize();
}
