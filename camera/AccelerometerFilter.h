#pragma once
// Filters of accelerometer samples: the base keeps the last raw sample; the low-pass filter
// smooths samples into the slow part (gravity, a steady push), the high-pass filter keeps the
// quick changes. Their strength follows the time between samples (alpha = dt / (dt + RC),
// RC = 1 / cutoff frequency); the adaptive variants filter less while the acceleration
// changes fast. The particle system feeds one low-pass filter; values are plain data owned by
// it. Any one thread.

#include <QString>

// One acceleration sample, in g.
struct CMAcceleration {
    double x = 0;
    double y = 0;
    double z = 0;
};

class AccelerometerFilter {
public:
    AccelerometerFilter() = default;
    virtual ~AccelerometerFilter() = default;

    // The base stores the raw sample and its time (seconds); the subclasses filter.
    virtual void addAcceleration(const CMAcceleration& acceleration, double timestamp);
    // RC = 1 / frequency.
    void setCutoffFrequency(double frequency);
    virtual QString name() const;

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    double lastTimestamp() const { return m_lastTimestamp; }
    bool adaptive() const { return m_adaptive; }
    void setAdaptive(bool adaptive) { m_adaptive = adaptive; }
    double RC() const { return m_RC; }

protected:
    // The weight of a new sample after dt seconds.
    double alphaFor(double dt) const { return dt / (dt + m_RC); }
    // How far the new sample's length is from the current output's, 0 (close) to 1 (far).
    double adaptiveDistance(const CMAcceleration& a) const;

    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
    double m_lastTimestamp = -1;
    bool m_adaptive = false;
    double m_RC = 0;
};

class LowpassFilter : public AccelerometerFilter {
public:
    // RC = 1 / frequency, no sample yet, outputs 0, not adaptive.
    explicit LowpassFilter(double cutoffFrequency);
    // The first sample only sets the time; later ones move the outputs towards the sample.
    void addAcceleration(const CMAcceleration& acceleration, double timestamp) override;
    QString name() const override;
};

class HighpassFilter : public AccelerometerFilter {
public:
    explicit HighpassFilter(double cutoffFrequency);
    // The first sample only sets the time; later ones keep the change since the last sample.
    void addAcceleration(const CMAcceleration& acceleration, double timestamp) override;
    QString name() const override;

    double lastX() const { return m_lastX; }
    double lastY() const { return m_lastY; }
    double lastZ() const { return m_lastZ; }

private:
    double m_lastX = 0;
    double m_lastY = 0;
    double m_lastZ = 0;
};
