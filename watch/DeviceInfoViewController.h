#pragma once
// The watch page of one followed purifier ("DeviceInfoView", awoken with the purifier's
// VXDevID). It shows the purifier's name, its indoor AQI with a band picture, colour and
// text, the city the purifier is located in with that city's AQI, temperature, humidity and
// a running-state line, and carries a power switch, a child-lock switch, four mode buttons
// (auto 0, sleep 1, high speed 2, manual 3) and a fan-level slider.
//
// A user action changes the page at once, goes to the purifier's model (which sends the
// command), and holds the control it touched against redraws for 3 s; when that hold ends the
// page redraws and asks the purifier for its state. When that question cannot be sent (the
// watch is not connected), no answer will correct the page: once the hold has let go it
// shows the model, and its running-state line says it is not connected.
//
// A command that cannot be sent is never shown as done: the model keeps what the purifier
// last reported, and the page lets go of its holds and shows the model at once. From then on,
// while the hub knows the watch is not connected, every redraw says so in the running-state
// line; when the watch's client logs in again the hub tells the page, which redraws as usual.
//
// A purifier that has not reported yet shows "--", has its controls disabled and is redrawn
// every 4 s, with one such redraw pending at a time however often the page comes on screen.
//
// The delayed redraws and the ends of the holds refer to the page weakly: once the page is
// gone (replaced by a new layout of the pages) they do nothing, also the hold's completion
// that runs when its lock timer is destroyed.
//
// Switch, slider and fan-label updates are queued on the main queue, in order, as the watch
// applies them after the current call. Made by the page host; main thread.

#include "watch/extenCoreData.h"
#include "watch/extenVextoraDevice.h"

#include "core/VXLockTimer.h"

#include "platform/watchkit/WKInterfaceButton.h"
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceImage.h"
#include "platform/watchkit/WKInterfaceLabel.h"
#include "platform/watchkit/WKInterfaceSlider.h"
#include "platform/watchkit/WKInterfaceSwitch.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace watch {

class DeviceInfoViewController : public platform::WKInterfaceController,
                                 public extenCoreDataRealtimeListener,
                                 public extenCoreDataConnectionListener {
public:
    static constexpr uint32_t UILockSeconds = 3;
    static constexpr double OfflineRedrawSeconds = 4.0;
    static constexpr double NoRecordRedrawSeconds = 2.0;
    // The mode a device reports while it runs auto in its sleep variant.
    static constexpr int8_t AutoSleepMode = 101;

    DeviceInfoViewController();
    ~DeviceInfoViewController() override;

    // ---- life cycle ----------------------------------------------------------------------
    void awakeWithContext(const QVariant& context) override;
    void willActivate() override;
    void didDeactivate() override;

    // ---- the user's actions --------------------------------------------------------------
    void OnPowerSwitcherChanged(bool on);
    void OnChildSwitcherChanged(bool on);
    void OnAutoModeButtonClicked();
    void OnSleepModeButtonClicked();
    void OnHighspeedModeButtonClicked();
    void OnManualModeButtonClicked();
    void WindspeedSliderChanged(float value);

    // ---- the hub's events ----------------------------------------------------------------
    void CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>& device) override;
    // The watch is connected again: a redraw puts the usual running-state line back.
    void XmppConnectionRestored() override;

    // ---- drawing -------------------------------------------------------------------------
    void updateView();
    void updateDeviceWeatherView();
    void updateAQIValueAndColor();
    void updateDeviceControlView();
    void UpdateControlPadofCleaner(const std::shared_ptr<extenVextoraDevice>& device);
    void setControlPadeEnable(bool enabled);
    void ControlPowerState(int8_t power);
    void updateDevicePowerViewforPower(int8_t power);
    void updateChildLockViewforLockState(int8_t lock);
    void updateWorkModeView(int8_t mode);
    void SetDeviceWorkModeTableColorSelect(int64_t mode);
    void updateFanSpeedSliderView(int64_t value);
    void UpdateGlanceCacheData();
    // The running-state line: not connected (true) or no alerts (false; still not connected
    // while the hub knows the watch is not).
    void hideOfflineMaskView(bool offline);
    void LocalizedText();
    void initParams();
    void toggleSwitcherPowerOn();
    void toggleSwitcherChildLock();

    // ---- state (tests look) --------------------------------------------------------------
    const std::shared_ptr<extenVextoraDevice>& mSourceDevice() const { return m_SourceDevice; }
    int8_t mLastUserClickMod() const { return m_LastUserClickMod; }
    const QString& autoButtonString() const { return m_autoButtonString; }
    const std::shared_ptr<VXLockTimer>& mLockUIPowerButtonTimer() const { return m_LockUIPowerButtonTimer; }
    const std::shared_ptr<VXLockTimer>& mLockUIModButtonTimer() const { return m_LockUIModButtonTimer; }
    const std::shared_ptr<VXLockTimer>& mLockUIChildLockTimer() const { return m_LockUIChildLockTimer; }
    const std::shared_ptr<VXLockTimer>& mLockUIFanSliderExpTimer() const { return m_LockUIFanSliderExpTimer; }
    // Whether a delayed redraw for a purifier without state is waiting.
    bool isOfflineRedrawPending() const { return m_offlineRedrawPending; }

    // ---- the page's objects --------------------------------------------------------------
    platform::WKInterfaceLabel* AQIValueTitle() const { return m_AQIValueTitle; }
    platform::WKInterfaceLabel* AQIDescriptTitle() const { return m_AQIDescriptTitle; }
    platform::WKInterfaceLabel* LocationCityTitle() const { return m_LocationCityTitle; }
    platform::WKInterfaceLabel* TemputerTitle() const { return m_TemputerTitle; }
    platform::WKInterfaceLabel* HumidifyTitle() const { return m_HumidifyTitle; }
    platform::WKInterfaceLabel* WindspeedTitle() const { return m_WindspeedTitle; }
    platform::WKInterfaceImage* AQIImage() const { return m_AQIImage; }
    platform::WKInterfaceLabel* AQIValueLabel() const { return m_AQIValueLabel; }
    platform::WKInterfaceLabel* AQIDescriptionLabel() const { return m_AQIDescriptionLabel; }
    platform::WKInterfaceLabel* DeviceTemperatureLabel() const { return m_DeviceTemperatureLabel; }
    platform::WKInterfaceLabel* DeviceHumidifyLabel() const { return m_DeviceHumidifyLabel; }
    platform::WKInterfaceLabel* DeviceLocationLabel() const { return m_DeviceLocationLabel; }
    platform::WKInterfaceLabel* DeviceLocationAQILabel() const { return m_DeviceLocationAQILabel; }
    platform::WKInterfaceLabel* DeviceRunningStateLabel() const { return m_DeviceRunningStateLabel; }
    platform::WKInterfaceLabel* DeviceNameLabel() const { return m_DeviceNameLabel; }
    platform::WKInterfaceSwitch* Control_PowerSwitch() const { return m_Control_PowerSwitch; }
    platform::WKInterfaceSwitch* Control_ChildlockSwitch() const { return m_Control_ChildlockSwitch; }
    platform::WKInterfaceLabel* Control_WindValueLabel() const { return m_Control_WindValueLabel; }
    platform::WKInterfaceSlider* Control_WindSlider() const { return m_Control_WindSlider; }
    platform::WKInterfaceButton* Control_AutoModeButton() const { return m_Control_AutoModeButton; }
    platform::WKInterfaceButton* Control_SleepModeButton() const { return m_Control_SleepModeButton; }
    platform::WKInterfaceButton* Control_manualModeButton() const { return m_Control_manualModeButton; }
    platform::WKInterfaceButton* Control_HighspeedModeButton() const { return m_Control_HighspeedModeButton; }

private:
    void setupLayout();
    void onModeButton(int8_t mode);
    // What ends a hold: redraw the controls and ask the purifier for its state.
    VXLockTimer::Block lockCompletion();
    // After the current call (a hold's completion runs while the hold still reads as on):
    // the controls as the model has them, and the line saying the watch is not connected.
    void showNotConnected();
    // After a command went to the model: true when it went out; otherwise the page shows the
    // model at once without any hold, says it is not connected, and the action stops.
    bool commandWentOut();
    // Redraws the page `seconds` from now unless such a redraw is already waiting.
    void updateViewLater(double seconds, bool DeviceInfoViewController::*pending);
    // Runs the update after the current call, in queue order, while the page lives.
    void queueUpdate(std::function<void(DeviceInfoViewController&)> update);
    void setRunningState(const QString& key);

    std::shared_ptr<extenVextoraDevice> m_SourceDevice;
    std::shared_ptr<VXLockTimer> m_LockUIPowerButtonTimer;
    std::shared_ptr<VXLockTimer> m_LockUIModButtonTimer;
    std::shared_ptr<VXLockTimer> m_LockUIChildLockTimer;
    std::shared_ptr<VXLockTimer> m_LockUIFanSliderExpTimer;
    int8_t m_LastUserClickMod = 0;
    QString m_autoButtonString;
    bool m_offlineRedrawPending = false;
    bool m_noRecordRedrawPending = false;

    QPointer<platform::WKInterfaceLabel> m_AQIValueTitle;
    QPointer<platform::WKInterfaceLabel> m_AQIDescriptTitle;
    QPointer<platform::WKInterfaceLabel> m_LocationCityTitle;
    QPointer<platform::WKInterfaceLabel> m_TemputerTitle;
    QPointer<platform::WKInterfaceLabel> m_HumidifyTitle;
    QPointer<platform::WKInterfaceLabel> m_WindspeedTitle;
    QPointer<platform::WKInterfaceImage> m_AQIImage;
    QPointer<platform::WKInterfaceLabel> m_AQIValueLabel;
    QPointer<platform::WKInterfaceLabel> m_AQIDescriptionLabel;
    QPointer<platform::WKInterfaceLabel> m_DeviceTemperatureLabel;
    QPointer<platform::WKInterfaceLabel> m_DeviceHumidifyLabel;
    QPointer<platform::WKInterfaceLabel> m_DeviceLocationLabel;
    QPointer<platform::WKInterfaceLabel> m_DeviceLocationAQILabel;
    QPointer<platform::WKInterfaceLabel> m_DeviceRunningStateLabel;
    QPointer<platform::WKInterfaceLabel> m_DeviceNameLabel;
    QPointer<platform::WKInterfaceSwitch> m_Control_PowerSwitch;
    QPointer<platform::WKInterfaceSwitch> m_Control_ChildlockSwitch;
    QPointer<platform::WKInterfaceLabel> m_Control_WindValueLabel;
    QPointer<platform::WKInterfaceSlider> m_Control_WindSlider;
    QPointer<platform::WKInterfaceButton> m_Control_AutoModeButton;
    QPointer<platform::WKInterfaceButton> m_Control_SleepModeButton;
    QPointer<platform::WKInterfaceButton> m_Control_manualModeButton;
    QPointer<platform::WKInterfaceButton> m_Control_HighspeedModeButton;
};

} // namespace watch
