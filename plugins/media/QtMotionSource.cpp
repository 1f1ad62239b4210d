/*
 * Implements MotionSource with a rotation sensor and, where the backend supports acceleration
 * modes, an accelerometer in user mode. The constructor connects both backends once. Availability
 * depends on the rotation sensor alone. deviceMotion() is polled: each call reads the sensors'
 * latest readings, with no queue, and it returns nothing while updates are stopped.
 */
#include "plugins/media/QtMotionSource.h"


#ifdef QB_HAVE_SENSORS

#include <QAccelerometer>
#include <QRotationSensor>

namespace platform {

namespace {

constexpr double kStandardGravity = 9.80665;

// Turns an interval in seconds into a whole rate in Hz, so 0.02 s gives 50 Hz. The rate is set
// only when it falls within one of the sensor's advertised ranges. Otherwise, or for an interval
// of zero or less, the sensor keeps its rate.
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
    d->available = d->rotation.connectToBackend();
    if (d->accelerometer.connectToBackend() && d->accelerometer.isFeatureSupported(QSensor::AccelerationMode)) {
        d->accelerometer.setAccelerationMode(QAccelerometer::User);
        d->userAcceleration = true;
    }
}

QtMotionSource::~QtMotionSource()
{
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
    if (!d->available || d->active)
        return;
    // active follows only the rotation sensor's start. A failed accelerometer start leaves it
    // unchanged; user acceleration then stays at its default.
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
    // Qt sensor timestamps are in microseconds; dividing by 1e6 gives seconds.
    motion.timestamp = double(reading->timestamp()) / 1e6;
    motion.rotation = qtRotationMatrixFromAngles(reading->x(), reading->y(), reading->z());
    if (d->userAcceleration) {
        if (const QAccelerometerReading* a = d->accelerometer.reading()) {
            // Qt reports m/s², and dividing by standard gravity turns it into units of g: 9.80665
            // m/s² becomes 1.0.
            motion.userAcceleration = {a->x() / kStandardGravity, a->y() / kStandardGravity, a->z() / kStandardGravity};
        }
    }
    return motion;
}

} // namespace platform

#endif // QB_HAVE_SENSORS
