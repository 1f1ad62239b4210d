#pragma once
// The bundle's city list files: "VXWeatherCityList.plist" (an array of cities: "id", the
// notice service's city id; "cnty", "prov", "name", "lon", "lat", "pinyin") and
// "VXWeatherCityZipcodeMap.plist" (an array of "id", "woeid", "zipcode"). Read once, grouped
// by the first letter of the pinyin, and used to find the notice-service id of a city by its
// WOEID.
//
// Lookups by id and by WOEID go through indexes built when the list is loaded; they give
// the same entry a scan in list order would (the first match, letters in order).

#include "weather/CityWoeID.h"
#include "weather/VXCityList.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <memory>

using VXCityIDGroups = CityLetterGroups<VXCityID>;

class VXCityListNew {
public:
    // The one shared instance, made on first use (exactly once, also when first asked for
    // from several threads); making it loads the two files.
    static std::shared_ptr<VXCityListNew> sharedVXCityListNew();

    // An empty list, then getAllCityIDList.
    VXCityListNew();

    // The list; loads it when it is missing. None when the city list file cannot be read.
    std::shared_ptr<const VXCityIDGroups> getAllCityIDList();
    // Reads the city list file and, when that worked, completes it from the zip-code map.
    std::shared_ptr<const VXCityIDGroups> InitCityListFromPlist();
    // Builds the letter groups from city dictionaries (file order); an entry whose pinyin
    // does not begin with a letter A to Z is dropped. Stored when at least one letter has an
    // entry; returns the stored list (none when nothing was ever stored).
    std::shared_ptr<const VXCityIDGroups> InitCityListFromVXCityIDListDic(const QVariantList& cities);
    // Sets ZipCode and WoeID of every entry the map names, each the decimal text of the map's
    // integer value (so a zip code loses a leading zero). None when there is no list.
    std::shared_ptr<const VXCityIDGroups> UpdateCityListWithCityZipcodeMap(const QVariantList& map);

    // The first entry whose ID equals the text ignoring case; none for a null text or no match.
    VXCityIDPtr getCityIDByCityIDString(const QString& cityID);
    // The first entry whose WoeID equals the city's woeid ignoring case; none when the city
    // has no WOEID or nothing matches.
    VXCityIDPtr checkoutVXCityIDByCityWoeID(const CityWoeIDPtr& city);

private:
    void rebuildIndexes();

    std::shared_ptr<VXCityIDGroups> mCityListArray;
    QHash<QString, VXCityIDPtr> m_byID;    // case-folded ID -> first entry
    QHash<QString, VXCityIDPtr> m_byWoeID; // case-folded WoeID -> first entry
};
