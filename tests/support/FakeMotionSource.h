#pragma once
// In-process device motion for tests. Installing a FakeMotionHub makes every new motion source
// of the process read the hub, until the hub goes away. The hub says whether the machine has
// motion sensors and holds the newest sample (none until the test sets one).

#include "platform/media/MotionSource.h"

#include <memory>
#include <optional>

namespace qbtest {

class FakeMotionHub {
public:
    static std::shared_ptr<FakeMotionHub> install();
    ~FakeMotionHub();

    bool available = true;
    std::optional<platform::DeviceMotion> sample;
    int starts = 0;
    double updateInterval = 0;
};

class FakeMotionSource final : public platform::MotionSource {
public:
    explicit FakeMotionSource(std::weak_ptr<FakeMotionHub> hub) : m_hub(std::move(hub)) {}

    bool isDeviceMotionAvailable() const override;
    void setDeviceMotionUpdateInterval(double seconds) override;
    void startDeviceMotionUpdates() override;
    void stopDeviceMotionUpdates() override { m_active = false; }
    bool isDeviceMotionActive() const override { return m_active; }
    std::optional<platform::DeviceMotion> deviceMotion() const override;

private:
    std::weak_ptr<FakeMotionHub> m_hub;
    bool m_active = false;
};

} // namespace qbtest
