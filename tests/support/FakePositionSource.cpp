/*
 * Each source registers itself with its hub when built and unregisters when destroyed, so the hub
 * can push positions and failures to those running. Sources hold the hub weakly; one outliving it
 * neither counts nor reports. Reports reach the source's listener synchronously, inside the call
 * that caused them.
 */
#include "tests/support/FakePositionSource.h"

using namespace platform;

namespace qbtest {

std::shared_ptr<FakePositionSourceHub> FakePositionSourceHub::install()
{
    auto hub = std::make_shared<FakePositionSourceHub>();
    std::weak_ptr<FakePositionSourceHub> weak = hub;
    PositionSource::setFactory([weak]() -> std::unique_ptr<PositionSource> {
        return std::make_unique<FakePositionSource>(weak);
    });
    return hub;
}

FakePositionSourceHub::~FakePositionSourceHub()
{
    PositionSource::setFactory({});
}

void FakePositionSourceHub::setPosition(const Location& location)
{
    m_position = location;
    // Iterates over a copy, since a listener may create or destroy sources during delivery and so
    // change m_sources.
    const QList<FakePositionSource*> sources = m_sources;
    for (FakePositionSource* source : sources) {
        if (source->isRunning())
            source->deliver(location);
    }
}

void FakePositionSourceHub::setPosition(double latitude, double longitude)
{
    setPosition(Location::withCoordinate(latitude, longitude));
}

void FakePositionSourceHub::clearPosition()
{
    // Running sources are not told; only later starts skip the report.
    m_position.reset();
}

void FakePositionSourceHub::fail(LocationErrorCode code)
{
    const QList<FakePositionSource*> sources = m_sources;
    for (FakePositionSource* source : sources) {
        if (source->isRunning())
            source->deliverFailure({code, QStringLiteral("fake failure")});
    }
}

int FakePositionSourceHub::runningSources() const
{
    int running = 0;
    for (const FakePositionSource* source : m_sources)
        running += source->isRunning() ? 1 : 0;
    return running;
}

FakePositionSource::FakePositionSource(std::weak_ptr<FakePositionSourceHub> hub) : m_hub(std::move(hub))
{
    if (auto h = m_hub.lock())
        h->m_sources.append(this);
}

FakePositionSource::~FakePositionSource()
{
    if (auto h = m_hub.lock())
        h->m_sources.removeAll(this);
}

void FakePositionSource::startUpdates()
{
    // The source counts as running even without a hub, though it then reports nothing.
    m_running = true;
    auto hub = m_hub.lock();
    if (!hub)
        return;
    ++hub->starts;
    // The stored position is reported inside startUpdates, before it returns.
    if (hub->m_position)
        deliver(*hub->m_position);
}

void FakePositionSource::stopUpdates()
{
    // Only a running source counts a stop, so repeated stops count once.
    if (m_running) {
        if (auto hub = m_hub.lock())
            ++hub->stops;
    }
    m_running = false;
}

void FakePositionSource::deliver(const Location& location)
{
    if (listener())
        listener()->positionSourceUpdated(location);
}

void FakePositionSource::deliverFailure(const LocationError& error)
{
    if (listener())
        listener()->positionSourceFailed(error);
}

} // namespace qbtest
