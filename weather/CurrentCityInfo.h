#pragma once
// The city the phone is in, as a city fetcher: it locates itself once (best accuracy, 1000 m
// distance filter), names the position by reverse geocoding and takes as its city the first
// city of the database with the placemark's "City" and "State", or, when the database has
// none, a city of that name with integerID -1 (for which nothing is asked). Until it is
// located its city is none and its reloads ask nothing; it starts no reloads of its own.
// A failed geocoding is tried again every 2 s for as long as the fetcher lives.
//
// Main thread. Made with initCity and owned by its client; its timers and answers hold it
// weakly.

#include "weather/CityInfo.h"

#include "platform/location/Geocoder.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CurrentCityInfo : public CityInfo, public platform::LocationManagerDelegate {
public:
    static constexpr double DistanceFilter = 1000.0;
    static constexpr double GeoRetryDelay = 2.0;

    // A fetcher without a city, with its location manager (the process's position source)
    // and a geocoder.
    static std::shared_ptr<CurrentCityInfo> initCity();

    CurrentCityInfo();
    ~CurrentCityInfo() override;

    // Starts the updates when location services are on; otherwise tells the user, in an alert
    // on the top screen, that the phone cannot be located.
    void StartLocation();
    // Reverse-geocodes the position and takes its city from the answer (see above).
    void GeoLocation(const platform::Location& location);

    // The end of a reverse geocoding of the position (the geocoder's answer): an error tries
    // again in 2 s; otherwise each placemark in turn sets the city (the last one wins).
    void geocodingFinished(const platform::Location& location,
                           const std::optional<QList<platform::Placemark>>& placemarks,
                           const std::optional<platform::LocationError>& error);

    // The city a geocoded address names: none without both its "City" and "State"; else the
    // first of the cities `find` gives for that name and province; else, when it gives none, a
    // city of that name with integerID -1.
    static CityWoeIDPtr cityOfAddress(const QVariantMap& address,
                                      const std::function<QList<CityWoeIDPtr>(const QString&, const QString&)>& find);

    const std::shared_ptr<platform::LocationManager>& locationManager() const { return m_locationManager; }
    const std::shared_ptr<platform::Geocoder>& geocoder() const { return m_geocoder; }

    // A fix is geocoded and the updates stop; failures change nothing.
    void locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                            const std::optional<platform::Location>& newLocation,
                                            const std::optional<platform::Location>& oldLocation) override;
    void locationManagerDidFailWithError(platform::LocationManager& manager,
                                         const platform::LocationError& error) override;

private:
    std::weak_ptr<CurrentCityInfo> weakSelf();

    std::shared_ptr<platform::LocationManager> m_locationManager;
    std::shared_ptr<platform::Geocoder> m_geocoder;
};

using CurrentCityInfoPtr = std::shared_ptr<CurrentCityInfo>;
