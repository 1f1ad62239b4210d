// The Bluetooth password sheet opened from a settings screen over a connected link of the
// in-process radio: the menu by the device's password, the pages and their confirm buttons,
// the commands sent, the answers with their alerts and the stored password, the 5 s
// time-out and a late answer, a refusal with no command pending, the Return key, the older
// password channel, and the sheet closing after a success.
#include "tests/setup/SettingsScreenScene.h"
#include "tests/support/ChildTest.h"

#include "setup/VXBluetoothSettingView.h"

#include "core/QNCompatibleAlert.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;

namespace {

// A settings screen whose purifier is connected, with the sheet open on it.
struct SheetScene : Scene {
    // Taken from the screen once the constructor's tap has opened the sheet; null if none opened,
    // and reassigned when a test reopens the sheet.
    std::shared_ptr<VXBluetoothSettingView> sheet;

    // With the default password the device has none; any other value is set on both the device and
    // the user's saved identity, so the link's own check passes.
    explicit SheetScene(const QString& devicePassword = VXDevID::defaultBlePassword())
    {
        device.password = devicePassword;
        if (devicePassword != VXDevID::defaultBlePassword()) {
            // The user's saved password is the device's: the link's own check succeeds.
            purifier->DeviceID()->setBlePassword(devicePassword);
            AppUser::sharedAppUser()->addAttentionCleanerID(purifier->DeviceID());
        }
        // The settle, poll and 1 s clock step run before the tap so the screen has a connected
        // link to open the sheet on.
        settle();
        poll();
        clock.advance(1.0);
        settle();
        UiDriver::tap(screen->BLESettingButton());
        settle();
        UiDriver::finishAnimations();
        sheet = screen->bleSettingView();
    }
    void type(UITextField* field, const QString& text)
    {
        field->setText(QString());
        field->insertText(text);
        settle();
    }
    // Empty while there is no sheet or no alert, so a missing alert compares unequal to any
    // localized title.
    QString alertTitle() const { return sheet && sheet->lastAlert() ? sheet->lastAlert()->mTitle : QString(); }
    QString alertMessage() const { return sheet && sheet->lastAlert() ? sheet->lastAlert()->mMessage : QString(); }
    UIView* top() { return window->window.rootView(); }
};

} // namespace

TEST(BluetoothPasswordSheetUi, ADeviceWithoutPasswordOffersSetAndAFactoryPasswordIsWarnedAbout)
{
    if (qbtest::ranInFreshProcess())
        return;
    SheetScene s;
    ASSERT_TRUE(s.sheet);
    EXPECT_TRUE(s.screen->pauseQueryNetworkState());
    // The link's message delegate is the sheet itself, so the device's answers reach the sheet
    // directly.
    EXPECT_EQ(s.linkOfThePurifier()->delegateMsg().get(), static_cast<bleRemoteDeviceMesageDelegate*>(s.sheet.get()));
    // The device has no password, so only Set is enabled; Modify and Clear need one.
    EXPECT_TRUE(s.sheet->BLEPWDMenu_SetPwdButton()->isEnabled());
    EXPECT_FALSE(s.sheet->BLEPWDMenu_ChangePwdButton()->isEnabled());
    EXPECT_FALSE(s.sheet->BLEPWDMenu_CleanButton()->isEnabled());
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-password-sheet-menu"));

    UiDriver::tap(s.sheet->BLEPWDMenu_SetPwdButton());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.sheet->BLEPasswordSettingMenuView()->alpha(), 0.0);
    // Confirm stays disabled until six digits are present: "73192" has five, and inserting "5"
    // makes six and enables it.
    EXPECT_FALSE(s.sheet->BLEPWDSetPasswordButton()->isEnabled());
    s.type(s.sheet->BLEPWDSetPasswordTextfield(), QStringLiteral("73192"));
    EXPECT_FALSE(s.sheet->BLEPWDSetPasswordButton()->isEnabled());
    s.sheet->BLEPWDSetPasswordTextfield()->insertText(QStringLiteral("5"));
    s.settle();
    EXPECT_TRUE(s.sheet->BLEPWDSetPasswordButton()->isEnabled());
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-password-sheet-set"));
    UiDriver::tap(s.sheet->BLEPWDSetPasswordButton());
    s.settle();
    // The Set command carries the typed password in both slots, here 731925 twice.
    EXPECT_TRUE(s.device.commands.contains(QStringLiteral("060B 731925 731925")));

    // The factory password means no password: a warning instead of the success texts.
    EXPECT_EQ(s.alertTitle(), key("SettingView_BLE_SetPasswordNULL"));
    EXPECT_EQ(s.alertMessage(),
              Localization::format(key("SettingView_BLE_SetDefaultPasswordWarning%@%@"), QStringLiteral("731925"),
                                   QStringLiteral("731925")));
    // Once the answer has been handled, the page tag goes back to NoPage.
    EXPECT_EQ(s.sheet->theLastClickedButtonTag(), VXBluetoothSettingView::NoPage);
    // Even with the warning shown, the factory value is what the saved identity stores.
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("731925"));
    EXPECT_TRUE(s.sheet->BLEPWDMenu_SetPwdButton()->isEnabled());
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(s.top(), QStringLiteral("setup-password-sheet-default-warning"));

    // Acknowledged: the page slides out and 0.4 s later the sheet is gone and the poll resumes.
    ASSERT_TRUE(UiDriver::tapButton(s.top(), key("RegistView_ConfirmBtn")));
    UiDriver::finishAnimations();
    // Right after the confirm tap the sheet still exists; it is removed only once the 0.4 s delay
    // passes on the virtual clock.
    EXPECT_TRUE(s.screen->bleSettingView());
    s.clock.advance(0.4);
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.screen->bleSettingView());
    EXPECT_FALSE(s.screen->pauseQueryNetworkState());
    // The sheet's view is detached from the hierarchy, not just hidden.
    EXPECT_FALSE(s.sheet->view()->superview());
}

TEST(BluetoothPasswordSheetUi, SettingARealPasswordStoresItAndLaterAWrongOldPasswordIsRefused)
{
    if (qbtest::ranInFreshProcess())
        return;
    SheetScene s;
    UiDriver::tap(s.sheet->BLEPWDMenu_SetPwdButton());
    UiDriver::finishAnimations();
    s.type(s.sheet->BLEPWDSetPasswordTextfield(), QStringLiteral("482915"));
    // Return in the Set field acts as the confirm button.
    s.sheet->BLEPWDSetPasswordTextfield()->pressReturn();
    s.settle();
    EXPECT_EQ(s.alertTitle(), key("SettingView_BLE_Success"));
    EXPECT_EQ(s.alertMessage(), key("SettingView_BLE_SuccessMsg"));
    // Both the purifier's identity and the saved attention cleaner take the new password.
    EXPECT_EQ(s.purifier->DeviceID()->blePassword(), QStringLiteral("482915"));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("482915"));
    // The menu follows the new password.
    EXPECT_FALSE(s.sheet->BLEPWDMenu_SetPwdButton()->isEnabled());
    EXPECT_TRUE(s.sheet->BLEPWDMenu_ChangePwdButton()->isEnabled());
    EXPECT_TRUE(s.sheet->BLEPWDMenu_CleanButton()->isEnabled());
    UiDriver::finishAnimations();
    ASSERT_TRUE(UiDriver::tapButton(s.top(), key("RegistView_ConfirmBtn")));
    UiDriver::finishAnimations();
    // 0.5 s goes past the 0.4 s close delay, so the sheet is gone by the next line.
    s.clock.advance(0.5);
    UiDriver::finishAnimations();
    ASSERT_FALSE(s.screen->bleSettingView());

    // Opened again, the sheet offers Modify and Clear.
    UiDriver::tap(s.screen->BLESettingButton());
    s.settle();
    UiDriver::finishAnimations();
    // The old sheet was dropped on close, so the scene's pointer must be refreshed.
    s.sheet = s.screen->bleSettingView();
    ASSERT_TRUE(s.sheet);
    EXPECT_FALSE(s.sheet->BLEPWDMenu_SetPwdButton()->isEnabled());
    // Modify: Return in the old field moves on; the button waits for both fields.
    UiDriver::tap(s.sheet->BLEPWDMenu_ChangePwdButton());
    UiDriver::finishAnimations();
    s.type(s.sheet->BLEPWDChangePwdOrgTextfield(), QStringLiteral("111111"));
    EXPECT_FALSE(s.sheet->BLEPWDChangeButton()->isEnabled());
    s.sheet->BLEPWDChangePwdOrgTextfield()->pressReturn();
    EXPECT_TRUE(s.sheet->BLEPWDChangePwdNewTextfield()->isFirstResponder());
    // Return in the old field only moves focus; it sends no command starting with "060B 111111".
    EXPECT_TRUE(s.device.commands.filter(QStringLiteral("060B 111111")).isEmpty());
    s.type(s.sheet->BLEPWDChangePwdNewTextfield(), QStringLiteral("222222"));
    EXPECT_TRUE(s.sheet->BLEPWDChangeButton()->isEnabled());
    UiDriver::tap(s.sheet->BLEPWDChangeButton());
    s.settle();
    // The Modify command carries the old password and then the new one.
    EXPECT_TRUE(s.device.commands.contains(QStringLiteral("060B 111111 222222")));
    EXPECT_EQ(s.alertTitle(), key("SettingView_BLE_IncorrentPassword"));
    EXPECT_EQ(s.alertMessage(), key("SettingView_BLE_IncorrentPasswordMsg2"));
    EXPECT_TRUE(s.sheet->BLEPWDChangePwdOrgTextfield()->isFirstResponder());
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("482915"));
}

TEST(BluetoothPasswordSheetUi, AnAnswerAfterTheTimeOutStillStoresThePassword)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The device starts with a password, so Modify and Clear are offered.
    SheetScene s(QStringLiteral("482915"));
    ASSERT_TRUE(s.sheet);
    EXPECT_TRUE(s.sheet->BLEPWDMenu_CleanButton()->isEnabled());
    UiDriver::tap(s.sheet->BLEPWDMenu_ChangePwdButton());
    UiDriver::finishAnimations();
    s.type(s.sheet->BLEPWDChangePwdOrgTextfield(), QStringLiteral("482915"));
    s.type(s.sheet->BLEPWDChangePwdNewTextfield(), QStringLiteral("135790"));
    // The silent device receives commands but does not answer them.
    s.device.silent = true;
    s.sheet->BLEPWDChangePwdNewTextfield()->pressReturn();
    s.settle();
    EXPECT_EQ(s.sheet->activityOverlay().overlayText(), key("SettingView_BLE_SettingPassword"));
    s.clock.advance(5.0);
    // After exactly 5 s the overlay switches from the setting text to the time-out text.
    EXPECT_EQ(s.sheet->activityOverlay().overlayText(), key("SettingView_BLE_SetTimeout"));
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-password-sheet-timeout"));
    s.clock.advance(3.0);
    EXPECT_FALSE(s.sheet->activityOverlay().overlay());
    // Three seconds later the overlay is gone, but the page tag is still ModifyPage; the late
    // answer below is handled on that page.
    EXPECT_EQ(s.sheet->theLastClickedButtonTag(), VXBluetoothSettingView::ModifyPage);

    // The device answers at last.
    s.device.answer(kHere, 0x0507, 0);
    // The late answer gives the Modify success alert, and both copies take 135790 from the Modify
    // page's new-password field.
    s.settle();
    EXPECT_EQ(s.alertTitle(), key("SettingView_BLE_ModifySuccess"));
    EXPECT_EQ(s.purifier->DeviceID()->blePassword(), QStringLiteral("135790"));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("135790"));
}

TEST(BluetoothPasswordSheetUi, ARefusalWithNoCommandPendingShowsNothingAndClearingStoresTheDefault)
{
    if (qbtest::ranInFreshProcess())
        return;
    SheetScene s(QStringLiteral("482915"));
    // The link's own check after a reconnect is refused while the sheet is open: there is
    // nothing the user could correct, so nothing is shown.
    s.sheet->bleRemoteDeviceProtocolPasword(QStringLiteral("731925"), 1);
    EXPECT_FALSE(s.sheet->lastAlert());
    s.sheet->bleRemoteDevicePasword(QStringLiteral("731925"), 1);
    EXPECT_FALSE(s.sheet->lastAlert());

    UiDriver::tap(s.sheet->BLEPWDMenu_CleanButton());
    UiDriver::finishAnimations();
    s.type(s.sheet->BLEPWDCleanPasswordTextfield(), QStringLiteral("482915"));
    UiDriver::tap(s.sheet->BLEPWDCleanPasswordButton());
    s.settle();
    // The Clear command carries the current password that was typed.
    EXPECT_TRUE(s.device.commands.contains(QStringLiteral("060C 482915")));
    EXPECT_EQ(s.alertTitle(), key("SettingView_BLE_ClearSuccess"));
    // After clearing, the stored password goes back to the factory value 731925, so the menu
    // offers Set again.
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCleaners().value(0)->blePassword(), QStringLiteral("731925"));
    EXPECT_TRUE(s.sheet->BLEPWDMenu_SetPwdButton()->isEnabled());
    UiDriver::finishAnimations();
    ASSERT_TRUE(UiDriver::tapButton(s.top(), key("RegistView_ConfirmBtn")));
    UiDriver::finishAnimations();
    // Past the 0.4 s close delay; the settle that follows lets the settings screen refresh its
    // Bluetooth line.
    s.clock.advance(0.5);
    UiDriver::finishAnimations();
    s.settle();
    // The settings screen's Bluetooth line follows.
    EXPECT_EQ(s.bleLine(), key("SettingView_BLEHaveNoPw"));
}

TEST(BluetoothPasswordSheetUi, TheOlderChannelAndTheFieldRules)
{
    if (qbtest::ranInFreshProcess())
        return;
    SheetScene s;
    struct Case {
        int32_t result;
        const char* title;
        const char* message;
    } cases[] = {
        {0, "SettingView_BLE_Success", "SettingView_BLE_SuccessMsg"},
        {2, "SettingView_BLE_ModifySuccess", "SettingView_BLE_ModifySuccessMsg"},
        {3, "SettingView_BLE_ClearSuccess", "SettingView_BLE_ClearSuccessMsg"},
    };
    // On the older channel, result codes 0, 2 and 3 pick the Set, Modify and Clear success alerts,
    // and each stores the password passed in with the answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        s.sheet->bleRemoteDevicePasword(QStringLiteral("246810"), c.result);
        EXPECT_EQ(s.alertTitle(), key(c.title));
        EXPECT_EQ(s.alertMessage(), key(c.message));
        EXPECT_EQ(s.purifier->DeviceID()->blePassword(), QStringLiteral("246810"));
        // Each case's alert is closed before the next answer arrives.
        s.sheet->lastAlert()->closeAlertViewAnimated(false);
    }

    UITextField* field = s.sheet->BLEPWDSetPasswordTextfield();
    struct Rule {
        QString before;
        QString typed;
        bool accepted;
    } rules[] = {
        {QString(), QStringLiteral("1"), true},
        {QStringLiteral("12"), QStringLiteral("a"), false},
        {QStringLiteral("12"), QStringLiteral("中"), false},
        {QStringLiteral("123456"), QStringLiteral("7"), false},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.typed.toStdString());
        field->setText(r.before);
        // The range starts at the current length and has length 0, so each call appends; for
        // example "123456" gives range (6,0), and accepting "7" would make seven characters.
        EXPECT_EQ(s.sheet->textFieldShouldChangeCharactersInRangeReplacementString(field, NSRange{r.before.size(), 0}, r.typed),
                  r.accepted);
        s.settle();
        if (!r.accepted) {
            // A rejected change leaves the text exactly as it was before.
            EXPECT_EQ(field->text(), r.before);
        }
    }

    // Cancel: the delegate hides and drops the sheet.
    UiDriver::tap(s.sheet->BLEPWDMenu_CancelBtn());
    s.settle();
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.screen->bleSettingView());
}
