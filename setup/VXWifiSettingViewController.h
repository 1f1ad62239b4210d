#pragma once
// The Wi-Fi provisioning screen: puts a purifier or ventilation unit on a Wi-Fi network over its
// Bluetooth link. It asks the device for the networks the device sees (the list comes in
// fragments, with progress), shows them in an accordion whose open row holds the password
// panel, and sends the chosen network with the typed password as one 156-byte credentials
// record (1 s after OK). While shown it polls the device's Wi-Fi state every 5 s and keeps a
// line with the device's current network; the fifth disconnected poll in a row closes it. In
// result mode it waits up to 50 s for the device to report the chosen network joined, else it
// closes 1.5 s after sending.
//
// The opener makes it, calls setOwner (not owned), setBleDevice and, for result mode,
// setNeedKnowResult(true), and presents it; the screen never dismisses itself but asks its
// owner (WifiSettingViewDelegate). It is the link's message listener while it has the link.
// The Wi-Fi password is never logged. Main thread.

#include "setup/CollapseClickForWifi.h"
#include "setup/SetupActivityOverlay.h"
#include "setup/VXWifiSettingTableCell.h"

#include "ble/bleRemoteVirtualDevice.h"
#include "core/VXDBaseViewController.h"
#include "DeviceModule/VXSSIDNode.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class WifiSettingViewDelegate {
public:
    virtual ~WifiSettingViewDelegate() = default;
    // The screen wants to close; the owner dismisses it (and takes the link back or drops it).
    virtual void WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>& device) = 0;
};

class VXWifiSettingViewController : public VXDBaseViewController,
                                    public bleRemoteDeviceMesageDelegate,
                                    public CollapseClickForWifiDelegate,
                                    public VXWifiSettingCellDelegate,
                                    public platform::UITextFieldDelegate {
    Q_OBJECT

public:
    static constexpr int32_t kNoConnectedRow = -99;
    static constexpr double kPollSeconds = 5.0;
    static constexpr int32_t kDisconnectedTicksBeforeClose = 4;
    static constexpr uint32_t kListTimeoutSeconds = 16;
    static constexpr uint32_t kResultTimeoutSeconds = 50;
    static constexpr double kSendDelaySeconds = 1.0;
    static constexpr double kCloseAfterSendSeconds = 1.5;
    static constexpr int kPasswordMaxLength = 64;
    // Where the refresh button and the accordion go in the two layouts.
    static constexpr double kCollapsedRefreshY = 160;
    static constexpr double kExpandedRefreshY = 87;
    static constexpr double kExpandedListY = 139;

    VXWifiSettingViewController();
    ~VXWifiSettingViewController() override;

    // ---- set-up by the opener ------------------------------------------------------------------
    std::shared_ptr<WifiSettingViewDelegate> owner() const { return m_owner.lock(); }
    void setOwner(const std::weak_ptr<WifiSettingViewDelegate>& owner) { m_owner = owner; }
    const std::shared_ptr<bleRemoteVirtualDevice>& bleDevice() const { return mBleDevice; }
    // Keeps the link and follows it; with a link the current-network line is refreshed and a
    // list the device already holds is shown.
    void setBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    bool needKnowResult() const { return m_needKnowResult; }
    void setNeedKnowResult(bool on) { m_needKnowResult = on; }

    // ---- life cycle ------------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- actions ---------------------------------------------------------------------------------
    // Back, the disconnect rule, success and the delayed close: the overlay goes, then the
    // owner is asked to close the screen.
    void OnGobackButtonClicked(platform::UIControl* sender) override;
    void OnRefreshWifilistBtnClick(platform::UIControl* sender);
    void OnCleanbuttonclicked(platform::UIControl* sender);
    // Ends editing of the current password field.
    void touchBackgroundDownEvent(platform::UIControl* sender);

    // ---- the link --------------------------------------------------------------------------------
    void bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void bleRemoteDeviceWifiListChange(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void bleRemoteDeviceSendWifiList(int32_t index, int32_t total) override;
    void bleRemoteDeviceIsBusy() override;

    // ---- the accordion ---------------------------------------------------------------------------
    int32_t numberOfCellsForCollapseClickForWifi() override;
    QString titleForCollapseClickForWifiAtIndex(int32_t index) override;
    std::shared_ptr<platform::UIViewController> viewCtrlForCollapseClickForWifiContentViewAtIndex(int32_t index) override;
    bool isSecurityForCollapseClickForWifiAtIndex(int32_t index) override;
    int32_t signalQualityForCollapseClickForWifiAtIndex(int32_t index) override;
    QColor colorForCollapseClickForWifiTitleViewAtIndex(int32_t index) override;
    QColor colorForTitleLabelAtIndex(int32_t index) override;
    QColor colorForTitleArrowAtIndex(int32_t index) override;
    void didClickCollapseClickForWifiCellAtIndex(int32_t index, bool isNowOpen) override;
    void collapseClickForWifiBeginDragging(CollapseClickForWifi* collapseClick) override;

    // ---- the password panels ---------------------------------------------------------------------
    void TouchdownBlankView() override;
    // Sends the network with the password (see the header above).
    void OKBtnDidClickedSSID(const std::shared_ptr<VXSSIDNode>& ssid, const QString& password) override;
    void CancelBtnDidClickedWithIndex(int64_t index) override;
    void textFieldDidBeginEditing(platform::UITextField* textField) override;
    // At most 64 UTF-16 units.
    bool textFieldShouldChangeCharactersInRangeReplacementString(platform::UITextField* textField, platform::NSRange range,
                                                                 const QString& string) override;
    // Sends the row's network with the field's text, also an empty one.
    bool textFieldShouldReturn(platform::UITextField* textField) override;

    // ---- steps (public for the owner's and the tests' view) -------------------------------------
    // The 5 s poll tick.
    void CheckBleConnectState();
    void resetCircleCheckAndReConnectTimer();
    void updateCurrentNetworkStateLabe();
    // The percentage a list fragment shows, or none for a fragment outside 1..count.
    static std::optional<int32_t> wifiListProgress(int32_t index, int32_t total);

    // ---- state (tests) ---------------------------------------------------------------------------
    bool isCycleQueryWifiStatePause() const { return m_isCycleQueryWifiStatePause; }
    int32_t disConnectedCount() const { return m_disConnectedCount; }
    int32_t whoHaveTheConnectedText() const { return m_whoHaveTheConnectedText; }
    QString mStartConnectSSID() const { return m_mStartConnectSSID; }
    bool isStartConnectSSID() const { return m_isStartConnectSSID; }
    bool isActivityTimerRunning() const { return m_showActivtyTimer != nullptr; }
    SetupActivityOverlay& activity() { return m_activity; }

    platform::UILabel* currentAPLabel() const { return m_currentAPLabel.data(); }
    platform::UIButton* RefreshWifiBtn() const { return m_refreshButton.data(); }
    platform::UIView* MsgLabelContentView() const { return m_msgArea.data(); }
    platform::UILabel* MsgLabel() const { return m_msgLabel.data(); }
    platform::UIView* BottomLineView() const { return m_bottomLine.data(); }
    CollapseClickForWifi* WifiListTable() const { return m_wifiList.data(); }
    platform::UIButton* BackButton() const { return m_backButton.data(); }
    platform::UILabel* showStringTextView() const { return m_showStringTextView.data(); }

private:
    std::shared_ptr<VXWifiSettingViewController> self();
    void LocalizedLabelText();
    void registKeyboardNotification();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void DelayAdaptWifiListTable();

    void requestListOverlay();
    void queryWifiList();
    void updateCurrentWifiList();
    void onGetWifiInfoList(const QList<std::shared_ptr<VXSSIDNode>>& list);
    void changeCurrentWifiCellTextState(const QString& suffix, const QString& name);
    void checkConnectResult();
    QList<std::shared_ptr<VXSSIDNode>> wifiList() const;
    std::shared_ptr<VXSSIDNode> currentSSID() const;

    // Layouts (queued on the main queue).
    void InitWifiListTabelFrame();
    void ShowWifiListTableAnimation();
    void AdaptWifiListTableFrame();
    void SetUserMessageLabel(const QString& text);
    void setCurrentAPText(const QString& text);

    // Overlay and activity timer.
    void changeActivityViewWithText(const QString& text);
    void removeActivityView();
    void startActivityTimer(uint32_t seconds, std::function<void()> completion);
    void activityTimerCompetion();
    void stopActivityTimer();

    std::shared_ptr<bleRemoteVirtualDevice> mBleDevice;
    std::weak_ptr<WifiSettingViewDelegate> m_owner;
    bool m_needKnowResult = false;
    bool m_isCycleQueryWifiStatePause = false;
    int32_t m_disConnectedCount = 0;
    int32_t m_whoHaveTheConnectedText = kNoConnectedRow;
    QString m_mStartConnectSSID;
    bool m_isStartConnectSSID = false;
    platform::RunLoopTimerPtr m_circleCheckConnectTimer;
    platform::RunLoopTimerPtr m_showActivtyTimer;
    std::function<void()> mRemoveActivtyCompletion;
    QPointer<platform::UITextField> mCurrentTextField;
    QRectF mListViewRectWhenKeyBoard;
    QPointF mTableContentOffsetPoint;
    SetupActivityOverlay m_activity{this};

    QPointer<platform::UILabel> m_currentAPLabel;
    QPointer<platform::UIButton> m_refreshButton;
    QPointer<platform::UIView> m_msgArea;
    QPointer<platform::UILabel> m_msgLabel;
    QPointer<platform::UIView> m_bottomLine;
    QPointer<CollapseClickForWifi> m_wifiList;
    QPointer<platform::UIButton> m_backButton;
    QPointer<platform::UILabel> m_showStringTextView;
    QPointer<platform::UIButton> m_cleanButton;
};
