/*
 * Stores target-actions with increasing ids and dispatches them by event bitmask. It turns touch
 * callbacks into highlight changes, tracking-hook calls and control events. State setters call
 * stateDidChange only on a real change. Each dispatch and each hook may delete the control, so the
 * touch handlers recheck a guarded self pointer before touching members again.
 */
#include "platform/ui/UIControl.h"

#include "platform/ui/UIGestureRecognizer.h"

namespace platform {

UIControl::UIControl(const QRectF& frame) : UIView(frame) {}

uint64_t UIControl::addTarget(Action action, UIControlEvents events, QObject* context)
{
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    const uint64_t id = m_nextId++;
    // hasContext separates "no context given" from "context destroyed", since both leave the
    // guarded pointer null.
    m_targets.push_back(Target{id, std::move(action), events, QPointer<QObject>(context), context != nullptr});
    return id;
}

void UIControl::removeTarget(uint64_t id)
{
    // An unknown id removes nothing.
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(), [id](const Target& t) { return t.id == id; }),
                    m_targets.end());
}

void UIControl::removeAllTargets()
{
    m_targets.clear();
}

bool UIControl::hasActionsForControlEvents(UIControlEvents events) const
{
    for (const Target& t : m_targets)
        if ((t.events & events) && (!t.hasContext || t.context))
            return true;
    return false;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events)
{
    QPointer<UIControl> self(this);
    // Dispatch runs over a copy, so actions may add or remove targets meanwhile. Targets whose
    // context has died stay stored but are skipped.
    const auto targets = m_targets;
    for (const Target& t : targets) {
        if (!self)
            return;
        if (!(t.events & events) || (t.hasContext && !t.context) || !t.action)
            continue;
        t.action(this);
    }
}

UIControlState UIControl::state() const
{
    // Bits combine: a disabled, selected control reports Disabled|Selected, 6.
    UIControlState s = UIControlStateNormal;
    if (m_highlighted)
        s |= UIControlStateHighlighted;
    if (!m_enabled)
        s |= UIControlStateDisabled;
    if (m_selected)
        s |= UIControlStateSelected;
    return s;
}

void UIControl::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Disabling clears highlight and tracking directly, so only one stateDidChange follows.
    if (!enabled) {
        m_highlighted = false;
        m_tracking = false;
    }
    stateDidChange();
}

void UIControl::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

bool UIControl::beginTrackingWithTouch(const UITouch&)
{
    return true;
}

bool UIControl::continueTrackingWithTouch(const UITouch&)
{
    return true;
}

void UIControl::endTrackingWithTouch(const UITouch&) {}
void UIControl::cancelTracking() {}

void UIControl::touchesBegan(const UITouch& touch)
{
    if (!m_enabled)
        return;
    QPointer<UIControl> self(this);
    m_touchInside = true;
    m_tracking = beginTrackingWithTouch(touch);
    setHighlighted(true);
    // A repeated tap sends TouchDown and TouchDownRepeat together in one dispatch.
    sendActionsForControlEvents(touch.tapCount() > 1 ? (UIControlEventTouchDown | UIControlEventTouchDownRepeat)
                                                     : UIControlEventTouchDown);
    Q_UNUSED(self);
}

void UIControl::touchesMoved(const UITouch& touch)
{
    if (!m_enabled)
        return;
    QPointer<UIControl> self(this);
    const bool inside = pointInside(touch.locationInView(this));
    const bool wasInside = m_touchInside;
    m_touchInside = inside;
    // Once a hook returns false, tracking stops for the rest of this touch and is not asked again.
    if (m_tracking)
        m_tracking = continueTrackingWithTouch(touch);
    if (!self)
        return;
    setHighlighted(inside);
    // Enter or exit is sent only when the touch crosses the bounds, and before that move's
    // drag-inside or drag-outside event.
    if (inside != wasInside)
        sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
    if (self)
        sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouch& touch)
{
    if (!m_enabled)
        return;
    QPointer<UIControl> self(this);
    const bool inside = pointInside(touch.locationInView(this));
    m_touchInside = inside;
    if (m_tracking)
        endTrackingWithTouch(touch);
    if (!self)
        return;
    // Tracking and highlight are cleared before the touch-up event, so actions see the settled
    // state.
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouch& touch)
{
    Q_UNUSED(touch);
    if (!m_enabled)
        return;
    QPointer<UIControl> self(this);
    if (m_tracking)
        cancelTracking();
    if (!self)
        return;
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

bool UIControl::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    // A single tap on a control belongs to the control, not to a tap recogniser around it.
    if (recognizer->view() != this)
        if (auto* tap = dynamic_cast<UITapGestureRecognizer*>(recognizer); tap && tap->numberOfTapsRequired() == 1)
            return false;
    return UIView::gestureRecognizerShouldBegin(recognizer);
}

} // namespace platform
