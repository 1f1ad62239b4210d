/*
 * Gives motion sources a shared hub: install sets a factory handing each new source a weak
 * reference, and every query reads availability and the sample from the hub at that moment.
 */
#include "tests/support/FakeMotionSource.h"

using namespace platform;

namespace qbtest {

std::shared_ptr<FakeMotionHub> FakeMotionHub::install()
{
    auto hub = std::make_shared<FakeMotionHub>();
    std::weak_ptr<FakeMotionHub> weak = hub;
    MotionSource::setFactory([weak]() -> std::unique_ptr<MotionSource> { return std::make_unique<FakeMotionSource>(weak); });
    return hub;
}

FakeMotionHub::~FakeMotionHub()
{
    MotionSource::setFactory({});
}

bool FakeMotionSource::isDeviceMotionAvailable() const
{
    auto hub = m_hub.lock();
    return hub && hub->available;
}

void FakeMotionSource::setDeviceMotionUpdateInterval(double seconds)
{
    if (auto hub = m_hub.lock())
        hub->updateInterval = seconds;
}

void FakeMotionSource::startDeviceMotionUpdates()
{
    auto hub = m_hub.lock();
    // Not counted twice while already active, so starts counts real starts.
    if (!hub || !hub->available || m_active)
        return;
    m_active = true;
    ++hub->starts;
}

// Nothing until started; then the hub's sample, which may itself be empty.
std::optional<DeviceMotion> FakeMotionSource::deviceMotion() const
{
    auto hub = m_hub.lock();
    if (!hub || !m_active)
        return std::nullopt;
    return hub->sample;
}

} // namespace qbtest
