/*
 * The shared location service, driven by the platform location manager's reports. Authorisation
 * changes, failures and non-empty updates are broadcast to listeners. An update that is not within
 * the distance filter of a position already being geocoded is recorded in m_roundPositions and
 * reverse-geocoded. The geocoder's answer comes back through a weakly held callback to
 * geocodingFinished, which broadcasts it and then either ends the round or calls retryGeoLocation.
 * That retries on a run-loop timer, or, once the shared retry count is spent, ends the round and
 * restarts the updates, which resets the count.
 */
#include "core/QNLocation.h"

#include "platform/foundation/RunLoop.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQNLocation, "quellbreeze.core.location")

using platform::Location;
using platform::LocationError;
using platform::Placemark;

// The instance must be owned by a shared_ptr, because GeoLocation and retryGeoLocation rely on
// weak_from_this.
std::shared_ptr<QNLocation> QNLocation::sharedQNLocation()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<QNLocation>(std::make_shared<QNLocation>());
    return *instance;
}

QNLocation::QNLocation() : QNMultiDelegateObject(QStringLiteral("QNLocation"))
{
    CreateLocation();
}

QNLocation::~QNLocation()
{
    // The delegate is cleared before stopping, so no report sent while stopping reaches this
    // object as it is destroyed.
    if (m_locationManager) {
        m_locationManager->setDelegate(nullptr);
        m_locationManager->stopUpdatingLocation();
    }
}

void QNLocation::CreateLocation()
{
    m_locationManager = platform::LocationManager::create();
    m_locationManager->setDelegate(this);
    m_locationManager->setDesiredAccuracy(platform::LocationAccuracyBest);
    m_locationManager->setDistanceFilter(DistanceFilter);
    m_geocoder = std::make_shared<platform::Geocoder>();
}

int32_t QNLocation::StartLocation()
{
    // When services are off, the retry count is left as it was.
    if (!platform::LocationManager::locationServicesEnabled())
        return 1;
    m_locationManager->startUpdatingLocation();
    // This reset is what gives the rounds after a restart from retryGeoLocation a fresh five
    // retries.
    m_GeoLocationRetryCount = 0;
    return 0;
}

void QNLocation::StopLocation()
{
    m_locationManager->stopUpdatingLocation();
}

void QNLocation::requestAuthorizationWhenInUse()
{
    m_locationManager->requestWhenInUseAuthorization();
}

void QNLocation::requestAuthorizationWhenAlways()
{
    m_locationManager->requestAlwaysAuthorization();
}

void QNLocation::locationManagerDidChangeAuthorizationStatus(platform::LocationManager&,
                                                             platform::LocationAuthorizationStatus status)
{
    // Listeners get the platform status as its plain number.
    multiDelegate()->invoke(&QNLocaDidChangeAuthorizationStatusListener::QNLocaDidChangeAuthorizationStatus,
                            static_cast<int32_t>(status));
}

void QNLocation::locationManagerDidUpdateToLocation(platform::LocationManager&, const std::optional<Location>& newLocation,
                                                    const std::optional<Location>& oldLocation)
{
    // An update without a position is neither broadcast nor geocoded.
    if (!newLocation)
        return;
    multiDelegate()->invoke(&QNLocaDidUpdateToLocationListener::QNLocaDidUpdateToLocation, newLocation, oldLocation);
    // Every start reports the fix again; while that position's round goes on, a second round
    // would only geocode it twice as often, and end in a restart of its own.
    if (isGeocodingRound(*newLocation))
        return;
    // The position is recorded before geocoding starts, so a repeat of this fix arriving mid-round
    // is caught by isGeocodingRound.
    m_roundPositions.append(*newLocation);
    GeoLocation(newLocation);
}

bool QNLocation::isGeocodingRound(const Location& location) const
{
    // A fix closer than the distance filter is no new position.
    for (const Location& position : m_roundPositions) {
        // For example, a fix 400 m from a position whose round is running starts no round; one
        // 1200 m away starts its own.
        if (position.distanceFromLocation(location) < DistanceFilter)
            return true;
    }
    return false;
}

void QNLocation::endGeocodingRound(const Location& location)
{
    // The position passed is the copy captured in GeoLocation, so it matches the entry that was
    // appended.
    m_roundPositions.removeOne(location);
}

void QNLocation::locationManagerDidFailWithError(platform::LocationManager&, const LocationError& error)
{
    // Only the log keeps the error's code and message; listeners are told just that a failure
    // happened.
    qCInfo(lcQNLocation) << "location failure:" << int(error.code) << error.message;
    multiDelegate()->invoke(&QNLocaGetErrorListener::QNLocaGetError);
}

void QNLocation::GeoLocation(const std::optional<Location>& location)
{
    if (!location)
        return;
    // Held weakly, so a pending answer does not keep the service alive; the captured position is
    // what identifies its round later.
    std::weak_ptr<QNLocation> weak = weak_from_this();
    const Location position = *location;
    m_geocoder->reverseGeocodeLocation(position, [weak, position](const std::optional<QList<Placemark>>& placemarks,
                                                                  const std::optional<LocationError>& error) {
        if (auto me = weak.lock())
            me->geocodingFinished(position, placemarks, error);
    });
}

void QNLocation::geocodingFinished(const Location& location, const std::optional<QList<Placemark>>& placemarks,
                                   const std::optional<LocationError>& error)
{
    // Every answer is heard, incomplete ones too, before deciding whether to ask again.
    multiDelegate()->invoke(&QNLocaGeoLocationPlacemarkArrayListener::QNLocaGeoLocationPlacemarkArray, placemarks,
                            error);
    // An error wins over any placemarks in the same answer.
    if (error) {
        retryGeoLocation(location);
        return;
    }
    // An answer with neither placemarks nor an error, or an empty list, ends the round as
    // complete.
    if (placemarks) {
        for (const Placemark& placemark : *placemarks) {
            const QVariantMap& address = placemark.addressDictionary;
            // One placemark lacking either key is enough to ask again.
            if (!address.contains(QStringLiteral("City")) || !address.contains(QStringLiteral("State"))) {
                retryGeoLocation(location);
                return;
            }
        }
    }
    endGeocodingRound(location);
}

void QNLocation::retryGeoLocation(const Location& location)
{
    // With MaxGeoRetries 5, counts 0 to 4 schedule a retry; at count 5 the sixth failure ends the
    // round instead. The count is shared by all rounds since the last start.
    if (m_GeoLocationRetryCount > MaxGeoRetries - 1) {
        endGeocodingRound(location);
        // The restart fetches a fresh fix for updates that run; updates the user's screen has
        // stopped stay stopped.
        if (m_locationManager->isUpdatingLocation())
            StartLocation();
        return;
    }
    std::weak_ptr<QNLocation> weak = weak_from_this();
    platform::RunLoopTimer::schedule(GeoRetryDelay, false, [weak, location] {
        if (auto me = weak.lock())
            me->GeoLocation(location);
    });
    // Counted when the retry is scheduled, not when it runs.
    ++m_GeoLocationRetryCount;
}
