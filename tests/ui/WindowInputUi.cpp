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
