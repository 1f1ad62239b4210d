#pragma once
// The notice inbox: the notices stored on the phone, newest first, refreshed from the notice
// service on opening and by pulling the list down. Tapping a notice shows it in an alert,
// marks it read (here and on the service) and, for a notice about a followed device or city,
// offers "查看详情", which closes the inbox and brings the main screen to that page through
// the drawer list's page jumps (LeftListPageJumps). A left swipe deletes one notice; the edit
// mode marks or deletes all notices or the selected ones. Every change refreshes the
// application badge.
//
// The opener makes the screen, sets its close block and presents it:
//     auto notices = std::make_shared<NoticeListViewController>();
//     notices->setClosePageDelegateBlock([...] { ... });
//     presentViewController(notices, true);
// The close block runs when the screen closes (back button or "查看详情"). While shown, the
// screen listens to the notice client's downloads. Main thread; owned by its presenter.

#include "screens/NoticeListCell.h"

#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "core/VXDBaseViewController.h"

#include "DeviceModule/VXDevID.h"
#include "weather/CityWoeID.h"

#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/SWTableViewCell.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRefreshControl.h"
#include "platform/ui/UITableView.h"

#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class NoticeListViewController : public VXDBaseViewController,
                                 public platform::UITableViewDataSource,
                                 public platform::UITableViewDelegate,
                                 public platform::SWTableViewCellDelegate,
                                 public RemotePushNoticeCommunicatMgrDelegate {
    Q_OBJECT

public:
    using CloseBlock = std::function<void()>;

    static constexpr double kRefreshEndSeconds = 3.5;
    static constexpr double kEditBarHeight = 50;
    static constexpr double kEditBarDuration = 0.2;
    static constexpr double kSwipeButtonWidth = 60;
    static constexpr const char* kSwipeButtonColour = "0xff3b30ff";

    NoticeListViewController();
    ~NoticeListViewController() override;

    CloseBlock closePageDelegateBlock() const { return m_closePageDelegateBlock; }
    void setClosePageDelegateBlock(CloseBlock block) { m_closePageDelegateBlock = std::move(block); }

    // ---- life cycle ----------------------------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- actions -------------------------------------------------------------------------
    void OnGobackButtonClicked(platform::UIControl* sender) override;
    void OnEditMsgListButtonClicked(platform::UIControl* sender);
    void OnMarkAllMsgReadedButtonClicked(platform::UIControl* sender);
    void OnDeleteAllMsgButtonClicked(platform::UIControl* sender);
    void OnMarkSingleMsgReadedButtonClicked(platform::UIControl* sender);
    void OnDeleteSingleMsgButtonClicked(platform::UIControl* sender);

    // ---- the notice client ---------------------------------------------------------------
    void downloadNewNoticeFinished(const QHash<QString, RemoteMessagePtr>& notices) override;

    // ---- named steps ---------------------------------------------------------------------
    // The stored notices, newest first.
    static QList<RemoteMessagePtr> noticeArraySorteByDate();
    void refreshRemoteNoticeList();
    void updateEditButtonEnableAndAppBadge();
    void showBottomEditView(bool show);
    void showSelectAllMsgButtonView(bool show);
    void showSelectSingleMsgButtonView(bool show);
    void addHeader();
    QList<platform::UIButton*> rightButtons();
    // The followed purifier or ventilation unit (in that order) / city with that id, ignoring
    // case; none for a null text or no match.
    static std::shared_ptr<VXDevID> deviceIDCheckOutFromUserDefaultByIDString(const QString& deviceID);
    static CityWoeIDPtr cityIDCheckOutFromeUserDefaultByIDString(const QString& cityID);

    // ---- state ---------------------------------------------------------------------------
    const QList<RemoteMessagePtr>& tabSourceSorteArray() const { return m_tabSourceSorteArray; }
    const QSet<platform::NSIndexPath>& selectedMessageIndex() const { return m_selectedMessageIndex; }
    bool isBottomEditViewShowed() const { return m_isBottomEditViewShowed; }
    platform::UITableView* NoticeListTableView() const { return m_table.data(); }
    platform::UIButton* gobackButton() const { return m_gobackButton.data(); }
    platform::UIButton* EditButton() const { return m_editButton.data(); }
    platform::UIView* EditButtonView() const { return m_editButtonView.data(); }
    std::shared_ptr<platform::NSLayoutConstraint> EditButtonViewBottomConstraint() const { return m_editBarBottom; }
    platform::UIView* EditSelectAllButtonView() const { return m_selectAllPane.data(); }
    platform::UIView* EditSelectSingleButtonView() const { return m_selectSinglePane.data(); }
    platform::UIButton* MarkAllMsgBeReadButton() const { return m_markAllButton.data(); }
    platform::UIButton* DeleteAllMsgButton() const { return m_deleteAllButton.data(); }
    platform::UIButton* MarkSingleBsgBeReadButton() const { return m_markSingleButton.data(); }
    platform::UIButton* DeleteSingleMsgButton() const { return m_deleteSingleButton.data(); }
    platform::UIRefreshControl* refreshHeader() const { return m_header.data(); }

    // ---- table ---------------------------------------------------------------------------
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    platform::NSIndexPath tableViewWillSelectRowAtIndexPath(platform::UITableView* tableView,
                                                            const platform::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    void tableViewDidDeselectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;

    // ---- swipe buttons -------------------------------------------------------------------
    void swipeableTableViewCellDidTriggerLeftUtilityButtonWithIndex(platform::SWTableViewCell* cell, int64_t index) override;
    void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(platform::SWTableViewCell* cell, int64_t index) override;
    bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(platform::SWTableViewCell* cell) override;
    bool swipeableTableViewCellCanSwipeToState(platform::SWTableViewCell* cell, platform::SWCellState state) override;

private:
    void setupLayout();
    void leaveEditMode();
    void clearSelection();
    void jumpAfterClosing(const std::shared_ptr<VXDevID>& device, const CityWoeIDPtr& city);
    std::shared_ptr<QNListener> asNoticeListener();

    QList<RemoteMessagePtr> m_tabSourceSorteArray;
    QSet<platform::NSIndexPath> m_selectedMessageIndex;
    bool m_isBottomEditViewShowed = true;
    CloseBlock m_closePageDelegateBlock;

    QPointer<platform::UITableView> m_table;
    QPointer<platform::UIButton> m_gobackButton;
    QPointer<platform::UIButton> m_editButton;
    QPointer<platform::UIView> m_editButtonView;
    std::shared_ptr<platform::NSLayoutConstraint> m_editBarBottom;
    QPointer<platform::UIView> m_selectAllPane;
    QPointer<platform::UIView> m_selectSinglePane;
    QPointer<platform::UIButton> m_markAllButton;
    QPointer<platform::UIButton> m_deleteAllButton;
    QPointer<platform::UIButton> m_markSingleButton;
    QPointer<platform::UIButton> m_deleteSingleButton;
    QPointer<platform::UIRefreshControl> m_header;
};
