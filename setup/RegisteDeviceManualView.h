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
#include "setup/RegisteDeviceFormView.h"

#include "DeviceModule/XMPPCommunicate/XmppControllerDelegate.h"

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

class VXAirVentilationer;
class VXSuperCleaner;

// The drawer list; what it is told is NewVXDeviceIDAddInAppDelegate's one operation (a virtual
// base, so that one delegate can serve this screen and the Bluetooth bind screen).
class RegisteDeviceManualViewDelegate : public virtual NewVXDeviceIDAddInAppDelegate {};

// The form, its fields' clear buttons, the keyboard handling and the server check are
// RegisteDeviceFormView's.
class RegisteDeviceManualView : public RegisteDeviceFormView, public XmppDeviceProductInfoListener {
    Q_OBJECT

public:
    static constexpr uint32_t kAnswerSeconds = 8;
    static constexpr uint32_t kLeaveAfterSuccessSeconds = 2;

    RegisteDeviceManualView();
    ~RegisteDeviceManualView() override;

    void setDelegate(const std::weak_ptr<RegisteDeviceManualViewDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<RegisteDeviceManualViewDelegate> delegate() const { return m_delegate.lock(); }

    // ---- life cycle ------------------------------------------------------------------------------
    // The form with an ASCII keyboard for the serial.
    void loadView() override;
    // Subscribes to the XMPP client; alerts and leaves when the client is not connected.
    void viewWillAppear(bool animated) override;
    // Unsubscribes, stops the wait and takes the overlay down.
    void viewWillDisappear(bool animated) override;

    // ---- actions ---------------------------------------------------------------------------------
    void OnBindingBtnClicked(platform::UIControl* sender) override;
    void OnBackButtonClicked(platform::UIControl* sender) override;
    // Dismisses the screen (on the main queue); the flag is not read.
    void registViewWillGobackSuccess(bool success);

    // ---- steps -----------------------------------------------------------------------------------
    void GetStrFromTextfieldAndRegist() override;
    void RegistDeviceID();
    void updateView() override;
    void SetDeviceSNLabelEnable(bool enable);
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

    // ---- state (tests) ---------------------------------------------------------------------------
    QString isWaitProductSNforRegist() const { return m_isWaitProductSNforRegist; }
    bool isTimeoutRunning() const { return m_activeTimeOutTimer != nullptr; }

protected:
    void leaveWithoutRegistering() override;

private:
    std::shared_ptr<RegisteDeviceManualView> self();
    void showAlert(const QString& title, const QString& message, const QString& button, std::function<void()> action = {});
    void startTimeoutActivityView(uint32_t seconds, std::function<void()> onTimeout = {});
    void restartTimeoutActivityView(uint32_t seconds, std::function<void()> onTimeout = {});
    void stopTimeoutActivityView();
    void QueryProductInfoTimeOut();
    void RegistDeviceSuccess();

    QString m_isWaitProductSNforRegist;
    std::shared_ptr<VXSuperCleaner> mTempSaveCleaner;
    std::shared_ptr<VXAirVentilationer> mTempSaveVentilation;
    platform::RunLoopTimerPtr m_activeTimeOutTimer;
    std::weak_ptr<RegisteDeviceManualViewDelegate> m_delegate;
    bool m_subscribed = false;
};
