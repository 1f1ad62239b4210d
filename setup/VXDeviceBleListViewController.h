#pragma once
// The nearby-device list: the purifiers and ventilation units the Bluetooth central has found,
// filtered by kind, with rescanning (pull-to-refresh or the refresh button). A tap connects the
// device, has its Bluetooth password confirmed (the link tries the saved or default one by
// itself; when the device refuses it a panel asks for the 6-digit password), reads the device's
// product information (6 s per step, one product-information retry per opening of the screen)
// and hands the connected link to the delegate.
//
// The delegate (the drawer list, held strongly) makes it with a kind, gives it the current
// scan list, presents it and dismisses it. The screen is the tapped link's message listener.
// It persists nothing. Main thread.

#include "setup/SetupActivityOverlay.h"
#include "setup/VXDeviceListCell.h"

#include "ble/bleRemoteVirtualDevice.h"
#include "controls/UIHyperlinksButton.h"
#include "core/QNTimer.h"
#include "core/VXDBaseViewController.h"
#include "DeviceModule/VXDeviceListNode.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIRefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

#include <QList>
#include <QPointer>

#include <memory>

class VXDeviceBleListViewController;

class VXDeviceBleListViewDelegate {
public:
    virtual ~VXDeviceBleListViewDelegate() = default;
    // The user leaves the list; `keep` false: Bluetooth may be closed.
    virtual void VXDeviceBleListViewWillBackKeepBLEConnect(bool keep) = 0;
    // Rescan, and give the list a fresh scan list later.
    virtual void VXDeviceBleListNeedRefreshInView(const std::shared_ptr<VXDeviceBleListViewController>& list) = 0;
    // Give the list a fresh scan list now (the screen never asks this).
    virtual void BLEListNeedUpdataInVew(const std::shared_ptr<VXDeviceBleListViewController>& list) = 0;
    // The user wants to enter a serial number instead.
    virtual void switchToManualRegisteOf() = 0;
    // Optional: the device is connected and identified; the link is handed over.
    virtual void VXDeviceBleListViewSelectBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device);
};

class VXDeviceBleListViewController : public VXDBaseViewController,
                                      public bleRemoteDeviceMesageDelegate,
                                      public platform::UITableViewDataSource,
                                      public platform::UITableViewDelegate,
                                      public platform::UITextFieldDelegate {
    Q_OBJECT

public:
    static constexpr int64_t kKindPurifier = 1000;
    static constexpr int64_t kKindVentilation = 1200;
    static constexpr int64_t kKindAll = 1;
    static constexpr double kStepSeconds = 6.0;
    static constexpr int kPasswordLength = 6;
    static constexpr int kPasswordFieldTag = 0;
    static constexpr double kPanelAnimation = 0.35;
    static constexpr double kPanelStartScale = 1.3;

    VXDeviceBleListViewController();
    ~VXDeviceBleListViewController() override;

    // ---- set-up by the delegate ----------------------------------------------------------------
    std::shared_ptr<VXDeviceBleListViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(const std::shared_ptr<VXDeviceBleListViewDelegate>& delegate) { m_delegate = delegate; }
    int64_t showProductType() const { return mShowProductType; }
    // 1000 purifiers, 1200 ventilation units, anything else every kind; sets the title once
    // the view is loaded.
    void setShowProductType(int64_t kind);
    const QList<VXDeviceListNode>& VXPurifyListArray() const { return mDeviceListArray; }
    // Replaces the rows by the nodes of the screen's kind (judged by the serial in each
    // advertised name) and refreshes the table.
    void setVXPurifyListArray(const QList<VXDeviceListNode>& nodes);
    // The nodes of a kind out of a scan list.
    static QList<VXDeviceListNode> filterNodes(const QList<VXDeviceListNode>& nodes, int64_t kind);
    void refreshTablelist();
    // Asks the delegate to rescan.
    void refreshPurifyBleDeviceList();

    // ---- life cycle ------------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // ---- actions ---------------------------------------------------------------------------------
    void OnRefreshBtnClicked(platform::UIControl* sender);
    void OnBackButtonClicked(platform::UIControl* sender);
    void OnInputSNManualButtonClicked(platform::UIControl* sender);
    void OnBLEPasswordViewTouchDown(platform::UIControl* sender);
    void OnBLEPasswordConfirmButtonClicked(platform::UIControl* sender);
    void OnPasswordFieldEditChage(platform::UIControl* sender);
    void touchBackgroundDownEvent(platform::UIControl* sender);

    // ---- table -----------------------------------------------------------------------------------
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    // Connects the row's device and starts its sequence.
    void tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;

    // ---- the link --------------------------------------------------------------------------------
    void bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void bleRemoteDeviceProtocolPasword(const QString& password, int32_t result) override;
    void bleRemoteDeviceIsBusy() override;

    // ---- the password field ----------------------------------------------------------------------
    // At most 6 characters, the last one a digit (a refused one is removed).
    bool textFieldShouldChangeCharactersInRangeReplacementString(platform::UITextField* textField, platform::NSRange range,
                                                                 const QString& string) override;
    bool textFieldShouldReturn(platform::UITextField* textField) override;

    // ---- steps -----------------------------------------------------------------------------------
    void QueryDeviceProductInfoFromBleRemotePurifyDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    // -1 when the one retry of this opening is used or the link is not connected, else 0 after
    // asking again.
    int32_t retryQueryProductInfo();
    void UpdateLocalBLEConnectPassword(const QString& password);
    void startRegistProcessTimeroutTimer();
    void stopRegistProcessTimeroutTimerAndKeepRegistRunning(bool keepRunning);
    void passwordViewFadeIn();
    void passwordViewFadeOut();
    void getTextfieldTextAndConfirmPassword();

    // ---- state (tests) ---------------------------------------------------------------------------
    bool isRegistProcessRunning() const { return m_isRegistProcessRunning; }
    bool isWaitingBLEPassworResult() const { return m_isWaitingBLEPassworResult; }
    bool isUserInputBLEPassword() const { return m_isUserInputBLEPassword; }
    bool isWaitingIDforRegiste() const { return m_isWaitingIDforRegiste; }
    int32_t retryQueryProductInfoCount() const { return m_retryQueryProductInfoCount; }
    bool isPasswordViewAddIn() const { return m_isPasswordViewAddIn; }
    bool isBleCommuActivityRunning() const { return m_isBleCommuActivityRunning; }
    const std::shared_ptr<bleRemoteVirtualDevice>& selectedremotePurifyDev() const { return m_selected; }
    SetupActivityOverlay& activity() { return m_activity; }
    platform::UITableView* DetectorListTable() const { return m_table.data(); }
    platform::UIControl* InputBLEPasswordView() const { return m_passwordPanel.data(); }
    platform::UITextField* BLEPasswordTextfield() const { return m_passwordField.data(); }
    platform::UIButton* BLEPasswordConfirmButton() const { return m_passwordConfirm.data(); }
    UIHyperlinksButton* SwitchToManualRegisteViewButton() const { return m_manualButton.data(); }
    platform::UIButton* RefreshButton() const { return m_refreshButton.data(); }
    platform::UIButton* BackButton() const { return m_backButton.data(); }
    platform::UIRefreshControl* header() const { return m_header.data(); }

private:
    std::shared_ptr<VXDeviceBleListViewController> self();
    void updateTitle();
    void onStepTimeout();
    void showAlert(const QString& title, const QString& message);
    void startRefreshActivityView(const QString& text, double delay);
    void removeRefreshActivityView();

    int64_t mShowProductType = kKindAll;
    QList<VXDeviceListNode> mDeviceListArray;
    std::shared_ptr<QNTimer> registTimeoutTimer;
    bool m_isRegistProcessRunning = false;
    bool m_isWaitingBLEPassworResult = false;
    bool m_isUserInputBLEPassword = false;
    QString userInputBLEPasswordString;
    bool m_isWaitingIDforRegiste = false;
    int32_t m_retryQueryProductInfoCount = 0;
    bool m_isBleCommuActivityRunning = false;
    bool m_isPasswordViewAddIn = false;
    bool m_isInitBLEPwViewFrame = false;
    std::shared_ptr<VXDeviceBleListViewDelegate> m_delegate;
    std::shared_ptr<bleRemoteVirtualDevice> m_selected;
    SetupActivityOverlay m_activity{this};

    QPointer<platform::UILabel> m_switchToManualLabel;
    QPointer<platform::UITableView> m_table;
    QPointer<platform::UIRefreshControl> m_header;
    QPointer<UIHyperlinksButton> m_manualButton;
    QPointer<platform::UIButton> m_refreshButton;
    QPointer<platform::UIButton> m_backButton;
    // The password panel; kept while it is out of the view hierarchy.
    QPointer<platform::UIControl> m_passwordPanel;
    QPointer<platform::UILabel> m_passwordTitle;
    QPointer<platform::UILabel> m_passwordMessage;
    QPointer<platform::UITextField> m_passwordField;
    QPointer<platform::UIButton> m_passwordConfirm;
};
