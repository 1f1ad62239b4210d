// Adding the Bluetooth simulator's ventilation unit on the real window and opening its history,
// as a person at a VNC viewer does: the nearby list, the unit's password panel, a wrong password
// whose "密码错误" is on the screen however fast the unit answers, the right one, binding, and
// the chart icon of the unit's page. Judged by the screen's pixels and, for the history's data,
// by the API stand-in's request log. Each picture judged is saved under <screenshots>/e2e/.

#include "tests/e2e/E2ESteps.h"
#include "tests/support/TestSupport.h"

#include "platform/ui/UIFont.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace e2e;
using qbtest::RealWindowApp;

namespace {

// The devkit's ventilation unit: its device id, and the password its Bluetooth asks for.
const QString kUnit = QStringLiteral("0a1b2c3d4e5f60718293a4b5");
const QString kUnitPassword = QStringLiteral("482915");
const QString kChartPath = QStringLiteral("quellbreeze/get_chart_values");

// The drawer's ventilation section (closed while it has no unit) and its add row once open.
constexpr QPointF kDrawerVentilationHeader{100, 270};
constexpr QPointF kDrawerAddVentilation{100, 320};
// The chart icon at the top right of a ventilation unit's page.
constexpr QPointF kVentilationChartIcon{345, 92};

bool near(QRgb p, int r, int g, int b, int tolerance = 12)
{
    return std::abs(qRed(p) - r) <= tolerance && std::abs(qGreen(p) - g) <= tolerance && std::abs(qBlue(p) - b) <= tolerance;
}

// The blue text of the drawer's add rows on its dark background.
bool isLinkBlue(QRgb p)
{
    return qBlue(p) > qRed(p) + 60;
}

// The password panel of the nearby list: its white box over the dimmed list, the keyboard up
// below it (the list lifts for it), and the blue confirm button in the box.
bool passwordPanelShows(const RealWindowApp& app, const QImage& image)
{
    return keyboardIsUp(app, image) && isWhite(pixelAt(app, image, 60, 130)) && isWhite(pixelAt(app, image, 315, 130))
           && isButtonBlue(pixelAt(app, image, 60, 270));
}

// The activity bezel: a box of black at three quarters, centred across the window, at least
// 100 points wide, with a spinner in its upper part and its text below. It is found wherever
// the list stands (lifted for the keyboard or not) and whatever shows through it (the password
// panel fading out, the keyboard going down): two columns inside every bezel, one near each
// side, must be dark over the same rows, as tall as a spinner and one line make the box, and
// the spinner's light spokes must be between them. Returns the rows of the box (window pixels).
std::optional<std::pair<int, int>> bezelRows(const RealWindowApp& app, const QImage& image)
{
    const auto bezelDark = [](QRgb p) { return qbtest::luminance(p) < 90; };
    const QRect band = app.area({187.5 - 45, 64, 90, 600});
    const int minHeight = app.area({0, 0, 1, 90}).height();
    const int maxHeight = app.area({0, 0, 1, 150}).height();
    const int slack = app.area({0, 0, 1, 2}).height();
    for (int y = band.top(); y < band.bottom();) {
        const auto run = qbtest::firstRunDown(image, band.left(), y, band.bottom(), bezelDark);
        if (!run)
            return std::nullopt;
        y = run->second + 1;
        const int height = run->second - run->first + 1;
        if (height < minHeight || height > maxHeight)
            continue;
        const auto other = qbtest::firstRunDown(image, band.right(), std::max(0, run->first - slack),
                                                std::min(image.height() - 1, run->second + slack), bezelDark);
        if (!other || std::abs(other->first - run->first) > slack || std::abs(other->second - run->second) > slack)
            continue;
        const QRect spinner(app.area({187.5 - 25, 0, 50, 1}).left(), run->first + app.area({0, 0, 1, 15}).height(),
                            app.area({0, 0, 50, 1}).width(), app.area({0, 0, 1, 50}).height());
        if (qbtest::pixelShare(image, spinner, [](QRgb p) { return qbtest::luminance(p) > 150; }) < 0.02)
            continue;
        return run;
    }
    return std::nullopt;
}

// The width (points) a bezel label's text takes, as this test program's fonts draw it.
double bezelWidthOf(const QString& text)
{
    const QFontMetricsF metrics(platform::UIFont::boldSystemFontOfSize(16));
    return metrics.tightBoundingRect(text).width();
}

// The bezel shows `text`, not the checking text: the light ink of its label, inside the box
// the text makes (100 points, or the text and a margin), is about as wide as `text` and nearer
// to it than to "正在验证密码…" (the program's font matching may differ slightly from ours).
bool bezelShows(const RealWindowApp& app, const QImage& image, const QString& text)
{
    const auto rows = bezelRows(app, image);
    if (!rows)
        return false;
    const double expected = bezelWidthOf(text);
    const double checking = bezelWidthOf(QStringLiteral("正在验证密码…"));
    const double box = std::max(100.0, expected + 30);
    const QRect inside = app.area({187.5 - box / 2 + 3, 0, box - 6, 1});
    const int labelTop = rows->first + app.area({0, 0, 1, 62}).height();
    const QRect label(inside.left(), labelTop, inside.width(), rows->second - app.area({0, 0, 1, 3}).height() - labelTop);
    const QRect ink = qbtest::boundingBoxOf(image, label, [](QRgb p) { return qbtest::luminance(p) > 180; });
    if (ink.isEmpty())
        return false;
    const double width = ink.width() * (RealWindowApp::logicalSize().width() / app.windowFrame().width());
    return std::abs(width - expected) < expected / 4 && std::abs(width - expected) < std::abs(width - checking);
}

// The bind screen: its blue bar, the serial in a white field, its dark background and the
// blue "绑定" button.
bool bindScreenShows(const RealWindowApp& app, const QImage& image)
{
    const auto at = [&](double x, double y) { return pixelAt(app, image, x, y); };
    return isButtonBlue(at(187, 30)) && isWhite(at(30, 134)) && isWhite(at(340, 134)) && isDark(at(187, 400))
           && isButtonBlue(at(60, 302)) && isButtonBlue(at(320, 302));
}

// A device page on the main screen, the drawer closed and the device on line: the page's
// band colour at the top (not the grey of the off-line mask) over the pad's light grey.
bool devicePageShows(const RealWindowApp& app, const QImage& image)
{
    return !drawerIsOpen(app, image) && qbtest::isColourful(pixelAt(app, image, 10, 200))
           && near(pixelAt(app, image, 10, 500), 247, 249, 252, 4);
}

// The AQI history: its own blue behind the chart down to the span buttons, and white below.
// The blue is sampled where nothing of the chart can be drawn (the title bar beside its title,
// between the legend's rows and columns): the axes' labels follow the values, and a wide one
// ("130.2") reaches the window's edge.
bool historyShows(const RealWindowApp& app, const QImage& image)
{
    const auto at = [&](double x, double y) { return pixelAt(app, image, x, y); };
    return near(at(80, 42), 50, 152, 255) && near(at(300, 42), 50, 152, 255) && near(at(130, 380), 50, 152, 255)
           && near(at(245, 380), 50, 152, 255) && isWhite(at(10, 500)) && isWhite(at(365, 640));
}

int chartRequestsOf(const RealWindowApp& app, const QString& device)
{
    int count = 0;
    for (const auto& request : app.api().requests(kChartPath))
        count += request.param(QStringLiteral("productID")) == device ? 1 : 0;
    return count;
}

class VentilationE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(app.start({}, &error)) << error.toStdString();
        app.waitUntilStill();
    }

    // Types the password into the panel's field (it edits from the moment the panel is up) and
    // taps the panel's blue button.
    void confirmPassword(const QString& password, const QString& step)
    {
        app.typeText(password);
        const QImage typed = app.waitUntilStill();
        const QString typedShot = shot(typed, step);
        const auto button = blueButtonBelow(app, typed, app.area({0, 0, 1, 80}).height());
        ASSERT_TRUE(button) << "no confirm button in the password panel; " << why(app, typedShot);
        tapPixel(app, *button);
    }

    RealWindowApp app;
};

} // namespace

TEST_F(VentilationE2E, AWrongPasswordShowsItsResultThenTheUnitIsBoundAndItsChartOpensItsHistory)
{
    // The drawer's ventilation section opens on a tap and offers to add a unit.
    const auto drawer = openDrawer(app);
    ASSERT_TRUE(drawer) << why(app, shot(app.grab(), QStringLiteral("0-no-drawer")));
    app.tap(kDrawerVentilationHeader.x(), kDrawerVentilationHeader.y());
    const QRect addRow = app.area({15, 310, 170, 20});
    const auto section = app.waitForScreen(
        [&](const QImage& image) { return drawerIsOpen(app, image) && qbtest::pixelShare(image, addRow, isLinkBlue) > 0.03; }, 10000);
    ASSERT_TRUE(section) << "no row to add a ventilation unit; " << why(app, shot(app.grab(), QStringLiteral("0-no-add-row")));
    shot(app.waitUntilStill(), QStringLiteral("0-drawer"));

    // The nearby list of ventilation units: the simulator's unit is its first row.
    app.tap(kDrawerAddVentilation.x(), kDrawerAddVentilation.y());
    const auto nearby = app.waitForScreen(
        [&](const QImage& image) { return isButtonBlue(pixelAt(app, image, 22, 94)) && !drawerIsOpen(app, image); }, 20000);
    ASSERT_TRUE(nearby) << why(app, shot(app.grab(), QStringLiteral("1-no-nearby-unit")));
    shot(app.waitUntilStill(), QStringLiteral("1-nearby"));

    // The unit refuses the password the link tries by itself: the panel asks for it.
    app.tap(180, 95);
    const auto panel = app.waitForScreen([&](const QImage& image) { return passwordPanelShows(app, image); }, 20000);
    ASSERT_TRUE(panel) << "no password panel; " << why(app, shot(app.grab(), QStringLiteral("2-no-panel")));
    shot(app.waitUntilStill(), QStringLiteral("2-panel"));

    // A wrong password: the unit answers at once, and "密码错误" is on the screen.
    confirmPassword(QStringLiteral("111111"), QStringLiteral("3-wrong-typed"));
    if (HasFatalFailure())
        return;
    const auto wrong = app.waitForScreen([&](const QImage& image) { return bezelShows(app, image, QStringLiteral("密码错误")); }, 10000);
    const QString wrongShot = shot(wrong.value_or(app.grab()), QStringLiteral("4-wrong"));
    ASSERT_TRUE(wrong) << "\"密码错误\" never showed; " << why(app, wrongShot);

    // Then the panel again, and the right password: "密码正确", and the bind screen.
    const auto again = app.waitForScreen([&](const QImage& image) { return passwordPanelShows(app, image); }, 10000);
    ASSERT_TRUE(again) << "the panel did not come back; " << why(app, shot(app.grab(), QStringLiteral("5-no-panel")));
    app.waitUntilStill();
    confirmPassword(kUnitPassword, QStringLiteral("5-right-typed"));
    if (HasFatalFailure())
        return;
    const auto right = app.waitForScreen([&](const QImage& image) { return bezelShows(app, image, QStringLiteral("密码正确")); }, 10000);
    const QString rightShot = shot(right.value_or(app.grab()), QStringLiteral("6-right"));
    EXPECT_TRUE(right) << "\"密码正确\" never showed; " << why(app, rightShot);
    const auto bind = app.waitForScreen([&](const QImage& image) { return bindScreenShows(app, image); }, 20000);
    ASSERT_TRUE(bind) << why(app, shot(app.grab(), QStringLiteral("7-no-bind-screen")));
    shot(app.waitUntilStill(), QStringLiteral("7-bind"));

    // "绑定" with the name it offers; the unit is on Wi-Fi already, so the drawer comes back
    // with the unit's page behind it.
    app.tap(187, 302);
    const auto bound = app.waitForScreen([&](const QImage& image) { return drawerIsOpen(app, image); }, 30000);
    ASSERT_TRUE(bound) << "not back at the drawer after binding; " << why(app, shot(app.grab(), QStringLiteral("8-not-bound")));
    app.waitUntilStill();
    app.tap(337, 400);
    const auto page = app.waitForScreen([&](const QImage& image) { return devicePageShows(app, image); }, 30000);
    ASSERT_TRUE(page) << "the unit's page is not on the screen; " << why(app, shot(app.grab(), QStringLiteral("8-no-page")));
    shot(app.waitUntilStill(), QStringLiteral("8-page"));

    // Its chart icon: the history comes up and asks for the unit's values.
    const int asked = chartRequestsOf(app, kUnit);
    app.tap(kVentilationChartIcon.x(), kVentilationChartIcon.y());
    const auto history = app.waitForScreen([&](const QImage& image) { return historyShows(app, image); }, 15000);
    const QString historyShot = shot(app.waitUntilStill(), QStringLiteral("9-history"));
    ASSERT_TRUE(history) << "the chart icon opened no history; " << why(app, historyShot);
    EXPECT_TRUE(qbtest::waitUntil([&] { return chartRequestsOf(app, kUnit) > asked; }, 10000))
        << "no request for the unit's values; " << app.api().requestLogText().right(3000).toStdString();
}
