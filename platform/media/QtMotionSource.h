#pragma once
// Device motion on Qt Sensors: the rotation sensor gives the attitude (its three angles turned
// into a rotation matrix), the accelerometer in its user mode the acceleration without
// gravity, where the backend can tell them apart (zero otherwise). Available when a rotation
// sensor backend connects. Built only with Qt Sensors (QB_HAVE_SENSORS). Main thread.

#ifdef QB_HAVE_SENSORS

#include "platform/media/MotionSource.h"

#include <memory>

namespace platform {

class QtMotionSource final : public MotionSource {
public:
    QtMotionSource();
    ~QtMotionSource() override;

    // The attitude's rotation matrix (row by row, reference frame to device) for the
    // rotation sensor's angles in degrees, which turn the device about z, then x, then y.
    static std::array<double, 9> rotationFromAngles(double xDegrees, double yDegrees, double zDegrees);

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
