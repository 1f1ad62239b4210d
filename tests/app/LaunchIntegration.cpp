// The launch against the stand-in cloud (API stand-in, prosody, device simulator), offscreen
// on the virtual clock: its steps in order from the trace, what each leaves behind, the
// notice-service sign-in 2 s after the push client started and the online parameters 3 s
// after the launch. The network runs in real time with bounded waits.

#include "tests/app/AppTestSupport.h"

#include "screens/LeftListPageJumps.h"
#include "screens/MMDrawerController.h"
#include "screens/RootInformationView.h"

#include "registry/AppCoreData.h"
#include "core/AppParameter.h"
#include "core/XMPPUDIDStore.h"
#include "ble/BlePowerOffAlert.h"
#include "weather/VXCityList.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/services/PushService.h"
#include "platform/services/ShareService.h"
#include "platform/ui/UIScreen.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/FakeBleRadio.h"
#include "tests/support/ProsodyFixture.h"

#include <gtest/gtest.h>

using namespace apptest;
using namespace platform;
using qbtest::ApiStubFixture;
using qbtest::DeviceSimFixture;
using qbtest::ProsodyFixture;
using qbtest::waitUntil;

namespace {

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 0, "localAirQuantity": 2, "localAQI": 38}},
  {"id": "7c1e4b90d2a84f63b5e0a921", "serial": "120116050001", "type": "ventilation",
   "state": {"powerState": 0}}
]})";

const QString kOnlineParam = QStringLiteral("quellbreeze/OnlineParam");
const QString kSignIn = QStringLiteral("user/sign_in");

// A city of the bundle's database as the city list screen makes it.
CityWoeIDPtr bundleCity(const QString& name)
{
    const QList<CityWoeIDPtr> found = VXCityList::getCitywoeidsByName(name);
    if (found.isEmpty())
        return nullptr;
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(found.first()->integerID());
    VXCityList::updateCityWoeID(city);
    VXCityList::updateCityHeWeatherID(city);
    return city;
}

} // namespace

TEST(LaunchIntegration, TheStepsRunInOrderAndTheOnlineParametersFollowThreeSecondsLater)
{
    if (qbtest::ranInFreshProcess())
        return;
    StandInCloud cloud;
    QString error;
    ASSERT_TRUE(cloud.start(kDevices, &error)) << error.toStdString();
    const ApiStubFixture& stub = cloud.stub;
    const ProsodyFixture& prosody = cloud.prosody;
    const auto radio = qbtest::FakeBleRadioHub::install(BleManagerState::PoweredOff);
    QStringList powerAlerts;
    BlePowerOffAlert::setPresenter([&](const QString& title, const QString&, const QString&) {
        powerAlerts << title;
        return nullptr;
    });
    const auto analytics = RecordingAnalytics::install();

    // Two cities and two devices, stored the way earlier runs leave them: the registry is
    // made by the launch, not before.
    const CityWoeIDPtr beijing = bundleCity(QStringLiteral("北京"));
    const CityWoeIDPtr shanghai = bundleCity(QStringLiteral("上海"));
    ASSERT_TRUE(beijing && shanghai);
    AppUser::sharedAppUser()->SaveUserCityIDArray({beijing, shanghai});
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray({identity(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"))});
    AppUser::sharedAppUser()->SaveVentilationDeviceIDArray({identity(kUnit, kUnitSN, QStringLiteral("书房新风"))});
    XMPPUDIDStore::DeleteLocalXMPPUDID();

    VirtualClock clock;
    ASSERT_TRUE(clock.runUntilIdle());
    App app;
    ASSERT_TRUE(app.launch());
    clock.runPending();

    // ---- the steps, in order ----
    const auto& trace = app.delegate->launchTrace();
    ASSERT_EQ(trace.size(), 17);
    for (int i = 0; i < trace.size(); ++i)
        EXPECT_EQ(trace[i].number, i + 1) << trace[i].name.toStdString();

    // 2, 3: the analytics and share clients, with the keys of the settings.
    EXPECT_EQ(analytics->version, QuellbreezeAppDelegate::shortVersionString());
    EXPECT_EQ(analytics->appKey, QuellbreezeAppDelegate::analyticsAppKey());
    EXPECT_EQ(analytics->appKey.size(), 24);
    EXPECT_EQ(analytics->reportPolicy, 1);
    EXPECT_TRUE(analytics->channelId.isNull());
    const auto share = ShareService::shared();
    EXPECT_EQ(share->appKey(), analytics->appKey);
    EXPECT_EQ(share->chatPlatformAppID(), QuellbreezeAppDelegate::chatPlatformAppID());
    EXPECT_EQ(share->chatPlatformAppSecret().size(), 32);
    EXPECT_EQ(share->chatPlatformURL(), ShareService::appStoreLink());

    // 4: the push client started; its completion registered for notifications and stored
    // the device id.
    const auto push = PushService::shared();
    EXPECT_TRUE(push->isRegisteredForRemoteNotifications());
    ASSERT_FALSE(push->deviceId().isEmpty());
    EXPECT_EQ(AppParameter::sharedAppParameter()->aliyunPushToken(), push->deviceId());
    const QString systemToken = AppParameter::sharedAppParameter()->applePushToken();
    EXPECT_EQ(systemToken.size(), 64) << "the token's hex digits alone";
    EXPECT_FALSE(systemToken.contains(QLatin1Char(' ')) || systemToken.contains(QLatin1Char('<')));

    // 6: the registry, with a live object per followed city and device.
    const auto core = AppCoreData::sharedAppCoreData();
    EXPECT_EQ(core->allCities().size(), 2);
    EXPECT_TRUE(core->allCleaners().contains(kPurifier));
    EXPECT_TRUE(core->allVentilations().contains(kUnit));

    // 8 to 14: the window with the drawer.
    ASSERT_TRUE(app.window());
    EXPECT_EQ(UIWindow::keyWindow(), app.window());
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_EQ(app.window()->bounds(), UIScreen::bounds());
    ASSERT_TRUE(g_drawerController);
    EXPECT_EQ(app.window()->rootViewController(), g_drawerController);
    ASSERT_TRUE(g_leftListViewController);
    EXPECT_EQ(g_drawerController->leftDrawerViewController(), g_leftListViewController);
    EXPECT_FALSE(g_drawerController->rightDrawerViewController());
    EXPECT_EQ(g_drawerController->centerViewController(), g_leftListViewController->infoPage());
    EXPECT_EQ(LeftListPageJumps::drawerList(), g_leftListViewController);
    EXPECT_DOUBLE_EQ(g_leftDrawerWidth, UIScreen::bounds().width() * 4 / 5);
    EXPECT_DOUBLE_EQ(g_drawerController->maximumLeftDrawerWidth(), g_leftDrawerWidth);
    EXPECT_EQ(g_drawerController->openDrawerGestureModeMask(), 10);
    EXPECT_EQ(g_drawerController->closeDrawerGestureModeMask(), 254);
    EXPECT_EQ(app.application->statusBarStyle(), UIStatusBarStyle::LightContent);

    // 15, 16: in the foreground, Bluetooth open without the power alert (the radio is off).
    EXPECT_FALSE(g_appInBackground);
    EXPECT_TRUE(core->vxBleCentral());
    clock.runPending();
    EXPECT_TRUE(powerAlerts.isEmpty());

    // ---- the notice-service sign-in 2 s after the push client started ----
    ASSERT_TRUE(waitUntil([] { return !XMPPUDIDStore::GetLocalXMPPUDID().isEmpty(); }, 30000))
        << "no XMPP account was registered\n" << prosody.log().toStdString();
    const QString account = XMPPUDIDStore::GetLocalXMPPUDID();
    clock.advance(1.9);
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(stub.requests(kSignIn).isEmpty());
    clock.advance(0.1);
    ASSERT_TRUE(stub.waitForRequests(kSignIn, 1));
    EXPECT_EQ(stub.requests(kSignIn).first().param(QStringLiteral("id")), account);

    // ---- the online parameters 3 s after the launch ----
    clock.advance(0.9);
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(stub.requests(kOnlineParam).isEmpty());
    clock.advance(0.1);
    ASSERT_TRUE(stub.waitForRequests(kOnlineParam, 1));
    EXPECT_EQ(stub.requests(kOnlineParam).first().param(QStringLiteral("key")), QStringLiteral("url_db_buy_filter12"));
    clock.advance(2.0);
    ASSERT_TRUE(stub.waitForRequests(kOnlineParam, 2));
    EXPECT_EQ(stub.requests(kOnlineParam).at(1).param(QStringLiteral("key")), QStringLiteral("url_xm_buy_filter123"));
    BlePowerOffAlert::setPresenter({});
}
