// Scroll views: dragging, rubber-banding, deceleration, paging and the delegate's milestones.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {
struct Recorder : UIScrollViewDelegate {
    QStringList log;
    int scrolls = 0;
    QPointF velocity;
    void scrollViewDidScroll(UIScrollView*) override { ++scrolls; }
    void scrollViewWillBeginDragging(UIScrollView*) override { log << QStringLiteral("willBeginDragging"); }
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UIScrollView*, QPointF v, QPointF*) override
    {
        velocity = v;
        log << QStringLiteral("willEndDragging");
    }
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView*, bool decelerate) override
    {
        log << (decelerate ? QStringLiteral("didEndDragging(decelerate)") : QStringLiteral("didEndDragging"));
    }
    void scrollViewWillBeginDecelerating(UIScrollView*) override { log << QStringLiteral("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView*) override { log << QStringLiteral("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView*) override { log << QStringLiteral("didEndScrollingAnimation"); }
};

struct Scene {
    VirtualClock clock;
    UIWindow window;
    UIScrollView* scroll;
    Recorder recorder;
    Scene()
    {
        scroll = new UIScrollView(QRectF(0, 0, 300, 400));
        scroll->setContentSize(QSizeF(300, 2000));
        scroll->setDelegate(&recorder);
        window.addSubview(scroll);
        window.show();
    }
};
} // namespace

TEST(ScrollViewUi, DraggingScrollsTheContentWithTheFinger)
{
    Scene s;
    auto* row = new UIView(QRectF(0, 300, 300, 50));
    s.scroll->addSubview(row);
    // Slowly, so that nothing carries on after the release.
    UiDriver::drag(s.scroll, QPointF(150, 300), QPointF(150, 100), 40, 4.0);
    EXPECT_NEAR(s.scroll->contentOffset().y(), 200, 1);
    EXPECT_EQ(row->geometry().top(), 100);
    EXPECT_EQ(s.recorder.log, (QStringList{"willBeginDragging", "willEndDragging", "didEndDragging"}));
    EXPECT_GT(s.recorder.scrolls, 10);
    // Horizontal drags do nothing to a vertical scroll view.
    UiDriver::drag(s.scroll, QPointF(250, 200), QPointF(50, 200), 10, 2.0);
    EXPECT_EQ(s.scroll->contentOffset().x(), 0);
}

TEST(ScrollViewUi, AFlickDeceleratesAndStopsInsideTheContent)
{
    Scene s;
    UiDriver::drag(s.scroll, QPointF(150, 350), QPointF(150, 50), 6, 0.1);
    const double atRelease = s.scroll->contentOffset().y();
    EXPECT_TRUE(s.scroll->isDecelerating());
    EXPECT_GT(s.recorder.velocity.y(), 1.0); // points per millisecond
    UiDriver::advance(0.2);
    EXPECT_GT(s.scroll->contentOffset().y(), atRelease);
    UiDriver::advance(3.5);
    EXPECT_FALSE(s.scroll->isDecelerating());
    EXPECT_EQ(s.scroll->contentOffset().y(), s.scroll->maximumContentOffset().y());
    EXPECT_EQ(s.recorder.log, (QStringList{"willBeginDragging", "willEndDragging", "didEndDragging(decelerate)",
                                           "willBeginDecelerating", "didEndDecelerating"}));
}

TEST(ScrollViewUi, PullingPastTheTopRubberBandsAndBouncesBack)
{
    Scene s;
    UiDriver::drag(s.scroll, QPointF(150, 50), QPointF(150, 250), 40, 4.0, true);
    const double pulled = -s.scroll->contentOffset().y();
    EXPECT_GT(pulled, 20);
    EXPECT_LT(pulled, 200); // resistance
    UiDriver::release(s.scroll, QPointF(150, 250));
    EXPECT_TRUE(s.scroll->isDecelerating());
    UiDriver::advance(1.0);
    EXPECT_EQ(s.scroll->contentOffset().y(), 0);
    s.scroll->setBounces(false);
    UiDriver::drag(s.scroll, QPointF(150, 50), QPointF(150, 250), 40, 4.0);
    EXPECT_EQ(s.scroll->contentOffset().y(), 0);
}

TEST(ScrollViewUi, PagingSettlesOnAWholePage)
{
    Scene s;
    s.scroll->setContentSize(QSizeF(900, 400));
    s.scroll->setPagingEnabled(true);
    // Points of the window: the scroll view's own move with its content.
    // A short slow drag springs back to the page.
    UiDriver::drag(&s.window, QPointF(250, 200), QPointF(200, 200), 20, 2.0);
    UiDriver::advance(1.0);
    EXPECT_EQ(s.scroll->contentOffset().x(), 0);
    // A quick flick turns one page, however far it would carry.
    UiDriver::drag(&s.window, QPointF(280, 200), QPointF(180, 200), 5, 0.05);
    UiDriver::advance(1.0);
    EXPECT_EQ(s.scroll->contentOffset().x(), 300);
    EXPECT_EQ(s.recorder.log.last(), QStringLiteral("didEndDecelerating"));
    // More than half a page slowly goes on to the next.
    UiDriver::drag(&s.window, QPointF(290, 200), QPointF(100, 200), 40, 4.0);
    UiDriver::advance(1.0);
    EXPECT_EQ(s.scroll->contentOffset().x(), 600);
    // Not past the last page.
    UiDriver::drag(&s.window, QPointF(280, 200), QPointF(80, 200), 5, 0.05);
    UiDriver::advance(1.0);
    EXPECT_EQ(s.scroll->contentOffset().x(), 600);
}

TEST(ScrollViewUi, AnimatedOffsetsAndVisibleRects)
{
    Scene s;
    s.scroll->setContentOffset(QPointF(0, 500), true);
    EXPECT_EQ(s.scroll->contentOffset().y(), 0);
    UiDriver::advance(0.5);
    EXPECT_EQ(s.scroll->contentOffset().y(), 500);
    EXPECT_EQ(s.recorder.log, (QStringList{"didEndScrollingAnimation"}));
    s.scroll->scrollRectToVisible(QRectF(0, 1000, 10, 100), false);
    EXPECT_EQ(s.scroll->contentOffset().y(), 700);
    s.scroll->scrollRectToVisible(QRectF(0, 900, 10, 100), false);
    EXPECT_EQ(s.scroll->contentOffset().y(), 700);
    s.scroll->scrollRectToVisible(QRectF(0, 100, 10, 100), false);
    EXPECT_EQ(s.scroll->contentOffset().y(), 100);
}

TEST(ScrollViewUi, ButtonsInsideStillTakeTapsButNotDrags)
{
    Scene s;
    auto* button = new UIButton(QRectF(50, 100, 200, 50));
    int pressed = 0;
    button->addTarget([&](UIControl*) { ++pressed; }, UIControlEventTouchUpInside);
    s.scroll->addSubview(button);
    UiDriver::tap(button);
    EXPECT_EQ(pressed, 1);
    UiDriver::drag(button, QPointF(100, 25), QPointF(100, -100), 20, 2.0);
    EXPECT_EQ(pressed, 1);
    EXPECT_GT(s.scroll->contentOffset().y(), 100);
}

TEST(ScrollViewUi, RemoveAllSubViewsEmptiesTheContent)
{
    Scene s;
    for (int i = 0; i < 3; ++i)
        s.scroll->addSubview(new UIView(QRectF(0, i * 100, 100, 100)));
    s.scroll->removeAllSubViews();
    EXPECT_TRUE(s.scroll->subviews().isEmpty());
    // It keeps working afterwards (indicators come back).
    UiDriver::drag(s.scroll, QPointF(150, 300), QPointF(150, 200), 10, 1.0);
    EXPECT_NEAR(s.scroll->contentOffset().y(), 100, 1);
}

TEST(ScrollViewUi, ADelegateThatRecentresTheContentKeepsTheDragGoing)
{
    Scene s;
    // A pager of three pages that recentres on the middle one whenever a page is crossed.
    struct Pager : UIScrollViewDelegate {
        int recentred = 0;
        void scrollViewDidScroll(UIScrollView* scroll) override
        {
            if (scroll->contentOffset().x() >= 600) {
                ++recentred;
                scroll->setContentOffset(QPointF(scroll->contentOffset().x() - 300, 0));
            }
        }
    } pager;
    s.scroll->setContentSize(QSizeF(900, 400));
    s.scroll->setContentOffset(QPointF(300, 0));
    s.scroll->setDelegate(&pager);
    UiDriver::drag(&s.window, QPointF(290, 200), QPointF(-110, 200), 80, 8.0, true);
    EXPECT_EQ(pager.recentred, 1);
    EXPECT_NEAR(s.scroll->contentOffset().x(), 400, 2);
    UiDriver::release(&s.window, QPointF(-110, 200));
}

TEST(ScrollViewUi, APagerThatRecentresOnReachingAPageStillHearsTheEndOfTheDeceleration)
{
    Scene s;
    // Two pages; on reaching the second one the content is rebuilt around it at the same offset.
    struct Pager : Recorder {
        int recentred = 0;
        void scrollViewDidScroll(UIScrollView* scroll) override
        {
            if (scroll->contentOffset().x() >= 300) {
                ++recentred;
                scroll->setContentOffset(QPointF(300, 0));
            }
        }
    } pager;
    s.scroll->setContentSize(QSizeF(600, 400));
    s.scroll->setPagingEnabled(true);
    s.scroll->setDelegate(&pager);
    for (double seconds : {0.05, 0.3}) { // the last frame and the end timer fall together or not
        SCOPED_TRACE(seconds);
        pager.log.clear();
        s.scroll->setContentOffset(QPointF(0, 0));
        UiDriver::drag(&s.window, QPointF(280, 200), QPointF(180, 200), 6, seconds);
        UiDriver::advance(1.0);
        EXPECT_EQ(s.scroll->contentOffset().x(), 300);
        EXPECT_GE(pager.recentred, 1);
        EXPECT_EQ(pager.log.last(), QStringLiteral("didEndDecelerating"));
    }
}

// A delegate that answers reaching the target by setting the offset itself (as a pager that
// reloads its pages around the new one does) still hears that the animation ended, whatever
// time the animation starts at: the frame due at the very end (a rounding step short of it)
// must not reach the target ahead of the end.
TEST(ScrollViewUi, AnAnimationEndsWithItsReportEvenWhenTheTargetIsAnsweredWithAnOffset)
{
    struct Recentring : Recorder {
        void scrollViewDidScroll(UIScrollView* scrollView) override
        {
            if (scrollView->contentOffset().y() >= 300)
                scrollView->setContentOffset(QPointF(0, scrollView->contentOffset().y() - 300));
        }
    };
    for (const double start : {2.2, 0.1, 0.7, 1.3, 3.1, 4.9, 7.3, 12.7}) {
        SCOPED_TRACE(start);
        VirtualClock clock;
        UIWindow window;
        auto* scroll = new UIScrollView(QRectF(0, 0, 300, 400));
        scroll->setContentSize(QSizeF(300, 2000));
        Recentring delegate;
        scroll->setDelegate(&delegate);
        window.addSubview(scroll);
        window.show();
        clock.advance(start);
        scroll->setContentOffset(QPointF(0, 300), true);
        clock.advance(1.0);
        EXPECT_TRUE(delegate.log.contains(QStringLiteral("didEndScrollingAnimation"))) << delegate.log.join(", ").toStdString();
        EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
        scroll->setDelegate(nullptr);
    }
}
