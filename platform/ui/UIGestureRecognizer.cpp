/*
 * Implements gesture recognizers that each follow a single touch through a state machine of
 * Possible, Began, Changed, Ended, Cancelled and Failed. Touch callbacks update the last root
 * location and call setState. When a recognizer leaves Possible for Began or Ended, setState asks
 * UITouchDispatcher to arbitrate against other recognizers, then fires the target actions and
 * reports the change back. Tap, long press, pan, screen-edge pan and swipe subclasses add
 * thresholds and timers. Their reset clears per-gesture data; timer callbacks hold weak pointers,
 * so a pending timer never keeps a recognizer alive.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include "platform/ui/UITouchDispatcher.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/Clock.h"

#include <QLineF>

#include <cmath>

namespace platform {

// ---- delegate defaults ----------------------------------------------------------------------

bool UIGestureRecognizerDelegate::gestureRecognizerShouldBegin(UIGestureRecognizer*)
{
    // By default a recognizer may begin and sees every touch.
    return true;
}

bool UIGestureRecognizerDelegate::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, const UITouch&)
{
    return true;
}

bool UIGestureRecognizerDelegate::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                                                      UIGestureRecognizer*)
{
    // By default no simultaneous recognition and no failure requirements are added.
    return false;
}

bool UIGestureRecognizerDelegate::gestureRecognizerShouldRequireFailureOfGestureRecognizer(UIGestureRecognizer*,
                                                                                           UIGestureRecognizer*)
{
    return false;
}

bool UIGestureRecognizerDelegate::gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(UIGestureRecognizer*,
                                                                                             UIGestureRecognizer*)
{
    return false;
}

// ---- base -----------------------------------------------------------------------------------

UIGestureRecognizer::UIGestureRecognizer() = default;

UIGestureRecognizer::UIGestureRecognizer(Action action, QObject* context)
{
    // An empty action adds no target.
    if (action)
        addTarget(std::move(action), context);
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

uint64_t UIGestureRecognizer::addTarget(Action action, QObject* context)
{
    const uint64_t id = m_nextTargetId++;
    // hasContext records whether a context was given at all, so sendActions can skip a target
    // whose context has since been destroyed.
    m_targets.push_back(Target{id, std::move(action), QPointer<QObject>(context), context != nullptr});
    return id;
}

void UIGestureRecognizer::removeTarget(uint64_t id)
{
    // Removes every target with this id; an unknown id changes nothing.
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(), [id](const Target& t) { return t.id == id; }),
                    m_targets.end());
}

void UIGestureRecognizer::removeAllTargets()
{
    m_targets.clear();
}

UIView* UIGestureRecognizer::view() const
{
    return m_view.data();
}

UIView* UIGestureRecognizer::touchedView() const
{
    return m_touchedView.data();
}

void UIGestureRecognizer::setView(UIView* view)
{
    // Detaching only does work when a view is cleared. Assigning a new view directly just replaces
    // the pointer.
    if (!view && m_view) {
        // Leaving its view ends whatever it was doing.
        if (m_state == UIGestureRecognizerState::Possible && !m_tracking && !m_pending) {
            m_view = nullptr;
            UITouchDispatcher::instance().recognizerDetached(this);
            return;
        }
        // A busy one is failed through the dispatcher, detached and reset, then forced back to
        // Possible with nothing pending, ready for the next view.
        UITouchDispatcher::instance().fail(this);
        UITouchDispatcher::instance().recognizerDetached(this);
        reset();
        m_state = UIGestureRecognizerState::Possible;
        m_pending.reset();
    }
    m_view = view;
}

void UIGestureRecognizer::setTouchedView(UIView* view)
{
    m_touchedView = view;
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Disabling fails only a recognizer that is busy; enabling never changes the state.
    if (!enabled && (m_state != UIGestureRecognizerState::Possible || m_tracking || m_pending))
        UITouchDispatcher::instance().fail(this);
}

UIGestureRecognizerDelegate* UIGestureRecognizer::delegate() const
{
    // A delegate that is also a QObject reads as null once it is destroyed. Other delegates are
    // returned as stored.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void UIGestureRecognizer::setDelegate(UIGestureRecognizerDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other)
{
    // A null recognizer and the recognizer itself are ignored; duplicates are kept.
    if (other && other.get() != this)
        m_failureRequirements.push_back(other);
}

bool UIGestureRecognizer::requiresFailureOf(UIGestureRecognizer* other) const
{
    // Three sources can make this wait: the explicit list, its own delegate, or the other
    // recognizer's delegate. Expired entries lock to null and never match. other must not be null.
    for (const auto& w : m_failureRequirements)
        if (w.lock().get() == other)
            return true;
    if (auto* d = delegate();
        d && d->gestureRecognizerShouldRequireFailureOfGestureRecognizer(const_cast<UIGestureRecognizer*>(this), other))
        return true;
    if (auto* d = other->delegate();
        d && d->gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(other, const_cast<UIGestureRecognizer*>(this)))
        return true;
    return false;
}

QPointF UIGestureRecognizer::rootLocation() const
{
    // Once the touch is gone, the location last recorded by the touch callbacks or setState stands
    // in.
    return m_touch ? m_touch->rootLocation() : m_lastRootLocation;
}

QPointF UIGestureRecognizer::locationInView(const UIView* view) const
{
    const QPointF root = rootLocation();
    UIView* rootView = m_view ? m_view->rootView() : nullptr;
    if (!view || !rootView)
        return root;
    return rootView->convertPointToView(root, view);
}

int UIGestureRecognizer::numberOfTouches() const
{
    // One touch at most, and only while it is tracked.
    return m_touch && m_tracking ? 1 : 0;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    // The lock keeps this recognizer alive even if an action or the dispatcher drops the last
    // owner during the call.
    auto keepAlive = weak_from_this().lock();
    if (m_touch)
        m_lastRootLocation = m_touch->rootLocation();
    // Repeating a state is ignored, except Changed, which fires the actions again on every move.
    if (state == m_state && state != UIGestureRecognizerState::Changed)
        return;
    auto& dispatcher = UITouchDispatcher::instance();
    if (m_state == UIGestureRecognizerState::Possible
        && (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended)) {
        // The dispatcher may hold the transition (returning Possible) until a required recognizer
        // fails, or it may return another state.
        state = dispatcher.arbitrate(this, state);
        if (state == UIGestureRecognizerState::Possible)
            return; // waits for another recogniser to fail
    }
    m_state = state;
    if (state == UIGestureRecognizerState::Failed)
        m_tracking = false;
    // Actions fire for Began, Changed, Ended and Cancelled, always before the dispatcher hears of
    // the change.
    if (state != UIGestureRecognizerState::Failed && state != UIGestureRecognizerState::Possible)
        sendActions();
    dispatcher.didChangeState(this);
}

void UIGestureRecognizer::sendActions()
{
    auto keepAlive = weak_from_this().lock();
    // Iterating a copy lets an action add or remove targets safely mid-loop.
    const auto targets = m_targets;
    for (const Target& t : targets) {
        if (t.hasContext && !t.context)
            continue;
        if (t.action)
            t.action(this);
    }
}

void UIGestureRecognizer::touchesBegan(const UITouch& touch)
{
    m_lastRootLocation = touch.rootLocation();
}

void UIGestureRecognizer::touchesMoved(const UITouch& touch)
{
    m_lastRootLocation = touch.rootLocation();
}

void UIGestureRecognizer::touchesEnded(const UITouch& touch)
{
    m_lastRootLocation = touch.rootLocation();
}

void UIGestureRecognizer::touchesCancelled(const UITouch& touch)
{
    m_lastRootLocation = touch.rootLocation();
    // An active gesture becomes Cancelled and a possible one Failed. Ended or Failed stay as they
    // are.
    if (m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Cancelled);
    else if (m_state == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

void UIGestureRecognizer::reset() {}

// ---- tap ------------------------------------------------------------------------------------

void UITapGestureRecognizer::touchesBegan(const UITouch& touch)
{
    UIGestureRecognizer::touchesBegan(touch);
    // A new touch arriving within the tap interval cancels the pending timeout.
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    // Later taps must land within 45 points of the first one.
    if (m_taps == 0)
        m_start = touch.rootLocation();
    else if (QLineF(m_start, touch.rootLocation()).length() > 45)
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesMoved(const UITouch& touch)
{
    UIGestureRecognizer::touchesMoved(touch);
    if (state() == UIGestureRecognizerState::Possible && QLineF(m_start, touch.rootLocation()).length() > kAllowableMovement)
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouch& touch)
{
    UIGestureRecognizer::touchesEnded(touch);
    // Nothing counts while arbitration holds a pending state.
    if (state() != UIGestureRecognizerState::Possible || pendingState())
        return;
    ++m_taps;
    // For a double tap, the first release sets m_taps to 1 and starts the timer. A second touch
    // inside the interval cancels it, and its release reaches 2 and ends the gesture.
    if (m_taps >= m_tapsRequired) {
        setState(UIGestureRecognizerState::Ended);
        return;
    }
    // Wait for the next tap.
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    // If no further tap arrives in time, the dispatcher fails the recognizer.
    m_timer = RunLoopTimer::schedule(kMaximumTapInterval, false, [weak] {
        if (auto self = weak.lock())
            if (self->state() == UIGestureRecognizerState::Possible)
                UITouchDispatcher::instance().fail(self.get());
    });
}

void UITapGestureRecognizer::touchesCancelled(const UITouch& touch)
{
    UIGestureRecognizer::touchesCancelled(touch);
}

void UITapGestureRecognizer::reset()
{
    m_taps = 0;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

// ---- long press -----------------------------------------------------------------------------

void UILongPressGestureRecognizer::touchesBegan(const UITouch& touch)
{
    UIGestureRecognizer::touchesBegan(touch);
    m_start = touch.rootLocation();
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    // The timer begins the gesture only if the finger is still down and nothing else has changed
    // the state.
    m_timer = RunLoopTimer::schedule(m_minimumPressDuration, false, [weak] {
        auto self = std::static_pointer_cast<UILongPressGestureRecognizer>(weak.lock());
        if (self && self->state() == UIGestureRecognizerState::Possible && self->isTracking())
            self->setState(UIGestureRecognizerState::Began);
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouch& touch)
{
    UIGestureRecognizer::touchesMoved(touch);
    if (state() == UIGestureRecognizerState::Possible) {
        // Moving too far before the timer fires fails the press. After it fires, every move
        // reports Changed.
        if (QLineF(m_start, touch.rootLocation()).length() > m_allowableMovement)
            setState(UIGestureRecognizerState::Failed);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouch& touch)
{
    UIGestureRecognizer::touchesEnded(touch);
    // Lifting before the minimum duration fails the press; lifting after it ends the gesture.
    if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
    else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouch& touch)
{
    UIGestureRecognizer::touchesCancelled(touch);
}

void UILongPressGestureRecognizer::reset()
{
    // Cancels any pending timer so a finished press cannot begin later.
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

// ---- pan ------------------------------------------------------------------------------------

QPointF UIPanGestureRecognizer::vectorToView(const QPointF& rootVector, const UIView* view) const
{
    UIView* root = this->view() ? this->view()->rootView() : nullptr;
    if (!view || !root)
        return rootVector;
    // Subtracting the converted origin cancels the offset, leaving only scale. With a view offset
    // by (50, 0), the vector (10, 0) maps to (-40, 0) minus (-50, 0), which is (10, 0).
    const QPointF origin = root->convertPointToView(QPointF(0, 0), view);
    return root->convertPointToView(rootVector, view) - origin;
}

QPointF UIPanGestureRecognizer::translationInView(const UIView* view) const
{
    return vectorToView(rootLocation() - m_baseRoot, view);
}

void UIPanGestureRecognizer::setTranslation(const QPointF& translation, const UIView* view)
{
    // The translation is kept in window coordinates: convert the wanted one back.
    const QPointF unit = vectorToView(QPointF(1, 0), view);
    // Only the scale is divided out, measured from the converted length of a one-point vector.
    // With a view scaled 2x, a wanted (20, 0) becomes (10, 0) in the root. A zero length leaves
    // the translation unconverted.
    const double scale = std::hypot(unit.x(), unit.y());
    const QPointF inRoot = scale > 0 ? translation / scale : translation;
    m_baseRoot = rootLocation() - inRoot;
}

QPointF UIPanGestureRecognizer::velocityInView(const UIView* view) const
{
    if (m_samples.size() < 2)
        return QPointF();
    const Sample& last = m_samples.back();
    const Sample* first = &m_samples.front();
    // Samples are in time order, so this finds the oldest sample within 0.1 s of the last one. For
    // samples at 0, 0.05, 0.12 and 0.2 s, it picks 0.12, and dt is 0.08. The last sample always
    // qualifies, so the loop always finds one.
    for (const Sample& s : m_samples)
        if (last.time - s.time <= 0.1) {
            first = &s;
            break;
        }
    double dt = last.time - first->time;
    if (dt <= 0)
        return QPointF();
    return vectorToView((last.point - first->point) / dt, view);
}

void UIPanGestureRecognizer::touchesBegan(const UITouch& touch)
{
    UIGestureRecognizer::touchesBegan(touch);
    m_startRoot = touch.rootLocation();
    m_baseRoot = m_startRoot;
    m_samples.clear();
    m_samples.push_back(Sample{touch.timestamp(), touch.rootLocation()});
    // acceptsTouchBeginning lets a subclass reject the start point; rejection fails the pan at
    // once.
    if (!acceptsTouchBeginning(touch))
        setState(UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::touchesMoved(const UITouch& touch)
{
    UIGestureRecognizer::touchesMoved(touch);
    m_samples.push_back(Sample{touch.timestamp(), touch.rootLocation()});
    // Past 64 samples, the oldest 32 are dropped, leaving 33.
    if (m_samples.size() > 64)
        m_samples.erase(m_samples.begin(), m_samples.begin() + 32);
    if (state() == UIGestureRecognizerState::Possible) {
        // The pan begins only after moving kHysteresis from the start. The base stays at the
        // start, so the translation includes that distance.
        if (!pendingState() && QLineF(m_startRoot, touch.rootLocation()).length() >= kHysteresis)
            setState(UIGestureRecognizerState::Began);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouch& touch)
{
    UIGestureRecognizer::touchesEnded(touch);
    // A lift where the finger already was adds no sample, so a late sample with zero movement
    // cannot drag the velocity down. This relies on touchesBegan having stored a sample.
    if (touch.rootLocation() != m_samples.back().point)
        m_samples.push_back(Sample{touch.timestamp(), touch.rootLocation()});
    if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
    else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouch& touch)
{
    UIGestureRecognizer::touchesCancelled(touch);
}

void UIPanGestureRecognizer::reset()
{
    m_samples.clear();
}

bool UIScreenEdgePanGestureRecognizer::acceptsTouchBeginning(const UITouch& touch)
{
    UIView* root = view() ? view()->rootView() : nullptr;
    if (!root)
        return false;
    const QPointF p = touch.rootLocation();
    const QRectF b = root->bounds();
    // Each edge in the mask accepts a start within kEdgeWidth of that side of the root bounds. A
    // detached recognizer has no root and rejects every start.
    return ((m_edges & UIRectEdgeLeft) && p.x() - b.left() <= kEdgeWidth)
        || ((m_edges & UIRectEdgeRight) && b.right() - p.x() <= kEdgeWidth)
        || ((m_edges & UIRectEdgeTop) && p.y() - b.top() <= kEdgeWidth)
        || ((m_edges & UIRectEdgeBottom) && b.bottom() - p.y() <= kEdgeWidth);
}

// ---- swipe ----------------------------------------------------------------------------------

void UISwipeGestureRecognizer::touchesBegan(const UITouch& touch)
{
    UIGestureRecognizer::touchesBegan(touch);
    m_start = touch.rootLocation();
    m_startTime = touch.timestamp();
}

void UISwipeGestureRecognizer::evaluate(const UITouch& touch, bool final)
{
    // Decides at most once while Possible and not held by arbitration.
    if (state() != UIGestureRecognizerState::Possible || pendingState())
        return;
    if (touch.timestamp() - m_startTime > kMaximumDuration) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    const QPointF d = touch.rootLocation() - m_start;
    struct Dir {
        UISwipeGestureRecognizerDirection flag;
        double along;
        double across;
    };
    // y grows downward, so Up is measured along -y.
    const Dir dirs[4] = {{UISwipeGestureRecognizerDirectionRight, d.x(), d.y()},
                         {UISwipeGestureRecognizerDirectionLeft, -d.x(), d.y()},
                         {UISwipeGestureRecognizerDirectionUp, -d.y(), d.x()},
                         {UISwipeGestureRecognizerDirectionDown, d.y(), d.x()}};
    const double elapsed = touch.timestamp() - m_startTime;
    for (const Dir& dir : dirs) {
        const bool fast = elapsed <= 0 || dir.along / elapsed >= kMinimumSpeed;
        // A direction matches when it travels at least kMinimumDistance, strays sideways no more
        // than 0.6 of that, and is fast enough. A zero elapsed time counts as fast. For d (100,
        // 40), Right has along 100 and across 40, which is within 60.
        if (dir.along >= kMinimumDistance && std::abs(dir.across) <= dir.along * 0.6 && fast) {
            // A clear swipe in a direction not in the mask fails rather than waiting.
            setState((m_direction & dir.flag) ? UIGestureRecognizerState::Ended : UIGestureRecognizerState::Failed);
            return;
        }
    }
    // Wandering off without a clear direction.
    if (final || QLineF(m_start, touch.rootLocation()).length() > 3 * kMinimumDistance)
        setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::touchesMoved(const UITouch& touch)
{
    UIGestureRecognizer::touchesMoved(touch);
    evaluate(touch, false);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouch& touch)
{
    UIGestureRecognizer::touchesEnded(touch);
    // Lifting without a clear direction fails the swipe.
    evaluate(touch, true);
}

void UISwipeGestureRecognizer::touchesCancelled(const UITouch& touch)
{
    UIGestureRecognizer::touchesCancelled(touch);
}

} // namespace platform
