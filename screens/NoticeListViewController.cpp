/*
 * Runs the notice list screen: a top bar with back and edit buttons, a table of saved notices
 * newest first, and an edit bar that slides up with mark-read and delete actions for all rows or
 * for the selected ones. m_tabSourceSorteArray is the table's data and is re-read from the message
 * store after each download and most deletes; m_selectedMessageIndex tracks the rows selected
 * while editing. Nearly every change ends in updateEditButtonEnableAndAppBadge, which enables
 * buttons from the rows and selection and updates the app badge. The controller listens to the
 * push notice manager from viewWillAppear to viewWillDisappear, and a tapped notice opens in an
 * alert that can jump to its device or city.
 */
#include "screens/NoticeListViewController.h"

#include "screens/LeftListPageJumps.h"
#include "screens/UserPageKit.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"

#include "core/QNColorHelper.h"
#include "core/QNCompatibleAlert.h"
#include "core/QNTimer.h"
#include "core/VextoraSystem.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <algorithm>

using namespace platform;

namespace {

// The edit button's titles are the same in every language.
const QString kEditTitle = QStringLiteral("编辑");
const QString kCancelTitle = QStringLiteral("取消");

// Normal and highlighted states get the same title, so the title stays the same while the button
// is pressed.
void setBothTitles(UIButton* button, const QString& title)
{
    button->setTitle(title, UIControlStateNormal);
    button->setTitle(title, UIControlStateHighlighted);
}

// A pane of the edit bar with two buttons side by side.
UIView* makePane(const QRectF& frame, UIButton** left, const QString& leftTitle, UIButton** right, const QString& rightTitle)
{
    // The pane stretches with the bar; each button takes half its width and keeps its own colour.
    auto* pane = new UIView(frame);
    pane->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    const double half = frame.width() / 2;
    *left = UserPageKit::makeTextButton(QRectF(0, 0, half, frame.height()), leftTitle, UserPageKit::barColour());
    *right = UserPageKit::makeTextButton(QRectF(half, 0, half, frame.height()), rightTitle, UIColor::colorWithHex(0xff3b30));
    (*left)->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    (*right)->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    pane->addSubview(*left);
    pane->addSubview(*right);
    // A 1-point divider centred on the split, inset 12 points top and bottom: in a 375-wide pane
    // the buttons are 187.5 wide and the divider sits at x 187.
    auto* divider = new UIView(QRectF(half - 0.5, 12, 1, frame.height() - 24));
    divider->setBackgroundColor(UIColor::colorWithHex(0xd5dbe1));
    pane->addSubview(divider);
    return pane;
}

} // namespace

NoticeListViewController::NoticeListViewController() = default;

NoticeListViewController::~NoticeListViewController()
{
    // Removal in the destructor covers a controller destroyed while still registered.
    RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->removeDelegate(static_cast<QNListener*>(this));
}

std::shared_ptr<QNListener> NoticeListViewController::asNoticeListener()
{
    // Needs the controller to be owned by a shared_ptr already, since shared_from_this is used.
    auto self = std::static_pointer_cast<NoticeListViewController>(shared_from_this());
    // The aliasing constructor points at the listener interface but shares the controller's
    // ownership, so the manager keeps the whole controller alive while it holds this pointer.
    return std::shared_ptr<QNListener>(self, static_cast<RemotePushNoticeCommunicatMgrDelegate*>(self.get()));
}

// ---- life cycle ----------------------------------------------------------------------------------

void NoticeListViewController::setupLayout()
{
    // Every frame is derived from the root's current size; the edit bar's vertical place is then
    // set by the constraints below.
    UIView* root = view();
    root->setBackgroundColor(UIColor::colorWithHex(0xf4f6f8));
    const double width = root->frameWidth();
    const double height = root->frameHeight();
    const double top = UserPageKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    UIButton* edit = nullptr;
    // addTopBar hands back the title label and the back and edit buttons through its pointer
    // arguments; all three are used right away, so they must be set after the call.
    UserPageKit::addTopBar(root, &title, &back, QStringLiteral("UserPageBack"), &edit);
    title->setText(TZLocalizedString(QStringLiteral("NoticeList_Title")));
    setPageTitleLabel(title);
    setBothTitles(edit, kEditTitle);
    m_gobackButton = back;
    m_editButton = edit;

    auto* table = new UITableView(QRectF(0, top, width, height - top));
    table->setBackgroundColor(UIColor::whiteColor());
    table->setRowHeight(NoticeListCell::kRowHeight);
    table->setSeparatorInset(UIEdgeInsets(0, 15, 0, 0));
    // Rows can be selected in edit mode, several at once; outside edit mode
    // tableViewDidSelectRowAtIndexPath undoes each selection.
    table->setAllowsSelectionDuringEditing(true);
    table->setAllowsMultipleSelectionDuringEditing(true);
    table->setTableFooterView(new UIView());
    root->addSubview(table);
    m_table = table;

    auto* bar = new UIView(QRectF(0, height - kEditBarHeight, width, kEditBarHeight));
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto* line = new UIView(QRectF(0, 0, width, 1));
    line->setBackgroundColor(UIColor::colorWithHex(0xd5dbe1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar->addSubview(line);
    UIButton* markAll = nullptr;
    UIButton* deleteAll = nullptr;
    UIButton* markSingle = nullptr;
    UIButton* deleteSingle = nullptr;
    // Both panes cover the same area below the 1-point line; showSelectAllMsgButtonView and
    // showSelectSingleMsgButtonView always keep exactly one of them visible.
    m_selectAllPane = makePane(QRectF(0, 1, width, kEditBarHeight - 1), &markAll,
                               TZLocalizedString(QStringLiteral("NoticeList_MarkAllRead")), &deleteAll,
                               TZLocalizedString(QStringLiteral("NoticeList_DeleteAll")));
    m_selectSinglePane = makePane(QRectF(0, 1, width, kEditBarHeight - 1), &markSingle,
                                  TZLocalizedString(QStringLiteral("NoticeList_MarkSelectedRead")), &deleteSingle,
                                  TZLocalizedString(QStringLiteral("NoticeList_DeleteSelected")));
    bar->addSubview(m_selectAllPane);
    bar->addSubview(m_selectSinglePane);
    root->addSubview(bar);
    m_editButtonView = bar;
    m_markAllButton = markAll;
    m_deleteAllButton = deleteAll;
    m_markSingleButton = markSingle;
    m_deleteSingleButton = deleteSingle;

    // superview.bottom = bar.bottom + constant: 0 shows the bar, minus its height hides it
    // below the screen; the table ends where the bar begins.
    m_editBarBottom = NSLayoutConstraint::constraintWithItem(root, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bar,
                                                             NSLayoutAttribute::Bottom, 1, 0);
    // The table's top follows the top bar and its bottom the bar's top, so hiding the bar
    // lengthens the table.
    root->addConstraints({
        m_editBarBottom,
        NSLayoutConstraint::constraintWithItem(table, NSLayoutAttribute::Top, NSLayoutRelation::Equal, root,
                                               NSLayoutAttribute::Top, 1, top),
        NSLayoutConstraint::constraintWithItem(table, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bar,
                                               NSLayoutAttribute::Top, 1, 0),
    });
    setBottomViewBottomConstraint(m_editBarBottom);

    // Each button forwards to its handler; the four bar buttons come from makePane's
    // out-parameters.
    back->addTarget([this](UIControl* s) { OnGobackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    edit->addTarget([this](UIControl* s) { OnEditMsgListButtonClicked(s); }, UIControlEventTouchUpInside, this);
    markAll->addTarget([this](UIControl* s) { OnMarkAllMsgReadedButtonClicked(s); }, UIControlEventTouchUpInside, this);
    deleteAll->addTarget([this](UIControl* s) { OnDeleteAllMsgButtonClicked(s); }, UIControlEventTouchUpInside, this);
    markSingle->addTarget([this](UIControl* s) { OnMarkSingleMsgReadedButtonClicked(s); }, UIControlEventTouchUpInside, this);
    deleteSingle->addTarget([this](UIControl* s) { OnDeleteSingleMsgButtonClicked(s); }, UIControlEventTouchUpInside, this);
}

void NoticeListViewController::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // Order matters: the views exist before the table gets its data source, and the rows are read
    // before the bar state and buttons are derived from them.
    setupLayout();
    m_table->setDataSource(this);
    m_table->setDelegate(this);

    // Rows come from the local store first; the download that addHeader starts replaces them when
    // it finishes.
    m_tabSourceSorteArray = noticeArraySorteByDate();
    showBottomEditView(false);
    m_selectedMessageIndex.clear();
    m_table->setEditing(false, false);
    updateEditButtonEnableAndAppBadge();
    addHeader();
}

void NoticeListViewController::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // Registers for download results each time the screen appears; viewWillDisappear and the
    // destructor remove it.
    RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->addDelegateInMainQueue(asNoticeListener());
}

void NoticeListViewController::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->removeDelegate(static_cast<QNListener*>(this));
}

// ---- the list ------------------------------------------------------------------------------------

QList<RemoteMessagePtr> NoticeListViewController::noticeArraySorteByDate()
{
    // A copy of the saved notices, sorted newest first. The comparator dereferences each entry, so
    // the store must hold no null notices, and the order among equal dates follows the hash's
    // iteration order.
    QList<RemoteMessagePtr> list = RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().values();
    std::stable_sort(list.begin(), list.end(), [](const RemoteMessagePtr& a, const RemoteMessagePtr& b) {
        return a->PublishDate() > b->PublishDate();
    });
    return list;
}

void NoticeListViewController::refreshRemoteNoticeList()
{
    // Only starts the download; the result arrives through downloadNewNoticeFinished.
    RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->downloadNoticeList();
}

void NoticeListViewController::addHeader()
{
    auto* header = new UIRefreshControl();
    // guard turns null if the refresh control is destroyed, so the delayed end then does nothing.
    QPointer<UIRefreshControl> guard(header);
    header->addTarget(
        [this, guard](UIControl*) {
            refreshRemoteNoticeList();
            // However the download goes, the header stops spinning after a while.
            QNTimer::delayTimingSecond(kRefreshEndSeconds, [guard] {
                if (guard)
                    guard->endRefreshing();
            });
        },
        UIControlEventValueChanged, this);
    m_table->setRefreshControl(header);
    // Kept so downloadNewNoticeFinished can stop the spinner as soon as the result arrives.
    m_header = header;
    // Every opening downloads the list.
    header->beginRefreshing(true);
}

void NoticeListViewController::downloadNewNoticeFinished(const QHash<QString, RemoteMessagePtr>& notices)
{
    Q_UNUSED(notices);
    // A result that arrives before the view is loaded is dropped; the argument goes unused because
    // the rows are re-read from the store.
    if (!isViewLoaded())
        return;
    m_tabSourceSorteArray = noticeArraySorteByDate();
    m_table->reloadData();
    if (m_header)
        m_header->endRefreshing();
    // The reload can shift row indexes, so the selection is cleared and the all-rows pane shown
    // again.
    clearSelection();
    showSelectAllMsgButtonView(true);
    updateEditButtonEnableAndAppBadge();
}

void NoticeListViewController::clearSelection()
{
    // The tracked set and the table's own selection are both cleared, since the bar buttons read
    // the set.
    m_selectedMessageIndex.clear();
    if (m_table)
        for (const NSIndexPath& ip : m_table->indexPathsForSelectedRows())
            m_table->deselectRowAtIndexPath(ip, false);
}

void NoticeListViewController::updateEditButtonEnableAndAppBadge()
{
    // With no rows the edit button is disabled. If edit mode is on (table editing or back button
    // hidden), it is left fully so the back button and titles return; otherwise the table and bar
    // are reset without touching the titles.
    if (m_tabSourceSorteArray.isEmpty()) {
        m_editButton->setEnabled(false);
        if (m_table->isEditing() || m_gobackButton->isHidden()) {
            leaveEditMode();
        } else {
            m_table->setEditing(false, false);
            showBottomEditView(false);
        }
    } else {
        m_editButton->setEnabled(true);
    }
    // Mark all is enabled only while some row is unread, and mark selected only while some
    // selected row is unread; indexes outside the rows are skipped.
    const bool anyUnread = std::any_of(m_tabSourceSorteArray.cbegin(), m_tabSourceSorteArray.cend(),
                                       [](const RemoteMessagePtr& m) { return !m->hasBeenRead(); });
    m_markAllButton->setEnabled(anyUnread);
    bool selectedUnread = false;
    for (const NSIndexPath& ip : m_selectedMessageIndex)
        if (ip.row >= 0 && ip.row < m_tabSourceSorteArray.size() && !m_tabSourceSorteArray[ip.row]->hasBeenRead())
            selectedUnread = true;
    m_markSingleButton->setEnabled(selectedUnread);
    // The app badge is recounted after each change to the read state or the rows.
    AppCoreData::sharedAppCoreData()->updateAppBadgeNumberWithNotReadMessage();
}

// ---- the edit bar --------------------------------------------------------------------------------

void NoticeListViewController::showBottomEditView(bool show)
{
    // A bar already in the requested state is left alone, so repeated calls do not restart the
    // animation.
    if (show == m_isBottomEditViewShowed)
        return;
    // Pending layout is applied first so only the constraint change is animated.
    view()->layoutIfNeeded();
    // 0 puts the bar's bottom on the root's bottom; minus the bar's height moves it just below the
    // screen.
    const double constant = show ? 0 : -m_editButtonView->frameHeight();
    // The block captures the constraint and a guarded root instead of this, and checks root before
    // laying out.
    QPointer<UIView> root(view());
    auto constraint = m_editBarBottom;
    UIView::animateWithDuration(kEditBarDuration, [root, constraint, constant] {
        constraint->setConstant(constant);
        if (root)
            root->layoutIfNeeded();
    });
    // The flag changes at once, before the animation ends.
    m_isBottomEditViewShowed = show;
}

void NoticeListViewController::showSelectAllMsgButtonView(bool show)
{
    m_selectAllPane->setHidden(!show);
    m_selectSinglePane->setHidden(show);
}

void NoticeListViewController::showSelectSingleMsgButtonView(bool show)
{
    m_selectSinglePane->setHidden(!show);
    m_selectAllPane->setHidden(show);
}

void NoticeListViewController::OnEditMsgListButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The same button cancels edit mode.
    if (m_table->isEditing()) {
        leaveEditMode();
        return;
    }
    // Open delete buttons are closed first, since swipeableTableViewCellCanSwipeToState forbids
    // them while editing.
    for (UITableViewCell* cell : m_table->visibleCells())
        if (auto* row = qobject_cast<SWTableViewCell*>(cell))
            row->hideUtilityButtonsAnimated(false);
    m_table->setEditing(true, true);
    showBottomEditView(true);
    showSelectAllMsgButtonView(true);
    // Back stays hidden while editing; updateEditButtonEnableAndAppBadge reads that to tell edit
    // mode is on.
    m_gobackButton->setHidden(true);
    setBothTitles(m_editButton, kCancelTitle);
}

void NoticeListViewController::leaveEditMode()
{
    m_table->setEditing(false, true);
    clearSelection();
    showSelectAllMsgButtonView(true);
    showBottomEditView(false);
    m_gobackButton->setHidden(false);
    setBothTitles(m_editButton, kEditTitle);
}

void NoticeListViewController::OnMarkAllMsgReadedButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    // Only unread notices are written to the store; each is also flagged in memory so the rows
    // show as read without re-reading the store.
    for (const RemoteMessagePtr& notice : m_tabSourceSorteArray) {
        if (notice->hasBeenRead())
            continue;
        store->markReadflagForNotice(notice, true);
        notice->setHasBeenRead(true);
    }
    updateEditButtonEnableAndAppBadge();
    clearSelection();
    showSelectAllMsgButtonView(true);
    leaveEditMode();
    // After leaveEditMode's animated change the table is also set not editing without animation,
    // then reloaded so every row drops its dot.
    m_table->setEditing(false, false);
    m_table->reloadData();
}

void NoticeListViewController::OnDeleteAllMsgButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    // Each listed notice is deleted from the store and the rows are emptied locally without
    // re-reading; updateEditButtonEnableAndAppBadge then finds no rows and disables the edit
    // button.
    for (const RemoteMessagePtr& notice : std::as_const(m_tabSourceSorteArray))
        store->deleteOneRemoteMessageFromLocal(notice);
    m_tabSourceSorteArray.clear();
    m_table->reloadData();
    clearSelection();
    showSelectAllMsgButtonView(true);
    leaveEditMode();
    m_table->setEditing(false, false);
    updateEditButtonEnableAndAppBadge();
}

void NoticeListViewController::OnMarkSingleMsgReadedButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    // Indexes outside the rows are skipped; each remaining notice is marked read in the store and
    // in memory.
    for (const NSIndexPath& ip : std::as_const(m_selectedMessageIndex)) {
        if (ip.row < 0 || ip.row >= m_tabSourceSorteArray.size())
            continue;
        const RemoteMessagePtr& notice = m_tabSourceSorteArray[ip.row];
        store->markReadflagForNotice(notice, true);
        notice->setHasBeenRead(true);
    }
    updateEditButtonEnableAndAppBadge();
    clearSelection();
    showSelectAllMsgButtonView(true);
    // The reload redraws the rows without their dots.
    m_table->reloadData();
}

void NoticeListViewController::OnDeleteSingleMsgButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    QList<NSIndexPath> rows;
    // Each selected notice in range is deleted from the store and its index collected.
    for (const NSIndexPath& ip : std::as_const(m_selectedMessageIndex)) {
        if (ip.row < 0 || ip.row >= m_tabSourceSorteArray.size())
            continue;
        store->deleteOneRemoteMessageFromLocal(m_tabSourceSorteArray[ip.row]);
        rows.append(ip);
    }
    // Indexes are sorted, and the rows are re-read before deleteRowsAtIndexPaths so the row count
    // already matches: 5 rows with rows 1 and 3 selected leave 3.
    std::sort(rows.begin(), rows.end());
    m_tabSourceSorteArray = noticeArraySorteByDate();
    m_table->deleteRowsAtIndexPaths(rows, UITableViewRowAnimation::Left);
    m_table->reloadData();
    clearSelection();
    showSelectAllMsgButtonView(true);
    updateEditButtonEnableAndAppBadge();
}

// ---- closing and jumping -------------------------------------------------------------------------

void NoticeListViewController::OnGobackButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The close callback, when set, runs before the dismissal starts.
    if (m_closePageDelegateBlock)
        m_closePageDelegateBlock();
    dismissViewControllerAnimated(true);
}

void NoticeListViewController::jumpAfterClosing(const std::shared_ptr<VXDevID>& device, const CityWoeIDPtr& city)
{
    if (m_closePageDelegateBlock)
        m_closePageDelegateBlock();
    // The jump waits for the dismissal to finish; a device takes precedence over a city, and
    // nothing happens without a drawer list.
    dismissViewControllerAnimated(true, [device, city] {
        const auto drawer = LeftListPageJumps::drawerList();
        if (!drawer)
            return;
        if (device)
            drawer->ScrollerInfoViewToDeviceID(device);
        else if (city)
            drawer->ScrollerInfoViewToCityID(city);
    });
}

std::shared_ptr<VXDevID> NoticeListViewController::deviceIDCheckOutFromUserDefaultByIDString(const QString& deviceID)
{
    // A null string gives no device. Otherwise cleaners are searched before ventilations, and the
    // first device whose ID matches ignoring case is returned; null entries are skipped.
    if (deviceID.isNull())
        return nullptr;
    const auto user = AppUser::sharedAppUser();
    for (const auto& list : {user->attentionCleaners(), user->attentionVentilations()})
        for (const auto& device : list)
            if (device && device->devID().compare(deviceID, Qt::CaseInsensitive) == 0)
                return device;
    return nullptr;
}

CityWoeIDPtr NoticeListViewController::cityIDCheckOutFromeUserDefaultByIDString(const QString& cityID)
{
    // A null string gives no city; otherwise the first followed city whose ID matches ignoring
    // case, skipping null entries.
    if (cityID.isNull())
        return nullptr;
    for (const auto& city : AppUser::sharedAppUser()->attentionCityids())
        if (city && city->VXCID().compare(cityID, Qt::CaseInsensitive) == 0)
            return city;
    return nullptr;
}

// ---- table ---------------------------------------------------------------------------------------

int64_t NoticeListViewController::tableViewNumberOfRowsInSection(UITableView*, int64_t)
{
    // The table has one section; every section gets the full row count.
    return m_tabSourceSorteArray.size();
}

UITableViewCell* NoticeListViewController::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& ip)
{
    // Reuses a cell the table has with the notice identifier, or creates one; only a row inside
    // the array sets a notice.
    auto* cell = qobject_cast<NoticeListCell*>(tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(NoticeListCell::kReuseIdentifier)));
    if (!cell)
        cell = new NoticeListCell();
    if (ip.row >= 0 && ip.row < m_tabSourceSorteArray.size())
        cell->setMessage(m_tabSourceSorteArray[ip.row]);
    // Fresh delete buttons are built for the cell on every request.
    cell->setRightUtilityButtons(rightButtons(), kSwipeButtonWidth);
    cell->setDelegate(this);
    return cell;
}

double NoticeListViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return NoticeListCell::kRowHeight;
}

NSIndexPath NoticeListViewController::tableViewWillSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& ip)
{
    // A tap on a row whose delete button shows only closes the button.
    if (auto* cell = qobject_cast<SWTableViewCell*>(tableView->cellForRowAtIndexPath(ip));
        cell && cell->cellState() != SWCellState::Center) {
        cell->hideUtilityButtonsAnimated(true);
        // An empty index path cancels the selection.
        return NSIndexPath();
    }
    return ip;
}

void NoticeListViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& ip)
{
    // Rows outside the array and null notices are ignored.
    if (ip.row < 0 || ip.row >= m_tabSourceSorteArray.size())
        return;
    const RemoteMessagePtr notice = m_tabSourceSorteArray[ip.row];
    if (!notice)
        return;
    // In edit mode a selection only joins the tracked set and switches the bar to the
    // selected-rows pane.
    if (tableView->isEditing()) {
        m_selectedMessageIndex.insert(ip);
        showSelectSingleMsgButtonView(true);
        updateEditButtonEnableAndAppBadge();
        return;
    }

    auto alert = std::make_shared<QNCompatibleAlert>(notice->Title(), notice->Message(), 1);
    std::shared_ptr<VXDevID> device;
    CityWoeIDPtr city;
    // The content data names a device for types 1 and 2 or a city for 3 and 4; the details button
    // is added only when it matches a followed device or city.
    if (!notice->ContentData().isEmpty()) {
        if (notice->MsgType() == 1 || notice->MsgType() == 2)
            device = deviceIDCheckOutFromUserDefaultByIDString(notice->ContentData());
        else if (notice->MsgType() == 3 || notice->MsgType() == 4)
            city = cityIDCheckOutFromeUserDefaultByIDString(notice->ContentData());
    }
    if (device || city) {
        // The button holds a weak reference, so the alert does not keep the controller alive, and
        // does nothing once the controller is gone.
        std::weak_ptr<UIViewController> weak = weak_from_this();
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("查看详情")), 0, [weak, device, city] {
            if (auto self = std::static_pointer_cast<NoticeListViewController>(weak.lock()))
                self->jumpAfterClosing(device, city);
        });
    }
    // The OK button is always added, with tag 1 and no action.
    alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("OK")), 1, nullptr);
    alert->showOnViewController(shared_from_this(), true);

    // Opening an unread notice marks it read in the store and in memory, and the visible cell
    // drops its dot at once.
    if (!notice->hasBeenRead()) {
        RemoteMessageMgr::sharedRemoteMessageMgr()->markReadflagForNotice(notice, true);
        notice->setHasBeenRead(true);
        if (auto* cell = qobject_cast<NoticeListCell*>(tableView->cellForRowAtIndexPath(ip)))
            cell->setMessage(notice);
    }
    updateEditButtonEnableAndAppBadge();
    // Outside edit mode the row does not stay selected.
    tableView->deselectRowAtIndexPath(ip, false);
}

void NoticeListViewController::tableViewDidDeselectRowAtIndexPath(UITableView* tableView, const NSIndexPath& ip)
{
    // Deselections outside edit mode are ignored; when the last selected row goes, the bar returns
    // to the all-rows pane.
    if (!tableView->isEditing())
        return;
    m_selectedMessageIndex.remove(ip);
    if (m_selectedMessageIndex.isEmpty())
        showSelectAllMsgButtonView(true);
    updateEditButtonEnableAndAppBadge();
}

// ---- swipe buttons -------------------------------------------------------------------------------

QList<UIButton*> NoticeListViewController::rightButtons()
{
    // A new delete button for each call, kSwipeButtonWidth wide and one row tall.
    auto* button = new UIButton(QRectF(0, 0, kSwipeButtonWidth, NoticeListCell::kRowHeight));
    const QColor colour = QNColorHelper::colorFromHexRGBA(QString::fromLatin1(kSwipeButtonColour));
    button->setBackgroundColor(colour);
    button->setTitle(TZLocalizedString(QStringLiteral("删除")), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    return {button};
}

// Cells have no left buttons, so this does nothing.
void NoticeListViewController::swipeableTableViewCellDidTriggerLeftUtilityButtonWithIndex(SWTableViewCell*, int64_t) {}

void NoticeListViewController::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(SWTableViewCell* cell, int64_t index)
{
    auto* row = qobject_cast<NoticeListCell*>(cell);
    // Only the first right button, delete, acts, and only on a notice cell that holds a notice.
    if (index != 0 || !row || !row->message())
        return;
    // The index is read before the store changes; a cell no longer in the table gets a full reload
    // instead of one animated row removal.
    const NSIndexPath ip = m_table->indexPathForCell(row);
    RemoteMessageMgr::sharedRemoteMessageMgr()->deleteOneRemoteMessageFromLocal(row->message());
    m_tabSourceSorteArray = noticeArraySorteByDate();
    if (ip.isValid())
        m_table->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimation::Left);
    else
        m_table->reloadData();
    updateEditButtonEnableAndAppBadge();
}

bool NoticeListViewController::swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(SWTableViewCell*)
{
    // Swiping a cell closes the buttons shown on the others.
    return true;
}

bool NoticeListViewController::swipeableTableViewCellCanSwipeToState(SWTableViewCell*, SWCellState state)
{
    // Left is never allowed, Right (the delete button) only outside edit mode, and Center always,
    // so a cell can always close.
    switch (state) {
    case SWCellState::Left:
        return false;
    case SWCellState::Right:
        return !m_table->isEditing();
    case SWCellState::Center:
        break;
    }
    return true;
}
