/*
 * Builds the switch from two subviews that take no touches, a rounded track and a shadowed thumb,
 * and changes only their colours and the thumb's frame. updateLook derives the whole look from
 * m_on. While tracking, the thumb follows the finger directly, and endTrackingWithTouch decides
 * the new state, sending value-changed only when that state changes.
 */
#include "platform/ui/UISwitch.h"

#include "platform/ui/UIColor.h"

#include <QLineF>

namespace platform {

// The passed frame supplies only the position; the switch starts at 51 by 31 points.
UISwitch::UISwitch(const QRectF& frame) : UIControl(QRectF(frame.topLeft(), QSizeF(kWidth, kHeight)))
{
    auto* track = new UIView(QRectF(0, 0, kWidth, kHeight));
    track->setUserInteractionEnabled(false);
    track->setCornerRadius(kHeight / 2);
    track->setBorderWidth(1.5);
    track->setBorderColor(QColor(229, 229, 234));
    addSubview(track);
    m_track = track;
    auto* thumb = new UIView(thumbFrame(false));
    thumb->setUserInteractionEnabled(false);
    thumb->setCornerRadius((kHeight - 4) / 2);
    thumb->setBackgroundColor(m_thumbTint);
    thumb->setShadowOpacity(0.25);
    thumb->setShadowRadius(2);
    thumb->setShadowOffset(QPointF(0, 2));
    addSubview(thumb);
    m_thumb = thumb;
    updateLook(false);
}

QSizeF UISwitch::sizeThatFits(const QSizeF&) const
{
    return QSizeF(kWidth, kHeight);
}

QRectF UISwitch::thumbFrame(bool on) const
{
    const double d = kHeight - 4;
    // The thumb is 27 points square and inset 2: x is 2 when off and 51 - 2 - 27 = 22 when on.
    return QRectF(on ? kWidth - 2 - d : 2, 2, d, d);
}

void UISwitch::layoutSubviews()
{
    UIControl::layoutSubviews();
    // While a finger is dragging the thumb, a layout pass leaves the thumb where the finger put
    // it.
    if (!isTracking())
        updateLook(false);
}

void UISwitch::setOn(bool on, bool animated)
{
    if (on == m_on)
        return;
    m_on = on;
    updateLook(animated);
}

void UISwitch::setOnTintColor(const QColor& color)
{
    m_onTint = color;
    updateLook(false);
}

void UISwitch::setThumbTintColor(const QColor& color)
{
    m_thumbTint = color;
    if (m_thumb)
        m_thumb->setBackgroundColor(color);
}

void UISwitch::stateDidChange()
{
    // A disabled switch is drawn at half opacity.
    setAlpha(isEnabled() ? 1.0 : 0.5);
}

void UISwitch::updateLook(bool animated)
{
    if (!m_track || !m_thumb)
        return;
    const QColor onColor = m_onTint.isValid() ? m_onTint : UIColor::systemGreenColor();
    auto apply = [this, onColor] {
        m_track->setBackgroundColor(m_on ? onColor : QColor(255, 255, 255));
        m_thumb->setFrame(thumbFrame(m_on));
    };
    // The border colour changes at once; the track fill and the thumb position animate when asked
    // to.
    m_track->setBorderColor(m_on ? onColor : QColor(229, 229, 234));
    if (animated)
        UIView::animateWithDuration(0.25, apply);
    else
        UIView::performWithoutAnimation(apply);
}

bool UISwitch::beginTrackingWithTouch(const UITouch& touch)
{
    m_startX = touch.locationInView(this).x();
    m_dragged = false;
    return true;
}

bool UISwitch::continueTrackingWithTouch(const UITouch& touch)
{
    const double x = touch.locationInView(this).x();
    // Movement of more than 4 points turns a tap into a drag. From then on the thumb is centred
    // under the finger, with its left edge kept between 2 and 22.
    if (std::abs(x - m_startX) > 4)
        m_dragged = true;
    if (m_dragged && m_thumb) {
        const double d = kHeight - 4;
        const double left = std::clamp(x - d / 2, 2.0, kWidth - 2 - d);
        UIView::performWithoutAnimation([&] { m_thumb->setFrame(QRectF(left, 2, d, d)); });
    }
    return true;
}

void UISwitch::endTrackingWithTouch(const UITouch& touch)
{
    bool on = !m_on;
    // A tap toggles the switch; a drag decides by whether the finger ends right of the middle,
    // 25.5.
    if (m_dragged)
        on = touch.locationInView(this).x() > kWidth / 2;
    if (on != m_on) {
        m_on = on;
        updateLook(true);
        sendActionsForControlEvents(UIControlEventValueChanged);
    } else {
        // Even with the state unchanged, the thumb animates back from wherever the drag left it.
        updateLook(true);
    }
}

void UISwitch::cancelTracking()
{
    // A cancelled touch returns the thumb to the place that matches the current state.
    updateLook(true);
}

} // namespace platform
