// The registration screens logged in to a real prosody, so that a registration goes through,
// with the virtual clock standing still while the server and its robot answer: what the
// overlay says when the news comes before the overlay's own 0.4 s. The manual screen hears
// from the device simulator's robot within milliseconds and must show its success for the
// whole 2 s before it leaves; the bind screen registers within the tap and must say that it
// checks the device's network for as long as it does, however the device answers.

#include "tests/setup/RegistrationScreensScene.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

constexpr double kStep = 0.05;

bool loggedIn()
{
    return waitUntil([] { return AppCoreData::sharedAppCoreData()->xmppController()->isLogin(); }, 20000);
}

} // namespace

TEST(RegistrationScreensIntegration, TheManualScreenShowsTheRobotsSuccessForItsWholeTime)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto urls = useOfflineServices();
    qbtest::ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    qbtest::DeviceSimFixture sim;
    ASSERT_TRUE(sim.start(QString(), &error)) << error.toStdString();
    ASSERT_TRUE(loggedIn()) << prosody.log().toStdString();

    Stage stage;
    auto delegate = std::make_shared<ManualDelegate>();
    auto screen = std::make_shared<RegisteDeviceManualView>();
    screen->setDelegate(delegate);
    stage.present(screen);
    qbtest::settle();
    ASSERT_FALSE(stage.alert()) << "connected to the server";
    screen->DeviceSNLabel()->insertText(kUnitSerial);
    screen->DeviceNameLabel()->insertText(QStringLiteral("新风"));
    qbtest::settle();
    ASSERT_TRUE(screen->BindingButton()->isEnabled());
    UiDriver::tap(screen->BindingButton());

    // The robot's answer and the registration come while no virtual time passes: before the
    // overlay's 0.4 s.
    ASSERT_TRUE(waitUntil([&] { return !delegate->added.isEmpty(); }, 10000)) << sim.output().toStdString();
    ASSERT_EQ(delegate->added.size(), 1);
    EXPECT_EQ(delegate->added.first()->devID(), kUnitID);
    EXPECT_EQ(delegate->added.first()->devName(), QStringLiteral("新风"));
    EXPECT_EQ(overlayText(), QStringLiteral("Device added")) << "shown from the registration on";
    UiDriver::saveScreenshot(&stage.window, QStringLiteral("setup_manual_added_en"));

    const QStringList seen = overlayTimeline(clock, kStep, 60);
    const std::string timeline = seen.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(seen.value(0), QStringLiteral("Device added")) << timeline;
    EXPECT_NEAR(runLength(seen, 0) * kStep, 2.0, kStep + 0.001) << timeline;
    EXPECT_FALSE(seen.contains(QStringLiteral("Looking up the serial number…"))) << timeline;
    EXPECT_FALSE(seen.contains(QStringLiteral("Binding…"))) << timeline;
    EXPECT_TRUE(seen.last().isEmpty()) << timeline;
    UiDriver::finishAnimations();
    EXPECT_FALSE(stage.host->presentedViewController()) << "the screen has left";
}

TEST(RegistrationScreensIntegration, TheBindScreenSaysItChecksTheNetworkForAsLongAsItDoes)
{
    if (qbtest::ranInFreshProcess())
        return;
    qbtest::ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    // The unit is on Wi-Fi: its answer hands it back at once.
    BindScene s(unitDescription(), QStringLiteral("FAS@") + kUnitSerial, &prosody);
    ASSERT_TRUE(loggedIn()) << prosody.log().toStdString();
    const QString checking = QStringLiteral("Checking the device's network…");
    const QString handedBack = QStringLiteral("1 %1 0").arg(kUnitUUID);

    struct Case {
        const char* name;
        double answerAfter; // seconds; none within the 5 s
        double shown;       // how long the check is on screen
    };
    const Case cases[] = {
        {"answer at once", 0.0, 0.0},
        {"answer after 2 s", 2.0, 2.0},
        {"no answer", 60.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto screen = s.makeScreen();
        s.stage.present(screen);
        qbtest::settle();
        ASSERT_FALSE(s.stage.alert()) << "connected to the server";
        s.delegate->backs.clear();
        if (c.answerAfter > 0)
            s.device.hold(kQueryWifiState);
        const int added = int(s.delegate->added.size());
        UiDriver::tap(screen->BindingButton());
        ASSERT_EQ(s.delegate->added.size(), added + 1) << "registered within the tap";
        if (c.shown > 0) {
            EXPECT_EQ(overlayText(), checking) << "up from the registration on";
            UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_bind_checking_network_en"));
        }

        const QStringList seen = overlayTimeline(s.clock, kStep, 140, [&](int step) {
            if (step * kStep >= c.answerAfter - 0.001)
                s.device.release(kQueryWifiState);
        });
        const std::string timeline = seen.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(seen.contains(QStringLiteral("Binding…"))) << timeline;
        if (c.shown > 0) {
            ASSERT_EQ(seen.value(0), checking) << timeline;
            EXPECT_NEAR(runLength(seen, 0) * kStep, c.shown, kStep + 0.001) << timeline;
        }
        EXPECT_TRUE(seen.last().isEmpty()) << timeline;
        EXPECT_EQ(s.delegate->backs, QStringList{handedBack});
        s.device.release(kQueryWifiState);
        s.stage.host->dismissViewControllerAnimated(false);
        UiDriver::finishAnimations();
        s.clock.advanceUntilIdle(1.0);
    }
}
