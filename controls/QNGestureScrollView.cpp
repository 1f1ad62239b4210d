/*
 * A scroll view that filters its own pan by where the pan starts (at the page edges or away from
 * them). It can make its pan wait for a screen-edge pan to fail. It also keeps scrolling from
 * cancelling touches in content views of listed classes. initParameters sets the defaults; adding
 * a class turns off touch delay, and removing the last one turns it back on.
 */
#include "controls/QNGestureScrollView.h"

#include "platform/ui/UIGestureRecognizer.h"

using namespace platform;

QNGestureScrollView::QNGestureScrollView(const QRectF& frame) : UIScrollView(frame)
{
    initParameters();
}

void QNGestureScrollView::initParameters()
{
    m_recognizeArea = 3;
    m_recognizeSysPop = 0;
    m_ignoreCancelClass.clear();
    setCanCancelContentTouches(true);
    // With no listed classes, content touches are delayed until the scroll view knows whether a
    // scroll begins.
    setDelaysContentTouches(true);
}

void QNGestureScrollView::addIgnoreCancelTouchesSubviewClass(const QMetaObject* cls)
{
    if (!cls)
        return;
    m_ignoreCancelClass.append(cls);
    setCanCancelContentTouches(true);
    // Touches must reach the listed views at once, so delay is off while any class is listed.
    setDelaysContentTouches(false);
}

void QNGestureScrollView::removeIgnoreCancelTouchesSubviewClass(const QMetaObject* cls)
{
    if (!cls || !m_ignoreCancelClass.contains(cls))
        return;
    m_ignoreCancelClass.removeAll(cls);
    if (m_ignoreCancelClass.isEmpty()) {
        setCanCancelContentTouches(true);
        setDelaysContentTouches(true);
    }
}

bool QNGestureScrollView::touchesShouldCancelInContentView(UIView* view)
{
    if (view)
        for (const QMetaObject* cls : m_ignoreCancelClass)
            if (view->metaObject()->inherits(cls))
                return false;
    return UIScrollView::touchesShouldCancelInContentView(view);
}

double QNGestureScrollView::floatModDividend(double dividend, double divisor)
{
    // Without a positive width there is no page to fold into (and the loop would not end).
    if (!(divisor > 0))
        return dividend;
    // Folds the location into one page. With width 320, x = 650 becomes 330, then 10, which is a
    // left-edge hit. x = 320 stays 320, since only values greater than the divisor are reduced.
    while (dividend > divisor)
        dividend -= divisor;
    return dividend;
}

bool QNGestureScrollView::isGestureAtLeftEdgelocationPoint(const QPointF& point) const
{
    return floatModDividend(point.x(), frameWidth()) <= kEdgeWidth;
}

bool QNGestureScrollView::isGestureAtRightEdgelocationPoint(const QPointF& point) const
{
    return floatModDividend(point.x(), frameWidth()) >= bounds().width() - kEdgeWidth;
}

bool QNGestureScrollView::isGestureAtEdgelocationPoint(const QPointF& point) const
{
    return isGestureAtLeftEdgelocationPoint(point) || isGestureAtRightEdgelocationPoint(point);
}

bool QNGestureScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(recognizer);
    const auto state = recognizer->state();
    // Only this view's own pan is filtered, and only as it starts; other recognisers fall through
    // to the base.
    if (pan && recognizer->view() == this
        && (state == UIGestureRecognizerState::Possible || state == UIGestureRecognizerState::Began)) {
        const bool atEdge = isGestureAtEdgelocationPoint(recognizer->locationInView(this));
        if (m_recognizeArea == 2 && atEdge)
            return false;
        if (m_recognizeArea == 1 && !atEdge)
            return false;
    }
    return UIScrollView::gestureRecognizerShouldBegin(recognizer);
}

bool QNGestureScrollView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                                              UIGestureRecognizer* other)
{
    if (!dynamic_cast<UIPanGestureRecognizer*>(recognizer) || !dynamic_cast<UIScreenEdgePanGestureRecognizer*>(other))
        return false;
    if (m_recognizeSysPop == 2 || (m_recognizeSysPop == 1 && contentOffset().x() <= 0)) {
        // The scroll view's pan then waits for the edge swipe to fail, so the swipe wins.
        recognizer->requireGestureRecognizerToFail(other->shared_from_this());
        return true;
    }
    return false;
}
