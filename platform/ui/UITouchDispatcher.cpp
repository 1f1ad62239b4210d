/*
 * Turns mouse and wheel events into one touch sequence at a time and drives the gesture
 * recognisers and views from it. A press hit-tests the outermost view, collects the enabled
 * recognisers of the view hit and its superviews, and keeps those still Possible that their
 * delegate accepts. Moves and the release go first to those recognisers and then to the view hit.
 * When the sequence ends, recognisers that finished are reset, and those still Possible stay
 * lingering for the next touch. The arbitration methods decide which recogniser may change state:
 * waiting on dependencies, blocking or failing rivals, and resuming pending ones when a dependency
 * fails.
 */
#include "platform/ui/UITouchDispatcher.h"

#include "platform/ui/UIView.h"

#include "platform/foundation/Clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {
// A recogniser in one of these states gets no more touch callbacks and is reset once it is out of
// the current sequence.
bool isTerminal(UIGestureRecognizerState s)
{
    return s == UIGestureRecognizerState::Ended || s == UIGestureRecognizerState::Cancelled
        || s == UIGestureRecognizerState::Failed;
}
// Recognised states, Ended included: a recogniser in one of them makes every recogniser that
// requires its failure fail.
bool isRecognized(UIGestureRecognizerState s)
{
    return s == UIGestureRecognizerState::Began || s == UIGestureRecognizerState::Changed
        || s == UIGestureRecognizerState::Ended;
}
} // namespace

UITouchDispatcher::UITouchDispatcher() = default;

UIView* UITouchDispatcher::trackedView() const
{
    return m_hitView.data();
}

UITouchDispatcher& UITouchDispatcher::instance()
{
    // Created on the first call and never deleted here, so the event filter pointer stays valid.
    static auto* dispatcher = new UITouchDispatcher();
    return *dispatcher;
}

void UITouchDispatcher::install()
{
    static bool installed = false;
    // With no application object yet, the call does nothing and leaves `installed` false, so a
    // later call can still install the filter.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(&instance());
}

// Returning true consumes the event; returning false lets Qt deliver it as usual. Only presses,
// double-clicks, moves, releases and wheel events are looked at.
bool UITouchDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease && type != QEvent::Wheel)
        return false;
    if (m_forwarding)
        return false;
    if (!watched->isWidgetType()) {
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched->isWindowType())
            pressInWindow(static_cast<QWindow*>(watched), static_cast<QMouseEvent*>(event));
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    UIView* view = nullptr;
    // The nearest UIView at or above the target widget receives the touch; a plain widget inside
    // it counts as native.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if ((view = qobject_cast<UIView*>(w)))
            break;
    if (!view)
        return false;
    const bool native = widget != view;
    UIView* root = view->rootView();

    if (type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QPointF delta = wheel->pixelDelta();
        // Without pixel deltas, the angle delta (in eighths of a degree) is scaled: one notch of
        // 120 gives 120 / 8 * 3 = 45.
        if (delta.isNull())
            delta = QPointF(wheel->angleDelta()) / 8.0 * 3.0;
        const QPointF p = QPointF(root->mapFromGlobal(wheel->globalPosition())) + root->presentationBoundsOrigin();
        // The view under the pointer, then each superview, is offered the delta; the first that
        // has a scrollWheel(QPointF) method and takes the call consumes the event. If none does,
        // it goes on to Qt.
        for (UIView* v = root->hitTest(p); v; v = v->superview())
            if (v->metaObject()->indexOfMethod("scrollWheel(QPointF)") >= 0
                && QMetaObject::invokeMethod(v, "scrollWheel", Q_ARG(QPointF, delta))) {
                wheel->accept();
                return true;
            }
        return false;
    }

    auto* mouse = static_cast<QMouseEvent*>(event);
    // Presses and releases of other buttons are not touches: they are swallowed for views and
    // passed on to native widgets.
    if (type != QEvent::MouseMove && mouse->button() != Qt::LeftButton)
        return !native;
    // While a touch is active, points are mapped against the root it began in, so a whole sequence
    // shares one coordinate space. The fallback to the event's root covers a root that has been
    // destroyed.
    const UIView* trackedRoot = m_active ? m_root.data() : root;
    const UIView* base = trackedRoot ? trackedRoot : root;
    const QPointF p = QPointF(base->mapFromGlobal(mouse->globalPosition())) + base->presentationBoundsOrigin();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press already hit-tested by pressInWindow comes back here once Qt hands it to the
        // widget; equal timestamp and global position identify it, so it is not pressed twice. Any
        // other press drops the stale record.
        if (m_windowPress && m_windowPress->timestamp == mouse->timestamp()
            && m_windowPress->global == mouse->globalPosition()) {
            // Hit-tested when it reached the window.
            m_windowPress.reset();
            break;
        }
        m_windowPress.reset();
        // A press during an active touch starts nothing, so there is only ever one touch.
        if (!m_active)
            press(root, p, native ? widget : nullptr);
        break;
    case QEvent::MouseMove:
        // Moves without the left button held are not touches. They are swallowed only when a touch
        // is active and the target is a view itself.
        if (!m_active || !(mouse->buttons() & Qt::LeftButton))
            return !native && m_active;
        move(p);
        break;
    case QEvent::MouseButtonRelease:
        if (m_active)
            release(p);
        break;
    default:
        break;
    }
    // Native widgets still receive every event; for views the event is consumed so Qt does not
    // deliver it as well.
    if (native)
        return false;
    event->accept();
    return true;
}

void UITouchDispatcher::pressInWindow(QWindow* window, QMouseEvent* mouse)
{
    m_windowPress.reset();
    // Declined while a touch is active, for other buttons, or while a Qt popup is open; the
    // widget-level path in eventFilter then handles the press.
    if (m_active || mouse->button() != Qt::LeftButton || QApplication::activePopupWidget())
        return;
    UIView* root = nullptr;
    // Only a top-level widget that is itself a UIView and owns this window can be the root;
    // otherwise the press is left to the widget path.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window && (root = qobject_cast<UIView*>(top)))
            break;
    if (!root)
        return;
    // Qt moves the focus for a press before it hands the press to the widget under it, and a
    // focus change may lift the screen (a text input bringing up the keyboard): the touch
    // belongs to what was under the finger when it came down, so it is hit-tested now.
    m_windowPress = WindowPress{mouse->timestamp(), mouse->globalPosition()};
    press(root, QPointF(root->mapFromGlobal(mouse->globalPosition())) + root->presentationBoundsOrigin());
}

// The current touch's recognisers plus lingering ones from earlier touches, without duplicates;
// arbitration weighs all of them.
std::vector<std::shared_ptr<UIGestureRecognizer>> UITouchDispatcher::participants() const
{
    std::vector<std::shared_ptr<UIGestureRecognizer>> all = m_recognizers;
    for (const auto& r : m_lingering)
        if (std::find(all.begin(), all.end(), r) == all.end())
            all.push_back(r);
    return all;
}

// True only for recognisers receiving the current touch, not for lingering ones.
bool UITouchDispatcher::inSequence(const UIGestureRecognizer* recognizer) const
{
    if (!m_active)
        return false;
    for (const auto& r : m_recognizers)
        if (r.get() == recognizer)
            return true;
    return false;
}

void UITouchDispatcher::press(UIView* root, const QPointF& point, QWidget* native)
{
    // Nothing starts if a touch is already active or the point hits no view.
    if (m_active || !root)
        return;
    UIView* hit = root->hitTest(point);
    if (!hit)
        return;
    m_active = true;
    m_root = root;
    m_hitView = hit;
    m_native = native;
    // Plain Qt widgets (a text field's editor) get the Qt event too; the view around them
    // still sees the touch.
    m_deliverToView = true;
    m_touch = std::make_unique<UITouch>();
    const double now = Clock::monotonicSeconds();
    int tapCount = 1;
    // m_lastTapTime starts at -1, meaning no earlier release. A press within kMaximumTapInterval
    // of the last release and within 40 of its point adds one: a second tap there gives 2 and a
    // third gives 3; a later or farther press starts again at 1.
    if (m_lastTapTime >= 0 && now - m_lastTapTime <= UITapGestureRecognizer::kMaximumTapInterval
        && QLineF(point, m_lastTapPoint).length() <= 40)
        tapCount = m_lastTapCount + 1;
    m_touch->setRoot(root);
    m_touch->setView(hit);
    m_touch->resetLocation(point);
    m_touch->setTimestamp(now);
    m_touch->setTapCount(tapCount);
    m_touch->setPhase(UITouchPhase::Began);

    // Recognisers of the view hit and of its ancestors, innermost first.
    m_recognizers.clear();
    std::vector<std::shared_ptr<UIGestureRecognizer>> chain;
    for (UIView* v = hit; v; v = v->superview())
        for (const auto& r : v->gestureRecognizers())
            if (r->isEnabled())
                chain.push_back(r);
    // Recognisers still waiting from an earlier touch (a double tap's first tap) stay only if
    // this touch concerns them.
    for (const auto& r : std::vector(m_lingering))
        if (std::find(chain.begin(), chain.end(), r) == chain.end())
            fail(r.get());
    // Lingering recognisers outside the new chain were just failed, iterating a copy because fail
    // can erase them from m_lingering. A recogniser joins the touch only while Possible and if its
    // delegate accepts the touch.
    for (const auto& r : chain) {
        if (r->state() != UIGestureRecognizerState::Possible)
            continue;
        if (auto* d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(r.get(), *m_touch))
            continue;
        m_recognizers.push_back(r);
    }
    // Every recogniser is wired to the touch before any gets touchesBegan, so one that arbitrates
    // there already sees the others in the sequence.
    for (const auto& r : m_recognizers) {
        r->setTouch(m_touch.get());
        r->setTouchedView(hit);
        r->setTracking(true);
    }
    // A copy is iterated and state and tracking are checked again, because an earlier recogniser's
    // touchesBegan can fail this one through arbitration.
    for (const auto& r : std::vector(m_recognizers))
        if (r->state() == UIGestureRecognizerState::Possible && r->isTracking())
            r->touchesBegan(*m_touch);
    // The view gets the touch after its recognisers, unless one of them has meanwhile cancelled
    // view touches.
    if (m_deliverToView && m_hitView)
        m_hitView->touchesBegan(*m_touch);
}

void UITouchDispatcher::move(const QPointF& point)
{
    if (!m_active)
        return;
    // An unchanged position sends no Moved phase.
    if (point == m_touch->rootLocation())
        return;
    m_touch->setRootLocation(point);
    m_touch->setTimestamp(Clock::monotonicSeconds());
    m_touch->setPhase(UITouchPhase::Moved);
    for (const auto& r : std::vector(m_recognizers))
        if (r->isTracking() && !isTerminal(r->state()))
            r->touchesMoved(*m_touch);
    if (m_deliverToView && m_hitView)
        m_hitView->touchesMoved(*m_touch);
}

void UITouchDispatcher::release(const QPointF& point)
{
    if (!m_active)
        return;
    if (point != m_touch->rootLocation())
        m_touch->setRootLocation(point);
    m_touch->setTimestamp(Clock::monotonicSeconds());
    m_touch->setPhase(UITouchPhase::Ended);
    // The release time, point and tap count are kept for the next press's tap count.
    m_lastTapTime = m_touch->timestamp();
    m_lastTapPoint = point;
    m_lastTapCount = m_touch->tapCount();
    for (const auto& r : std::vector(m_recognizers))
        if (r->isTracking() && !isTerminal(r->state()))
            r->touchesEnded(*m_touch);
    if (m_deliverToView && m_hitView)
        m_hitView->touchesEnded(*m_touch);
    endSequence();
}

void UITouchDispatcher::cancel()
{
    if (!m_active)
        return;
    m_touch->setPhase(UITouchPhase::Cancelled);
    for (const auto& r : std::vector(m_recognizers))
        if (r->isTracking() && !isTerminal(r->state()))
            r->touchesCancelled(*m_touch);
    cancelViewTouches();
    endSequence();
}

// The view gets touchesCancelled at most once per sequence; afterwards moves and the release no
// longer reach it.
void UITouchDispatcher::cancelViewTouches()
{
    if (!m_deliverToView)
        return;
    m_deliverToView = false;
    if (m_hitView) {
        m_touch->setPhase(UITouchPhase::Cancelled);
        m_hitView->touchesCancelled(*m_touch);
    }
}

void UITouchDispatcher::endSequence()
{
    // The vector is emptied, and m_active is cleared before any callback, so actions sent from
    // here see no sequence and inSequence returns false.
    const auto recognizers = std::move(m_recognizers);
    m_recognizers.clear();
    m_active = false;
    for (const auto& r : recognizers) {
        r->setTracking(false);
        // A continuous gesture that did not end with the touch is cancelled.
        if (r->state() == UIGestureRecognizerState::Began || r->state() == UIGestureRecognizerState::Changed) {
            r->setStateInternal(UIGestureRecognizerState::Cancelled);
            r->sendActions();
        }
        r->setTouch(nullptr);
        // Finished recognisers are reset now. Those still Possible, such as one waiting for a
        // further tap or with a pending state, stay lingering.
        if (isTerminal(r->state()))
            resetRecognizer(r.get());
        else if (std::find(m_lingering.begin(), m_lingering.end(), r) == m_lingering.end())
            m_lingering.push_back(r);
    }
    m_touch.reset();
    m_hitView = nullptr;
    m_native = nullptr;
}

// Returns a recogniser to Possible for a later touch, dropping its pending state and its lingering
// entry.
void UITouchDispatcher::resetRecognizer(UIGestureRecognizer* recognizer)
{
    recognizer->reset();
    recognizer->setPendingState(std::nullopt);
    recognizer->setStateInternal(UIGestureRecognizerState::Possible);
    m_lingering.erase(std::remove_if(m_lingering.begin(), m_lingering.end(),
                                     [&](const auto& r) { return r.get() == recognizer; }),
                      m_lingering.end());
}

bool UITouchDispatcher::simultaneous(UIGestureRecognizer* a, UIGestureRecognizer* b) const
{
    // Either delegate can let the two recognise together; without delegates they exclude each
    // other.
    if (auto* d = a->delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b))
        return true;
    if (auto* d = b->delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a))
        return true;
    return false;
}

bool UITouchDispatcher::shouldBegin(UIGestureRecognizer* recognizer) const
{
    // The delegate may veto, then each view from the touched view up to the recogniser's view. If
    // the touched view is not inside that view, only the recogniser's view is asked.
    if (auto* d = recognizer->delegate(); d && !d->gestureRecognizerShouldBegin(recognizer))
        return false;
    UIView* target = recognizer->view();
    UIView* touched = recognizer->touchedView();
    if (!target)
        return false;
    if (touched && touched->isDescendantOfView(target)) {
        for (UIView* v = touched; v; v = v->superview()) {
            if (!v->gestureRecognizerShouldBegin(recognizer))
                return false;
            if (v == target)
                break;
        }
        return true;
    }
    return target->gestureRecognizerShouldBegin(recognizer);
}

// Returns the state the recogniser may enter. A tap that requires a double tap's failure and wants
// Ended while the double tap is Possible gets Possible with Ended pending; if the double tap
// fails, didChangeState arbitrates again and the tap ends, and if the double tap is recognised the
// tap fails.
UIGestureRecognizerState UITouchDispatcher::arbitrate(UIGestureRecognizer* recognizer, UIGestureRecognizerState wanted)
{
    if (!recognizer->isEnabled() || !shouldBegin(recognizer))
        return UIGestureRecognizerState::Failed;
    const auto all = participants();
    // Wait for the recognisers this one depends on.
    for (const auto& other : all) {
        if (other.get() == recognizer || !recognizer->requiresFailureOf(other.get()))
            continue;
        if (isRecognized(other->state()))
            return UIGestureRecognizerState::Failed;
        if (other->state() == UIGestureRecognizerState::Possible) {
            recognizer->setPendingState(wanted);
            return UIGestureRecognizerState::Possible;
        }
    }
    // First come wins over recognisers that may not work alongside it.
    for (const auto& other : all) {
        if (other.get() == recognizer)
            continue;
        const auto s = other->state();
        if ((s == UIGestureRecognizerState::Began || s == UIGestureRecognizerState::Changed)
            && !simultaneous(recognizer, other.get()))
            return UIGestureRecognizerState::Failed;
    }
    // Once this recogniser may proceed, every Possible rival that cannot run alongside it is
    // failed.
    for (const auto& other : all) {
        if (other.get() == recognizer || other->state() != UIGestureRecognizerState::Possible)
            continue;
        if (!simultaneous(recognizer, other.get()))
            fail(other.get());
    }
    // Only a recogniser of the current touch cancels the view's touches; a lingering one finishing
    // later leaves them alone.
    if (recognizer->cancelsTouchesInView() && inSequence(recognizer))
        cancelViewTouches();
    return wanted;
}

void UITouchDispatcher::fail(UIGestureRecognizer* recognizer)
{
    if (isTerminal(recognizer->state()))
        return;
    // A recogniser already past Possible is Cancelled and its actions are sent; one still Possible
    // just Fails. Its dependents are then re-evaluated.
    const bool wasActive = recognizer->state() != UIGestureRecognizerState::Possible;
    recognizer->setPendingState(std::nullopt);
    recognizer->setStateInternal(wasActive ? UIGestureRecognizerState::Cancelled : UIGestureRecognizerState::Failed);
    if (wasActive)
        recognizer->sendActions();
    recognizer->setTracking(false);
    didChangeState(recognizer);
}

void UITouchDispatcher::didChangeState(UIGestureRecognizer* recognizer)
{
    const auto s = recognizer->state();
    if (s == UIGestureRecognizerState::Failed || isRecognized(s)) {
        // Recognisers waiting for this one to fail go on, or fail in turn.
        for (const auto& other : participants()) {
            if (other.get() == recognizer || !other->pendingState() || !other->requiresFailureOf(recognizer))
                continue;
            if (isRecognized(s)) {
                fail(other.get());
                continue;
            }
            // The dependency that just failed is not counted; any other required recogniser still
            // Possible keeps this one waiting.
            bool stillWaiting = false;
            for (const auto& dep : participants())
                if (dep.get() != other.get() && other->requiresFailureOf(dep.get())
                    && dep->state() == UIGestureRecognizerState::Possible && dep.get() != recognizer)
                    stillWaiting = true;
            if (stillWaiting)
                continue;
            const auto pending = *other->pendingState();
            other->setPendingState(std::nullopt);
            // Arbitration may return Possible again when a further wait is needed; otherwise the
            // state is applied, actions are sent unless it failed, and the recursion carries the
            // change on to those waiting on it.
            const auto result = arbitrate(other.get(), pending);
            if (result == UIGestureRecognizerState::Possible)
                continue;
            other->setStateInternal(result);
            if (result != UIGestureRecognizerState::Failed)
                other->sendActions();
            didChangeState(other.get());
        }
    }
    // Outside the current sequence, a lingering recogniser that reached a terminal state is reset
    // here, as no endSequence will handle it.
    if (isTerminal(recognizer->state()) && !inSequence(recognizer)) {
        for (const auto& r : m_lingering)
            if (r.get() == recognizer) {
                resetRecognizer(recognizer);
                break;
            }
    }
}

void UITouchDispatcher::recognizerDetached(UIGestureRecognizer* recognizer)
{
    // The dispatcher keeps no lingering reference, so a detached recogniser is no longer held or
    // weighed in arbitration.
    m_lingering.erase(std::remove_if(m_lingering.begin(), m_lingering.end(),
                                     [&](const auto& r) { return r.get() == recognizer; }),
                      m_lingering.end());
}

} // namespace platform
