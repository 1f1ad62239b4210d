/*
 * Builds a white window holding a system button, a red square at half alpha and a blue square
 * rotated by 45 degrees, then taps the button. It then grabs the render, saves it, and reads back
 * pixels. The tap must fire the touch-up-inside target exactly once. The faded square blends over
 * white to about (255, 127), because 0.5 * 255 ≈ 127 for green.
 */
#include "UiDriver.h"
#include "TestSupport.h"

#include "foundation/Clock.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

TEST(SmokeUi, ButtonTapAndRender)
{
    VirtualClock clock;
    UIWindow window;
    window.setBackgroundColor(UIColor::whiteColor());
    auto* button = UIButton::buttonWithType(UIButtonType::System);
    button->setFrame(QRectF(20, 100, 200, 44));
    button->setTitle(QStringLiteral("Press 按钮"), UIControlStateNormal);
    int taps = 0;
    button->addTarget([&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    window.addSubview(button);
    auto* faded = new UIView(QRectF(20, 200, 100, 100));
    faded->setBackgroundColor(UIColor::redColor());
    faded->setAlpha(0.5);
    window.addSubview(faded);
    auto* rotated = new UIView(QRectF(200, 200, 100, 100));
    rotated->setBackgroundColor(UIColor::blueColor());
    QTransform t; t.rotate(45);
    rotated->setTransform(t);
    window.addSubview(rotated);
    window.makeKeyAndVisible();
    UiDriver::tap(button);
    EXPECT_EQ(taps, 1);
    QImage img = UiDriver::grab(&window);
    UiDriver::saveScreenshot(&window, QStringLiteral("smoke"));
    // (70, 250) is the centre of the faded square's frame, which runs from x 20 to 120 and y 200
    // to 300.
    QColor c = UiDriver::pixel(img, QPointF(70, 250));
    EXPECT_NEAR(c.red(), 255, 3);
    EXPECT_NEAR(c.green(), 127, 3);
    // The rotated square's corner pokes above its frame.
    QColor top = UiDriver::pixel(img, QPointF(250, 185));
    // The probe (250, 185) is on the rotated square's vertical axis, 15 points above the top of
    // its unrotated frame.
    EXPECT_EQ(top, QColor(0, 0, 255));
}
