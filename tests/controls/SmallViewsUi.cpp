// The small views: the link button's underline, the copyable label, the image-and-title
// button helper, the particle effect, the gesture scroll view's edges and the gradient view
// with its dashed line.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/OrlFireView.h"
#include "controls/QNCopyableLabel.h"
#include "controls/QNGestureScrollView.h"
#include "controls/QNView.h"
#include "controls/UIButtonImageWithLabel.h"
#include "controls/UIHyperlinksButton.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UIWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineF>
#include <QStringList>

#include <gtest/gtest.h>

#include <numbers>

using namespace platform;
using qbtest::UiDriver;

namespace {
struct Scene {
    VirtualClock clock;
    UIWindow window;
    // The window is shown at once, so views added later are on screen and lay out and run when
    // added.
    Scene()
    {
        window.setBackgroundColor(UIColor::whiteColor());
        window.show();
    }
};
} // namespace

// ---- UIHyperlinksButton ----------------------------------------------------------------------

TEST(SmallViewsUi, TheLinkLineTakesTheTitleColoursAsItIsTouched)
{
    Scene s;
    UIHyperlinksButton* link = UIHyperlinksButton::hyperlinksButton();
    link->setFrame(QRectF(40, 100, 200, 40));
    link->setTitle(QStringLiteral("Unbind this device"), UIControlStateNormal);
    link->setTitleColor(UIColor::colorWithHex(0x058ff9), UIControlStateNormal);
    s.window.addSubview(link);

    // Never touched: the default (black) line under the baseline.
    EXPECT_FALSE(link->lineColor().isValid());
    QImage image = UiDriver::grab(link);
    const QLineF line = link->underline();
    ASSERT_FALSE(line.isNull());
    const QRectF title = link->titleLabel()->frame();
    // The line lies one point below the title's bottom plus the font's descender, and it spans
    // exactly the title label's width.
    EXPECT_DOUBLE_EQ(line.y1(), title.bottom() + UIFont::descender(link->titleLabel()->font()) + 1);
    EXPECT_DOUBLE_EQ(line.x1(), title.left());
    EXPECT_DOUBLE_EQ(line.x2(), title.right());
    // The pixel is read 2 points in from the line's start so that it falls on the line, not on its
    // end.
    EXPECT_EQ(UiDriver::pixel(image, QPointF(line.x1() + 2, line.y1())).rgb(), QColor(0, 0, 0).rgb());

    // While pressed, the title's colour; after, the highlighted colour of its label.
    link->titleLabel()->setHighlightedTextColor(UIColor::colorWithHex(0xe24b3b));
    // While pressed, the line takes the label's text colour. On release it switches to the label's
    // highlighted text colour.
    UiDriver::press(link);
    EXPECT_EQ(link->lineColor(), link->titleLabel()->textColor());
    UiDriver::release(link);
    EXPECT_EQ(link->lineColor(), UIColor::colorWithHex(0xe24b3b));
    image = UiDriver::grab(link);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(line.x1() + 2, line.y1())), UIColor::colorWithHex(0xe24b3b));
    // Small: kept three times as large.
    image.scaled(image.size() * 3).save(QDir(qbtest::screenshotDir()).filePath(QStringLiteral("controls-hyperlink-button.png")));

    // No highlighted colour: the default line again.
    link->titleLabel()->setHighlightedTextColor(QColor());
    // With the highlighted colour cleared, a full tap leaves lineColor invalid, which means the
    // black default. setColor then sets the line colour directly.
    UiDriver::tap(link);
    EXPECT_FALSE(link->lineColor().isValid());
    link->setColor(UIColor::greenColor());
    EXPECT_EQ(link->lineColor(), UIColor::greenColor());
}

// ---- QNCopyableLabel ----------------------------------------------------------------------------

TEST(SmallViewsUi, TheCopyableLabelOffersCopyOnlyAndCopiesItsPasteboardString)
{
    Scene s;
    auto* label = new QNCopyableLabel(QRectF(40, 200, 260, 30));
    label->setText(QStringLiteral("SN: VX-1001-0042"));
    s.window.addSubview(label);
    EXPECT_TRUE(label->isUserInteractionEnabled());
    // A null pasteboard string means Copy takes the label's text instead.
    EXPECT_TRUE(label->PasteboardString().isNull());
    // awakeFromNib attaches the long-press recogniser, and the count shows it attaches exactly
    // one.
    label->awakeFromNib();
    EXPECT_EQ(label->gestureRecognizers().size(), 1);

    UIMenuController& menu = UIMenuController::sharedMenuController();
    UiDriver::press(label);
    UiDriver::wait(0.6);
    // Holding for 0.6 s makes the label first responder and opens the menu with Copy as its only
    // action. The menu is aimed at the label's frame, in the window.
    EXPECT_TRUE(label->isFirstResponder());
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.menuActions(), (QList<UIMenuAction>{UIMenuAction::Copy}));
    EXPECT_EQ(menu.targetRect(), label->frame());
    EXPECT_EQ(menu.targetView(), &s.window);
    UiDriver::release(label);
    // Releasing the finger does not close the menu; only choosing an item does.
    EXPECT_TRUE(menu.isMenuVisible());
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-copyable-label"));

    UiDriver::tapButton(menu.menuView(), UIMenuController::titleForAction(UIMenuAction::Copy));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), QStringLiteral("SN: VX-1001-0042"));
    EXPECT_FALSE(menu.isMenuVisible());

    // Once a pasteboard string is set, Copy writes it instead of the shown text.
    label->setPasteboardString(QStringLiteral("VX10010042"));
    label->copy(nullptr);
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), QStringLiteral("VX10010042"));
    // Paste, Cut and Select All are all refused, so Copy is the only action the menu can offer.
    EXPECT_FALSE(label->canPerformAction(UIMenuAction::Paste, nullptr));
    EXPECT_FALSE(label->canPerformAction(UIMenuAction::Cut, nullptr));
    EXPECT_FALSE(label->canPerformAction(UIMenuAction::SelectAll, nullptr));
}

// ---- UIButton(UIButtonImageWithLabel) ---------------------------------------------------------

TEST(SmallViewsUi, TheImageAndTitleGoOnAButtonInOneCall)
{
    Scene s;
    auto* button = new UIButton(QRectF(20, 300, 260, 44));
    s.window.addSubview(button);
    const UIImage lock = UIImage::imageWithColor(UIColor::colorWithHex(0x058ff9), QSizeF(10, 10));
    // One call sets the image and the title for the given state, makes the image aspect-fit,
    // left-aligns the title, sets a 17-point font and adds a −20 left title inset.
    UIButtonImageWithLabel::setImage(button, lock, QStringLiteral("HomeWiFi-5G"), UIControlStateNormal);
    EXPECT_EQ(button->imageForState(UIControlStateNormal), lock);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), QStringLiteral("HomeWiFi-5G"));
    EXPECT_EQ(button->imageView()->contentMode(), UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(button->titleLabel()->contentMode(), UIViewContentMode::Left);
    EXPECT_EQ(UIFont::pointSize(button->titleLabel()->font()), 17);
    EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsets(0, -20, 0, 0));
    button->layoutIfNeeded();
    // After layout the title starts 20 points before the image's right edge, because of the −20
    // inset.
    EXPECT_NEAR(button->titleLabel()->frameX(), button->imageView()->frame().right() - 20, 1e-6);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setContentEdgeInsets(UIEdgeInsets(0, 16, 0, 0));
    // The screenshot uses a 30-point image, left alignment and a 16-point left content inset.
    UIButtonImageWithLabel::setImage(button, UIImage::imageWithColor(UIColor::colorWithHex(0x058ff9), QSizeF(30, 30)),
                                     QStringLiteral("HomeWiFi-5G"), UIControlStateNormal);
    button->setTitleColor(UIColor::darkGrayColor(), UIControlStateNormal);
    button->setBackgroundColor(UIColor::colorWithHex(0xf2f5f8));
    const QImage image = UiDriver::grab(button);
    image.scaled(image.size() * 2).save(QDir(qbtest::screenshotDir()).filePath(QStringLiteral("controls-image-with-label.png")));
}

// ---- OrlFireView ------------------------------------------------------------------------------

TEST(SmallViewsUi, TheFireGivesOffStreaksThatLiveHalfASecondAndBlowLeft)
{
    Scene s;
    s.window.setBackgroundColor(UIColor::colorWithHex(0x1b2230));
    auto* fire = new OrlFireView(QRectF(60, 200, 240, 160));
    // The fire centre is half the view's width at its top: 240 / 2 = 120, y 0.
    EXPECT_EQ(fire->fireCenterPoint(), QPointF(120, 0));
    UIEmitterView* emitter = fire->fireEmitter();
    ASSERT_TRUE(emitter);
    EXPECT_EQ(emitter->emitterPosition(), QPointF(120, 0));
    EXPECT_EQ(emitter->emitterSize(), QSizeF(240, 10));
    // The emitter is an outline 240 by 10, the view's full width, drawn additively.
    EXPECT_EQ(emitter->emitterMode(), UIEmitterMode::Outline);
    EXPECT_EQ(emitter->renderMode(), UIEmitterRenderMode::Additive);
    ASSERT_EQ(emitter->emitterCells().size(), 1);
    const UIEmitterCell cell = emitter->emitterCells()[0];
    EXPECT_EQ(cell.name, QStringLiteral("fire"));
    EXPECT_EQ(cell.birthRate, 150);
    EXPECT_EQ(cell.velocity, 180);
    EXPECT_EQ(cell.velocityRange, 50);
    // Particles go out at π/2 (straight down in view coordinates) within ±π/18, at 180 ± 50 points
    // a second, and are pushed left at 350 points a second squared.
    EXPECT_DOUBLE_EQ(cell.emissionLongitude, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(cell.emissionRange, std::numbers::pi / 18);
    EXPECT_EQ(cell.xAcceleration, -350);
    EXPECT_EQ(cell.lifetime, 0.5);
    // Each lives 0.5 s ± 0.175 s.
    EXPECT_DOUBLE_EQ(cell.lifetimeRange, 0.175);
    EXPECT_EQ(cell.color.red(), 192);
    EXPECT_EQ(cell.color.green(), 178);
    EXPECT_EQ(cell.color.blue(), 228);
    EXPECT_NEAR(cell.color.alphaF(), 0.1, 0.005);
    EXPECT_FALSE(cell.contents.isNull()); // the "OrlFire" artwork

    // Nothing runs until the view is on screen.
    UiDriver::advance(0.5);
    // While the view has no window the emitter runs no particles, even after 0.5 s.
    EXPECT_EQ(emitter->particleCount(), 0);
    s.window.addSubview(fire);
    EXPECT_TRUE(emitter->isRunning());
    UiDriver::advance(2.0);
    // 150 a second living 0.5 s on average: about 75 at a time.
    EXPECT_GT(emitter->particleCount(), 55);
    EXPECT_LT(emitter->particleCount(), 95);
    double meanX = 0;
    for (const QPointF& p : emitter->particlePositions()) {
        // All particles lie at or below the emitter line. Their mean x falls left of the 120
        // centre because the x acceleration is negative.
        EXPECT_GE(p.y(), 0);
        meanX += p.x();
    }
    meanX /= emitter->particleCount();
    EXPECT_LT(meanX, 120); // blown to the left
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-orl-fire"));

    fire->setHidden(true);
    // Hiding the view stops the emitter without removing it.
    EXPECT_FALSE(emitter->isRunning());
    fire->removeFromSuperview();
    qbtest::settle();
}

// ---- QNGestureScrollView ----------------------------------------------------------------------

TEST(SmallViewsUi, EdgesAreThirtyPointsOfEachPage)
{
    QNGestureScrollView view(QRectF(0, 0, 320, 400));
    // Defaults: recognise area 3, system-pop mode 0, and no ignored classes.
    EXPECT_EQ(view.recognizeArea(), 3);
    EXPECT_EQ(view.recognizeSysPop(), 0);
    EXPECT_TRUE(view.mIgnoreCancelClass().isEmpty());
    const struct {
        double x;
        bool left, right;
    } cases[] = {{0, true, false},   {30, true, false},  {31, false, false}, {160, false, false}, {290, false, true},
                 {320, false, true}, {330, true, false}, {650, true, false}, {800, false, false}, {-5, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(view.isGestureAtLeftEdgelocationPoint(QPointF(c.x, 10)), c.left);
        EXPECT_EQ(view.isGestureAtRightEdgelocationPoint(QPointF(c.x, 10)), c.right);
        EXPECT_EQ(view.isGestureAtEdgelocationPoint(QPointF(c.x, 10)), c.left || c.right);
    }
}

TEST(SmallViewsUi, AViewWithNoWidthAnswersTheEdgeTestAtOnce)
{
    QNGestureScrollView view(QRectF(0, 0, 0, 400));
    QElapsedTimer timer;
    timer.start();
    // With zero width the answer is true for any point, and 1e9 returns at once.
    EXPECT_TRUE(view.isGestureAtEdgelocationPoint(QPointF(1e9, 10)));
    // A zero or negative divisor returns the dividend unchanged. 700 with 320 gives 700 − 2 × 320
    // = 60.
    EXPECT_EQ(QNGestureScrollView::floatModDividend(1e9, 0), 1e9);
    EXPECT_EQ(QNGestureScrollView::floatModDividend(700, -320), 700);
    EXPECT_EQ(QNGestureScrollView::floatModDividend(700, 320), 60);
    // The timer bounds the whole block at one second, so the edge test and floatModDividend on 1e9
    // cannot be stepping through pages.
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(SmallViewsUi, APanOnAScrolledPageBeginsOnlyWhereTheAreaAllows)
{
    const struct {
        int32_t area;
        double startX; // in the view, on its third page
        bool scrolls;
    } cases[] = {{1, 10, true}, {1, 160, false}, {2, 10, false}, {2, 160, true}, {3, 10, true}, {3, 160, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("area %1 from %2").arg(c.area).arg(c.startX).toStdString());
        Scene s;
        auto* view = new QNGestureScrollView(QRectF(0, 100, 320, 300));
        view->setContentSize(QSizeF(320 * 4, 300));
        view->setPagingEnabled(true);
        view->setContentOffset(QPointF(640, 0));
        view->setRecognizeArea(c.area);
        s.window.addSubview(view);
        // The drag is held down at the end, so the offset is read mid-gesture, before paging snaps
        // it back; the release comes after.
        UiDriver::drag(view, QPointF(640 + c.startX, 150), QPointF(640 + c.startX + 120, 150), 8, 0.3, true);
        EXPECT_EQ(view->contentOffset().x() != 640, c.scrolls);
        UiDriver::release(view, QPointF(640 + c.startX + 120, 150));
        UiDriver::finishAnimations();
    }
}

TEST(SmallViewsUi, TheScrollViewYieldsToTheEdgeSwipeAsToldTo)
{
    const struct {
        int32_t mode;
        double offset;
        bool yields;
    } cases[] = {{0, 0, false}, {1, 0, true}, {1, 320, false}, {2, 320, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 at %2").arg(c.mode).arg(c.offset).toStdString());
        QNGestureScrollView view(QRectF(0, 0, 320, 300));
        view.setContentSize(QSizeF(960, 300));
        view.setContentOffset(QPointF(c.offset, 0));
        view.setRecognizeSysPop(c.mode);
        auto edge = std::make_shared<UIScreenEdgePanGestureRecognizer>();
        auto tap = std::make_shared<UITapGestureRecognizer>();
        EXPECT_EQ(view.gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(view.panGestureRecognizer(),
                                                                                           edge.get()),
                  c.yields);
        // Whenever it yields, the pan also waits for the edge recogniser to fail. It never
        // recognises together with a plain tap.
        EXPECT_EQ(view.panGestureRecognizer()->requiresFailureOf(edge.get()), c.yields);
        EXPECT_FALSE(view.gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(view.panGestureRecognizer(),
                                                                                              tap.get()));
    }
}

TEST(SmallViewsUi, ContentViewsOfIgnoredClassesKeepTheirTouches)
{
    QNGestureScrollView view(QRectF(0, 0, 320, 300));
    UISlider slider;
    UIView plain;
    // By default touches in content are delayed, and a slider's touches can be cancelled by
    // scrolling.
    EXPECT_TRUE(view.delaysContentTouches());
    EXPECT_TRUE(view.touchesShouldCancelInContentView(&slider));
    view.addIgnoreCancelTouchesSubviewClass(&UIControl::staticMetaObject);
    // Adding UIControl twice keeps both entries, and adding nullptr adds none, so the list holds
    // 2.
    view.addIgnoreCancelTouchesSubviewClass(&UIControl::staticMetaObject);
    view.addIgnoreCancelTouchesSubviewClass(nullptr);
    EXPECT_EQ(view.mIgnoreCancelClass().size(), 2);
    // With any class listed, content touches are no longer delayed but can still be cancelled, and
    // a list entry also covers subclasses such as UISlider.
    EXPECT_FALSE(view.delaysContentTouches());
    EXPECT_TRUE(view.canCancelContentTouches());
    EXPECT_FALSE(view.touchesShouldCancelInContentView(&slider)); // a subclass
    EXPECT_TRUE(view.touchesShouldCancelInContentView(&plain));
    // Removing a class that is not listed leaves the list as it was.
    view.removeIgnoreCancelTouchesSubviewClass(&UIView::staticMetaObject); // not in the list
    EXPECT_EQ(view.mIgnoreCancelClass().size(), 2);
    // One removal takes both entries, and touches in content are delayed again.
    view.removeIgnoreCancelTouchesSubviewClass(&UIControl::staticMetaObject);
    EXPECT_TRUE(view.mIgnoreCancelClass().isEmpty());
    EXPECT_TRUE(view.delaysContentTouches());
    EXPECT_TRUE(view.touchesShouldCancelInContentView(&slider));
}

// ---- QNView ---------------------------------------------------------------------------------

TEST(SmallViewsUi, TheGradientBackgroundFollowsTheColoursAndTheLayout)
{
    Scene s;
    auto* view = new QNView(QRectF(20, 80, 335, 140));
    view->setBackgroundColor(UIColor::whiteColor());
    // Both gradient points are (0, 0) until initParameters sets a horizontal run from the left
    // middle (0, 0.5) to the right middle (1, 0.5).
    EXPECT_EQ(view->gradientStartPoint(), QPointF(0, 0));
    EXPECT_EQ(view->gradientEndPoint(), QPointF(0, 0));
    view->initParameters();
    EXPECT_EQ(view->gradientStartPoint(), QPointF(0, 0.5));
    EXPECT_EQ(view->gradientEndPoint(), QPointF(1, 0.5));
    auto* label = new UILabel(QRectF(16, 50, 300, 40));
    label->setText(QStringLiteral("PM2.5 35 μg/m³"));
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::boldSystemFontOfSize(24));
    view->addSubview(label);
    s.window.addSubview(view);
    UiDriver::grab(view);
    // With no gradient colours set, layout creates no gradient layer.
    EXPECT_EQ(view->gradientLayer(), nullptr);

    view->setGradientColors({UIColor::colorWithHex(0x2f80c8), UIColor::colorWithHex(0x8e5bd6)});
    // Setting gradient colours makes the background colour fully transparent so the gradient shows
    // through.
    EXPECT_EQ(view->backgroundColor().alpha(), 0);
    view->setNeedsLayout();
    QImage image = UiDriver::grab(view);
    ASSERT_TRUE(view->gradientLayer());
    // The gradient is the first subview, so the label draws on top of it, and it fills the bounds.
    EXPECT_EQ(view->subviews().first(), view->gradientLayer());
    EXPECT_EQ(view->gradientLayer()->frame(), view->bounds());
    EXPECT_EQ(view->gradientLayer()->colors().size(), 2);
    // At x 1 the red channel is near the first colour's 0x2f, and at x 333 near the second's 0x8e,
    // within 6 steps.
    EXPECT_NEAR(UiDriver::pixel(image, QPointF(1, 10)).red(), 0x2f, 6);
    EXPECT_NEAR(UiDriver::pixel(image, QPointF(333, 10)).red(), 0x8e, 6);
    // Layout settles: one gradient, behind the label.
    qbtest::settle();
    UiDriver::grab(view);
    // Another layout pass after settling still leaves exactly one gradient view and no pending
    // layout.
    EXPECT_EQ(UiDriver::findAll<UIGradientView>(view).size(), 1);
    EXPECT_FALSE(view->needsLayout());

    view->setFrame(QRectF(20, 80, 335, 180));
    UiDriver::grab(view);
    // Making the view 180 high resizes the gradient to the new bounds on the next layout.
    EXPECT_EQ(view->gradientLayer()->frame(), QRectF(0, 0, 335, 180));

    auto* dash = new UIView(QRectF(20, 300, 335, 2));
    s.window.addSubview(dash);
    // The dash view is 2 points high, and drawDashLine gives a 2-point line with 6-point dashes
    // and 4-point gaps, round joins.
    UIShapeView* line = QNView::drawDashLine(dash, 6, 4, UIColor::colorWithHex(0x9aa7b5));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->lineWidth(), 2);
    EXPECT_EQ(line->lineDashPattern(), (QList<double>{6, 4}));
    EXPECT_EQ(line->lineJoin(), Qt::RoundJoin);
    const QImage dashes = UiDriver::grab(dash);
    // x 3 falls inside the first 6-point dash and shows the line colour. x 8 falls in the 4-point
    // gap after it and is transparent.
    EXPECT_EQ(UiDriver::pixel(dashes, QPointF(3, 1)), UIColor::colorWithHex(0x9aa7b5));
    EXPECT_EQ(UiDriver::pixel(dashes, QPointF(8, 1)).alpha(), 0);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-qnview"));
}
