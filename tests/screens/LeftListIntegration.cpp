// The drawer list against a real XMPP server and the device simulator: a tap on a purifier's
// row makes it the default selection, whose realtime query reaches the simulated purifier and
// is answered, and closes the drawer. The network runs in real time with bounded waits.

#include "tests/screens/LeftListTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/DeviceModule/XMPPCommunicate/XmppEventRecorder.h"

#include "core/XMPPUDIDStore.h"

#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"

#include <gtest/gtest.h>

using namespace leftlisttest;
using namespace platform;
using qbtest::DeviceSimFixture;
using qbtest::ProsodyFixture;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 0, "localAirQuantity": 40, "localAQI": 38}},
  {"id": "5a3f0c2e7b9d41e8a6c2f014", "serial": "100216050002", "type": "purifier",
   "state": {"powerState": 0, "runMode": 0, "localAirQuantity": 0, "localAQI": 52}}
]})";

} // namespace

TEST(LeftListIntegration, ARowTapMakesThePurifierTheDefaultWhoseQueryTheDeviceAnswers)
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
    mainscreentest::followCity(1, QStringLiteral("北京"));
    mainscreentest::followPurifier(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"));
    mainscreentest::followPurifier(kPurifierB, kPurifierSNB, QStringLiteral("卧室净化器"));

    const auto xmppEvents = std::make_shared<qbtest::XmppEventRecorder>();
    XmppCommuController::sharedXmppCommuController()->addDelegateInMainQueue(xmppEvents);
    const auto core = AppCoreData::sharedAppCoreData();
    UIWindow window;
    const auto list = LeftListViewController::initWithNibName();
    const auto drawer = QuellbreezeAppDelegate::makeRootDrawerController(list);
    window.setRootViewController(drawer);
    window.makeKeyAndVisible();
    qbtest::settle();
    const auto describe = [&] { return (xmppEvents->events.join(' ') + '\n' + sim.output()).toStdString(); };
    const auto purifierB = core->allCleaners().value(kPurifierB);
    ASSERT_TRUE(purifierB);
    ASSERT_TRUE(waitUntil([&] { return purifierB->DeviceState() != -1; }, 30000)) << describe();

    const auto tapRow = [&](int64_t block, int64_t row) {
        drawer->openDrawerSide(DrawerSideLeft, false, nullptr);
        qbtest::settle();
        UITableViewCell* cell = list->tableOfBlock(block)->cellForRowAtIndexPath(NSIndexPath(0, row));
        ASSERT_TRUE(cell);
        UiDriver::tap(cell);
        UiDriver::finishAnimations();
        EXPECT_EQ(drawer->openSide(), DrawerSideNone);
    };

    // The first visit asks the purifier anyway (it has not reported yet).
    tapRow(PlaceOrderBlockPurifier, 1);
    ASSERT_TRUE(waitUntil([&] { return purifierB->hadGetRealtimeInfo(); }, 10000)) << describe();
    tapRow(PlaceOrderBlockCity, 0);
    ASSERT_EQ(list->infoPage()->getCurrentShowViewNum(), 0);
    waitUntil([] { return false; }, 500);

    // Again, after it has reported: only the default selection asks it now, and it answers
    // well before the page's own 10 s poll would.
    const int reports = xmppEvents->count("realtime:" + kPurifierB + ":1");
    tapRow(PlaceOrderBlockPurifier, 1);
    EXPECT_EQ(list->infoPage()->getCurrentShowViewNum(), 2);
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners()[1]->isDefaultSelected());
    EXPECT_TRUE(purifierB->DeviceID()->isDefaultSelected());
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("realtime:" + kPurifierB + ":1") > reports; }, 5000)) << describe();
    XmppCommuController::sharedXmppCommuController()->removeDelegate(xmppEvents.get());
}
