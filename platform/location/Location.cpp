/*
 * Builds position fixes, checks that a coordinate lies in its degree ranges, and measures
 * great-circle distance between two fixes with the haversine formula on a sphere of
 * kEarthRadiusMetres.
 */
#include "platform/location/Location.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr double kEarthRadiusMetres = 6371008.8;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
} // namespace

Location Location::withCoordinate(double latitude, double longitude, const QDateTime& timestamp)
{
    Location location;
    location.latitude = latitude;
    location.longitude = longitude;
    location.timestamp = timestamp;
    return location;
}

bool Location::hasValidCoordinate() const
{
    // NaN or infinity fails isfinite and so fails the check; the poles (±90) and ±180 themselves
    // are accepted.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
           && std::abs(longitude) <= 180.0;
}

double Location::distanceFromLocation(const Location& other) const
{
    // Haversine: well conditioned for the short distances of a distance filter.
    const double dLat = radians(other.latitude - latitude);
    const double dLon = radians(other.longitude - longitude);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(radians(latitude)) * std::cos(radians(other.latitude)) * std::sin(dLon / 2)
                           * std::sin(dLon / 2);
    // Clamping sqrt(a) to 1 keeps asin inside its domain when rounding pushes a slightly above 1
    // for nearly antipodal points.
    return 2.0 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace platform
