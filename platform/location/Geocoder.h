#pragma once
// Reverse geocoding without a network: a position is named after the nearest entry of a
// gazetteer of city and county centres, by default the bundle's city list
// ("VXWeatherCityList.plist": "id", "cnty", "prov", "name", "lon", "lat" per entry).
//
// The answer is one placemark (see Placemark) whose "City" is the city the nearest centre
// belongs to, "State" its province and "SubLocality" the district or county when the
// nearest centre is one. A position farther than the geocoder's range from every centre (at
// sea, abroad) has no answer: the request fails with GeocodeFoundNoResult, as a geocoder
// does for a place it does not know. The range is the setting "location/geocoderRangeKm"
// (default 150 km, which covers the land between the sparsest centres of the list).
//
// Requests are answered on the main queue, never inside the call. Main thread; owned by its
// client. The gazetteer is immutable and shared between threads.

#include "platform/location/Location.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct GeocoderPlace {
    QString identifier; // administrative code ("CN320583": country, province, city, county)
    QString country;
    QString province;
    QString name;
    double latitude = 0;
    double longitude = 0;
};

class GeocoderGazetteer {
public:
    // The bundle's city list, read once on first use (from any thread); empty when the file
    // is missing or unreadable.
    static std::shared_ptr<const GeocoderGazetteer> bundled();
    // The entries of a city-list property list (an array of dictionaries; coordinates as
    // numbers or numeric texts). Entries without a name or a valid coordinate are skipped.
    static std::shared_ptr<const GeocoderGazetteer> fromPropertyList(const QVariant& root);

    explicit GeocoderGazetteer(QList<GeocoderPlace> places);

    const QList<GeocoderPlace>& places() const { return m_places; }
    bool isEmpty() const { return m_places.isEmpty(); }

    struct Match {
        const GeocoderPlace* place = nullptr;
        double distanceMetres = 0;
    };
    // The nearest entry (the first in list order among equally near ones); none for an
    // empty gazetteer or an invalid coordinate.
    std::optional<Match> nearest(const Location& location) const;

    // The entry of the city a place belongs to. Codes of two letters and six digits name
    // their city by the first four digits ("CN320583" lies in "CN320500"); a municipality's
    // districts lie in its province-level entry ("CN110105" in "CN110000", whose name is its
    // province). A place whose city is not in the list is its own city.
    const GeocoderPlace& cityOf(const GeocoderPlace& place) const;

    // The address dictionary of a place (see Placemark).
    QVariantMap addressOf(const GeocoderPlace& place) const;

private:
    const GeocoderPlace* byIdentifier(const QString& identifier) const;

    QList<GeocoderPlace> m_places;
    QHash<QString, qsizetype> m_byIdentifier; // first entry of each identifier
};

class Geocoder {
public:
    using CompletionHandler = std::function<void(const std::optional<QList<Placemark>>& placemarks,
                                                 const std::optional<LocationError>& error)>;

    struct Result {
        std::optional<QList<Placemark>> placemarks;
        std::optional<LocationError> error;
    };

    static constexpr double DefaultRangeKilometres = 150.0;

    // On the bundle's city list with the range of the settings.
    Geocoder();
    Geocoder(std::shared_ptr<const GeocoderGazetteer> gazetteer, double rangeMetres);
    ~Geocoder();
    Geocoder(const Geocoder&) = delete;
    Geocoder& operator=(const Geocoder&) = delete;

    // Looks the position up and hands the answer to the completion later on the main queue:
    // placemarks and no error, or no placemarks and an error. Requests are independent; a
    // geocoder destroyed first never calls its completions.
    void reverseGeocodeLocation(const Location& location, CompletionHandler completion);
    // The same, naming the language the caller needs the names in (the platform's form,
    // "zh-Hans"), so that the user's own language settings stay as they are. The gazetteer
    // knows each place by its local (Chinese) name only, and, as a geocoder does for a place
    // it has no name for in the language asked, answers with that name in every language.
    void reverseGeocodeLocation(const Location& location, const QString& preferredLanguage,
                                CompletionHandler completion);
    // Every pending request completes with GeocodeCanceled (later, on the main queue).
    void cancelGeocode();
    bool isGeocoding() const { return m_pending > 0; }

    // The answer a request for the position gets, at once.
    Result resolve(const Location& location) const;

    double rangeMetres() const { return m_rangeMetres; }
    const std::shared_ptr<const GeocoderGazetteer>& gazetteer() const { return m_gazetteer; }

private:
    std::shared_ptr<const GeocoderGazetteer> m_gazetteer;
    double m_rangeMetres;
    int m_pending = 0;
    // Requests made before a cancel carry an older generation and complete as cancelled.
    std::shared_ptr<uint64_t> m_generation;
};

} // namespace platform
