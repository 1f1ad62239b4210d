#pragma once
// The city weather cache: the last weather record of every followed city, kept across
// launches under the user-defaults key "CityWeatherCache" (a dictionary from the city's
// integer id as decimal text to the keyed archive of its WeatherParameters), so that a city
// page shows its weather at once after start-up. Also the sizes and removal of the caches.
//
// The in-memory dictionary is filled once, at creation; the registry's background save
// rewrites the stored form only. One process-wide instance; main thread.

#include "weather/CityInfo.h"
#include "core/QNMultiDelegateObject.h"
#include "weather/WeatherParameters.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

class AppCache : public QNMultiDelegateObject {
public:
    static constexpr const char* CityWeatherCacheKey = "CityWeatherCache";

    // Made on first use (thread-safely); making it loads the stored cache.
    static std::shared_ptr<AppCache> sharedAppCache();

    AppCache();
    ~AppCache() override;

    // The stored cache as records by city id; empty when nothing is stored. Entries that do
    // not decode (damaged, or of classes a weather record may not hold) are left out.
    QHash<int64_t, WeatherParametersPtr> LoadCityWeatherDataCache() const;
    const QHash<int64_t, WeatherParametersPtr>& cityWeatherCacheDic() const { return m_cityWeatherCacheDic; }

    // The cached record of the city (by its integerID), or none.
    WeatherParametersPtr getCacheForCity(const CityWoeIDPtr& city) const;

    // Stores the weather of every live city that has a record, replacing the whole stored
    // cache, and synchronises the defaults. The in-memory dictionary stays as loaded.
    void SaveCityWeatherDataCache(const CityInfoDictionary& cities);
    // Puts the city's record into the in-memory dictionary and stores the whole dictionary.
    void saveWeatherCacheForCity(const CityInfoPtr& city);

    // "%.1f M", "%.1f KB" or "%lld B" of the caches folder and the stored weather together.
    QString getTotalCacheSize() const;
    int64_t cacheDocumentFileSize() const;
    // The bytes of every file under the folder (symbolic links are not followed).
    static int64_t fileSizeForDir(const QString& path);
    int64_t userDefaultFileSize() const;
    // The size text for a byte count.
    static QString sizeText(int64_t bytes);

    void removeTotalCache();
    // Deletes everything at the top of the caches folder that can be deleted.
    void removeCacheDocumentCache();
    void removeUserDefaultFile();

private:
    void store(const QHash<int64_t, WeatherParametersPtr>& records);

    QHash<int64_t, WeatherParametersPtr> m_cityWeatherCacheDic;
};
