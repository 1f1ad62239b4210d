// The drawer's gestures, driven by synthetic drags and taps on the real window: the bezel,
// the touch filter, the stretch past the drawer's width and how a released pan finishes.
#include "tests/screens/DrawerTestSupport.h"
#include "tests/support/ChildTest.h"

#include "controls/EFCircularSlider.h"
#include "controls/PopListMenu.h"
#include "controls/PopMenu.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform;
using drawertest::DrawerScene;
using drawertest::LoggingScreen;
using qbtest::UiDriver;

namespace {

// A press at `from`, moves to `to` over `seconds`, and (unless held) a release.
void drag(DrawerScene& s, QPointF from, QPointF to, double seconds = 0.2, bool hold = false)
{
    UiDriver::drag(&s.window, from, to, 10, seconds, hold);
}

// A table of plain rows, as in the drawer list.
class Rows : public UITableViewDataSource {
public:
    int64_t tableViewNumberOfRowsInSection(UITableView*, int64_t) override { return 6; }
    UITableViewCell* tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override
    {
        auto* cell = new UITableViewCell(UITableViewCellStyle::Default, QStringLiteral("row"));
        // An interactive view on the cell's left half; the right half is the bare content view.
        auto* badge = new UIView(QRectF(10, 5, 120, 30));
        badge->setBackgroundColor(QColor(90, 90, 90));
        badge->setTag(100 + indexPath.row);
        cell->contentView()->addSubview(badge);
        return cell;
    }
};

} // namespace

TEST(DrawerGesturesUi, AnEdgeDragOpensAndADragFurtherInDoesNot)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        double startX;
        bool opens;
    };
    for (const Case& c : {Case{10, true}, Case{1, true}, Case{19, true}, Case{20, false}, Case{30, false},
                          Case{200, false}}) {
        SCOPED_TRACE(c.startX);
        DrawerScene s;
        drag(s, QPointF(c.startX, 300), QPointF(c.startX + 190, 300));
        UiDriver::finishAnimations();
        EXPECT_EQ(s.drawer->openSide(), c.opens ? DrawerSideLeft : DrawerSideNone);
        EXPECT_DOUBLE_EQ(s.centerX(), c.opens ? 300.0 : 0.0);
        // The completion runs after every pan the container took, never otherwise.
        ASSERT_EQ(s.completions.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(s.completions.first(), s.drawer->panGestureRecognizer().get());
            EXPECT_EQ(s.take(), (QStringList{"left.willAppear", "left.didAppear"}));
        }
        EXPECT_FALSE(s.drawer->startingPanRect().has_value());
    }
}

TEST(DrawerGesturesUi, ThePanDragsTheCentreAndRevealsTheDrawerAsItGoes)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    UiDriver::press(&s.window, QPointF(10, 300));
    UiDriver::move(&s.window, QPointF(40, 300));
    UiDriver::move(&s.window, QPointF(110, 300));
    EXPECT_EQ(s.drawer->startingPanRect(), QRectF(0, 0, 375, 667));
    EXPECT_DOUBLE_EQ(s.centerX(), 100);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft); // already, during the pan
    EXPECT_EQ(s.take(), (QStringList{"left.willAppear", "left.didAppear"}));
    EXPECT_DOUBLE_EQ(s.drawer->visibleLeftDrawerWidth(), 100);
    // Back to the edge: nothing is revealed, and both drawers are hidden again.
    UiDriver::move(&s.window, QPointF(0, 300));
    EXPECT_DOUBLE_EQ(s.centerX(), 0);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    EXPECT_TRUE(s.left->view()->isHidden());
    EXPECT_EQ(s.take(), (QStringList{"left.willDisappear", "left.didDisappear"}));
    // Pulling again presents the drawer anew; without a right drawer the centre stops at 0.
    UiDriver::move(&s.window, QPointF(60, 300));
    EXPECT_EQ(s.take(), (QStringList{"left.willAppear", "left.didAppear"}));
    UiDriver::move(&s.window, QPointF(-80, 300));
    EXPECT_DOUBLE_EQ(s.centerX(), 0);
    UiDriver::release(&s.window, QPointF(-80, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
}

TEST(DrawerGesturesUi, TapsCloseOnlyFromTheVisibleStripOfTheCentre)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    int drawerTaps = 0;
    auto* button = new UIButton(QRectF(40, 500, 200, 44));
    button->setTitle(QStringLiteral("Settings"), UIControlStateNormal);
    button->addTarget([&](UIControl*) { ++drawerTaps; }, UIControlEventTouchUpInside);
    s.left->view()->addSubview(button);

    // Closed: a tap does nothing and runs no completion.
    UiDriver::tap(&s.window, QPointF(200, 300));
    EXPECT_TRUE(s.completions.isEmpty());

    s.openLeftAtOnce();
    // A tap on the drawer itself satisfies no close bit: the drawer keeps it.
    UiDriver::tap(&s.window, QPointF(140, 522));
    UiDriver::finishAnimations();
    EXPECT_EQ(drawerTaps, 1);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    UiDriver::tap(&s.window, QPointF(100, 200));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    EXPECT_TRUE(s.completions.isEmpty());

    // A tap on the strip of the centre closes it, then the completion runs.
    UiDriver::tap(&s.window, QPointF(340, 300));
    EXPECT_TRUE(s.completions.isEmpty());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    ASSERT_EQ(s.completions.size(), 1);
    EXPECT_EQ(s.completions.first(), s.drawer->tapGestureRecognizer().get());
}

TEST(DrawerGesturesUi, APanOnTheOpenDrawerClosesIt)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    s.openLeftAtOnce();
    drag(s, QPointF(250, 300), QPointF(40, 300), 0.15);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    EXPECT_EQ(s.completions.size(), 1);
}

TEST(DrawerGesturesUi, BlockingViewsKeepTheirTouches)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        const char* name;
        std::function<UIView*(DrawerScene&)> place; // the view the drag starts on
        bool moves;
    };
    const std::vector<Case> cases = {
        {"slider at the edge",
         [](DrawerScene& s) {
             auto* slider = new UISlider(QRectF(0, 280, 200, 40));
             s.center->view()->addSubview(slider);
             return static_cast<UIView*>(slider);
         },
         false},
        {"fan ring at the edge",
         [](DrawerScene& s) {
             auto* ring = new EFCircularSlider(QRectF(0, 250, 120, 120));
             s.center->view()->addSubview(ring);
             return static_cast<UIView*>(ring);
         },
         false},
        {"pop menu overlay",
         [](DrawerScene& s) {
             auto* overlay = new PopMenuOverlay(s.center->view()->bounds());
             s.center->view()->addSubview(overlay);
             return static_cast<UIView*>(overlay);
         },
         false},
        {"pop list menu overlay",
         [](DrawerScene& s) {
             auto* overlay = new PopListMenuOverlay(s.center->view()->bounds());
             s.center->view()->addSubview(overlay);
             return static_cast<UIView*>(overlay);
         },
         false},
        {"view marked as blocking",
         [](DrawerScene& s) {
             auto* ring = new UIView(QRectF(0, 250, 120, 120));
             MMDrawerGestureFilter::setBlocksDrawerGestures(ring, true);
             s.center->view()->addSubview(ring);
             return ring;
         },
         false},
        {"plain view at the edge",
         [](DrawerScene& s) {
             auto* plain = new UIView(QRectF(0, 250, 120, 120));
             s.center->view()->addSubview(plain);
             return plain;
         },
         true},
        {"a kind of view that joined",
         [](DrawerScene& s) {
             struct Ring : UIView {
                 using UIView::UIView;
             };
             static bool joined = (MMDrawerGestureFilter::addBlockingViewClass<Ring>(), true);
             Q_UNUSED(joined);
             auto* ring = new Ring(QRectF(0, 250, 120, 120));
             s.center->view()->addSubview(ring);
             return static_cast<UIView*>(ring);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerScene s;
        UIView* target = c.place(s);
        const QPointF start = target->convertPointToView(QPointF(8, target->bounds().height() / 2), nullptr);
        ASSERT_EQ(s.window.hitTest(start), target);
        drag(s, start, start + QPointF(190, 0));
        UiDriver::finishAnimations();
        EXPECT_EQ(s.drawer->openSide(), c.moves ? DrawerSideLeft : DrawerSideNone);
    }
}

TEST(DrawerGesturesUi, ACellsBareContentViewKeepsTheDrawerOpenButWhatLiesOnItDoesNot)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    Rows rows;
    auto* table = new UITableView(QRectF(0, 60, 300, 400));
    table->setRowHeight(44);
    table->setDataSource(&rows);
    s.left->view()->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();
    s.openLeftAtOnce();

    UIView* badge = table->viewWithTag(100);
    ASSERT_NE(badge, nullptr);
    UIView* content = badge->superview();
    const QPointF onContent = content->convertPointToView(QPointF(250, 22), nullptr);
    ASSERT_EQ(s.window.hitTest(onContent), content);
    drag(s, onContent, onContent - QPointF(200, 0), 0.15);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);

    const QPointF onBadge = badge->convertPointToView(QPointF(100, 15), nullptr);
    ASSERT_EQ(s.window.hitTest(onBadge), badge);
    drag(s, onBadge, onBadge - QPointF(100, 0), 0.15);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
}

// What lies on a cell's content view counts only when it shows something: a touch at a point
// of the content view where a label with text or a picture is closes the drawer; an empty,
// hidden or faded label, or an image view without a picture, leaves the bare row.
TEST(DrawerGesturesUi, OnlyWhatShowsOnACellsContentViewLetsATouchThereCloseTheDrawer)
{
    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    struct Case {
        const char* name;
        std::function<UIView*()> make;
        bool blocks;
    };
    const Case cases[] = {
        {"nothing", [] { return nullptr; }, true},
        {"a label with text", [] { auto* l = new UILabel(); l->setText(QStringLiteral("Kitchen")); return l; }, false},
        {"an empty label", [] { return new UILabel(); }, true},
        {"a hidden label", [] { auto* l = new UILabel(); l->setText(QStringLiteral("Kitchen")); l->setHidden(true); return l; }, true},
        {"a faded label", [] { auto* l = new UILabel(); l->setText(QStringLiteral("Kitchen")); l->setAlpha(0); return l; }, true},
        {"a picture", [&] { auto* i = new UIImageView(); i->setImage(UIImage(picture)); return i; }, false},
        {"an image view without a picture", [] { return new UIImageView(); }, true},
        {"any other view", [] { return new UIView(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UITableViewCell cell;
        cell.setFrame(QRectF(0, 0, 300, 44));
        UIView* content = cell.contentView();
        if (UIView* on = c.make()) {
            on->setFrame(QRectF(20, 0, 120, 44));
            content->addSubview(on);
        }
        EXPECT_EQ(MMDrawerGestureFilter::blocksDrawerGestures(content, QPointF(60, 22)), c.blocks);
        // Beside it the row is bare.
        EXPECT_TRUE(MMDrawerGestureFilter::blocksDrawerGestures(content, QPointF(250, 22)));
    }
}

TEST(DrawerGesturesUi, NothingMovesTheDrawerWhileTheShareSheetIsUp)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    isShareViewShowing = true;
    drag(s, QPointF(10, 300), QPointF(200, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    s.openLeftAtOnce();
    UiDriver::tap(&s.window, QPointF(340, 300));
    drag(s, QPointF(340, 300), QPointF(100, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    EXPECT_TRUE(s.completions.isEmpty());
    isShareViewShowing = false;
    UiDriver::tap(&s.window, QPointF(340, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
}

TEST(DrawerGesturesUi, GestureMasksDecideWhichRegionsCount)
{
    if (qbtest::ranInFreshProcess())
        return;
    // With the centre's content allowed (mask 4), a pan anywhere on the closed centre opens;
    // with the custom bit a block decides, for taps as well.
    DrawerScene s(true);
    s.drawer->setOpenDrawerGestureModeMask(OpenDrawerGestureModePanningCenterView);
    drag(s, QPointF(150, 300), QPointF(300, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    s.drawer->closeDrawerAnimated(false, nullptr);
    qbtest::settle();

    // The right bezel opens the right drawer.
    s.drawer->setOpenDrawerGestureModeMask(10);
    drag(s, QPointF(365, 300), QPointF(150, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideRight);
    EXPECT_DOUBLE_EQ(s.centerX(), -280);
    s.drawer->closeDrawerAnimated(false, nullptr);
    qbtest::settle();

    int asked = 0;
    s.drawer->setOpenDrawerGestureModeMask(OpenDrawerGestureModeCustom);
    s.drawer->setGestureShouldRecognizeTouchBlock([&](MMDrawerController*, UIGestureRecognizer*, const UITouch& touch) {
        ++asked;
        return touch.locationInView(nullptr).y() < 100;
    });
    drag(s, QPointF(150, 300), QPointF(300, 300));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    EXPECT_GT(asked, 0);
    drag(s, QPointF(150, 50), QPointF(300, 50));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
}

TEST(DrawerGesturesUi, StretchPastTheDrawerWidthSlowsDown)
{
    if (qbtest::ranInFreshProcess())
        return;
    // m = (W - w) x 0.075: the centre follows the finger for m points past w, then creeps
    // towards w + 2m, in whole points.
    struct Case {
        double screenWidth;
        double drawerWidth;
        double proposed;
        double reached;
    };
    const std::vector<Case> cases = {
        {320, 256, 100, 100},     {320, 256, 256, 256},    {320, 256, 260, 260},
        {320, 256, 260.8, 261},   {320, 256, 300, 262},    {320, 256, 1e6, 266},
        {375, 300, 305, 305},     {375, 300, 305.625, 306}, {375, 300, 400, 309},
        {375, 300, 1e6, 311},     {375, 300, -50, 0},      {375, 300, -1e6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on %2, proposed %3").arg(c.drawerWidth).arg(c.screenWidth).arg(c.proposed).toStdString());
        DrawerScene s(false, QRectF(0, 0, c.screenWidth, 568));
        s.drawer->setMaximumLeftDrawerWidth(c.drawerWidth);
        EXPECT_DOUBLE_EQ(s.drawer->roundedOriginXForDrawerConstriants(c.proposed), c.reached);
    }
    DrawerScene s;
    s.drawer->setShouldStretchDrawer(false);
    EXPECT_DOUBLE_EQ(s.drawer->roundedOriginXForDrawerConstriants(400), 300);
    // A right drawer stretches the same way to the left.
    DrawerScene r(true);
    r.drawer->setMaximumRightDrawerWidth(300);
    EXPECT_DOUBLE_EQ(r.drawer->roundedOriginXForDrawerConstriants(-400), -309);
}

TEST(DrawerGesturesUi, OvershootStretchesTheDrawerAndSnapsBack)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    drag(s, QPointF(10, 300), QPointF(360, 300), 0.5, true);
    // 350 points of pan: 50 past the width, so the centre creeps to 308.
    EXPECT_DOUBLE_EQ(s.centerX(), 308);
    const double p = 308.0 / 300.0;
    const QTransform t = s.left->view()->transform();
    EXPECT_NEAR(t.m11(), p, 1e-9);
    // The drawer's outer edge stays near the screen's edge; its inner edge meets the centre.
    const QRectF stretched = s.left->view()->frame();
    EXPECT_NEAR(stretched.left(), 150 * (p - 1) * (p - 1), 0.01);
    EXPECT_NEAR(stretched.right(), 150 + p * p * 150, 0.01);
    EXPECT_NEAR(stretched.right(), s.centerX(), 0.5);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("drawer-mid-gesture-overshoot"));
    UiDriver::release(&s.window, QPointF(360, 300));
    UiDriver::finishAnimations();
    EXPECT_DOUBLE_EQ(s.centerX(), 300);
    EXPECT_TRUE(s.left->view()->transform().isIdentity());
    EXPECT_EQ(s.left->view()->frame(), QRectF(0, 0, 300, 667));
}

TEST(DrawerGesturesUi, AReleasedPanFinishesByVelocityThenByPosition)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        const char* name;
        double startX;     // where the released centre is
        double velocity;   // of the release, points per second
        DrawerSide result;
        double seconds;    // of the finishing animation
        bool easeOut;
    };
    const std::vector<Case> cases = {
        {"quick flick open", 150, 300, DrawerSideLeft, 150.0 / 400, true},
        {"quick flick closed", 150, -300, DrawerSideNone, 150.0 / 400, true},
        {"fast flick open", 100, 1000, DrawerSideLeft, 200.0 / 1000, true},
        {"200 exactly, at half: opens", 150, 200, DrawerSideLeft, 150.0 / 840, false},
        {"-200 exactly, below half: closes", 149, -200, DrawerSideNone, 149.0 / 840, false},
        {"slow release near the end", 290, 0, DrawerSideLeft, 0.15, false},
        {"slow release near the edge", 60, 50, DrawerSideNone, 0.15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerScene s;
        s.openLeftAtOnce();
        UIView::performWithoutAnimation([&] { s.centerContainer()->setFrameOrigin(QPointF(c.startX, 0)); });
        std::optional<bool> finished;
        s.drawer->finishAnimationForPanGestureWithXVelocity(c.velocity, [&](bool f) { finished = f; });
        const double target = c.result == DrawerSideLeft ? 300 : 0;
        // Some frames in, the centre has covered the share of the way that its curve gives.
        const int frames = std::max(1, int(c.seconds * 60 / 3));
        const double elapsed = frames / 60.0;
        s.clock.advance(elapsed + 1e-6);
        const double covered = std::abs(s.centerContainer()->presentationFrame().x() - c.startX) / std::abs(target - c.startX);
        const UIViewAnimationOptions curve = c.easeOut ? UIViewAnimationOptionCurveEaseOut : UIViewAnimationOptionCurveEaseInOut;
        const UIViewAnimationOptions otherCurve = c.easeOut ? UIViewAnimationOptionCurveEaseInOut : UIViewAnimationOptionCurveEaseOut;
        EXPECT_NEAR(covered, UIViewAnimator::ease(curve, elapsed / c.seconds), 0.02);
        EXPECT_GT(std::abs(covered - UIViewAnimator::ease(otherCurve, elapsed / c.seconds)), 0.05);
        const auto rest = s.timeUntil([&] { return finished.has_value(); });
        ASSERT_TRUE(rest.has_value());
        EXPECT_NEAR(elapsed + *rest, c.seconds, 0.003);
        EXPECT_EQ(finished, true);
        EXPECT_EQ(s.drawer->openSide(), c.result);
        EXPECT_DOUBLE_EQ(s.centerX(), target);
    }
    DrawerScene s;
    std::optional<bool> nothingOpen;
    s.drawer->finishAnimationForPanGestureWithXVelocity(900, [&](bool f) { nothingOpen = f; });
    EXPECT_EQ(nothingOpen, false);
}

TEST(DrawerGesturesUi, AReleaseDuringAnAnimationIsRefusedButStillCompletes)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    s.openLeftAtOnce();
    std::optional<bool> closed;
    s.drawer->closeDrawerAnimated(true, [&](bool f) { closed = f; });
    s.clock.advance(0.05);
    // A pan on the drawer is tracked while the close runs; its release cannot start another
    // animation, yet the gesture completion still runs.
    ASSERT_EQ(s.drawer->openSide(), DrawerSideLeft);
    drag(s, QPointF(100, 300), QPointF(160, 300), 0.05);
    EXPECT_EQ(s.completions.size(), 1);
    EXPECT_FALSE(closed.has_value());
    UiDriver::finishAnimations();
    EXPECT_EQ(closed, true);
    EXPECT_FALSE(s.drawer->isAnimatingDrawer());
}

TEST(DrawerGesturesUi, ScreenshotsOfTheClosedAndOpenDrawer)
{
    if (qbtest::ranInFreshProcess())
        return;
    DrawerScene s;
    const QImage closed = UiDriver::grab(&s.window);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("drawer-closed"));
    EXPECT_EQ(UiDriver::pixel(closed, QPointF(100, 600)), QColor(46, 125, 200)); // the centre
    drag(s, QPointF(10, 300), QPointF(200, 300));
    UiDriver::finishAnimations();
    const QImage open = UiDriver::grab(&s.window);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("drawer-open"));
    EXPECT_EQ(UiDriver::pixel(open, QPointF(100, 600)), QColor(48, 52, 60)); // the drawer
    EXPECT_EQ(UiDriver::pixel(open, QPointF(360, 600)), QColor(46, 125, 200)); // the centre's strip
    // The shadow darkens the drawer just left of the centre's edge.
    const QColor nearEdge = UiDriver::pixel(open, QPointF(296, 600));
    EXPECT_LT(nearEdge.lightness(), QColor(48, 52, 60).lightness());
}
