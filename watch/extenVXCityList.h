#pragma once
// The watch's questions to the bundle's city database ("CityListDB.sqlite", read only): the
// cities grouped by the first letter of their pinyin, the search by name (and province), and
// the completion of a city record from its database row. The letter index is built once per
// process, on the first search that finds the database, and its records are shared: a search
// hands out the cached records themselves. Every query binds its values.
//
// Class operations only; main thread.

#include "weather/CityWoeID.h"
#include "weather/VXCityList.h"

#include <QList>
#include <QString>

#include <memory>

namespace watch {

class extenVXCityList {
public:
    extenVXCityList() = delete;

    // The letters "A" to "Z" that have cities, and each letter's cities in database order;
    // none while the database cannot be read (every call tries again).
    static std::shared_ptr<const CityWoeIDGroups> getAllCityWoeIDList();
    // Builds the letter index unless it is built.
    static void InitCityListFromDB();

    // Every city whose name contains `name`, ignoring case, in letter order and database order
    // within a letter; with a province (a non-null text) its province must contain that text
    // too. An empty name, or an empty province text, matches nothing. Empty when nothing
    // matches or the database cannot be read.
    static QList<CityWoeIDPtr> getCitywoeidsByName(const QString& name, const QString& province = {});

    // Overwrites the record's id, province, name, pinyin, woeid and zip code from the
    // database row of its integerID; unchanged when there is no such row or no database.
    static void updateCityWoeID(const CityWoeIDPtr& city);
};

} // namespace watch
