/*
 * Draws and drives a horizontal slider. setValue keeps the value inside the limits, and both limit
 * setters call it again after putting the limits back in order. Drawing and touch handling use the
 * same geometry (trackRectForBounds and thumbRectForBounds), so the thumb is grabbed where it is
 * drawn. A touch tracks only if it starts near the thumb. Each move turns the thumb's left edge
 * back into a value through valueForX, and value-changed goes out on every move or once at the
 * end, depending on m_continuous.
 */
#include "platform/ui/UISlider.h"

#include "platform/ui/UIGestureRecognizer.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

UISlider::UISlider(const QRectF& frame) : UIControl(frame) {}

void UISlider::setValue(double value, bool animated)
{
    Q_UNUSED(animated);
    // std::clamp needs the low bound not above the high one, so the high bound is raised to m_min
    // when the limits are equal or inverted.
    m_value = std::clamp(value, m_min, std::max(m_min, m_max));
    update();
}

void UISlider::setMinimumValue(double value)
{
    m_min = value;
    // Raising the minimum past the maximum drags the maximum along, so the limits stay ordered;
    // setValue then pulls the old value back inside them.
    if (m_max < m_min)
        m_max = m_min;
    setValue(m_value);
}

void UISlider::setMaximumValue(double value)
{
    m_max = value;
    // The mirror of setMinimumValue: lowering the maximum below the minimum drags the minimum down
    // with it before the value is re-clamped.
    if (m_min > m_max)
        m_min = m_max;
    setValue(m_value);
}

void UISlider::setMinimumTrackTintColor(const QColor& color)
{
    m_minTint = color;
    update();
}

void UISlider::setMaximumTrackTintColor(const QColor& color)
{
    m_maxTint = color;
    update();
}

void UISlider::setThumbTintColor(const QColor& color)
{
    m_thumbTint = color;
    update();
}

void UISlider::setThumbImage(const UIImage& image, UIControlState state)
{
    m_thumbImages.insert(state, image);
    update();
}

UIImage UISlider::thumbImageForState(UIControlState state) const
{
    // A state without its own image uses the Normal one; with neither, the result is a null image
    // and drawRect paints the default disc.
    return m_thumbImages.value(state, m_thumbImages.value(UIControlStateNormal));
}

void UISlider::setMinimumTrackImage(const UIImage& image, UIControlState state)
{
    m_minTrackImages.insert(state, image);
    update();
}

void UISlider::setMaximumTrackImage(const UIImage& image, UIControlState state)
{
    m_maxTrackImages.insert(state, image);
    update();
}

QSizeF UISlider::thumbSize() const
{
    const UIImage image = thumbImageForState(state());
    // With no thumb image the thumb is 28 by 28 points; an image sets both the drawn and the
    // hit-tested size.
    return image.isNull() ? QSizeF(28, 28) : image.size();
}

QSizeF UISlider::sizeThatFits(const QSizeF& size) const
{
    // A width of 0 or less becomes 118; the height is at least 31, or the thumb's height if that
    // is taller.
    return QSizeF(size.width() > 0 ? size.width() : 118, std::max(31.0, thumbSize().height()));
}

QRectF UISlider::trackRectForBounds(const QRectF& bounds) const
{
    const double inset = 2;
    // The track is a 2-point bar centred vertically and inset 2 on each side; bounds 118 wide give
    // a track from x 2 that is 114 wide.
    return QRectF(bounds.left() + inset, bounds.center().y() - 1, std::max(0.0, bounds.width() - 2 * inset), 2);
}

QRectF UISlider::thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect, double value) const
{
    Q_UNUSED(bounds);
    const QSizeF t = thumbSize();
    const double span = m_max - m_min;
    const double fraction = span > 0 ? (value - m_min) / span : 0;
    // The thumb overhangs each end of the track by 2, so it travels the track width minus its own
    // width plus 4. With the 114-wide track and a 28 thumb, travel is 90; value 0.5 of 0..1 puts
    // the thumb's left edge at 0 + 45 = 45 and its centre at 59. A zero span pins the thumb to the
    // left.
    const double travel = std::max(0.0, trackRect.width() - t.width() + 4);
    const double x = trackRect.left() - 2 + travel * fraction;
    return QRectF(x, trackRect.center().y() - t.height() / 2, t.width(), t.height());
}

double UISlider::valueForX(double x) const
{
    const QRectF track = trackRectForBounds(bounds());
    const QSizeF t = thumbSize();
    const double travel = std::max(1.0, track.width() - t.width() + 4);
    // The inverse of thumbRectForBounds, where x is a thumb left edge. Travel is at least 1, so a
    // tiny track never divides by zero, and the clamp makes a drag past either end give the limit.
    const double fraction = std::clamp((x - (track.left() - 2)) / travel, 0.0, 1.0);
    return m_min + fraction * (m_max - m_min);
}

void UISlider::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF track = trackRectForBounds(rect);
    const QRectF thumb = thumbRectForBounds(rect, track, m_value);
    // The track splits at the thumb centre. The left part uses the minimum tint, or the view's
    // tintColor when that is unset; the right part uses the maximum tint.
    const double split = thumb.center().x();
    const QColor minColor = m_minTint.isValid() ? m_minTint : tintColor();
    // Track images are looked up for the Normal state only, whatever state the control is in.
    const UIImage minImage = m_minTrackImages.value(UIControlStateNormal);
    const UIImage maxImage = m_maxTrackImages.value(UIControlStateNormal);
    const QRectF left(track.left(), track.top(), std::max(0.0, split - track.left()), track.height());
    const QRectF right(split, track.top(), std::max(0.0, track.right() - split), track.height());
    if (!minImage.isNull())
        minImage.drawInRect(painter, QRectF(left.left(), rect.center().y() - minImage.size().height() / 2, left.width(), minImage.size().height()));
    else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(minColor);
        painter.drawRoundedRect(left, 1, 1);
    }
    if (!maxImage.isNull())
        maxImage.drawInRect(painter, QRectF(right.left(), rect.center().y() - maxImage.size().height() / 2, right.width(), maxImage.size().height()));
    else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_maxTint);
        painter.drawRoundedRect(right, 1, 1);
    }
    const UIImage thumbImage = thumbImageForState(state());
    if (!thumbImage.isNull()) {
        thumbImage.drawInRect(painter, thumb);
        return;
    }
    // A white disc with a soft edge.
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 18));
        painter.drawEllipse(thumb.adjusted(-i * 0.5, -i * 0.5 + 1, i * 0.5, i * 0.5 + 1));
    }
    painter.setBrush(m_thumbTint);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.drawEllipse(thumb);
}

bool UISlider::beginTrackingWithTouch(const UITouch& touch)
{
    const QPointF p = touch.locationInView(this);
    // Tracking starts only for a touch inside the thumb rect grown by 10 points on every side; any
    // other touch is refused.
    const QRectF thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), m_value).adjusted(-10, -10, 10, 10);
    if (!thumb.contains(p))
        return false;
    // Storing the finger's distance from the thumb centre keeps the thumb from jumping under the
    // finger. m_valueAtBegin lets a non-continuous slider tell at the end whether anything
    // changed.
    m_grabOffset = p.x() - thumbRectForBounds(bounds(), trackRectForBounds(bounds()), m_value).center().x();
    m_valueAtBegin = m_value;
    return true;
}

bool UISlider::continueTrackingWithTouch(const UITouch& touch)
{
    const QRectF track = trackRectForBounds(bounds());
    // Turns the finger position into the thumb's left edge while keeping the grab offset. With the
    // finger at 70, an offset of 11 and a thumb 28 wide, the edge is 45, which with travel 90 is
    // value 0.5.
    const double x = touch.locationInView(this).x() - m_grabOffset - thumbSize().width() / 2 + 0;
    const double value = valueForX(x + 0);
    Q_UNUSED(track);
    // A move that leaves the value unchanged redraws nothing and sends nothing.
    if (value != m_value) {
        m_value = value;
        update();
        if (m_continuous)
            sendActionsForControlEvents(UIControlEventValueChanged);
    }
    return true;
}

void UISlider::endTrackingWithTouch(const UITouch& touch)
{
    // Applies the lift-off position first. Then a non-continuous slider sends its single
    // value-changed, but only if the value differs from where the drag began.
    continueTrackingWithTouch(touch);
    if (!m_continuous && m_value != m_valueAtBegin)
        sendActionsForControlEvents(UIControlEventValueChanged);
}

bool UISlider::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    // Only pan and swipe recognizers attached to other views are refused, and only when they start
    // near the thumb or while the slider is already tracking; every other case goes to UIControl.
    if (recognizer->view() != this
        && (dynamic_cast<UIPanGestureRecognizer*>(recognizer) || dynamic_cast<UISwipeGestureRecognizer*>(recognizer))) {
        const QRectF thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), m_value).adjusted(-10, -10, 10, 10);
        const QPointF start = recognizer->locationInView(this);
        if (thumb.contains(start) || isTracking())
            return false;
    }
    return UIControl::gestureRecognizerShouldBegin(recognizer);
}

} // namespace platform
