// The toolkit's layer-like views (gradient, shape, particle emitter, badge), the general
// pasteboard and the shared edit menu.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIBadgeView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIEmitterView.h"
#include "platform/ui/UIGradientView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIShapeView.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace platform;
using qbtest::UiDriver;

namespace {
// Each test gets a virtual clock and a shown window with a white background.
struct Scene {
    VirtualClock clock;
    UIWindow window;
    Scene()
    {
        window.setBackgroundColor(UIColor::whiteColor());
        window.show();
    }
};

// A label whose text can be cut, copied and pasted through the menu.
class EditableLabel : public UILabel, public UIResponderStandardEditActions {
public:
    using UILabel::UILabel;
    // The edit actions carried out, in order.
    QStringList done;
    bool canBecomeFirstResponder() const override { return true; }
    // Only copy and paste are allowed, which is why the menu lists just those two.
    bool canPerformAction(UIMenuAction action, QObject*) override
    {
        return action == UIMenuAction::Copy || action == UIMenuAction::Paste;
    }
    void copy(QObject*) override
    {
        done << "copy";
        // Copy puts the label's text on the shared general pasteboard.
        UIPasteboard::generalPasteboard().setString(text());
    }
    void paste(QObject*) override
    {
        done << "paste";
        // Paste replaces the label's text with the pasteboard's string.
        setText(UIPasteboard::generalPasteboard().string());
    }
};
} // namespace

TEST(LayersAndEditMenuUi, GradientViewsSpreadTheirColoursBetweenTheirPoints)
{
    Scene s;
    auto* gradient = new UIGradientView(QRectF(0, 0, 200, 100));
    s.window.addSubview(gradient);
    // Points are in unit coordinates of the view: by default top-centre to bottom-centre, so red
    // on the top row and blue on the bottom.
    EXPECT_EQ(gradient->startPoint(), QPointF(0.5, 0));
    EXPECT_EQ(gradient->endPoint(), QPointF(0.5, 1));
    gradient->setColors({UIColor::redColor(), UIColor::blueColor()});
    QImage image = UiDriver::grab(gradient);
    EXPECT_GE(UiDriver::pixel(image, QPointF(100, 0)).red(), 250);
    EXPECT_GE(UiDriver::pixel(image, QPointF(100, 99)).blue(), 250);
    // Sideways, with the first colour held to 0.5.
    gradient->setStartPoint(QPointF(0, 0.5));
    // Left-centre to right-centre runs the gradient sideways.
    gradient->setEndPoint(QPointF(1, 0.5));
    // Locations {0.5, 1} keep pure red up to half the width, x 100 of 200, so x 90 is exactly red
    // and the blend to blue fills the right half.
    gradient->setLocations({0.5, 1});
    image = UiDriver::grab(gradient);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(90, 50)), UIColor::redColor());
    EXPECT_GE(UiDriver::pixel(image, QPointF(199, 50)).blue(), 245);
    // A gradient view does not take touches.
    EXPECT_FALSE(gradient->isUserInteractionEnabled());
}

TEST(LayersAndEditMenuUi, ShapeViewsStrokeTheFirstPartOfTheirPathWithDashes)
{
    Scene s;
    auto* shape = new UIShapeView(QRectF(0, 0, 200, 20));
    s.window.addSubview(shape);
    QPainterPath path;
    path.moveTo(0, 10);
    path.lineTo(200, 10);
    shape->setPath(path);
    // An invalid colour means no fill, so only the stroke paints.
    shape->setFillColor(QColor());
    shape->setStrokeColor(UIColor::blackColor());
    shape->setLineWidth(4);
    // Only the first half of the 200-point line is stroked: x 50 is opaque and x 150 is clear.
    shape->setStrokeEnd(0.5);
    QImage image = UiDriver::grab(shape);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(50, 10)).alpha(), 255);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(150, 10)).alpha(), 0);
    // A quarter of the 200-point path is 50 wide, and a fraction of 0 yields an empty path.
    EXPECT_EQ(UIShapeView::partialPath(path, 0.25).boundingRect().width(), 50);
    EXPECT_TRUE(UIShapeView::partialPath(path, 0).isEmpty());

    shape->setStrokeEnd(1);
    // 10 on and 10 off: x 5 falls in the first dash, x 15 in the gap and x 25 in the second dash.
    shape->setLineDashPattern({10, 10});
    image = UiDriver::grab(shape);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(5, 10)).alpha(), 255);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(15, 10)).alpha(), 0);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(25, 10)).alpha(), 255);
}

TEST(LayersAndEditMenuUi, EmittersGiveBirthAtTheirRateAndParticlesDieOfAge)
{
    Scene s;
    auto* emitter = new UIEmitterView(QRectF(0, 0, 300, 300));
    emitter->setEmitterPosition(QPointF(150, 0));
    UIEmitterCell cell;
    cell.birthRate = 100;
    cell.lifetime = 1;
    cell.velocity = 100;
    // At pi/2 particles move straight down, so x stays at 150.
    cell.emissionLongitude = std::numbers::pi / 2; // straight down
    emitter->setEmitterCells({cell});
    emitter->advance(0.5);
    // 100 per second for 0.5 s gives 50 births, and with a 1 s lifetime none has died; the oldest
    // has moved 100 times 0.5, 50 points down.
    EXPECT_EQ(emitter->particleCount(), 50);
    for (const QPointF& p : emitter->particlePositions()) {
        EXPECT_NEAR(p.x(), 150, 1e-6);
        EXPECT_GE(p.y(), 0);
        EXPECT_LE(p.y(), 50 + 1e-6);
    }
    // Half of those are past their second, and 75 more are born.
    emitter->advance(0.75);
    // After 1.25 s in all, 125 have been born and the 25 born in the first 0.25 s are past their
    // lifetime, leaving about 100; the tolerance allows for whole births.
    EXPECT_NEAR(emitter->particleCount(), 100, 10);
    emitter->setBirthRate(0);
    // With the emitter's rate at 0 nothing new is born, and 1.01 s outlives every particle's 1 s.
    emitter->advance(1.01);
    EXPECT_EQ(emitter->particleCount(), 0);

    // On screen it runs by itself on the run-loop clock, and stops when hidden.
    emitter->setBirthRate(1);
    // Not running until it is in the window.
    EXPECT_FALSE(emitter->isRunning());
    s.window.addSubview(emitter);
    EXPECT_TRUE(emitter->isRunning());
    UiDriver::advance(0.5);
    // At an emitter rate of 1 the cell's 100 per second gives about 50 in 0.5 s of run-loop time.
    EXPECT_NEAR(emitter->particleCount(), 50, 2);
    emitter->setHidden(true);
    // Hiding the view stops it.
    EXPECT_FALSE(emitter->isRunning());
}

TEST(LayersAndEditMenuUi, BadgesAreSizedByTheirText)
{
    // With the sixth argument at 1.0 a one-character badge is 25 by 25; at 0.8 it is 20 by 20.
    UIBadgeView* one = UIBadgeView::customBadgeWithString("3", Qt::white, Qt::red, false, Qt::white, 1.0, false);
    UIBadgeView* long_ = UIBadgeView::customBadgeWithString("new notices", Qt::white, Qt::red, true, Qt::white, 1.0, true);
    UIBadgeView* small = UIBadgeView::customBadgeWithString("3", Qt::white, Qt::red, false, Qt::white, 0.8, false);
    EXPECT_EQ(one->frame().size(), QSizeF(25, 25));
    EXPECT_EQ(small->frame().size(), QSizeF(20, 20));
    EXPECT_GT(long_->frameWidth(), 60);
    // Longer text widens the badge but keeps its 25-point height.
    EXPECT_EQ(long_->frameHeight(), 25);
    EXPECT_FALSE(one->isUserInteractionEnabled());
    const QImage image = one->snapshotImage();
    EXPECT_EQ(UiDriver::pixel(image, QPointF(4, 12.5)), QColor(Qt::red));
    // Near the left edge at mid height is red fill, while the corner stays transparent.
    EXPECT_EQ(UiDriver::pixel(image, QPointF(1, 1)).alpha(), 0);
    // The badges are in no view, so they are deleted here.
    delete one;
    delete long_;
    delete small;
}

TEST(LayersAndEditMenuUi, ThePasteboardHoldsText)
{
    UIPasteboard& board = UIPasteboard::generalPasteboard();
    board.setString(QStringLiteral("[{\"devID\":\"0123\"}]"));
    EXPECT_EQ(board.string(), QStringLiteral("[{\"devID\":\"0123\"}]"));
    board.setString(QString());
    // Setting an empty string leaves the pasteboard with no text.
    EXPECT_TRUE(board.string().isEmpty());
}

TEST(LayersAndEditMenuUi, TheEditMenuOffersWhatTheFirstResponderCanDo)
{
    Scene s;
    auto* label = new EditableLabel(QRectF(40, 300, 200, 30));
    label->setText(QStringLiteral("Beijing"));
    s.window.addSubview(label);
    UIMenuController& menu = UIMenuController::sharedMenuController();
    // The target is the label's frame in the window's coordinates.
    menu.setTargetRect(label->frame(), &s.window);
    // Without a first responder that offers anything, nothing shows.
    menu.setMenuVisible(true, false);
    // The label is not first responder yet, so there is nothing to offer and the menu stays
    // hidden.
    EXPECT_FALSE(menu.isMenuVisible());

    ASSERT_TRUE(label->becomeFirstResponder());
    menu.setMenuVisible(true, true);
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.menuActions(), (QList<UIMenuAction>{UIMenuAction::Copy, UIMenuAction::Paste}));
    // Above the target, centred on it.
    EXPECT_LT(menu.menuView()->frame().bottom(), 300);
    // The menu sits above the label's top at y 300, centred on x 40 + 200 / 2 = 140.
    EXPECT_NEAR(menu.menuView()->frame().center().x(), 140, 1);
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, QStringLiteral("toolkit-edit-menu"));

    // Tapping Copy runs the label's copy, fills the pasteboard and hides the menu.
    UiDriver::tapButton(menu.menuView(), UIMenuController::titleForAction(UIMenuAction::Copy));
    EXPECT_EQ(label->done, (QStringList{"copy"}));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), QStringLiteral("Beijing"));
    EXPECT_FALSE(menu.isMenuVisible());

    // A press anywhere else hides it, and the press still reaches what it was aimed at.
    menu.setMenuVisible(true, false);
    ASSERT_TRUE(menu.isMenuVisible());
    int taps = 0;
    auto* button = new UIButton(QRectF(40, 500, 120, 44));
    button->addTarget([&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    s.window.addSubview(button);
    // This tap both hides the menu and still presses the button.
    UiDriver::tap(button);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(taps, 1);
    UiDriver::finishAnimations();
    qbtest::settle();
    // Once the hide animation ends and events settle, the menu view is gone.
    EXPECT_EQ(menu.menuView(), nullptr);

    // A new first responder takes the menu away too.
    menu.setMenuVisible(true, false);
    // Giving up first responder hides the menu.
    label->resignFirstResponder();
    EXPECT_FALSE(menu.isMenuVisible());
}
