#include "watch/extenVXCityList.h"

namespace watch {

// The phone's city list reads the same database into the same letter index; the watch
// shares it rather than holding a second copy of every city.

std::shared_ptr<const CityWoeIDGroups> extenVXCityList::getAllCityWoeIDList()
{
    return VXCityList::getAllCityWoeIDList();
}

void extenVXCityList::InitCityListFromDB()
{
    VXCityList::InitCityListFromDB();
}

QList<CityWoeIDPtr> extenVXCityList::getCitywoeidsByName(const QString& name, const QString& province)
{
    if (name.isEmpty())
        return {};
    // A province was given but says nothing: no city's province contains it.
    if (!province.isNull() && province.isEmpty())
        return {};
    return VXCityList::getCitywoeidsByName(name, province);
}

void extenVXCityList::updateCityWoeID(const CityWoeIDPtr& city)
{
    VXCityList::updateCityWoeID(city);
}

} // namespace watch
