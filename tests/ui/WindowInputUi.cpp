// What a user meets through the window itself: presses that come from the desktop (Qt hands
// them to the window, moves the focus, then hands them to the widget under the pointer), the
// keyboard's frame while it is up, and views with effects inside views with effects as the
// window's backing store shows them (grabbed from the screen, not rendered on request).
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

TEST(WindowInputUi, AViewWithAShadowInsideAViewWithAShadowIsDrawnOnTheWindow)
{
    qbtest::LogCapture log;
    VirtualClock clock;
    UIWindow window;
    window.setBackgroundColor(QColor(255, 255, 255));
    // As the drawer's centre: a shadow cast by a path around the whole screen ...
    auto* centre = new UIView(UIScreen::bounds().adjusted(0, 0, -40, 0));
    centre->setBackgroundColor(QColor(240, 240, 240));
    QPainterPath path;
    path.addRect(centre->bounds());
    centre->setShadowPath(path);
    centre->setShadowRadius(10);
    centre->setShadowOpacity(0.8);
    window.addSubview(centre);
    // ... and a menu in it with a shadow of its own content.
    auto* menu = new UIView(QRectF(100, 100, 120, 160));
    menu->setBackgroundColor(QColor(0, 160, 0));
    menu->setShadowOpacity(0.5);
    menu->setShadowOffset(QPointF(2, 2));
    menu->setShadowRadius(2);
    centre->addSubview(menu);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();

    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.pixelColor(QPoint(160, 180)), QColor(0, 160, 0));
    EXPECT_EQ(qbtest::LogCapture::lines({QStringLiteral("QPainter")}).size(), 0) << qPrintable(qbtest::LogCapture::text());
    EXPECT_EQ(qbtest::LogCapture::lines({QStringLiteral("Painter not active")}).size(), 0);
}


namespace {

const QColor kBelow(220, 0, 0);
const QColor kScreen(0, 0, 220);

// A window with a screen in it that lifts itself by the keyboard's height when the keyboard
// comes up and lowers itself when it goes, as the set-up screens do (taking `seconds`).
struct LiftingScene {
    VirtualClock clock;
    UIWindow window;
    UIView* below = new UIView(UIScreen::bounds());
    UIView* screen = new UIView(UIScreen::bounds());
    NotificationCenter::ObserverToken showing;
    NotificationCenter::ObserverToken hiding;

    explicit LiftingScene(double seconds = UIKeyboard::kAnimationDuration)
    {
        UIKeyboard::hide();
        below->setBackgroundColor(kBelow);
        window.addSubview(below);
        screen->setBackgroundColor(kScreen);
        window.addSubview(screen);
        auto& center = NotificationCenter::defaultCenter();
        QPointer<UIView> lifted(screen);
        showing = center.addObserver(UIKeyboardWillShowNotification, nullptr, [lifted, seconds](const Notification&) {
            UIView::animateWithDuration(seconds, [lifted] { lifted->setFrameOrigin(QPointF(0, -UIKeyboard::kHeight)); });
        });
        hiding = center.addObserver(UIKeyboardWillHideNotification, nullptr, [lifted, seconds](const Notification&) {
            UIView::animateWithDuration(seconds, [lifted] { lifted->setFrameOrigin(QPointF(0, 0)); });
        });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~LiftingScene()
    {
        NotificationCenter::defaultCenter().removeObserver(showing);
        NotificationCenter::defaultCenter().removeObserver(hiding);
        if (auto* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        UIKeyboard::hide();
    }

    // A button where a view at `frame` is once the screen is lifted; touchedBelow counts the
    // touch events it sends.
    void addButtonBelow(const QRectF& frame)
    {
        auto* below = new UIButton(frame.translated(0, UIKeyboard::kHeight));
        screen->addSubview(below);
        below->addTarget([this](UIControl*) { ++touchedBelow; }, UIControlEventAllTouchEvents);
    }
    int touchedBelow = 0;

    // The mouse as the desktop sends it: through the window, in window coordinates.
    void press(const QPointF& at) { QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at.toPoint()); }
    void moveTo(const QPointF& at) { QTest::mouseMove(window.windowHandle(), at.toPoint()); }
    void release(const QPointF& at) { QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at.toPoint()); }
};

} // namespace

TEST(WindowInputUi, ATextFieldBeginsEditingWhenItsTapEndsAndNotWhenThePressIsDraggedOff)
{
    struct Case {
        const char* name;
        bool dragOff;
    };
    for (const Case& c : {Case{"tap", false}, Case{"press dragged off", true}}) {
        SCOPED_TRACE(c.name);
        LiftingScene scene;
        auto* field = new UITextField(QRectF(20, 100, 335, 40));
        scene.screen->addSubview(field);
        const QPointF at(100, 120);

        scene.press(at);
        EXPECT_FALSE(field->isFirstResponder());
        EXPECT_FALSE(UIKeyboard::isVisible());
        const QPointF end = c.dragOff ? QPointF(100, 300) : at;
        if (c.dragOff)
            scene.moveTo(end);
        scene.release(end);
        qbtest::settle();

        EXPECT_EQ(field->isFirstResponder(), !c.dragOff);
        EXPECT_EQ(field->isEditing(), !c.dragOff);
        EXPECT_EQ(UIKeyboard::isVisible(), !c.dragOff);
    }
}

TEST(WindowInputUi, TheKeyboardLiftAfterATapOnAFieldNeverTapsTheControlItMovesUnderThePointer)
{
    LiftingScene scene;
    auto* field = new UITextField(QRectF(20, 300, 335, 40));
    scene.screen->addSubview(field);
    // Once the screen is lifted, a confirm button below the field is where the field was.
    scene.addButtonBelow(field->frame());

    const QPointF at = field->frame().center();
    scene.press(at);
    scene.release(at);
    UiDriver::finishAnimations();

    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(scene.screen->frameY(), -UIKeyboard::kHeight);
    EXPECT_EQ(scene.touchedBelow, 0);
}

namespace {
// A plain Qt widget that takes the focus when pressed, as Qt's own editors do.
class FocusTaker : public QWidget {
public:
    FocusTaker(QWidget* parent, std::function<void()> focused) : QWidget(parent), m_focused(std::move(focused))
    {
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void focusInEvent(QFocusEvent*) override { m_focused(); }

private:
    std::function<void()> m_focused;
};
} // namespace

TEST(WindowInputUi, APressThatMovesTheScreenBeforeItsWidgetGetsItStaysWithTheViewItCameDownOn)
{
    LiftingScene scene;
    auto* holder = new UIView(QRectF(20, 300, 335, 40));
    scene.screen->addSubview(holder);
    // Qt gives the focus before the widget sees the press; here that lifts the screen.
    QPointer<UIView> screen(scene.screen);
    auto* taker = new FocusTaker(holder, [screen] { screen->setFrameOrigin(QPointF(0, -UIKeyboard::kHeight)); });
    taker->setGeometry(0, 0, 335, 40);
    taker->show();
    scene.addButtonBelow(holder->frame());

    const QPointF at = holder->frame().center();
    scene.press(at);
    ASSERT_TRUE(taker->hasFocus());
    EXPECT_EQ(scene.screen->frameY(), -UIKeyboard::kHeight);
    scene.release(at);
    qbtest::settle();

    EXPECT_EQ(scene.touchedBelow, 0);
}

TEST(WindowInputUi, WhileTheKeyboardIsUpItsFrameIsCoveredAndTakesTheTouches)
{
    LiftingScene scene;
    // Beneath the lifted screen, where the keyboard is: a control that must not be reached.
    auto* beneath = new UIButton(QRectF(0, UIScreen::bounds().height() - UIKeyboard::kHeight, 375, UIKeyboard::kHeight));
    scene.below->addSubview(beneath);
    int touched = 0;
    beneath->addTarget([&](UIControl*) { ++touched; }, UIControlEventAllTouchEvents);
    auto* field = new UITextField(QRectF(20, 300, 335, 40));
    scene.screen->addSubview(field);

    ASSERT_TRUE(field->becomeFirstResponder());
    UiDriver::finishAnimations();
    const QRectF keyboard = UIKeyboard::frame();
    const QImage shown = scene.window.grab().toImage();
    UiDriver::saveScreenshot(&scene.window, QStringLiteral("WindowInputUi_keyboard"));
    int seeThrough = 0;
    for (double y = keyboard.top() + 1; y < keyboard.bottom(); y += 5)
        for (double x = 1; x < keyboard.right(); x += 5)
            if (shown.pixelColor(QPoint(int(x), int(y))) == kBelow)
                ++seeThrough;
    EXPECT_EQ(seeThrough, 0);
    scene.press(keyboard.center());
    scene.release(keyboard.center());
    EXPECT_EQ(touched, 0);

    // Once the keyboard has gone, the lowered screen shows there again.
    field->resignFirstResponder();
    qbtest::settle();
    UiDriver::finishAnimations();
    qbtest::settle();
    EXPECT_EQ(UIKeyboard::standInView(), nullptr);
    EXPECT_EQ(scene.window.grab().toImage().pixelColor(keyboard.center().toPoint()), kScreen);
}

TEST(WindowInputUi, WhileTheKeyboardGoesAwayNothingBeneathTheLoweringScreenShows)
{
    // The set-up screens take 0.3 s to come down, longer than the keyboard's 0.25 s.
    LiftingScene scene(0.3);
    auto* field = new UITextField(QRectF(20, 300, 335, 40));
    scene.screen->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    UiDriver::finishAnimations();
    const QRectF keyboard = UIKeyboard::frame();

    field->resignFirstResponder();
    qbtest::settle();
    ASSERT_FALSE(UIKeyboard::isVisible());
    for (double t = 0; t <= 0.35; t += 0.025) {
        SCOPED_TRACE(t);
        const QImage shown = scene.window.grab().toImage();
        int seeThrough = 0;
        for (double y = keyboard.top() + 1; y < keyboard.bottom(); y += 3)
            if (shown.pixelColor(QPoint(10, int(y))) == kBelow)
                ++seeThrough;
        EXPECT_EQ(seeThrough, 0);
        scene.clock.advance(0.025);
    }
}
