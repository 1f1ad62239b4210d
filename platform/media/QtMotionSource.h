#pragma once
// Device motion on Qt Sensors: the rotation sensor gives the attitude (its three angles turned
// into a rotation matrix), the accelerometer in its user mode the acceleration without
// gravity, where the backend can tell them apart (zero otherwise). Available when a rotation
// sensor backend connects. Built only with Qt Sensors (QB_HAVE_SENSORS). Main thread.

#include "platform/media/MotionSource.h"

#include <array>
#include <memory>

namespace platform {

// The attitude's rotation matrix (row by row, reference frame to device) for the rotation
// sensor's angles in degrees, which turn the device about its z, then x, then y axis.
std::array<double, 9> qtRotationMatrixFromAngles(double xDegrees, double yDegrees, double zDegrees);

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
