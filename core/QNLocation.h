#pragma once
// The application's shared location service: runs position updates (1000 m distance filter,
// best accuracy), names every new position by reverse geocoding, and geocodes again until the
// answer names both a city and a province: 2 s after an incomplete or failed answer, up to
// five times per start; the sixth failure restarts the updates instead (which resets the
// count), so a fresh position starts a fresh round. One round runs per position at a time (a
// fix reported again while its round goes on starts none), and a round that ends while the
// updates are stopped leaves them stopped. Listeners hear of authorisation changes, new
// positions, every geocoding answer (incomplete ones too) and location failures.
//
// Main thread. One shared instance for the process (sharedQNLocation); the retry timers hold
// it weakly.

#include "core/QNMultiDelegateObject.h"

#include "platform/location/Geocoder.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <optional>

// Each event is optional for a listener, so each has an interface of its own; a listener
// derives from those it answers.

// The platform's authorisation status (platform::LocationAuthorizationStatus numbers).
class QNLocaDidChangeAuthorizationStatusListener : public virtual QNListener {
public:
    virtual void QNLocaDidChangeAuthorizationStatus(int32_t status) = 0;
};

// A new position, with the one before it (none for the first); heard before its geocoding.
class QNLocaDidUpdateToLocationListener : public virtual QNListener {
public:
    virtual void QNLocaDidUpdateToLocation(const std::optional<platform::Location>& newLocation,
                                           const std::optional<platform::Location>& fromLocation) = 0;
};

// Every geocoding answer as it came: placemarks or none, error or none.
class QNLocaGeoLocationPlacemarkArrayListener : public virtual QNListener {
public:
    virtual void QNLocaGeoLocationPlacemarkArray(const std::optional<QList<platform::Placemark>>& placemarks,
                                                 const std::optional<platform::LocationError>& geoError) = 0;
};

// A location failure (the error itself is not passed on).
class QNLocaGetErrorListener : public virtual QNListener {
public:
    virtual void QNLocaGetError() = 0;
};

class QNLocation : public QNMultiDelegateObject,
                   public platform::LocationManagerDelegate,
                   public std::enable_shared_from_this<QNLocation> {
public:
    static constexpr double DistanceFilter = 1000.0;
    static constexpr double GeoRetryDelay = 2.0;
    // Retries per start; the failure after the last one restarts the updates.
    static constexpr int32_t MaxGeoRetries = 5;

    static std::shared_ptr<QNLocation> sharedQNLocation();

    // The listener base, then CreateLocation.
    QNLocation();
    ~QNLocation() override;

    // A location manager with the settings above (its source from
    // platform::PositionSource::create()) and a geocoder.
    void CreateLocation();

    // 1 when location services are off (nothing starts, nothing changes); otherwise starts the
    // updates, sets the retry count to 0 and returns 0.
    int32_t StartLocation();
    void StopLocation();

    void requestAuthorizationWhenInUse();
    void requestAuthorizationWhenAlways();

    // Reverse-geocodes the position; nothing for none.
    void GeoLocation(const std::optional<platform::Location>& location);
    // Geocodes the position again in 2 s, or, after five retries since the last start, ends
    // its round and restarts the updates instead, unless they are stopped. Scheduled retries
    // outlive StopLocation.
    void retryGeoLocation(const platform::Location& location);

    // The end of a reverse geocoding of the position (the geocoder's answer): every answer is
    // broadcast first; a failure, or a placemark without "City" or "State", is retried.
    void geocodingFinished(const platform::Location& location,
                           const std::optional<QList<platform::Placemark>>& placemarks,
                           const std::optional<platform::LocationError>& error);

    const std::shared_ptr<platform::LocationManager>& locationManager() const { return m_locationManager; }
    const std::shared_ptr<platform::Geocoder>& geocoder() const { return m_geocoder; }
    int32_t GeoLocationRetryCount() const { return m_GeoLocationRetryCount; }

    // The location manager's reports.
    void locationManagerDidChangeAuthorizationStatus(platform::LocationManager& manager,
                                                     platform::LocationAuthorizationStatus status) override;
    void locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                            const std::optional<platform::Location>& newLocation,
                                            const std::optional<platform::Location>& oldLocation) override;
    void locationManagerDidFailWithError(platform::LocationManager& manager,
                                         const platform::LocationError& error) override;

private:
    // Whether a round runs for the position (or one less than the distance filter from it).
    bool isGeocodingRound(const platform::Location& location) const;
    void endGeocodingRound(const platform::Location& location);

    std::shared_ptr<platform::LocationManager> m_locationManager;
    std::shared_ptr<platform::Geocoder> m_geocoder;
    int32_t m_GeoLocationRetryCount = 0;
    // The positions whose geocoding round runs: from their report until a complete answer or
    // the end of their retries.
    QList<platform::Location> m_roundPositions;
};
