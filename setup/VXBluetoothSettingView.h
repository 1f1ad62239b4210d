#pragma once
// The sheet in which the user sets, changes or clears the 6-digit Bluetooth password of a
// purifier or ventilation unit connected over Bluetooth. A menu of three entries (Set,
// Modify, Clear; Set while the device has no password, the other two while it has one)
// slides in a page with 6-digit fields and a confirm button. Confirming sends the password
// command over the link at once (0x060B set or change, 0x060C clear), shows "setting" with a
// 5 s time-out, tells the device's answer in an alert, hands a changed password to the
// delegate for storage (also an answer that comes after the time-out), and closes 0.4 s
// after the user acknowledges a success.
//
// A settings screen makes it, sets itself as delegate (held strongly while the sheet is
// open) and the connected link (setBlePurify: the sheet becomes the link's message listener),
// gives its view the screen view's frame and shows it with showInView. The sheet never
// closes itself: it asks the delegate (BLESettingViewWillBack), which hides and drops it.
// The passwords are never logged. Main thread.

#include "setup/SetupActivityOverlay.h"

#include "ble/bleRemoteVirtualDevice.h"
#include "core/VXDBaseViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QNCompatibleAlert;

// Implemented by both device settings screens.
class VXBluetoothSettingViewDelegate {
public:
    virtual ~VXBluetoothSettingViewDelegate() = default;
    // The user leaves the sheet: hide it (hideOutView), drop it, resume.
    virtual void BLESettingViewWillBack() = 0;
    // The device now uses this password: store it in the device's identity.
    virtual void UpdateLocalBLEConnectPassword(const QString& password) = 0;
};

class VXBluetoothSettingView : public VXDBaseViewController,
                               public platform::UITextFieldDelegate,
                               public bleRemoteDeviceMesageDelegate {
    Q_OBJECT

public:
    static constexpr const char* NibName = "VXBluetoothSettingView";
    static constexpr double AnswerTimeoutSeconds = 5.0;
    static constexpr double TimeoutTextSeconds = 3.0;
    static constexpr double CloseAfterSuccessSeconds = 0.4;
    static constexpr double SlideSeconds = 0.35;
    static constexpr double FadeSeconds = 0.35;
    static constexpr double FadeScale = 1.3;
    static constexpr int PasswordLength = 6;

    // Which page a confirm came from.
    enum PageTag : int32_t { NoPage = -1, SetPage = 0, ModifyPage = 1, ClearPage = 2 };
    // The tags of the four fields.
    enum FieldTag : int64_t { SetField = 0, OldPasswordField = 1, NewPasswordField = 2, ClearField = 3 };

    VXBluetoothSettingView();
    ~VXBluetoothSettingView() override;

    // ---- set-up by the settings screen ------------------------------------------------------
    const std::shared_ptr<bleRemoteVirtualDevice>& blePurify() const { return mBlePurify; }
    // Keeps the link, becomes its message listener and sets the menu for the device's password.
    void setBlePurify(const std::shared_ptr<bleRemoteVirtualDevice>& link);
    std::shared_ptr<VXBluetoothSettingViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(const std::shared_ptr<VXBluetoothSettingViewDelegate>& delegate) { m_delegate = delegate; }
    // Adds the sheet's view to the view (fading in when animated); hideOutView fades it out
    // and takes it away.
    void showInView(platform::UIView* view, bool animated);
    void hideOutView();

    // ---- life cycle ---------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- actions ------------------------------------------------------------------------------
    void OnBleSettingMenuSetPwdButtonClicked(platform::UIControl* sender);
    void OnBleSettingMenuChangePwdButtonClicked(platform::UIControl* sender);
    void OnBleSettingMenuCleanPwdButtonClicked(platform::UIControl* sender);
    void OnSettingMenuButtonTouchDown(platform::UIControl* sender);
    void OnSettingMenuButtonCancel(platform::UIControl* sender);
    void OnSetPwdViewBackButtonClicked(platform::UIControl* sender);
    void OnChangePwdViewBackButtonClicked(platform::UIControl* sender);
    void OnCleanPwdViewBackButtonClicked(platform::UIControl* sender);
    void OnSetPwdConfirmButtonClicked(platform::UIControl* sender);
    void OnChangePwdConfirmButtonClicked(platform::UIControl* sender);
    void OnCleanPwdConfirmButtonClicked(platform::UIControl* sender);
    // The menu's cancel button and a touch outside the menu: the delegate's BLESettingViewWillBack.
    void OnPwdSettingMenuBackButtonClicked(platform::UIControl* sender);
    void touchBleMenuDownEvent(platform::UIControl* sender);
    void touchBlePwdBackgroundDownEvent(platform::UIControl* sender);
    void OnNameFieldEditChage(platform::UIControl* sender);

    // ---- the link's answers ---------------------------------------------------------------------
    void bleRemoteDeviceProtocolPasword(const QString& password, int32_t result) override;
    void bleRemoteDevicePasword(const QString& password, int32_t result) override;

    // ---- text fields -----------------------------------------------------------------------------
    bool textFieldShouldReturn(platform::UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(platform::UITextField* textField, platform::NSRange range,
                                                                 const QString& string) override;

    // ---- state for the screen and tests -----------------------------------------------------------
    int32_t theLastClickedButtonTag() const { return m_lastClickedTag; }
    bool isBLEPasswordViewInit() const { return m_isBLEPasswordViewInit; }
    // The alert shown last (kept while it may be up).
    std::shared_ptr<QNCompatibleAlert> lastAlert() const { return m_lastAlert; }
    const SetupActivityOverlay& activityOverlay() const { return m_overlay; }

    // ---- outlets ----------------------------------------------------------------------------------
    platform::UIControl* BLEPasswordMainView() const { return m_mainView.data(); }
    platform::UIView* BLEPasswordSettingMenuView() const { return m_menuView.data(); }
    platform::UIButton* BLEPWDMenu_SetPwdButton() const { return m_menuSetButton.data(); }
    platform::UILabel* BLEPWDMenu_SetPwdLabel() const { return m_menuSetLabel.data(); }
    platform::UIButton* BLEPWDMenu_ChangePwdButton() const { return m_menuChangeButton.data(); }
    platform::UILabel* BLEPWDMenu_ChangePwdLabel() const { return m_menuChangeLabel.data(); }
    platform::UIButton* BLEPWDMenu_CleanButton() const { return m_menuCleanButton.data(); }
    platform::UILabel* BLEPWDMenu_CleanPwdLabel() const { return m_menuCleanLabel.data(); }
    platform::UIButton* BLEPWDMenu_CancelBtn() const { return m_menuCancelButton.data(); }
    platform::UIControl* BLEPWDSetPasswordView() const { return m_setPage.data(); }
    platform::UITextField* BLEPWDSetPasswordTextfield() const { return m_setField.data(); }
    platform::UIButton* BLEPWDSetPasswordButton() const { return m_setButton.data(); }
    platform::UIControl* BLEPWDChangePasswordView() const { return m_changePage.data(); }
    platform::UITextField* BLEPWDChangePwdOrgTextfield() const { return m_oldField.data(); }
    platform::UITextField* BLEPWDChangePwdNewTextfield() const { return m_newField.data(); }
    platform::UIButton* BLEPWDChangeButton() const { return m_changeButton.data(); }
    platform::UIControl* BLEPWDCleanPasswordView() const { return m_clearPage.data(); }
    platform::UITextField* BLEPWDCleanPasswordTextfield() const { return m_clearField.data(); }
    platform::UIButton* BLEPWDCleanPasswordButton() const { return m_clearButton.data(); }

private:
    std::shared_ptr<VXBluetoothSettingView> self();
    void LocalizedLabelText();
    void initButtonState();
    void initSubViewOrigin();
    void EnableSetPwdMenuButton(bool enable);
    void EnableChangePwdMenuButton(bool enable);
    void EnableCleanPwdMenuButton(bool enable);
    void PushInSubSettingView(platform::UIView* page);
    void PushOutSubSettingView(platform::UIView* page);
    void fadeIn();
    void fadeOut();
    void closeOpenKeyBoard();
    platform::UILabel* menuLabelForTag(int64_t tag) const;
    platform::UIView* pageForTag(int32_t tag) const;
    void setMenuLabelColour(platform::UIControl* sender, const QColor& colour);

    void getTextfieldTextAndSetPassword();
    void getTextfieldTextAndChangePassword();
    void getTextfieldTextAndCleanPassword();
    // Steps 3 to 6 of every command: clean the link, send, show "setting" and the time-out.
    bool prepareLinkForCommand();
    void showSettingActivity();
    void removeActivityViewForTimeover();
    void removeActivityView();

    void SavePasswordToLocalStorge(const QString& password);
    void showSuccessAlert(const QString& title, const QString& message, platform::UIView* page);
    void showWrongPasswordAlert();
    void showAlert(const std::shared_ptr<QNCompatibleAlert>& alert);

    std::shared_ptr<bleRemoteVirtualDevice> mBlePurify;
    std::shared_ptr<VXBluetoothSettingViewDelegate> m_delegate;
    int32_t m_lastClickedTag = NoPage;
    bool m_isBLEPasswordViewInit = false;
    SetupActivityOverlay m_overlay{this};
    std::shared_ptr<QNCompatibleAlert> m_lastAlert;

    QPointer<platform::UIControl> m_mainView;
    QPointer<platform::UIView> m_menuView;
    QPointer<platform::UIButton> m_menuSetButton;
    QPointer<platform::UILabel> m_menuSetLabel;
    QPointer<platform::UIButton> m_menuChangeButton;
    QPointer<platform::UILabel> m_menuChangeLabel;
    QPointer<platform::UIButton> m_menuCleanButton;
    QPointer<platform::UILabel> m_menuCleanLabel;
    QPointer<platform::UIButton> m_menuCancelButton;

    QPointer<platform::UIControl> m_setPage;
    QPointer<platform::UILabel> m_setTitle;
    QPointer<platform::UILabel> m_setSubtitle;
    QPointer<platform::UITextField> m_setField;
    QPointer<platform::UIButton> m_setButton;
    QPointer<platform::UIButton> m_setBack;

    QPointer<platform::UIControl> m_changePage;
    QPointer<platform::UILabel> m_oldTitle;
    QPointer<platform::UILabel> m_newTitle;
    QPointer<platform::UITextField> m_oldField;
    QPointer<platform::UITextField> m_newField;
    QPointer<platform::UIButton> m_changeButton;
    QPointer<platform::UIButton> m_changeBack;

    QPointer<platform::UIControl> m_clearPage;
    QPointer<platform::UILabel> m_clearTitle;
    QPointer<platform::UITextField> m_clearField;
    QPointer<platform::UIButton> m_clearButton;
    QPointer<platform::UIButton> m_clearBack;
};
