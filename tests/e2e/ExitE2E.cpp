// The end of the real program as scripts/run brings it about (SIGTERM, on Ctrl-C or when the
// stand-in cloud stops), with a purifier on high speed and whatever the user has on screen:
// it ends in order, with status 0, and keeps what the user had.

#include "tests/e2e/E2ESteps.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QThread>

#include <cstdlib>
#include <functional>

using namespace e2e;
using qbtest::RealWindowApp;

namespace {

// The followed purifier runs on high speed (mode 2): its page shows the high-speed effect.
const QByteArray kHighSpeedPurifier = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 2, "localAirQuantity": 100, "localAQI": 38}}
]})";

// The effect burns at the end of the fan-speed ring of the purifier's page: an animation, so
// two pictures a moment apart differ there.
bool highSpeedEffectShows(RealWindowApp& app)
{
    const QRect ring = app.area({140, 440, 60, 150});
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QImage first = app.grab();
        QThread::msleep(150);
        const QImage second = app.grab();
        if (qbtest::alikeShare(first, {second}, ring, 0) < 0.995)
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool near(QRgb p, QRgb q)
{
    return std::abs(qRed(p) - qRed(q)) <= 10 && std::abs(qGreen(p) - qGreen(q)) <= 10 && std::abs(qBlue(p) - qBlue(q)) <= 10;
}

// The purifier's page, the drawer closed, with the high-speed mode button selected.
bool showPurifierPage(RealWindowApp& app)
{
    if (!openDrawer(app))
        return false;
    app.tap(kDrawerPurifierRow.x(), kDrawerPurifierRow.y());
    const auto page = app.waitForScreen(
        [&](const QImage& image) { return purifierPadShows(app, image) && near(pixelAt(app, image, 300, 515), qRgb(206, 232, 252)); },
        20000);
    return page && highSpeedEffectShows(app);
}

struct Case {
    const char* name;
    // Brings the screen into the state; whether the screen shows it.
    std::function<bool(RealWindowApp&)> arrange;
};

} // namespace

TEST(ExitE2E, SigtermEndsTheProgramWithStatusZeroWhateverTheScreenShows)
{
    const Case cases[] = {
        {"high-speed effect", showPurifierPage},
        {"plus menu open",
         [](RealWindowApp& app) {
             if (!showPurifierPage(app))
                 return false;
             app.tap(kPlusButton.x(), kPlusButton.y());
             return app.waitForScreen([&](const QImage& image) { return plusMenuIsOpen(app, image); }, 8000).has_value();
         }},
        {"settings screen open",
         [](RealWindowApp& app) {
             if (!showPurifierPage(app) || !openDrawer(app))
                 return false;
             app.tap(kDrawerPurifierSettings.x(), kDrawerPurifierSettings.y());
             return app.waitForScreen([&](const QImage& image) { return settingsScreenShows(app, image); }, 15000).has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealWindowApp app;
        RealWindowApp::Options options;
        options.devices = kHighSpeedPurifier;
        QString error;
        ASSERT_TRUE(app.start(options, &error)) << error.toStdString();
        const bool shown = c.arrange(app);
        const QString picture = RealWindowApp::saveScreenshot(app.grab(), QStringLiteral("ExitE2E-") + QString::fromLatin1(c.name).replace(u' ', u'-'));
        EXPECT_TRUE(shown) << "the screen did not get there; see " << picture.toStdString();
        const std::optional<int> status = app.terminate();
        ASSERT_TRUE(status.has_value()) << "it did not end within 20 s\n" << app.output().right(4000).toStdString();
        EXPECT_EQ(*status, 0) << "a negative status is the signal that ended it\n" << app.output().right(4000).toStdString();
        // What it followed is still followed.
        const QStringList followed = followedPurifiers(app.home());
        ASSERT_FALSE(followed.isEmpty());
        EXPECT_TRUE(followed.first().startsWith(QStringLiteral("5a3f0c2e7b9d41e8a6c2f013 "))) << followed.join(u'\n').toStdString();
    }
}
