#pragma once
// The values of the location service: position fixes, location errors, the authorisation
// status and reverse-geocoding placemarks, shaped as the platform hands them to the
// application. Plain values, usable on any thread.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace platform {

// "The best accuracy the source offers", for LocationManager::setDesiredAccuracy.
inline constexpr double LocationAccuracyBest = -1.0;
// "Report every fix", for LocationManager::setDistanceFilter.
inline constexpr double LocationDistanceFilterNone = -1.0;

// One position fix. Coordinates in degrees (WGS 84); altitude and accuracies in metres, a
// negative accuracy meaning unknown; speed in m/s and course in degrees, negative when
// unknown.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = -1;
    double verticalAccuracy = -1;
    double speed = -1;
    double course = -1;
    QDateTime timestamp;

    static Location withCoordinate(double latitude, double longitude, const QDateTime& timestamp = {});

    // Finite, latitude within +-90 and longitude within +-180.
    bool hasValidCoordinate() const;
    // Great-circle distance in metres (on a sphere of the earth's mean radius).
    double distanceFromLocation(const Location& other) const;

    friend bool operator==(const Location&, const Location&) = default;
};

// The platform's error codes of the location domain, with its numbers.
enum class LocationErrorCode : int32_t {
    LocationUnknown = 0,      // no fix could be had (yet)
    Denied = 1,               // location services off or the application not authorised
    Network = 2,
    GeocodeFoundNoResult = 8, // the position lies where no place is known
    GeocodeCanceled = 10,
};

struct LocationError {
    static constexpr const char* domain = "kCLErrorDomain";
    LocationErrorCode code = LocationErrorCode::LocationUnknown;
    QString message; // for logs

    friend bool operator==(const LocationError&, const LocationError&) = default;
};

// The application's location authorisation, with the platform's numbers.
enum class LocationAuthorizationStatus : int32_t {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

// One reverse-geocoding answer: the position that was looked up and its address dictionary
// under the platform's keys: "Name", "City" (the city), "State" (the province),
// "SubLocality" (the district or county within the city), "Country", "CountryCode". An
// entry the answer does not know is absent from the dictionary.
struct Placemark {
    Location location;
    QVariantMap addressDictionary;

    QString name() const { return addressDictionary.value(QStringLiteral("Name")).toString(); }
    QString locality() const { return addressDictionary.value(QStringLiteral("City")).toString(); }
    QString administrativeArea() const { return addressDictionary.value(QStringLiteral("State")).toString(); }
    QString subLocality() const { return addressDictionary.value(QStringLiteral("SubLocality")).toString(); }
    QString country() const { return addressDictionary.value(QStringLiteral("Country")).toString(); }

    friend bool operator==(const Placemark&, const Placemark&) = default;
};

} // namespace platform
