#pragma once
// The responder chain: views and view controllers receive touches and may hold the keyboard
// focus (first responder). A touch a responder does not handle goes to its next responder: a
// view's view controller when it is the controller's root view, otherwise its superview.
//
// Touches are single-finger: a press, moves and a release (or a cancel when a gesture
// recogniser takes the touch over).

#include <QPointF>
#include <QPointer>

namespace platform {

class UIView;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class UITouch {
public:
    UITouchPhase phase() const { return m_phase; }
    // The location in the view's coordinates (its bounds); null: the root view's.
    QPointF locationInView(const UIView* view) const;
    QPointF previousLocationInView(const UIView* view) const;
    // The view the touch began in (after hit testing).
    UIView* view() const;
    // The outermost view of the hierarchy the touch happens in (usually the UIWindow).
    UIView* window() const;
    // Clock::monotonicSeconds() of the last change.
    double timestamp() const { return m_timestamp; }
    // 1 for a single tap; 2 when it began soon after and near the previous one; and so on.
    int tapCount() const { return m_tapCount; }

    // Built by the touch dispatcher (and by tests that drive recognisers directly).
    UITouch() = default;
    void setPhase(UITouchPhase phase) { m_phase = phase; }
    void setRoot(UIView* root);
    void setView(UIView* view);
    void setRootLocation(const QPointF& p) { m_previous = m_location; m_location = p; }
    void resetLocation(const QPointF& p) { m_previous = p; m_location = p; }
    void setTimestamp(double t) { m_timestamp = t; }
    void setTapCount(int count) { m_tapCount = count; }
    QPointF rootLocation() const { return m_location; }

private:
    UITouchPhase m_phase = UITouchPhase::Began;
    QPointer<UIView> m_root;
    QPointer<UIView> m_view;
    QPointF m_location;
    QPointF m_previous;
    double m_timestamp = 0;
    int m_tapCount = 1;
};

class UIResponder {
public:
    virtual ~UIResponder();

    virtual UIResponder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Takes the focus from the current first responder (which must agree) when this
    // responder can become first responder.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static UIResponder* currentFirstResponder();

    // Default: pass the touch to the next responder.
    virtual void touchesBegan(const UITouch& touch);
    virtual void touchesMoved(const UITouch& touch);
    virtual void touchesEnded(const UITouch& touch);
    virtual void touchesCancelled(const UITouch& touch);

protected:
    UIResponder() = default;
    // Called after the first-responder state changed (focus handling of subclasses).
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

} // namespace platform
