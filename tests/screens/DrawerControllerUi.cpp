// The drawer container: its set-up, the appearance calls of its screens, opening, closing and
// toggling with their timing, replacing the centre, widths, the centre's shadow and the hit
// testing of the centre while a drawer is open.
#include "tests/screens/DrawerTestSupport.h"
#include "tests/support/ChildTest.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"

#include <gtest/gtest.h>

using namespace platform;
using drawertest::DrawerScene;
using drawertest::LoggingScreen;
using qbtest::UiDriver;

namespace {
// Records what a drawer completion reported: calls counts invocations and finished holds the last
// flag, so a test can tell a block that was never run (calls 0, finished empty) from one run with
// false. The lambda captures this, so each Result must outlive every use of its block; the tests
// keep them on the stack for the whole body.
struct Result {
    std::optional<bool> finished;
    int calls = 0;
    DrawerCompletion block()
    {
        return [this](bool f) {
            finished = f;
            ++calls;
        };
    }
};
} // namespace

TEST(DrawerControllerUi, LaunchSetUpGivesTheViewTreeAndWidths)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    const QRectF bounds = s.window.bounds();
    // With the 375-point window that the other tests use, the default left width is 375 * 4 / 5 =
    // 300.
    EXPECT_DOUBLE_EQ(s.drawer->maximumLeftDrawerWidth(), bounds.width() * 4 / 5);
    EXPECT_DOUBLE_EQ(s.drawer->maximumRightDrawerWidth(), 0); // no right drawer
    // 840 points per second is the velocity the duration tests divide distances by.
    EXPECT_DOUBLE_EQ(s.drawer->animationVelocity(), 840);
    EXPECT_TRUE(s.drawer->showsShadow());
    EXPECT_TRUE(s.drawer->shouldStretchDrawer());
    EXPECT_EQ(s.drawer->centerHiddenInteractionMode(), DrawerCenterInteractionModeNavigationBarOnly);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);

    UIView* children = s.drawer->childControllerContainerView();
    EXPECT_EQ(children->superview(), s.drawer->view());
    EXPECT_EQ(children->frame(), bounds);
    EXPECT_EQ(children->backgroundColor(), QColor(0, 0, 0));
    // Back to front: the drawer view, then the centre container holding the centre's view.
    ASSERT_EQ(children->subviews().size(), 2);
    // Subviews are listed from back to front, so the centre container is drawn over the drawer's
    // view.
    EXPECT_EQ(children->subviews().first(), s.left->view());
    EXPECT_EQ(children->subviews().last(), s.centerContainer());
    EXPECT_TRUE(s.left->view()->isHidden());
    // The drawer's view spans its own width from the left edge at full window height, even while
    // hidden.
    EXPECT_EQ(s.left->view()->frame(), QRectF(0, 0, bounds.width() * 4 / 5, bounds.height()));
    EXPECT_EQ(s.center->view()->superview(), s.centerContainer());
    EXPECT_EQ(s.centerContainer()->frame(), bounds);
    EXPECT_EQ(s.centerContainer()->openSide(), DrawerSideNone);
    EXPECT_EQ(s.centerContainer()->centerInteractionMode(), DrawerCenterInteractionModeNavigationBarOnly);

    // The shadow has an explicit path around the centre.
    EXPECT_DOUBLE_EQ(s.centerContainer()->shadowRadius(), 10);
    EXPECT_DOUBLE_EQ(s.centerContainer()->shadowOpacity(), 0.8);
    ASSERT_TRUE(s.centerContainer()->shadowPath().has_value());
    EXPECT_EQ(s.centerContainer()->shadowPath()->boundingRect(), s.centerContainer()->bounds());
    // Turning the shadow off keeps a path but empties it, which is why the path is checked for
    // presence before isEmpty.
    s.drawer->setShowsShadow(false);
    ASSERT_TRUE(s.centerContainer()->shadowPath().has_value());
    EXPECT_TRUE(s.centerContainer()->shadowPath()->isEmpty());
    EXPECT_TRUE(s.centerContainer()->clipsToBounds());

    // The children find their container; the container itself is not inside one.
    EXPECT_EQ(mm_drawerController(s.center.get()), s.drawer);
    EXPECT_EQ(mm_drawerController(s.left.get()), s.drawer);
    EXPECT_EQ(mm_drawerController(s.drawer.get()), nullptr);
    // The centre is not a drawer, so its visible drawer frame is null; the left drawer's frame is
    // the left strip of its width.
    EXPECT_TRUE(mm_visibleDrawerFrame(s.center.get()).isNull());
    EXPECT_EQ(mm_visibleDrawerFrame(s.left.get()), QRectF(0, 0, bounds.width() * 4 / 5, bounds.height()));
    EXPECT_EQ(s.center->appearanceState(), UIViewController::AppearanceState::Appeared);
    EXPECT_EQ(s.left->appearanceState(), UIViewController::AppearanceState::Disappeared);
    // While closed, the status-bar style follows the centre; the appearance test shows it follows
    // the left drawer once that is open.
    EXPECT_EQ(s.drawer->childViewControllerForStatusBarStyle(), s.center);
}

TEST(DrawerControllerUi, DrawerWidthReadsZeroUntilThereIsADrawer)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The container here is never put in a window, and the clock is created first so anything the
    // container animates runs on virtual time.
    VirtualClock clock;
    auto center = std::make_shared<LoggingScreen>(QStringLiteral("c"), nullptr, QColor(0, 0, 255));
    auto drawer = MMDrawerController::initWithCenterViewController(center, nullptr, nullptr);
    // With no drawer on either side the left width reads 0; adding a drawer brings the 280-point
    // default shown next.
    EXPECT_DOUBLE_EQ(drawer->maximumLeftDrawerWidth(), 0);
    auto right = std::make_shared<LoggingScreen>(QStringLiteral("r"), nullptr, QColor(255, 0, 0));
    drawer->setRightDrawerViewController(right);
    EXPECT_DOUBLE_EQ(drawer->maximumRightDrawerWidth(), 280);
    const QRectF bounds = drawer->view()->bounds();
    // A right drawer's visible frame sits against the right edge: its x is the view width minus
    // 280.
    EXPECT_EQ(mm_visibleDrawerFrame(right.get()), QRectF(bounds.width() - 280, 0, 280, bounds.height()));
    // A navigation controller holding the drawer's screen counts as the screen.
    auto inner = std::make_shared<LoggingScreen>(QStringLiteral("i"), nullptr, QColor(0, 255, 0));
    auto nav = std::make_shared<UINavigationController>(inner);
    drawer->setLeftDrawerViewController(nav);
    // Loads the navigation controller's view before the inner screen's frame is read.
    nav->loadViewIfNeeded();
    EXPECT_EQ(mm_visibleDrawerFrame(inner.get()), QRectF(0, 0, 280, bounds.height()));
    // Opening a side without a drawer is refused.
    drawer->setRightDrawerViewController(nullptr);
    Result r;
    // The right drawer was just removed, so the completion runs before openDrawerSide returns,
    // reports false, and nothing opens.
    drawer->openDrawerSide(DrawerSideRight, true, r.block());
    EXPECT_EQ(r.finished, false);
    EXPECT_EQ(drawer->openSide(), DrawerSideNone);
}

TEST(DrawerControllerUi, OpenAndCloseDurationsFollowTheDistanceWithAFloor)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        const char* name;
        std::function<void(DrawerScene&)> setUp;
        std::function<void(DrawerScene&, DrawerCompletion)> act;
        double seconds;
        DrawerSide sideAfter;
    };
    // Default left width in a 375-point window: 300 points, giving 300 / 840 ≈ 0.357 s for a full
    // open or close.
    const double w = 375.0 * 4 / 5;
    const std::vector<Case> cases = {
        {"open from closed", [](DrawerScene&) {},
         [](DrawerScene& s, DrawerCompletion c) { s.drawer->openDrawerSide(DrawerSideLeft, true, c); }, w / 840, DrawerSideLeft},
        {"close from open", [](DrawerScene& s) { s.openLeftAtOnce(); },
         [](DrawerScene& s, DrawerCompletion c) { s.drawer->closeDrawerAnimated(true, c); }, w / 840, DrawerSideNone},
        {"open the open side", [](DrawerScene& s) { s.openLeftAtOnce(); },
         [](DrawerScene& s, DrawerCompletion c) { s.drawer->openDrawerSide(DrawerSideLeft, true, c); }, 0.15, DrawerSideLeft},
        {"close with nothing open", [](DrawerScene&) {},
         [](DrawerScene& s, DrawerCompletion c) { s.drawer->closeDrawerAnimated(true, c); }, 0.15, DrawerSideNone},
        {"open at 400 points/s", [](DrawerScene&) {},
         [](DrawerScene& s, DrawerCompletion c) { s.drawer->openDrawerSide(DrawerSideLeft, true, 400, 0, c); }, w / 400,
         DrawerSideLeft},
        {"short distance meets the floor",
         [](DrawerScene& s) {
             s.openLeftAtOnce();
             // Moving the container without animation sets the starting point: 50 points from 300
             // take 50 / 840 ≈ 0.06 s, under the 0.15 s floor.
             UIView::performWithoutAnimation([&] { s.centerContainer()->setFrameOrigin(QPointF(250, 0)); });
         },
         [](DrawerScene& s, DrawerCompletion c) { s.drawer->openDrawerSide(DrawerSideLeft, true, c); }, 0.15, DrawerSideLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerScene s;
        c.setUp(s);
        Result r;
        c.act(s, r.block());
        // Every case, including the zero-distance ones, reports an animation in progress right
        // after the call.
        EXPECT_EQ(s.drawer->isAnimatingDrawer(), true);
        // timeUntil advances the virtual clock until the predicate holds and returns the elapsed
        // time, or nothing if it never holds.
        const auto took = s.timeUntil([&] { return r.calls > 0; });
        ASSERT_TRUE(took.has_value());
        // The 3 ms tolerance covers the clock's step size.
        EXPECT_NEAR(*took, c.seconds, 0.003);
        EXPECT_EQ(r.finished, true);
        EXPECT_EQ(s.drawer->openSide(), c.sideAfter);
        EXPECT_FALSE(s.drawer->isAnimatingDrawer());
        EXPECT_DOUBLE_EQ(s.centerX(), c.sideAfter == DrawerSideLeft ? w : 0.0);
    }
    DrawerScene s;
    // Durations are distance / 840 with a 0.15 s floor: 126 / 840 is exactly 0.15, and 420 / 840 =
    // 0.5.
    EXPECT_DOUBLE_EQ(s.drawer->animationDurationForAnimationDistance(0), 0.15);
    EXPECT_DOUBLE_EQ(s.drawer->animationDurationForAnimationDistance(126), 0.15);
    EXPECT_DOUBLE_EQ(s.drawer->animationDurationForAnimationDistance(420), 0.5);
}

TEST(DrawerControllerUi, AppearanceCallsOfTheDrawerAndTheCentreComeInOrder)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    // The centre appeared with the window; the hidden drawer did not.
    Result r;
    s.drawer->openDrawerSide(DrawerSideLeft, true, r.block());
    // Only the drawer gets appearance calls when it opens; the centre stays appeared throughout,
    // and willAppear comes at the start of the animation.
    EXPECT_EQ(s.take(), (QStringList{"left.willAppear"}));
    EXPECT_FALSE(s.left->view()->isHidden());
    // The open side changes only when the animation completes.
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone); // until the animation ends
    UiDriver::finishAnimations();
    EXPECT_EQ(s.take(), (QStringList{"left.didAppear"}));
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    EXPECT_EQ(s.centerContainer()->openSide(), DrawerSideLeft);
    EXPECT_EQ(s.drawer->childViewControllerForStatusBarStyle(), s.left);

    s.drawer->closeDrawerAnimated(true, r.block());
    EXPECT_EQ(s.take(), (QStringList{"left.willDisappear"}));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.take(), (QStringList{"left.didDisappear"}));
    EXPECT_TRUE(s.left->view()->isHidden());

    // The drawer list's row choice: the centre that is already there, with the drawer open.
    s.openLeftAtOnce();
    // Kept to show that choosing the current centre again removes and adds no child.
    const auto children = s.drawer->childViewControllers();
    Result chosen;
    s.drawer->setCenterViewControllerWithCloseAnimationCompletion(s.center, true, chosen.block());
    // Choosing the same centre with the drawer open sends the centre a new willAppear and the
    // drawer willDisappear at the start, then the did calls and didMoveTo after the close.
    EXPECT_EQ(s.take(), (QStringList{"center.willAppear", "left.willDisappear"}));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.take(), (QStringList{"left.didDisappear", "center.didAppear", "center.didMoveTo"}));
    EXPECT_EQ(chosen.finished, true);
    EXPECT_EQ(s.drawer->childViewControllers(), children); // nothing removed or added
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);

    // With nothing open, both at once and the completion gets NO.
    Result again;
    // With nothing open both appearance calls come at once, and the completion has already run
    // with false before the call returns.
    s.drawer->setCenterViewControllerWithCloseAnimationCompletion(s.center, true, again.block());
    EXPECT_EQ(s.take(), (QStringList{"center.willAppear", "center.didAppear", "center.didMoveTo"}));
    EXPECT_EQ(again.finished, false);

    // The container going off screen takes the centre with it, not the hidden drawer.
    s.window.hide();
    EXPECT_EQ(s.take(), (QStringList{"center.willDisappear", "center.didDisappear"}));
}

TEST(DrawerControllerUi, OpeningTheOpenSidePresentsNothingTwice)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    Result first;
    s.drawer->openDrawerSide(DrawerSideLeft, true, first.block());
    UiDriver::finishAnimations();
    // The first open reports both appearance calls of the drawer; the second open below must add
    // none.
    EXPECT_EQ(s.take(), (QStringList{"left.willAppear", "left.didAppear"}));
    Result second;
    s.drawer->openDrawerSide(DrawerSideLeft, true, second.block());
    // Re-opening the open side still runs a floor-length animation: not done at 0.149 s, done by
    // 0.151 s.
    EXPECT_EQ(s.drawer->isAnimatingDrawer(), true);
    s.clock.advance(0.149);
    EXPECT_EQ(second.calls, 0);
    s.clock.advance(0.002);
    EXPECT_EQ(second.finished, true);
    EXPECT_TRUE(s.take().isEmpty());
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
}

TEST(DrawerControllerUi, ToggleAlternatesAndIsRefusedDuringAClose)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The scene built with true also has a right drawer, so the refusal below comes from the left
    // side already being open, not from a missing drawer.
    DrawerScene s(true);
    Result r;
    s.drawer->toggleDrawerSide(DrawerSideLeft, true, r.block());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    // The other side while one is open: NO, nothing moves.
    Result other;
    s.drawer->toggleDrawerSide(DrawerSideRight, true, other.block());
    EXPECT_EQ(other.finished, false);
    // No running animation proves the refused toggle moved nothing.
    EXPECT_EQ(UIView::runningAnimationCount(), 0);

    Result closing;
    s.drawer->toggleDrawerSide(DrawerSideLeft, true, closing.block());
    // A toggle of the open side closes it, but the open side stays Left until the close finishes.
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft); // still, until the close ends
    Result during;
    s.drawer->toggleDrawerSide(DrawerSideLeft, true, during.block());
    EXPECT_EQ(during.finished, false);
    EXPECT_EQ(closing.calls, 0);
    UiDriver::finishAnimations();
    EXPECT_EQ(closing.finished, true);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    EXPECT_DOUBLE_EQ(s.centerX(), 0);
    EXPECT_EQ(during.calls, 1);

    // An open asked for during an open is refused the same way.
    Result opening, refused;
    s.drawer->openDrawerSide(DrawerSideLeft, true, opening.block());
    s.drawer->openDrawerSide(DrawerSideRight, true, refused.block());
    EXPECT_EQ(refused.finished, false);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
}

TEST(DrawerControllerUi, ClosingWithNothingOpenTouchesNoDrawer)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s(true);
    QList<DrawerSide> visualSides;
    // Every visual-state update is collected so the test can check that the close never reports a
    // drawer side.
    s.drawer->setDrawerVisualStateBlock([&](MMDrawerController*, DrawerSide side, double) { visualSides << side; });
    Result r;
    s.drawer->closeDrawerAnimated(true, r.block());
    UiDriver::finishAnimations();
    // Unlike the centre-replacing calls, closing with nothing open still animates and reports
    // true.
    EXPECT_EQ(r.finished, true);
    EXPECT_TRUE(s.take().isEmpty());
    for (DrawerSide side : visualSides)
        EXPECT_EQ(side, DrawerSideNone);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    EXPECT_TRUE(s.left->view()->isHidden());
    // Both drawers stay hidden because nothing was opened.
    EXPECT_TRUE(s.right->view()->isHidden());
}

TEST(DrawerControllerUi, ANewCentreWithoutAnimationKeepsTheDrawerOpen)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    s.openLeftAtOnce();
    auto next = std::make_shared<LoggingScreen>(QStringLiteral("next"), &s.log, QColor(200, 120, 40));
    s.drawer->setCenterViewController(next);
    // Without animation, the old centre's disappearance and removal complete before the new
    // centre's appearance starts.
    EXPECT_EQ(s.take(), (QStringList{"center.willDisappear", "center.didMoveToNone", "center.didDisappear",
                                     "next.willAppear", "next.didAppear", "next.didMoveTo"}));
    EXPECT_EQ(s.drawer->centerViewController(), next);
    EXPECT_EQ(s.center->parentViewController(), nullptr);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    // The drawer stays open, so the new centre sits at the 300-point drawer width.
    EXPECT_DOUBLE_EQ(s.centerX(), 300);
    EXPECT_EQ(next->view()->superview(), s.centerContainer());
    // The new centre's view fills the container's bounds.
    EXPECT_EQ(next->view()->frame(), s.centerContainer()->bounds());
    EXPECT_EQ(mm_drawerController(next.get()), s.drawer);
}

TEST(DrawerControllerUi, AnOpenDrawerFollowsANewWidth)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    s.openLeftAtOnce();
    Result r;
    // Narrowing an open drawer from 300 to 200 moves the centre 100 points; 100 / 840 ≈ 0.12 s is
    // raised to the 0.15 s floor.
    s.drawer->setMaximumLeftDrawerWidth(200, true, r.block());
    EXPECT_DOUBLE_EQ(s.drawer->maximumLeftDrawerWidth(), 200);
    const auto took = s.timeUntil([&] { return r.calls > 0; });
    ASSERT_TRUE(took.has_value());
    EXPECT_NEAR(*took, 0.15, 0.003); // 100 points at 840 points/s is under the floor
    EXPECT_EQ(r.finished, true);
    EXPECT_DOUBLE_EQ(s.centerX(), 200);
    // The drawer's view shrinks to the new width at the window's full 667-point height.
    EXPECT_EQ(s.left->view()->frame(), QRectF(0, 0, 200, 667));
    EXPECT_DOUBLE_EQ(s.drawer->visibleLeftDrawerWidth(), 200);
    // A closed side only resizes its drawer, at once.
    s.drawer->closeDrawerAnimated(false, nullptr);
    // The unanimated close is let settle before the closed-side case.
    qbtest::settle();
    Result closed;
    s.drawer->setMaximumLeftDrawerWidth(250, true, closed.block());
    // For a closed side the completion runs before the call returns, and the centre does not move.
    EXPECT_EQ(closed.finished, true);
    EXPECT_EQ(s.left->view()->frame(), QRectF(0, 0, 250, 667));
    EXPECT_DOUBLE_EQ(s.centerX(), 0);
}

TEST(DrawerControllerUi, OpenCentreLetsTouchesThroughByInteractionMode)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    // Near the centre's left edge: on the strip that stays visible while the drawer is open.
    auto* button = new UIButton(QRectF(10, 300, 50, 40));
    s.center->view()->addSubview(button);
    const QPointF onButton(30, 320); // centre container coordinates
    // Before opening, the button receives the hit in any mode.
    EXPECT_EQ(s.centerContainer()->hitTest(onButton), button);
    s.openLeftAtOnce();
    struct Case {
        DrawerCenterInteractionMode mode;
        bool reaches;
    };
    // Only Full lets the touch reach a plain button; NavigationBarOnly refuses it because the
    // button is not in a navigation bar.
    for (const Case& c : {Case{DrawerCenterInteractionModeNone, false}, Case{DrawerCenterInteractionModeFull, true},
                          Case{DrawerCenterInteractionModeNavigationBarOnly, false}}) {
        // Traces the mode so a failure names which case broke.
        SCOPED_TRACE(c.mode);
        s.drawer->setCenterHiddenInteractionMode(c.mode);
        EXPECT_EQ(s.centerContainer()->centerInteractionMode(), c.mode);
        EXPECT_EQ(s.centerContainer()->hitTest(onButton) == button, c.reaches);
        // What the centre refuses falls through to the container, whose recognisers see it.
        UIView* hit = s.window.hitTest(QPointF(330, 320));
        EXPECT_EQ(hit == button, c.reaches);
        if (!c.reaches) {
            // A refused touch lands on the child container view instead of the button.
            EXPECT_EQ(hit, s.drawer->childControllerContainerView());
        }
    }
}

TEST(DrawerControllerUi, NavigationBarOnlyModeKeepsTheCentresBarUsable)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    UIWindow window;
    auto inner = std::make_shared<LoggingScreen>(QStringLiteral("inner"), nullptr, QColor(20, 120, 90));
    auto nav = std::make_shared<UINavigationController>(inner);
    auto left = std::make_shared<LoggingScreen>(QStringLiteral("left"), nullptr, QColor(40, 40, 40));
    auto drawer = MMDrawerController::initWithCenterViewController(nav, left, nullptr);
    drawer->setMaximumLeftDrawerWidth(300);
    window.setRootViewController(drawer);
    window.makeKeyAndVisible();
    // Opening without animation and settling leaves the centre container in its open position
    // before hit testing.
    drawer->openDrawerSide(DrawerSideLeft, false, nullptr);
    qbtest::settle();
    auto* container = drawer->centerContainerView();
    // The bar is found by searching the container's subviews, which here reach the navigation
    // controller's bar.
    UINavigationBar* bar = MMDrawerCenterContainerView::navigationBarContainedWithinSubviewsOfView(container);
    ASSERT_EQ(bar, nav->navigationBar());
    const double barBottom = bar->frame().bottom();
    // In NavigationBarOnly mode a point 10 points above the bar's bottom edge finds a view, but
    // one 10 points below finds none: the container returns null instead of itself.
    EXPECT_NE(container->hitTest(QPointF(40, barBottom - 10)), nullptr);
    EXPECT_EQ(container->hitTest(QPointF(40, barBottom + 10)), nullptr);
}
