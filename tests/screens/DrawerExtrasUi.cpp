// The drawer container's operations that the application itself never starts: the full-close
// swap of the centre, the bounce preview, the status-bar background view, rotation notices
// and state restoration.
#include "tests/screens/DrawerTestSupport.h"
#include "tests/support/ChildTest.h"

#include "platform/ui/UIStateRestorationCoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform;
using drawertest::DrawerScene;
using drawertest::LoggingScreen;
using qbtest::UiDriver;

TEST(DrawerExtrasUi, FullCloseSwapSlidesTheOldCentreOutAndTheNewOneIn)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    s.openLeftAtOnce();
    auto next = std::make_shared<LoggingScreen>(QStringLiteral("next"), &s.log, QColor(200, 120, 40));
    int calls = 0;
    std::optional<bool> finished;
    s.drawer->setCenterViewControllerWithFullCloseAnimationCompletion(next, true, [&](bool f) {
        ++calls;
        finished = f;
    });
    // At the start only the old centre's willDisappear is logged.
    EXPECT_EQ(s.take(), (QStringList{"center.willDisappear"}));
    // Phase one: out to the right edge, the drawer spread over the whole screen.
    EXPECT_DOUBLE_EQ(s.centerX(), 375);
    EXPECT_EQ(s.left->view()->frame(), QRectF(0, 0, 375, 667));
    // The 75-point move takes 75 / 840 ≈ 0.09 s, so the 0.15 s floor applies.
    const double out = 0.15; // 75 points at 840 points/s is under the floor
    s.clock.advance(out + 0.001);
    // Once phase one ends, the old centre leaves, the new one starts appearing and the drawer
    // starts disappearing, all before anything slides back.
    EXPECT_EQ(s.take(), (QStringList{"center.didMoveToNone", "center.didDisappear", "next.willAppear", "left.willDisappear"}));
    EXPECT_EQ(s.drawer->centerViewController(), next);
    // The container is still drawn off screen while the centre is swapped.
    EXPECT_DOUBLE_EQ(s.centerContainer()->presentationFrame().x(), 375); // still off screen
    // Phase two starts 0.1 s later and slides the whole width back.
    s.clock.advance(0.1);
    // Within the 0.1 s pause the container has hardly moved.
    EXPECT_NEAR(s.centerContainer()->presentationFrame().x(), 375, 0.5);
    EXPECT_EQ(calls, 0);
    const auto in = s.timeUntil([&] { return calls > 0; });
    ASSERT_TRUE(in.has_value());
    // Phase two slides the full 375 points: 375 / 840 ≈ 0.446 s.
    EXPECT_NEAR(*in, 375.0 / 840, 0.003);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(finished, true);
    EXPECT_EQ(s.take(), (QStringList{"next.didAppear", "next.didMoveTo", "left.didDisappear"}));
    EXPECT_DOUBLE_EQ(s.centerX(), 0);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    // At the end the drawer goes back to its 300-point width.
    EXPECT_EQ(s.left->view()->frame(), QRectF(0, 0, 300, 667));
    UiDriver::finishAnimations();
    // Finishing the remaining animations does not call the completion again.
    EXPECT_EQ(calls, 1);

    // With nothing open it is a plain replacement; the completion gets NO.
    auto third = std::make_shared<LoggingScreen>(QStringLiteral("third"), &s.log, QColor(10, 10, 10));
    std::optional<bool> plain;
    s.drawer->setCenterViewControllerWithFullCloseAnimationCompletion(third, true, [&](bool f) { plain = f; });
    // With nothing open there is no slide, and the completion has already run with false when the
    // call returns.
    EXPECT_EQ(plain, false);
    EXPECT_EQ(s.take(), (QStringList{"next.didMoveToNone", "third.willAppear", "third.didAppear", "third.didMoveTo"}));
}

TEST(DrawerExtrasUi, BouncePreviewHintsAtTheDrawerAndSettlesBack)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    // The starting x of the drawn container, against which the preview's offsets are measured.
    const double startX = s.centerContainer()->presentationFrame().x();
    int calls = 0;
    std::optional<bool> finished;
    s.drawer->bouncePreviewForDrawerSide(DrawerSideLeft, [&](bool f) {
        ++calls;
        finished = f;
    });
    EXPECT_EQ(s.take(), (QStringList{"left.willAppear"}));
    EXPECT_FALSE(s.left->view()->isHidden());
    double furthest = 0;
    double elapsed = 0;
    // Steps the clock at 120 Hz, up to 2 s, until the completion runs; only the drawn frame moves,
    // while the model frame and open side stay put.
    while (calls == 0 && elapsed < 2) {
        s.clock.advance(1.0 / 120);
        elapsed += 1.0 / 120;
        furthest = std::max(furthest, s.centerContainer()->presentationFrame().x() - startX);
        EXPECT_GE(s.centerContainer()->presentationFrame().x(), startX - 0.01);
        EXPECT_DOUBLE_EQ(s.centerX(), 0); // the model never moves
        EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    }
    // The preview lasts about 0.8 s, and its largest offset here lies between 45 and 50 points.
    EXPECT_NEAR(elapsed, 0.8, 0.01);
    EXPECT_LE(furthest, 50.01);
    EXPECT_GT(furthest, 45);
    EXPECT_EQ(finished, true);
    EXPECT_DOUBLE_EQ(s.centerContainer()->presentationFrame().x(), startX);
    // The drawer reports its full appear and disappear sequence once the preview has settled.
    EXPECT_EQ(s.take(), (QStringList{"left.didAppear", "left.willDisappear", "left.didDisappear"}));

    // The path, sampled at the display's frames: linear between 32 key frames spread evenly
    // over 0.8 s, in 128ths of the distance.
    const double table[32] = {0,  32, 60, 83, 100, 114, 124, 128, 128, 124, 114, 100, 83, 60, 32, 0,
                              24, 42, 54, 62, 64,  62,  54,  42,  24,  0,   18,  28,  32, 28, 18, 0};
    auto expected = [&](double t) {
        // Maps time to a position among the 32 key frames; i is capped at 30 so that i + 1 stays
        // in the table. For t = 0.1: position 3.875, i = 3, giving 83 + (100 - 83) * 0.875 =
        // 97.875.
        const double position = std::clamp(t / 0.8, 0.0, 1.0) * 31;
        const int i = std::min(int(position), 30);
        return table[i] + (table[i + 1] - table[i]) * (position - i);
    };
    DrawerScene k;
    // A distance of 128 makes the table's 128ths equal to points.
    k.drawer->bouncePreviewForDrawerSide(DrawerSideLeft, 128, nullptr);
    double now = 0;
    for (int frame = 1; frame < 48; ++frame) {
        SCOPED_TRACE(frame);
        // Advances to just past each 60 Hz frame time; frame 47 is at about 0.783 s, still inside
        // the 0.8 s run.
        k.clock.advance(frame / 60.0 + 1e-5 - now);
        now = frame / 60.0 + 1e-5;
        EXPECT_NEAR(k.centerContainer()->presentationFrame().x(), expected(frame / 60.0), 0.01);
    }

    // Refused for a side without a drawer and while a drawer is open.
    std::optional<bool> noRight;
    // This scene was built without a right drawer, so the right side is refused with false.
    s.drawer->bouncePreviewForDrawerSide(DrawerSideRight, [&](bool f) { noRight = f; });
    EXPECT_EQ(noRight, false);
    s.openLeftAtOnce();
    std::optional<bool> whileOpen;
    s.drawer->bouncePreviewForDrawerSide(DrawerSideLeft, [&](bool f) { whileOpen = f; });
    EXPECT_EQ(whileOpen, false);
}

TEST(DrawerExtrasUi, StatusBarBackgroundViewMovesTheScreensDown)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    UIView* children = s.drawer->childControllerContainerView();
    s.drawer->setShowsStatusBarBackgroundView(true);
    // A 20-point status-bar strip pushes the child container down: 667 - 20 = 647 points high.
    EXPECT_EQ(children->frame(), QRectF(0, 20, 375, 647));
    UIView* bar = s.drawer->dummyStatusBarView();
    EXPECT_EQ(bar->superview(), s.drawer->view());
    EXPECT_EQ(bar->frame(), QRectF(0, 0, 375, 20));
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->backgroundColor(), QColor(0, 0, 0));
    // The same value again changes nothing.
    s.drawer->setShowsStatusBarBackgroundView(true);
    // Setting the same value again must not shift the container twice.
    EXPECT_EQ(children->frame(), QRectF(0, 20, 375, 647));
    s.drawer->setStatusBarViewBackgroundColor(QColor(10, 200, 30));
    EXPECT_EQ(bar->backgroundColor(), QColor(10, 200, 30));
    EXPECT_EQ(s.drawer->statusBarViewBackgroundColor(), QColor(10, 200, 30));
    s.drawer->setShowsStatusBarBackgroundView(false);
    // Turning the view off restores the full frame and hides the bar without removing it.
    EXPECT_EQ(children->frame(), QRectF(0, 0, 375, 667));
    EXPECT_TRUE(bar->isHidden());
}

TEST(DrawerExtrasUi, RotationNoticesCancelAPanAndReachEveryChild)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    // Drags 140 points right in 10 steps over 0.3 s and keeps the touch down, so the pan is still
    // changing.
    UiDriver::drag(&s.window, QPointF(10, 300), QPointF(150, 300), 10, 0.3, true);
    ASSERT_EQ(s.drawer->panGestureRecognizer()->state(), UIGestureRecognizerState::Changed);
    ASSERT_TRUE(s.drawer->startingPanRect().has_value());
    s.take();
    EXPECT_TRUE(s.drawer->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));
    s.drawer->willRotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft, 0.3);
    // The pan was cancelled: its tracking ended and its release decided the drawer.
    EXPECT_FALSE(s.drawer->startingPanRect().has_value());
    // The scene's completions list is still empty because the completion comes only when the
    // finishing animation ends.
    EXPECT_EQ(s.completions.size(), 0); // its completion comes with the finishing animation
    s.drawer->willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft, 0.3);
    s.drawer->didRotateFromInterfaceOrientation(UIInterfaceOrientation::Portrait);
    const QStringList calls = s.take();
    // Each rotation notice reaches both the centre and the left drawer.
    for (const QString& child : {QStringLiteral("center"), QStringLiteral("left")})
        for (const QString& notice : {QStringLiteral("willRotate"), QStringLiteral("willAnimateRotation"), QStringLiteral("didRotate")})
            EXPECT_TRUE(calls.contains(child + QLatin1Char('.') + notice)) << qPrintable(child + QLatin1Char('.') + notice);
    // Releasing after the rotation and finishing the animations yields exactly one completion,
    // with the left drawer open.
    UiDriver::release(&s.window, QPointF(150, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.completions.size(), 1);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    // The shadow path follows the bounds again.
    EXPECT_EQ(s.centerContainer()->shadowPath()->boundingRect(), s.centerContainer()->bounds());
}

TEST(DrawerExtrasUi, RestoringASavedStateReopensTheDrawerAtOnce)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    auto center = std::make_shared<LoggingScreen>(QStringLiteral("center"), nullptr, QColor(0, 0, 200));
    auto left = std::make_shared<LoggingScreen>(QStringLiteral("left"), nullptr, QColor(40, 40, 40));
    UIStateRestorationCoder coder;
    {
        auto saved = MMDrawerController::initWithCenterViewController(center, left, nullptr);
        saved->setMaximumLeftDrawerWidth(300);
        saved->openDrawerSide(DrawerSideLeft, false, nullptr);
        qbtest::settle();
        // The saved state holds the drawer and centre under their keys and the open side as an
        // integer; an absent right drawer leaves no key at all.
        saved->encodeRestorableStateWithCoder(coder);
        EXPECT_EQ(coder.decodeObjectForKey(QStringLiteral("MMDrawerLeftDrawer")), left);
        EXPECT_EQ(coder.decodeObjectForKey(QStringLiteral("MMDrawerCenter")), center);
        EXPECT_FALSE(coder.containsValueForKey(QStringLiteral("MMDrawerRightDrawer")));
        EXPECT_EQ(coder.decodeIntegerForKey(QStringLiteral("MMDrawerOpenSide")), DrawerSideLeft);
        // Detaches both screens from the saved container before it is destroyed, leaving them free
        // for restored.
        saved->setCenterViewController(nullptr);
        saved->setLeftDrawerViewController(nullptr);
    }
    UIWindow window;
    auto restored = MMDrawerController::initWithCenterViewController(nullptr, nullptr, nullptr);
    window.setRootViewController(restored);
    window.makeKeyAndVisible();
    restored->decodeRestorableStateWithCoder(coder);
    // Restoration reopens the drawer without starting an animation.
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
    qbtest::settle();
    EXPECT_EQ(restored->leftDrawerViewController(), left);
    EXPECT_EQ(restored->centerViewController(), center);
    EXPECT_EQ(restored->openSide(), DrawerSideLeft);
    // The 300-point width was not encoded, so the restored centre sits at the 280-point default.
    EXPECT_DOUBLE_EQ(restored->centerContainerView()->frame().x(), 280); // the default width
    EXPECT_EQ(left->appearanceState(), UIViewController::AppearanceState::Appeared);
    EXPECT_EQ(center->view()->superview(), restored->centerContainerView());
}
