/*
 * Builds the detector list screen in code (top bar, a two-line message, and a table below it) and
 * serves the table from mDetectorListArray. Pull-to-refresh and the refresh action only ask the
 * delegate for a rescan. The delegate later hands over the new rows through setVXDDList and stops
 * the spinner through refreshTablelist. Back goes through BackToSuperViewWithClickedIndex to the
 * delegate, which dismisses the screen.
 */
#include "setup/VXDDListViewController.h"

#include "setup/SettingsScreenKit.h"
#include "setup/SetupScreenKit.h"

#include "core/VextoraSystem.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {
constexpr double kMessageHeight = 44;
}

VXDDListViewController::VXDDListViewController() = default;

VXDDListViewController::~VXDDListViewController()
{
    // Clearing the data source and delegate stops the table from calling back into this object
    // once it is destroyed; the QPointer is null if the table is already gone.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

std::shared_ptr<VXDDListViewController> VXDDListViewController::self()
{
    // Only valid while a shared_ptr owns the controller; the delegate receives this shared pointer
    // in VXDDListNeedRefreshInView.
    return std::static_pointer_cast<VXDDListViewController>(shared_from_this());
}

void VXDDListViewController::loadView()
{
    auto* root = new UIView(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0xf2f4f7));
    setView(root);
    const double w = root->frameWidth();
    const double top = SetupScreenKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    SetupScreenKit::addTopBar(root, &title, &back);
    setPageTitleLabel(title);
    m_backButton = back;

    auto* message = new UILabel(QRectF(15, top, w - 30, kMessageHeight));
    message->setFont(UIFont::systemFontOfSize(14));
    message->setTextColor(UIColor::colorWithHex(0x555555));
    message->setNumberOfLines(2);
    root->addSubview(message);
    m_messageLabel = message;

    // The table fills the height left under the bar and the message. For example, on a 667-high
    // screen with a 64-high bar it starts at 108 and is 559 high. It then resizes with the root
    // view.
    auto* table = new UITableView(QRectF(0, top + kMessageHeight, w, root->frameHeight() - top - kMessageHeight));
    table->setBackgroundColor(UIColor::whiteColor());
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(table);
    m_table = table;
}

void VXDDListViewController::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    PageTitleLabel()->setText(TZLocalizedString(QStringLiteral("Dustdetector_ListTitle")));
    m_messageLabel->setText(TZLocalizedString(QStringLiteral("Dustdetector_ConnectedNoDevice")));
    m_table->setDataSource(this);
    m_table->setDelegate(this);

    auto* refresh = new UIRefreshControl();
    // The pull only forwards to the delegate; the spinner keeps turning until refreshTablelist or
    // doneWithView ends it.
    refresh->addTarget([this](UIControl*) { askForRescan(); }, UIControlEventValueChanged, this);
    m_table->setRefreshControl(refresh);
    m_header = refresh;

    m_backButton->addTarget([this](UIControl* sender) { OnBackButtonClicked(sender); }, UIControlEventTouchUpInside, this);
}

void VXDDListViewController::setVXDDList(const QList<VXDDListNodePtr>& list)
{
    // Only the first element is checked: {null, n1} is refused as a whole although n1 is a node,
    // while {n1, null} is taken with its null row.
    if (list.isEmpty() || list.first())
        mDetectorListArray = list;
    reloadKeepingList();
}

void VXDDListViewController::reloadKeepingList()
{
    // Before loadView the table is null, so a list set early is only stored; the table reads it
    // when it first asks for rows.
    if (m_table)
        m_table->reloadData();
}

void VXDDListViewController::refreshTablelist()
{
    reloadKeepingList();
    if (m_header)
        m_header->endRefreshing();
}

void VXDDListViewController::askForRescan()
{
    // With no delegate nothing further happens, and a pulled spinner stays until refreshTablelist
    // or doneWithView.
    if (m_delegate)
        m_delegate->VXDDListNeedRefreshInView(self());
}

void VXDDListViewController::OnBackButtonClicked(UIControl*)
{
    BackToSuperViewWithClickedIndex(-1);
}

void VXDDListViewController::OnRefreshBtnClicked(UIControl*)
{
    askForRescan();
}

void VXDDListViewController::BackToSuperViewWithClickedIndex(int64_t)
{
    if (m_delegate)
        m_delegate->backOfVXDDListView();
}

void VXDDListViewController::doneWithView(UIRefreshControl* header)
{
    if (header)
        header->endRefreshing();
}

void VXDDListViewController::backOfDustCameraView()
{
    // The camera screens come and go with the toolkit's standard transition.
    if (!m_dustviewPage)
        return;
    // The dismissal is animated, and the reference is dropped at once, so a second close request
    // finds no page and returns.
    m_dustviewPage->dismissViewControllerAnimated(true);
    m_dustviewPage.reset();
}

int64_t VXDDListViewController::numberOfSectionsInTableView(UITableView*)
{
    return 1;
}

int64_t VXDDListViewController::tableViewNumberOfRowsInSection(UITableView*, int64_t)
{
    // One section holding every stored node, null ones included.
    return mDetectorListArray.size();
}

UITableViewCell* VXDDListViewController::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    auto* cell = qobject_cast<VXDDListCell*>(tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(VXDDListCell::ReuseIdentifier)));
    if (!cell)
        cell = VXDDListCell::loadFromNib();
    cell->setTag(indexPath.row);
    // value() gives an empty pointer for a row outside the list, and setDetectorNode ignores it,
    // so such a row keeps what the reused cell last showed.
    const VXDDListNodePtr node = mDetectorListArray.value(indexPath.row);
    cell->setDetectorNode(node);
    // Only a connected row changes the message, filling the localized pattern with its name; until
    // one is drawn, the no-device text from viewDidLoad stays.
    if (node && node->isConnected())
        m_messageLabel->setText(Localization::format(TZLocalizedString(QStringLiteral("Dustdetector_HasConnected")),
                                                     node->detectorName()));
    // A new grey selection background, sized to the cell's current frame, is made each time a row
    // is served.
    auto* selected = new UIView(cell->frame());
    selected->setBackgroundColor(UIColor::colorWithRGBA(200 / 255.0, 200 / 255.0, 200 / 255.0, 1.0));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

double VXDDListViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return VXDDListCell::RowHeight;
}

// Selecting a row starts nothing.
void VXDDListViewController::tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath&) {}
