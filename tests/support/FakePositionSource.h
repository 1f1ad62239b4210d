#pragma once
// In-process position sources for unit tests. Installing a FakePositionSourceHub makes every
// new location manager of the process use a source of the hub, until the hub goes away. The
// hub holds "the phone's position": a source reports it when it starts (as a receiver with a
// fix does) and whenever the test moves it while the source runs.

#include "platform/location/Location.h"
#include "platform/location/PositionSource.h"

#include <QList>

#include <memory>
#include <optional>

namespace qbtest {

class FakePositionSource;

class FakePositionSourceHub : public std::enable_shared_from_this<FakePositionSourceHub> {
public:
    // Makes a hub and installs it as the source factory (until it is destroyed).
    static std::shared_ptr<FakePositionSourceHub> install();
    ~FakePositionSourceHub();

    // Moves the phone; running sources report the new position at once.
    void setPosition(const platform::Location& location);
    void setPosition(double latitude, double longitude);
    // Forgets the position: sources start without reporting one.
    void clearPosition();
    // Running sources report the failure.
    void fail(platform::LocationErrorCode code);

    const std::optional<platform::Location>& position() const { return m_position; }
    // Over every source of the hub.
    int starts = 0;
    int stops = 0;
    int runningSources() const;

private:
    friend class FakePositionSource;
    std::optional<platform::Location> m_position;
    QList<FakePositionSource*> m_sources;
};

class FakePositionSource final : public platform::PositionSource {
public:
    explicit FakePositionSource(std::weak_ptr<FakePositionSourceHub> hub);
    ~FakePositionSource() override;

    void startUpdates() override;
    void stopUpdates() override;

    bool isRunning() const { return m_running; }
    void deliver(const platform::Location& location);
    void deliverFailure(const platform::LocationError& error);

private:
    std::weak_ptr<FakePositionSourceHub> m_hub;
    bool m_running = false;
};

} // namespace qbtest
