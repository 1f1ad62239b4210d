#pragma once
// Manual serial registration: adds a purifier or ventilation unit by its serial number when
// it cannot be reached over Bluetooth. The user types the serial and a name; the screen asks
// the server robot over XMPP for the product information of that serial (8 s), builds the
// device the answer describes (the record's class decides purifier or ventilation unit),
// follows its device id on the server, names it and hands its identity to the delegate, then
// leaves 2 s later.
//
// An answer counts only if it comes from the server robot; a successful one only if it
// carries a device id of 24 hexadecimal digits and the awaited serial (the answers to other
// queries, such as the firmware refresh of followed devices, neither end the wait nor add a
// device); a failure answer of the robot ends the wait.
//
// The delegate (the drawer list, not owned) makes and presents it; the screen dismisses
// itself. While shown it listens to the XMPP client on the main queue. Main thread.

#include "setup/RegisteDeviceDelegate.h"
#include "setup/SetupActivityOverlay.h"

#include "core/VXDBaseViewController.h"
#include "DeviceModule/XMPPCommunicate/XmppControllerDelegate.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

#include <QPointer>

#include <functional>
#include <memory>

class VXAirVentilationer;
class VXSuperCleaner;

// The drawer list; what it is told is NewVXDeviceIDAddInAppDelegate's one operation (a virtual
// base, so that one delegate can serve this screen and the Bluetooth bind screen).
class RegisteDeviceManualViewDelegate : public virtual NewVXDeviceIDAddInAppDelegate {};

class RegisteDeviceManualView : public VXDBaseViewController,
                                public XmppDeviceProductInfoListener,
                                public platform::UITextFieldDelegate {
    Q_OBJECT

public:
    static constexpr int kSerialFieldTag = 0;
    static constexpr int kNameFieldTag = 1;
    static constexpr int kNameMaxLength = 20;
    static constexpr double kOverlayDelay = 0.4;
    static constexpr uint32_t kAnswerSeconds = 8;
    static constexpr uint32_t kLeaveAfterSuccessSeconds = 2;

    RegisteDeviceManualView();
    ~RegisteDeviceManualView() override;

    void setDelegate(const std::weak_ptr<RegisteDeviceManualViewDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<RegisteDeviceManualViewDelegate> delegate() const { return m_delegate.lock(); }

    // ---- life cycle ------------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    // Subscribes to the XMPP client; alerts and leaves when the client is not connected.
    void viewWillAppear(bool animated) override;
    // Unsubscribes, stops the wait and takes the overlay down.
    void viewWillDisappear(bool animated) override;

    // ---- actions ---------------------------------------------------------------------------------
    void OnBindingBtnClicked(platform::UIControl* sender);
    void OnBackButtonClicked(platform::UIControl* sender);
    void OnSNFieldEditChage(platform::UIControl* sender);
    void OnNameFieldEditChage(platform::UIControl* sender);
    void touchBackgroundDownEvent(platform::UIControl* sender);
    void DeviceNameTextFieldClearBtn(platform::UIControl* sender);
    void DeviceSNTextFieldClearBtn(platform::UIControl* sender);
    // Dismisses the screen (on the main queue); the flag is not read.
    void registViewWillGobackSuccess(bool success);

    // ---- steps -----------------------------------------------------------------------------------
    void GetStrFromTextfieldAndRegist();
    void RegistDeviceID();
    void updateView();
    void SetDeviceSNLabelEnable(bool enable);
    void setBindingButtonEnable(bool enable);
    // 0 when either is null, the serial is the serial placeholder or the name the name
    // placeholder (ignoring case), else whether the serial is at most 20 ASCII letters and digits.
    static int32_t checkInputSN(const QString& serial, const QString& name);

    // ---- the XMPP client ---------------------------------------------------------------------------
    void getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID) override;

    // ---- fields ----------------------------------------------------------------------------------
    // Serial: ASCII letters and digits (the last character of the result is judged, a refused
    // one removed); name: at most 20 characters.
    bool textFieldShouldChangeCharactersInRangeReplacementString(platform::UITextField* textField, platform::NSRange range,
                                                                 const QString& string) override;
    bool textFieldShouldReturn(platform::UITextField* textField) override;

    // ---- state (tests) ---------------------------------------------------------------------------
    QString isWaitProductSNforRegist() const { return m_isWaitProductSNforRegist; }
    bool isTimeoutRunning() const { return m_activeTimeOutTimer != nullptr; }
    SetupActivityOverlay& activity() { return m_activity; }
    platform::UITextField* DeviceSNLabel() const { return m_serialField.data(); }
    platform::UITextField* DeviceNameLabel() const { return m_nameField.data(); }
    platform::UIButton* BindingButton() const { return m_bindButton.data(); }
    platform::UIButton* BackButton() const { return m_backButton.data(); }

private:
    std::shared_ptr<RegisteDeviceManualView> self();
    void checkLocalPhoneInternet();
    void showAlert(const QString& title, const QString& message, const QString& button, std::function<void()> action = {});
    void startTimeoutActivityView(uint32_t seconds, std::function<void()> onTimeout = {});
    void restartTimeoutActivityView(uint32_t seconds, std::function<void()> onTimeout = {});
    void stopTimeoutActivityView();
    void QueryProductInfoTimeOut();
    void RegistDeviceSuccess();
    void removeActivityView();
    platform::UIButton* makeClearButton(void (RegisteDeviceManualView::*action)(platform::UIControl*));

    QString m_isWaitProductSNforRegist;
    std::shared_ptr<VXSuperCleaner> mTempSaveCleaner;
    std::shared_ptr<VXAirVentilationer> mTempSaveVentilation;
    platform::RunLoopTimerPtr m_activeTimeOutTimer;
    std::weak_ptr<RegisteDeviceManualViewDelegate> m_delegate;
    SetupActivityOverlay m_activity{this};
    uint64_t m_overlayEpoch = 0;
    bool m_subscribed = false;

    QPointer<platform::UILabel> m_serialTitle;
    QPointer<platform::UILabel> m_nameTitle;
    QPointer<platform::UITextField> m_serialField;
    QPointer<platform::UITextField> m_nameField;
    QPointer<platform::UIButton> m_bindButton;
    QPointer<platform::UIButton> m_backButton;
};
