/*
 * Selects the motion source the same way as the camera: an installed factory, then the media
 * plugin, then a source without sensors. That last source never becomes active and never has a
 * sample, so readers can poll it without special cases.
 */
#include "platform/media/MotionSource.h"

#include "platform/media/MediaBackends.h"

namespace platform {

namespace {

MotionSource::Factory& factory()
{
    static MotionSource::Factory f;
    return f;
}

// A machine without motion sensors.
class NoMotionSource final : public MotionSource {
public:
    bool isDeviceMotionAvailable() const override { return false; }
    void setDeviceMotionUpdateInterval(double) override {}
    void startDeviceMotionUpdates() override {}
    void stopDeviceMotionUpdates() override {}
    bool isDeviceMotionActive() const override { return false; }
    std::optional<DeviceMotion> deviceMotion() const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<MotionSource> MotionSource::create()
{
    if (factory())
        return factory()();
    if (auto* backends = MediaBackends::instance()) {
        // A plugin built without sensors returns null here, which falls through to the sensorless
        // source.
        if (auto source = backends->createMotionSource())
            return source;
    }
    return std::make_unique<NoMotionSource>();
}

void MotionSource::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace platform
