#pragma once
// What the two registration screens (RegisteDeviceBLEView, RegisteDeviceManualView) share: the
// form (a serial field and a name field with their titles, a bind button and the top bar with
// its back button), the lift of the form over the keyboard, the fields' clear buttons, the
// bind button's enabling, the background tap that closes the keyboard, Return in the name field
// binding, the alert when the phone cannot reach the server, and the progress overlay that a
// bind request brings up after a delay unless it was taken down meanwhile.
//
// Each screen adds what it binds with, its field rules and how it leaves. Main thread; made,
// presented and dismissed as each screen says.

#include "setup/SetupActivityOverlay.h"

#include "core/VXDBaseViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

#include <QPointer>
#include <QString>

#include <cstdint>

class RegisteDeviceFormView : public VXDBaseViewController, public platform::UITextFieldDelegate {
    Q_OBJECT

public:
    static constexpr int kSerialFieldTag = 0;
    static constexpr int kNameFieldTag = 1;
    static constexpr int kNameMaxLength = 20;
    static constexpr double kOverlayDelay = 0.4;

    // ---- life cycle ------------------------------------------------------------------------------
    void loadView() override;
    // The texts (the serial field's title from `serialTitleKey`), the keyboard lift, the clear
    // buttons and the actions of fields, buttons and background.
    void viewDidLoad() override;
    // The screen's own updateView, white cursors, then the server check.
    void viewWillAppear(bool animated) override;

    // ---- actions ---------------------------------------------------------------------------------
    virtual void OnBindingBtnClicked(platform::UIControl* sender) = 0;
    virtual void OnBackButtonClicked(platform::UIControl* sender) = 0;
    void OnSNFieldEditChage(platform::UIControl* sender);
    void OnNameFieldEditChage(platform::UIControl* sender);
    void touchBackgroundDownEvent(platform::UIControl* sender);
    void DeviceNameTextFieldClearBtn(platform::UIControl* sender);
    void DeviceSNTextFieldClearBtn(platform::UIControl* sender);

    // ---- steps -----------------------------------------------------------------------------------
    virtual void GetStrFromTextfieldAndRegist() = 0;
    virtual void updateView() = 0;
    // Applied on the main queue.
    void setBindingButtonEnable(bool enable);

    // Return in the name field binds.
    bool textFieldShouldReturn(platform::UITextField* textField) override;

    // ---- state (tests) ---------------------------------------------------------------------------
    SetupActivityOverlay& activity() { return m_activity; }
    platform::UITextField* DeviceSNLabel() const { return m_serialField.data(); }
    platform::UITextField* DeviceNameLabel() const { return m_nameField.data(); }
    platform::UIButton* BindingButton() const { return m_bindButton.data(); }
    platform::UIButton* BackButton() const { return m_backButton.data(); }
    platform::UILabel* DeviceSNTitle() const { return m_serialTitle.data(); }
    platform::UILabel* DeviceNameTitle() const { return m_nameTitle.data(); }

protected:
    explicit RegisteDeviceFormView(const char* serialTitleKey);

    // The look of an editable and of a read-only field.
    static void styleField(platform::UITextField* field, bool editable);
    // Leaving after the "cannot reach the server" alert.
    virtual void leaveWithoutRegistering() = 0;
    // Alerts (once the screen is in the window) when the phone is not connected to the server.
    void checkLocalPhoneInternet();
    // The overlay with the text of `key`, 0.4 s after this request is handled; dropped when
    // removeActivityView runs before it is handled.
    void displayActivityViewAfterRequest(const char* key);
    void removeActivityView();

    SetupActivityOverlay m_activity{this};
    QPointer<platform::UILabel> m_serialTitle;
    QPointer<platform::UILabel> m_nameTitle;
    QPointer<platform::UITextField> m_serialField;
    QPointer<platform::UITextField> m_nameField;
    QPointer<platform::UIButton> m_bindButton;
    QPointer<platform::UIButton> m_backButton;

private:
    platform::UIButton* makeClearButton(void (RegisteDeviceFormView::*action)(platform::UIControl*));

    const char* m_serialTitleKey;
    // Overlay requests posted before the last removal are dropped when they are handled.
    uint64_t m_overlayEpoch = 0;
};
