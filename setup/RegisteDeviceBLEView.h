#pragma once
// The Bluetooth bind screen: binds a device that the nearby-device list has connected and
// identified. It shows the device's serial (read-only) and a proposed name; Bind follows the
// device id on the server (an XMPP roster add), names the device, hands its identity to the
// delegate to be followed, then asks the device over Bluetooth whether it is on Wi-Fi (5 s)
// and hands the link back through RegistViewBackSuccess, with "set up Wi-Fi" when the device
// is not on a network and the user wants to set it up now.
//
// The delegate (the drawer list, not owned) makes it, gives it setDeviceSN, setDeviceName and
// setCurrentBlePurify, presents it and dismisses it when it reports back. The screen is the
// link's message listener from setCurrentBlePurify on. Main thread: registration runs on the
// main thread in the order the screen shows it (a worker may not touch widgets).

#include "setup/RegisteDeviceDelegate.h"
#include "setup/RegisteDeviceFormView.h"

#include "ble/bleRemoteVirtualDevice.h"

#include "platform/foundation/RunLoop.h"

#include <memory>

class RegisteDeviceBLEViewDelegate {
public:
    virtual ~RegisteDeviceBLEViewDelegate() = default;
    // The screen is done with the link: `needsetWifi` asks for Wi-Fi provisioning of it.
    virtual void RegistViewBackSuccess(bool success, const std::shared_ptr<bleRemoteVirtualDevice>& device,
                                       bool needsetWifi) = 0;
};

// The form, its fields' clear buttons, the keyboard handling and the server check are
// RegisteDeviceFormView's.
class RegisteDeviceBLEView : public RegisteDeviceFormView, public bleRemoteDeviceMesageDelegate {
    Q_OBJECT

public:
    static constexpr double kWifiStateSeconds = 5.0;

    RegisteDeviceBLEView();
    ~RegisteDeviceBLEView() override;

    // ---- set-up by the delegate ----------------------------------------------------------------
    // Null texts are ignored. The serial field is read-only here.
    void setDeviceSN(const QString& serial);
    void setDeviceName(const QString& name);
    QString deviceSN() const { return mDeviceSn; }
    QString deviceName() const { return mDeviceName; }
    // Keeps the link and becomes its message listener.
    void setCurrentBlePurify(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    const std::shared_ptr<bleRemoteVirtualDevice>& currentBlePurify() const { return mBleDevice; }
    void setDelegate(const std::weak_ptr<RegisteDeviceBLEViewDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<RegisteDeviceBLEViewDelegate> delegate() const { return m_delegate.lock(); }

    // ---- life cycle ------------------------------------------------------------------------------
    // The form with an editable-looking name field.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // ---- actions ---------------------------------------------------------------------------------
    void OnBindingBtnClicked(platform::UIControl* sender) override;
    void OnBackButtonClicked(platform::UIControl* sender) override;

    // ---- steps -----------------------------------------------------------------------------------
    // Bind: when the serial field holds the link's serial, registers the device; the bind
    // button is disabled in every case.
    void GetStrFromTextfieldAndRegist() override;
    void RegistDeviceID();
    void CheckRemoteDeviceNetworkStateAfterRegiste(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    void CheckRemoteDeviceNetworkStateTimeOut();
    void updateView() override;
    void SetDeviceSNLabelEnable(bool enable);
    // 0 when either is null, the serial is the serial placeholder or the name is the name title
    // (ignoring case), else whether the serial is a valid one.
    static int32_t checkInputSN(const QString& serial, const QString& name);

    // ---- the link --------------------------------------------------------------------------------
    void bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void bleRemoteDeviceIsBusy() override;

    // ---- fields ----------------------------------------------------------------------------------
    // Serial: ASCII letters, digits and "-"; name: at most 20 characters, ASCII letters, digits
    // and three-byte (CJK) characters. Only the resulting text's last character is judged; a
    // refused one is removed.
    bool textFieldShouldChangeCharactersInRangeReplacementString(platform::UITextField* textField, platform::NSRange range,
                                                                 const QString& string) override;

    // ---- state (tests) ---------------------------------------------------------------------------
    bool bWaitNetStateAfterRegist() const { return m_bWaitNetStateAfterRegist; }
    bool UserAlertViewShowing() const { return m_UserAlertViewShowing; }
    bool isFirstSetNameLabel() const { return m_isFirstSetNameLabel; }
    bool isWifiStateTimerRunning() const { return m_returnTimer != nullptr; }

protected:
    void leaveWithoutRegistering() override;

private:
    std::shared_ptr<RegisteDeviceBLEView> self();
    void sendBack(bool success, bool needsetWifi);

    QString mDeviceSn;
    QString mDeviceName;
    std::shared_ptr<bleRemoteVirtualDevice> mBleDevice;
    bool m_bWaitNetStateAfterRegist = false;
    platform::RunLoopTimerPtr m_returnTimer;
    bool m_isFirstSetNameLabel = true;
    bool m_UserAlertViewShowing = false;
    std::weak_ptr<RegisteDeviceBLEViewDelegate> m_delegate;
};
