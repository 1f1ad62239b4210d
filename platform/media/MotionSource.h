#pragma once
// The phone's device motion: its attitude as a rotation matrix and the acceleration the user
// gives it, read by polling the latest sample (as the particle view does once per frame). The
// part that differs between Qt Sensors (rotation and accelerometer sensors) and the
// in-process sources of tests.
//
// Main thread. Owned by its reader.

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct DeviceMotion {
    // Seconds on a clock of the source's own; only differences between samples matter.
    double timestamp = 0;
    // The attitude's rotation matrix, row by row: m11, m12, m13, m21, ..., m33.
    std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The acceleration the user gives the device, gravity removed, in g; zero when the
    // sensors cannot tell it from gravity.
    std::array<double, 3> userAcceleration{0, 0, 0};
};

class MotionSource {
public:
    using Factory = std::function<std::unique_ptr<MotionSource>()>;

    // The motion source of this process: Qt Sensors (in the plugin "media", loaded by the
    // first call) when the plugin has them, else a source that has no device motion. A
    // factory installed with setFactory wins.
    static std::unique_ptr<MotionSource> create();
    // Installs the factory that create() uses (tests use in-process sources); an empty
    // function restores the default. Main thread.
    static void setFactory(Factory factory);

    virtual ~MotionSource() = default;

    // Whether the machine has sensors to tell the attitude.
    virtual bool isDeviceMotionAvailable() const = 0;
    // How often the sensors should be read while updates run.
    virtual void setDeviceMotionUpdateInterval(double seconds) = 0;
    virtual void startDeviceMotionUpdates() = 0;
    virtual void stopDeviceMotionUpdates() = 0;
    virtual bool isDeviceMotionActive() const = 0;
    // The newest sample; none before the first one (or without sensors).
    virtual std::optional<DeviceMotion> deviceMotion() const = 0;
};

} // namespace platform
