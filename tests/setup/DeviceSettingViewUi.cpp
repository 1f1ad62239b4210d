// The device settings screens on the virtual clock with an in-process Bluetooth radio and no
// servers: the hidden serial-line taps, the poll's first ticks, the Wi-Fi line texts, the
// password answers and the password prompt, the lookup errors of the setting buttons, the
// input rules, rename, unbind while logged out (kept for the next login), the ventilation
// screen's own delegate, the location search 2 s after opening, and the setting lines' colour
// after a click whose press and release come in one pass.
#include "tests/setup/SettingsScreenScene.h"

#include "setup/VXWifiSettingViewController.h"

#include "core/AppViewsManager.h"
#include "core/QNCompatibleAlert.h"
#include "registry/AppDeviceRegister.h"

#include "platform/ui/UIPasteboard.h"

#include <gtest/gtest.h>
#include "tests/support/ChildTest.h"

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;

TEST(DeviceSettingViewUi, FourQuickTapsRevealTheDeviceIdThenTheAccountThenTheSerial)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.settle();
    EXPECT_EQ(s.screen->DeviceSNLabel()->text(), kPurifierSN);
    EXPECT_EQ(s.screen->DeviceNameLabel()->text(), QStringLiteral("Bedroom"));
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-settings-purifier"));

    // Rules the steps trace: taps less than 1 s apart count up, and a pause of 1 s or more
    // restarts at 1; the fourth counted tap shows the device ID, the next tap the account whatever
    // the pause, and the one after that the serial again. Trace: 1.5 (1), 0.4 (2), 0.4 (3), 1.0
    // (restart, 1), 0.9 (2), 0.9 (3), 0.9 (4, the ID).
    struct Step {
        double pause; // seconds since the previous tap
        const char* title;
        QString value;
    } steps[] = {
        {1.5, "SettingView_DeviceSN", kPurifierSN}, // a new run: count 1
        {0.4, "SettingView_DeviceSN", kPurifierSN},
        {0.4, "SettingView_DeviceSN", kPurifierSN},
        {1.0, "SettingView_DeviceSN", kPurifierSN}, // a pause of 1 s restarts the count
        {0.9, "SettingView_DeviceSN", kPurifierSN},
        {0.9, "SettingView_DeviceSN", kPurifierSN},
        {0.9, "SettingView_DeviceID", kPurifierID}, // the fourth quick tap
        {5.0, "App JID", kAccount},                 // any tap, however late
        {0.1, "SettingView_DeviceSN", kPurifierSN}, // any tap
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(QStringLiteral("tap %1").arg(++n).toStdString());
        s.clock.advance(step.pause);
        UiDriver::tap(s.screen->DeviceSNLabel());
        // Only the account title is shown as the literal App JID; every other title is looked up
        // through key.
        const QString title = QString::fromLatin1(step.title) == QLatin1String("App JID") ? QStringLiteral("App JID")
                                                                                           : key(step.title);
        EXPECT_EQ(s.screen->DeviceSNTitleLabel()->text(), title);
        EXPECT_EQ(s.screen->DeviceSNLabel()->text(), step.value);
    }

    // What the line shows survives a refresh; a long press copies what it shows.
    for (int i = 0; i < 4; ++i) {
        // From the serial view, four taps 0.3 s apart count up to four again, so the line shows
        // the device ID.
        s.clock.advance(0.3);
        UiDriver::tap(s.screen->DeviceSNLabel());
    }
    ASSERT_EQ(s.screen->snlabelshowmsg(), DeviceSettingView::ShowsDeviceID);
    // updateView must keep the chosen mode: after the refresh the line still shows the ID, and
    // copy puts that shown text on the clipboard.
    s.screen->updateView();
    s.settle();
    EXPECT_EQ(s.screen->DeviceSNLabel()->text(), kPurifierID);
    s.screen->DeviceSNLabel()->copy(nullptr);
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), kPurifierID);
}

TEST(DeviceSettingViewUi, TheFirstTicksTakeTheLinkBeforeAskingForTheWifiState)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    // The new central has not reported yet: the tick at opening finds Bluetooth off and
    // looks for no link; the refresh queued before it writes the lines.
    EXPECT_FALSE(s.screen->bleLink());
    // isFirstConnectBle stays true until a tick actually takes a link over.
    EXPECT_TRUE(s.screen->isFirstConnectBle());
    EXPECT_EQ(s.wifiLine(), key("SettingView_Wifi_Waitting"));
    EXPECT_EQ(s.bleLine(), key("SettingView_BLEHaveNoPw"));
    s.settle();
    EXPECT_TRUE(BlePoweredOnFlag);
    // A tick while the phone's Bluetooth is off says so on both lines.
    BlePoweredOnFlag = false;
    // BlePoweredOnFlag is a global flag the tick reads; it is restored right after so the later
    // ticks see Bluetooth on.
    s.screen->QueryDeviceNetworkStatePro();
    EXPECT_EQ(s.wifiLine(), key("SettingView_PhoneBLEOff"));
    EXPECT_EQ(s.bleLine(), key("SettingView_PhoneBLEOff"));
    BlePoweredOnFlag = true;

    // In the background the ticks do nothing.
    AppViewsManager::sharedAppViewsManager()->OnAppDidEnterBackground();
    // poll runs a tick; while the app is in the background it leaves the link untouched.
    s.poll();
    EXPECT_FALSE(s.screen->bleLink());
    AppViewsManager::sharedAppViewsManager()->OnAppWillEnterForeground();
    // The next tick finds the link and only takes it over.
    s.poll();
    ASSERT_TRUE(s.screen->bleLink());
    EXPECT_FALSE(s.screen->isFirstConnectBle());
    // The screen becomes the link's message delegate, so the link's reports reach it.
    EXPECT_EQ(s.screen->bleLink()->delegateMsg().get(), static_cast<bleRemoteDeviceMesageDelegate*>(s.screen.get()));
    s.clock.advance(1.0); // the connection comes up, the link confirms its password
    // The fake device records the command the link sent with the stored password.
    EXPECT_TRUE(s.device.commands.contains(QStringLiteral("060A 731925")));
    // The tick after that asks for the Wi-Fi state.
    s.poll();
    // One request per tick: the Wi-Fi query goes out only on the tick after the takeover, and
    // shows in the device's log a second later.
    s.clock.advance(1.0);
    EXPECT_TRUE(s.device.commands.contains(QStringLiteral("0602")));
}

TEST(DeviceSettingViewUi, TheWifiLineFollowsTheReportsAndWaitsAfterProvisioning)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.settle();
    // Both peripherals are linked so each can deliver reports; the screen must take only its own
    // device's.
    ASSERT_TRUE(s.link(kHere) && s.link(kStranger));
    // The cases run in order on one screen and build on each other: a report from the other
    // peripheral leaves the line as it was; a peripheral id in lower case still counts as this
    // device's; after Connecting, a failure names the network tried once, and the next one shows
    // no Wi-Fi; losing the network after a success goes straight to no Wi-Fi.
    struct Case {
        const char* name;
        QString peripheral;
        int16_t state;
        int16_t internet;
        const char* ssid;
        QString line;
    } cases[] = {
        {"connected", kHere, 1, 1, "Home", keyFormat("SettingView_Wifi_HadConnected%@", QStringLiteral("Home"))},
        {"no internet", kHere, 1, 0, "Home", keyFormat("SettingView_Wifi_%@NoInternet", QStringLiteral("Home"))},
        {"another device's report", kStranger, 0, 0, "", keyFormat("SettingView_Wifi_%@NoInternet", QStringLiteral("Home"))},
        {"connecting", kHere.toLower(), 2, 0, "Office", keyFormat("SettingView_Wifi_Connecting%@", QStringLiteral("Office"))},
        {"the failure, once", kHere, 0, 0, "", keyFormat("SettingView_Wifi_ConnectFaild%@", QStringLiteral("Office"))},
        {"then no Wi-Fi", kHere, 0, 0, "", key("SettingView_Wifi_NoWifi")},
        {"connected again", kHere, 1, 1, "Office", keyFormat("SettingView_Wifi_HadConnected%@", QStringLiteral("Office"))},
        {"lost after success", kHere, 0, 0, "", key("SettingView_Wifi_NoWifi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // report builds a network-state report for the given peripheral from the Wi-Fi state, the
        // internet flag and the SSID.
        s.screen->bleRemoteDeviceNetworkStateChange(s.report(c.peripheral, c.state, c.internet, QString::fromUtf8(c.ssid)));
        s.settle();
        EXPECT_EQ(s.wifiLine(), c.line);
    }
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-settings-wifi-line"));

    // Closing provisioning: the line waits 3 s whatever the device reports, then follows again.
    s.screen->WifiSettingViewWillClose(s.report(kHere, 1, 1, QStringLiteral("Home")));
    s.settle();
    EXPECT_EQ(s.wifiLine(), key("SettingView_Wifi_Waitting"));
    // Closing provisioning also forgets the purifier's current SSID.
    EXPECT_EQ(s.purifier->CurrentSSID(), nullptr);
    s.screen->bleRemoteDeviceNetworkStateChange(s.report(kHere, 1, 1, QStringLiteral("Home")));
    s.settle();
    EXPECT_EQ(s.wifiLine(), key("SettingView_Wifi_Waitting"));
    // Trace of the 3 s hold: at 2.9 s a connected report still leaves the waiting line; at 3.1 s
    // the hold has ended, and the same report shows the network again.
    s.clock.advance(2.9);
    s.screen->bleRemoteDeviceNetworkStateChange(s.report(kHere, 1, 1, QStringLiteral("Home")));
    s.settle();
    EXPECT_EQ(s.wifiLine(), key("SettingView_Wifi_Waitting"));
    s.clock.advance(0.2);
    EXPECT_FALSE(s.screen->pauseQueryNetworkState());
    s.screen->bleRemoteDeviceNetworkStateChange(s.report(kHere, 1, 1, QStringLiteral("Home")));
    s.settle();
    EXPECT_EQ(s.wifiLine(), keyFormat("SettingView_Wifi_HadConnected%@", QStringLiteral("Home")));
}

TEST(DeviceSettingViewUi, PasswordAnswersSetTheLinesTheStoredPasswordAndThePasswordMode)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.settle();
    // The cases share one screen and run in order. An answer of 0 stores the password sent; 1
    // keeps the stored one and turns password mode on; 2 stores 731925 instead of the password
    // sent; any other status shows the no-password line and leaves the stored 731925 from the case
    // before.
    struct Case {
        const char* name;
        QString password;
        int32_t result;
        const char* bleLine;
        QString stored;
        bool passwordMode;
    } cases[] = {
        {"accepted, has a password", QStringLiteral("482915"), 0, "SettingView_BLEHadsetPw", QStringLiteral("482915"), false},
        {"rejected", QStringLiteral("482915"), 1, "SettingView_BLEHasPwMsgBle", QStringLiteral("482915"), true},
        {"accepted, has none: the default is stored", QStringLiteral("135790"), 2, "SettingView_BLEHaveNoPw",
         QStringLiteral("731925"), false},
        {"another status", QStringLiteral("000000"), 7, "SettingView_BLEHaveNoPw", QStringLiteral("731925"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.screen->bleRemoteDeviceProtocolPasword(c.password, c.result);
        s.settle();
        EXPECT_EQ(s.bleLine(), key(c.bleLine));
        EXPECT_EQ(s.purifier->DeviceID()->blePassword(), c.stored);
        // Each answer is checked on both the purifier's own record and the followed record in
        // AppUser, which must hold the same password.
        EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), c.stored);
        EXPECT_EQ(s.screen->needInputBLEPassword(), c.passwordMode);
        EXPECT_EQ(s.screen->isLocalBlePasswordWrong(), c.passwordMode);
        // In these cases password mode, the wrong-local-password flag and the poll pause change
        // together.
        EXPECT_EQ(s.screen->pauseQueryNetworkState(), c.passwordMode);
        if (c.passwordMode) {
            EXPECT_EQ(s.wifiLine(), key("SettingView_BLEHasPwMsgWifi"));
            UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-settings-password-wrong"));
        }
    }

    // In password mode both setting buttons open the prompt instead.
    s.screen->bleRemoteDeviceProtocolPasword(QStringLiteral("731925"), 1);
    // Password mode again for the prompt checks; the Wi-Fi button then records which button asked,
    // and OK starts disabled while the field is empty.
    s.settle();
    UiDriver::tap(s.screen->WifiSettingButton());
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.screen->InputBLEPasswordView()->isHidden());
    EXPECT_EQ(s.screen->passwordFieldFor(), DeviceSettingView::PasswordForWifi);
    EXPECT_FALSE(s.screen->BLEPasswordConfirmButton()->isEnabled());
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-settings-password-prompt"));
    // Letters and a seventh digit change nothing; six digits enable OK.
    UITextField* field = s.screen->BLEPasswordTextfield();
    // Each rule calls the text field delegate directly with an insertion at the end of `before`; a
    // full-width digit counts as no digit, and a seventh digit is refused.
    struct Rule {
        QString before;
        QString typed;
        bool accepted;
        QString after; // what the field holds once a refused edit was undone
    } rules[] = {
        {QStringLiteral("12"), QStringLiteral("a"), false, QStringLiteral("12")},
        {QStringLiteral("12"), QStringLiteral("３"), false, QStringLiteral("12")},
        {QStringLiteral("123456"), QStringLiteral("7"), false, QStringLiteral("123456")},
        {QStringLiteral("12"), QStringLiteral("3"), true, QStringLiteral("123")},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.typed.toStdString());
        field->setText(r.before);
        const bool accepted = s.screen->textFieldShouldChangeCharactersInRangeReplacementString(
            field, NSRange{r.before.size(), 0}, r.typed);
        EXPECT_EQ(accepted, r.accepted);
        s.settle();
        if (!accepted) {
            EXPECT_EQ(field->text(), r.after);
        }
    }
    // Typing through insertText follows the same rules: 12345 keeps OK off, 6 turns it on, and 7
    // is refused, leaving 123456.
    field->setText(QString());
    field->insertText(QStringLiteral("12345"));
    s.settle();
    EXPECT_FALSE(s.screen->BLEPasswordConfirmButton()->isEnabled());
    field->insertText(QStringLiteral("6"));
    field->insertText(QStringLiteral("7"));
    s.settle();
    EXPECT_EQ(field->text(), QStringLiteral("123456"));
    EXPECT_TRUE(s.screen->BLEPasswordConfirmButton()->isEnabled());
    // A touch outside closes it without resuming the poll.
    UiDriver::tap(s.screen->InputBLEPasswordView(), QPointF(20, 300));
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.screen->InputBLEPasswordView()->isHidden());
    EXPECT_EQ(s.screen->passwordFieldFor(), DeviceSettingView::PasswordForNone);
    EXPECT_TRUE(s.screen->pauseQueryNetworkState());
}

TEST(DeviceSettingViewUi, ATypedPasswordIsConfirmedOverTheLinkAndTheAskingButtonRunsAgain)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.settle();
    // A poll and one second give the screen the purifier's link, which the typed password is sent
    // over.
    s.poll();
    s.clock.advance(1.0);
    ASSERT_TRUE(s.linkOfThePurifier());
    s.screen->bleRemoteDeviceProtocolPasword(QStringLiteral("731925"), 1);
    s.settle();
    // The Bluetooth button asks this time, so it is the one that runs again once the password is
    // accepted.
    UiDriver::tap(s.screen->BLESettingButton());
    UiDriver::finishAnimations();
    s.screen->BLEPasswordTextfield()->insertText(QStringLiteral("482915"));
    s.settle();
    // Writes counted before the confirm, to show that the confirm itself goes out over the radio.
    const int before = int(s.hub->writes.size());
    // The device takes its time to answer.
    s.device.silent = true;
    UiDriver::tap(s.screen->BLEPasswordConfirmButton());
    // userInputBLEPassword marks that an answer is awaited for a typed password; the answer below
    // clears it.
    EXPECT_TRUE(s.screen->userInputBLEPassword());
    EXPECT_GT(int(s.hub->writes.size()), before);
    EXPECT_EQ(s.device.commands.last(), QStringLiteral("060A 482915"));
    s.clock.advance(0.5);
    // Half a second on, the overlay shows the checking text while the device stays silent.
    EXPECT_EQ(s.screen->activityOverlay().overlayText(), key("SettingView_BLEConnectingCheckPw"));

    // The device accepts it: the check result shows, then the Bluetooth button runs again
    // (the link is connected: the password sheet opens).
    s.screen->bleRemoteDeviceProtocolPasword(QStringLiteral("482915"), 0);
    EXPECT_FALSE(s.screen->userInputBLEPassword());
    // Trace: 0.8 s after the answer the overlay shows the accepted text; 1 s later the overlay is
    // gone, the prompt is closed and the Bluetooth settings view is open.
    s.clock.advance(0.8);
    EXPECT_EQ(s.screen->activityOverlay().overlayText(), key("SettingView_BLEPwCheckOK"));
    s.clock.advance(1.0);
    s.settle();
    EXPECT_FALSE(s.screen->activityOverlay().overlay());
    EXPECT_EQ(s.screen->passwordFieldFor(), DeviceSettingView::PasswordForNone);
    EXPECT_TRUE(s.screen->bleSettingView());
    // The accepted password is what the followed record now stores.
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("482915"));
}

TEST(DeviceSettingViewUi, AWrongTypedPasswordShowsTheFailureThenThePromptAndSilenceTimesOut)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    // The device's own password differs from the stored default, so the link's automatic check is
    // refused.
    s.device.password = QStringLiteral("482915");
    s.settle();
    s.poll();
    // The link confirms the stored default password by itself; the device refuses it.
    s.clock.advance(1.0);
    s.settle();
    ASSERT_TRUE(s.screen->needInputBLEPassword());
    EXPECT_EQ(s.bleLine(), key("SettingView_BLEHasPwMsgBle"));
    UiDriver::tap(s.screen->WifiSettingButton());
    UiDriver::finishAnimations();
    s.screen->BLEPasswordTextfield()->insertText(QStringLiteral("111111"));
    s.settle();
    UiDriver::tap(s.screen->BLEPasswordConfirmButton());
    UiDriver::finishAnimations();
    // Confirming hides the prompt at once while the check runs.
    EXPECT_TRUE(s.screen->InputBLEPasswordView()->isHidden());
    EXPECT_TRUE(s.device.commands.contains(QStringLiteral("060A 111111")));
    // 0.5 s for the check to start, 0.8 s more for the failure text; after another second the
    // prompt comes back for the same Wi-Fi button.
    s.clock.advance(0.5);
    s.clock.advance(0.8);
    EXPECT_EQ(s.screen->activityOverlay().overlayText(), key("SettingView_BLEPwCheckFaild"));
    s.clock.advance(1.0);
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.screen->InputBLEPasswordView()->isHidden());
    EXPECT_EQ(s.screen->passwordFieldFor(), DeviceSettingView::PasswordForWifi);

    // No answer at all: the check times out after 10 s and goes 3 s later; still in password mode.
    s.device.silent = true;
    s.screen->BLEPasswordTextfield()->insertText(QStringLiteral("222222"));
    s.settle();
    UiDriver::tap(s.screen->BLEPasswordConfirmButton());
    s.clock.advance(0.5);
    s.clock.advance(10.0);
    EXPECT_EQ(s.screen->activityOverlay().overlayText(), key("SettingView_ConnectingTimeout"));
    s.clock.advance(3.0);
    EXPECT_FALSE(s.screen->activityOverlay().overlay());
    EXPECT_TRUE(s.screen->needInputBLEPassword());
}

TEST(DeviceSettingViewUi, TheSettingButtonsTellWhyTheyCannotOpen)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        const char* name;
        QString saved;   // the purifier's stored peripheral
        QString seenAs;  // where its advertised name is seen ("" nowhere)
        FakeBlePeripheral::ConnectMode mode;
        const char* title;
        const char* message;
    } cases[] = {
        {"nothing nearby (1)", QStringLiteral("BBBBBBBB-0000-0000-0000-0000000000FF"), QString(),
         FakeBlePeripheral::ConnectMode::Succeed, "SettingView_BLEFoundNoDeviceTitle", "SettingView_BLEFoundNoDeviceMsg"},
        {"the name under another identifier (2)", QStringLiteral("BBBBBBBB-0000-0000-0000-0000000000FF"), kHere,
         FakeBlePeripheral::ConnectMode::Succeed, "SettingView_BLESNErrAlertTitle", "SettingView_BLESNErrAlertMsg"},
        {"the identifier under another name (3)", kStranger, kHere, FakeBlePeripheral::ConnectMode::Succeed,
         "SettingView_BLESNErrAlertTitle", "SettingView_BLESNErrAlertMsg"},
        {"found, not connected yet (0)", kHere, kHere, FakeBlePeripheral::ConnectMode::Pending,
         "SettingView_isConnectingAlertTitle", "SettingView_isConnectingAlertMsg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.saved, c.seenAs, c.mode);
        s.settle();
        UiDriver::tap(s.screen->BLESettingButton());
        ASSERT_TRUE(s.screen->lastAlert());
        EXPECT_EQ(s.screen->lastAlert()->mTitle, key(c.title));
        EXPECT_EQ(s.screen->lastAlert()->mMessage, key(c.message));
        EXPECT_FALSE(s.screen->bleSettingView());
        s.settle();
        EXPECT_EQ(s.bleLine().isEmpty(), false);
        EXPECT_EQ(s.screen->BLESetLabel()->textColor(), QColor(60, 60, 60));
        UiDriver::finishAnimations();
        s.screen->lastAlert()->closeAlertViewAnimated(false);
        // The followed purifier is removed before the next case builds its own Scene.
        AppUser::sharedAppUser()->removeAttentionCleanerID(kPurifierID, kPurifierSN);
    }
}

TEST(DeviceSettingViewUi, NameRulesRenameAndTheWayBack)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.settle();
    UITextField* name = s.screen->DeviceNameLabel();
    struct Case {
        const char* name;
        QString before;
        QString typed;
        QString after;
    } cases[] = {
        {"Chinese characters", QStringLiteral("卧室"), QStringLiteral("的"), QStringLiteral("卧室的")},
        {"letters and digits", QStringLiteral("Room"), QStringLiteral("2b"), QStringLiteral("Room2b")},
        {"an emoji", QStringLiteral("Room"), QStringLiteral("😀"), QStringLiteral("Room")},
        {"punctuation", QStringLiteral("Room"), QStringLiteral("!"), QStringLiteral("Room")},
        {"a 21st character", QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("U"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        name->setText(c.before);
        name->insertText(c.typed);
        s.settle();
        EXPECT_EQ(name->text(), c.after);
    }
    // Clearing the name disables the confirm button.
    name->setText(QStringLiteral("x"));
    // deleteBackward empties the field, which must disable confirm; typing a name enables it
    // again.
    name->deleteBackward();
    s.settle();
    EXPECT_FALSE(s.screen->ConfirmButton()->isEnabled());
    name->insertText(QStringLiteral("卧室"));
    s.settle();
    EXPECT_TRUE(s.screen->ConfirmButton()->isEnabled());

    UiDriver::tap(s.screen->ConfirmButton());
    s.settle();
    UiDriver::finishAnimations();
    // Confirming reports the rename to the delegate once, stores the new name on the followed
    // record, dismisses the screen and leaves the core without a Bluetooth central.
    EXPECT_EQ(s.drawer->reports, (QStringList{QStringLiteral("rename purifier 卧室")}));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->devName(), QStringLiteral("卧室"));
    EXPECT_FALSE(s.window->root->presentedViewController());
    EXPECT_FALSE(s.core->vxBleCentral());
}

TEST(DeviceSettingViewUi, UnbindWhileLoggedOutKeepsTheRosterRemovalForTheNextLogin)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.settle();
    // The confirmation alert names the device by its stored name.
    UiDriver::tap(s.screen->UnbindingButton());
    UiDriver::finishAnimations();
    ASSERT_TRUE(s.screen->lastAlert());
    EXPECT_EQ(s.screen->lastAlert()->mTitle, QStringLiteral("确认解绑设备"));
    EXPECT_EQ(s.screen->lastAlert()->mMessage,
              QStringLiteral("确认将解绑设备“Bedroom”吗？解绑设备后将无法获得设备的实时信息且无法远程操控设备。"));
    UiDriver::saveScreenshot(s.window->window.rootView(), QStringLiteral("setup-settings-unbind"));
    ASSERT_TRUE(UiDriver::tapButton(s.window->window.rootView(), QStringLiteral("解绑")));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.drawer->reports, (QStringList{QStringLiteral("unbind purifier ") + kPurifierID}));
    // After the confirm the unbind button is off and the purifier is no longer followed.
    EXPECT_FALSE(s.screen->UnbindingButton()->isEnabled());
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners().isEmpty());
    // The client is not logged in: the removal waits.
    EXPECT_EQ(AppDeviceRegister::PendingRemovals(), QStringList{kPurifierID});
}

namespace {

// A followed ventilation unit "Hall" and its settings screen, not shown yet, without servers.
struct VentilationStage {
    // Members are built in declaration order, so the clock, the fake HTTP transport, the Bluetooth
    // hub and the position hub exist before the screen is constructed.
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http = qbtest::FakeUrlTransport::install();
    std::shared_ptr<FakeBleRadioHub> hub = FakeBleRadioHub::install();
    std::shared_ptr<qbtest::FakePositionSourceHub> positions = qbtest::FakePositionSourceHub::install();
    std::shared_ptr<VXAirVentilationer> unit;
    std::shared_ptr<VentilationDeviceSettingView> screen = std::make_shared<VentilationDeviceSettingView>();

    VentilationStage()
    {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        // The unit is followed first and then looked up by ID among the core's live ventilation
        // units; unit stays null if the core does not list it, which the tests assert against.
        AppUser::sharedAppUser()->addAttentionVentilationID(identity(kUnitID, kUnitSN, QStringLiteral("Hall")));
        unit = AppCoreData::sharedAppCoreData()->allVentilations().value(kUnitID);
    }
};

} // namespace

TEST(DeviceSettingViewUi, TheVentilationScreenReportsThroughItsOwnDelegateAndRefreshesAtOnce)
{
    if (qbtest::ranInFreshProcess())
        return;
    VentilationStage stage;
    // std::tie makes references to the stage's members, so the names below are the stage's own
    // objects.
    const auto& [clock, unit, screen] = std::tie(stage.clock, stage.unit, stage.screen);
    ASSERT_TRUE(unit);
    auto drawer = std::make_shared<Drawer>();
    // The delegate is set and the view loaded before setVentilationer, which then fills the lines
    // at once.
    screen->setDelegate(drawer);
    screen->loadViewIfNeeded();
    screen->setVentilationer(unit);
    // At once, without a turn of the main queue.
    EXPECT_EQ(screen->DeviceNameLabel()->text(), QStringLiteral("Hall"));
    EXPECT_EQ(screen->DeviceSNLabel()->text(), kUnitSN);
    EXPECT_TRUE(screen->debugMessageLabel());
    Window window;
    window.present(screen);
    clock.runPending();
    UiDriver::saveScreenshot(screen->view(), QStringLiteral("setup-settings-ventilation"));
    // unbindConfirmed is called directly, without the alert, and reports through the ventilation
    // screen's own delegate.
    screen->unbindConfirmed();
    EXPECT_EQ(drawer->reports, (QStringList{QStringLiteral("unbind ventilation ") + kUnitID}));
    // A password confirmed on this screen is written to the followed unit's record.
    screen->UpdateLocalBLEConnectPassword(QStringLiteral("246810"));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionVentilations().value(0)->blePassword(), QStringLiteral("246810"));
}

namespace {

// The screen once its first poll has taken the purifier's link.
std::shared_ptr<bleRemoteVirtualDevice> linkAfterTheFirstPoll(Scene& s)
{
    // Returns null if the purifier's link was not taken over within that second.
    s.settle();
    s.poll();
    s.clock.advance(1.0);
    s.settle();
    return s.linkOfThePurifier();
}

// A tap on the Wi-Fi button and the provisioning screen it brings up, if any.
std::shared_ptr<VXWifiSettingViewController> openWifiSetting(Scene& s)
{
    // Returns null when the tap presents nothing, or something other than the provisioning screen.
    UiDriver::tap(s.screen->WifiSettingButton());
    s.settle();
    UiDriver::finishAnimations();
    return std::dynamic_pointer_cast<VXWifiSettingViewController>(s.screen->presentedViewController());
}

} // namespace

TEST(DeviceSettingViewUi, ReopeningWifiProvisioningShowsTheListTheDeviceAlreadyHolds)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    const auto link = linkAfterTheFirstPoll(s);
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->remoteVirtualDev());
    // Titles of the provisioning table's rows, in table order.
    auto titles = [](const std::shared_ptr<VXWifiSettingViewController>& wifi) {
        QStringList list;
        for (auto* row : wifi->WifiListTable()->dataArray())
            list << row->TitleLabel()->text();
        return list;
    };

    // The first opening loads the device's networks.
    auto first = openWifiSetting(s);
    ASSERT_TRUE(first);
    QList<std::shared_ptr<VXSSIDNode>> networks;
    for (const char* name : {"Home", "Office"}) {
        auto node = std::make_shared<VXSSIDNode>();
        node->setSsidName(QString::fromLatin1(name));
        networks << node;
    }
    // The network list is set on the link's virtual device, then announced to the provisioning
    // screen as a list change.
    link->remoteVirtualDev()->setWifilist(networks);
    first->bleRemoteDeviceWifiListChange(link);
    s.settle();
    UiDriver::finishAnimations();
    EXPECT_EQ(titles(first), (QStringList{"Home", "Office"}));
    // Back asks the settings screen to dismiss provisioning; nothing must be presented before the
    // second opening.
    first->OnGobackButtonClicked(nullptr);
    s.settle();
    UiDriver::finishAnimations();
    ASSERT_FALSE(s.screen->presentedViewController());

    // The second opening gets the held list before its view is loaded, and shows it.
    const auto second = openWifiSetting(s);
    ASSERT_TRUE(second);
    // The second screen works on the same link, and the held list gives the table a height and
    // shows the message view.
    EXPECT_EQ(second->bleDevice(), link);
    EXPECT_EQ(titles(second), (QStringList{"Home", "Office"}));
    EXPECT_GT(second->WifiListTable()->frameHeight(), 0);
    EXPECT_FALSE(second->MsgLabelContentView()->isHidden());
    UiDriver::saveScreenshot(second->view(), QStringLiteral("setup-wifi-reopened-with-held-list"));
}

TEST(DeviceSettingViewUi, NearbyDevicesAreLocated2SecondsAfterOpening)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.settle();
    // Starts of the position source so far; the search at 2 s adds to this count. Trace: 1.9 s
    // after settling, no start yet; at 2.1 s, at least one more.
    const int starts = s.positions->starts;
    s.clock.advance(1.9);
    EXPECT_EQ(s.positions->starts, starts);
    s.clock.advance(0.2);
    EXPECT_GT(s.positions->starts, starts);
}

TEST(DeviceSettingViewUi, TheWifiButtonOpensProvisioningAndTheScreenTakesTheLinkBack)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    const auto link = linkAfterTheFirstPoll(s);
    ASSERT_TRUE(link);
    const auto wifi = openWifiSetting(s);
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->bleDevice(), link);
    // The owner is the settings screen, through its WifiSettingViewDelegate side, and the poll is
    // paused while provisioning is up.
    EXPECT_EQ(wifi->owner().get(), static_cast<WifiSettingViewDelegate*>(s.screen.get()));
    EXPECT_TRUE(s.screen->pauseQueryNetworkState());
    // The provisioning screen follows the link while it is up.
    EXPECT_EQ(link->delegateMsg().get(), static_cast<bleRemoteDeviceMesageDelegate*>(wifi.get()));

    // It asks its owner to close it: the settings screen dismisses it, takes the link back and
    // holds the Wi-Fi line for 3 s before it polls again.
    wifi->OnGobackButtonClicked(nullptr);
    s.settle();
    UiDriver::finishAnimations();
    // Dismissed, the link's delegate back on the settings screen and the line waiting; the pause
    // ends exactly WifiLineLockSeconds later.
    EXPECT_FALSE(s.screen->presentedViewController());
    EXPECT_EQ(link->delegateMsg().get(), static_cast<bleRemoteDeviceMesageDelegate*>(s.screen.get()));
    EXPECT_EQ(s.wifiLine(), key("SettingView_Wifi_Waitting"));
    EXPECT_TRUE(s.screen->pauseQueryNetworkState());
    s.clock.advance(DeviceSettingView::WifiLineLockSeconds);
    EXPECT_FALSE(s.screen->pauseQueryNetworkState());
}

// A click whose press and release arrive in one pass (a quick mouse click or tap): the setting
// lines are grey after it, with the screen it opened up and once that screen is gone, on both
// settings screens; a press held longer still shows the touched blue while it lasts.
TEST(DeviceSettingViewUi, AnInstantClickLeavesTheSettingLinesGrey)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Colours compared by name(), the #rrggbb form, so only the RGB values count.
    const QString grey = QColor(60, 60, 60).name();
    const QString touched = QColor(39, 165, 249).name();
    {
        SCOPED_TRACE("purifier");
        Scene s;
        ASSERT_TRUE(linkAfterTheFirstPoll(s));
        // click delivers press and release in one pass; the line must be grey while provisioning
        // is up and after it is gone.
        UiDriver::click(s.screen->WifiSettingButton());
        s.settle();
        UiDriver::finishAnimations();
        const auto wifi = std::dynamic_pointer_cast<VXWifiSettingViewController>(s.screen->presentedViewController());
        ASSERT_TRUE(wifi);
        EXPECT_EQ(s.screen->SSIDLabel()->textColor().name(), grey);
        wifi->OnGobackButtonClicked(nullptr);
        s.settle();
        UiDriver::finishAnimations();
        ASSERT_FALSE(s.screen->presentedViewController());
        EXPECT_EQ(s.screen->SSIDLabel()->textColor().name(), grey);

        UiDriver::click(s.screen->BLESettingButton());
        s.settle();
        UiDriver::finishAnimations();
        ASSERT_TRUE(s.screen->bleSettingView());
        EXPECT_EQ(s.screen->BLESetLabel()->textColor().name(), grey);
        // BLESettingViewWillBack closes the Bluetooth settings view before the press check.
        s.screen->BLESettingViewWillBack();
        s.settle();
        UiDriver::finishAnimations();

        // A held press shows the touched blue; releasing at (-40, -40), outside the button,
        // cancels and restores the grey.
        UiDriver::press(s.screen->WifiSettingButton());
        s.settle();
        EXPECT_EQ(s.screen->SSIDLabel()->textColor().name(), touched);
        UiDriver::release(s.screen->WifiSettingButton(), QPointF(-40, -40)); // dragged off: cancelled
        s.settle();
        EXPECT_EQ(s.screen->SSIDLabel()->textColor().name(), grey);
    }
    {
        SCOPED_TRACE("ventilation unit");
        VentilationStage stage;
        const auto& [clock, unit, screen] = std::tie(stage.clock, stage.unit, stage.screen);
        ASSERT_TRUE(unit);
        screen->setVentilationer(unit);
        Window window;
        window.present(screen);
        // advance(0) lets work already due on the virtual clock run without moving time.
        clock.advance(0);
        qbtest::settle();
        // Both buttons on the ventilation screen: after each click both lines must be grey, and
        // any alert the click brought up is closed before the next button.
        for (UIButton* button : {screen->WifiSettingButton(), screen->BLESettingButton()}) {
            UiDriver::click(button);
            clock.advance(0);
            qbtest::settle();
            EXPECT_EQ(screen->SSIDLabel()->textColor().name(), grey);
            EXPECT_EQ(screen->BLESetLabel()->textColor().name(), grey);
            if (screen->lastAlert())
                screen->lastAlert()->closeAlertViewAnimated(false);
            UiDriver::finishAnimations();
        }
    }
}
