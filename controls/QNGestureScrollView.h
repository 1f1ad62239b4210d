#pragma once
// QNGestureScrollView: a scroll view whose own pan can be kept to the page edges (area 1) or
// away from them (area 2), that can let the screen-edge swipe go first (always, or while
// scrolled to the left end), and whose touches in content views of chosen classes are not
// taken over by scrolling. Main thread; owned by its superview.

#include "platform/ui/UIScrollView.h"

#include <QList>
#include <QMetaObject>

class QNGestureScrollView : public platform::UIScrollView {
    Q_OBJECT

public:
    explicit QNGestureScrollView(const QRectF& frame = QRectF());

    // 1: the pan may begin only at a page edge; 2: only away from the edges; else anywhere.
    int32_t recognizeArea() const { return m_recognizeArea; }
    void setRecognizeArea(int32_t area) { m_recognizeArea = area; }
    // 0: never yield to the screen-edge swipe; 1: yield while scrolled to the left end; 2: always.
    int32_t recognizeSysPop() const { return m_recognizeSysPop; }
    void setRecognizeSysPop(int32_t mode) { m_recognizeSysPop = mode; }

    // Content views of these classes (subclasses included) keep their touches. Null is ignored.
    void addIgnoreCancelTouchesSubviewClass(const QMetaObject* cls);
    void removeIgnoreCancelTouchesSubviewClass(const QMetaObject* cls);
    QList<const QMetaObject*> mIgnoreCancelClass() const { return m_ignoreCancelClass; }

    // A location (content coordinates) near a page's left or right edge (30 points).
    bool isGestureAtEdgelocationPoint(const QPointF& point) const;
    bool isGestureAtLeftEdgelocationPoint(const QPointF& point) const;
    bool isGestureAtRightEdgelocationPoint(const QPointF& point) const;
    // The dividend less the divisor as often as it is greater; unchanged for a divisor of 0
    // or less.
    static double floatModDividend(double dividend, double divisor);

    void initParameters();

    bool touchesShouldCancelInContentView(platform::UIView* view) override;
    bool gestureRecognizerShouldBegin(platform::UIGestureRecognizer* recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(platform::UIGestureRecognizer* recognizer,
                                                                             platform::UIGestureRecognizer* other) override;

    static constexpr double kEdgeWidth = 30;

private:
    int32_t m_recognizeArea = 3;
    int32_t m_recognizeSysPop = 0;
    QList<const QMetaObject*> m_ignoreCancelClass;
};
