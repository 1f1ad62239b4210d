/*
 * Scrolls by moving its bounds origin (the content offset) within limits set by the content size,
 * insets and bounds size. A pan recogniser drives dragging, with rubber-banding past the edges. On
 * release it picks a target (a page, or where friction would stop), which the delegate may change
 * before a timer-driven animation carries the offset there. Each offset change goes through
 * setOffsetInternal, which updates the indicators, then tells the refresh control,
 * contentOffsetDidChange and the delegate, in that order. One offset animation runs at a time: a
 * frame timer plus an end timer, both cancelled by stopScrolling.
 */
#include "platform/ui/UIScrollView.h"

#include "platform/ui/UIRefreshControl.h"
#include "platform/ui/UIViewAnimator.h"

#include "platform/foundation/Clock.h"

#include <cmath>

namespace platform {

// Empty defaults, so a delegate overrides only the calls it needs.
void UIScrollViewDelegate::scrollViewDidScroll(UIScrollView*) {}
void UIScrollViewDelegate::scrollViewWillBeginDragging(UIScrollView*) {}
void UIScrollViewDelegate::scrollViewWillEndDraggingWithVelocityTargetContentOffset(UIScrollView*, QPointF, QPointF*) {}
void UIScrollViewDelegate::scrollViewDidEndDraggingWillDecelerate(UIScrollView*, bool) {}
void UIScrollViewDelegate::scrollViewWillBeginDecelerating(UIScrollView*) {}
void UIScrollViewDelegate::scrollViewDidEndDecelerating(UIScrollView*) {}
void UIScrollViewDelegate::scrollViewDidEndScrollingAnimation(UIScrollView*) {}

namespace {
// Frame interval of offset animations, 60 per second.
constexpr double kFrame = 1.0 / 60.0;
constexpr double kPagingDuration = 0.3;
constexpr double kBounceDuration = 0.35;
constexpr double kAnimatedScrollDuration = 0.3;

double rubber(double overshoot, double dimension)
{
    if (dimension <= 0)
        return 0;
    // Resistance past an edge: the shown overshoot grows ever more slowly and stays below the
    // dimension. For a 600-point view pulled 100 points past its edge, 100*0.55/600 + 1 ≈ 1.0917,
    // so (1 - 1/1.0917)*600 ≈ 50 points show.
    return (1.0 - 1.0 / (overshoot * 0.55 / dimension + 1.0)) * dimension;
}
} // namespace

UIScrollView::UIScrollView(const QRectF& frame) : UIView(frame)
{
    setClipsToBounds(true);
    m_pan = std::make_shared<UIPanGestureRecognizer>([this](UIGestureRecognizer* r) { handlePan(r); }, this);
    // The view is the pan's delegate, so gestureRecognizerShouldBegin below decides whether a drag
    // may start.
    m_pan->setDelegate(this);
    addGestureRecognizer(m_pan);
}

UIScrollView::~UIScrollView()
{
    stopScrolling();
    if (m_indicatorTimer)
        m_indicatorTimer->invalidate();
}

UIScrollViewDelegate* UIScrollView::delegate() const
{
    // A QObject delegate is tracked through a QPointer, so once destroyed it reads as no delegate.
    // A delegate that is not a QObject is not tracked.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void UIScrollView::setDelegate(UIScrollViewDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

void UIScrollView::setContentSize(const QSizeF& size)
{
    // Negative sizes are clamped to zero.
    m_contentSize = QSizeF(std::max(0.0, size.width()), std::max(0.0, size.height()));
    setNeedsLayout();
}

void UIScrollView::setContentInset(const UIEdgeInsets& insets)
{
    m_contentInset = insets;
    setNeedsLayout();
}

void UIScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

QPointF UIScrollView::minimumContentOffset() const
{
    return QPointF(-m_contentInset.left, -m_contentInset.top);
}

QPointF UIScrollView::maximumContentOffset() const
{
    const QSizeF size = bounds().size();
    // The far limit never drops below the near one, so content smaller than the view stays at the
    // inset origin. Content 1000 high in a 600-point view with no insets allows offsets 0 to 400.
    return QPointF(std::max(-m_contentInset.left, m_contentSize.width() + m_contentInset.right - size.width()),
                   std::max(-m_contentInset.top, m_contentSize.height() + m_contentInset.bottom - size.height()));
}

QPointF UIScrollView::clampedOffset(const QPointF& offset) const
{
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    return QPointF(std::clamp(offset.x(), lo.x(), hi.x()), std::clamp(offset.y(), lo.y(), hi.y()));
}

QPointF UIScrollView::rubberBand(const QPointF& offset) const
{
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    const QSizeF size = bounds().size();
    auto axis = [](double v, double lo, double hi, double dim) {
        if (v < lo)
            return lo - rubber(lo - v, dim);
        if (v > hi)
            return hi + rubber(v - hi, dim);
        return v;
    };
    return QPointF(axis(offset.x(), lo.x(), hi.x(), size.width()), axis(offset.y(), lo.y(), hi.y(), size.height()));
}

bool UIScrollView::canScrollHorizontally() const
{
    // An axis scrolls only when the content plus its insets exceeds the bounds by more than half a
    // point, or when always-bounce is set for that axis.
    return m_scrollEnabled
        && (m_contentSize.width() + m_contentInset.left + m_contentInset.right > bounds().width() + 0.5 || m_alwaysBounceHorizontal);
}

bool UIScrollView::canScrollVertically() const
{
    return m_scrollEnabled
        && (m_contentSize.height() + m_contentInset.top + m_contentInset.bottom > bounds().height() + 0.5 || m_alwaysBounceVertical);
}

void UIScrollView::setContentOffset(const QPointF& offset)
{
    // Setting the offset directly cancels any running animation or deceleration.
    stopScrolling();
    setOffsetInternal(offset);
}

void UIScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    stopScrolling();
    QPointer<UIScrollView> self(this);
    // Ends with scrollViewDidEndScrollingAnimation, sent only for animated calls and only if the
    // view still exists.
    animateOffset(offset, kAnimatedScrollDuration, [](double t) { return UIViewAnimator::ease(UIViewAnimationOptionCurveEaseInOut, t); },
                  [self] {
                      if (!self)
                          return;
                      if (auto* d = self->delegate())
                          d->scrollViewDidEndScrollingAnimation(self);
                  });
}

void UIScrollView::setOffsetInternal(const QPointF& offset)
{
    // An unchanged offset sends no notifications.
    if (offset == contentOffset())
        return;
    // The bounds origin is the content offset. Setting it without animation keeps an enclosing
    // animation block from animating the scroll.
    UIView::performWithoutAnimation([&] { setBounds(QRectF(offset, bounds().size())); });
    updateIndicators();
    // contentOffsetDidChange may destroy the view, so the guard is checked before the delegate is
    // called.
    QPointer<UIScrollView> self(this);
    if (m_refreshControl)
        m_refreshControl->scrollViewDidScroll();
    contentOffsetDidChange();
    if (!self)
        return;
    if (auto* d = delegate())
        d->scrollViewDidScroll(this);
}

void UIScrollView::stopScrolling()
{
    if (m_animationTimer)
        m_animationTimer->invalidate();
    if (m_animationEnd)
        m_animationEnd->invalidate();
    m_animationTimer.reset();
    m_animationEnd.reset();
    m_decelerating = false;
}

void UIScrollView::animateOffset(const QPointF& target, double duration, std::function<double(double)> curve,
                                 std::function<void()> done)
{
    if (m_animationTimer)
        m_animationTimer->invalidate();
    if (m_animationEnd)
        m_animationEnd->invalidate();
    const QPointF from = contentOffset();
    const double start = Clock::monotonicSeconds();
    QPointer<UIScrollView> self(this);
    // Each frame interpolates from the offset at the time of this call. The curve maps the elapsed
    // fraction 0..1 to progress.
    m_animationTimer = RunLoopTimer::schedule(kFrame, true, [self, from, target, start, duration, curve] {
        if (!self)
            return;
        const double elapsed = Clock::monotonicSeconds() - start;
        const double t = duration > 0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
        // The end is the end timer's: it reaches the target and reports, even when the
        // delegate answers reaching it by setting an offset (which stops the frames). A frame
        // due at the very end (its time a rounding step short of it) leaves it to that timer
        // too, or the delegate's answer would cancel the report.
        if (t >= 1.0 || elapsed >= duration - 1e-9)
            return;
        self->setOffsetInternal(from + (target - from) * curve(t));
    });
    // Clears both timers before setting the exact target and calling done, so done may start a new
    // animation.
    m_animationEnd = RunLoopTimer::schedule(duration, false, [self, target, done] {
        if (!self)
            return;
        if (self->m_animationTimer)
            self->m_animationTimer->invalidate();
        self->m_animationTimer.reset();
        self->m_animationEnd.reset();
        self->setOffsetInternal(target);
        if (done)
            done();
    });
}

void UIScrollView::bounceBack(std::function<void()> done)
{
    // Animates from the current offset to the nearest offset within the limits.
    animateOffset(clampedOffset(contentOffset()), kBounceDuration,
                  [](double t) { return UIViewAnimator::ease(UIViewAnimationOptionCurveEaseOut, t); }, std::move(done));
}

bool UIScrollView::touchesShouldCancelInContentView(UIView* view)
{
    Q_UNUSED(view);
    return true;
}

bool UIScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    if (recognizer != m_pan.get())
        return UIView::gestureRecognizerShouldBegin(recognizer);
    if (!m_scrollEnabled)
        return false;
    const QPointF t = m_pan->translationInView(this);
    // The first movement picks the axis: a mostly sideways drag is refused when this view cannot
    // scroll sideways, and likewise for vertical.
    const bool horizontal = std::abs(t.x()) > std::abs(t.y());
    if (horizontal ? !canScrollHorizontally() : !canScrollVertically())
        return false;
    UIView* touched = m_pan->touchedView();
    // A touch that began on content that refuses cancellation keeps that touch, and the scroll
    // does not begin.
    if (m_canCancelContentTouches && touched && touched != this && !touchesShouldCancelInContentView(touched))
        return false;
    // Whether the content's touches are cancelled follows canCancelContentTouches for this drag.
    m_pan->setCancelsTouchesInView(m_canCancelContentTouches);
    return true;
}

void UIScrollView::handlePan(UIGestureRecognizer* recognizer)
{
    QPointer<UIScrollView> self(this);
    switch (recognizer->state()) {
    case UIGestureRecognizerState::Began: {
        // Grabbing the content stops any animation or deceleration where it stands.
        stopScrolling();
        m_tracking = true;
        m_dragging = true;
        m_panStartOffset = contentOffset();
        m_dragRawOffset = contentOffset();
        m_dragSetOffset = contentOffset();
        m_lastTranslation = QPointF(0, 0);
        const QPointF t = m_pan->translationInView(this);
        // With directional lock, 1 locks the drag to horizontal and 2 to vertical, chosen by the
        // first translation. 0 allows both axes.
        m_lockedAxis = m_directionalLock ? (std::abs(t.x()) > std::abs(t.y()) ? 1 : 2) : 0;
        m_indicatorsVisible = true;
        updateIndicators();
        if (auto* d = delegate())
            d->scrollViewWillBeginDragging(this);
        break;
    }
    case UIGestureRecognizerState::Changed: {
        // The content follows the finger from wherever it is: a delegate that moved the
        // offset while the finger is down (a pager recentring its pages) moves the drag along.
        if (contentOffset() != m_dragSetOffset) {
            const QPointF shift = contentOffset() - m_dragSetOffset;
            m_dragRawOffset += shift;
            m_panStartOffset += shift;
        }
        const QPointF t = m_pan->translationInView(this);
        // The translation is cumulative since the drag began, so each event's change is the
        // difference from the last one.
        QPointF delta = t - m_lastTranslation;
        m_lastTranslation = t;
        if (!canScrollHorizontally() || m_lockedAxis == 2)
            delta.setX(0);
        if (!canScrollVertically() || m_lockedAxis == 1)
            delta.setY(0);
        // m_dragRawOffset is where the finger alone would put the content; the rubber band maps it
        // to the shown offset. Without bouncing, the raw offset is clamped too, so reversing at an
        // edge moves the content at once.
        m_dragRawOffset -= delta;
        const QPointF target = m_bounces ? rubberBand(m_dragRawOffset) : clampedOffset(m_dragRawOffset);
        if (!m_bounces)
            m_dragRawOffset = target;
        m_dragSetOffset = target;
        setOffsetInternal(target);
        break;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled: {
        m_tracking = false;
        m_dragging = false;
        // The refresh control is told before the velocity and limits are read, since starting to
        // refresh changes the top inset.
        if (m_refreshControl)
            m_refreshControl->scrollViewWillEndDragging();
        if (!self)
            return;
        // Negated because the offset moves opposite to the finger. A cancelled drag throws
        // nothing.
        QPointF velocity = recognizer->state() == UIGestureRecognizerState::Ended ? -m_pan->velocityInView(this) : QPointF();
        if (!canScrollHorizontally() || m_lockedAxis == 2)
            velocity.setX(0);
        if (!canScrollVertically() || m_lockedAxis == 1)
            velocity.setY(0);
        const QPointF current = contentOffset();
        // Decay constant per second: a rate of 0.998 per millisecond gives -ln(0.998)*1000 ≈ 2.0.
        const double k = -std::log(m_decelerationRate) * 1000.0; // per second
        QPointF target;
        if (m_pagingEnabled) {
            const QSizeF page = bounds().size();
            auto pageFor = [](double offset, double start, double v, double pageSize, double contentSize) {
                if (pageSize <= 0)
                    return 0.0;
                // A flick faster than 300 points per second moves one page past the current
                // position, but never more than one page from where the drag began. A slower
                // release rounds to the nearest page.
                const double startPage = std::round(start / pageSize);
                const double position = offset / pageSize;
                double p;
                if (v > 300)
                    p = std::min(std::floor(position) + 1, startPage + 1);
                else if (v < -300)
                    p = std::max(std::ceil(position) - 1, startPage - 1);
                else
                    p = std::round(position);
                // Last page index: 1000 points of content on 320-point pages gives ceil(3.125 -
                // 0.001) - 1 = 3. The 0.001 keeps exactly 960 points at three pages (last index
                // 2).
                const double last = std::max(0.0, std::ceil(contentSize / pageSize - 0.001) - 1);
                return std::clamp(p, 0.0, last) * pageSize;
            };
            target = QPointF(canScrollHorizontally() ? pageFor(current.x(), m_panStartOffset.x(), velocity.x(), page.width(), m_contentSize.width())
                                                     : current.x(),
                             canScrollVertically() ? pageFor(current.y(), m_panStartOffset.y(), velocity.y(), page.height(), m_contentSize.height())
                                                   : current.y());
            target = clampedOffset(target);
        } else {
            // Without paging, the target is where friction would stop, because exponential decay
            // covers velocity/k in total.
            target = clampedOffset(current + velocity / k);
        }
        if (auto* d = delegate())
            d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(this, velocity / 1000.0, &target);
        if (!self)
            return;
        // A target within half a point of the current offset counts as no deceleration.
        const bool decelerate = QLineF(target, current).length() > 0.5;
        if (auto* d = delegate())
            d->scrollViewDidEndDraggingWillDecelerate(this, decelerate);
        if (!self)
            return;
        if (!decelerate) {
            hideIndicatorsLater();
            break;
        }
        m_decelerating = true;
        if (auto* d = delegate())
            d->scrollViewWillBeginDecelerating(this);
        if (!self)
            return;
        auto done = [self] {
            if (!self)
                return;
            self->m_decelerating = false;
            self->hideIndicatorsLater();
            if (auto* d = self->delegate())
                d->scrollViewDidEndDecelerating(self);
        };
        const QPointF clampedCurrent = clampedOffset(current);
        // An offset past an edge is still rubber-banded, so releasing there springs back rather
        // than coasting.
        if (m_pagingEnabled || clampedCurrent != current) {
            // Settle on the page, or spring back from beyond an edge.
            const double duration = m_pagingEnabled ? kPagingDuration : kBounceDuration;
            animateOffset(target, duration, [](double t) { return UIViewAnimator::ease(UIViewAnimationOptionCurveEaseOut, t); }, done);
        } else {
            // Friction: the speed falls by the deceleration rate every millisecond.
            const double speed = std::hypot(velocity.x(), velocity.y());
            // Duration is the time for the speed to decay to 10 points per second (counting from
            // at least 20), kept between 0.15 and 3 seconds. With k ≈ 2 and 1000 points per
            // second, ln(100)/2 ≈ 2.3 seconds.
            const double duration = std::clamp(std::log(std::max(speed, 20.0) / 10.0) / k, 0.15, 3.0);
            // The decay profile, scaled so progress reaches exactly 1 at the end of the chosen
            // duration.
            const double norm = 1.0 - std::exp(-k * duration);
            animateOffset(target, duration, [k, duration, norm](double t) { return (1.0 - std::exp(-k * duration * t)) / norm; },
                          done);
        }
        break;
    }
    default:
        break;
    }
}

void UIScrollView::scrollRectToVisible(const QRectF& rect, bool animated)
{
    const QRectF visible(contentOffset(), bounds().size());
    QPointF offset = contentOffset();
    // Moves only as far as needed. A rect above or left of the view aligns to that edge. One past
    // the right or bottom aligns its far edge, but never past its near edge when the rect is
    // larger than the view.
    if (rect.left() < visible.left())
        offset.setX(rect.left());
    else if (rect.right() > visible.right())
        offset.setX(std::min(rect.left(), rect.right() - visible.width()));
    if (rect.top() < visible.top())
        offset.setY(rect.top());
    else if (rect.bottom() > visible.bottom())
        offset.setY(std::min(rect.top(), rect.bottom() - visible.height()));
    offset = clampedOffset(offset);
    if (offset != contentOffset())
        setContentOffset(offset, animated);
}

void UIScrollView::setRefreshControl(UIRefreshControl* control)
{
    if (m_refreshControl == control)
        return;
    if (m_refreshControl)
        m_refreshControl->removeFromSuperview();
    m_refreshControl = control;
    if (control) {
        // Inserted at index 0, below every other subview.
        insertSubview(control, 0);
        control->attachToScrollView(this);
    }
}

UIRefreshControl* UIScrollView::refreshControl() const
{
    return m_refreshControl.data();
}

void UIScrollView::removeAllSubViews()
{
    for (UIView* child : subviews())
        child->removeFromSuperview();
}

bool UIScrollView::scrollWheel(QPointF delta)
{
    if (!m_scrollEnabled || m_dragging)
        return false;
    // On a view that scrolls only sideways, vertical wheel movement turns into horizontal
    // movement.
    if (!canScrollVertically() && canScrollHorizontally() && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    const QPointF target = clampedOffset(contentOffset() - delta);
    // Returns false when nothing moved, for example at an edge, so the caller can tell the wheel
    // went unused.
    if (target == contentOffset())
        return false;
    stopScrolling();
    setOffsetInternal(target);
    m_indicatorsVisible = true;
    updateIndicators();
    hideIndicatorsLater();
    return true;
}

void UIScrollView::flashScrollIndicators()
{
    m_indicatorsVisible = true;
    updateIndicators();
    hideIndicatorsLater();
}

void UIScrollView::hideIndicatorsLater()
{
    if (m_indicatorTimer)
        m_indicatorTimer->invalidate();
    QPointer<UIScrollView> self(this);
    m_indicatorTimer = RunLoopTimer::schedule(0.5, false, [self] {
        // Does nothing while a drag or deceleration runs; the end of each calls
        // hideIndicatorsLater again.
        if (!self || self->m_dragging || self->m_decelerating)
            return;
        self->m_indicatorsVisible = false;
        self->updateIndicators();
    });
}

void UIScrollView::updateIndicators()
{
    const QRectF b = bounds();
    const double thickness = 2.5;
    auto ensure = [this](QPointer<UIView>& indicator) {
        if (!indicator) {
            auto* v = new UIView();
            v->setBackgroundColor(QColor(0, 0, 0, 90));
            v->setCornerRadius(1.25);
            v->setUserInteractionEnabled(false);
            addSubview(v);
            indicator = v;
        }
        // Raised above the content on each update.
        bringSubviewToFront(indicator);
    };
    const bool showV = m_indicatorsVisible && m_showsVerticalIndicator && m_contentSize.height() > b.height() + 0.5;
    const bool showH = m_indicatorsVisible && m_showsHorizontalIndicator && m_contentSize.width() > b.width() + 0.5;
    if (showV || m_verticalIndicator) {
        ensure(m_verticalIndicator);
        // Length is proportional to the visible share of the content, at least 36 points: a
        // 600-point view on 2400 points of content gives 150.
        const double h = std::max(36.0, b.height() * b.height() / std::max(1.0, m_contentSize.height()));
        const double range = std::max(1.0, m_contentSize.height() - b.height());
        // The fraction is 0 at the offset of the top inset and reaches 1 once the offset has moved
        // through the content's excess over the view height.
        const double fraction = std::clamp((b.top() + m_contentInset.top) / range, 0.0, 1.0);
        UIView::performWithoutAnimation([&] {
            m_verticalIndicator->setFrame(QRectF(b.right() - thickness - 2.5, b.top() + 2.5 + fraction * (b.height() - h - 5), thickness, h));
        });
        // Once created, an indicator is kept and only hidden.
        m_verticalIndicator->setHidden(!showV);
    }
    if (showH || m_horizontalIndicator) {
        ensure(m_horizontalIndicator);
        const double w = std::max(36.0, b.width() * b.width() / std::max(1.0, m_contentSize.width()));
        const double range = std::max(1.0, m_contentSize.width() - b.width());
        const double fraction = std::clamp((b.left() + m_contentInset.left) / range, 0.0, 1.0);
        UIView::performWithoutAnimation([&] {
            m_horizontalIndicator->setFrame(QRectF(b.left() + 2.5 + fraction * (b.width() - w - 5), b.bottom() - thickness - 2.5, w, thickness));
        });
        m_horizontalIndicator->setHidden(!showH);
    }
}

void UIScrollView::layoutSubviews()
{
    UIView::layoutSubviews();
    // Indicators follow each layout pass, for example after a bounds or content size change.
    updateIndicators();
}

} // namespace platform
