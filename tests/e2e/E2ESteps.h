#pragma once
// Steps of the end-to-end flows: where the screens put what a person taps (points of the
// phone's window, as the screens lay it out for a followed city and purifier) and how a
// person tells from the screen what it shows.

#include "tests/support/RealWindowApp.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace e2e {

using qbtest::RealWindowApp;

// ---- places on the window (points) ----------------------------------------------------------------
constexpr QPointF kDrawerButton{28, 42};
constexpr QPointF kPlusButton{346, 42};
// The drawer with one city and one purifier: the purifier's row, its settings button and
// the row that adds a purifier.
constexpr QPointF kDrawerPurifierRow{80, 369};
constexpr QPointF kDrawerPurifierSettings{269, 369};
constexpr QPointF kDrawerAddPurifier{100, 416};
// The keyboard: 216 points at the bottom of the window.
constexpr QRectF kKeyboardArea{0, 667 - 216, 375, 216};

// ---- colours ------------------------------------------------------------------------------------------
inline bool isDark(QRgb p)
{
    return qbtest::luminance(p) < 110;
}
inline bool isLight(QRgb p)
{
    return qbtest::luminance(p) > 235;
}
// Pure white: text fields and the set-up screens' serial field (the lists' background is a
// light grey that isLight() also takes).
inline bool isWhite(QRgb p)
{
    return qRed(p) >= 252 && qGreen(p) >= 252 && qBlue(p) >= 252;
}
// The blue of the set-up screens' buttons and bars.
inline bool isButtonBlue(QRgb p)
{
    return qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) > 110 && qGreen(p) < 190;
}
// The drawer's background.
inline bool isDrawerDark(QRgb p)
{
    return qbtest::luminance(p) < 50;
}

// ---- what the screen shows --------------------------------------------------------------------------
// The pixel of `image` (the window's picture) at a point of the window.
inline QRgb pixelAt(const RealWindowApp& app, const QImage& image, double x, double y)
{
    return image.pixel(app.pixel(x, y));
}

// The drawer is open: its dark background fills its part of the window.
inline bool drawerIsOpen(const RealWindowApp& app, const QImage& image)
{
    return qbtest::pixelShare(image, app.area({10, 460, 250, 180}), isDrawerDark) > 0.9;
}

// The keyboard is up: its grey stand-in shows between its keys at the bottom of the window, so
// a text field is editing and typed keys reach it.
inline bool keyboardIsUp(const RealWindowApp& app, const QImage& image)
{
    const auto keyboardGrey = [](QRgb p) {
        return std::abs(qRed(p) - 209) < 8 && std::abs(qGreen(p) - 212) < 8 && std::abs(qBlue(p) - 217) < 8;
    };
    return qbtest::pixelShare(image, app.area(kKeyboardArea), keyboardGrey) > 0.25;
}

// The settings screen of a device is in, wholly: its blue bar and white rows across the window
// (it slides in) and its blue button below them.
inline bool settingsScreenShows(const RealWindowApp& app, const QImage& image)
{
    return isButtonBlue(pixelAt(app, image, 187, 30)) && isButtonBlue(pixelAt(app, image, 100, 30))
           && isWhite(pixelAt(app, image, 8, 190)) && isWhite(pixelAt(app, image, 360, 190))
           && isButtonBlue(pixelAt(app, image, 60, 380));
}

// A purifier's page of the main screen, the drawer closed: the pad's light background below
// the pager.
inline bool purifierPadShows(const RealWindowApp& app, const QImage& image)
{
    const QRgb p = pixelAt(app, image, 100, 450);
    return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 245;
}

// The "+" menu is open: it hangs below the button at the window's right edge, a dark box whose
// rows span most of its height (the main screen there is light or coloured).
inline QRect plusMenuRows(const RealWindowApp& app)
{
    return app.area({250, 90, 100, 200});
}
inline bool plusMenuIsOpen(const RealWindowApp& app, const QImage& image)
{
    return qbtest::pixelShare(image, plusMenuRows(app), isDark) > 0.6;
}

// The box of an alert in the middle of the window (above the keyboard, whose keys would look
// alike): the rows whose pixels just inside the alert's sides (54 and 321 points) are of its
// light background while the dimmed screen shows outside them; nullopt when no such box is a
// title and a row of buttons high.
inline std::optional<QRect> alertBox(const RealWindowApp& app, const QImage& image)
{
    const int end = std::min(image.height(), app.area(kKeyboardArea).top());
    const int left = app.area({57, 0, 1, 1}).x();
    const int right = app.area({318, 0, 1, 1}).x();
    const int outsideLeft = app.area({30, 0, 1, 1}).x();
    const int outsideRight = app.area({345, 0, 1, 1}).x();
    // The lines between its title and its buttons are a little darker than its background.
    const auto inside = [](QRgb p) { return qbtest::luminance(p) > 200; };
    const auto inAlert = [&](int y) {
        return inside(image.pixel(left, y)) && inside(image.pixel(right, y)) && !isLight(image.pixel(outsideLeft, y))
               && !isLight(image.pixel(outsideRight, y));
    };
    QRect best;
    for (int y = 0; y < end;) {
        if (!inAlert(y)) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < end && inAlert(y))
            ++y;
        if (y - top > best.height())
            best = QRect(app.area({54, 0, 267, 1}).x(), top, app.area({54, 0, 267, 1}).width(), y - top);
    }
    if (best.height() < app.area({0, 0, 1, 90}).height())
        return std::nullopt;
    return best;
}

// The blue button below `fromY` (window pixels), found down the column x = 60 points: the
// first run of button blue as high as a button (not the navigation bar, which reaches the
// window's top); its centre.
inline std::optional<QPoint> blueButtonBelow(const RealWindowApp& app, const QImage& image, int fromY)
{
    const int x = app.area({60, 0, 1, 1}).x();
    const int minHeight = app.area({0, 0, 1, 30}).height();
    const int maxHeight = app.area({0, 0, 1, 56}).height();
    for (int y = fromY; y < image.height();) {
        const auto run = qbtest::firstRunDown(image, x, y, image.height() - 1, isButtonBlue);
        if (!run)
            return std::nullopt;
        const int height = run->second - run->first + 1;
        if (run->first > 0 && height >= minHeight && height <= maxHeight)
            return QPoint(app.area({187, 0, 1, 1}).x(), (run->first + run->second) / 2);
        y = run->second + 1;
    }
    return std::nullopt;
}

// Taps at a point of the window's picture (window pixels).
inline void tapPixel(RealWindowApp& app, const QPoint& pixel)
{
    app.screen().tap(app.windowFrame().topLeft() + pixel);
}

// Opens the drawer from the main screen and waits until it is open.
inline std::optional<QImage> openDrawer(RealWindowApp& app)
{
    app.tap(kDrawerButton.x(), kDrawerButton.y());
    const auto open = app.waitForScreen([&](const QImage& image) { return drawerIsOpen(app, image); });
    if (open)
        return app.waitUntilStill();
    return std::nullopt;
}

// Saves the picture under the running test's name and a step; the path saved to.
inline QString shot(const QImage& image, const QString& step)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return RealWindowApp::saveScreenshot(image, QString::fromLatin1(info->name()) + QLatin1Char('-') + step);
}

// A failure's explanation: the picture to look at and the end of the program's output.
inline std::string why(RealWindowApp& app, const QString& screenshot)
{
    return QStringLiteral("see %1\n%2").arg(screenshot, app.output().right(4000)).toStdString();
}

// The purifiers the program's home follows, "<id> <name>" each, read by the application's own
// store in a child of this test program after the program ended.
QStringList followedPurifiers(const QString& home);

} // namespace e2e
