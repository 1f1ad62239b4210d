/*
 * Keeps a value as an angle on a 270-degree arc and draws it. Touch tracking turns the finger's
 * direction into AbsoluteAngle, in degrees clockwise from 3 o'clock since screen y grows downward.
 * valueFromAngle maps that onto the arc as RelativeAngle and a value, and each move sends
 * value-changed. Setting the value from code goes the other way, through angleFromValue. Drawing
 * caches the arc path and a flattened gradient image for the built size and rebuilds them only
 * when the frame's size changes. On every paint it masks the gradient to the filled part of the
 * arc.
 */
#include "controls/EFCircularSlider.h"

#include "core/PDUIStyleDefine.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGradientView.h"
#include "platform/ui/UIScreen.h"

#include <QPainter>

#include <cmath>
#include <numbers>

using namespace platform;

namespace {
constexpr int kArcDegrees = 270;

// The arc starts straight down and runs clockwise on screen through 9 and 12 o'clock to
// 3 o'clock; Qt counts angles anticlockwise from 3 o'clock, so the sweep is negative.
QPainterPath arcPath(const QPointF& centre, double radius, double degrees)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // arcMoveTo puts the pen on the arc's start without a line from the origin, so the path holds
    // the arc alone.
    path.arcMoveTo(box, 270);
    path.arcTo(box, 270, -degrees);
    return path;
}
} // namespace

EFCircularSlider::EFCircularSlider(const QRectF& frame) : UIControl(frame)
{
    // Defaults come first because frameChanged needs the line width for the radius and the value
    // for the angle.
    applyDefaults();
    frameChanged();
}

void EFCircularSlider::applyDefaults()
{
    m_minimumValue = 0;
    m_maximumValue = 100;
    m_currentValue = 0;
    m_lineWidth = 8;
    m_filledColor = UIColor::redColor();
    m_unfilledColor = UIColor::blackColor();
    m_handleColor = m_filledColor;
    m_handleType = 4;
    m_handleDiameter = 8;
    m_labelFont = UIFont::systemFontOfSize(10);
    m_labelColor = UIColor::redColor();
    m_snapToLabels = false;
    setBackgroundColor(UIColor::clearColor());
}

void EFCircularSlider::frameChanged()
{
    const QSizeF size = frame().size();
    angleFromValue();
    // m_lineWidth is an int, so its half is integer division. With height 200 and width 8 the
    // radius is 100 - 4 - 10 = 86, and a width of 9 also takes off 4.
    m_radius = size.height() / 2 - (m_lineWidth / 2) - 10;
    m_circleCenterPoint = QPointF(size.width() / 2, size.height() / 2);
}

void EFCircularSlider::boundsSizeDidChange(const QSizeF& oldSize)
{
    UIControl::boundsSizeDidChange(oldSize);
    frameChanged();
}

void EFCircularSlider::setCurrentValue(float value)
{
    if (value > m_maximumValue)
        value = m_maximumValue;
    if (value < m_minimumValue)
        value = m_minimumValue;
    m_currentValue = value;
    angleFromValue();
    setNeedsLayout();
    setNeedsDisplay();
}

void EFCircularSlider::setLineWidth(int width)
{
    m_lineWidth = width;
    update();
}

void EFCircularSlider::setUnfilledColor(const QColor& color)
{
    m_unfilledColor = color;
    update();
}

void EFCircularSlider::setInnerMarkingLabels(const QStringList& labels)
{
    m_labelsEvenSpacing = labels;
    setNeedsDisplay();
}

float EFCircularSlider::angleFromValue()
{
    // A range whose top is 0 has no angle to give; leave the arc empty instead of dividing by it.
    if (m_maximumValue == 0) {
        m_relativeAngle = 0;
        return 0;
    }
    // Only the maximum scales the angle: value 50 of 100 gives 50 * 270 / 100 = 135 degrees.
    // Fractions are cut toward zero, and a NaN or infinite result leaves 0.
    const float degrees = m_currentValue * float(kArcDegrees) / m_maximumValue;
    m_relativeAngle = std::isfinite(degrees) ? int(std::trunc(degrees)) : 0;
    return float(m_relativeAngle);
}

float EFCircularSlider::valueFromAngle()
{
    // Directions past 90 (straight down) map onto the arc: 180 (9 o'clock) gives 90 and 270 (12
    // o'clock) gives 180. From 0 to 90 is the open quarter, where the angle jumps to 0 or 270 by
    // which half of the range the value was in.
    if (m_absoluteAngle > 90)
        m_relativeAngle = m_absoluteAngle - 90;
    else
        m_relativeAngle = m_currentValue < (m_maximumValue + m_minimumValue) / 2 ? 0 : kArcDegrees;
    m_fixedAngle = m_relativeAngle;
    // With a range of 0 to 100, 135 degrees gives 135 * 100 / 270 = 50.
    return float(m_relativeAngle) * (m_maximumValue - m_minimumValue) / float(kArcDegrees);
}

bool EFCircularSlider::beginTrackingWithTouch(const UITouch& touch)
{
    Q_UNUSED(touch);
    return true;
}

void EFCircularSlider::moveHandle(const QPointF& location)
{
    const QPointF d = location - m_circleCenterPoint;
    // A touch closer to the centre than the stored radius less two line widths moves nothing.
    if (std::hypot(d.x(), d.y()) <= m_radius - 2 * m_lineWidth)
        return;
    const QSizeF size = frame().size();
    const double dx = location.x() - size.width() / 2;
    const double dy = location.y() - size.height() / 2;
    const float r = float(std::sqrt(dx * dx + dy * dy));
    // The very centre has no direction (reachable only on a ring thinner than its line).
    if (r == 0)
        return;
    // atan2 gives -180 to 180 with y downward. Adding 360 to negatives gives 0 to 360 clockwise
    // from 3 o'clock, so straight up is -90, stored as 270.
    float degrees = float(std::atan2(dy / r, dx / r) * 180.0 / std::numbers::pi);
    if (degrees < 0)
        degrees += 360;
    m_absoluteAngle = int(std::floor(degrees));
    m_currentValue = valueFromAngle();
    setNeedsDisplay();
}

bool EFCircularSlider::continueTrackingWithTouch(const UITouch& touch)
{
    moveHandle(touch.locationInView(this));
    // Sent after every move, including moves that moveHandle ignored.
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

void EFCircularSlider::endTrackingWithTouch(const UITouch& touch)
{
    Q_UNUSED(touch);
    // Only with snapping on and labels set: the value is taken again from the last direction and
    // redrawn.
    if (m_snapToLabels && !m_labelsEvenSpacing.isEmpty()) {
        m_currentValue = valueFromAngle();
        setNeedsDisplay();
    }
}

void EFCircularSlider::rebuildDrawing(const QSizeF& size)
{
    // Counting builds shows whether a redraw at the same size reused the cached path and image.
    ++m_buildCount;
    const double w = size.width();
    const double h = size.height();
    m_radius = h / 2 - (m_lineWidth / 2) - 1;
    m_fullpath = arcPath(QPointF(w / 2, h / 2), m_radius, kArcDegrees);

    // The three gradient layers, flattened once per size: the ring only reveals them.
    const double dpr = std::max(1.0, UIScreen::scale());
    // Sized in device pixels and at least 1 by 1: 200 points at scale 2 gives 400 pixels. The
    // pixel ratio keeps drawing into the image in points.
    QImage image(QSize(std::max(1, int(std::ceil(w * dpr))), std::max(1, int(std::ceil(h * dpr)))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        auto hex = [](const char* text) { return PDUIStyleDefine::colorFromHexRGB(QString::fromLatin1(text)); };
        auto hexa = [](const char* text) { return PDUIStyleDefine::colorFromHexRGBA(QString::fromLatin1(text)); };
        const QRectF first(0, 0, w, h);
        p.fillRect(first, UIGradientView::brush({hex("0x72a8ef"), hex("0xcacaf5"), hex("0xae98e7")}, {0, 0.5, 1},
                                                QPointF(0, 1), QPointF(1, 0), first));
        const QRectF second(0, 0, 0.7 * w, h);
        p.fillRect(second, UIGradientView::brush({hexa("0x72a8efff"), hexa("0xcacaf500")}, {0.2, 1}, QPointF(0.5, 1),
                                                 QPointF(0.5, 0), second));
        // Two colours on three stops: the colours take the first two stops.
        const QRectF third(0, 0, w, 0.7 * h);
        p.fillRect(third, UIGradientView::brush({hexa("0xae98e7ff"), hexa("0xcacaf500")}, {0.1, 0.7, 1}, QPointF(1, 0.5),
                                                QPointF(0, 0.5), third));
    }
    m_gradient = image;
    m_orgSizeW = float(w);
    m_orgSizeH = float(h);
}

void EFCircularSlider::drawRect(QPainter& painter, const QRectF& rect)
{
    UIControl::drawRect(painter, rect);
    const QSizeF size = frame().size();
    // The built size starts at -1, so the first paint always builds.
    if (float(size.width()) != m_orgSizeW || float(size.height()) != m_orgSizeH)
        rebuildDrawing(size);
    // 135 degrees fills 0.5 of the ring.
    m_strokeEnd = double(m_relativeAngle) / kArcDegrees;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The track.
    painter.setPen(QPen(m_unfilledColor, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_fullpath);
    // The gradient, cut to the ring from its start up to the value.
    if (m_relativeAngle > 0 && !m_gradient.isNull()) {
        const double degrees = std::min<double>(m_relativeAngle, kArcDegrees);
        QImage layer(m_gradient.size(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(m_gradient.devicePixelRatio());
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(Qt::black, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(arcPath(QPointF(size.width() / 2, size.height() / 2), m_radius, degrees));
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.drawImage(QPointF(0, 0), m_gradient);
        }
        painter.drawImage(QPointF(0, 0), layer);
    }
    painter.restore();
}
