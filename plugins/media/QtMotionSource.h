#pragma once
// Device motion on Qt Sensors: the rotation sensor gives the attitude (its three angles turned
// into a rotation matrix), the accelerometer in its user mode the acceleration without
// gravity, where the backend can tell them apart (zero otherwise). Available when a rotation
// sensor backend connects. Built only with Qt Sensors (QB_HAVE_SENSORS). Main thread.

#include "platform/media/MotionSource.h"

#include <array>
#include <cmath>
#include <memory>

namespace platform {

// The attitude's rotation matrix (row by row, reference frame to device) for the rotation
// sensor's angles in degrees, which turn the device about its z, then x, then y axis. Inline:
// the tests use it without the plugin.
inline std::array<double, 9> qtRotationMatrixFromAngles(double xDegrees, double yDegrees, double zDegrees)
{
    const double x = xDegrees * M_PI / 180.0, y = yDegrees * M_PI / 180.0, z = zDegrees * M_PI / 180.0;
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    // Device to reference: Rz * Rx * Ry (the device turned about its own axes z, x, y).
    const double r[9] = {
        cz * cy - sz * sx * sy, -sz * cx, cz * sy + sz * sx * cy,
        sz * cy + cz * sx * sy, cz * cx,  sz * sy - cz * sx * cy,
        -cx * sy,               sx,       cx * cy,
    };
    // Reference to device: the transpose.
    return {r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]};
}

} // namespace platform

#ifdef QB_HAVE_SENSORS

namespace platform {

class QtMotionSource final : public MotionSource {
public:
    QtMotionSource();
    ~QtMotionSource() override;

    bool isDeviceMotionAvailable() const override;
    void setDeviceMotionUpdateInterval(double seconds) override;
    void startDeviceMotionUpdates() override;
    void stopDeviceMotionUpdates() override;
    bool isDeviceMotionActive() const override;
    std::optional<DeviceMotion> deviceMotion() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform

#endif // QB_HAVE_SENSORS
