/*
 * Turns the rotation sensor's three angles into a reference-to-device rotation matrix, and, with
 * Qt Sensors, drives a rotation sensor and a user-mode accelerometer behind MotionSource. The
 * constructor connects both backends once. Availability rests on the rotation sensor alone; the
 * accelerometer is only used when it supports choosing an acceleration mode. Nothing is pushed:
 * deviceMotion() reads the sensors' latest readings on each call, and only while updates are
 * active.
 */
#include "platform/media/QtMotionSource.h"

#include <cmath>

namespace platform {

std::array<double, 9> qtRotationMatrixFromAngles(double xDegrees, double yDegrees, double zDegrees)
{
    // Degrees to radians, so 90 becomes pi/2.
    const double x = xDegrees * M_PI / 180.0, y = yDegrees * M_PI / 180.0, z = zDegrees * M_PI / 180.0;
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    // With all angles zero the matrix is the identity. For z = 90 alone (cz 0, sz 1) the rows
    // below are (0,-1,0), (1,0,0), (0,0,1), and the returned transpose is (0,1,0), (-1,0,0),
    // (0,0,1).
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

#include <QAccelerometer>
#include <QRotationSensor>

namespace platform {

namespace {

// Metres per second squared in one g, used to turn accelerometer readings into g.
constexpr double kStandardGravity = 9.80665;

// Turns an interval in seconds into a whole rate in Hz and sets it only when one of the backend's
// offered ranges holds it; 0.02 s gives 50. A non-positive interval, or a rate outside every
// range, leaves the sensor's rate unchanged.
void applyRate(QSensor& sensor, double interval)
{
    if (interval <= 0)
        return;
    const int rate = int(std::lround(1.0 / interval));
    for (const qrange& range : sensor.availableDataRates()) {
        if (rate >= range.first && rate <= range.second) {
            sensor.setDataRate(rate);
            return;
        }
    }
}

} // namespace

struct QtMotionSource::Impl {
    QRotationSensor rotation;
    QAccelerometer accelerometer;
    bool available = false;
    bool userAcceleration = false;
    bool active = false;
};

QtMotionSource::QtMotionSource() : d(std::make_unique<Impl>())
{
    // Without an accelerometer, samples still come, with zero user acceleration.
    d->available = d->rotation.connectToBackend();
    // When the backend cannot choose an acceleration mode, the accelerometer is never started and
    // userAcceleration stays at its zero default.
    if (d->accelerometer.connectToBackend() && d->accelerometer.isFeatureSupported(QSensor::AccelerationMode)) {
        d->accelerometer.setAccelerationMode(QAccelerometer::User);
        d->userAcceleration = true;
    }
}

QtMotionSource::~QtMotionSource()
{
    // Stops the sensors while the Impl that owns them still exists.
    stopDeviceMotionUpdates();
}

bool QtMotionSource::isDeviceMotionAvailable() const
{
    return d->available;
}

void QtMotionSource::setDeviceMotionUpdateInterval(double seconds)
{
    applyRate(d->rotation, seconds);
    applyRate(d->accelerometer, seconds);
}

void QtMotionSource::startDeviceMotionUpdates()
{
    // Starting twice, or without a rotation sensor, does nothing.
    if (!d->available || d->active)
        return;
    // Only the rotation sensor's start decides whether updates count as active; the
    // accelerometer's start result is not kept.
    d->active = d->rotation.start();
    if (d->userAcceleration)
        d->accelerometer.start();
}

void QtMotionSource::stopDeviceMotionUpdates()
{
    if (!d->active)
        return;
    d->rotation.stop();
    d->accelerometer.stop();
    d->active = false;
}

bool QtMotionSource::isDeviceMotionActive() const
{
    return d->active;
}

std::optional<DeviceMotion> QtMotionSource::deviceMotion() const
{
    if (!d->active)
        return std::nullopt;
    const QRotationReading* reading = d->rotation.reading();
    if (!reading)
        return std::nullopt;
    DeviceMotion motion;
    // Sensor timestamps are in microseconds, so 2500000 becomes 2.5 seconds.
    motion.timestamp = double(reading->timestamp()) / 1e6;
    motion.rotation = qtRotationMatrixFromAngles(reading->x(), reading->y(), reading->z());
    if (d->userAcceleration) {
        // Without an accelerometer reading, the acceleration keeps its zero default.
        if (const QAccelerometerReading* a = d->accelerometer.reading()) {
            // A reading of 9.80665 becomes 1 g.
            motion.userAcceleration = {a->x() / kStandardGravity, a->y() / kStandardGravity, a->z() / kStandardGravity};
        }
    }
    return motion;
}

} // namespace platform

#endif // QB_HAVE_SENSORS
