// The main screen against a real XMPP server and the device simulator, driven by synthetic
// touches: a followed purifier comes on line and its page loses the mask, its first report
// fills the page, a tap on power reaches the simulated purifier as a user option and its
// report comes back, and the simulator going away masks the page again. The network runs in
// real time with bounded waits.

#include "tests/screens/MainScreenTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/DeviceModule/XMPPCommunicate/XmppEventRecorder.h"

#include "app/QuellbreezeAppDelegate.h"
#include "screens/AppViewsPlacingOrderMgr.h"
#include "screens/LeftListViewController.h"

#include "core/VextoraSystem.h"
#include "core/XMPPUDIDStore.h"

#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"

#include <gtest/gtest.h>

using namespace mainscreentest;
using namespace platform;
using qbtest::DeviceSimFixture;
using qbtest::ProsodyFixture;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 0, "runMode": 0, "localAirQuantity": 0, "localAQI": 38,
             "localTemp": 236, "localHumidity": 452}}
]})";

} // namespace

TEST(MainScreenIntegration, APurifierComesOnlineTakesAPowerTapAndGoesOffline)
{
    if (qbtest::ranInFreshProcess())
        return;
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    Settings::write("xmpp/accountPassword", QStringLiteral("47110815"));
    Settings::write("api/baseURL", QStringLiteral("https://127.0.0.1:9/")); // no API server: nothing answers
    DeviceSimFixture sim;
    ASSERT_TRUE(sim.startWithDevices(kDevices, &error)) << error.toStdString();
    XMPPUDIDStore::DeleteLocalXMPPUDID();
    followCity(1, QStringLiteral("北京"));
    followPurifier();

    const auto xmppEvents = std::make_shared<qbtest::XmppEventRecorder>();
    XmppCommuController::sharedXmppCommuController()->addDelegateInMainQueue(xmppEvents);
    const auto core = AppCoreData::sharedAppCoreData();
    UIWindow window;
    // As the application starts: the drawer list owns the main screen and keeps it current.
    const auto leftList = LeftListViewController::initWithNibName();
    const auto screen = leftList->infoPage();
    window.setRootViewController(QuellbreezeAppDelegate::makeRootDrawerController(leftList));
    window.makeKeyAndVisible();
    qbtest::settle();
    const auto purifier = core->allCleaners().value(kPurifier);
    ASSERT_TRUE(purifier);
    const auto describe = [&] { return (xmppEvents->events.join(' ') + '\n' + sim.output()).toStdString(); };

    // ---- a swipe to the purifier's page: masked while the purifier is not on line ----
    EXPECT_EQ(screen->city(), core->allCities().value(1));
    UiDriver::drag(screen->cyclescrollView(), QPointF(320, 150), QPointF(40, 150), 10, 0.2);
    ASSERT_TRUE(waitUntil([&] { return screen->cleaner() == purifier; }, 5000));
    SliderInformationView* page = screen->currentPage();
    ASSERT_TRUE(page);
    if (purifier->DeviceState() == -1) {
        EXPECT_TRUE(page->isMaskShown());
    }

    // ---- it comes on line: the mask goes, and its first report fills page and pad ----
    ASSERT_TRUE(waitUntil([&] { return purifier->DeviceState() != -1; }, 30000)) << describe();
    ASSERT_TRUE(waitUntil([&] { return !screen->currentPage()->isMaskShown(); }, 5000)) << describe();
    ASSERT_TRUE(waitUntil([&] { return screen->currentPage()->AirQualityValueLabel()->text() == QStringLiteral("38"); }, 15000))
        << describe();
    EXPECT_TRUE(purifier->hadGetRealtimeInfo());
    EXPECT_EQ(screen->TitleLabel()->text(), QStringLiteral("客厅净化器"));
    ASSERT_TRUE(waitUntil([&] { return screen->DeviceTemputerLabel()->text() == QStringLiteral("24℃"); }, 5000));
    EXPECT_EQ(screen->DevicePowerButton()->imageForState(UIControlStateNormal).source(), QStringLiteral("PowerButton.png"));
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&window, QStringLiteral("main-e2e-online"));

    // ---- once it has reported, a page model handed out asks it nothing ----
    const auto order = AppViewsPlacingOrderMgr::sharedAppViewsPlacingOrderMgr();
    screen->StopCircleQueryRealtimeInfo(); // its queries would be counted too
    qbtest::settle();
    int reports = xmppEvents->count("realtime:" + kPurifier + ":1");
    order->infoAtIndex(1);
    ASSERT_TRUE(core->xmppController()->sendQueryRealtimeInfoforDeviceID(kPurifier));
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("realtime:" + kPurifier + ":1") > reports; }, 10000)) << describe();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(xmppEvents->count("realtime:" + kPurifier + ":1"), reports + 1) << "only the test's own query was answered";
    // Before its first report it is asked.
    reports = xmppEvents->count("realtime:" + kPurifier + ":1");
    purifier->setHadGetRealtimeInfo(false);
    order->infoAtIndex(1);
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("realtime:" + kPurifier + ":1") > reports; }, 10000)) << describe();

    screen->StartCircleQueryRealtimeInfo();

    // ---- a tap on power: the simulator receives the user option and reports back ----
    UiDriver::tap(screen->DevicePowerButton());
    ASSERT_TRUE(waitUntil([&] { return sim.output().contains(QStringLiteral("\"power\":1")); }, 10000)) << describe();
    EXPECT_TRUE(sim.output().contains(QStringLiteral("user option"))) << describe();
    ASSERT_TRUE(waitUntil([&] { return purifier->DeviceState() == 1 && purifier->PowerState() == 1; }, 10000)) << describe();
    qbtest::settle();
    EXPECT_EQ(screen->DevicePowerButton()->imageForState(UIControlStateNormal).source(), QStringLiteral("PowerButtonHL.png"));
    EXPECT_TRUE(screen->ControlPadModeButton(0)->backgroundColor() == RootInformationView::selectedButtonColour());
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&window, QStringLiteral("main-e2e-powered"));

    // ---- the simulator goes away: the page is masked again ----
    sim.stop();
    ASSERT_TRUE(waitUntil([&] { return purifier->DeviceState() == -1; }, 30000)) << describe();
    ASSERT_TRUE(waitUntil([&] { return screen->currentPage()->isMaskShown(); }, 5000));
    EXPECT_EQ(screen->currentPage()->MaskViewLabel()->text(), TZLocalizedString(QStringLiteral("MainPage_CannotConnectedDeviceTitle")));
    EXPECT_EQ(screen->DevicePowerButton()->imageForState(UIControlStateNormal).source(), QStringLiteral("PowerButton.png"));
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&window, QStringLiteral("main-e2e-offline"));
    XmppCommuController::sharedXmppCommuController()->removeDelegate(xmppEvents.get());
}
