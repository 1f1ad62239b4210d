// View controllers: the life-cycle order through push, pop, present, dismiss and containment,
// and the navigation controller's edge-swipe back gesture.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Shared record of every life-cycle callback made by a Screen. App's constructor clears it and
// take() drains it, so each expectation sees only the entries logged since the previous take().
QStringList g_log;

// Screen logs each appearance, load and containment callback as "<name>.<event>" in g_log. Its
// title is its name, which lets NavDelegate record which screen was shown.
class Screen : public UIViewController {
public:
    explicit Screen(QString name) : m_name(std::move(name)) { setTitle(m_name); }
    void viewDidLoad() override { g_log << m_name + QStringLiteral(".load"); }
    void viewWillAppear(bool) override { g_log << m_name + QStringLiteral(".willAppear"); }
    void viewDidAppear(bool) override { g_log << m_name + QStringLiteral(".didAppear"); }
    void viewWillDisappear(bool) override { g_log << m_name + QStringLiteral(".willDisappear"); }
    void viewDidDisappear(bool) override { g_log << m_name + QStringLiteral(".didDisappear"); }
    // A null parent is logged as willMoveToNone, so a removal can be told apart from an addition
    // in the expected lists.
    void willMoveToParentViewController(UIViewController* p) override
    {
        g_log << m_name + (p ? QStringLiteral(".willMoveTo") : QStringLiteral(".willMoveToNone"));
    }
    void didMoveToParentViewController(UIViewController* p) override
    {
        g_log << m_name + (p ? QStringLiteral(".didMoveTo") : QStringLiteral(".didMoveToNone"));
    }

private:
    QString m_name;
};

// Collects, in order, the titles of the controllers that the navigation controller reports as
// shown.
struct NavDelegate : UINavigationControllerDelegate {
    QStringList shown;
    void navigationControllerDidShowViewControllerAnimated(UINavigationController*, UIViewController* vc, bool) override
    {
        shown << vc->title();
    }
};

// Returns the log and leaves it empty in one step. A call whose result is ignored just discards
// the entries from setup.
QStringList take()
{
    return std::exchange(g_log, {});
}

// Members are built in declaration order, so root already exists when nav is made from it. Each
// test gets a fresh window with screen "A" as the navigation controller's root.
struct App {
    VirtualClock clock;
    UIWindow window;
    std::shared_ptr<Screen> root = std::make_shared<Screen>(QStringLiteral("A"));
    std::shared_ptr<UINavigationController> nav = std::make_shared<UINavigationController>(root);
    App()
    {
        // The clear runs after the members are built. Every entry a test sees therefore comes from
        // the window taking the navigation controller and showing it.
        g_log.clear();
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
    }
};

} // namespace

TEST(ViewControllerUi, PushAndPopCallTheLifeCycleInOrder)
{
    App app;
    // Even A's move into the navigation controller is logged after the clear, so it happens while
    // the window is set up. It comes before the view loads, and loading comes before the first
    // appearance.
    EXPECT_EQ(take(), (QStringList{"A.willMoveTo", "A.didMoveTo", "A.load", "A.willAppear", "A.didAppear"}));
    auto b = std::make_shared<Screen>(QStringLiteral("B"));
    // An animated push does only the "will" half during the call. The did-callbacks wait for the
    // animation to end.
    app.nav->pushViewController(b, true);
    EXPECT_EQ(app.nav->topViewController(), b);
    // The flag is still set mid-transition, because didMoveTo has not been called yet.
    EXPECT_TRUE(b->isMovingToParentViewController());
    EXPECT_EQ(take(), (QStringList{"B.willMoveTo", "B.load", "A.willDisappear", "B.willAppear"}));
    UiDriver::finishAnimations();
    // When the animation ends, the outgoing screen's didDisappear comes before the incoming
    // didAppear, and didMoveTo comes last.
    EXPECT_EQ(take(), (QStringList{"A.didDisappear", "B.didAppear", "B.didMoveTo"}));
    // B's view starts 64 below the top of the navigation controller's view. With nav bounds (0, 0,
    // W, H), B sits at (0, 64, W, H-64).
    EXPECT_EQ(b->view()->convertRectToView(b->view()->bounds(), app.nav->view()), app.nav->view()->bounds().adjusted(0, 64, 0, 0));
    // The covered root stays loaded, but its view is taken out of the hierarchy once the push has
    // finished.
    EXPECT_TRUE(app.root->viewIfLoaded()->superview() == nullptr);

    app.nav->popViewControllerAnimated(true);
    EXPECT_EQ(app.nav->viewControllers().size(), 1);
    // A pop reverses the push. The leaving screen gets willMoveToNone before any appearance
    // callback.
    EXPECT_EQ(take(), (QStringList{"B.willMoveToNone", "B.willDisappear", "A.willAppear"}));
    UiDriver::finishAnimations();
    // didMoveToNone comes only after both did-appearance calls.
    EXPECT_EQ(take(), (QStringList{"B.didDisappear", "A.didAppear", "B.didMoveToNone"}));
    EXPECT_FALSE(b->parentViewController());

    // Without animation everything happens inside the call.
    auto c = std::make_shared<Screen>(QStringLiteral("C"));
    // Without animation, the same order as the animated push runs to completion inside the one
    // call.
    app.nav->pushViewController(c, false);
    EXPECT_EQ(take(), (QStringList{"C.willMoveTo", "C.load", "A.willDisappear", "C.willAppear", "A.didDisappear",
                                   "C.didAppear", "C.didMoveTo"}));
    auto d = std::make_shared<Screen>(QStringLiteral("D"));
    app.nav->pushViewController(d, false);
    // Drops D's push entries so the next expectation covers only the pop to the root.
    take();
    // Popping to the root skips the screen in between without appearance calls.
    const auto popped = app.nav->popToRootViewControllerAnimated(false);
    // Both C and D are returned, since they are the two controllers above the root.
    EXPECT_EQ(popped.size(), 2);
    // C, the screen in between, gets only its move callbacks. Appearance goes from D straight to
    // A.
    EXPECT_EQ(take(), (QStringList{"C.willMoveToNone", "D.willMoveToNone", "D.willDisappear", "A.willAppear",
                                   "D.didDisappear", "A.didAppear", "C.didMoveToNone", "D.didMoveToNone"}));
}

TEST(ViewControllerUi, PresentAndDismissWithCompletions)
{
    App app;
    take();
    auto modal = std::make_shared<Screen>(QStringLiteral("M"));
    bool presented = false;
    // A is the one asked to present, but the presentation is recorded on its container.
    app.root->presentViewController(modal, true, [&] { presented = true; });
    // The whole container presents.
    EXPECT_EQ(app.nav->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), app.nav);
    EXPECT_TRUE(modal->isBeingPresented());
    // A gets willDisappear, but M's didAppear and the completion wait for the animation.
    EXPECT_EQ(take(), (QStringList{"M.load", "A.willDisappear", "M.willAppear"}));
    EXPECT_FALSE(presented);
    // Halfway through the presentation time, the modal's frame is still offset downward, so it is
    // mid-slide.
    app.clock.advance(UIViewController::kPresentationDuration / 2);
    EXPECT_GT(modal->view()->presentationFrame().top(), 0);
    UiDriver::finishAnimations();
    EXPECT_TRUE(presented);
    // Unlike a push, the presented screen's didAppear comes before the presenter's didDisappear.
    EXPECT_EQ(take(), (QStringList{"M.didAppear", "A.didDisappear"}));
    EXPECT_EQ(modal->view()->window(), &app.window);

    bool dismissed = false;
    // The weak pointer watches M after the test drops its own reference during the dismissal
    // animation.
    std::weak_ptr<Screen> weak = modal;
    modal->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_TRUE(modal->isBeingDismissed());
    EXPECT_EQ(take(), (QStringList{"M.willDisappear", "A.willAppear"}));
    modal.reset();
    UiDriver::finishAnimations();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (QStringList{"M.didDisappear", "A.didAppear"}));
    EXPECT_FALSE(app.nav->presentedViewController());
    // Once the dismissal completes, nothing keeps M alive.
    EXPECT_TRUE(weak.expired());

    // Nothing to dismiss: the completion still comes.
    bool ran = false;
    // The completion is not run inside the call. runPending on the clock is what delivers it.
    app.root->dismissViewControllerAnimated(true, [&] { ran = true; });
    app.clock.runPending();
    EXPECT_TRUE(ran);
}

TEST(ViewControllerUi, OverFullScreenLeavesTheScreenBelowOnScreen)
{
    App app;
    take();
    auto overlay = std::make_shared<Screen>(QStringLiteral("O"));
    overlay->setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
    // With OverFullScreen, A gets no appearance callbacks at all: it stays on screen under the
    // overlay.
    app.root->presentViewController(overlay, false);
    EXPECT_EQ(take(), (QStringList{"O.load", "O.willAppear", "O.didAppear"}));
    // Presenting again goes on top of what is presented.
    auto second = std::make_shared<Screen>(QStringLiteral("S"));
    app.root->presentViewController(second, false);
    EXPECT_EQ(overlay->presentedViewController(), second);
    // S has the default style, so the overlay below it does disappear. Without animation,
    // S.didAppear precedes O.didDisappear.
    EXPECT_EQ(take(), (QStringList{"S.load", "O.willDisappear", "S.willAppear", "S.didAppear", "O.didDisappear"}));
    // Dismissing from the bottom takes the whole stack away.
    app.root->dismissViewControllerAnimated(false);
    EXPECT_FALSE(app.nav->presentedViewController());
    // S goes first and uncovers O, which appears again before it is dismissed in turn. A again
    // gets nothing.
    EXPECT_EQ(take(), (QStringList{"S.willDisappear", "O.willAppear", "S.didDisappear", "O.didAppear", "O.willDisappear",
                                   "O.didDisappear"}));
}

TEST(ViewControllerUi, ContainmentForwardsAppearance)
{
    App app;
    take();
    auto child = std::make_shared<Screen>(QStringLiteral("K"));
    // Adding the child logs only willMoveTo. The test calls didMoveTo itself once the view is in
    // place.
    app.root->addChildViewController(child);
    // Added to a parent on screen, the child's view appears by itself.
    app.root->view()->addSubview(child->view());
    child->didMoveToParentViewController(app.root.get());
    EXPECT_EQ(take(), (QStringList{"K.willMoveTo", "K.load", "K.willAppear", "K.didAppear", "K.didMoveTo"}));
    // The parent's appearance calls reach the child.
    auto b = std::make_shared<Screen>(QStringLiteral("B"));
    app.nav->pushViewController(b, false);
    // Each of the child's callbacks follows its parent's immediately, within the push's order.
    EXPECT_EQ(take(), (QStringList{"B.willMoveTo", "B.load", "A.willDisappear", "K.willDisappear", "B.willAppear",
                                   "A.didDisappear", "K.didDisappear", "B.didAppear", "B.didMoveTo"}));
    app.nav->popViewControllerAnimated(false);
    take();
    // Removal mirrors addition: willMove(nullptr), then taking the view out (which runs the
    // disappear pair), then removeFromParentViewController, which logs didMoveToNone.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(take(), (QStringList{"K.willMoveToNone", "K.willDisappear", "K.didDisappear", "K.didMoveToNone"}));
}

TEST(ViewControllerUi, EdgeSwipeBackIsRefusedAtTheRootAndDuringAPush)
{
    App app;
    NavDelegate delegate;
    // The delegate is set after App is built, so A's initial show is not recorded.
    app.nav->setDelegate(&delegate);
    UIView* navView = app.nav->view();
    // At the root there is nothing to go back to.
    UiDriver::drag(navView, QPointF(3, 300), QPointF(300, 300), 10, 0.3);
    UiDriver::finishAnimations();
    EXPECT_EQ(app.nav->viewControllers().size(), 1);

    auto b = std::make_shared<Screen>(QStringLiteral("B"));
    app.nav->pushViewController(b, true);
    // While the push animates, the swipe does not start.
    UiDriver::drag(navView, QPointF(3, 300), QPointF(300, 300), 4, 0.1);
    EXPECT_EQ(app.nav->viewControllers().size(), 2);
    UiDriver::finishAnimations();
    EXPECT_EQ(app.nav->topViewController(), b);
    // Only the push was reported as shown; neither refused swipe produced a show.
    EXPECT_EQ(delegate.shown, (QStringList{"B"}));

    // Once shown, a swipe across most of the screen goes back.
    take();
    // The duration argument here is 0.5, against 0.1 for the drag made during the push.
    UiDriver::drag(navView, QPointF(3, 300), QPointF(300, 300), 10, 0.5);
    UiDriver::finishAnimations();
    EXPECT_EQ(app.nav->topViewController(), app.root);
    EXPECT_EQ(delegate.shown, (QStringList{"B", "A"}));
    // In an interactive pop the appearance calls start before B.willMoveToNone. In
    // popViewControllerAnimated, willMoveToNone comes first.
    EXPECT_EQ(take(), (QStringList{"B.willDisappear", "A.willAppear", "B.willMoveToNone", "B.didDisappear", "A.didAppear",
                                   "B.didMoveToNone"}));
}

TEST(ViewControllerUi, AShortEdgeSwipeSpringsBack)
{
    App app;
    auto b = std::make_shared<Screen>(QStringLiteral("B"));
    // This push is not animated, so B is fully shown before the swipe begins.
    app.nav->pushViewController(b, false);
    take();
    UIView* navView = app.nav->view();
    // The trailing true leaves the touch down, so the gesture stays undecided until the explicit
    // release.
    UiDriver::drag(navView, QPointF(3, 300), QPointF(60, 300), 10, 1.0, true);
    // Half way through the drag the top screen follows the finger.
    EXPECT_NEAR(b->view()->frame().left(), 57, 1);
    // During the gesture, A's view is brought back beside B's in the same superview.
    EXPECT_EQ(app.root->view()->superview(), b->view()->superview());
    UiDriver::release(navView, QPointF(60, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(app.nav->topViewController(), b);
    EXPECT_EQ(b->view()->frame().left(), 0);
    EXPECT_EQ(app.root->view()->superview(), nullptr);
    // A cancelled swipe begins the pop and then reverses it: A.willDisappear and B.willAppear undo
    // the first pair. Only the reversed did-pair follows, and there are no move callbacks, so B
    // stays a child.
    EXPECT_EQ(take(), (QStringList{"B.willDisappear", "A.willAppear", "A.willDisappear", "B.willAppear", "A.didDisappear",
                                   "B.didAppear"}));
}

TEST(ViewControllerUi, LayoutCallsSurroundTheRootViewsLayout)
{
    // A local controller that records its layout callbacks, to check that they bracket its root
    // view's layout.
    struct Layouts : UIViewController {
        QStringList seen;
        void viewWillLayoutSubviews() override { seen << QStringLiteral("will"); }
        void viewDidLayoutSubviews() override { seen << QStringLiteral("did"); }
    };
    auto vc = std::make_shared<Layouts>();
    // view() loads the view, and the first layout pass calls will before did.
    vc->view()->layoutIfNeeded();
    EXPECT_EQ(vc->seen, (QStringList{"will", "did"}));
    vc->view()->setFrame(QRectF(0, 0, 100, 100));
    // A frame change makes the view need layout again, so the pair runs a second time: 4 entries
    // in all.
    vc->view()->layoutIfNeeded();
    EXPECT_EQ(vc->seen.size(), 4);
    // An unloaded view loads again.
    UIView* first = vc->view();
    // Setting the view to null unloads it, and the next view() call loads a new one.
    vc->setView(nullptr);
    EXPECT_FALSE(vc->isViewLoaded());
    EXPECT_NE(vc->view(), nullptr);
    Q_UNUSED(first);
}
