#pragma once
// Base of buttons, switches, sliders, page controls and text fields: a state (enabled,
// selected, highlighted) and target-actions for control events. A touch that begins in an
// enabled control is tracked by it: touch down highlights it; leaving and re-entering its
// bounds sends the drag events; lifting the finger inside sends touch-up-inside, outside
// touch-up-outside. A control keeps single-tap recognisers of its ancestors from taking its
// taps, as on the platform.

#include "platform/ui/UIView.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

using UIControlEvents = uint32_t;
enum : uint32_t {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

using UIControlState = uint32_t;
enum : uint32_t {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum class UIControlContentHorizontalAlignment { Center, Left, Right, Fill };
enum class UIControlContentVerticalAlignment { Center, Top, Bottom, Fill };

class UIControl : public UIView {
    Q_OBJECT

public:
    using Action = std::function<void(UIControl* sender)>;

    explicit UIControl(const QRectF& frame = QRectF());

    // An action with a context object runs only while that object lives. Returns an id for
    // removeTarget.
    uint64_t addTarget(Action action, UIControlEvents events, QObject* context = nullptr);
    void removeTarget(uint64_t id);
    void removeAllTargets();
    bool hasActionsForControlEvents(UIControlEvents events) const;
    void sendActionsForControlEvents(UIControlEvents events);

    UIControlState state() const;
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_hAlign; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { m_hAlign = a; setNeedsLayout(); }
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return m_vAlign; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a) { m_vAlign = a; setNeedsLayout(); }

    void touchesBegan(const UITouch& touch) override;
    void touchesMoved(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;

protected:
    // Subclass tracking hooks; returning false from begin/continue stops the tracking.
    virtual bool beginTrackingWithTouch(const UITouch& touch);
    virtual bool continueTrackingWithTouch(const UITouch& touch);
    virtual void endTrackingWithTouch(const UITouch& touch);
    virtual void cancelTracking();
    // Called after enabled, selected or highlighted changed.
    virtual void stateDidChange() { update(); }

private:
    struct Target {
        uint64_t id;
        Action action;
        UIControlEvents events;
        QPointer<QObject> context;
        bool hasContext;
    };
    std::vector<Target> m_targets;
    uint64_t m_nextId = 1;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    UIControlContentHorizontalAlignment m_hAlign = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment m_vAlign = UIControlContentVerticalAlignment::Center;
};

} // namespace platform
