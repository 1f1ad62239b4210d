// Views: geometry and coordinate conversion, autoresizing, layout constraints, layout passes,
// hit testing and ownership.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <QPainter>
#include <QPointer>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Counts layoutSubviews calls before passing on to the base, so tests can see how many layout
// passes ran.
class CountingView : public UIView {
public:
    using UIView::UIView;
    int layouts = 0;
    void layoutSubviews() override
    {
        ++layouts;
        UIView::layoutSubviews();
    }
};

// Compares each component within 1e-6, because frames pass through floating-point transforms.
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

} // namespace

TEST(ViewUi, FrameBoundsCenterAndTransformStayConsistent)
{
    UIWindow window;
    auto* view = new UIView(QRectF(10, 20, 100, 50));
    window.addSubview(view);
    // The centre is origin plus half the size: (10 + 50, 20 + 25) = (60, 45).
    EXPECT_EQ(view->center(), QPointF(60, 45));
    expectRect(view->bounds(), QRectF(0, 0, 100, 50));
    EXPECT_EQ(view->geometry(), QRect(10, 20, 100, 50));

    QTransform scale;
    scale.scale(2, 2);
    view->setTransform(scale);
    // The frame is the transformed box about the centre; bounds and centre do not move.
    expectRect(view->frame(), QRectF(-40, -5, 200, 100));
    expectRect(view->bounds(), QRectF(0, 0, 100, 50));
    // A point of the view's own coordinates lands scaled about the centre.
    EXPECT_EQ(view->convertPointToView(QPointF(0, 0), &window), QPointF(-40, -5));
    // The reverse conversion takes the window centre back to the bounds centre (50, 25).
    EXPECT_EQ(view->convertPointFromView(QPointF(60, 45), &window), QPointF(50, 25));
    view->setTransform(QTransform());

    // A bounds origin shifts the subviews: that is scrolling.
    auto* child = new UIView(QRectF(0, 100, 20, 20));
    view->addSubview(child);
    view->setBounds(QRectF(0, 80, 100, 50));
    // With the bounds origin at y 80, the child at y 100 appears at 100 - 80 = 20 inside the
    // parent.
    EXPECT_EQ(child->geometry(), QRect(0, 20, 20, 20));
    // Adding the parent's origin (10, 20) to (0, 20) gives (10, 40) in the window.
    EXPECT_EQ(child->convertPointToView(QPointF(0, 0), &window), QPointF(10, 40));
    // Passing nullptr as the target gives the same rect as converting to the window.
    expectRect(child->convertRectToView(child->bounds(), nullptr), QRectF(10, 40, 20, 20));
}

TEST(ViewUi, FractionalFramesKeepNeighboursTouching)
{
    UIWindow window;
    auto* a = new UIView(QRectF(0, 0, 10.4, 10));
    auto* b = new UIView(QRectF(10.4, 0, 10.4, 10));
    window.addSubview(a);
    window.addSubview(b);
    // QRect::right() is left + width - 1. Equality here means the rounded rects of a (0 to 10.4)
    // and b (10.4 to 20.8) neither overlap nor leave a gap.
    EXPECT_EQ(a->geometry().right() + 1, b->geometry().left());
}

// Both dimensions grow by 100 (100 → 200 wide, 50 → 150 tall). Fixed parts keep their size, and
// flexible parts share the growth in proportion to their current sizes.
TEST(ViewUi, AutoresizingSharesTheChangeAmongFlexibleParts)
{
    struct Case {
        UIViewAutoresizing mask;
        QRectF expected;
    };
    // Superview 100 wide grows to 200; child at x 20, width 60 (margins 20 and 20).
    const Case cases[] = {
        {UIViewAutoresizingNone, QRectF(20, 10, 60, 30)},
        {UIViewAutoresizingFlexibleWidth, QRectF(20, 10, 160, 30)},
        {UIViewAutoresizingFlexibleLeftMargin, QRectF(120, 10, 60, 30)},
        {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin, QRectF(70, 10, 60, 30)},
        {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth, QRectF(45, 10, 135, 30)},
        {UIViewAutoresizingFlexibleHeight, QRectF(20, 10, 60, 130)},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh parent so one mask's result cannot carry into the next case.
        UIView parent(QRectF(0, 0, 100, 50));
        auto* child = new UIView(QRectF(20, 10, 60, 30));
        child->setAutoresizingMask(c.mask);
        parent.addSubview(child);
        parent.setFrame(QRectF(0, 0, 200, 150));
        expectRect(child->frame(), c.expected);
    }
}

TEST(ViewUi, ConstraintsPlaceSubviewsAndFollowTheirConstant)
{
    UIView root(QRectF(0, 0, 375, 667));
    auto* bar = new UIView();
    auto* bottom = new UIView();
    root.addSubview(bar);
    root.addSubview(bottom);
    // A nullptr second item with NotAnAttribute makes the height constant-only: 1 × nothing + 64.
    auto height = NSLayoutConstraint::constraintWithItem(bar, NSLayoutAttribute::Height, NSLayoutRelation::Equal, nullptr,
                                                         NSLayoutAttribute::NotAnAttribute, 1, 64);
    root.addConstraints({
        NSLayoutConstraint::constraintWithItem(bar, NSLayoutAttribute::Top, NSLayoutRelation::Equal, &root, NSLayoutAttribute::Top, 1, 0),
        NSLayoutConstraint::constraintWithItem(bar, NSLayoutAttribute::Leading, NSLayoutRelation::Equal, &root, NSLayoutAttribute::Leading, 1, 0),
        NSLayoutConstraint::constraintWithItem(bar, NSLayoutAttribute::Trailing, NSLayoutRelation::Equal, &root, NSLayoutAttribute::Trailing, 1, 0),
        height,
    });
    // The superview first: a bigger constant lifts the bottom view off the edge.
    auto lift = NSLayoutConstraint::constraintWithItem(&root, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bottom,
                                                       NSLayoutAttribute::Bottom, 1, 0);
    root.addConstraints({
        lift,
        NSLayoutConstraint::constraintWithItem(bottom, NSLayoutAttribute::Height, NSLayoutRelation::Equal, nullptr, NSLayoutAttribute::NotAnAttribute, 1, 49),
        NSLayoutConstraint::constraintWithItem(bottom, NSLayoutAttribute::Width, NSLayoutRelation::Equal, &root, NSLayoutAttribute::Width, 1, 0),
    });
    root.layoutIfNeeded();
    expectRect(bar->frame(), QRectF(0, 0, 375, 64));
    expectRect(bottom->frame(), QRectF(0, 618, 375, 49));
    // placedItem names the view the constraint positions even though it is the second item.
    EXPECT_EQ(lift->placedItem(), bottom);

    height->setConstant(76);
    lift->setConstant(25);
    // Changing a constant marks the view holding the constraint as needing layout.
    EXPECT_TRUE(root.needsLayout());
    root.layoutIfNeeded();
    expectRect(bar->frame(), QRectF(0, 0, 375, 76));
    expectRect(bottom->frame(), QRectF(0, 593, 375, 49));

    // A deactivated constraint no longer places anything.
    height->setActive(false);
    // With the height constraint off, a manually set height of 10 survives layout. The remaining
    // top, leading and trailing constraints leave the height alone.
    bar->setFrame(QRectF(0, 0, 375, 10));
    root.setNeedsLayout();
    root.layoutIfNeeded();
    EXPECT_EQ(bar->frame().height(), 10);
}

// A view placed against a sibling that comes after it (a list that ends where an edit bar
// begins, the bar moved by its constant) follows the sibling's new place in the same layout.
TEST(ViewUi, AViewPlacedAgainstALaterSiblingFollowsItInOneLayout)
{
    UIView root(QRectF(0, 0, 375, 667));
    auto* list = new UIView(QRectF(0, 0, 375, 10));
    auto* bar = new UIView(QRectF(0, 0, 375, 50));
    root.addSubview(list);
    root.addSubview(bar);
    // Hidden below the screen while the constant is minus its height.
    auto barBottom = NSLayoutConstraint::constraintWithItem(&root, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bar,
                                                            NSLayoutAttribute::Bottom, 1, -50);
    // The list is added before the bar yet depends on the bar's top, so the bar's place must be
    // worked out first within the same pass.
    root.addConstraints({
        barBottom,
        NSLayoutConstraint::constraintWithItem(list, NSLayoutAttribute::Top, NSLayoutRelation::Equal, &root, NSLayoutAttribute::Top, 1, 64),
        NSLayoutConstraint::constraintWithItem(list, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bar, NSLayoutAttribute::Top, 1, 0),
    });
    root.layoutIfNeeded();
    // A constant of -50 gives root.Bottom = bar.Bottom - 50, so the bar ends at 717 and starts at
    // 667. The list fills 64 to 667, which is 603.
    expectRect(bar->frame(), QRectF(0, 667, 375, 50));
    expectRect(list->frame(), QRectF(0, 64, 375, 603));
    for (const double constant : {0.0, -50.0}) {
        SCOPED_TRACE(constant);
        barBottom->setConstant(constant);
        root.layoutIfNeeded();
        // At 0 the bar starts at 617 and the list is 617 - 64 = 553 tall. Going back to -50
        // restores 667 and 603.
        expectRect(bar->frame(), QRectF(0, 617 - constant, 375, 50));
        expectRect(list->frame(), QRectF(0, 64, 375, 553 - constant));
    }
}

TEST(ViewUi, LayoutRequestsAreCoalescedAndRunTopDown)
{
    CountingView parent(QRectF(0, 0, 100, 100));
    auto* child = new CountingView(QRectF(0, 0, 50, 50));
    parent.addSubview(child);
    // Settles first so the counts exclude the layout caused by construction and addSubview.
    qbtest::settle();
    const int parentBefore = parent.layouts;
    const int childBefore = child->layouts;
    parent.setNeedsLayout();
    parent.setNeedsLayout();
    child->setNeedsLayout();
    // setNeedsLayout only marks the view. Nothing lays out until the event loop runs, and two
    // requests on the parent give one pass.
    EXPECT_EQ(parent.layouts, parentBefore);
    qbtest::settle();
    EXPECT_EQ(parent.layouts, parentBefore + 1);
    EXPECT_EQ(child->layouts, childBefore + 1);
    // A size change lays the view out again; a move does not.
    child->setFrame(QRectF(10, 10, 50, 50));
    child->layoutIfNeeded();
    // Changing only the origin does not lay the child out again; changing the width from 50 to 60
    // does.
    EXPECT_EQ(child->layouts, childBefore + 1);
    child->setFrame(QRectF(10, 10, 60, 50));
    child->layoutIfNeeded();
    EXPECT_EQ(child->layouts, childBefore + 2);
}

TEST(ViewUi, HitTestFindsTheTopmostInteractiveView)
{
    UIWindow window;
    auto* back = new UIView(QRectF(0, 0, 200, 200));
    auto* front = new UIView(QRectF(50, 50, 100, 100));
    auto* label = new UILabel(QRectF(60, 60, 20, 20));
    window.addSubview(back);
    window.addSubview(front);
    front->addSubview(label);
    // The label's frame is in front's coordinates, 110 to 130 in the window. So (60, 60) hits
    // front's own area.
    EXPECT_EQ(window.hitTest(QPointF(60, 60)), front);
    // A label takes no touches: the view under it does.
    EXPECT_EQ(window.hitTest(QPointF(115, 115)), front);
    EXPECT_EQ(window.hitTest(QPointF(10, 10)), back);
    front->setHidden(true);
    // Hidden, zero alpha and disabled interaction each let the hit fall through to the view
    // behind.
    EXPECT_EQ(window.hitTest(QPointF(60, 60)), back);
    front->setHidden(false);
    front->setAlpha(0);
    EXPECT_EQ(window.hitTest(QPointF(60, 60)), back);
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window.hitTest(QPointF(60, 60)), back);
    window.bringSubviewToFront(back);
    front->setUserInteractionEnabled(true);
    // Once back is brought in front of front, it covers front completely and wins even though
    // front takes touches again.
    EXPECT_EQ(window.hitTest(QPointF(60, 60)), back);
}

TEST(ViewUi, RemovedViewsAreDeletedUnlessDetachedOrReadded)
{
    UIWindow window;
    QPointer<UIView> removed = new UIView(QRectF(0, 0, 10, 10));
    QPointer<UIView> moved = new UIView(QRectF(0, 0, 10, 10));
    QPointer<UIView> detached = new UIView(QRectF(0, 0, 10, 10));
    auto* other = new UIView(QRectF(0, 0, 50, 50));
    window.addSubview(other);
    for (UIView* v : {removed.data(), moved.data(), detached.data()})
        window.addSubview(v);
    // The removed view is deleted by the time settle returns. moved is added to another view
    // before that happens and survives.
    removed->removeFromSuperview();
    moved->removeFromSuperview();
    other->addSubview(moved);
    // detachFromSuperview leaves the view alive, and the test deletes it itself.
    detached->detachFromSuperview();
    EXPECT_EQ(window.subviews().size(), 1);
    qbtest::settle();
    EXPECT_TRUE(removed.isNull());
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(moved->superview(), other);
    ASSERT_FALSE(detached.isNull());
    delete detached.data();
}

TEST(ViewUi, SubviewOrderAndTags)
{
    UIView root(QRectF(0, 0, 100, 100));
    auto* a = new UIView();
    auto* b = new UIView();
    auto* c = new UIView();
    root.addSubview(a);
    root.addSubview(b);
    // Index 0 is the back of the order. Inserting a view that is already a subview moves it.
    root.insertSubview(c, 0);
    EXPECT_EQ(root.subviews(), (QList<UIView*>{c, a, b}));
    root.insertSubviewAbove(c, b);
    EXPECT_EQ(root.subviews(), (QList<UIView*>{a, b, c}));
    root.exchangeSubviewAtIndex(0, 2);
    EXPECT_EQ(root.subviews(), (QList<UIView*>{c, b, a}));
    b->setTag(7);
    auto* deep = new UIView();
    deep->setTag(9);
    a->addSubview(deep);
    // The tag search reaches descendants: deep is under a, not a direct child. An unused tag gives
    // nullptr.
    EXPECT_EQ(root.viewWithTag(9), deep);
    EXPECT_EQ(root.viewWithTag(42), nullptr);
}

TEST(ViewUi, ImagesLoadByNameFromTheBundleAsPngOrSvg)
{
    QTemporaryDir bundle;
    QImage png(QSize(40, 20), QImage::Format_ARGB32);
    png.fill(QColor(255, 0, 0));
    // The @2x suffix marks a 40 × 20 pixel image as 20 × 10 points.
    ASSERT_TRUE(png.save(bundle.filePath(QStringLiteral("flag@2x.png"))));
    {
        QSvgGenerator svg;
        svg.setFileName(bundle.filePath(QStringLiteral("dot.svg")));
        svg.setSize(QSize(30, 30));
        svg.setViewBox(QRect(0, 0, 30, 30));
        QPainter p(&svg);
        p.fillRect(QRect(0, 0, 30, 30), QColor(0, 0, 255));
    }
    const QByteArray saved = qgetenv("QUELLBREEZE_BUNDLE");
    // The bundle variable points imageNamed at the temporary directory. The old value is put back
    // after the last lookup.
    qputenv("QUELLBREEZE_BUNDLE", bundle.path().toUtf8());
    UIImage flag = UIImage::imageNamed(QStringLiteral("flag"));
    UIImage flagWithType = UIImage::imageNamed(QStringLiteral("flag.png"));
    UIImage dot = UIImage::imageNamed(QStringLiteral("dot"));
    // No dot.png exists, so asking for it still finds the SVG.
    UIImage dotAsPng = UIImage::imageNamed(QStringLiteral("dot.png")); // drawn as SVG only
    UIImage missing = UIImage::imageNamed(QStringLiteral("nothing"));
    qputenv("QUELLBREEZE_BUNDLE", saved);

    ASSERT_FALSE(flag.isNull());
    EXPECT_EQ(flag.size(), QSizeF(20, 10)); // two pixels per point
    // flag and flag.png resolve to the same cached image, so they compare equal.
    EXPECT_EQ(flag, flagWithType);          // cached
    ASSERT_FALSE(dot.isNull());
    EXPECT_TRUE(dot.isVector());
    ASSERT_FALSE(dotAsPng.isNull());
    EXPECT_TRUE(dotAsPng.isVector());
    EXPECT_TRUE(missing.isNull());

    UIWindow window;
    window.setBackgroundColor(UIColor::whiteColor());
    auto* view = new UIImageView(dot);
    view->setFrame(QRectF(10, 10, 60, 60));
    window.addSubview(view);
    auto* fit = new UIImageView(QRectF(100, 10, 100, 100));
    fit->setImage(flag);
    fit->setContentMode(UIViewContentMode::ScaleAspectFit);
    window.addSubview(fit);
    const QImage shot = UiDriver::grab(&window);
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(40, 40)), QColor(0, 0, 255));
    // Aspect fit: a 2:1 image in a square leaves bands above and below.
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(150, 60)), QColor(255, 0, 0));
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(150, 20)), QColor(255, 255, 255));
}

TEST(ViewUi, CornerRadiusAlphaAndShadowRender)
{
    UIWindow window;
    window.setBackgroundColor(UIColor::whiteColor());
    auto* rounded = new UIView(QRectF(20, 20, 100, 100));
    rounded->setBackgroundColor(UIColor::blackColor());
    rounded->setCornerRadius(30);
    window.addSubview(rounded);
    auto* clipped = new UIView(QRectF(150, 20, 100, 100));
    clipped->setCornerRadius(40);
    clipped->setClipsToBounds(true);
    auto* fill = new UIView(QRectF(0, 0, 100, 100));
    fill->setBackgroundColor(UIColor::redColor());
    clipped->addSubview(fill);
    window.addSubview(clipped);
    auto* shadowed = new UIView(QRectF(20, 200, 100, 100));
    shadowed->setBackgroundColor(UIColor::whiteColor());
    shadowed->setShadowOpacity(1);
    shadowed->setShadowRadius(2);
    shadowed->setShadowOffset(QPointF(0, 10));
    window.addSubview(shadowed);
    const QImage shot = UiDriver::grab(&window);
    UiDriver::saveScreenshot(&window, QStringLiteral("view-layers"));
    // (22, 22) lies 2 inside the 30-radius corner and outside its arc, so the white window shows.
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(22, 22)), QColor(255, 255, 255));  // rounded corner
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(70, 70)), QColor(0, 0, 0));
    // With clipsToBounds, the 40-radius corner also cuts the red subview, even though the subview
    // has no radius of its own.
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(153, 23)), QColor(255, 255, 255)); // clipped child corner
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(200, 70)), QColor(255, 0, 0));
    // The shadow is offset 10 down from the view's bottom at 300, so (70, 305) is darkened below
    // white.
    EXPECT_LT(UiDriver::pixel(shot, QPointF(70, 305)).red(), 200);             // shadow below
}
