// The Bluetooth bind screen and the manual serial screen with the registry off line (its XMPP
// client reaches no server), on the virtual clock: the not-connected alert, the name put in
// once, a refused registration that leaves no overlay behind, the Wi-Fi state question after
// a registration (answered on a network, off it, or not at all), and the manual screen's wait
// for the robot: its time-out, the robot's failure answer, and the answers that must not
// count. Also the QR scan shell's sweep.

#include "tests/setup/SetupTestSupport.h"
#include "tests/support/ChildTest.h"

#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"
#include "setup/ScanQRCodeView.h"

#include "ble/VXBleCentralManager.h"
#include "ble/bleRemoteVirtualDevice.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;
using qbtest::UiDriver;

namespace {

constexpr uint32_t kQueryWifiState = 0x0602;
constexpr uint32_t kQueryProductInfo = 0x0607;

class BindDelegate : public RegisteDeviceBLEViewDelegate, public NewVXDeviceIDAddInAppDelegate {
public:
    QStringList backs;
    QList<std::shared_ptr<VXDevID>> added;
    void RegistViewBackSuccess(bool success, const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needsetWifi) override
    {
        backs << QStringLiteral("%1 %2 %3").arg(success).arg(device ? device->uuidString() : QStringLiteral("-")).arg(needsetWifi);
    }
    void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& id) override { added << id; }
};

class ManualDelegate : public RegisteDeviceManualViewDelegate {
public:
    QList<std::shared_ptr<VXDevID>> added;
    void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& id) override { added << id; }
};

// A device identified over Bluetooth, with the registry off line.
struct BindScene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> offline = useOfflineServices();
    std::shared_ptr<qbtest::FakeBleRadioHub> hub = qbtest::FakeBleRadioHub::install();
    InProcessDevice device;
    std::shared_ptr<VXBleCentralManager> central;
    std::shared_ptr<bleRemoteVirtualDevice> link;
    Stage stage;
    std::shared_ptr<BindDelegate> delegate = std::make_shared<BindDelegate>();
    std::shared_ptr<RegisteDeviceBLEView> screen = std::make_shared<RegisteDeviceBLEView>();

    BindScene(const QJsonObject& description, const QString& name)
        : device(hub, description, name)
    {
        device.route();
        AppCoreData::sharedAppCoreData();
        central = VXBleCentralManager::initWithPowerAlert(false);
        clock.runPending();
        link = central->bleRemoteDeviceArray().value(0);
        central->connectPeripheral(link->activePeripheral());
        clock.advanceUntilIdle(1.0);
        link->BleCommuCtrl()->Queue_SendtoControllerQueryProductInfo();
        clock.advanceUntilIdle(0.5);
        const auto identity = link->remoteVirtualDev()->DeviceID();
        identity->setDevName(QStringLiteral("客厅"));
        screen->setDeviceSN(identity->devSN());
        screen->setDeviceName(identity->devName());
        screen->setCurrentBlePurify(link);
        screen->setDelegate(delegate);
    }
};

std::shared_ptr<VXCPurifyAndControllerAnd9331Info> purifierRecord(const QString& id, const QString& sn)
{
    auto record = std::make_shared<VXCPurifyAndControllerAnd9331Info>();
    record->purifyProductInfo()->setProductID(id);
    record->purifyProductInfo()->setProductSN(sn);
    return record;
}

} // namespace

TEST(RegistrationScreensUi, TheBindScreenAlertsOffLineAndLeavesNoOverlayAfterARefusal)
{
    if (qbtest::ranInFreshProcess())
        return;
    BindScene s(purifierDescription(), QStringLiteral("AIR@") + kPurifierSerial);
    ASSERT_EQ(s.link->remoteVirtualDev()->DeviceID()->devID(), kPurifierID);
    s.stage.present(s.screen);

    EXPECT_EQ(s.screen->DeviceSNLabel()->text(), kPurifierSerial);
    EXPECT_FALSE(s.screen->DeviceSNLabel()->isEnabled()) << "the serial is read-only here";
    EXPECT_EQ(s.screen->DeviceNameLabel()->text(), QStringLiteral("客厅"));
    EXPECT_TRUE(s.screen->BindingButton()->isEnabled());
    EXPECT_EQ(s.stage.alertTitle(), QStringLiteral("Not connected"));
    UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_bind_offline_en"));

    // Bind: the registration is refused (the client is not logged in): an alert, and the
    // overlay asked for before the registration never comes up.
    s.screen->GetStrFromTextfieldAndRegist();
    qbtest::settle();
    EXPECT_EQ(s.stage.alertTitle(), QStringLiteral("Binding failed"));
    s.clock.advanceUntilIdle(1.0);
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_FALSE(s.screen->BindingButton()->isEnabled());
    EXPECT_TRUE(s.delegate->added.isEmpty());
    EXPECT_FALSE(s.screen->bWaitNetStateAfterRegist());

    // The proposed name is put in only once.
    s.screen->DeviceNameLabel()->setText(QString());
    s.screen->setDeviceName(QStringLiteral("客厅"));
    s.screen->updateView();
    EXPECT_TRUE(s.screen->DeviceNameLabel()->text().isEmpty());
    EXPECT_FALSE(s.screen->BindingButton()->isEnabled());

    // The not-connected alert hands the link back without Wi-Fi.
    ASSERT_TRUE(s.stage.tapAlertButton(QStringLiteral("OK"))); // the refusal
    ASSERT_TRUE(s.stage.tapAlertButton(QStringLiteral("OK"))); // not connected
    EXPECT_EQ(s.delegate->backs, QStringList{QStringLiteral("0 %1 0").arg(kPurifierUUID)});
}

TEST(RegistrationScreensUi, AfterRegistrationTheDevicesWifiDecidesWhatFollows)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Off Wi-Fi: the alert, once; "Set up Wi-Fi" hands the link back for provisioning.
    {
        BindScene s(purifierDescription(), QStringLiteral("AIR@") + kPurifierSerial);
        s.stage.present(s.screen);
        s.stage.tapAlertButton(QStringLiteral("OK"));
        s.delegate->backs.clear();
        s.screen->CheckRemoteDeviceNetworkStateAfterRegiste(s.link);
        EXPECT_TRUE(s.screen->bWaitNetStateAfterRegist());
        s.clock.advanceUntilIdle(0.5);
        EXPECT_TRUE(s.screen->UserAlertViewShowing());
        EXPECT_EQ(s.stage.alertTitle(), QStringLiteral("Device not on Wi-Fi"));
        EXPECT_FALSE(s.screen->isWifiStateTimerRunning());
        UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_bind_nowifi_en"));
        // A later answer changes nothing.
        s.link->BleCommuCtrl()->Queue_SendtoControllerQueryWifiState();
        s.clock.advanceUntilIdle(0.5);
        EXPECT_TRUE(s.delegate->backs.isEmpty());
        ASSERT_TRUE(s.stage.tapAlertButton(QStringLiteral("Set up Wi-Fi")));
        EXPECT_EQ(s.delegate->backs, QStringList{QStringLiteral("1 %1 1").arg(kPurifierUUID)});
    }
    // On Wi-Fi: handed back at once, without the alert.
    {
        BindScene s(unitDescription(), QStringLiteral("FAS@") + kUnitSerial);
        s.stage.present(s.screen);
        s.stage.tapAlertButton(QStringLiteral("OK"));
        s.delegate->backs.clear();
        s.screen->CheckRemoteDeviceNetworkStateAfterRegiste(s.link);
        s.clock.advanceUntilIdle(0.5);
        EXPECT_FALSE(s.stage.alert());
        EXPECT_EQ(s.delegate->backs, QStringList{QStringLiteral("1 %1 0").arg(kUnitUUID)});
    }
    // No answer within 5 s: handed back as bound, without Wi-Fi.
    {
        BindScene s(purifierDescription(), QStringLiteral("AIR@") + kPurifierSerial);
        s.device.mute(kQueryWifiState);
        s.stage.present(s.screen);
        s.stage.tapAlertButton(QStringLiteral("OK"));
        s.delegate->backs.clear();
        s.screen->CheckRemoteDeviceNetworkStateAfterRegiste(s.link);
        s.clock.advanceUntilIdle(4.9);
        EXPECT_TRUE(s.delegate->backs.isEmpty());
        s.clock.advanceUntilIdle(0.2);
        EXPECT_EQ(s.delegate->backs, QStringList{QStringLiteral("1 %1 0").arg(kPurifierUUID)});
    }
}

TEST(RegistrationScreensUi, TheManualScreenWaitsForTheRobotsAnswerAboutItsSerial)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto offline = useOfflineServices();
    Stage stage;
    auto delegate = std::make_shared<ManualDelegate>();
    auto screen = std::make_shared<RegisteDeviceManualView>();
    screen->setDelegate(delegate);
    stage.present(screen);
    EXPECT_EQ(stage.alertTitle(), QStringLiteral("Not connected"));
    EXPECT_TRUE(screen->DeviceSNLabel()->isEnabled());
    EXPECT_FALSE(screen->BindingButton()->isEnabled());

    // A serial with a character other than letters and digits is refused at once.
    screen->DeviceSNLabel()->setText(QStringLiteral("1201 D4"));
    screen->DeviceNameLabel()->setText(QStringLiteral("新风"));
    screen->OnBindingBtnClicked(nullptr);
    qbtest::settle();
    EXPECT_EQ(stage.alertTitle(), QStringLiteral("Invalid serial number"));
    EXPECT_TRUE(screen->isWaitProductSNforRegist().isNull());
    stage.tapAlertButton(QStringLiteral("OK"));

    // No answer within 8 s: the no-answer alert, whose button enables Bind again.
    screen->DeviceSNLabel()->setText(kUnitSerial);
    screen->OnBindingBtnClicked(nullptr);
    EXPECT_EQ(screen->isWaitProductSNforRegist(), kUnitSerial);
    clock.advanceUntilIdle(0.35);
    EXPECT_TRUE(overlayText().isEmpty()) << "without news the overlay waits for its 0.4 s";
    clock.advanceUntilIdle(0.15);
    EXPECT_EQ(overlayText(), QStringLiteral("Looking up the serial number…"));
    EXPECT_FALSE(screen->BindingButton()->isEnabled());
    UiDriver::saveScreenshot(&stage.window, QStringLiteral("setup_manual_waiting_en"));
    clock.advanceUntilIdle(7.6);
    EXPECT_EQ(stage.alertTitle(), QStringLiteral("注册失败"));
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_TRUE(screen->isWaitProductSNforRegist().isNull());
    ASSERT_TRUE(stage.tapAlertButton(QStringLiteral("确定")));
    EXPECT_TRUE(screen->BindingButton()->isEnabled());

    // Answers that do not count leave the wait as it is: another sender, another serial (a
    // followed device's firmware refresh), a record without a device id.
    screen->OnBindingBtnClicked(nullptr);
    clock.advanceUntilIdle(0.5);
    screen->getDeviceProductInfo(purifierRecord(kUnitID, kUnitSerial), 1, kPurifierID);
    screen->getDeviceProductInfo(nullptr, 0, QStringLiteral("f00dfeed0000000000000001"));
    screen->getDeviceProductInfo(purifierRecord(kPurifierID, kPurifierSerial), 1, QStringLiteral("admin_robot"));
    screen->getDeviceProductInfo(purifierRecord(QStringLiteral("123"), kUnitSerial), 1, QStringLiteral("admin_robot"));
    qbtest::settle();
    EXPECT_EQ(screen->isWaitProductSNforRegist(), kUnitSerial);
    EXPECT_TRUE(screen->isTimeoutRunning());
    EXPECT_EQ(overlayText(), QStringLiteral("Looking up the serial number…"));

    // The robot's answer about the serial: the device is made and registered, which is refused
    // while the client is off line; nothing is added and the wait is over.
    screen->getDeviceProductInfo(purifierRecord(kUnitID, kUnitSerial.toLower()), 1, QStringLiteral("admin_robot"));
    qbtest::settle();
    EXPECT_TRUE(screen->isWaitProductSNforRegist().isNull());
    EXPECT_EQ(stage.alertTitle(), QStringLiteral("Binding failed"));
    EXPECT_EQ(stage.alert()->message(), QStringLiteral("The server did not take the device. Try again later."));
    EXPECT_FALSE(screen->isTimeoutRunning());
    EXPECT_TRUE(delegate->added.isEmpty());
    stage.tapAlertButton(QStringLiteral("OK"));

    // A failure answer of the robot ends the wait: the server knows no such serial.
    screen->OnBindingBtnClicked(nullptr);
    clock.advanceUntilIdle(0.5);
    screen->getDeviceProductInfo(nullptr, 0, QStringLiteral("admin_robot"));
    qbtest::settle();
    EXPECT_EQ(stage.alert()->message(), QStringLiteral("The server knows no device with this serial number."));
    EXPECT_TRUE(screen->isWaitProductSNforRegist().isNull());
    clock.advanceUntilIdle(9.0);
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_EQ(stage.alert()->message(), QStringLiteral("The server knows no device with this serial number."))
        << "no time-out follows";
}

TEST(RegistrationScreensUi, TheScanLineSweepsWhileTheScreenIsShown)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    Stage stage;
    struct Delegate : ScanQRCodeDelegate {
        QStringList calls;
        void InputSnManual() override { calls << "manual"; }
        void ScanQRCancel() override { calls << "cancel"; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto screen = std::make_shared<ScanQRCodeView>();
    screen->setDelegate(delegate);
    stage.present(screen);
    ASSERT_TRUE(screen->isSweeping());
    const int start = screen->num();
    clock.advance(ScanQRCodeView::kTickSeconds * (45 - start) + 0.001);
    EXPECT_EQ(screen->num(), 45);
    EXPECT_EQ(screen->scanLine()->frame(), QRectF(5, 100, 190, 2));
    UiDriver::saveScreenshot(&stage.window, QStringLiteral("setup_scan_en"));
    clock.advance(ScanQRCodeView::kTickSeconds * 45);
    EXPECT_EQ(screen->num(), 90);
    EXPECT_TRUE(screen->upOrdown());
    EXPECT_EQ(screen->scanLine()->frame(), QRectF(5, 190, 190, 2));
    clock.advance(ScanQRCodeView::kTickSeconds * 5);
    EXPECT_EQ(screen->num(), 85);

    UiDriver::tap(screen->ManualButton());
    UiDriver::tap(screen->BackButton());
    EXPECT_EQ(delegate->calls, (QStringList{"manual", "cancel"}));

    // Going away stops the sweep.
    stage.host->dismissViewControllerAnimated(false);
    UiDriver::finishAnimations();
    EXPECT_FALSE(screen->isSweeping());
    const int stopped = screen->num();
    clock.advance(1.0);
    EXPECT_EQ(screen->num(), stopped);
}
