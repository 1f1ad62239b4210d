// Whole flows of the real program on a virtual display, as a person at a VNC viewer goes
// through them: real presses, moves, releases and key strokes at points of the window, and
// only the screen's pixels (and, once the program has ended, its home) to tell what happened.
// Each picture judged is saved under <screenshots>/e2e/.

#include "tests/e2e/E2ESteps.h"

#include "core/VXDBaseViewController.h"
#include "platform/ui/UIFont.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace e2e;
using qbtest::RealWindowApp;

namespace {

// The devkit's purifiers: the one a first run follows ("Devkit purifier"), and the one the
// Bluetooth simulator has nearby.
const QString kFollowedPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
const QString kNearbyPurifier = QStringLiteral("5f1e2d3c4b5a69788796a5b4");

class ScreensE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(app.start({}, &error)) << error.toStdString();
        mainScreen = app.waitUntilStill();
    }

    // Taps the text field at `field` as a finger does, sees that nothing but the field took the
    // tap (no alert came up), types `text` over the field's text and taps the blue button below
    // it; the pictures are steps `step` and `step` + 1.
    void typeIntoField(const QPointF& field, const QString& text, int step)
    {
        app.tap(field.x(), field.y());
        // A person types once the keyboard is up: on a loaded machine the program may take a
        // while to make the field edit, and keys struck before then reach no field.
        const bool editing = app.waitForScreen([&](const QImage& image) { return keyboardIsUp(app, image); }, 10000).has_value();
        const QImage tapped = app.waitUntilStill();
        const QString tappedShot = shot(tapped, QString::number(step) + QStringLiteral("-field-tapped"));
        ASSERT_FALSE(alertBox(app, tapped)) << "the tap on the text field did more than start editing; " << why(app, tappedShot);
        ASSERT_TRUE(editing) << "no keyboard after a tap on the text field; " << why(app, tappedShot);
        app.selectAll();
        app.typeText(text);
        const QImage typed = app.waitUntilStill();
        const QString typedShot = shot(typed, QString::number(step + 1) + QStringLiteral("-typed"));
        const auto button = blueButtonBelow(app, typed, app.area({0, 0, 1, 80}).height());
        ASSERT_TRUE(button) << "no blue button below the field; " << why(app, typedShot);
        tapPixel(app, *button);
    }

    RealWindowApp app;
    QImage mainScreen;
};

} // namespace

// The "+" of the main screen opens its menu over the main screen: its dark box with six rows of
// light titles is on the window.
TEST_F(ScreensE2E, ThePlusButtonOpensItsMenuOnTheWindow)
{
    shot(mainScreen, QStringLiteral("0-main"));
    app.tap(kPlusButton.x(), kPlusButton.y());
    const auto open = app.waitForScreen([&](const QImage& image) { return plusMenuIsOpen(app, image); }, 8000);
    const QImage seen = app.waitUntilStill();
    const QString picture = shot(seen, QStringLiteral("1-menu"));
    ASSERT_TRUE(open) << "no menu on the window after a tap on \"+\"; " << why(app, picture);
    EXPECT_LT(qbtest::pixelShare(mainScreen, plusMenuRows(app), isDark), 0.05) << "the main screen alone is not dark there";
    // The rows' titles and icons: light marks on the dark box, in each row (36 points high,
    // from 10 points below the box's top, which is under the button's arrow).
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const QRect band = app.area({230, 82 + row * 36.0, 130, 36});
        EXPECT_GT(qbtest::pixelShare(seen, band, [](QRgb p) { return qbtest::luminance(p) > 170; }), 0.01) << picture.toStdString();
    }
}

// Adding the Bluetooth simulator's purifier: a tap on the bind screen's name field edits the
// name (the keyboard comes up; nothing is bound by the tap), the typed name is the one the
// purifier is bound under; then its Wi-Fi set-up takes a typed password, and the keyboard's
// place at the bottom of the window shows no other screen (neither the main screen nor the
// drawer that lie below the set-up screens).
TEST_F(ScreensE2E, ANearbyPurifierIsBoundUnderTheTypedNameAndItsWiFiPasswordIsTyped)
{
    const auto drawer = openDrawer(app);
    ASSERT_TRUE(drawer) << why(app, shot(app.grab(), QStringLiteral("0-no-drawer")));
    shot(*drawer, QStringLiteral("0-drawer"));

    // The nearby list: the simulator's purifier is its first row (Bluetooth's blue mark).
    app.tap(kDrawerAddPurifier.x(), kDrawerAddPurifier.y());
    const auto nearby = app.waitForScreen([&](const QImage& image) { return isButtonBlue(pixelAt(app, image, 22, 94)) && !drawerIsOpen(app, image); },
                                          20000);
    ASSERT_TRUE(nearby) << why(app, shot(app.grab(), QStringLiteral("1-no-nearby-device")));
    // A person taps once the list has slid in.
    shot(app.waitUntilStill(), QStringLiteral("1-nearby"));

    // The bind screen: its blue bar, the serial in a white field on its dark background and
    // the blue "绑定" button, each in full colour (the list is dismissed first, and the drawer
    // shows for a moment before the bind screen fades in over it).
    app.tap(180, 95);
    const auto bind = app.waitForScreen(
        [&](const QImage& image) {
            const auto at = [&](double x, double y) { return pixelAt(app, image, x, y); };
            return isButtonBlue(at(187, 30)) && isWhite(at(30, 134)) && isWhite(at(340, 134)) && isDark(at(187, 400))
                   && isButtonBlue(at(60, 302)) && isButtonBlue(at(320, 302));
        },
        15000);
    ASSERT_TRUE(bind) << why(app, shot(app.grab(), QStringLiteral("2-no-bind-screen")));
    shot(app.waitUntilStill(), QStringLiteral("2-bind"));

    // "绑定" is the blue button below the fields, wherever the keyboard has put them.
    typeIntoField({187, 220}, QStringLiteral("Bedroom"), 3);
    if (HasFatalFailure())
        return;

    // Bound: the purifier is not on Wi-Fi yet, and the alert offers its set-up ("现在设置").
    const auto asked = app.waitForScreen([&](const QImage& image) { return alertBox(app, image).has_value(); }, 20000);
    const QString askedShot = shot(app.waitUntilStill(), QStringLiteral("5-bound"));
    ASSERT_TRUE(asked) << "no Wi-Fi question after binding; " << why(app, askedShot);
    const QRect box = *alertBox(app, app.grab());
    tapPixel(app, QPoint(app.area({256, 0, 1, 1}).x(), box.bottom() - app.area({0, 0, 1, 22}).height()));

    // The Wi-Fi set-up lists the simulator's networks; the first is "Quellbreeze-Home", with
    // its blue signal mark.
    const QRect signal = app.area({312, 150, 30, 22});
    const auto networks = app.waitForScreen(
        [&](const QImage& image) {
            return !alertBox(app, image) && isButtonBlue(pixelAt(app, image, 187, 30))
                   && qbtest::pixelShare(image, signal, isButtonBlue) > 0.08;
        },
        20000);
    ASSERT_TRUE(networks) << why(app, shot(app.grab(), QStringLiteral("6-no-wifi-setup")));
    shot(app.waitUntilStill(), QStringLiteral("6-wifi-setup"));
    app.tap(100, 165);
    // Its password panel: a white field under the network's row (the list's background there
    // is a lighter grey), with the grey "取消" and "连接" buttons below it.
    const auto panel = app.waitForScreen(
        [&](const QImage& image) {
            const auto buttonGrey = [](QRgb p) { return std::abs(qbtest::luminance(p) - 232) < 6; };
            return isWhite(pixelAt(app, image, 340, 236)) && isWhite(pixelAt(app, image, 350, 245))
                   && buttonGrey(pixelAt(app, image, 60, 284)) && buttonGrey(pixelAt(app, image, 300, 284));
        },
        10000);
    ASSERT_TRUE(panel) << why(app, shot(app.grab(), QStringLiteral("7-no-password-panel")));
    app.waitUntilStill();
    app.tap(187, 236);
    const bool editing = app.waitForScreen([&](const QImage& image) { return keyboardIsUp(app, image); }, 10000).has_value();
    ASSERT_TRUE(editing) << "no keyboard after a tap on the password field; " << why(app, shot(app.grab(), QStringLiteral("7-no-keyboard")));
    app.typeText(QStringLiteral("breeze2024"));
    const QImage keyboard = app.waitUntilStill();
    const QString keyboardShot = shot(keyboard, QStringLiteral("7-password-typed"));

    // What the keyboard's area shows is the keyboard (or the set-up screen's own background),
    // not the screens below: few of its pixels are those of the main screen or of the drawer
    // as they were shown before. White counts for neither: the main screen's lower part and
    // a keyboard's keys are both white.
    const QRect area = app.area(kKeyboardArea);
    const double share = qbtest::alikeShare(keyboard, {mainScreen, *drawer}, area, 8, [](QRgb p) { return !isLight(p); });
    EXPECT_LT(share, 0.25) << "the keyboard's place shows the screens below it; " << why(app, keyboardShot);

    // The purifier is followed under the typed name once the program has ended.
    EXPECT_EQ(app.terminate(), 0) << app.output().right(4000).toStdString();
    const QStringList followed = followedPurifiers(app.home());
    EXPECT_TRUE(followed.contains(kNearbyPurifier + QStringLiteral(" Bedroom"))) << followed.join(u'\n').toStdString();
}

// Renaming the followed purifier from its settings screen: a tap on the name field edits the
// name (nothing else opens), the typed name is confirmed, and the main screen's title shows it.
TEST_F(ScreensE2E, ThePurifierIsRenamedFromItsSettingsScreen)
{
    const auto drawer = openDrawer(app);
    ASSERT_TRUE(drawer) << why(app, shot(app.grab(), QStringLiteral("0-no-drawer")));
    app.tap(kDrawerPurifierSettings.x(), kDrawerPurifierSettings.y());
    const auto settings = app.waitForScreen([&](const QImage& image) { return settingsScreenShows(app, image); }, 15000);
    ASSERT_TRUE(settings) << why(app, shot(app.grab(), QStringLiteral("1-no-settings")));
    shot(app.waitUntilStill(), QStringLiteral("1-settings"));

    // "确定" is the blue button below the rows.
    typeIntoField({200, 204}, QStringLiteral("Den"), 2);
    if (HasFatalFailure())
        return;

    // Back on the main screen at the purifier's page (its pad's light background below the
    // pager), whose title is the purifier's new name: white text in the top bar about as wide
    // as "Den" in the title's font ("Devkit purifier" is four times as wide). The program's
    // font matching on the display may differ slightly from this test program's.
    const QRect title = app.area({56, 22, 263, 40});
    const auto main = app.waitForScreen(
        [&](const QImage& image) { return purifierPadShows(app, image) && !qbtest::boundingBoxOf(image, title, isLight).isEmpty(); },
        15000);
    const QImage renamed = app.waitUntilStill();
    const QString renamedShot = shot(renamed, QStringLiteral("4-renamed"));
    ASSERT_TRUE(main) << "not back on the purifier's page; " << why(app, renamedShot);
    const QFont font = platform::UIFont::fontWithName(QString::fromLatin1(VXDBaseViewController::TitleFontName), 19);
    const double expected = QFontMetricsF(font).tightBoundingRect(QStringLiteral("Den")).width()
                            * (app.windowFrame().width() / RealWindowApp::logicalSize().width());
    const QRect ink = qbtest::boundingBoxOf(renamed, title, isLight);
    EXPECT_NEAR(ink.width(), expected, expected / 4) << "the title is not \"Den\"; " << renamedShot.toStdString();

    EXPECT_EQ(app.terminate(), 0) << app.output().right(4000).toStdString();
    const QStringList followed = followedPurifiers(app.home());
    EXPECT_TRUE(followed.contains(kFollowedPurifier + QStringLiteral(" Den"))) << followed.join(u'\n').toStdString();
}
