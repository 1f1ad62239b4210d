/*
 * Finds the city the device is in. The constructor makes a location manager with this object as
 * its delegate. StartLocation either starts updates or shows an alert. The first fix stops the
 * updates and is reverse-geocoded, and the geocoder's answer is matched against the city database
 * to set the city. Geocoder answers and retry timers capture only a weak reference, so nothing
 * they schedule runs on a freed object.
 */
#include "weather/CurrentCityInfo.h"

#include "core/AppViewsManager.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "weather/VXCityList.h"

#include "platform/foundation/RunLoop.h"

using platform::Location;
using platform::LocationError;
using platform::Placemark;

std::shared_ptr<CurrentCityInfo> CurrentCityInfo::initCity()
{
    return std::make_shared<CurrentCityInfo>();
}

CurrentCityInfo::CurrentCityInfo()
{
    m_locationManager = platform::LocationManager::create();
    m_locationManager->setDelegate(this);
    m_locationManager->setDesiredAccuracy(platform::LocationAccuracyBest);
    m_locationManager->setDistanceFilter(DistanceFilter);
    m_geocoder = std::make_shared<platform::Geocoder>();
}

CurrentCityInfo::~CurrentCityInfo()
{
    // The delegate is cleared before stopping, so the manager keeps no pointer to this object once
    // it is destroyed.
    m_locationManager->setDelegate(nullptr);
    m_locationManager->stopUpdatingLocation();
}

std::weak_ptr<CurrentCityInfo> CurrentCityInfo::weakSelf()
{
    // Empty when this object is not held by a shared_ptr; initCity gives one that is, and the weak
    // captures below depend on it.
    return std::static_pointer_cast<CurrentCityInfo>(weak_from_this().lock());
}

void CurrentCityInfo::StartLocation()
{
    if (platform::LocationManager::locationServicesEnabled()) {
        m_locationManager->startUpdatingLocation();
        return;
    }
    auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("AddCityWeatherPage_CannotLocationAlertTitle")),
                                                     TZLocalizedString(QStringLiteral("AddCityWeatherPage_CannotLocationAlertSubtitle")),
                                                     1);
    alert->addCancelButtonTitle(QStringLiteral("OK"), {});
    alert->showOnViewController(AppViewsManager::sharedAppViewsManager()->topViewController(), true);
}

void CurrentCityInfo::locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                                         const std::optional<Location>& newLocation,
                                                         const std::optional<Location>&)
{
    // A callback without a fix is ignored and the updates keep running, so a later fix still gets
    // geocoded.
    if (!newLocation)
        return;
    GeoLocation(*newLocation);
    // Stopping after the first fix means one StartLocation leads to one geocoding plus its
    // retries; locating anew needs another StartLocation call.
    manager.stopUpdatingLocation();
}

void CurrentCityInfo::locationManagerDidFailWithError(platform::LocationManager&, const LocationError&) {}

void CurrentCityInfo::GeoLocation(const Location& location)
{
    std::weak_ptr<CurrentCityInfo> weak = weakSelf();
    m_geocoder->reverseGeocodeLocation(location, [weak, location](const std::optional<QList<Placemark>>& placemarks,
                                                                  const std::optional<LocationError>& error) {
        if (auto me = weak.lock())
            me->geocodingFinished(location, placemarks, error);
    });
}

void CurrentCityInfo::geocodingFinished(const Location& location, const std::optional<QList<Placemark>>& placemarks,
                                        const std::optional<LocationError>& error)
{
    if (error) {
        std::weak_ptr<CurrentCityInfo> weak = weakSelf();
        // The retry reuses the same location rather than waiting for a new fix, and repeats every
        // GeoRetryDelay seconds while errors continue. The weak capture ends the cycle once the
        // object is freed.
        platform::RunLoopTimer::schedule(GeoRetryDelay, false, [weak, location] {
            if (auto me = weak.lock())
                me->GeoLocation(location);
        });
        return;
    }
    if (!placemarks)
        return;
    // An empty placemark list leaves the city as it was. The first time it runs, the database
    // lookup loads the whole city cache on this thread through getAllCityWoeIDList.
    for (const Placemark& placemark : *placemarks)
        setCityID(cityOfAddress(placemark.addressDictionary, &VXCityList::getCitywoeidsByName));
}

CityWoeIDPtr CurrentCityInfo::cityOfAddress(const QVariantMap& address,
                                            const std::function<QList<CityWoeIDPtr>(const QString&, const QString&)>& find)
{
    // A key that is present with an empty value passes this test. find then returns nothing for
    // the empty name, so the result is a city with an empty name and integerID -1.
    if (!address.contains(QStringLiteral("City")) || !address.contains(QStringLiteral("State")))
        return nullptr;
    const QString city = address.value(QStringLiteral("City")).toString();
    const QList<CityWoeIDPtr> found = find(city, address.value(QStringLiteral("State")).toString());
    // Example: City "Springfield", State "North" gives the first cached city whose name contains
    // "Springfield" and whose province contains "North", ignoring case, taken with the letters in
    // order.
    if (!found.isEmpty())
        return found.first();
    auto unknown = std::make_shared<CityWoeID>();
    unknown->setName(city);
    unknown->setIntegerID(-1);
    return unknown;
}
