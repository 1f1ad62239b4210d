// Adding, renaming, re-keying and unbinding devices from the drawer list in the application's
// window, with the real peers: prosody, the device simulator with its robot, the API stand-in
// and the Bluetooth peripheral simulator (qb-blesim), every screen reached by taps. A purifier
// found over the simulated radio asks for its password, is bound (a roster item of the
// application's account, seen from a second client), followed and shown, and put on a
// simulated Wi-Fi network, which the simulator joins; it is then renamed and given a new
// Bluetooth password on its settings screen, and unbound there (the roster item goes). A
// ventilation unit is registered by its serial from the list's manual entry, after a
// stranger's product information about another serial was ignored. Real time, bounded waits.

#include "tests/screens/LeftListTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ApiStubFixture.h"
#include "tests/support/BleSimProcess.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakePositionSource.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/XmppPeer.h"

#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"
#include "setup/VXBluetoothSettingView.h"
#include "setup/VXDeviceBleListViewController.h"
#include "setup/VXWifiSettingTableCell.h"
#include "setup/VXWifiSettingViewController.h"

#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "core/XMPPUDIDStore.h"
#include "DeviceModule/ServerJsonTranslator.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "weather/VXCityList.h"

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIAlertController.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

const QString kAccountPassword = QStringLiteral("47110815");
const QString kDevicePassword = QStringLiteral("246810");
const QString kNewDevicePassword = QStringLiteral("135790");
const QString kPurifierUUID = QStringLiteral("0E6C4A51-2F8B-4C1D-9A37-5B0E8F6D2C41");
const QString kPurifierSerial = QStringLiteral("1001A7C30B12");
const QString kPurifierID = QStringLiteral("5f1e2d3c4b5a69788796a5b4");
const QString kUnitSerial = QStringLiteral("1201D4E5F6A7");
const QString kUnitID = QStringLiteral("0a1b2c3d4e5f60718293a4b5");

const QByteArray kDevices = R"({"devices": [
  {"id": "5f1e2d3c4b5a69788796a5b4", "serial": "1001A7C30B12", "type": "purifier"},
  {"id": "0a1b2c3d4e5f60718293a4b5", "serial": "1201D4E5F6A7", "type": "ventilation"}
]})";

QJsonObject network(const QString& ssid, int channel, int security, const QString& password = QString())
{
    QJsonObject n{{"ssid", ssid}, {"channel", channel}, {"security", security}};
    if (!password.isNull())
        n.insert("password", password);
    return n;
}

// The devkit's purifier with a Bluetooth password, on no network yet, four networks around it
// (in fragments of 3).
QJsonObject purifierDescription()
{
    return QJsonObject{
        {"serial", kPurifierSerial},
        {"id", kPurifierUUID},
        {"password", kDevicePassword},
        {"productInfo", QJsonObject{{"deviceId", kPurifierID}, {"modelNo", 1}, {"fwVer", 102}}},
        {"wifi", QJsonObject{{"perFragment", 3},
                             {"state", QJsonObject{{"ssid", ""}, {"wifiState", 0}, {"internetConnectable", 0}}},
                             {"networks", QJsonArray{network("Quellbreeze-Home", 6, 3, "breeze2024"),
                                                     network("Neighbour", 1, 4), network("Cafe Guest", 11, 0, ""),
                                                     QJsonObject{{"ssidHex", "ced2bcd257694669"}, {"channel", 3}, {"security", 3}}}}}},
    };
}

QString key(const char* name)
{
    return TZLocalizedString(QString::fromLatin1(name));
}

QStringList storedDeviceIDs(const char* key)
{
    QStringList ids;
    for (const QVariant& item : UserDefaults::standard().arrayForKey(QString::fromLatin1(key))) {
        if (auto id = KeyedUnarchiver::unarchive<VXDevID>(item.toByteArray(), {VXDevID::kClassName}))
            ids << id->devID();
    }
    return ids;
}

// Prosody, the device simulator and, when asked, the API stand-in; the application's client
// logged in to a new account.
struct Cloud {
    qbtest::ProsodyFixture prosody;
    qbtest::DeviceSimFixture devices;
    qbtest::ApiStubFixture api;
    std::shared_ptr<AppCoreData> core;
    QString error;

    bool start(bool withApi)
    {
        if (withApi) {
            if (!api.start()) {
                error = QStringLiteral("the API stand-in did not start");
                return false;
            }
            // No update offer over the screens under test.
            api.setReply(QStringLiteral("update/check"), {}, 200, QJsonObject{{"hasUpdate", false}});
            // One devkit CA for both servers: the settings trust one CA file.
            prosody.setCertificateDir(qbtest::ApiStubFixture::certificates(QStringLiteral("certs")));
        }
        if (!prosody.start(&error))
            return false;
        Settings::write("xmpp/accountPassword", kAccountPassword);
        if (!withApi)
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

// The application's window: the drawer container with the drawer list and its main screen.
struct AppWindow {
    UIWindow window;
    std::shared_ptr<LeftListViewController> list = LeftListViewController::initWithNibName();
    std::shared_ptr<MMDrawerController> drawer = QuellbreezeAppDelegate::makeRootDrawerController(list);

    AppWindow()
    {
        window.setRootViewController(drawer);
        window.makeKeyAndVisible();
        qbtest::settle();
    }
    template <class Screen>
    std::shared_ptr<Screen> shown() const
    {
        return std::dynamic_pointer_cast<Screen>(drawer->presentedViewController());
    }
    // Waits until a screen of that class is presented and has appeared.
    template <class Screen>
    std::shared_ptr<Screen> waitFor(int ms = 15000) const
    {
        std::shared_ptr<Screen> found;
        waitUntil([&] {
            found = shown<Screen>();
            return found && found->appearanceState() == UIViewController::AppearanceState::Appeared;
        }, ms);
        return found && found->appearanceState() == UIViewController::AppearanceState::Appeared ? found : nullptr;
    }
    std::shared_ptr<UIAlertController> alert() const
    {
        std::shared_ptr<UIAlertController> found;
        for (auto top = drawer->presentedViewController(); top; top = top->presentedViewController())
            if (auto a = std::dynamic_pointer_cast<UIAlertController>(top))
                found = a;
        return found;
    }
    QString alertTitle() const
    {
        const auto a = alert();
        return a ? a->title() : QString();
    }
    bool tapAlertButton(const QString& title)
    {
        const auto a = alert();
        if (!a || !UiDriver::tapButton(a->view(), title))
            return false;
        UiDriver::finishAnimations();
        qbtest::settle();
        return true;
    }
    // The drawer open with the block's section open, so that its add button can be reached.
    void openDrawerAtSection(int32_t block)
    {
        drawer->openDrawerSide(DrawerSideLeft, false, nullptr);
        qbtest::settle();
        if (!list->leftCollapseOpenFlag(block)) {
            UiDriver::tap(list->LeftTableContentScroller()->collapseClickCellForIndex(block)->TitleButton());
            UiDriver::finishAnimations();
        }
    }
    QString purifierRow(int64_t row) const
    {
        auto* cell = qobject_cast<LeftListDeviceRowCell*>(
            list->tableOfBlock(PlaceOrderBlockPurifier)->cellForRowAtIndexPath(NSIndexPath(0, row)));
        return cell ? cell->deviceNameLabel()->text() : QString();
    }
    // The purifier's settings screen, from the detail button of its row.
    std::shared_ptr<PurifyDeviceSettingView> openSettings(int64_t row)
    {
        drawer->openDrawerSide(DrawerSideLeft, false, nullptr);
        qbtest::settle();
        auto* cell = qobject_cast<deviceListTableViewCell*>(
            list->tableOfBlock(PlaceOrderBlockPurifier)->cellForRowAtIndexPath(NSIndexPath(0, row)));
        if (!cell)
            return nullptr;
        UiDriver::tap(cell->deviceDetailBtn());
        return waitFor<PurifyDeviceSettingView>(5000);
    }
    QString shot(const QString& name) { return UiDriver::saveScreenshot(&window, name); }
};

void type(UITextField* field, const QString& text)
{
    UiDriver::tap(field);
    field->setText(QString());
    field->insertText(text);
    qbtest::settle();
}

} // namespace

TEST(LeftListAddDeviceIntegration, APurifierIsAddedFromTheDrawerRenamedGivenANewPasswordAndUnbound)
{
    if (qbtest::ranInFreshProcess())
        return;
    qbtest::BleSimProcess radio(QJsonObject{{"radio", "poweredOn"}, {"devices", QJsonArray{purifierDescription()}}}, true);
    ASSERT_TRUE(radio.isRunning()) << radio.log().toStdString();
    const auto positions = qbtest::FakePositionSourceHub::install();
    Cloud cloud;
    ASSERT_TRUE(cloud.start(true)) << cloud.error.toStdString() << cloud.describe();
    const QString account = cloud.core->GetLocalXMPPUDID();
    ASSERT_FALSE(account.isEmpty());
    const auto user = AppUser::sharedAppUser();
    const QList<CityWoeIDPtr> beijing = VXCityList::getCitywoeidsByName(QStringLiteral("北京"));
    ASSERT_FALSE(beijing.isEmpty());
    user->addAttentionCityID(beijing.first());
    const auto logs = [&] { return cloud.describe(radio.log()); };

    AppWindow app;
    LeftListViewController& list = *app.list;

    // ---- the drawer's add button: the purifiers nearby ----
    app.openDrawerAtSection(PlaceOrderBlockPurifier);
    UiDriver::tap(list.AddDeviceButton());
    const auto nearby = app.waitFor<VXDeviceBleListViewController>(5000);
    ASSERT_TRUE(nearby);
    EXPECT_EQ(nearby->showProductType(), VXDeviceBleListViewController::kKindPurifier);
    ASSERT_TRUE(waitUntil([&] { return nearby->VXPurifyListArray().size() == 1; }, 15000)) << logs();
    EXPECT_EQ(nearby->VXPurifyListArray().first().BluetoothName(), QStringLiteral("AIR@") + kPurifierSerial);

    // Its password is refused until the user types it.
    UITableView* table = nearby->DetectorListTable();
    UiDriver::tap(table, table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return nearby->isPasswordViewAddIn(); }, 15000)) << logs();
    UiDriver::finishAnimations();
    app.shot(QStringLiteral("drawer-add-password"));
    nearby->BLEPasswordTextfield()->insertText(kDevicePassword);
    qbtest::settle();
    ASSERT_TRUE(nearby->BLEPasswordConfirmButton()->isEnabled());
    UiDriver::tap(nearby->BLEPasswordConfirmButton());

    // Identified: the list goes (the drawer keeps it) and the bind screen comes.
    const auto bind = app.waitFor<RegisteDeviceBLEView>();
    ASSERT_TRUE(bind) << logs();
    EXPECT_EQ(list.mBleDevicelistView(), nearby);
    EXPECT_EQ(bind->delegate(), std::static_pointer_cast<RegisteDeviceBLEViewDelegate>(app.list));
    EXPECT_EQ(bind->DeviceSNLabel()->text(), kPurifierSerial);
    EXPECT_EQ(bind->currentBlePurify()->remoteVirtualDev()->DeviceID()->blePassword(), kDevicePassword);
    EXPECT_FALSE(app.alert()) << "the client is connected";
    type(bind->DeviceNameLabel(), QStringLiteral("客厅"));
    ASSERT_TRUE(bind->BindingButton()->isEnabled());
    UiDriver::tap(bind->BindingButton());

    // Bound: followed, listed and shown while the bind screen is still up; the device is on no
    // network, so the user is asked.
    ASSERT_TRUE(waitUntil([&] { return app.alertTitle() == QStringLiteral("Device not on Wi-Fi"); }, 15000)) << logs();
    qbtest::settle();
    ASSERT_EQ(user->attentionCleaners().size(), 1);
    EXPECT_EQ(user->attentionCleaners().first()->devID(), kPurifierID);
    EXPECT_EQ(user->attentionCleaners().first()->devName(), QStringLiteral("客厅"));
    EXPECT_TRUE(user->attentionCleaners().first()->isDefaultSelected());
    EXPECT_TRUE(waitUntil([&] { return storedDeviceIDs(AppUser::UserDeviceDefault).contains(kPurifierID); }, 5000));
    EXPECT_EQ(app.purifierRow(0), QStringLiteral("客厅"));
    EXPECT_EQ(list.infoPage()->getCurrentShowViewNum(), 1);
    ASSERT_TRUE(list.infoPage()->cleaner());
    EXPECT_EQ(list.infoPage()->cleaner()->DeviceID()->devID(), kPurifierID);
    ASSERT_TRUE(app.tapAlertButton(QStringLiteral("Set up Wi-Fi")));

    // Wi-Fi: the device's networks in fragments; the home network with its password.
    const auto wifi = app.waitFor<VXWifiSettingViewController>();
    ASSERT_TRUE(wifi) << logs();
    EXPECT_EQ(wifi->owner(), std::static_pointer_cast<WifiSettingViewDelegate>(app.list));
    EXPECT_TRUE(wifi->needKnowResult());
    ASSERT_TRUE(waitUntil([&] { return wifi->WifiListTable()->dataArray().size() == 4; }, 20000)) << logs();
    UiDriver::finishAnimations();
    auto* home = wifi->WifiListTable()->CollapseClickForWifiCellForIndex(0);
    ASSERT_EQ(home->TitleLabel()->text(), QStringLiteral("Quellbreeze-Home"));
    UiDriver::tap(home->TitleButton());
    UiDriver::finishAnimations();
    auto* panel = static_cast<VXWifiSettingTableCell*>(home->retainSubViewCtrl().get());
    type(panel->PasswordInputUITextField(), QStringLiteral("breeze2024"));
    app.shot(QStringLiteral("drawer-add-wifi"));
    UiDriver::tap(panel->OKButton());

    // The simulator joins the network; the screen sees it and the drawer closes it.
    ASSERT_TRUE(waitUntil([&] { return radio.log().contains(QStringLiteral("Wi-Fi joined \"Quellbreeze-Home\"")); }, 20000))
        << logs();
    ASSERT_TRUE(waitUntil([&] { return !app.drawer->presentedViewController(); }, 15000));
    EXPECT_EQ(wifi->currentAPLabel()->text(), QStringLiteral("On Quellbreeze-Home"));

    // The roster of the application's account, seen from a second client.
    auto second = qbtest::XmppPeer::make(account, QStringLiteral("second"));
    ASSERT_TRUE(second->logIn(kAccountPassword, false));
    EXPECT_TRUE(second->roster().contains(kPurifierID + QStringLiteral("@localhost"))) << second->rosterItems.join(' ').toStdString();
    app.drawer->openDrawerSide(DrawerSideLeft, false, nullptr);
    UiDriver::finishAnimations();
    app.shot(QStringLiteral("drawer-add-followed"));

    // ---- renamed on its settings screen ----
    auto settings = app.openSettings(0);
    ASSERT_TRUE(settings);
    type(settings->DeviceNameLabel(), QStringLiteral("卧室"));
    UiDriver::tap(settings->ConfirmButton());
    ASSERT_TRUE(waitUntil([&] { return !app.drawer->presentedViewController(); }, 5000));
    EXPECT_EQ(user->attentionCleaners().size(), 1);
    EXPECT_EQ(user->attentionCleaners().first()->devName(), QStringLiteral("卧室"));
    EXPECT_EQ(app.purifierRow(0), QStringLiteral("卧室"));
    EXPECT_EQ(list.infoPage()->cleaner()->Name(), QStringLiteral("卧室"));

    // ---- a new Bluetooth password, through the password sheet over the saved link ----
    settings = app.openSettings(0);
    ASSERT_TRUE(settings);
    const auto sheet = [&] { return settings->bleSettingView(); };
    ASSERT_TRUE(waitUntil([&] {
        if (sheet())
            return true;
        if (settings->lastAlert() && settings->lastAlert()->isAlertViewShowing())
            settings->lastAlert()->closeAlertViewAnimated(false);
        UiDriver::tap(settings->BLESettingButton());
        waitUntil([] { return false; }, 300);
        return bool(sheet());
    }, 30000)) << logs();
    UiDriver::tap(sheet()->BLEPWDMenu_ChangePwdButton());
    UiDriver::finishAnimations();
    type(sheet()->BLEPWDChangePwdOrgTextfield(), kDevicePassword);
    type(sheet()->BLEPWDChangePwdNewTextfield(), kNewDevicePassword);
    UiDriver::tap(sheet()->BLEPWDChangeButton());
    ASSERT_TRUE(waitUntil([&] { return bool(sheet()->lastAlert()); }, 10000)) << logs();
    EXPECT_EQ(sheet()->lastAlert()->mTitle, key("SettingView_BLE_ModifySuccess"));
    EXPECT_TRUE(radio.log().contains(QStringLiteral("rx 0x060B"))) << logs(); // the set-password command
    EXPECT_EQ(user->attentionCleaners().first()->blePassword(), kNewDevicePassword);
    UiDriver::finishAnimations();
    app.shot(QStringLiteral("drawer-add-new-password"));
    ASSERT_TRUE(UiDriver::tapButton(app.window.rootView(), key("RegistView_ConfirmBtn")));
    ASSERT_TRUE(waitUntil([&] { return !sheet(); }, 3000));

    // ---- unbound there: the screen closes, the city's page is shown, the roster item goes ----
    UiDriver::tap(settings->UnbindingButton());
    UiDriver::finishAnimations();
    ASSERT_TRUE(UiDriver::tapButton(app.window.rootView(), QStringLiteral("解绑")));
    ASSERT_TRUE(waitUntil([&] { return !app.drawer->presentedViewController(); }, 5000));
    EXPECT_TRUE(user->attentionCleaners().isEmpty());
    EXPECT_FALSE(list.leftCollapseOpenFlag(PlaceOrderBlockPurifier));
    EXPECT_EQ(list.infoPage()->getCurrentShowViewNum(), 0);
    EXPECT_TRUE(list.infoPage()->city());
    EXPECT_TRUE(user->attentionCityids().first()->isDefaultSelected());
    EXPECT_TRUE(waitUntil([&] { return !second->roster().contains(kPurifierID + QStringLiteral("@localhost")); }, 10000))
        << second->rosterItems.join(' ').toStdString();
}

TEST(LeftListAddDeviceIntegration, ASerialIsRegisteredFromTheManualEntryAndAStrangersAnswerIsIgnored)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Nothing nearby: the list opens empty and offers the manual entry.
    const auto nearbyRadio = qbtest::FakeBleRadioHub::install();
    Cloud cloud;
    ASSERT_TRUE(cloud.start(false)) << cloud.error.toStdString() << cloud.describe();
    const XmppJID me = cloud.core->xmppController()->xmppStream()->myJID();
    auto stranger = qbtest::XmppPeer::make(QStringLiteral("f00dfeed0000000000000001"), QStringLiteral("second"));
    ASSERT_TRUE(stranger->logIn(QStringLiteral("stranger-pass"), true));

    AppWindow app;
    app.openDrawerAtSection(PlaceOrderBlockVentilation);
    UiDriver::tap(app.list->AddVentilationButton());
    const auto nearby = app.waitFor<VXDeviceBleListViewController>(5000);
    ASSERT_TRUE(nearby);
    EXPECT_EQ(nearby->showProductType(), VXDeviceBleListViewController::kKindVentilation);
    UiDriver::tap(nearby->SwitchToManualRegisteViewButton());
    const auto manual = app.waitFor<RegisteDeviceManualView>(5000);
    ASSERT_TRUE(manual);
    EXPECT_FALSE(app.list->mBleDevicelistView());
    EXPECT_EQ(manual->delegate(), std::static_pointer_cast<RegisteDeviceManualViewDelegate>(app.list));
    qbtest::settle();
    EXPECT_FALSE(app.alert()) << "the client is connected";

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
    ASSERT_TRUE(waitUntil([&] { return app.alertTitle() == QStringLiteral("注册失败"); }, 12000)) << cloud.describe();
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners().isEmpty());
    ASSERT_TRUE(app.tapAlertButton(QStringLiteral("确定")));

    // The ventilation unit's serial: the robot answers, the unit is followed as a ventilation
    // unit (the record's class) and shown, and the screen leaves 2 s later.
    type(manual->DeviceSNLabel(), kUnitSerial);
    type(manual->DeviceNameLabel(), QStringLiteral("书房新风"));
    UiDriver::tap(manual->BindingButton());
    ASSERT_TRUE(waitUntil([&] { return !AppUser::sharedAppUser()->attentionVentilations().isEmpty(); }, 10000))
        << cloud.describe();
    EXPECT_EQ(AppUser::sharedAppUser()->attentionVentilations().first()->devID(), kUnitID);
    EXPECT_EQ(AppUser::sharedAppUser()->attentionVentilations().first()->devName(), QStringLiteral("书房新风"));
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners().isEmpty());
    EXPECT_TRUE(app.drawer->presentedViewController()) << "the screen stays 2 s";
    ASSERT_TRUE(app.list->infoPage()->ventilationer());
    EXPECT_EQ(app.list->infoPage()->ventilationer()->DeviceID()->devID(), kUnitID);
    EXPECT_TRUE(app.list->leftCollapseOpenFlag(PlaceOrderBlockVentilation));
    ASSERT_TRUE(waitUntil([&] { return !app.drawer->presentedViewController(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return storedDeviceIDs(AppUser::UserVentilationDefault).contains(kUnitID); }, 5000));

    auto second = qbtest::XmppPeer::make(cloud.core->GetLocalXMPPUDID(), QStringLiteral("second"));
    ASSERT_TRUE(second->logIn(kAccountPassword, false));
    EXPECT_TRUE(second->roster().contains(kUnitID + QStringLiteral("@localhost")));
}
