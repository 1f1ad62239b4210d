#pragma once
// The bundle's city database ("CityListDB.sqlite", table t_city_woeid: id, province, name,
// pinyin, woeid, zipcode, and vxcid, the notice-service id that the city list files give the
// row's WOEID), read once per process into a cache grouped by the first letter of the pinyin.
// The city list screen shows the groups, located cities and device locations are matched
// against the cache by name and province, and the user list completes stored cities from the
// database.
//
// The database is opened read only, and every query takes its values as bound parameters.
// Called on the main thread; the cache may be loaded on a worker (loadInBackground), so that
// no screen waits for it. The cache is immutable once loaded and shared between threads.

#include "weather/CityWoeID.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Cities grouped by the first letter of their pinyin: the letters "A" to "Z" that have at
// least one city, in order, and the cities of each letter in the source's order.
template <class Record>
struct CityLetterGroups {
    QStringList letters;
    QHash<QString, QList<std::shared_ptr<Record>>> cities;

    // Every city, letters in order and cities in order.
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const QString& letter : letters) {
            for (const auto& city : cities.value(letter))
                visit(city);
        }
    }
};

using CityWoeIDGroups = CityLetterGroups<CityWoeID>;

class VXCityList {
public:
    VXCityList() = delete;

    // The cached groups, loading the database first when the cache is not loaded yet; none
    // when the database cannot be opened or holds no city (a later call tries again).
    static std::shared_ptr<const CityWoeIDGroups> getAllCityWoeIDList();
    // Loads the cache from the database unless it is loaded already. A load running on
    // another thread is waited for rather than repeated.
    static void InitCityListFromDB();

    // Loads the cache on a worker thread unless it is loaded. `ready` then runs on the main
    // queue (never inside this call) with the loaded cache, or none when the database cannot
    // be loaded. A screen calls this when it opens and shows the cities from `ready`.
    static void loadInBackground(std::function<void(std::shared_ptr<const CityWoeIDGroups>)> ready = {});
    // The cache when it is loaded, none otherwise; never loads and never waits.
    static std::shared_ptr<const CityWoeIDGroups> loadedCityWoeIDList();

    // The cached cities whose name contains the name and, when a province is given (not
    // null or empty), whose province contains the province, both ignoring case; letters in
    // order, cities in order. These are the cache's own records. Empty when nothing
    // matches, the name is null or empty, or the database cannot be loaded.
    static QList<CityWoeIDPtr> getCitywoeidsByName(const QString& name, const QString& province = {});

    // Completes a stored city from the database row of its integerID: id, province, name,
    // pinyin, woeid and zipcode (a NULL column clears the field). Unchanged when the database
    // cannot be opened or has no such row. Opens the database itself; never uses the cache.
    static void updateCityWoeID(const CityWoeIDPtr& city);

    // Sets the city's VXCID to the notice-service id of the city list entry with the same
    // WOEID; unchanged when there is none.
    static void updateCityHeWeatherID(const CityWoeIDPtr& city);

    // The database file in the bundle (null when the bundle has none).
    static QString databasePath();
};
