/*
 * Draws a slider as a rounded control with a minus key on the left, a plus key on the right and a
 * bar between them. The bar is either one continuous bar or a row of segments, one per step.
 * Programmatic setters clamp the value into the minimum–maximum range and only repaint. Taps
 * change the value by one step on a key, or jump to the tapped point on the bar, and only changes
 * made by taps call the action. The key and bar rectangles all derive from the widget's height, so
 * hit-testing and painting agree.
 */
#include "platform/watchkit/WKInterfaceSlider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kBarHeight = 6;
constexpr double kBarGap = 2;
// Finer steps than this are drawn as one bar: the segments would be thinner than a pixel.
constexpr int kMaxSegments = 20;
} // namespace

WKInterfaceSlider::WKInterfaceSlider(QWidget* parent) : WKInterfaceControl(parent) {}

void WKInterfaceSlider::setValue(float value)
{
    // The bounds are ordered before clamping, because std::clamp requires low ≤ high.
    value = std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
    if (m_value == value)
        return;
    m_value = value;
    contentChanged(false);
}

void WKInterfaceSlider::setMinimum(float minimum)
{
    m_min = minimum;
    // Raising the minimum past the maximum drags the maximum along, so the range never inverts.
    // For example, with a range of 0–10 and a value of 8, setMinimum(12) makes the range 12–12 and
    // the value 12.
    if (m_max < m_min)
        m_max = m_min;
    m_value = std::clamp(m_value, m_min, m_max);
    contentChanged(false);
}

void WKInterfaceSlider::setMaximum(float maximum)
{
    m_max = maximum;
    // With a range of 0–10 and a value of 8, setMaximum(5) clamps the value to 5, and
    // setMaximum(−3) moves the minimum to −3 as well.
    if (m_min > m_max)
        m_min = m_max;
    m_value = std::clamp(m_value, m_min, m_max);
    contentChanged(false);
}

void WKInterfaceSlider::setNumberOfSteps(int steps)
{
    // At least one step is kept, so the segment arithmetic in paintEvent never divides by zero.
    m_steps = std::max(1, steps);
    contentChanged(false);
}

void WKInterfaceSlider::setContinuous(bool continuous)
{
    m_continuous = continuous;
    contentChanged(false);
}

void WKInterfaceSlider::setColor(const QColor& color)
{
    m_color = color.isValid() ? color : defaultColor();
    contentChanged(false);
}

QRectF WKInterfaceSlider::decrementRect() const
{
    // Each key is a square as tall as the slider. The bar takes the width between the keys and is
    // centred vertically. For example, a slider 136 wide and 40 tall gives a bar starting at x 40
    // that is 56 wide.
    return QRectF(0, 0, height(), height());
}

QRectF WKInterfaceSlider::incrementRect() const
{
    return QRectF(width() - height(), 0, height(), height());
}

QRectF WKInterfaceSlider::barRect() const
{
    const double left = height();
    const double w = std::max(0.0, width() - 2.0 * height());
    return QRectF(left, (height() - kBarHeight) / 2, w, kBarHeight);
}

QSizeF WKInterfaceSlider::sizeThatFits(const QSizeF& available) const
{
    // The width is at least three heights, so both square keys and a bar as wide as a key fit.
    // Otherwise the slider takes all the width it is offered.
    return QSizeF(std::max(3 * kHeight, available.width()), kHeight);
}

void WKInterfaceSlider::changeByTap(float value)
{
    value = std::clamp(value, m_min, m_max);
    // A tap that lands on the current value, such as a minus tap at the minimum, does not call the
    // action.
    if (value == m_value)
        return;
    m_value = value;
    update();
    if (m_action) {
        Action action = m_action;
        action(m_value);
    }
}

bool WKInterfaceSlider::tapAt(const QPointF& point)
{
    if (!isEnabled() || !QRectF(rect()).contains(point))
        return false;
    if (decrementRect().contains(point)) {
        changeByTap(m_value - stepSize());
    } else if (incrementRect().contains(point)) {
        changeByTap(m_value + stepSize());
    } else {
        const QRectF bar = barRect();
        // For example, in a 0–10 continuous slider, a tap a quarter of the way along the bar gives
        // 2.5. In stepped mode the fraction is rounded to a whole number of steps, so with 4 steps
        // a fraction of 0.3 snaps to step 1.
        const double fraction = bar.width() > 0 ? std::clamp((point.x() - bar.left()) / bar.width(), 0.0, 1.0) : 0.0;
        if (m_continuous)
            changeByTap(m_min + float(fraction) * (m_max - m_min));
        else
            changeByTap(m_min + float(std::lround(fraction * m_steps)) * stepSize());
    }
    // Any tap inside an enabled slider counts as taken, even when the value did not change.
    return true;
}

void WKInterfaceSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPainterPath shape = beginControlPaint(painter);
    painter.fillPath(shape, defaultBackgroundColor());
    paintPressedVeil(painter, shape);

    // The keys.
    painter.setPen(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF dec = decrementRect();
    const QRectF inc = incrementRect();
    const double arm = 5;
    painter.drawLine(QPointF(dec.center().x() - arm, dec.center().y()), QPointF(dec.center().x() + arm, dec.center().y()));
    painter.drawLine(QPointF(inc.center().x() - arm, inc.center().y()), QPointF(inc.center().x() + arm, inc.center().y()));
    painter.drawLine(QPointF(inc.center().x(), inc.center().y() - arm), QPointF(inc.center().x(), inc.center().y() + arm));

    // The bar.
    const QRectF bar = barRect();
    const double range = m_max - m_min;
    // An empty range (minimum equal to maximum) draws the bar as empty.
    const double fraction = range > 0 ? std::clamp((m_value - m_min) / range, 0.0, 1.0) : 0.0;
    const QColor empty(0x5a, 0x5a, 0x5e);
    painter.setPen(Qt::NoPen);
    if (m_continuous || m_steps > kMaxSegments) {
        painter.setBrush(empty);
        painter.drawRoundedRect(bar, kBarHeight / 2, kBarHeight / 2);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(bar.topLeft(), QSizeF(bar.width() * fraction, bar.height())), kBarHeight / 2,
                                kBarHeight / 2);
        return;
    }
    const int filled = int(std::lround(fraction * m_steps));
    // For example, 4 steps on a 56-point bar leave (56 − 3×2) / 4 = 12.5 points per segment. The
    // filled count uses the same rounding as a stepped tap.
    const double segment = (bar.width() - kBarGap * (m_steps - 1)) / m_steps;
    for (int i = 0; i < m_steps; ++i) {
        painter.setBrush(i < filled ? m_color : empty);
        painter.drawRoundedRect(QRectF(bar.left() + i * (segment + kBarGap), bar.top(), segment, bar.height()), 1.5, 1.5);
    }
}

} // namespace platform
