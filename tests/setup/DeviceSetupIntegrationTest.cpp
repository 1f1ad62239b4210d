// Adding devices end to end with the real peers: prosody, the device simulator with its robot,
// and the Bluetooth peripheral simulator, the screens driven by taps. A purifier found over
// the simulated radio asks for its password, is bound (a roster item of the application's
// account, seen from a second client), followed, and put on a simulated Wi-Fi network, which
// the simulator joins; a ventilation unit is registered by its serial through the robot, after
// a stranger's product information about another serial was ignored. Real time, bounded waits.

#include "tests/setup/SetupTestSupport.h"

#include "setup/DevkitAddDeviceChain.h"

#include "core/XMPPUDIDStore.h"
#include "DeviceModule/ServerJsonTranslator.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/xmpp/XmppStream.h"

#include "tests/support/BleSimProcess.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/XmppPeer.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

const QString kAccountPassword = QStringLiteral("47110815");
const QString kDevicePassword = QStringLiteral("246810");

const QByteArray kDevices = R"({"devices": [
  {"id": "5f1e2d3c4b5a69788796a5b4", "serial": "1001A7C30B12", "type": "purifier"},
  {"id": "0a1b2c3d4e5f60718293a4b5", "serial": "1201D4E5F6A7", "type": "ventilation"}
]})";


QStringList storedDeviceIDs(const char* key)
{
    QStringList ids;
    for (const QVariant& item : UserDefaults::standard().arrayForKey(QString::fromLatin1(key))) {
        if (auto id = KeyedUnarchiver::unarchive<VXDevID>(item.toByteArray(), {VXDevID::kClassName}))
            ids << id->devID();
    }
    return ids;
}

// Prosody, the device simulator and the application's client logged in to a new account.
struct Cloud {
    qbtest::ProsodyFixture prosody;
    qbtest::DeviceSimFixture devices;
    std::shared_ptr<AppCoreData> core;
    QString error;

    bool start()
    {
        if (!prosody.start(&error))
            return false;
        Settings::write("xmpp/accountPassword", kAccountPassword);
        Settings::write("api/baseURL", QStringLiteral("https://127.0.0.1:9/"));
        if (!devices.startWithDevices(kDevices, &error))
            return false;
        XMPPUDIDStore::DeleteLocalXMPPUDID();
        core = AppCoreData::sharedAppCoreData();
        return waitUntil([&] { return core->xmppController()->isLogin(); }, 20000);
    }
    std::string describe(const QString& more = {}) const
    {
        return (devices.output() + QLatin1Char('\n') + more).toStdString();
    }
};

template <class Screen>
bool waitForScreen(const std::function<std::shared_ptr<Screen>()>& screen, int ms = 10000)
{
    return waitUntil([&] {
        auto s = screen();
        return s && s->isViewLoaded() && s->view()->window() && s->appearanceState() == UIViewController::AppearanceState::Appeared;
    }, ms);
}

} // namespace

TEST(DeviceSetupIntegration, ABluetoothPurifierIsBoundFollowedAndPutOnWifi)
{
    QJsonObject purifier = purifierDescription(kDevicePassword);
    qbtest::BleSimProcess radio(QJsonObject{{"radio", "poweredOn"}, {"devices", QJsonArray{purifier}}}, true);
    ASSERT_TRUE(radio.isRunning()) << radio.log().toStdString();
    Cloud cloud;
    ASSERT_TRUE(cloud.start()) << cloud.error.toStdString() << cloud.describe();
    const QString account = cloud.core->GetLocalXMPPUDID();
    ASSERT_FALSE(account.isEmpty());

    Stage stage;
    const auto chain = DevkitAddDeviceChain::create(stage.host);
    chain->PushBleDeviceListViewFront(VXDeviceBleListViewController::kKindPurifier);
    UiDriver::finishAnimations();
    auto list = chain->listScreen();
    ASSERT_TRUE(list);

    // The simulated purifier is found and listed (the list rescans when it opens).
    ASSERT_TRUE(waitUntil([&] { return list->VXPurifyListArray().size() == 1; }, 15000)) << radio.log().toStdString();
    EXPECT_EQ(list->VXPurifyListArray().first().BluetoothName(), QStringLiteral("AIR@") + kPurifierSerial);

    // Its password is refused until the user types it.
    UITableView* table = list->DetectorListTable();
    UiDriver::tap(table, table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return list->isPasswordViewAddIn(); }, 15000)) << radio.log().toStdString();
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&stage.window, QStringLiteral("setup_e2e_password"));
    list->BLEPasswordTextfield()->insertText(kDevicePassword);
    qbtest::settle();
    ASSERT_TRUE(list->BLEPasswordConfirmButton()->isEnabled());
    UiDriver::tap(list->BLEPasswordConfirmButton());

    // Identified: the list goes and the bind screen comes with the device's serial.
    ASSERT_TRUE(waitForScreen<RegisteDeviceBLEView>([&] { return chain->bindScreen(); }, 15000)) << radio.log().toStdString();
    auto bind = chain->bindScreen();
    EXPECT_FALSE(chain->listScreen());
    EXPECT_EQ(bind->DeviceSNLabel()->text(), kPurifierSerial);
    EXPECT_EQ(bind->currentBlePurify()->remoteVirtualDev()->DeviceID()->blePassword(), kDevicePassword);
    EXPECT_FALSE(stage.alert()) << "the client is connected";
    UiDriver::tap(bind->DeviceNameLabel());
    bind->DeviceNameLabel()->setText(QString());
    bind->DeviceNameLabel()->insertText(QStringLiteral("客厅"));
    qbtest::settle();
    ASSERT_TRUE(bind->BindingButton()->isEnabled());
    UiDriver::tap(bind->BindingButton());

    // Bound and followed; the device is on no network, so the user is asked.
    ASSERT_TRUE(waitUntil([&] { return stage.alertTitle() == QStringLiteral("Device not on Wi-Fi"); }, 15000))
        << radio.log().toStdString();
    qbtest::settle();
    ASSERT_EQ(AppUser::sharedAppUser()->attentionCleaners().size(), 1);
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().first()->devID(), kPurifierID);
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().first()->devName(), QStringLiteral("客厅"));
    EXPECT_TRUE(waitUntil([&] { return storedDeviceIDs(AppUser::UserDeviceDefault).contains(kPurifierID); }, 5000));
    ASSERT_TRUE(stage.tapAlertButton(QStringLiteral("Set up Wi-Fi")));

    // Wi-Fi: the device's networks in fragments; the home network with its password.
    ASSERT_TRUE(waitForScreen<VXWifiSettingViewController>([&] { return chain->wifiScreen(); }, 15000));
    auto wifi = chain->wifiScreen();
    EXPECT_TRUE(wifi->needKnowResult());
    ASSERT_TRUE(waitUntil([&] { return wifi->WifiListTable()->dataArray().size() == 4; }, 20000)) << radio.log().toStdString();
    UiDriver::finishAnimations();
    auto* home = wifi->WifiListTable()->CollapseClickForWifiCellForIndex(0);
    ASSERT_EQ(home->TitleLabel()->text(), QStringLiteral("Quellbreeze-Home"));
    UiDriver::tap(home->TitleButton());
    UiDriver::finishAnimations();
    auto* panel = static_cast<VXWifiSettingTableCell*>(home->retainSubViewCtrl().get());
    UiDriver::tap(panel->PasswordInputUITextField());
    panel->PasswordInputUITextField()->insertText(QStringLiteral("breeze2024"));
    qbtest::settle();
    UiDriver::saveScreenshot(&stage.window, QStringLiteral("setup_e2e_wifi"));
    UiDriver::tap(panel->OKButton());

    // The simulator joins the network; the screen sees it and closes; the link goes.
    ASSERT_TRUE(waitUntil([&] { return radio.log().contains(QStringLiteral("Wi-Fi joined \"Quellbreeze-Home\"")); }, 20000))
        << radio.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !stage.host->presentedViewController(); }, 15000));
    EXPECT_EQ(wifi->currentAPLabel()->text(), QStringLiteral("On Quellbreeze-Home"));

    // The roster of the application's account, seen from a second client.
    auto second = qbtest::XmppPeer::make(account, QStringLiteral("second"));
    ASSERT_TRUE(second->logIn(kAccountPassword, false));
    EXPECT_TRUE(second->roster().contains(kPurifierID + QStringLiteral("@localhost"))) << second->rosterItems.join(' ').toStdString();
}

TEST(DeviceSetupIntegration, ASerialIsRegisteredThroughTheRobotAndAStrangersAnswerIsIgnored)
{
    Cloud cloud;
    ASSERT_TRUE(cloud.start()) << cloud.error.toStdString() << cloud.describe();
    const XmppJID me = cloud.core->xmppController()->xmppStream()->myJID();
    auto stranger = qbtest::XmppPeer::make(QStringLiteral("f00dfeed0000000000000001"), QStringLiteral("second"));
    ASSERT_TRUE(stranger->logIn(QStringLiteral("stranger-pass"), true));

    Stage stage;
    const auto chain = DevkitAddDeviceChain::create(stage.host);
    chain->ShowRegisteDeviceManualView();
    ASSERT_TRUE(waitForScreen<RegisteDeviceManualView>([&] { return chain->manualScreen(); }));
    auto manual = chain->manualScreen();
    qbtest::settle();
    EXPECT_FALSE(stage.alert()) << "the client is connected";

    auto type = [&](UITextField* field, const QString& text) {
        UiDriver::tap(field);
        field->setText(QString());
        field->insertText(text);
        qbtest::settle();
    };

    // A serial the robot does not know; a stranger claims it: no device is added and the wait
    // ends without an answer.
    const QString unknown = QStringLiteral("100177777777");
    type(manual->DeviceSNLabel(), unknown);
    type(manual->DeviceNameLabel(), QStringLiteral("冒充"));
    UiDriver::tap(manual->BindingButton());
    ASSERT_EQ(manual->isWaitProductSNforRegist(), unknown);
    stranger->chat(ServerJsonTranslator::combinServerCmdV2StringUseCmdtype(
                       QStringLiteral("productInfoRes"),
                       QStringLiteral("{\"productID\":\"f00dfeed0000000000000001\",\"productSN\":\"%1\"}").arg(unknown)),
                   me);
    ASSERT_TRUE(waitUntil([&] { return stage.alertTitle() == QStringLiteral("注册失败"); }, 12000)) << cloud.describe();
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners().isEmpty());
    ASSERT_TRUE(stage.tapAlertButton(QStringLiteral("确定")));

    // The ventilation unit's serial: the robot answers, the device is followed as a
    // ventilation unit (the record's class), and the screen leaves 2 s later.
    type(manual->DeviceSNLabel(), kUnitSerial);
    type(manual->DeviceNameLabel(), QStringLiteral("书房新风"));
    UiDriver::tap(manual->BindingButton());
    ASSERT_TRUE(waitUntil([&] { return !AppUser::sharedAppUser()->attentionVentilations().isEmpty(); }, 10000))
        << cloud.describe();
    EXPECT_EQ(AppUser::sharedAppUser()->attentionVentilations().first()->devID(), kUnitID);
    EXPECT_EQ(AppUser::sharedAppUser()->attentionVentilations().first()->devName(), QStringLiteral("书房新风"));
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners().isEmpty());
    EXPECT_TRUE(stage.host->presentedViewController()) << "the screen stays 2 s";
    ASSERT_TRUE(waitUntil([&] { return !stage.host->presentedViewController(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return storedDeviceIDs(AppUser::UserVentilationDefault).contains(kUnitID); }, 5000));

    auto second = qbtest::XmppPeer::make(cloud.core->GetLocalXMPPUDID(), QStringLiteral("second"));
    ASSERT_TRUE(second->logIn(kAccountPassword, false));
    EXPECT_TRUE(second->roster().contains(kUnitID + QStringLiteral("@localhost")));
}
