/*
 * Simulates and paints particles for UIEmitterView. A repeating run-loop timer exists only while
 * the view has a window and is visible. Each tick turns elapsed monotonic time into a call to
 * advance, which ages, moves, culls and spawns particles and then asks for a repaint. drawRect
 * paints each particle with a tinted sprite that is built once per cell. Particle cell indices,
 * m_birthDebt and m_sprites all index m_cells, so setEmitterCells keeps the three the same length.
 */
#include "platform/ui/UIEmitterView.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIScreen.h"

#include <QPainter>

#include <cmath>

namespace platform {

namespace {
constexpr double kFrameInterval = 1.0 / 60.0;
// A stall (a debugger, a long test step) is not replayed particle by particle.
constexpr double kLongestStep = 0.25;
} // namespace

UIEmitterView::UIEmitterView(const QRectF& frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

UIEmitterView::~UIEmitterView()
{
    // Stops the timer so it cannot fire once the view is gone; the callback's QPointer also guards
    // against that.
    if (m_timer)
        m_timer->invalidate();
}

void UIEmitterView::setRenderMode(UIEmitterRenderMode mode)
{
    m_renderMode = mode;
    update();
}

void UIEmitterView::setEmitterCells(const QList<UIEmitterCell>& cells)
{
    m_cells = cells;
    // Every Particle::cell indexes the new list, so old particles are dropped and the per-cell
    // debts and sprite caches are sized anew.
    m_birthDebt.assign(size_t(cells.size()), 0.0);
    m_sprites.assign(size_t(cells.size()), QImage());
    m_particles.clear();
    update();
}

QList<QPointF> UIEmitterView::particlePositions() const
{
    QList<QPointF> list;
    for (const Particle& p : m_particles)
        list << p.position;
    return list;
}

void UIEmitterView::didMoveToWindow()
{
    UIView::didMoveToWindow();
    updateTimer();
}

void UIEmitterView::showEvent(QShowEvent* event)
{
    UIView::showEvent(event);
    updateTimer();
}

void UIEmitterView::hideEvent(QHideEvent* event)
{
    UIView::hideEvent(event);
    updateTimer();
}

void UIEmitterView::updateTimer()
{
    // Losing the window or visibility stops the timer. Regaining both restarts it and resets
    // m_lastTick, so the first step does not span the whole gap.
    const bool run = window() && isVisible();
    if (run && !m_timer) {
        m_lastTick = Clock::monotonicSeconds();
        QPointer<UIEmitterView> self(this);
        m_timer = RunLoopTimer::schedule(kFrameInterval, true, [self] {
            if (self)
                self->tick();
        });
    } else if (!run && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void UIEmitterView::tick()
{
    const double now = Clock::monotonicSeconds();
    // A negative gap clamps to 0 and is skipped; a long one clamps to kLongestStep.
    const double dt = std::clamp(now - m_lastTick, 0.0, kLongestStep);
    m_lastTick = now;
    if (dt > 0)
        advance(dt);
}

QPointF UIEmitterView::emissionPoint()
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double w = m_size.width();
    const double h = m_size.height();
    switch (m_shape) {
    case UIEmitterShape::Point:
        return m_position;
    case UIEmitterShape::Line:
        // In Points mode a line emits only from its two ends; every other mode spreads births
        // evenly along it.
        if (m_mode == UIEmitterMode::Points)
            return m_position + QPointF(unit(m_rng) < 0.5 ? -w / 2 : w / 2, 0);
        return m_position + QPointF((unit(m_rng) - 0.5) * w, 0);
    case UIEmitterShape::Rectangle: {
        const QPointF origin = m_position - QPointF(w / 2, h / 2);
        if (m_mode == UIEmitterMode::Points) {
            // Bit 0 picks the right side and bit 1 the bottom, so corner 3 is (w, h); the % 4
            // keeps a draw of exactly 1 in range.
            const int corner = int(unit(m_rng) * 4) % 4;
            return origin + QPointF(corner & 1 ? w : 0, corner & 2 ? h : 0);
        }
        if (m_mode == UIEmitterMode::Outline) {
            const double perimeter = 2 * (w + h);
            // The distance walks the perimeter clockwise from the top-left. With w 10, h 4 and d
            // 20, it passes the top (10) and the right side (4) and lands 6 along the bottom, at x
            // 4.
            double d = unit(m_rng) * perimeter;
            if (d < w)
                return origin + QPointF(d, 0);
            d -= w;
            if (d < h)
                return origin + QPointF(w, d);
            d -= h;
            if (d < w)
                return origin + QPointF(w - d, h);
            return origin + QPointF(0, h - (d - w));
        }
        // Surface and Volume fill the rectangle evenly.
        return origin + QPointF(unit(m_rng) * w, unit(m_rng) * h);
    }
    }
    return m_position;
}

void UIEmitterView::advance(double seconds)
{
    if (seconds <= 0)
        return;
    // Age and move what lives.
    for (Particle& p : m_particles) {
        const UIEmitterCell& c = m_cells[p.cell];
        p.age += seconds;
        // This is exact for constant acceleration: position needs the old velocity, so velocity is
        // updated after it.
        p.position += p.velocity * seconds + QPointF(c.xAcceleration, c.yAcceleration) * (seconds * seconds / 2);
        p.velocity += QPointF(c.xAcceleration, c.yAcceleration) * seconds;
    }
    // Culling runs before births so that newborn particles are not aged twice.
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.life; });
    // Give birth, spreading the newborn over the step so they do not move in clumps.
    std::uniform_real_distribution<double> sym(-1.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < m_cells.size(); ++i) {
        const UIEmitterCell& c = m_cells[i];
        // Fractional births carry over: a cell rate of 30 with a view rate of 1 adds 0.5 per 1/60
        // s tick, so one particle is born every second tick.
        m_birthDebt[size_t(i)] += c.birthRate * m_birthRate * seconds;
        while (m_birthDebt[size_t(i)] >= 1.0) {
            m_birthDebt[size_t(i)] -= 1.0;
            const double life = c.lifetime + sym(m_rng) * c.lifetimeRange;
            const double age = unit(m_rng) * seconds;
            // A discarded birth still uses up its unit of debt.
            if (life <= 0 || age >= life)
                continue;
            const double speed = c.velocity + sym(m_rng) * c.velocityRange;
            const double angle = c.emissionLongitude + sym(m_rng) * c.emissionRange / 2;
            Particle p{i, emissionPoint(), QPointF(std::cos(angle), std::sin(angle)) * speed, age, life};
            // The newborn is moved on by its random age, as if it had been born that long ago
            // within the step.
            p.position += p.velocity * age + QPointF(c.xAcceleration, c.yAcceleration) * (age * age / 2);
            p.velocity += QPointF(c.xAcceleration, c.yAcceleration) * age;
            m_particles.push_back(p);
        }
    }
    update();
}

const QImage& UIEmitterView::sprite(int cell)
{
    // A null image marks a sprite that is not built yet. Only setEmitterCells clears the cache.
    QImage& cached = m_sprites[size_t(cell)];
    if (!cached.isNull())
        return cached;
    const UIEmitterCell& c = m_cells[cell];
    const double scale = UIScreen::scale();
    QImage image = c.contents.isNull() ? QImage() : c.contents.toImage(scale).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        // No image: a small soft dot.
        image = QImage(QSize(int(4 * scale), int(4 * scale)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
    }
    // The cell colour multiplies every pixel, alpha included.
    const double r = c.color.redF(), g = c.color.greenF(), b = c.color.blueF(), a = c.color.alphaF();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            // Each colour channel is scaled by colour times alpha and alpha by alpha, so the
            // pixels stay premultiplied. White tinted with half-transparent red gives (127, 0, 0,
            // 127).
            line[x] = qRgba(int(qRed(px) * r * a), int(qGreen(px) * g * a), int(qBlue(px) * b * a), int(qAlpha(px) * a));
        }
    }
    image.setDevicePixelRatio(scale);
    cached = image;
    return cached;
}

void UIEmitterView::drawRect(QPainter& painter, const QRectF&)
{
    if (m_particles.empty())
        return;
    // save and restore keep the additive composition mode from reaching other drawing.
    painter.save();
    if (m_renderMode == UIEmitterRenderMode::Additive)
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Particle& p : m_particles) {
        const QImage& img = sprite(p.cell);
        const double s = m_cells[p.cell].scale;
        const QSizeF size = QSizeF(img.size()) / img.devicePixelRatio() * s;
        painter.drawImage(QRectF(p.position - QPointF(size.width() / 2, size.height() / 2), size), img);
    }
    painter.restore();
}

} // namespace platform
