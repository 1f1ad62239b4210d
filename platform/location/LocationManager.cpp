/*
 * Drives position updates for the application: each manager owns a PositionSource, listens to it,
 * filters its fixes by distance and posts every report to its delegate through
 * DispatchQueue::main(), holding only a weak pointer so a manager gone before the post runs gets
 * no call. Authorisation is read from Settings unless a request in this process has set
 * grantedInProcess(). A request sends its answer to every manager in liveManagers(), and
 * authorizationChanged starts the ones that were waiting for it. startSource restarts the source
 * and may replay the last fix.
 */
#include "platform/location/LocationManager.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"

#include <QLoggingCategory>

#include <vector>

Q_LOGGING_CATEGORY(lcLocationManager, "quellbreeze.location.manager")

namespace platform {

LocationManagerDelegate::~LocationManagerDelegate() = default;
void LocationManagerDelegate::locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus) {}
void LocationManagerDelegate::locationManagerDidUpdateToLocation(LocationManager&, const std::optional<Location>&,
                                                                 const std::optional<Location>&)
{
}
void LocationManagerDelegate::locationManagerDidFailWithError(LocationManager&, const LocationError&) {}

namespace {

// The managers alive in the process, told when a request changes the authorisation.
std::vector<std::weak_ptr<LocationManager>>& liveManagers()
{
    // Holds weak pointers so the registry never keeps a manager alive.
    static std::vector<std::weak_ptr<LocationManager>> managers;
    return managers;
}

// The answer to a request made in this process; it stands over the setting from then on.
std::optional<LocationAuthorizationStatus>& grantedInProcess()
{
    static std::optional<LocationAuthorizationStatus> granted;
    return granted;
}

LocationAuthorizationStatus parseStatus(const QString& text, LocationAuthorizationStatus fallback)
{
    // Matching ignores case and surrounding spaces, so " WhenInUse " gives AuthorizedWhenInUse; an
    // empty string returns fallback silently, and any other unknown word logs a warning first.
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("notdetermined"))
        return LocationAuthorizationStatus::NotDetermined;
    if (word == QLatin1String("restricted"))
        return LocationAuthorizationStatus::Restricted;
    if (word == QLatin1String("denied"))
        return LocationAuthorizationStatus::Denied;
    if (word == QLatin1String("always"))
        return LocationAuthorizationStatus::AuthorizedAlways;
    if (word == QLatin1String("wheninuse"))
        return LocationAuthorizationStatus::AuthorizedWhenInUse;
    if (!word.isEmpty())
        qCWarning(lcLocationManager) << "unknown location authorisation" << text;
    return fallback;
}

} // namespace

std::shared_ptr<LocationManager> LocationManager::create()
{
    return createWithSource(nullptr);
}

std::shared_ptr<LocationManager> LocationManager::createWithSource(std::unique_ptr<PositionSource> source)
{
    if (!source)
        source = PositionSource::create();
    // Token is private, so this is the only place a manager is built and each one is owned by a
    // shared_ptr, which weak_from_this in the reporting methods relies on.
    auto manager = std::make_shared<LocationManager>(Token{}, std::move(source));
    auto& managers = liveManagers();
    // Expired entries are dropped here, on each create, so the list holds at most the managers
    // alive at that moment plus any that died since.
    std::erase_if(managers, [](const std::weak_ptr<LocationManager>& weak) { return weak.expired(); });
    managers.push_back(manager);
    return manager;
}

LocationManager::LocationManager(Token, std::unique_ptr<PositionSource> source) : m_source(std::move(source))
{
    // The source reports into this manager through this pointer; the destructor clears it again.
    m_source->setListener(this);
    // Hands the source the initial LocationAccuracyBest so source and getter agree from the start.
    m_source->setDesiredAccuracy(m_desiredAccuracy);
}

LocationManager::~LocationManager()
{
    if (m_sourceRunning)
        m_source->stopUpdates();
    m_source->setListener(nullptr);
}

bool LocationManager::locationServicesEnabled()
{
    // Absent setting means services are on.
    return Settings::boolean(QStringLiteral("location/servicesEnabled"), true);
}

LocationAuthorizationStatus LocationManager::authorizationStatus()
{
    if (grantedInProcess())
        return *grantedInProcess();
    // With no setting the default word parses to AuthorizedWhenInUse, and an unknown word also
    // falls back to it.
    return parseStatus(Settings::string(QStringLiteral("location/authorization"), QStringLiteral("whenInUse")),
                       LocationAuthorizationStatus::AuthorizedWhenInUse);
}

bool LocationManager::isAuthorized(LocationAuthorizationStatus status)
{
    return status == LocationAuthorizationStatus::AuthorizedAlways
           || status == LocationAuthorizationStatus::AuthorizedWhenInUse;
}

void LocationManager::setDelegate(LocationManagerDelegate* delegate)
{
    m_delegate = delegate;
    if (!delegate)
        return;
    // The status is posted rather than called here, so the delegate is never called inside
    // setDelegate, and it is read when the post runs, not now.
    std::weak_ptr<LocationManager> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        auto me = weak.lock();
        // m_delegate is checked again at run time, so clearing the delegate before the post runs
        // cancels the call.
        if (me && me->m_delegate)
            me->m_delegate->locationManagerDidChangeAuthorizationStatus(*me, authorizationStatus());
    });
}

void LocationManager::setDesiredAccuracy(double metres)
{
    m_desiredAccuracy = metres;
    m_source->setDesiredAccuracy(metres);
}

void LocationManager::startUpdatingLocation()
{
    // Both flags are set before any check, so a start held back by undetermined authorisation is
    // remembered and later resumed by authorizationChanged, and the first fix after it bypasses
    // the distance filter.
    m_updating = true;
    m_passNextFix = true;
    if (!locationServicesEnabled()) {
        reportError({LocationErrorCode::Denied, QStringLiteral("location services are off")});
        return;
    }
    const LocationAuthorizationStatus status = authorizationStatus();
    if (status == LocationAuthorizationStatus::NotDetermined)
        return; // starts when the authorisation is granted
    if (!isAuthorized(status)) {
        reportError({LocationErrorCode::Denied, QStringLiteral("location use is not authorised")});
        return;
    }
    startSource();
}

void LocationManager::startSource()
{
    // A running source is stopped before starting again, so a second start restarts it rather than
    // stacking starts.
    if (m_sourceRunning)
        m_source->stopUpdates();
    m_sourceRunning = true;
    // Comparing the count before and after startUpdates detects a fix delivered inside that call:
    // e.g. 5 before and 6 after means one was already reported and the known fix is not repeated.
    const uint64_t reportsBefore = m_reportCount;
    m_source->startUpdates();
    // A restart reports the fix already known (unless the source has just given one), so
    // that a client that restarts to get a position gets one even from a source that has
    // nothing new to say.
    if (m_lastFix && m_updating && m_reportCount == reportsBefore)
        report(*m_lastFix);
}

void LocationManager::stopUpdatingLocation()
{
    m_updating = false;
    if (m_sourceRunning) {
        m_sourceRunning = false;
        m_source->stopUpdates();
    }
}

void LocationManager::requestWhenInUseAuthorization()
{
    request(false);
}

void LocationManager::requestAlwaysAuthorization()
{
    request(true);
}

void LocationManager::request(bool always)
{
    // Only an undetermined status is asked; once grantedInProcess() is set, every later request
    // returns here.
    if (authorizationStatus() != LocationAuthorizationStatus::NotDetermined)
        return;
    LocationAuthorizationStatus answer =
        parseStatus(Settings::string(QStringLiteral("location/authorizationAnswer"), QStringLiteral("whenInUse")),
                    LocationAuthorizationStatus::AuthorizedWhenInUse);
    if (!always && answer == LocationAuthorizationStatus::AuthorizedAlways)
        answer = LocationAuthorizationStatus::AuthorizedWhenInUse;
    if (answer == LocationAuthorizationStatus::NotDetermined)
        return; // the user has not answered
    grantedInProcess() = answer;
    // Every live manager is told, not only the caller; dead entries are skipped but left in the
    // list.
    for (const auto& weak : liveManagers()) {
        if (auto manager = weak.lock())
            manager->authorizationChanged(answer);
    }
}

void LocationManager::authorizationChanged(LocationAuthorizationStatus status)
{
    // Only a manager that was started but whose source is not running acts: an authorised status
    // starts the source, any other reports Denied.
    if (m_updating && !m_sourceRunning) {
        if (isAuthorized(status))
            startSource();
        else
            reportError({LocationErrorCode::Denied, QStringLiteral("location use is not authorised")});
    }
    std::weak_ptr<LocationManager> weak = weak_from_this();
    // The status is captured now, unlike the post in setDelegate, which reads it when it runs.
    DispatchQueue::main()->async([weak, status] {
        auto me = weak.lock();
        if (me && me->m_delegate)
            me->m_delegate->locationManagerDidChangeAuthorizationStatus(*me, status);
    });
}

void LocationManager::positionSourceUpdated(const Location& location)
{
    // Invalid coordinates are dropped before they can become m_lastFix.
    if (!location.hasValidCoordinate())
        return;
    // Stored even while not updating, so location() and a later start's replay see the newest fix.
    m_lastFix = location;
    if (!m_updating)
        return;
    // With a 50 m filter, a fix 30 m from the last reported one is dropped and one 60 m away is
    // reported; distance is measured from the last reported fix, not the last received, so small
    // steps add up until they pass the filter.
    if (!m_passNextFix && m_distanceFilter > 0 && m_lastReported
        && location.distanceFromLocation(*m_lastReported) < m_distanceFilter)
        return;
    report(location);
}

void LocationManager::report(const Location& location)
{
    // Copied before m_lastReported is overwritten, so the delegate gets the earlier report as
    // oldLocation, empty for the first report.
    const std::optional<Location> previous = m_lastReported;
    m_lastReported = location;
    m_passNextFix = false;
    // Lets startSource tell whether its start produced a report.
    ++m_reportCount;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    // Captured by value, so later fixes do not change what this post delivers.
    DispatchQueue::main()->async([weak, location, previous] {
        auto me = weak.lock();
        if (me && me->m_delegate)
            me->m_delegate->locationManagerDidUpdateToLocation(*me, location, previous);
    });
}

void LocationManager::positionSourceFailed(const LocationError& error)
{
    // Source errors reach the delegate only while updating.
    if (m_updating)
        reportError(error);
}

void LocationManager::reportError(const LocationError& error)
{
    std::weak_ptr<LocationManager> weak = weak_from_this();
    DispatchQueue::main()->async([weak, error] {
        auto me = weak.lock();
        if (me && me->m_delegate)
            me->m_delegate->locationManagerDidFailWithError(*me, error);
    });
}

} // namespace platform
