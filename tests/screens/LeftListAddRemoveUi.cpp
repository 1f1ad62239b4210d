// The drawer list's adding and removing in the application's window, on the virtual clock with
// the Bluetooth central on the fake radio: the add buttons and the screens of the add chain
// (nearby-device list, Bluetooth bind screen, Wi-Fi provisioning, manual serial screen), the
// devices the registration screens hand over, renames and unbinds made on the real settings
// screens, and the page the main screen shows after each removal.
#include "tests/screens/LeftListTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakeBleRadio.h"

#include "ble/VXBleCentralManager.h"
#include "ble/bleRemoteVirtualDevice.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"
#include "setup/VXDeviceBleListViewController.h"
#include "setup/VXWifiSettingViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIAlertController.h"

#include <gtest/gtest.h>

using namespace leftlisttest;
using namespace platform;
using qbtest::FakeBleRadioHub;
using qbtest::UiDriver;

namespace {

const QString kNearbyPurifier = QStringLiteral("0E6C4A51-2F8B-4C1D-9A37-5B0E8F6D2C41");
const QString kNearbySerial = QStringLiteral("1001A7C30B12");
const QString kNearbyID = QStringLiteral("5f1e2d3c4b5a69788796a5b4");
const QString kStranger = QStringLiteral("A1B2C3D4-0000-4000-8000-00000000BEEF");

std::shared_ptr<AppCoreData> core()
{
    return AppCoreData::sharedAppCoreData();
}

template <class Screen>
std::shared_ptr<Screen> shown(const Scene& s)
{
    return std::dynamic_pointer_cast<Screen>(s.drawer->presentedViewController());
}

// The top-most alert over the window, if any.
std::shared_ptr<UIAlertController> alertOf(const Scene& s)
{
    std::shared_ptr<UIAlertController> found;
    for (auto top = s.drawer->presentedViewController(); top; top = top->presentedViewController())
        if (auto a = std::dynamic_pointer_cast<UIAlertController>(top))
            found = a;
    return found;
}

// The link the central made for a peripheral it found.
std::shared_ptr<bleRemoteVirtualDevice> linkOf(const QString& peripheral)
{
    const auto& central = core()->vxBleCentral();
    if (!central)
        return nullptr;
    for (const auto& link : central->bleRemoteDeviceArray())
        if (link && link->uuidString().compare(peripheral, Qt::CaseInsensitive) == 0)
            return link;
    return nullptr;
}

// The drawer and its main screen over the fake radio, with two nearby purifiers: one that will
// give its device id, one whose id never comes.
struct ChainScene {
    std::shared_ptr<FakeBleRadioHub> hub = FakeBleRadioHub::install();
    Scene s;

    ChainScene()
    {
        hub->addPeripheral(FakeBleRadioHub::makerDevice(kNearbyPurifier, QStringLiteral("AIR@") + kNearbySerial));
        hub->addPeripheral(FakeBleRadioHub::makerDevice(kStranger, QStringLiteral("AIR@100177777777")));
        mainscreentest::followCity(1, QStringLiteral("北京"));
        s.show();
        s.openDrawer();
    }
    // The purifiers' list, opened from the drawer's button, once the scan has found them.
    std::shared_ptr<VXDeviceBleListViewController> openNearbyList()
    {
        // With no purifier followed the section is closed, and its button out of reach.
        if (!s.list->leftCollapseOpenFlag(PlaceOrderBlockPurifier)) {
            UiDriver::tap(s.list->LeftTableContentScroller()->collapseClickCellForIndex(PlaceOrderBlockPurifier)->TitleButton());
            s.finish();
        }
        UiDriver::tap(s.list->AddDeviceButton());
        s.finish();
        s.clock.advance(2.5);
        s.settle();
        return shown<VXDeviceBleListViewController>(s);
    }
    // A found link, connected; with `id`, the device id its product information brought.
    std::shared_ptr<bleRemoteVirtualDevice> connected(const QString& peripheral, const QString& id)
    {
        const auto link = linkOf(peripheral);
        if (!link || !link->remoteVirtualDev())
            return nullptr;
        // What its product information brings: the device id and the serial.
        link->remoteVirtualDev()->DeviceID()->setDevID(id);
        link->remoteVirtualDev()->DeviceID()->setDevSN(link->nameString().mid(4));
        core()->vxBleCentral()->connectPeripheral(link->activePeripheral());
        s.settle();
        return hub->radio()->isConnected(link->uuidString()) ? link : nullptr;
    }
    // Runs the clock in small steps until nothing is presented over the window (at most 1 s).
    void untilNothingPresented()
    {
        s.settle();
        for (int i = 0; i < 20 && s.drawer->presentedViewController(); ++i) {
            s.clock.advance(0.05);
            s.settle();
        }
    }
    // The purifier chosen in the list: the bind screen for its link, 0.5 s after the list has
    // gone.
    std::shared_ptr<RegisteDeviceBLEView> chooseDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device)
    {
        s.list->VXDeviceBleListViewSelectBleDevice(device);
        untilNothingPresented();
        s.clock.advance(0.55);
        s.finish();
        return std::dynamic_pointer_cast<RegisteDeviceBLEView>(s.drawer->presentedViewController());
    }
};

} // namespace

TEST(LeftListAddRemoveUi, TheAddButtonsOpenTheNearbyListOfTheirKindOrWithoutBluetoothLEAnAlert)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto hub = FakeBleRadioHub::install();
    Scene s;
    followFourPages();
    s.show();
    s.openDrawer();

    struct Case {
        const char* what;
        std::function<void()> press;
        int64_t kind;
    } cases[] = {
        {"the purifiers' button", [&] { UiDriver::tap(s.list->AddDeviceButton()); }, 1000},
        {"the ventilation units' button", [&] { UiDriver::tap(s.list->AddVentilationButton()); }, 1200},
        {"a button of another tag",
         [&] {
             UIButton other;
             other.setTag(7);
             s.list->OnAddDeviceButtonClicked(&other);
         },
         1},
        {"the main screen's menu", [&] { s.list->PushBleDeviceListViewFront(1); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.press();
        s.finish();
        const auto list = shown<VXDeviceBleListViewController>(s);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->showProductType(), c.kind);
        EXPECT_EQ(list->delegate(), std::static_pointer_cast<VXDeviceBleListViewDelegate>(s.list));
        EXPECT_EQ(s.list->mBleDevicelistView(), list);
        ASSERT_TRUE(core()->vxBleCentral()) << "the list scans when it opens";
        // Its back button: the list closes, is let go, and Bluetooth is closed.
        UiDriver::tap(list->BackButton());
        s.finish();
        EXPECT_FALSE(s.drawer->presentedViewController());
        EXPECT_FALSE(s.list->mBleDevicelistView());
        EXPECT_FALSE(core()->vxBleCentral());
    }

    // Leaving with the link kept closes the list but not Bluetooth; with no list held the
    // callback does nothing.
    s.list->PushBleDeviceListViewFront(1000);
    s.finish();
    s.list->VXDeviceBleListViewWillBackKeepBLEConnect(true);
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController());
    EXPECT_FALSE(s.list->mBleDevicelistView());
    EXPECT_TRUE(core()->vxBleCentral());
    s.list->VXDeviceBleListViewWillBackKeepBLEConnect(false);
    s.finish();
    EXPECT_TRUE(core()->vxBleCentral());

    // A phone without Bluetooth LE: the alert, and no list.
    BleSupportedFlag = false;
    UiDriver::tap(s.list->AddVentilationButton());
    s.finish();
    const auto alert = alertOf(s);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), TZLocalizedString(QStringLiteral("RegistView_CannotSearchDevice")));
    EXPECT_EQ(alert->message(), TZLocalizedString(QStringLiteral("RegistView_CannotSearchDeviceMsg")));
    EXPECT_FALSE(s.list->mBleDevicelistView());
    s.shot(QStringLiteral("drawer-list-no-bluetooth-le"));
    ASSERT_TRUE(UiDriver::tapButton(s.window->rootView(), QStringLiteral("OK")));
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController());
    BleSupportedFlag = true;

    // The add-city button: the city list over the followed cities, reporting to the drawer.
    UiDriver::tap(s.list->AddCityButton());
    s.finish();
    const auto cities = shown<CityListViewViewController>(s);
    ASSERT_TRUE(cities);
    EXPECT_EQ(cities->delegate(), std::static_pointer_cast<CityListViewDelegate>(s.list));
    ASSERT_TRUE(cities->selectedCity());
    EXPECT_EQ(cities->selectedCity().get(), &AppUser::sharedAppUser()->attentionCityids());
}

TEST(LeftListAddRemoveUi, AChosenDeviceBringsTheBindScreenHalfASecondAfterTheListHasGoneOrTheSerialAlert)
{
    if (qbtest::ranInFreshProcess())
        return;
    ChainScene c;
    Scene& s = c.s;
    const auto list = c.openNearbyList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->VXPurifyListArray().size(), 2);

    // A device whose id is not 24 hexadecimal digits: the list closes, the serial alert comes,
    // and no bind screen follows.
    const auto stranger = c.connected(kStranger, QStringLiteral("not-an-id"));
    ASSERT_TRUE(stranger);
    s.list->VXDeviceBleListViewSelectBleDevice(stranger);
    s.finish();
    const auto alert = alertOf(s);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), TZLocalizedString(QStringLiteral("BLEDeviceListView_SNErr")));
    EXPECT_FALSE(shown<VXDeviceBleListViewController>(s));
    ASSERT_TRUE(UiDriver::tapButton(s.window->rootView(), QStringLiteral("OK")));
    s.clock.advance(1.0);
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController());

    // A device that gave its id: 0.5 s after the list has gone, the bind screen for its link.
    const auto list2 = c.openNearbyList();
    ASSERT_TRUE(list2);
    const auto device = c.connected(kNearbyPurifier, kNearbyID);
    ASSERT_TRUE(device);
    s.list->VXDeviceBleListViewSelectBleDevice(device);
    c.untilNothingPresented();
    EXPECT_FALSE(s.drawer->presentedViewController());
    EXPECT_EQ(s.list->mBleDevicelistView(), list2) << "the closed list is kept until it is replaced";
    s.clock.advance(0.4);
    s.settle();
    EXPECT_FALSE(s.drawer->presentedViewController());
    s.clock.advance(0.1);
    s.finish();
    const auto bind = shown<RegisteDeviceBLEView>(s);
    ASSERT_TRUE(bind);
    EXPECT_EQ(bind->currentBlePurify(), device);
    EXPECT_EQ(bind->DeviceSNLabel()->text(), kNearbySerial);
    EXPECT_EQ(bind->delegate(), std::static_pointer_cast<RegisteDeviceBLEViewDelegate>(s.list));
    s.shot(QStringLiteral("drawer-list-bind-screen"));
}

TEST(LeftListAddRemoveUi, TheBindScreenEndsInWifiProvisioningOrDropsTheLinkAndManualEntryComesAfterTheList)
{
    if (qbtest::ranInFreshProcess())
        return;
    ChainScene c;
    Scene& s = c.s;
    ASSERT_TRUE(c.openNearbyList());
    const auto device = c.connected(kNearbyPurifier, kNearbyID);
    ASSERT_TRUE(device);
    const QString cancel = QStringLiteral("cancel ") + kNearbyPurifier;

    // Without Wi-Fi set-up: the bind screen goes and the link is dropped.
    ASSERT_TRUE(c.chooseDevice(device));
    s.list->RegistViewBackSuccess(true, device, false);
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController());
    EXPECT_EQ(c.hub->count(cancel), 1);

    // With Wi-Fi set-up (whatever the success flag): the Wi-Fi screen for the same link, owned
    // by the drawer and waiting for the result; the link stays until that screen closes.
    ASSERT_TRUE(c.openNearbyList());
    ASSERT_TRUE(c.connected(kNearbyPurifier, kNearbyID));
    ASSERT_TRUE(c.chooseDevice(device));
    s.list->RegistViewBackSuccess(false, device, true);
    s.finish();
    const auto wifi = shown<VXWifiSettingViewController>(s);
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->owner(), std::static_pointer_cast<WifiSettingViewDelegate>(s.list));
    EXPECT_EQ(wifi->bleDevice(), device);
    EXPECT_TRUE(wifi->needKnowResult());
    EXPECT_EQ(c.hub->count(cancel), 1);
    s.list->WifiSettingViewWillClose(device);
    EXPECT_EQ(c.hub->count(cancel), 2) << "dropped at once, before the screen has gone";
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController());

    // A bind screen for a link without a serial shows empty.
    auto bare = bleRemoteVirtualDevice::create();
    s.list->ShowRegisteDeviceViewWithBleRemotePurifyDevice(bare);
    s.finish();
    const auto empty = shown<RegisteDeviceBLEView>(s);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->currentBlePurify());
    EXPECT_TRUE(empty->DeviceSNLabel()->text().isEmpty());
    s.dismissPresented();

    // A pull to refresh: a new scan at once, its devices in the list 2 s later.
    const auto list = c.openNearbyList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->VXPurifyListArray().size(), 2);
    c.hub->addPeripheral(FakeBleRadioHub::makerDevice(QStringLiteral("B7E10C55-1111-4222-8333-444455556666"),
                                                      QStringLiteral("AIR@100216050002")));
    const int scansBefore = c.hub->count(QStringLiteral("scan"));
    list->refreshPurifyBleDeviceList();
    s.settle();
    EXPECT_GT(c.hub->count(QStringLiteral("scan")), scansBefore);
    s.clock.advance(1.9);
    s.settle();
    EXPECT_EQ(list->VXPurifyListArray().size(), 2);
    s.clock.advance(0.2);
    s.settle();
    EXPECT_EQ(list->VXPurifyListArray().size(), 3);

    // Manual entry: the list closes and is let go, a rescan starts at once, and the serial
    // screen comes once the list has gone. With no list held it does nothing.
    const int scans = c.hub->count(QStringLiteral("scan"));
    UiDriver::tap(list->SwitchToManualRegisteViewButton());
    s.settle();
    EXPECT_GT(c.hub->count(QStringLiteral("scan")), scans);
    EXPECT_FALSE(s.list->mBleDevicelistView());
    EXPECT_FALSE(shown<RegisteDeviceManualView>(s));
    s.finish();
    const auto manual = shown<RegisteDeviceManualView>(s);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->delegate(), std::static_pointer_cast<RegisteDeviceManualViewDelegate>(s.list));
    s.dismissPresented();
    s.list->switchToManualRegisteOf();
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController());
}

TEST(LeftListAddRemoveUi, ARegisteredDeviceIsFollowedByTheClassOfItsTypeShownAndMadeTheDefault)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto hub = FakeBleRadioHub::install();
    Scene s;
    followFourPages();
    s.show();
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, 0});
    s.settle();
    // Pages: city, unit, purifier A, purifier B.
    struct Case {
        const char* what;
        QString id;
        QString serial;
        QString name;
        int64_t block; // -1: not followed
        int32_t page;
        QString defaults;
    } cases[] = {
        {"a purifier", QStringLiteral("5a3f0c2e7b9d41e8a6c2f099"), QStringLiteral("100316050003"), QStringLiteral("书房"),
         PlaceOrderBlockPurifier, 4, QStringLiteral("2:2")},
        {"a ventilation unit", QStringLiteral("7c1e4b90d2a84f63b5e0a999"), QStringLiteral("120116050002"),
         QStringLiteral("客厅新风"), PlaceOrderBlockVentilation, 2, QStringLiteral("1:1")},
        {"a humidifier (class 1100)", QStringLiteral("6b2e4b90d2a84f63b5e0a901"), QStringLiteral("110116050001"),
         QStringLiteral("加湿器"), -1, 2, QStringLiteral("1:1")},
        {"the purifier again, named anew", QStringLiteral("5A3F0C2E7B9D41E8A6C2F099"), QStringLiteral("100316050003"),
         QStringLiteral("儿童房"), PlaceOrderBlockPurifier, 5, QStringLiteral("2:2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype purifiers = AppUser::sharedAppUser()->attentionCleaners().size();
        const qsizetype units = AppUser::sharedAppUser()->attentionVentilations().size();
        s.list->OnNewVXDeviceIDAddInApp(mainscreentest::identity(c.id, c.serial, c.name));
        s.settle();
        EXPECT_EQ(s.shownPage(), c.page);
        EXPECT_EQ(Scene::defaults(), QStringList{c.defaults});
        if (c.block < 0) {
            EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().size(), purifiers);
            EXPECT_EQ(AppUser::sharedAppUser()->attentionVentilations().size(), units);
            continue;
        }
        EXPECT_TRUE(s.list->leftCollapseOpenFlag(int32_t(c.block)));
        EXPECT_TRUE(s.list->LeftTableContentScroller()->isClickedArray().at(c.block));
        const QStringList rows = s.rowNames(c.block);
        EXPECT_EQ(rows.value(rows.size() - 1), c.name);
        const auto& page = c.block == PlaceOrderBlockPurifier ? s.screen()->cleaner()->DeviceID()
                                                              : s.screen()->ventilationer()->DeviceID();
        EXPECT_EQ(page->devID().compare(c.id, Qt::CaseInsensitive), 0);
        EXPECT_EQ(c.block == PlaceOrderBlockPurifier ? s.screen()->cleaner()->Name() : s.screen()->ventilationer()->Name(),
                  c.name);
    }
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().size(), 3);
    EXPECT_EQ(AppUser::sharedAppUser()->attentionVentilations().size(), 2);
}

TEST(LeftListAddRemoveUi, ARenameOnTheSettingsScreenUpdatesTheRowAndShowsTheDevice)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto hub = FakeBleRadioHub::install();
    Scene s;
    followFourPages();
    s.show();
    s.openDrawer();
    UiDriver::tap(qobject_cast<deviceListTableViewCell*>(s.row(PlaceOrderBlockPurifier, 1))->deviceDetailBtn());
    s.clock.advance(0.6);
    s.finish();
    const auto settings = shown<PurifyDeviceSettingView>(s);
    ASSERT_TRUE(settings);
    // Meanwhile another page was chosen; the rename brings the renamed device back.
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, 0});
    s.settle();
    settings->DeviceNameLabel()->setText(QString());
    settings->DeviceNameLabel()->insertText(QStringLiteral("儿童房"));
    s.settle();
    UiDriver::tap(settings->ConfirmButton());
    s.finish();
    EXPECT_EQ(s.rowNames(PlaceOrderBlockPurifier), (QStringList{QStringLiteral("客厅净化器"), QStringLiteral("儿童房")}));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(1)->devName(), QStringLiteral("儿童房"));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().size(), 2);
    EXPECT_EQ(s.shownPage(), 3);
    EXPECT_EQ(s.screen()->cleaner()->Name(), QStringLiteral("儿童房"));
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:1")});
    EXPECT_TRUE(s.list->leftCollapseOpenFlag(PlaceOrderBlockPurifier));
}

TEST(LeftListAddRemoveUi, AfterAnUnbindTheShownPageStaysOrThePageBeforeItIsShown)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto hub = FakeBleRadioHub::install();
    Scene s;
    followFourPages();
    s.show();
    const auto user = AppUser::sharedAppUser();
    // The lists as [city, unit, purifier A, purifier B] again (or only what `keep` names).
    const auto followAgain = [&](const QStringList& keep) {
        for (const auto& c : QList<CityWoeIDPtr>(user->attentionCityids()))
            user->removeAttentionCityID(c);
        for (const auto& d : QList<std::shared_ptr<VXDevID>>(user->attentionVentilations()))
            user->removeAttentionVentilationID(d->devID(), d->devSN());
        for (const auto& d : QList<std::shared_ptr<VXDevID>>(user->attentionCleaners()))
            user->removeAttentionCleanerID(d->devID(), d->devSN());
        if (keep.contains("c0"))
            mainscreentest::followCity(1, QStringLiteral("北京"));
        if (keep.contains("v0"))
            mainscreentest::followUnit();
        if (keep.contains("p0"))
            mainscreentest::followPurifier(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"));
        if (keep.contains("p1"))
            mainscreentest::followPurifier(kPurifierB, kPurifierSNB, QStringLiteral("卧室净化器"));
        s.list->reloadCollapseClick();
        for (int64_t block = 0; block < 3; ++block)
            s.table(block)->reloadData();
    };
    const QStringList all{"c0", "v0", "p0", "p1"};
    struct Case {
        const char* what;
        QStringList followed;
        PlaceOrderBlockIndex shownBefore;
        QString unbind; // "v0", "p0" or "p1"
        int32_t page;   // -1: none left
        QString model;  // what the page shows
        QStringList defaults;
        bool sectionOpen;
    } cases[] = {
        {"purifier A while purifier B is shown", all, {PlaceOrderBlockPurifier, 1}, "p0", 2, kPurifierB, {"2:0"}, true},
        {"purifier A while it is shown", all, {PlaceOrderBlockPurifier, 0}, "p0", 1, kUnit, {"1:0"}, true},
        {"the unit while purifier A is shown", all, {PlaceOrderBlockPurifier, 0}, "v0", 1, kPurifier, {"2:0"}, false},
        {"purifier B while the city on page 0 is shown", all, {PlaceOrderBlockCity, 0}, "p1", 0, QStringLiteral("北京"),
         {"0:0"}, true},
        {"the last page while it is shown", {"p0"}, {PlaceOrderBlockPurifier, 0}, "p0", -1, QString(), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        followAgain(c.followed);
        s.list->SetDefaultAndScrollerInfoViewToIndex(c.shownBefore);
        s.screen()->RefreshView();
        s.settle();
        // The unbind on the device's own settings screen, as the user confirms it there.
        if (c.unbind == "v0") {
            s.list->PushSettingViewOfVentilation(core()->getVXAirVentilationByDeviceID(user->attentionVentilations().first()));
        } else {
            const auto& id = user->attentionCleaners().at(c.unbind == "p0" ? 0 : 1);
            s.list->PushSettingViewOfDevice(core()->getVXSuperCleanerByDeviceID(id));
        }
        s.finish();
        const auto settings = std::dynamic_pointer_cast<DeviceSettingView>(s.drawer->presentedViewController());
        ASSERT_TRUE(settings);
        UiDriver::tap(settings->UnbindingButton());
        s.finish();
        ASSERT_TRUE(UiDriver::tapButton(s.window->rootView(), QStringLiteral("解绑")));
        s.finish();

        EXPECT_FALSE(s.drawer->presentedViewController()) << "the settings screen is closed";
        const int64_t block = c.unbind == "v0" ? PlaceOrderBlockVentilation : PlaceOrderBlockPurifier;
        EXPECT_EQ(s.list->leftCollapseOpenFlag(int32_t(block)), c.sectionOpen);
        EXPECT_EQ(Scene::defaults(), c.defaults);
        EXPECT_EQ(s.markedRows(), c.defaults) << "the row of the page shown is the one marked";
        if (c.page < 0) {
            EXPECT_TRUE(s.screen()->cyclescrollView()->isHidden());
            continue;
        }
        EXPECT_FALSE(s.screen()->cyclescrollView()->isHidden());
        EXPECT_EQ(s.shownPage(), c.page);
        const QString model = s.screen()->city()            ? s.screen()->city()->Name()
                              : s.screen()->cleaner()       ? s.screen()->cleaner()->DeviceID()->devID()
                              : s.screen()->ventilationer() ? s.screen()->ventilationer()->DeviceID()->devID()
                                                            : QString();
        EXPECT_EQ(model, c.model);
    }

    // A device the lists do not hold (here a serial that does not match) changes nothing,
    // and its settings screen stays open.
    followAgain(all);
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 1});
    s.list->PushSettingViewOfDevice(core()->getVXSuperCleanerByDeviceID(user->attentionCleaners().at(0)));
    s.finish();
    s.list->OnRemoveCleanerIDFromApp(mainscreentest::identity(kPurifier, QStringLiteral("100199999999"), QString()));
    s.list->OnRemoveVentilationIDFromApp(mainscreentest::identity(kPurifier, kPurifierSN, QString()));
    s.finish();
    EXPECT_TRUE(shown<PurifyDeviceSettingView>(s));
    EXPECT_EQ(user->attentionCleaners().size(), 2);
    EXPECT_EQ(user->attentionVentilations().size(), 1);
    EXPECT_EQ(s.shownPage(), 3);
}
