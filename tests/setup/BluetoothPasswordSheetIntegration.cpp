// The Bluetooth password sheet against the devkit's peripheral simulator (qb-blesim), opened
// from the purifier's settings screen over the simulated radio, in real time: setting the
// factory password "731925" gives the no-password warning; a real password is stored in the
// saved identity but not in the watch's copy; a wrong old password on Modify is refused with
// the Modify message; an answer that comes after the 5 s time-out (the simulator stopped for
// a while) still shows its alert and stores the new password.
#include "tests/setup/SettingsTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/BleSimProcess.h"
#include "tests/support/FakePositionSource.h"

#include "setup/PurifyDeviceSettingView.h"
#include "setup/VXBluetoothSettingView.h"

#include "ble/bleRemoteVirtualDevice.h"
#include "core/AppGroupDataWormhole.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/bluetooth/BlePeripheral.h"
#include "platform/foundation/AppGroupMessageChannel.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

// Identifier of the simulated peripheral; it is both the device id in the simulator's
// configuration and the BLE UUID put on the saved identity, so the app's link and the simulator
// name the same device.
const QString kPeripheral = QStringLiteral("6D1F3A92-4B7E-4C05-9E2A-71C3B8D4F016");

// Expectations compare against whatever the current localization returns for a key, so the test
// does not hard-code any alert text.
QString key(const char* name)
{
    return TZLocalizedString(QString::fromLatin1(name));
}

// Members are built in declaration order, so the simulator is running and the position hub
// installed before the screen exists and before the constructor body saves the identity and
// presents the screen.
struct Rig {
    // One powered-on radio with a single device whose serial, id and device id in productInfo
    // match the purifier constants the saved identity uses.
    qbtest::BleSimProcess sim{QJsonObject{
        {"radio", "poweredOn"},
        {"devices", QJsonArray{QJsonObject{{"serial", kPurifierSN},
                                           {"id", kPeripheral},
                                           {"productInfo", QJsonObject{{"deviceId", kPurifierID}, {"fwVer", 102}}}}}}}};
    std::shared_ptr<qbtest::FakePositionSourceHub> positions = qbtest::FakePositionSourceHub::install();
    std::shared_ptr<PurifyDeviceSettingView> screen = std::make_shared<PurifyDeviceSettingView>();
    std::unique_ptr<Window> window;

    Rig()
    {
        // The API base URL is a loopback address, so any request the screen makes stays on this
        // machine.
        Settings::write(QStringLiteral("xmpp/host"), QString());
        Settings::write(QStringLiteral("api/baseURL"), QStringLiteral("https://127.0.0.1:9/"));
        // The identity is registered before the lookup below, which fetches the cleaner by
        // kPurifierID from AppCoreData for the screen.
        auto saved = identity(kPurifierID, kPurifierSN, QStringLiteral("Bedroom"));
        saved->setDevBleUUID(kPeripheral);
        AppUser::sharedAppUser()->addAttentionCleanerID(saved);
        screen->setPurifyDev(AppCoreData::sharedAppCoreData()->allCleaners().value(kPurifierID));
        window = std::make_unique<Window>();
        window->present(screen);
    }
    UIView* top() { return window->window.rootView(); }
    std::shared_ptr<VXBluetoothSettingView> sheet() const { return screen->bleSettingView(); }
    // Empty while there is no sheet or no alert yet; the waits below treat a non-empty title as
    // "an answer arrived".
    QString alertTitle() const { return sheet() && sheet()->lastAlert() ? sheet()->lastAlert()->mTitle : QString(); }
    QString alertMessage() const { return sheet() && sheet()->lastAlert() ? sheet()->lastAlert()->mMessage : QString(); }

    // Presses the Bluetooth button until the link is connected and the sheet opens.
    bool openSheet()
    {
        // Polls for up to 20 s: each round closes any alert the screen is showing so the tap
        // reaches the button, taps Bluetooth, pauses, then checks whether the sheet opened.
        return waitUntil([&] {
            if (sheet())
                return true;
            if (screen->lastAlert() && screen->lastAlert()->isAlertViewShowing())
                screen->lastAlert()->closeAlertViewAnimated(false);
            UiDriver::tap(screen->BLESettingButton());
            // A fixed 300 ms pause, because this predicate never becomes true.
            qbtest::waitUntil([] { return false; }, 300);
            return bool(sheet());
        }, 20000);
    }
    void type(UITextField* field, const QString& text)
    {
        // Clearing first and then inserting leaves the field holding exactly the given text.
        field->setText(QString());
        field->insertText(text);
        qbtest::settle();
    }
    // Acknowledges a success alert; the sheet closes 0.4 s later.
    bool acknowledgeAndClose()
    {
        UiDriver::finishAnimations();
        // Returns false when no confirm button is on screen, for example when no alert was shown.
        if (!UiDriver::tapButton(top(), key("RegistView_ConfirmBtn")))
            return false;
        return waitUntil([&] { return !sheet(); }, 3000);
    }
    bool setPassword(const QString& password)
    {
        if (!openSheet())
            return false;
        UiDriver::tap(sheet()->BLEPWDMenu_SetPwdButton());
        UiDriver::finishAnimations();
        type(sheet()->BLEPWDSetPasswordTextfield(), password);
        UiDriver::tap(sheet()->BLEPWDSetPasswordButton());
        // Succeeds on any alert, success or warning alike; callers check which title they got.
        return waitUntil([&] { return !alertTitle().isEmpty(); }, 10000);
    }
};

} // namespace

TEST(BluetoothPasswordSheetIntegration, SetModifyAndALateAnswerAgainstTheSimulator)
{
    // When this returns true the body is skipped and the test returns at once.
    if (qbtest::ranInFreshProcess())
        return;
    Rig rig;
    // On failure the simulator's log is printed to show what the radio side saw.
    ASSERT_TRUE(rig.sim.isRunning()) << rig.sim.log().toStdString();

    // ---- the factory password means no password ----
    ASSERT_TRUE(rig.setPassword(QStringLiteral("731925"))) << rig.sim.log().toStdString();
    EXPECT_EQ(rig.alertTitle(), key("SettingView_BLE_SetPasswordNULL"));
    EXPECT_EQ(rig.alertMessage(), Localization::format(key("SettingView_BLE_SetDefaultPasswordWarning%@%@"),
                                                       QStringLiteral("731925"), QStringLiteral("731925")));
    // The factory password counts as none, so Set stays offered.
    EXPECT_TRUE(rig.sheet()->BLEPWDMenu_SetPwdButton()->isEnabled());
    // Asserted because the next step must open a fresh sheet.
    ASSERT_TRUE(rig.acknowledgeAndClose());

    // ---- a real password: stored in the saved identity, not in the watch's copy ----
    ASSERT_TRUE(rig.setPassword(QStringLiteral("482915")));
    EXPECT_EQ(rig.alertTitle(), key("SettingView_BLE_Success"));
    // value(0) is the first attention cleaner, the one Rig saved.
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("482915"));
    ASSERT_TRUE(rig.acknowledgeAndClose());
    {
        AppGroupMessageChannel channel(QString::fromLatin1(AppGroupDataWormhole::ApplicationGroupIdentifier),
                                       QString::fromLatin1(AppGroupDataWormhole::MessageDirectory));
        // Waits up to 5 s for the device list to appear on the app-group channel.
        ASSERT_TRUE(waitUntil([&] {
            return !channel.messageWithIdentifier(QString::fromLatin1(AppGroupDataWormhole::UserPurifyIDArray)).toList().isEmpty();
        }, 5000));
        const QVariantList watch = channel.messageWithIdentifier(QString::fromLatin1(AppGroupDataWormhole::UserPurifyIDArray)).toList();
        // Only the VXDevID class is allowed when unarchiving the watch's first entry.
        const auto copy = KeyedUnarchiver::unarchive<VXDevID>(watch.value(0).toByteArray(), {VXDevID::kClassName});
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->devID(), kPurifierID);
        EXPECT_TRUE(copy->blePassword().isEmpty());
        // Checks the raw archived bytes too, so the password appears nowhere in the watch's copy,
        // not just in the blePassword field.
        EXPECT_FALSE(watch.value(0).toByteArray().contains("482915"));
    }

    // ---- Modify with a wrong old password ----
    ASSERT_TRUE(rig.openSheet());
    auto sheet = rig.sheet();
    // The device now has a password, so Set is no longer offered.
    EXPECT_FALSE(sheet->BLEPWDMenu_SetPwdButton()->isEnabled());
    UiDriver::tap(sheet->BLEPWDMenu_ChangePwdButton());
    UiDriver::finishAnimations();
    rig.type(sheet->BLEPWDChangePwdOrgTextfield(), QStringLiteral("111111"));
    rig.type(sheet->BLEPWDChangePwdNewTextfield(), QStringLiteral("222222"));
    UiDriver::tap(sheet->BLEPWDChangeButton());
    ASSERT_TRUE(waitUntil([&] { return !rig.alertTitle().isEmpty(); }, 10000));
    EXPECT_EQ(rig.alertTitle(), key("SettingView_BLE_IncorrentPassword"));
    EXPECT_EQ(rig.alertMessage(), key("SettingView_BLE_IncorrentPasswordMsg2"));
    // After the refusal, focus returns to the old-password field so the user can retype it.
    EXPECT_TRUE(sheet->BLEPWDChangePwdOrgTextfield()->isFirstResponder());
    // A refused Modify leaves the stored password as it was.
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("482915"));
    UiDriver::finishAnimations();
    ASSERT_TRUE(UiDriver::tapButton(rig.top(), key("RegistView_ConfirmBtn")));
    UiDriver::finishAnimations();

    // ---- the right one, answered only after the time-out ----
    rig.type(sheet->BLEPWDChangePwdOrgTextfield(), QStringLiteral("482915"));
    rig.type(sheet->BLEPWDChangePwdNewTextfield(), QStringLiteral("135790"));
    // Kept so the wait at 174 can detect a new alert by pointer change; a title check would not
    // do, since the refusal alert's title is still there.
    const auto lastAlert = sheet->lastAlert();
    // With the simulator paused, no answer can come before the 5 s time-out.
    rig.sim.pause();
    UiDriver::tap(sheet->BLEPWDChangeButton());
    EXPECT_TRUE(waitUntil([&] { return sheet->activityOverlay().overlayText() == key("SettingView_BLE_SetTimeout"); }, 8000));
    rig.sim.resume();
    // After resume the delayed answer arrives and produces an alert different from the one
    // remembered at 169.
    ASSERT_TRUE(waitUntil([&] { return sheet->lastAlert() != lastAlert; }, 10000)) << rig.sim.log().toStdString();
    EXPECT_EQ(rig.alertTitle(), key("SettingView_BLE_ModifySuccess"));
    // The late answer updates both the screen's device identity and the saved attention cleaner.
    EXPECT_EQ(rig.screen->purifyDev()->DeviceID()->blePassword(), QStringLiteral("135790"));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("135790"));
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(rig.top(), QStringLiteral("setup-password-sheet-late-answer"));
}
