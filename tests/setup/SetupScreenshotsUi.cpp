// Pictures of the set-up screens in English and in simplified Chinese, for a person to look
// at: each language is a child process (the language is chosen once per process).

#include "tests/setup/SetupTestSupport.h"

#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"
#include "setup/ScanQRCodeView.h"
#include "setup/VXDeviceBleListViewController.h"
#include "setup/VXWifiSettingViewController.h"

#include "ble/VXBleCentralManager.h"
#include "core/QNTimer.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/Localization.h"

#include "tests/support/ChildTest.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;
using qbtest::UiDriver;

namespace {

// One object serves as the delegate of the nearby list, the bind screen and the Wi-Fi screen;
// every callback does nothing except the list's refresh request.
class Delegates : public VXDeviceBleListViewDelegate, public RegisteDeviceBLEViewDelegate, public WifiSettingViewDelegate {
public:
    void VXDeviceBleListViewWillBackKeepBLEConnect(bool) override {}
    // Two virtual seconds after a refresh request, hands the list the current Bluetooth device
    // list from AppCoreData. The weak pointer lets a list destroyed before the timer fires be
    // skipped rather than kept alive.
    void VXDeviceBleListNeedRefreshInView(const std::shared_ptr<VXDeviceBleListViewController>& list) override
    {
        std::weak_ptr<VXDeviceBleListViewController> weak = list;
        QNTimer::delayTimingSecond(2.0, [weak] {
            if (auto l = weak.lock())
                l->setVXPurifyListArray(AppCoreData::sharedAppCoreData()->getVXBleDeviceListArray());
        });
    }
    void BLEListNeedUpdataInVew(const std::shared_ptr<VXDeviceBleListViewController>&) override {}
    void switchToManualRegisteOf() override {}
    void RegistViewBackSuccess(bool, const std::shared_ptr<bleRemoteVirtualDevice>&, bool) override {}
    void WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>&) override {}
};

QString language()
{
    // Gives "zh" for any first preferred language starting with "zh", so "zh-Hans" becomes "zh";
    // anything else, or an empty list, gives "en".
    return Localization::preferredLanguages().value(0).startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
}

void shoot(Stage& stage, const QString& name)
{
    // Names a file such as "setup_gallery_list_zh", matching the .png names the parent test looks
    // for in the screenshot directory.
    UiDriver::saveScreenshot(&stage.window, QStringLiteral("setup_gallery_%1_%2").arg(name, language()));
}

} // namespace

// The DISABLED_ prefix keeps gtest from running this in a normal pass; the test below starts it in
// a child process for each language.
TEST(SetupScreenshotsUi, DISABLED_Gallery)
{
    // Timers fire only when this clock is advanced, so each wait below is a chosen amount of
    // virtual time.
    VirtualClock clock;
    const auto offline = useOfflineServices();
    const auto hub = qbtest::FakeBleRadioHub::install();
    // The purifier is advertised with "AIR@" and the unit with "FAS@", so the list and the link
    // search below can tell them apart by name.
    InProcessDevice purifier(hub, purifierDescription(QStringLiteral("246810")), QStringLiteral("AIR@") + kPurifierSerial);
    InProcessDevice unit(hub, unitDescription(), QStringLiteral("FAS@") + kUnitSerial);
    // Replaces the hub's single write handler with one that offers each write to both devices;
    // each device ignores writes meant for another peripheral.
    InProcessDevice::routeAll(hub, {&purifier, &unit});
    auto followed = std::make_shared<VXDevID>();
    followed->setDevID(kUnitID);
    followed->setDevSN(kUnitSerial);
    followed->setDevName(QStringLiteral("书房新风"));
    // Following the unit makes its serial part of the followed devices the nearby list checks
    // names against.
    AppUser::sharedAppUser()->addAttentionVentilationID(followed);
    const auto delegates = std::make_shared<Delegates>();

    // The nearby list, then its password panel.
    {
        Stage stage;
        auto list = std::make_shared<VXDeviceBleListViewController>();
        list->setDelegate(delegates);
        stage.present(list);
        // 2.5 seconds covers the 2.0 second refresh delay in Delegates, so the list is filled
        // before it is counted.
        clock.advanceUntilIdle(2.5);
        ASSERT_EQ(list->VXPurifyListArray().size(), 2);
        shoot(stage, QStringLiteral("list"));
        // Tapping the purifier's row, whichever of the two rows the scan put first, is what should
        // bring up the password panel.
        const int row = list->VXPurifyListArray().first().BluetoothName().startsWith(QLatin1String("AIR")) ? 0 : 1;
        UITableView* table = list->DetectorListTable();
        UiDriver::tap(table, table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)).center());
        clock.advanceUntilIdle(1.6);
        UiDriver::finishAnimations();
        ASSERT_TRUE(list->isPasswordViewAddIn());
        // Four of the field's six digits, so the panel is shown part-filled.
        list->BLEPasswordTextfield()->insertText(QStringLiteral("2468"));
        qbtest::settle();
        shoot(stage, QStringLiteral("password"));
        list->OnBLEPasswordViewTouchDown(nullptr);
        UiDriver::finishAnimations();
        stage.host->dismissViewControllerAnimated(false);
        UiDriver::finishAnimations();
    }

    // A link to the purifier for the other screens.
    const auto central = VXBleCentralManager::initWithPowerAlert(false);
    // Lets the central's pending start-up work run before its device array is read.
    clock.runPending();
    std::shared_ptr<bleRemoteVirtualDevice> link;
    // Takes the peripheral advertised with "FAS@", the unit, whose description carries the
    // password "482915" confirmed below.
    for (const auto& l : central->bleRemoteDeviceArray())
        if (l->nameString().startsWith(QLatin1String("FAS@")))
            link = l;
    ASSERT_TRUE(link);
    central->connectPeripheral(link->activePeripheral());
    clock.advanceUntilIdle(1.0);
    // Each step gets virtual time so the simulated device answers before the next one is sent.
    link->BleCommuCtrl()->ConfirmBLEProtocolPassword(QStringLiteral("482915"));
    clock.advanceUntilIdle(0.5);
    link->BleCommuCtrl()->Queue_SendtoControllerQueryProductInfo();
    clock.advanceUntilIdle(0.5);
    // The bind screen reads the serial and this name from the link's device ID.
    link->remoteVirtualDev()->DeviceID()->setDevName(QStringLiteral("书房新风"));

    // The bind screen (its not-connected alert closed) and the manual screen.
    {
        Stage stage;
        auto bind = std::make_shared<RegisteDeviceBLEView>();
        bind->setDeviceSN(link->remoteVirtualDev()->DeviceID()->devSN());
        bind->setDeviceName(link->remoteVirtualDev()->DeviceID()->devName());
        bind->setCurrentBlePurify(link);
        bind->setDelegate(delegates);
        stage.present(bind);
        qbtest::settle();
        // Closes the alert by its localized confirm title; if no such alert is showing, the call
        // just returns false.
        stage.tapAlertButton(TZLocalizedString(QStringLiteral("RegistView_ConfirmBtn")));
        shoot(stage, QStringLiteral("bind"));
        stage.host->dismissViewControllerAnimated(false);
        UiDriver::finishAnimations();

        auto manual = std::make_shared<RegisteDeviceManualView>();
        stage.present(manual);
        qbtest::settle();
        UiDriver::finishAnimations();
        // Fills the labels directly, then updateView so the screen redraws with them.
        manual->DeviceSNLabel()->setText(kPurifierSerial);
        manual->DeviceNameLabel()->setText(QStringLiteral("客厅"));
        manual->updateView();
        qbtest::settle();
        shoot(stage, QStringLiteral("manual"));
        stage.host->dismissViewControllerAnimated(false);
        UiDriver::finishAnimations();
    }

    // Wi-Fi provisioning with the home network's row open, and the QR scan shell.
    {
        Stage stage;
        auto wifi = std::make_shared<VXWifiSettingViewController>();
        wifi->setOwner(delegates);
        wifi->setBleDevice(link);
        stage.present(wifi);
        // 5.5 seconds lets the network list come back; the unit describes exactly one network,
        // hence the size check.
        clock.advanceUntilIdle(5.5);
        UiDriver::finishAnimations();
        ASSERT_EQ(wifi->WifiListTable()->dataArray().size(), 1);
        // Opens the first row so the picture shows its expanded part.
        UiDriver::tap(wifi->WifiListTable()->CollapseClickForWifiCellForIndex(0)->TitleButton());
        UiDriver::finishAnimations();
        shoot(stage, QStringLiteral("wifi"));
        stage.host->dismissViewControllerAnimated(false);
        UiDriver::finishAnimations();

        auto scan = std::make_shared<ScanQRCodeView>();
        stage.present(scan);
        clock.advance(0.6);
        shoot(stage, QStringLiteral("scan"));
        stage.host->dismissViewControllerAnimated(false);
        UiDriver::finishAnimations();
    }
}

TEST(SetupScreenshotsUi, TheScreensInEnglishAndChinese)
{
    // A fresh child process returns here, so only the parent launches children.
    if (qbtest::ranInFreshProcess())
        return;
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        SCOPED_TRACE(lang.toStdString());
        qbtest::ChildTestOptions options;
        // The child picks its language from this variable; "zh-Hans" ends up as the "zh" file
        // suffix through language().
        options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), lang);
        // Merged errors put the child's stderr into the output shown when its exit code is not
        // zero.
        options.mergeErrors = true;
        const auto child = qbtest::runChildTest(QStringLiteral("SetupScreenshotsUi.DISABLED_Gallery"), options);
        EXPECT_TRUE(child.finished);
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        const QString suffix = lang == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("zh");
        // These six names must match the names passed to shoot in the gallery test.
        for (const char* name : {"list", "password", "bind", "manual", "wifi", "scan"})
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/setup_gallery_%2_%3.png")
                                              .arg(qbtest::screenshotDir(), QString::fromLatin1(name), suffix)))
                << name;
    }
}
