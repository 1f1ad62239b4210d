#pragma once
// A scroll view: its subviews are laid out in content coordinates and the content offset (the
// bounds origin) says which part shows. A pan of the finger scrolls (rubber-banding past the
// edges when bounces), a flick decelerates, paging stops on whole pages; scroll indicators
// show while moving. A pan begins only along an axis that can scroll, so a horizontal swipe
// on a vertical list goes to the swipe recognisers. The mouse wheel scrolls too.
//
// The delegate hears about every offset change (scrollViewDidScroll) and the drag,
// deceleration and animation milestones. Deceleration and animated offsets run on run-loop
// timers, so the virtual clock drives them in tests.

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace platform {

class UIScrollView;
class UIRefreshControl;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView* scrollView);
    virtual void scrollViewWillBeginDragging(UIScrollView* scrollView);
    // Velocity in points per millisecond, as the platform gives it; the target may be changed.
    virtual void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UIScrollView* scrollView, QPointF velocity,
                                                                          QPointF* targetContentOffset);
    virtual void scrollViewDidEndDraggingWillDecelerate(UIScrollView* scrollView, bool decelerate);
    virtual void scrollViewWillBeginDecelerating(UIScrollView* scrollView);
    virtual void scrollViewDidEndDecelerating(UIScrollView* scrollView);
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView);
};

class UIScrollView : public UIView, public UIGestureRecognizerDelegate {
    Q_OBJECT

public:
    explicit UIScrollView(const QRectF& frame = QRectF());
    ~UIScrollView() override;

    QPointF contentOffset() const { return bounds().topLeft(); }
    void setContentOffset(const QPointF& offset);
    void setContentOffset(const QPointF& offset, bool animated);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);
    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const UIEdgeInsets& insets);
    // The offsets a resting scroll view may take.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceVertical = on; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceHorizontal = on; }
    bool isDirectionalLockEnabled() const { return m_directionalLock; }
    void setDirectionalLockEnabled(bool on) { m_directionalLock = on; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }
    // Per-millisecond speed kept while decelerating: 0.998 normal, 0.99 fast.
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate) { m_decelerationRate = std::clamp(rate, 0.5, 0.9999); }
    static constexpr double UIScrollViewDecelerationRateNormal = 0.998;
    static constexpr double UIScrollViewDecelerationRateFast = 0.99;
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool on) { m_scrollsToTop = on; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool delays) { m_delaysContentTouches = delays; }
    bool canCancelContentTouches() const { return m_canCancelContentTouches; }
    void setCanCancelContentTouches(bool can) { m_canCancelContentTouches = can; }

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    UIPanGestureRecognizer* panGestureRecognizer() const { return m_pan.get(); }
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizerPtr() const { return m_pan; }

    UIScrollViewDelegate* delegate() const;
    void setDelegate(UIScrollViewDelegate* delegate);

    // Scrolls the least needed to show the rectangle (content coordinates).
    void scrollRectToVisible(const QRectF& rect, bool animated);
    void flashScrollIndicators();
    // Stops a deceleration or animated scroll where it is.
    void stopScrolling();
    // The pull-to-refresh header; the scroll view shows it above its content.
    void setRefreshControl(UIRefreshControl* control);
    UIRefreshControl* refreshControl() const;
    // Removes every subview (the platform's scroll-view category of the same name).
    void removeAllSubViews();

    // Whether a pan that begins on this content view may cancel its touches.
    virtual bool touchesShouldCancelInContentView(UIView* view);

    // The scroll view is the delegate of its own pan (subclasses may refine these).
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;

    Q_INVOKABLE bool scrollWheel(QPointF delta);

    void layoutSubviews() override;

protected:
    // After every change of the content offset, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}

private:
    void handlePan(UIGestureRecognizer* recognizer);
    void setOffsetInternal(const QPointF& offset);
    QPointF clampedOffset(const QPointF& offset) const;
    QPointF rubberBand(const QPointF& offset) const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    void animateOffset(const QPointF& target, double duration, std::function<double(double)> curve,
                       std::function<void()> done);
    void bounceBack(std::function<void()> done);
    void updateIndicators();
    void hideIndicatorsLater();

    QSizeF m_contentSize;
    UIEdgeInsets m_contentInset;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_directionalLock = false;
    bool m_showsHorizontalIndicator = true;
    bool m_showsVerticalIndicator = true;
    double m_decelerationRate = UIScrollViewDecelerationRateNormal;
    bool m_scrollsToTop = true;
    bool m_delaysContentTouches = true;
    bool m_canCancelContentTouches = true;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    int m_lockedAxis = 0; // 0 none, 1 horizontal, 2 vertical
    QPointF m_panStartOffset;
    QPointF m_dragRawOffset;   // where the finger puts the content, before rubber-banding
    QPointF m_dragSetOffset;   // the offset the drag set last
    QPointF m_lastTranslation;
    std::shared_ptr<UIPanGestureRecognizer> m_pan;
    UIScrollViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    RunLoopTimerPtr m_animationTimer;
    RunLoopTimerPtr m_animationEnd;
    RunLoopTimerPtr m_indicatorTimer;
    QPointer<UIRefreshControl> m_refreshControl;
    QPointer<UIView> m_horizontalIndicator;
    QPointer<UIView> m_verticalIndicator;
    bool m_indicatorsVisible = false;
};

} // namespace platform
