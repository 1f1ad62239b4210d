#pragma once
// A particle emitter layer as a view: cells describe particles (birth rate, life time, speed,
// direction, acceleration, colour and image) that the emitter gives off from its shape and
// moves on a 60 Hz run-loop timer while the view is in a window and visible, so the virtual
// clock of the tests drives it. Particles are drawn centred on their position at their
// image's size, tinted by the cell colour, blended normally or added (additive render mode).
// Randomness comes from a seeded generator, so a run is repeatable. It takes no touches.

#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/RunLoop.h"

#include <QImage>
#include <QList>
#include <QString>

#include <random>
#include <vector>

namespace platform {

struct UIEmitterCell {
    QString name;
    double birthRate = 0;          // particles per second
    double lifetime = 0;           // seconds
    double lifetimeRange = 0;      // lifetime varies by up to this either way
    double velocity = 0;           // points per second
    double velocityRange = 0;      // velocity varies by up to this either way
    double emissionLongitude = 0;  // direction in radians: 0 right, pi/2 down
    double emissionRange = 0;      // width in radians of the cone around that direction
    double xAcceleration = 0;      // points per second squared
    double yAcceleration = 0;
    QColor color = QColor(255, 255, 255);
    UIImage contents;
    double scale = 1;
};

enum class UIEmitterShape { Point, Line, Rectangle };
enum class UIEmitterMode { Points, Outline, Surface, Volume };
enum class UIEmitterRenderMode { Unordered, Additive };

class UIEmitterView : public UIView {
    Q_OBJECT

public:
    explicit UIEmitterView(const QRectF& frame = QRectF());
    ~UIEmitterView() override;

    QPointF emitterPosition() const { return m_position; }
    void setEmitterPosition(const QPointF& position) { m_position = position; }
    QSizeF emitterSize() const { return m_size; }
    void setEmitterSize(const QSizeF& size) { m_size = size; }
    UIEmitterShape emitterShape() const { return m_shape; }
    void setEmitterShape(UIEmitterShape shape) { m_shape = shape; }
    UIEmitterMode emitterMode() const { return m_mode; }
    void setEmitterMode(UIEmitterMode mode) { m_mode = mode; }
    UIEmitterRenderMode renderMode() const { return m_renderMode; }
    void setRenderMode(UIEmitterRenderMode mode);
    QList<UIEmitterCell> emitterCells() const { return m_cells; }
    void setEmitterCells(const QList<UIEmitterCell>& cells);
    // Multiplies every cell's birth rate; 0 stops new particles.
    double birthRate() const { return m_birthRate; }
    void setBirthRate(double rate) { m_birthRate = std::max(0.0, rate); }
    void setSeed(uint32_t seed) { m_rng.seed(seed); }

    // Particles alive now.
    int particleCount() const { return int(m_particles.size()); }
    // The centres of the particles alive now (tests).
    QList<QPointF> particlePositions() const;
    // Moves the simulation on by `seconds` (the timer calls it).
    void advance(double seconds);
    bool isRunning() const { return bool(m_timer); }

    void didMoveToWindow() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    // Shown and hidden with any of its superviews, too.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Particle {
        int cell;
        QPointF position;
        QPointF velocity;
        double age;
        double life;
    };
    void updateTimer();
    void tick();
    QPointF emissionPoint();
    const QImage& sprite(int cell);

    QPointF m_position;
    QSizeF m_size;
    UIEmitterShape m_shape = UIEmitterShape::Point;
    UIEmitterMode m_mode = UIEmitterMode::Volume;
    UIEmitterRenderMode m_renderMode = UIEmitterRenderMode::Unordered;
    QList<UIEmitterCell> m_cells;
    std::vector<double> m_birthDebt;
    std::vector<QImage> m_sprites;
    std::vector<Particle> m_particles;
    double m_birthRate = 1;
    std::mt19937 m_rng{1};
    double m_lastTick = -1;
    RunLoopTimerPtr m_timer;
};

} // namespace platform
