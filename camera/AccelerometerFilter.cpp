/*
 * Turns raw accelerometer samples into filtered x, y and z values. Each addAcceleration weighs the
 * new sample by an alpha taken from the time since the last sample and the RC set from the cutoff.
 * The adaptive flag bends that weight by how far the sample's length lies from the current
 * output's.
 */
#include "camera/AccelerometerFilter.h"

#include <algorithm>
#include <cmath>

namespace {

// Changes of length below this many g count as noise.
constexpr double kAccelerometerMinStep = 0.02;
// How much an adaptive filter holds back while the sample stays close.
constexpr double kAccelerometerNoiseAttenuation = 3.0;

double norm(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

void AccelerometerFilter::addAcceleration(const CMAcceleration& a, double timestamp)
{
    m_x = a.x;
    m_y = a.y;
    m_z = a.z;
    m_lastTimestamp = timestamp;
}

void AccelerometerFilter::setCutoffFrequency(double frequency)
{
    m_RC = 1.0 / frequency;
}

QString AccelerometerFilter::name() const
{
    return QStringLiteral("You should not see this");
}

double AccelerometerFilter::adaptiveDistance(const CMAcceleration& a) const
{
    // The length gap is counted in steps of kAccelerometerMinStep, less one, then clamped. For
    // example, output length 1.00 and sample length 1.03 give 0.03 / 0.02 - 1 = 0.5; a gap of up
    // to 0.02 g gives 0, and one of 0.04 g or more gives 1.
    const double d = std::fabs(norm(m_x, m_y, m_z) - norm(a.x, a.y, a.z)) / kAccelerometerMinStep - 1.0;
    return std::clamp(d, 0.0, 1.0);
}

LowpassFilter::LowpassFilter(double cutoffFrequency)
{
    setCutoffFrequency(cutoffFrequency);
}

void LowpassFilter::addAcceleration(const CMAcceleration& a, double timestamp)
{
    // The time starts at -1, so a negative value marks that no sample has come yet; the outputs
    // keep their start value of 0 and move from there.
    if (m_lastTimestamp < 0) {
        m_lastTimestamp = timestamp;
        return;
    }
    // Example: a cutoff of 5 Hz gives RC = 0.2; with samples 0.01 s apart, alpha = 0.01 / 0.21,
    // about 0.048.
    double alpha = alphaFor(timestamp - m_lastTimestamp);
    if (m_adaptive) {
        const double d = adaptiveDistance(a);
        // With d = 0 (sample close to the output) the weight drops to alpha / 3, so the output
        // follows more slowly; with d = 1 it stays alpha.
        alpha = alpha * d + alpha * (1.0 - d) / kAccelerometerNoiseAttenuation;
    }
    m_x = a.x * alpha + m_x * (1.0 - alpha);
    m_y = a.y * alpha + m_y * (1.0 - alpha);
    m_z = a.z * alpha + m_z * (1.0 - alpha);
    m_lastTimestamp = timestamp;
}

QString LowpassFilter::name() const
{
    return m_adaptive ? QStringLiteral("Adaptive Lowpass Filter") : QStringLiteral("Lowpass Filter");
}

HighpassFilter::HighpassFilter(double cutoffFrequency)
{
    setCutoffFrequency(cutoffFrequency);
}

void HighpassFilter::addAcceleration(const CMAcceleration& a, double timestamp)
{
    if (m_lastTimestamp < 0) {
        m_lastTimestamp = timestamp;
        return;
    }
    double alpha = alphaFor(timestamp - m_lastTimestamp);
    if (m_adaptive) {
        const double d = adaptiveDistance(a);
        // The reverse of the low-pass blend: a close sample keeps the full alpha, a far one gets
        // alpha / 3.
        alpha = alpha * d / kAccelerometerNoiseAttenuation + alpha * (1.0 - d);
    }
    // A steady input adds nothing here, so the output shrinks by the factor alpha at each sample
    // and decays towards 0.
    m_x = alpha * (m_x + a.x - m_lastX);
    m_y = alpha * (m_y + a.y - m_lastY);
    m_z = alpha * (m_z + a.z - m_lastZ);
    m_lastX = a.x;
    m_lastY = a.y;
    m_lastZ = a.z;
    m_lastTimestamp = timestamp;
}

QString HighpassFilter::name() const
{
    return m_adaptive ? QStringLiteral("Adaptive Highpass Filter") : QStringLiteral("Highpass Filter");
}
