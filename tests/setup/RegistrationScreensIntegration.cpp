// The manual registration screen logged in to a real prosody, so that a registration goes
// through, with the virtual clock standing still while the server and its robot answer: the
// robot answers within milliseconds, before the overlay's own 0.4 s, and the screen must show
// its success for the whole 2 s before it leaves.

#include "tests/setup/SetupTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"

#include "setup/RegisteDeviceManualView.h"

#include "DeviceModule/VXDevID.h"
#include "registry/AppCoreData.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

constexpr double kStep = 0.05;

class ManualDelegate : public RegisteDeviceManualViewDelegate {
public:
    QList<std::shared_ptr<VXDevID>> added;
    void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& id) override { added << id; }
};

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
