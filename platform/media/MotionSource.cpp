#include "platform/media/MotionSource.h"

#include "platform/media/QtMotionSource.h"

namespace platform {

MotionSource::~MotionSource() = default;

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
#ifdef QB_HAVE_SENSORS
    return std::make_unique<QtMotionSource>();
#else
    return std::make_unique<NoMotionSource>();
#endif
}

void MotionSource::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace platform
