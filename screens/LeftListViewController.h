#pragma once
// The drawer list: the screen in the drawer container's left drawer. It lists what the user
// follows in three collapsible sections (cities, ventilation units, purifiers), one table each;
// a fourth table of dust detectors exists with its handlers but no section shows it. Tapping a
// row shows that item's page on the main screen, makes it the default selection (which asks a
// device for its state) and closes the drawer; a device row's detail button does the same and
// opens the device's settings half a second later. A long press on a row drags it to another
// place, saving the new order of the user's list at every step.
//
// It makes and owns the main screen (infoPage) and is its view delegate. It listens to the
// registry from its view's load for the rest of its life and redraws the main screen when the
// page's city or device reports a change, and whenever a device goes on or off line. Its page
// jumps bring the main screen to a followed device or city (the notice list and the launch from
// a notice use them, through LeftListPageJumps). Every change of the followed lists made in
// the interface goes through it: cities from the city list or a swipe, devices added by the
// chain of set-up screens it runs from its add buttons (nearby-device list, Bluetooth bind,
// Wi-Fi provisioning, or the manual serial screen), renamed or unbound on the settings
// screens, or imported; after each it moves the main screen and the default selection to the
// page concerned (LeftListAddRemove.cpp). It opens those screens, the dust-detector list and
// the login screen, and is their delegate.
//
// Made once at launch with initWithNibName and kept for the life of the process; the start-up
// hands infoPage and the list to the drawer container as centre and left drawer. Main thread.

#include "screens/CityListViewViewController.h"
#include "screens/LeftCityListViewCell.h"
#include "screens/LeftListPageJumps.h"
#include "screens/LogoInView.h"
#include "screens/PDAccount.h"
#include "screens/RootInformationView.h"
#include "screens/deviceListTableViewCell.h"
#include "screens/detectorListTableViewCell.h"
#include "screens/ventilationListTableViewCell.h"

#include "setup/PurifyDeviceSettingView.h"
#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"
#include "setup/VXDDListViewController.h"
#include "setup/VXDeviceBleListViewController.h"
#include "setup/VXWifiSettingViewController.h"
#include "setup/VentilationDeviceSettingView.h"

#include "controls/CollapseClick.h"
#include "controls/TableRowDrag.h"
#include "controls/YFJLeftSwipeDeleteTableView.h"
#include "core/VXDBaseViewController.h"
#include "registry/AppCoreDataDelegate.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

#include <QColor>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class LeftListViewController : public VXDBaseViewController,
                               public RootInformationViewDelegate,
                               public CollapseClickDelegate,
                               public platform::UITableViewDataSource,
                               public platform::UITableViewDelegate,
                               public devicelistCellDelegate,
                               public ventilationlistCellDelegate,
                               public detectorlistCellDelegate,
                               public YFJLeftSwipeDeleteTableSortDelegate,
                               public CityListViewDelegate,
                               public VXDeviceBleListViewDelegate,
                               public RegisteDeviceManualViewDelegate,
                               public RegisteDeviceBLEViewDelegate,
                               public WifiSettingViewDelegate,
                               public PurifyDeviceSettingViewDelegate,
                               public VentilationSettingViewDelegate,
                               public VXDDListViewDelegate,
                               public LogoInViewDelegate,
                               public LeftListPageJumps,
                               public AppCoreDataCleanerInfoListener,
                               public AppCoreDataVentilationInfoListener,
                               public AppCoreDataCityInfoListener,
                               public AppCoreDataDeviceOnlineListener,
                               public AppCoreDataBleCentralStateListener {
    Q_OBJECT

public:
    static constexpr int32_t kSectionsShown = 3;
    static constexpr double kRowHeight = 44;
    // A section's content view: 320 points wide, 45 points per row plus the room below the
    // rows (the add button of cities and devices).
    static constexpr double kContentWidth = 320;
    static constexpr double kRowPitch = 45;
    static constexpr double kCityContentExtra = 52;
    static constexpr double kDeviceContentExtra = 48;
    static constexpr double kDetectorContentExtra = 20;
    // From a detail button to its settings screen.
    static constexpr double kSettingsScreenDelaySeconds = 0.5;
    // From a rescan asked by the dust-detector list to its refill.
    static constexpr double kDetectorListRefillSeconds = 2.0;
    // From a rescan asked by the nearby-device list to its refill.
    static constexpr double kNearbyListRefillSeconds = 2.0;
    // From the choice of a nearby device (its list closed) to the Bluetooth bind screen.
    static constexpr double kBindScreenDelaySeconds = 0.5;
    // The kinds the add buttons ask the nearby-device list for, by the button's tag: 1
    // purifiers, 2 ventilation units, any other every kind.
    static int64_t nearbyKindOfAddButtonTag(int64_t tag);
    // Text of the version label (filled with the bundle's short version).
    static constexpr const char* kVersionFormatKey = " v%@";
    static QColor selectedRowBackgroundColour();  // #131318
    static QColor sectionHeaderTitleColour();     // grey 200/255
    static QColor sectionHeaderArrowColour();     // white 0.85

    // Makes the drawer list (its layout is built when its view loads) and, with it, the main
    // screen, whose view delegate it becomes.
    static std::shared_ptr<LeftListViewController> initWithNibName();
    LeftListViewController();
    ~LeftListViewController() override;

    // The main screen; never null after initWithNibName.
    const std::shared_ptr<RootInformationView>& infoPage() const { return m_infoPage; }
    void setInfoPage(const std::shared_ptr<RootInformationView>& page) { m_infoPage = page; }

    // ---- life cycle ----------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    // Each time the drawer begins to open: the sections and tables are rebuilt from the lists
    // and the remembered sections open again.
    void viewWillAppear(bool animated) override;

    // ---- section list --------------------------------------------------------------------
    int32_t numberOfCellsForCollapseClick() override;
    QString titleForCollapseClickAtIndex(int32_t index) override;
    platform::UIImage imageForCollapseClickAtIndex(int32_t index) override;
    int64_t sonNodesNumberCollapseClickAtIndex(int32_t index) override;
    // The section's content view, sized for its rows (0 to 3; others none).
    platform::UIView* viewForCollapseClickContentViewAtIndex(int32_t index) override;
    QColor colorForCollapseClickTitleViewAtIndex(int32_t index) override;
    QColor colorForTitleLabelAtIndex(int32_t index) override;
    QColor colorForTitleArrowAtIndex(int32_t index) override;
    void didClickCollapseClickCellAtIndex(int32_t index, bool isNowOpen) override;

    // ---- tables (the table's tag is its block) -------------------------------------------
    int64_t numberOfSectionsInTableView(platform::UITableView* tableView) override;
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    platform::UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(platform::UITableView* tableView,
                                                                                 const platform::NSIndexPath& indexPath) override;
    bool tableViewCanEditRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    // The row choice: the item's page, the default selection, the drawer closed. A row outside
    // its list selects nothing (the drawer still closes); no index path (a tap the swipe-delete
    // table passes on from no row) does nothing at all.
    void tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    // The swipe-delete button: a city is unfollowed (DeselectCity), a detector's removal asked.
    void tableViewCommitEditingStyleForRowAtIndexPath(platform::UITableView* tableView,
                                                      platform::UITableViewCellEditingStyle style,
                                                      const platform::NSIndexPath& indexPath) override;

    // ---- detail buttons of the rows --------------------------------------------------------
    // The row's page is chosen at once, its settings screen opens 0.5 s later; a missing device
    // or a button tag outside the list does nothing.
    void onDetailBtnClickedForDevice(platform::UIButton* button, const VXSuperCleanerPtr& device) override;
    void onDetailBtnClickedForVentilation(platform::UIButton* button, const VXAirVentilationerPtr& device) override;
    // Present the device's settings screen (queued on the main queue), with the list as its
    // delegate (rename and unbind come back to the list).
    void PushSettingViewOfDevice(const VXSuperCleanerPtr& device);
    void PushSettingViewOfVentilation(const VXAirVentilationerPtr& device);

    // ---- what the main screen asks -------------------------------------------------------
    void PushSettingViewFrontForPurifyDevice(const VXSuperCleanerPtr& cleaner) override;
    void PushSettingViewFrontForVentilationDevice(const VXAirVentilationerPtr& ventilationer) override;
    void PushDustDetectorListViewFront() override;
    void rootViewNeedRefreshBle() override;
    void RootViewNeedUpdateRealtimeInfoAboutDeviceID(const QString& deviceID) override;
    // After a device-list import: the first purifier's, then the first ventilation unit's page
    // becomes the shown and default one, and their sections open.
    void OnNewDeviceIDAddInApp() override;

    // ---- registry broadcasts ---------------------------------------------------------------
    // The main screen is redrawn when the report is about the device (same device id, ignoring
    // case) or the very city object it shows; a presence change always redraws it.
    void AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& device) override;
    void AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& device) override;
    void AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city) override;
    void OnDeviceOnlineStateChanged(const std::shared_ptr<VXDevice>& device) override;
    // Closes the nearby-device list when the central reports code 5 (which no central sets).
    void OnVXBleCentralManagerStateChanged() override;

    // ---- page jumps (none closes the drawer or a presented screen) -----------------------
    // The main screen to the page, then the registry's default selection to the same item.
    void SetDefaultAndScrollerInfoViewToIndex(const PlaceOrderBlockIndex& blockIndex);
    // The followed city with the same integer id; nothing for none or a city not followed.
    void ScrollerInfoViewToCityID(const CityWoeIDPtr& city) override;
    // By the type number: 1001-1098 among the purifiers, 1201-1298 among the ventilation units
    // (device id ignoring case); anything else, none or a device not followed changes nothing.
    void ScrollerInfoViewToDeviceID(const std::shared_ptr<VXDevID>& device) override;
    void ScrollerInfoViewToCleanerDeviceID(const std::shared_ptr<VXDevID>& device);
    void ScrollerInfoViewToVentilationerDeviceID(const std::shared_ptr<VXDevID>& device);

    // ---- cities from the city list -----------------------------------------------------------
    // Follows the city: its page is shown and becomes the default, its section opens. Returns
    // true (the operation is implemented).
    bool SelectNewCity(const CityWoeIDPtr& city) override;
    // Stops following the city and keeps the main screen on the page it showed (the page
    // before when that one went). A city that is not followed changes nothing. Returns true.
    bool DeselectCity(const CityWoeIDPtr& city) override;
    void AddCityWithCityWoeID(const CityWoeIDPtr& city);
    void RemoveCityWithCityWoeID(const CityWoeIDPtr& city);
    // The add-city button (either action): the city list.
    void OnAddCityButtonClicked(platform::UIControl* sender);
    void OnAddCityBtnClicked(platform::UIControl* sender);
    // Presents the city list (queued) over the followed cities, with the list as its delegate;
    // the city list closes itself.
    void PushAddcityViewFront() override;

    // ---- adding devices --------------------------------------------------------------------
    // An add-device button: the nearby-device list of the button's kind, or, when the phone has
    // no Bluetooth LE, an alert that nothing can be searched.
    void OnAddDeviceButtonClicked(platform::UIControl* sender);
    bool isBlueToothMoreThan40() const;
    // Presents (queued) a new nearby-device list of a kind (1000 purifiers, 1200 ventilation
    // units, 1 every kind) with the devices found so far; the list is held while it is shown.
    void PushBleDeviceListViewFront(int64_t productKind) override;
    // The nearby-device list's back button: the list closes (queued), and Bluetooth is closed
    // unless `keep`. Nothing when no list is held.
    void VXDeviceBleListViewWillBackKeepBLEConnect(bool keep) override;
    // A rescan with the Bluetooth power alert; 2 s later the list gets the fresh scan list.
    void VXDeviceBleListNeedRefreshInView(const std::shared_ptr<VXDeviceBleListViewController>& list) override;
    void endRescanPurifyBleWithView(const std::shared_ptr<VXDeviceBleListViewController>& list);
    void BLEListNeedUpdataInVew(const std::shared_ptr<VXDeviceBleListViewController>& list) override;
    // The list's manual entry: the list closes, a rescan starts, and once the list has gone the
    // manual serial screen comes. Nothing when no list is held.
    void switchToManualRegisteOf() override;
    // A device chosen, connected and identified: the list closes; a device id of 24 hexadecimal
    // digits brings the bind screen 0.5 s later, any other the serial-error alert.
    void VXDeviceBleListViewSelectBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    // Presents (queued) the bind screen for the device's link; without a serial on the link the
    // screen is shown empty.
    void ShowRegisteDeviceViewWithBleRemotePurifyDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    void ShowRegisteDeviceManualView();
    // The bind screen is done: it closes (queued); then Wi-Fi provisioning of the device when
    // asked for, otherwise its Bluetooth link is dropped.
    void RegistViewBackSuccess(bool success, const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needsetWifi) override;
    // Presents (queued) Wi-Fi provisioning of the device, owned by the list.
    void PushBleDeviceWifiSettingViewFront(const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needKnowResult);
    // The Wi-Fi screen closes (queued) and the device's Bluetooth link is dropped at once.
    void WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    // A device bound by a registration screen is followed by the class of its type number
    // (purifier or ventilation unit); other classes are dropped.
    void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& deviceID) override;

    // ---- devices from the registration and settings screens --------------------------------
    // Follows the device, or updates the followed entry with its id (a rename): its page is
    // shown and becomes the default, its section opens.
    void OnNewCleanerIDAddInApp(const std::shared_ptr<VXDevID>& identity) override;
    void OnNewVentilationIDAddInApp(const std::shared_ptr<VXDevID>& identity) override;
    // An unbound device (id and serial must match a followed one): the settings screen closes,
    // the device's Bluetooth link is dropped, and the main screen keeps its page. A device that
    // is not followed changes nothing and the settings screen stays.
    void OnRemoveCleanerIDFromApp(const std::shared_ptr<VXDevID>& identity) override;
    void OnRemoveVentilationIDFromApp(const std::shared_ptr<VXDevID>& identity) override;
    // The page shown after the item at (block, index) went, with `shown` the flat page shown
    // before: the same item, or the page before it when it was the removed one (page 0 stays
    // page 0); (-1, 0) when no page is left. Read on the lists after the removal.
    static PlaceOrderBlockIndex pageAfterRemoval(int64_t block, int64_t index, int64_t shown);

    // ---- shared steps --------------------------------------------------------------------
    // The section list rebuilt from the lists (every section closed).
    void reloadCollapseClick();
    // Hides the selection mark of the row remembered when the tables were last drawn.
    void CleanSelectCellFlag();
    // Marks the row of the page the main screen shows now, and no other (CleanSelectCellFlag
    // included): when a city is added or an item removed, the tables are redrawn before the
    // page moves.
    void markRowOfShownPage();
    // Opens every section whose remembered state is open (sections remembered closed are left
    // as they are).
    void openCollapseClickCellsaved();

    // ---- account -------------------------------------------------------------------------
    // Presents the login screen over the shared local account.
    void OnAccountButtonClicked(platform::UIControl* sender);
    void LogoInViewCancel() override;
    // ---- dust-detector list ------------------------------------------------------------------
    // Dismisses the list (queued).
    void backOfVXDDListView() override;
    // A rescan with the Bluetooth power alert; 2 s later the list is refilled. None is ignored.
    void VXDDListNeedRefreshInView(const std::shared_ptr<VXDDListViewController>& list) override;
    void endrefreshWithView(const std::shared_ptr<VXDDListViewController>& list);

    // ---- reordering ----------------------------------------------------------------------
    // A long press on the purifier and ventilation tables drags their rows; the city table's
    // own drag reports here. Made once, when the view loads.
    void AddLongPressGestureRecognizer();
    void longPressDeviceTableRecognized(platform::UIGestureRecognizer* recognizer);
    void longPressVentilationTableRecognized(platform::UIGestureRecognizer* recognizer);
    static platform::UIView* customSnapshoFromView(platform::UIView* view);
    void exchangeDataSourceObjectAtIndex(int64_t index, int64_t withIndex) override;
    void sortTableViewEnd() override;
    const TableRowDrag& purifyDrag() const { return m_purifyDrag; }
    const TableRowDrag& ventilationDrag() const { return m_ventilationDrag; }

    // ---- outlets ---------------------------------------------------------------------------
    CollapseClick* LeftTableContentScroller() const { return m_LeftTableContentScroller.data(); }
    YFJLeftSwipeDeleteTableView* citylistTable() const { return m_citylistTable.data(); }
    platform::UITableView* ventilationListTable() const { return m_ventilationListTable.data(); }
    platform::UITableView* purifyListTable() const { return m_purifyListTable.data(); }
    YFJLeftSwipeDeleteTableView* detectorListTable() const { return m_detectorListTable.data(); }
    platform::UIView* cityTableContentView() const { return m_contentViews[0].data(); }
    platform::UIView* ventilationTableContentView() const { return m_contentViews[1].data(); }
    platform::UIView* purifyTableContentView() const { return m_contentViews[2].data(); }
    platform::UIView* detectorTableContentView() const { return m_contentViews[3].data(); }
    platform::UILabel* AppNameLabel() const { return m_AppNameLabel.data(); }
    platform::UILabel* VersionLabel() const { return m_VersionLabel.data(); }
    platform::UIButton* AccountButton() const { return m_AccountButton.data(); }
    platform::UIButton* AddCityButton() const { return m_AddCityButton.data(); }
    platform::UIButton* AddDeviceButton() const { return m_AddDeviceButton.data(); }
    platform::UIButton* AddVentilationButton() const { return m_AddVentilationButton.data(); }
    // The table of a block (0 to 3), or null.
    platform::UITableView* tableOfBlock(int64_t block) const;

    platform::UITableViewCell* currCellDrawSelectView() const { return m_currCellDrawSelectView.data(); }
    // The remembered open state of section 0, 1 or 2.
    bool leftCollapseOpenFlag(int32_t index) const;
    PDAccount* pdaccount() const { return m_pdaccount; }
    std::shared_ptr<VXDeviceBleListViewController> mBleDevicelistView() const { return m_bleDevicelistView; }

private:
    void setupLayout(platform::UIView* root);
    platform::UIView* makeSectionContent(platform::UITableView* table, platform::UIButton* addButton, double extra);
    platform::UITableViewCell* dequeueRow(platform::UITableView* tableView, int64_t block);
    // The step of the drawing pass that brings the main screen back to the default page.
    void showDefaultPageIfDrawnRowIsDefault(int64_t block, int64_t row);
    bool isDefaultItem(int64_t block, int64_t row) const;
    void setSectionOpenFlag(int32_t index, bool open);
    // The steps shared by the two kinds of device.
    void takeOverDevice(int64_t block, int64_t rc);
    void dropDevice(int64_t block, int64_t rc, const std::shared_ptr<VXDevID>& identity);
    void showAlert(const QString& titleKey, const QString& messageKey);
    // The end of a drag in the block's table.
    void reselectPageAfterDrag(int64_t block);
    void dragStep(platform::UITableView* table, TableRowDrag& drag, int64_t block, platform::UIGestureRecognizer* recognizer);
    // Runs on the main run loop after `seconds`, while the list exists.
    void afterSeconds(double seconds, std::function<void(LeftListViewController*)> task);
    void later(std::function<void(LeftListViewController*)> task);
    std::shared_ptr<LeftListViewController> self();

    std::shared_ptr<RootInformationView> m_infoPage;
    QPointer<CollapseClick> m_LeftTableContentScroller;
    QPointer<YFJLeftSwipeDeleteTableView> m_citylistTable;
    QPointer<platform::UITableView> m_ventilationListTable;
    QPointer<platform::UITableView> m_purifyListTable;
    QPointer<YFJLeftSwipeDeleteTableView> m_detectorListTable;
    // By block; the list keeps them while no section holds them.
    std::array<QPointer<platform::UIView>, 4> m_contentViews;
    QPointer<platform::UILabel> m_AppNameLabel;
    QPointer<platform::UILabel> m_VersionLabel;
    QPointer<platform::UIButton> m_AccountButton;
    QPointer<platform::UIButton> m_AddCityButton;
    QPointer<platform::UIButton> m_AddDeviceButton;
    QPointer<platform::UIButton> m_AddVentilationButton;
    QPointer<platform::UITableViewCell> m_currCellDrawSelectView;
    std::array<bool, 3> m_leftCollapseOpenFlag{false, false, false};
    PDAccount* m_pdaccount = nullptr;
    std::shared_ptr<VXDeviceBleListViewController> m_bleDevicelistView;
    bool m_listensToRegistry = false;

    TableRowDrag m_purifyDrag;
    TableRowDrag m_ventilationDrag;
    std::shared_ptr<platform::UILongPressGestureRecognizer> m_purifyLongPress;
    std::shared_ptr<platform::UILongPressGestureRecognizer> m_ventilationLongPress;
};
