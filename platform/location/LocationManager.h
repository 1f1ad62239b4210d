#pragma once
// The location manager the application talks to: starts and stops position updates from its
// source (PositionSource::create()), applies the distance filter, keeps the authorisation
// and reports to its delegate on the main queue, never inside the call that caused the
// report. Main thread; made with create() and owned by its client.
//
// Settings:
//   "location/servicesEnabled"      the device's location switch (default on)
//   "location/authorization"        the application's authorisation: "notDetermined",
//                                   "restricted", "denied", "always" or "whenInUse" (default)
//   "location/authorizationAnswer"  what the user answers when an undetermined authorisation
//                                   is requested (same words; default "whenInUse")
// With services off or the authorisation denied, a start reports Denied and no fixes; while
// it is undetermined a start waits for it to be granted.

#include "platform/location/Location.h"
#include "platform/location/PositionSource.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

class LocationManager;

// Every operation optional.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate();
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager& manager,
                                                             LocationAuthorizationStatus status);
    // A new fix that passed the distance filter, with the one reported before it (none for
    // the first).
    virtual void locationManagerDidUpdateToLocation(LocationManager& manager, const std::optional<Location>& newLocation,
                                                    const std::optional<Location>& oldLocation);
    virtual void locationManagerDidFailWithError(LocationManager& manager, const LocationError& error);
};

class LocationManager : public std::enable_shared_from_this<LocationManager>, private PositionSourceListener {
    struct Token {};

public:
    // A manager on the source of this process.
    static std::shared_ptr<LocationManager> create();
    // A manager on the given source (null: the source of this process).
    static std::shared_ptr<LocationManager> createWithSource(std::unique_ptr<PositionSource> source);

    LocationManager(Token, std::unique_ptr<PositionSource> source);
    ~LocationManager() override;
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    static bool locationServicesEnabled();
    static LocationAuthorizationStatus authorizationStatus();

    // The delegate outlives the manager or clears itself first. Setting one reports the
    // current authorisation status to it soon after, as the platform does.
    void setDelegate(LocationManagerDelegate* delegate);
    LocationManagerDelegate* delegate() const { return m_delegate; }

    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double metres);
    // A fix is reported only after a move of at least this many metres from the last one
    // reported (LocationDistanceFilterNone: every fix). The first fix after each start is
    // always reported.
    double distanceFilter() const { return m_distanceFilter; }
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }

    // Starting while running restarts: the last fix the source gave is reported again (as
    // the platform reports its cached fix first), then new ones as they come.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_updating; }

    // Ask for authorisation where it is undetermined; the answer comes from the settings and
    // is reported to every manager's delegate. "Always" answered to a when-in-use request
    // grants when-in-use.
    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();

    // The most recent fix from the source; none before the first.
    const std::optional<Location>& location() const { return m_lastFix; }

private:
    static void request(bool always);
    static bool isAuthorized(LocationAuthorizationStatus status);
    void authorizationChanged(LocationAuthorizationStatus status);
    void startSource();
    void report(const Location& location);
    void reportError(const LocationError& error);

    void positionSourceUpdated(const Location& location) override;
    void positionSourceFailed(const LocationError& error) override;

    std::unique_ptr<PositionSource> m_source;
    LocationManagerDelegate* m_delegate = nullptr;
    double m_desiredAccuracy = LocationAccuracyBest;
    double m_distanceFilter = LocationDistanceFilterNone;
    bool m_updating = false;
    bool m_sourceRunning = false;
    // The next fix passes the distance filter (set by each start).
    bool m_passNextFix = false;
    std::optional<Location> m_lastFix;
    std::optional<Location> m_lastReported;
    uint64_t m_reportCount = 0;
};

} // namespace platform
