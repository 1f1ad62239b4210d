#pragma once
// The settings screen of one followed purifier or ventilation unit, written once for both
// kinds (PurifyDeviceSettingView and VentilationDeviceSettingView supply what differs: the
// device class, the delegate's rename and unbind reports, how the identity is saved, and
// whether the whole refresh waits for the next main-queue turn).
//
// It shows the serial number (four quick taps reveal the device id, a fifth the
// application's XMPP account name, a sixth the serial again; a long press copies what is
// shown), the product code, the editable name, a live line about the device's Wi-Fi and one
// about its Bluetooth password. While shown it polls the device over Bluetooth every 6 s
// (the first tick that finds a link only takes it over). From it the user renames the
// device, unbinds it, opens Wi-Fi provisioning and the password sheet (over a connected
// link), opens the firmware status, and types the Bluetooth password when the device
// refused the stored one. 2 s after loading it has the nearby devices' locations uploaded.
//
// The drawer list makes it, sets itself as delegate (weak), hands over the live device and
// presents it. The screen dismisses itself on back and confirm; after an unbind the delegate
// dismisses it. Typed passwords are never logged. Main thread.

#include "setup/SetupActivityOverlay.h"
#include "setup/VXBluetoothSettingView.h"
#include "setup/VXWifiSettingViewController.h"

#include "ble/bleRemoteVirtualDevice.h"
#include "controls/QNCopyableLabel.h"
#include "controls/UIHyperlinksButton.h"
#include "core/QNLockTimer.h"
#include "core/QNTimer.h"
#include "core/VXDBaseViewController.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDeviceModel.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QNCompatibleAlert;

class DeviceSettingView : public VXDBaseViewController,
                          public platform::UITextFieldDelegate,
                          public WifiSettingViewDelegate,
                          public VXBluetoothSettingViewDelegate,
                          public bleRemoteDeviceMesageDelegate {
    Q_OBJECT

public:
    static constexpr double PollSeconds = 6.0;
    static constexpr double LocationUploadDelay = 2.0;
    static constexpr double SerialTapWindowSeconds = 1.0;
    static constexpr double WifiLineLockSeconds = 3.0;
    static constexpr double ConfirmActivityDelay = 0.5;
    static constexpr double ConfirmTimeoutSeconds = 10;
    static constexpr double ConfirmTimeoutTextSeconds = 3;
    static constexpr double ResultDelaySeconds = 0.8;
    static constexpr double ResultShownSeconds = 1;
    static constexpr double PromptFadeSeconds = 0.35;
    static constexpr double PromptFadeScale = 1.3;
    static constexpr double KeyboardLift = 50;
    static constexpr double KeyboardSeconds = 0.3;
    static constexpr int NameMaxLength = 20;
    static constexpr int PasswordLength = 6;
    // The field tags of the input rules.
    enum FieldTag : int64_t { SerialFieldTag = 0, NameFieldTag = 1, PasswordFieldTag = 2 };
    // Which button asked for the password.
    enum PasswordFor : int32_t { PasswordForNone = -1, PasswordForWifi = 0, PasswordForBluetooth = 1 };
    // What the serial line shows.
    enum SerialLine : int32_t { ShowsSerial = 0, ShowsDeviceID = 1, ShowsAccountName = 2 };

    ~DeviceSettingView() override;

    // The device shown (the live model of the registry), or none.
    const std::shared_ptr<VXDeviceModel>& device() const { return m_device; }
    // Its identity, or none.
    std::shared_ptr<VXDevID> deviceIdentity() const;

    // ---- life cycle ------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- refresh and polling ---------------------------------------------------------------
    // The refresh of the lines from the device (see the subclasses for when it runs).
    void updateView();
    void StartCircleQueryNetworkState();
    void StopCircleQueryState();
    // One poll tick.
    void QueryDeviceNetworkStatePro();

    // ---- actions -------------------------------------------------------------------------------
    void OnBackButtonClicked(platform::UIControl* sender);
    void OnConfirmBtnClicked(platform::UIControl* sender);
    void OnUnbindingBtnClicked(platform::UIControl* sender);
    void OnDeviceDetailButtonClicked(platform::UIControl* sender);
    void OnWifiSettingButtonClicked(platform::UIControl* sender);
    void OnBLESettingButtonClicked(platform::UIControl* sender);
    void OnWifiSettingButtonTouchTouchDown(platform::UIControl* sender);
    void OnBLESettingButtonTouchDown(platform::UIControl* sender);
    void OnWifiSettingButtonCancel(platform::UIControl* sender);
    void OnBLESettingButtonCancel(platform::UIControl* sender);
    void DeviceNameTextFieldClearBtn(platform::UIControl* sender);
    void DeviceSNTextFieldClearBtn(platform::UIControl* sender);
    void OnNameFieldEditChage(platform::UIControl* sender);
    void OnPasswordFieldEditChage(platform::UIControl* sender);
    void OnBLEPasswordConfirmButtonClicked(platform::UIControl* sender);
    void OnBLEPasswordViewTouchDown(platform::UIControl* sender);
    void touchBackgroundDownEvent(platform::UIControl* sender);
    // A tap on the serial line (the hidden sequence).
    void SNLabelClick();
    // The unbind after the user confirmed it in the alert.
    void unbindConfirmed();

    // ---- what other screens call ----------------------------------------------------------------
    // The Wi-Fi provisioning screen closes: take the link back, hold the Wi-Fi line for 3 s.
    void WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void BLESettingViewWillBack() override;
    void UpdateLocalBLEConnectPassword(const QString& password) override;
    void bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void bleRemoteDeviceProtocolPasword(const QString& password, int32_t result) override;

    // ---- text fields -----------------------------------------------------------------------------
    bool textFieldShouldReturn(platform::UITextField* textField) override;
    void textFieldDidBeginEditing(platform::UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(platform::UITextField* textField, platform::NSRange range,
                                                                 const QString& string) override;

    // ---- state for the drawer and tests ----------------------------------------------------------
    bool pauseQueryNetworkState() const { return m_pauseQueryNetworkState; }
    bool isFirstConnectBle() const { return m_isFirstConnectBle; }
    bool needInputBLEPassword() const { return m_needInputBLEPassword; }
    bool isLocalBlePasswordWrong() const { return m_isLocalBlePasswordWrong; }
    bool userInputBLEPassword() const { return m_userInputBLEPassword; }
    int32_t passwordFieldFor() const { return m_passwordFieldFor; }
    int32_t snlabelshowmsg() const { return m_snlabelshowmsg; }
    int32_t debugClickSNLabelCount() const { return m_debugClickSNLabelCount; }
    bool hadGetWifiStateFirstTime() const { return m_hadGetWifiStateFirstTime; }
    const std::shared_ptr<bleRemoteVirtualDevice>& bleLink() const { return mBleDev; }
    const std::shared_ptr<VXBluetoothSettingView>& bleSettingView() const { return m_bleSettingView; }
    const std::shared_ptr<QNLockTimer>& wifiSettingStateLockTimer() const { return m_wifiSettingStateLockTimer; }
    const std::shared_ptr<QNTimer>& pollTimer() const { return m_circleQueryNetworkStateTimer; }
    const SetupActivityOverlay& activityOverlay() const { return m_overlay; }
    // The alert shown last (kept while it may be up).
    std::shared_ptr<QNCompatibleAlert> lastAlert() const { return m_lastAlert; }
    // The screens this one opened and has not seen close (the firmware and Wi-Fi screens).
    std::shared_ptr<platform::UIViewController> openedScreen() const { return m_openedScreen.lock(); }

    // ---- outlets ---------------------------------------------------------------------------------
    platform::UILabel* SettingViewTitleLabel() const { return PageTitleLabel(); }
    platform::UIButton* ShowVersionViewButton() const { return m_showVersionViewButton.data(); }
    platform::UIButton* DeviceDetailButton() const { return m_deviceDetailButton.data(); }
    platform::UILabel* DeviceSNTitleLabel() const { return m_deviceSNTitleLabel.data(); }
    QNCopyableLabel* DeviceSNLabel() const { return m_deviceSNLabel.data(); }
    platform::UILabel* DeviceTypeNumTitleLabel() const { return m_deviceTypeNumTitleLabel.data(); }
    platform::UILabel* DeviceTypeNumLabel() const { return m_deviceTypeNumLabel.data(); }
    platform::UILabel* DeviceNameTitleLabel() const { return m_deviceNameTitleLabel.data(); }
    platform::UITextField* DeviceNameLabel() const { return m_deviceNameField.data(); }
    platform::UILabel* WifiSettingTitleLabel() const { return m_wifiSettingTitleLabel.data(); }
    platform::UILabel* SSIDLabel() const { return m_ssidLabel.data(); }
    platform::UIButton* WifiSettingButton() const { return m_wifiSettingButton.data(); }
    platform::UILabel* BLESetTitleLabel() const { return m_bleSetTitleLabel.data(); }
    platform::UILabel* BLESetLabel() const { return m_bleSetLabel.data(); }
    platform::UIButton* BLESettingButton() const { return m_bleSettingButton.data(); }
    platform::UIButton* ConfirmButton() const { return m_confirmButton.data(); }
    UIHyperlinksButton* UnbindingButton() const { return m_unbindingButton.data(); }
    platform::UIControl* InputBLEPasswordView() const { return m_inputBLEPasswordView.data(); }
    platform::UILabel* InputBLEPwTitleLabel() const { return m_inputBLEPwTitleLabel.data(); }
    platform::UILabel* InputBLEPwMsgLabel() const { return m_inputBLEPwMsgLabel.data(); }
    platform::UITextField* BLEPasswordTextfield() const { return m_blePasswordTextfield.data(); }
    platform::UIButton* BLEPasswordConfirmButton() const { return m_blePasswordConfirmButton.data(); }
    platform::UIButton* backButton() const { return m_backButton.data(); }

protected:
    DeviceSettingView();

    void setShownDevice(const std::shared_ptr<VXDeviceModel>& device);

    // What the two kinds do differently.
    virtual void reportRename(const std::shared_ptr<VXDevID>& identity) = 0;
    virtual void reportUnbind(const std::shared_ptr<VXDevID>& identity) = 0;
    // Re-saves the device's identity into the user's followed list.
    virtual void saveDeviceIdentity() = 0;
    // True: the whole refresh runs one main-queue turn later; false: at once.
    virtual bool refreshesOnNextTurn() const = 0;

private:
    std::shared_ptr<DeviceSettingView> self();
    void LocalizedLabelText();
    void registKeyboardNotification();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void addTapgestureForSNLabel();
    void updateViewBody();
    void showSerialLine(int32_t which);
    void setBothLines(const QString& text);
    // The line's colour after the events queued now (`queued`), or now and again after them.
    void setLineColour(platform::UILabel* line, const QColor& colour, bool queued);
    // Opens the Wi-Fi provisioning screen for a connected link.
    void openWifiSetting(const std::shared_ptr<bleRemoteVirtualDevice>& link);
    void openBluetoothSetting(const std::shared_ptr<bleRemoteVirtualDevice>& link);
    void settingButtonPressed(int32_t which);
    void showLookupFailure(int32_t code);
    void showAlert(const std::shared_ptr<QNCompatibleAlert>& alert);
    void GetStrFromTextfieldAndRename();
    void settingViewWillGoback();

    // The password prompt.
    void passwordViewFadeIn();
    void passwordViewFadeOut();
    void getTextfieldTextAndConfirmPassword();
    void showConfirmPwsActivity();
    void DelayShowConfirmPwdResult(int32_t result);

    // The activity overlay with its one timer slot.
    void removeActivityView();
    void startActivityTimer(double seconds, std::function<void()> completion);
    void startActivityRemoveTimer(double seconds, std::function<void()> completion);
    void funcWhenActivityCompletion();
    void stopActivityTimerSlot();

    std::shared_ptr<VXDeviceModel> m_device;
    std::shared_ptr<bleRemoteVirtualDevice> mBleDev;
    bool m_pauseQueryNetworkState = false;
    std::shared_ptr<QNTimer> m_circleQueryNetworkStateTimer;
    bool m_isFirstConnectBle = true;
    std::shared_ptr<VXBluetoothSettingView> m_bleSettingView;
    bool m_needInputBLEPassword = false;
    bool m_userInputBLEPassword = false;
    QString m_userInputBLEPasswordString;
    platform::RunLoopTimerPtr m_passwordConfirmActivityTimer;
    int32_t m_passwordFieldFor = PasswordForNone;
    bool m_namelabelInited = false;
    bool m_bShowConnectedField = false;
    QString m_lastConnectedSSID;
    bool m_isLocalBlePasswordWrong = false;
    std::function<void()> mRemoveActivtyCompletion;
    std::function<void()> mActivtyCompletion;
    int32_t m_debugClickSNLabelCount = 0;
    QDateTime m_debugLastClickLabelTime;
    int32_t m_snlabelshowmsg = ShowsSerial;
    bool m_isInitBLEPwViewSize = false;
    bool m_hadGetWifiStateFirstTime = false;
    std::shared_ptr<QNLockTimer> m_wifiSettingStateLockTimer;
    SetupActivityOverlay m_overlay{this};
    std::shared_ptr<QNCompatibleAlert> m_lastAlert;
    std::weak_ptr<platform::UIViewController> m_openedScreen;

    QPointer<platform::UIButton> m_backButton;
    QPointer<platform::UIButton> m_showVersionViewButton;
    QPointer<platform::UIButton> m_deviceDetailButton;
    QPointer<platform::UILabel> m_deviceSNTitleLabel;
    QPointer<QNCopyableLabel> m_deviceSNLabel;
    QPointer<platform::UILabel> m_deviceTypeNumTitleLabel;
    QPointer<platform::UILabel> m_deviceTypeNumLabel;
    QPointer<platform::UILabel> m_deviceNameTitleLabel;
    QPointer<platform::UITextField> m_deviceNameField;
    QPointer<platform::UILabel> m_wifiSettingTitleLabel;
    QPointer<platform::UILabel> m_ssidLabel;
    QPointer<platform::UIButton> m_wifiSettingButton;
    QPointer<platform::UILabel> m_bleSetTitleLabel;
    QPointer<platform::UILabel> m_bleSetLabel;
    QPointer<platform::UIButton> m_bleSettingButton;
    QPointer<platform::UIButton> m_confirmButton;
    QPointer<UIHyperlinksButton> m_unbindingButton;
    QPointer<platform::UIControl> m_inputBLEPasswordView;
    QPointer<platform::UILabel> m_inputBLEPwTitleLabel;
    QPointer<platform::UILabel> m_inputBLEPwMsgLabel;
    QPointer<platform::UITextField> m_blePasswordTextfield;
    QPointer<platform::UIButton> m_blePasswordConfirmButton;
};
