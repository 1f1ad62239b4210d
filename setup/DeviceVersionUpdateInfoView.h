#pragma once
// The firmware status of one purifier or ventilation unit: whether the device is online, and
// for each of its three modules (C1 the main board, C2 the network-module controller, C3 the
// 9331 Wi-Fi module) the installed version, whether it is the newest the server knows, and
// the progress or outcome of the last over-the-air upgrade as the server recorded it. Every
// 2 s it asks the server robot for the device's product information (the installed
// versions) and the API server for the upgrade progress and the newest versions, and redraws
// from what has arrived. Its texts are fixed Chinese strings.
//
// The settings screens make it, hand it the live device (setDevice, which starts the 2 s
// refresh) and present it; it dismisses itself. While shown it listens to the XMPP client
// for product information (only the server robot's counts) and presence. Main thread.

#include "core/QNTimer.h"
#include "core/VXDBaseViewController.h"
#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXModuleVersionState.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "DeviceModule/XMPPCommunicate/XmppControllerDelegate.h"

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class VXDevice;

class DeviceVersionUpdateInfoView : public VXDBaseViewController,
                                    public XmppDeviceProductInfoListener,
                                    public XmppDevicePresenceListener {
    Q_OBJECT

public:
    static constexpr const char* NibName = "DeviceVersionUpdateInfoView";
    static constexpr double RefreshInterval = 2.0;
    // A record older than this counts as an upgrade that was tried and did not finish.
    static constexpr double UpgradeGiveUpSeconds = 300.0;
    static constexpr double ActivityFlashSeconds = 1.0;

    // Which module a text is about.
    enum class Module { C1, C2, C3 };

    DeviceVersionUpdateInfoView();
    ~DeviceVersionUpdateInfoView() override;

    // A purifier or a ventilation unit (anything else leaves the screen empty, without
    // refresh). Starts the 2 s refresh.
    void setDevice(const std::shared_ptr<VXDevice>& device);
    const VXSuperCleanerPtr& cleaner() const { return mCleaner; }
    const std::shared_ptr<VXAirVentilationer>& ventilationer() const { return mVentilationer; }

    // ---- life cycle ------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Closes the screen.
    void OnGobackButtonClicked(platform::UIControl* sender) override;

    // ---- the refresh ------------------------------------------------------------------------
    // One tick: the queries, then the redraw from what earlier answers delivered.
    void refreshTick();
    void QueryCleanerDetailInfoFromServer(const VXSuperCleanerPtr& device);
    void QueryVentilationDetailInfoFromServer(const std::shared_ptr<VXAirVentilationer>& device);
    void updateCleanerVersionInfoViews();
    void updateVentilationVersionInfoViews();
    void showAndHideActivityView();
    bool hadUpdateDeviceCurrentVersion() const { return m_hadUpdateDeviceCurrentVersion; }
    int32_t debugCountShowActivity() const { return m_debugCountShowActivity; }
    const std::shared_ptr<QNTimer>& refreshTimer() const { return mRepeatQueryUpdateStateTimer; }

    // ---- what the XMPP client reports ----------------------------------------------------------
    void getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID) override;
    void DeviceID(const QString& deviceID, bool available) override;

    // ---- the texts ------------------------------------------------------------------------------
    // The header for a device state and whether versions and an upgrade record have arrived.
    static QString headerText(int32_t deviceState, bool haveRecord);
    // The text of one module with installed version `installed`, at time `now`.
    static QString moduleText(Module module, int16_t installed, const VXModuleVersionState& state, const QDateTime& now);
    // "(已是最新版)" or "(最新版：n)".
    static QString newestMark(int16_t installed, const VXModuleVersionState& state);
    static QString translateC1UpdateStepToHumanLanguage(const VXModuleVersionState& state);
    static QString translateC2UpdateStepToHumanLanguage(const VXModuleVersionState& state);
    static QString translate9331UpdateStepToHumanLanguage(const VXModuleVersionState& state);
    // Record times in 24-hour form, in the phone's time zone.
    static QString recordTimeText(const QDateTime& time);

    // ---- outlets ------------------------------------------------------------------------------
    platform::UILabel* DeviceNameLabel() const { return m_deviceNameLabel.data(); }
    platform::UILabel* DeviceStateLabel() const { return m_deviceStateLabel.data(); }
    platform::UIView* ActiveContentView() const { return m_activeContentView.data(); }
    platform::UIView* ModuleUpdateStateView() const { return m_moduleUpdateStateView.data(); }
    platform::UILabel* ModuleUpdateStateLabel01() const { return m_moduleLabel01.data(); }
    platform::UILabel* ModuleUpdateStateLabel02() const { return m_moduleLabel02.data(); }
    platform::UILabel* ModuleUpdateStateLabel03() const { return m_moduleLabel03.data(); }
    platform::UIActivityIndicatorView* activityIndicator() const { return mActivityIndicator.data(); }
    platform::UIButton* backButton() const { return m_backButton.data(); }

private:
    std::shared_ptr<DeviceVersionUpdateInfoView> self();
    std::shared_ptr<VXDevice> shownDevice() const;
    void ensureTimer();
    // Redraw of either kind: the header, then (with versions and a record) the three texts.
    void redraw(VXDevice& device, const std::shared_ptr<VXCleanerHardwareParameters>& versions,
                const std::shared_ptr<VXDeviceVersionState>& state);

    VXSuperCleanerPtr mCleaner;
    std::shared_ptr<VXAirVentilationer> mVentilationer;
    std::shared_ptr<QNTimer> mRepeatQueryUpdateStateTimer;
    QPointer<platform::UIActivityIndicatorView> mActivityIndicator;
    int32_t m_debugCountShowActivity = 0;
    bool m_hadUpdateDeviceCurrentVersion = false;

    QPointer<platform::UILabel> m_deviceNameLabel;
    QPointer<platform::UILabel> m_deviceStateLabel;
    QPointer<platform::UIView> m_activeContentView;
    QPointer<platform::UIView> m_moduleUpdateStateView;
    QPointer<platform::UILabel> m_moduleLabel01;
    QPointer<platform::UILabel> m_moduleLabel02;
    QPointer<platform::UILabel> m_moduleLabel03;
    QPointer<platform::UIButton> m_backButton;
};
