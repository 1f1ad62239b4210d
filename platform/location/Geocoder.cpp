/*
 * Builds an in-memory gazetteer of named places from a property-list array and answers
 * reverse-geocoding requests with a linear nearest-place search over it. The gazetteer indexes
 * entries by upper-cased identifier; cityOf uses that index to climb from a county-level code to
 * its city or municipality entry before addressOf fills the address dictionary. Geocoder::resolve
 * does the lookup at once and rejects matches beyond the range; reverseGeocodeLocation resolves
 * immediately but delivers on the main queue, where a shared generation counter tells whether the
 * request was cancelled and a weak pointer to it whether the geocoder still exists.
 */
#include "platform/location/Geocoder.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/Settings.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVariantMap>

#include <mutex>

Q_LOGGING_CATEGORY(lcGeocoder, "quellbreeze.location.geocoder")

namespace platform {

namespace {

// Numeric variants and numeric text (trimmed, e.g. " 31.2 ") give a number; anything else gives
// none and the entry is skipped.
std::optional<double> numberOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A non-string value gives a null string rather than a conversion, so a numeric "name" counts as
// missing and drops the entry.
QString textOf(const QVariantMap& entry, const char* key)
{
    const QVariant value = entry.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Two letters of country, then two digits each of province, city and county.
bool isAdministrativeCode(const QString& identifier)
{
    // Compiled once; e.g. "CN320583" matches, while "CN3205" and "CN320583X" do not.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2}[0-9]{6}$"));
    return code.match(identifier).hasMatch();
}

} // namespace

// ---- gazetteer ----------------------------------------------------------------------------

std::shared_ptr<const GeocoderGazetteer> GeocoderGazetteer::bundled()
{
    static std::once_flag once;
    static std::shared_ptr<const GeocoderGazetteer> instance;
    // The first caller from any thread reads the file while others wait; a failed read still
    // leaves a non-null, empty gazetteer.
    std::call_once(once, [] {
        const QString path = Paths::bundleResource(QStringLiteral("VXWeatherCityList"), QStringLiteral("plist"));
        instance = fromPropertyList(PropertyListFile::read(path));
        if (instance->isEmpty())
            qCWarning(lcGeocoder) << "no places to geocode with: cannot read" << path;
    });
    return instance;
}

std::shared_ptr<const GeocoderGazetteer> GeocoderGazetteer::fromPropertyList(const QVariant& root)
{
    QList<GeocoderPlace> places;
    // A root that is not an array gives an empty gazetteer; non-dictionary items are skipped one
    // by one.
    if (root.typeId() == QMetaType::QVariantList) {
        const QVariantList entries = root.toList();
        places.reserve(entries.size());
        for (const QVariant& item : entries) {
            if (item.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap entry = item.toMap();
            const std::optional<double> lon = numberOf(entry.value(QStringLiteral("lon")));
            const std::optional<double> lat = numberOf(entry.value(QStringLiteral("lat")));
            GeocoderPlace place;
            place.identifier = textOf(entry, "id");
            place.country = textOf(entry, "cnty");
            place.province = textOf(entry, "prov");
            place.name = textOf(entry, "name");
            // Identifier, country and province may be empty; only a name and a valid coordinate
            // are required (note withCoordinate takes latitude first).
            if (place.name.isEmpty() || !lon || !lat
                || !Location::withCoordinate(*lat, *lon).hasValidCoordinate())
                continue;
            place.latitude = *lat;
            place.longitude = *lon;
            places.append(std::move(place));
        }
    }
    return std::make_shared<const GeocoderGazetteer>(std::move(places));
}

GeocoderGazetteer::GeocoderGazetteer(QList<GeocoderPlace> places) : m_places(std::move(places))
{
    // Only the first entry per identifier is indexed and empty identifiers are not, so a later
    // duplicate is found by nearest() but never by byIdentifier().
    for (qsizetype i = 0; i < m_places.size(); ++i) {
        const QString key = m_places.at(i).identifier.toUpper();
        if (!key.isEmpty() && !m_byIdentifier.contains(key))
            m_byIdentifier.insert(key, i);
    }
}

const GeocoderPlace* GeocoderGazetteer::byIdentifier(const QString& identifier) const
{
    const auto it = m_byIdentifier.constFind(identifier.toUpper());
    // Points into m_places, which no method changes after construction, so the pointer lives as
    // long as the gazetteer.
    return it == m_byIdentifier.constEnd() ? nullptr : &m_places.at(*it);
}

std::optional<GeocoderGazetteer::Match> GeocoderGazetteer::nearest(const Location& location) const
{
    if (!location.hasValidCoordinate())
        return std::nullopt;
    std::optional<Match> best;
    // Linear scan per request; the strict < keeps the first of equally near entries.
    for (const GeocoderPlace& place : m_places) {
        const double distance =
            location.distanceFromLocation(Location::withCoordinate(place.latitude, place.longitude));
        if (!best || distance < best->distanceMetres)
            best = Match{&place, distance};
    }
    return best;
}

const GeocoderPlace& GeocoderGazetteer::cityOf(const GeocoderPlace& place) const
{
    if (!isAdministrativeCode(place.identifier))
        return place;
    // E.g. "CN320583" becomes "CN320500"; the comparison skips the lookup when the place already
    // is that city-level entry.
    const QString city = place.identifier.left(6) + QStringLiteral("00");
    if (city.compare(place.identifier, Qt::CaseInsensitive) != 0) {
        if (const GeocoderPlace* found = byIdentifier(city))
            return *found;
    }
    // A province-level entry is a city only for a municipality, named as its province.
    const QString provinceLevel = place.identifier.left(4) + QStringLiteral("0000");
    // E.g. "CN110105" becomes "CN110000", accepted only when that entry's name equals its
    // province; an ordinary province entry is not a city.
    if (provinceLevel.compare(place.identifier, Qt::CaseInsensitive) != 0) {
        const GeocoderPlace* found = byIdentifier(provinceLevel);
        if (found && found->name == found->province)
            return *found;
    }
    return place;
}

QVariantMap GeocoderGazetteer::addressOf(const GeocoderPlace& place) const
{
    const GeocoderPlace& city = cityOf(place);
    QVariantMap address;
    address.insert(QStringLiteral("Name"), place.name);
    address.insert(QStringLiteral("City"), city.name);
    // SubLocality only when the city is another entry with a different name, so a city-level
    // centre gets none.
    if (&city != &place && place.name != city.name)
        address.insert(QStringLiteral("SubLocality"), place.name);
    if (!place.province.isEmpty())
        address.insert(QStringLiteral("State"), place.province);
    if (!place.country.isEmpty())
        address.insert(QStringLiteral("Country"), place.country);
    // Only a code-shaped identifier yields a CountryCode, its first two letters upper-cased.
    if (isAdministrativeCode(place.identifier))
        address.insert(QStringLiteral("CountryCode"), place.identifier.left(2).toUpper());
    return address;
}

// ---- geocoder -----------------------------------------------------------------------------

namespace {
// Reads the range in kilometres and returns metres; non-numeric, zero, negative or NaN values (the
// !(km > 0) test catches NaN) fall back to 150 km, i.e. 150000 m.
double configuredRangeMetres()
{
    bool ok = false;
    const double km = Settings::value(QStringLiteral("location/geocoderRangeKm"), Geocoder::DefaultRangeKilometres)
                          .toDouble(&ok);
    if (!ok || !(km > 0)) {
        qCWarning(lcGeocoder) << "ignoring the geocoder range" << Settings::value(QStringLiteral("location/geocoderRangeKm"));
        return Geocoder::DefaultRangeKilometres * 1000.0;
    }
    return km * 1000.0;
}
} // namespace

Geocoder::Geocoder() : Geocoder(GeocoderGazetteer::bundled(), configuredRangeMetres()) {}

// A null gazetteer becomes an empty one, so m_gazetteer is never null; with it every request ends
// in GeocodeFoundNoResult.
Geocoder::Geocoder(std::shared_ptr<const GeocoderGazetteer> gazetteer, double rangeMetres)
    : m_gazetteer(gazetteer ? std::move(gazetteer) : std::make_shared<const GeocoderGazetteer>(QList<GeocoderPlace>{})),
      m_rangeMetres(rangeMetres), m_generation(std::make_shared<uint64_t>(0))
{
}

Geocoder::~Geocoder() = default;

Geocoder::Result Geocoder::resolve(const Location& location) const
{
    const std::optional<GeocoderGazetteer::Match> match = m_gazetteer->nearest(location);
    // Exactly at the range still counts: with 150000 m, a centre at 150000 m matches and one at
    // 150001 m does not.
    if (!match || match->distanceMetres > m_rangeMetres) {
        return {std::nullopt,
                LocationError{LocationErrorCode::GeocodeFoundNoResult, QStringLiteral("no known place near the position")}};
    }
    Placemark placemark;
    // The placemark keeps the queried position, not the matched centre's coordinate.
    placemark.location = location;
    placemark.addressDictionary = m_gazetteer->addressOf(*match->place);
    return {QList<Placemark>{placemark}, std::nullopt};
}

void Geocoder::reverseGeocodeLocation(const Location& location, const QString& preferredLanguage,
                                      CompletionHandler completion)
{
    // The language is only logged; the answer is the same for every language.
    qCDebug(lcGeocoder) << "names wanted in" << preferredLanguage << "- the gazetteer's names are local ones";
    reverseGeocodeLocation(location, std::move(completion));
}

void Geocoder::reverseGeocodeLocation(const Location& location, CompletionHandler completion)
{
    // Counts requests whose main-queue callback has not run; isGeocoding reads it.
    ++m_pending;
    Result result = resolve(location);
    // Once the geocoder is destroyed its shared counter is freed and lock() fails, so the callback
    // never touches this; the weak pointer does not extend the counter's life.
    std::weak_ptr<uint64_t> alive = m_generation;
    // Captured at request time; a cancelGeocode before delivery changes the counter and the
    // already computed result is discarded.
    const uint64_t generation = *m_generation;
    DispatchQueue::main()->async([this, alive, generation, result = std::move(result),
                                  completion = std::move(completion)] {
        const auto current = alive.lock();
        if (!current)
            return; // the geocoder is gone
        // Decremented before the null-completion check, so a request without a completion still
        // ends.
        --m_pending;
        if (!completion)
            return;
        if (*current != generation) {
            completion(std::nullopt, LocationError{LocationErrorCode::GeocodeCanceled, QStringLiteral("cancelled")});
            return;
        }
        completion(result.placemarks, result.error);
    });
}

void Geocoder::cancelGeocode()
{
    // Only the counter moves; requests made after this capture the new value and complete
    // normally.
    ++*m_generation;
}

} // namespace platform
