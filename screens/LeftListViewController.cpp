/*
 * Drives the drawer: a header with the account button, app name and version, then a collapsible
 * section list whose four sections each hold a non-scrolling table, with an add button under the
 * city, ventilation and purifier tables. A table's tag is its block number, which equals its
 * section index; row counts come from the placing-order manager and row contents from the user's
 * followed lists, read afresh on every call. Selecting a row shows the item on the info page,
 * saves it as the default and closes the drawer, and the selection mark follows the page shown.
 * Long presses on the device tables, and the city table's sort delegate, swap entries in the
 * user's lists in place; reselectPageAfterDrag then puts the page back on the right item. Deferred
 * work goes through later and afterSeconds, which drop the task if the controller is gone.
 */
#include "screens/LeftListViewController.h"

#include "screens/AppViewsPlacingOrderMgr.h"
#include "screens/LeftListCellKit.h"
#include "screens/MMDrawerController.h"

#include "core/AppParameter.h"
#include "core/VextoraSystem.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <QVariantList>

using namespace platform;

namespace {

std::shared_ptr<AppViewsPlacingOrderMgr> order()
{
    return AppViewsPlacingOrderMgr::sharedAppViewsPlacingOrderMgr();
}

std::shared_ptr<AppUser> user()
{
    return AppUser::sharedAppUser();
}

std::shared_ptr<AppCoreData> core()
{
    return AppCoreData::sharedAppCoreData();
}

// False when either id is null; the comparison ignores case, so "ab12" matches "AB12".
bool sameDeviceID(const std::shared_ptr<VXDevID>& a, const std::shared_ptr<VXDevID>& b)
{
    return a && b && a->devID().compare(b->devID(), Qt::CaseInsensitive) == 0;
}

// The index of the record with that device id (ignoring case) in the list, or -1.
int64_t indexOfDevice(const QList<std::shared_ptr<VXDevID>>& list, const std::shared_ptr<VXDevID>& device)
{
    // The first match wins; a null device never matches, so it gives -1.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (sameDeviceID(list.at(i), device))
            return i;
    return -1;
}

// The header ends here: its divider sits at y 95 and the section list starts at y 96.
constexpr double kHeaderHeight = 96;
// The add button is centred in a section's extra space: for extra E its top is at (E − 40) / 2.
constexpr double kAddButtonHeight = 40;

} // namespace

QColor LeftListViewController::selectedRowBackgroundColour()
{
    return UIColor::colorWithHex(0x131318);
}

QColor LeftListViewController::sectionHeaderTitleColour()
{
    return UIColor::colorWithRGBA(200 / 255.0, 200 / 255.0, 200 / 255.0, 1.0);
}

QColor LeftListViewController::sectionHeaderArrowColour()
{
    return UIColor::colorWithWhite(0.85, 1.0);
}

// ---- creation ---------------------------------------------------------------------------------

std::shared_ptr<LeftListViewController> LeftListViewController::initWithNibName()
{
    // Made through make_shared so that self(), viewDidLoad and the cells' weak delegates can reach
    // the controller through shared_from_this.
    auto list = std::make_shared<LeftListViewController>();
    list->m_currCellDrawSelectView = nullptr;
    list->m_bleDevicelistView.reset();
    list->m_infoPage = std::make_shared<RootInformationView>();
    // The info page holds its delegate weakly, so the page does not keep the list alive.
    list->m_infoPage->setViewDelegate(std::weak_ptr<RootInformationViewDelegate>(list));
    return list;
}

// An instance must be owned by a shared_ptr, as initWithNibName arranges, before viewDidLoad or
// self() run; shared_from_this throws bad_weak_ptr otherwise.
LeftListViewController::LeftListViewController() = default;

LeftListViewController::~LeftListViewController()
{
    // The flag is set only in viewDidLoad, so a controller whose view never loaded does not try to
    // remove itself.
    if (m_listensToRegistry)
        AppCoreData::sharedAppCoreData()->removeDelegate(static_cast<QNListener*>(this));
    // A content view that no section holds (the detectors') is the list's own.
    for (const auto& content : m_contentViews)
        if (content && !content->parentWidget())
            delete content.data();
}

std::shared_ptr<LeftListViewController> LeftListViewController::self()
{
    // Valid only while a shared_ptr owns the controller; see the constructor.
    return std::static_pointer_cast<LeftListViewController>(shared_from_this());
}

void LeftListViewController::later(std::function<void(LeftListViewController*)> task)
{
    // The task runs on a later turn of the main queue and is skipped if the controller has been
    // destroyed by then.
    QPointer<LeftListViewController> guard(this);
    DispatchQueue::main()->async([guard, task = std::move(task)] {
        if (guard)
            task(guard.data());
    });
}

void LeftListViewController::afterSeconds(double seconds, std::function<void(LeftListViewController*)> task)
{
    QPointer<LeftListViewController> guard(this);
    // The same guard as later, but the task waits the given number of seconds on the run-loop
    // timer.
    RunLoopTimer::schedule(seconds, false, [guard, task = std::move(task)] {
        if (guard)
            task(guard.data());
    });
}

// ---- layout -----------------------------------------------------------------------------------

void LeftListViewController::loadView()
{
    auto* root = new UIView(UIScreen::bounds());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The drawer's root uses the row background, so rows and empty space look alike.
    root->setBackgroundColor(leftlistcell::rowBackgroundColour());
    setView(root);
    setupLayout(root);
}

UIView* LeftListViewController::makeSectionContent(UITableView* table, UIButton* addButton, double extra)
{
    // The content starts with height `extra` and the table with height 0 and a flexible height, so
    // when the section list later sets the content to n·kRowPitch + extra the table grows by
    // exactly n·kRowPitch.
    auto* content = new UIView(QRectF(0, 0, kContentWidth, extra));
    content->setBackgroundColor(UIColor::clearColor());
    // Rows beyond the content's current height are cut off instead of drawn over the next section.
    content->setClipsToBounds(true);
    table->setFrame(QRectF(0, 0, kContentWidth, 0));
    table->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    table->setRowHeight(kRowHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // The section list scrolls; the tables show all their rows.
    table->setScrollEnabled(false);
    table->setDataSource(this);
    // All four tables share this controller as data source and delegate and are told apart by
    // their tags.
    table->setDelegate(this);
    content->addSubview(table);
    if (addButton) {
        addButton->setFrame(QRectF(16, (extra - kAddButtonHeight) / 2, 268, kAddButtonHeight));
        // With a flexible top margin the button keeps its distance from the content's bottom edge,
        // so it stays centred in the last `extra` points as the table above grows.
        addButton->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
        addButton->setTitleColor(UIColor::colorWithRGBA(39 / 255.0, 165 / 255.0, 249 / 255.0, 1.0), UIControlStateNormal);
        // The highlighted title is the same blue at half opacity.
        addButton->setTitleColor(UIColor::colorWithRGBA(39 / 255.0, 165 / 255.0, 249 / 255.0, 0.5), UIControlStateHighlighted);
        addButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        addButton->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
        content->addSubview(addButton);
    }
    return content;
}

void LeftListViewController::setupLayout(UIView* root)
{
    // The header views use fixed frames; only the divider and section list follow this width.
    const double w = root->frameWidth();

    auto* account = new UIButton(QRectF(14, 30, 48, 48));
    account->setImage(UIImage::imageNamed(QStringLiteral("AccountHeader.png")), UIControlStateNormal);
    account->addTarget([this](UIControl* sender) { OnAccountButtonClicked(sender); }, UIControlEventTouchUpInside, this);
    root->addSubview(account);
    m_AccountButton = account;

    auto* name = new UILabel(QRectF(74, 32, 200, 24));
    name->setFont(UIFont::boldSystemFontOfSize(18));
    name->setTextColor(UIColor::whiteColor());
    root->addSubview(name);
    m_AppNameLabel = name;

    auto* version = new UILabel(QRectF(74, 58, 200, 18));
    version->setFont(UIFont::systemFontOfSize(12));
    version->setTextColor(UIColor::colorWithWhite(0.6, 1.0));
    root->addSubview(version);
    m_VersionLabel = version;

    auto* line = new UIView(QRectF(0, kHeaderHeight - 1, w, 1));
    line->setBackgroundColor(UIColor::colorWithWhite(1.0, 0.1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    root->addSubview(line);

    // The section list fills the height below the header: for a 568-point root it is 568 − 96 =
    // 472 tall.
    auto* sections = new CollapseClick(QRectF(0, kHeaderHeight, w, root->frameHeight() - kHeaderHeight));
    sections->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    sections->setBackgroundColor(UIColor::clearColor());
    root->addSubview(sections);
    m_LeftTableContentScroller = sections;

    auto* cities = new YFJLeftSwipeDeleteTableView(YFJLeftSwipeDeleteTableView::FromLayout{}, QRectF());
    auto* ventilations = new UITableView();
    auto* purifiers = new UITableView();
    auto* detectors = new YFJLeftSwipeDeleteTableView(YFJLeftSwipeDeleteTableView::FromLayout{}, QRectF());
    m_citylistTable = cities;
    m_ventilationListTable = ventilations;
    m_purifyListTable = purifiers;
    m_detectorListTable = detectors;
    // The tags are the blocks; the section list sets them again when it asks for the content.
    cities->setTag(PlaceOrderBlockCity);
    ventilations->setTag(PlaceOrderBlockVentilation);
    purifiers->setTag(PlaceOrderBlockPurifier);
    detectors->setTag(PlaceOrderBlockDetector);

    auto* addCity = new UIButton();
    addCity->setTitle(QStringLiteral("＋  ") + TZLocalizedString(QStringLiteral("添加城市")), UIControlStateNormal);
    addCity->addTarget([this](UIControl* sender) { OnAddCityButtonClicked(sender); }, UIControlEventTouchUpInside, this);
    m_AddCityButton = addCity;
    // The tag of an add-device button chooses the kind of nearby device listed.
    auto* addVentilation = new UIButton();
    addVentilation->setTag(2);
    addVentilation->setTitle(QStringLiteral("＋  ") + TZLocalizedString(QStringLiteral("添加青禾新风系统")), UIControlStateNormal);
    addVentilation->addTarget([this](UIControl* sender) { OnAddDeviceButtonClicked(sender); }, UIControlEventTouchUpInside, this);
    m_AddVentilationButton = addVentilation;
    auto* addPurifier = new UIButton();
    addPurifier->setTag(1);
    addPurifier->setTitle(QStringLiteral("＋  ") + TZLocalizedString(QStringLiteral("添加青禾空气净化器")), UIControlStateNormal);
    addPurifier->addTarget([this](UIControl* sender) { OnAddDeviceButtonClicked(sender); }, UIControlEventTouchUpInside, this);
    m_AddDeviceButton = addPurifier;

    // m_contentViews is indexed by block number, which viewForCollapseClickContentViewAtIndex
    // relies on.
    m_contentViews[0] = makeSectionContent(cities, addCity, kCityContentExtra);
    m_contentViews[1] = makeSectionContent(ventilations, addVentilation, kDeviceContentExtra);
    m_contentViews[2] = makeSectionContent(purifiers, addPurifier, kDeviceContentExtra);
    // Detectors get no add button, only their extra space.
    m_contentViews[3] = makeSectionContent(detectors, nullptr, kDetectorContentExtra);
}

// ---- life cycle -------------------------------------------------------------------------------

void LeftListViewController::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // Registration needs the controller to be shared-owned and to be a QNListener; the flag below
    // lets the destructor undo it.
    core()->addDelegateInMainQueue(std::dynamic_pointer_cast<QNListener>(shared_from_this()));
    m_listensToRegistry = true;
    m_pdaccount = PDAccount::getPDAccountObj();
    m_AppNameLabel->setText(TZLocalizedString(QStringLiteral("澄霁云舟")));
    // The localised format key is filled with the bundle's short version string.
    m_VersionLabel->setText(Localization::format(TZLocalizedString(QString::fromLatin1(kVersionFormatKey)),
                                                 AppParameter::bundleShortVersionString()));
    // Only the two swipe-delete tables need their gestures set up; the plain device tables get
    // long presses below.
    m_citylistTable->InitGesture();
    m_detectorListTable->InitGesture();
    m_LeftTableContentScroller->setCollapseClickDelegate(this);
    // Sections are rebuilt before the tables reload so the tables load into the fresh section
    // layout.
    reloadCollapseClick();
    m_purifyListTable->reloadData();
    m_ventilationListTable->reloadData();
    m_citylistTable->reloadData();
    m_detectorListTable->reloadData();
    for (int32_t i = 0; i < kSectionsShown; ++i)
        m_leftCollapseOpenFlag[i] = order()->InfoDatasNumberAtPlaceOrder(i) >= 1;
    AddLongPressGestureRecognizer();
}

void LeftListViewController::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // Each appearance rebuilds the sections and all four tables from the registry, then reopens
    // the sections whose saved flag is set, without animation.
    reloadCollapseClick();
    m_purifyListTable->reloadData();
    m_ventilationListTable->reloadData();
    m_citylistTable->reloadData();
    m_detectorListTable->reloadData();
    openCollapseClickCellsaved();
}

// ---- section list -----------------------------------------------------------------------------

int32_t LeftListViewController::numberOfCellsForCollapseClick()
{
    return kSectionsShown;
}

QString LeftListViewController::titleForCollapseClickAtIndex(int32_t index)
{
    // An index outside 0–3 gets an empty title; the image switch below returns an empty image
    // likewise.
    switch (index) {
    case 0:
        return TZLocalizedString(QStringLiteral("城市"));
    case 1:
        return TZLocalizedString(QStringLiteral("青禾新风系统"));
    case 2:
        return TZLocalizedString(QStringLiteral("青禾空气净化器"));
    case 3:
        return TZLocalizedString(QStringLiteral("青禾灰尘检测器"));
    default:
        return QStringLiteral("");
    }
}

UIImage LeftListViewController::imageForCollapseClickAtIndex(int32_t index)
{
    switch (index) {
    case 0:
        return UIImage::imageNamed(QStringLiteral("icon_City.png"));
    case 1:
        return UIImage::imageNamed(QStringLiteral("icon_Ventilation.png"));
    case 2:
        return UIImage::imageNamed(QStringLiteral("icon_Purify.png"));
    case 3:
        return UIImage::imageNamed(QStringLiteral("icon_detector.png"));
    default:
        return UIImage();
    }
}

int64_t LeftListViewController::sonNodesNumberCollapseClickAtIndex(int32_t index)
{
    // Out-of-range indexes have no children, matching the four sections shown.
    if (index < 0 || index > 3)
        return 0;
    return order()->InfoDatasNumberAtPlaceOrder(index);
}

UIView* LeftListViewController::viewForCollapseClickContentViewAtIndex(int32_t index)
{
    if (index < 0 || index > 3)
        return nullptr;
    UIView* content = m_contentViews[index];
    if (!content)
        return nullptr;
    // The detector height follows the user's detector list, the others the placing-order count; 2
    // cities make the content 2·kRowPitch + kCityContentExtra tall.
    const int64_t n = index == 3 ? user()->attentionDetector().size() : order()->InfoDatasNumberAtPlaceOrder(index);
    const double extra = index == 0 ? kCityContentExtra : index == 3 ? kDetectorContentExtra : kDeviceContentExtra;
    const QRectF f = content->frame();
    // Only the size changes; the section list keeps its own placement of the content.
    content->setFrame(QRectF(f.x(), f.y(), kContentWidth, double(n) * kRowPitch + extra));
    if (UITableView* table = tableOfBlock(index))
        table->setTag(index);
    return content;
}

QColor LeftListViewController::colorForCollapseClickTitleViewAtIndex(int32_t)
{
    // A fully transparent title bar lets the drawer background show through.
    return UIColor::colorWithRGBA(0, 0, 0, 0);
}

QColor LeftListViewController::colorForTitleLabelAtIndex(int32_t)
{
    return sectionHeaderTitleColour();
}

QColor LeftListViewController::colorForTitleArrowAtIndex(int32_t)
{
    return sectionHeaderArrowColour();
}

void LeftListViewController::didClickCollapseClickCellAtIndex(int32_t index, bool isNowOpen)
{
    // The saved flag is what openCollapseClickCellsaved restores on the next appearance.
    setSectionOpenFlag(index, isNowOpen);
}

void LeftListViewController::reloadCollapseClick()
{
    // Before loadView has built the section list there is nothing to reload.
    if (!m_LeftTableContentScroller)
        return;
    m_LeftTableContentScroller->reloadCollapseClick();
    // A long section title is made smaller rather than cut.
    for (CollapseClickCell* section : m_LeftTableContentScroller->dataArray())
        if (section && section->TitleLabel()) {
            section->TitleLabel()->setAdjustsFontSizeToFitWidth(true);
            // A title shrinks to no less than 70% of its font size.
            section->TitleLabel()->setMinimumScaleFactor(0.7);
        }
}

void LeftListViewController::setSectionOpenFlag(int32_t index, bool open)
{
    // Out-of-range indexes are ignored; the reader below answers false for them.
    if (index >= 0 && index < kSectionsShown)
        m_leftCollapseOpenFlag[index] = open;
}

bool LeftListViewController::leftCollapseOpenFlag(int32_t index) const
{
    return index >= 0 && index < kSectionsShown && m_leftCollapseOpenFlag[index];
}

void LeftListViewController::openCollapseClickCellsaved()
{
    // The indexes of all sections flagged open, handed over in one call.
    QVariantList open;
    for (int32_t i = 0; i < kSectionsShown; ++i)
        if (m_leftCollapseOpenFlag[i])
            open << i;
    if (m_LeftTableContentScroller)
        m_LeftTableContentScroller->openCollapseClickCellsWithIndexes(open, false);
}

UITableView* LeftListViewController::tableOfBlock(int64_t block) const
{
    // Any other block gives null, which every caller checks.
    switch (block) {
    case PlaceOrderBlockCity:
        return m_citylistTable;
    case PlaceOrderBlockVentilation:
        return m_ventilationListTable;
    case PlaceOrderBlockPurifier:
        return m_purifyListTable;
    case PlaceOrderBlockDetector:
        return m_detectorListTable;
    default:
        return nullptr;
    }
}

// ---- tables -----------------------------------------------------------------------------------

int64_t LeftListViewController::numberOfSectionsInTableView(UITableView*)
{
    // Each table is one flat list; its section is the whole block.
    return 1;
}

int64_t LeftListViewController::tableViewNumberOfRowsInSection(UITableView* tableView, int64_t)
{
    // A null table counts as tag -1, and any tag outside 0–3 gets no rows.
    const int64_t tag = tableView ? tableView->tag() : -1;
    if (tag < 0 || tag > 3)
        return 0;
    return order()->InfoDatasNumberAtPlaceOrder(tag);
}

double LeftListViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return kRowHeight;
}

UITableViewCellEditingStyle LeftListViewController::tableViewEditingStyleForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return UITableViewCellEditingStyle::None;
}

bool LeftListViewController::tableViewCanEditRowAtIndexPath(UITableView* tableView, const NSIndexPath&)
{
    const int64_t tag = tableView ? tableView->tag() : -1;
    // Only cities and detectors can be deleted by swiping; the device tables are reordered
    // instead.
    return tag == PlaceOrderBlockCity || tag == PlaceOrderBlockDetector;
}

UITableViewCell* LeftListViewController::dequeueRow(UITableView* tableView, int64_t block)
{
    // The delegate is set only on a newly created cell; a reused cell keeps the one it was given.
    // The table must not be null, since it is used without a check.
    const auto delegate = self();
    switch (block) {
    case PlaceOrderBlockCity: {
        auto* cell = qobject_cast<LeftCityListViewCell*>(
            tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(LeftCityListViewCell::kReuseIdentifier)));
        return cell ? cell : new LeftCityListViewCell();
    }
    case PlaceOrderBlockVentilation: {
        auto* cell = qobject_cast<ventilationListTableViewCell*>(
            tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(ventilationListTableViewCell::kReuseIdentifier)));
        if (!cell) {
            cell = new ventilationListTableViewCell();
            cell->setDelegate(std::weak_ptr<ventilationlistCellDelegate>(delegate));
        }
        return cell;
    }
    case PlaceOrderBlockPurifier: {
        auto* cell = qobject_cast<deviceListTableViewCell*>(
            tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(deviceListTableViewCell::kReuseIdentifier)));
        if (!cell) {
            cell = new deviceListTableViewCell();
            cell->setDelegate(std::weak_ptr<devicelistCellDelegate>(delegate));
        }
        return cell;
    }
    case PlaceOrderBlockDetector: {
        auto* cell = qobject_cast<detectorListTableViewCell*>(
            tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(detectorListTableViewCell::kReuseIdentifier)));
        if (!cell) {
            cell = new detectorListTableViewCell();
            cell->setDelegate(std::weak_ptr<detectorlistCellDelegate>(delegate));
        }
        return cell;
    }
    default:
        // An unknown block gets a bare cell with no reuse identifier, so it is never reused.
        return new UITableViewCell(UITableViewCellStyle::Default, QString());
    }
}

namespace {
// Purifier and ventilation rows match through their shared base; a null cell matches nothing and
// gives null.
UIView* selectedFlagViewOf(UITableViewCell* cell)
{
    if (auto* c = qobject_cast<LeftCityListViewCell*>(cell))
        return c->selectedFlagView();
    if (auto* c = qobject_cast<LeftListDeviceRowCell*>(cell))
        return c->selectedFlagView();
    if (auto* c = qobject_cast<detectorListTableViewCell*>(cell))
        return c->selectedFlagView();
    return nullptr;
}
} // namespace

UITableViewCell* LeftListViewController::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The tag is the block; tableView must not be null, as it is used at once.
    const int64_t t = tableView->tag();
    const int64_t r = indexPath.row;
    UITableViewCell* cell = dequeueRow(tableView, t);
    // The cell's tag, and the detail button's tag below, carry the row so the button handlers can
    // find the item again.
    cell->setTag(r);
    const auto u = user();
    switch (t) {
    case PlaceOrderBlockCity:
        if (r >= 0 && r < u->attentionCityids().size())
            static_cast<LeftCityListViewCell*>(cell)->setCity(core()->getVXDCityByCityID(u->attentionCityids().at(r)));
        break;
    case PlaceOrderBlockVentilation: {
        auto* row = static_cast<ventilationListTableViewCell*>(cell);
        row->deviceDetailBtn()->setTag(r);
        if (r >= 0 && r < u->attentionVentilations().size())
            row->setDevice(core()->getVXAirVentilationByDeviceID(u->attentionVentilations().at(r)));
        break;
    }
    case PlaceOrderBlockPurifier: {
        auto* row = static_cast<deviceListTableViewCell*>(cell);
        row->deviceDetailBtn()->setTag(r);
        if (r >= 0 && r < u->attentionCleaners().size())
            row->setDevice(core()->getVXSuperCleanerByDeviceID(u->attentionCleaners().at(r)));
        break;
    }
    case PlaceOrderBlockDetector:
        if (r >= 0 && r < u->attentionDetector().size())
            static_cast<detectorListTableViewCell*>(cell)->setDetector(u->attentionDetector().at(r));
        break;
    default:
        // An unknown block returns before the selection background and mark are set.
        return cell;
    }

    // The selected-row background takes the cell's current frame and colour.
    auto* background = new UIView(cell->frame());
    background->setBackgroundColor(selectedRowBackgroundColour());
    cell->setSelectedBackgroundView(background);
    UIView* mark = selectedFlagViewOf(cell);
    // A reused cell can still show the mark of the row it drew before, so it is hidden first.
    if (mark)
        mark->setHidden(true);
    // With no info page the shown index is -1.
    const int32_t shown = m_infoPage ? m_infoPage->getCurrentShowViewNum() : -1;
    // The mark shows only when the shown page maps back to this exact block and row; that cell is
    // remembered so CleanSelectCellFlag can hide it later.
    if (order()->blockIndexTransFromTotalIndex(shown) == PlaceOrderBlockIndex{t, r}) {
        if (mark)
            mark->setHidden(false);
        m_currCellDrawSelectView = cell;
    }
    // Deferred so the default-page check runs after the table has finished drawing, on whatever
    // the row holds by then.
    later([t, r](LeftListViewController* list) { list->showDefaultPageIfDrawnRowIsDefault(t, r); });
    return cell;
}

bool LeftListViewController::isDefaultItem(int64_t block, int64_t row) const
{
    const auto u = user();
    // A negative row is never the default item.
    if (row < 0)
        return false;
    switch (block) {
    case PlaceOrderBlockCity: {
        if (row >= u->attentionCityids().size())
            return false;
        const auto city = core()->getVXDCityByCityID(u->attentionCityids().at(row));
        // A missing city, or one without a woe id, is not the default.
        return city && city->woeID() && city->woeID()->isDefaultSelected();
    }
    case PlaceOrderBlockVentilation: {
        if (row >= u->attentionVentilations().size())
            return false;
        const auto device = core()->getVXAirVentilationByDeviceID(u->attentionVentilations().at(row));
        return device && device->DeviceID() && device->DeviceID()->isDefaultSelected();
    }
    case PlaceOrderBlockPurifier: {
        if (row >= u->attentionCleaners().size())
            return false;
        const auto device = core()->getVXSuperCleanerByDeviceID(u->attentionCleaners().at(row));
        return device && device->DeviceID() && device->DeviceID()->isDefaultSelected();
    }
    case PlaceOrderBlockDetector:
        // A null detector entry is not the default.
        return row < u->attentionDetector().size() && u->attentionDetector().at(row)
            && u->attentionDetector().at(row)->isDefaultSelected();
    default:
        return false;
    }
}

void LeftListViewController::showDefaultPageIfDrawnRowIsDefault(int64_t block, int64_t row)
{
    // The row is read again: the list may have changed since it was drawn. The pager is
    // built on the main screen's first layout; before that there is no page to move.
    if (!m_infoPage || !m_infoPage->isViewInitialised() || !isDefaultItem(block, row))
        return;
    // The page moves only when it is not already on this item's total index, so redrawing a
    // default row does not move the page again.
    if (order()->indexOfTotalblockTransFromBlockIndex({block, row}) != m_infoPage->getCurrentShowViewNum())
        m_infoPage->setScrollerViewToIndex({block, row});
}

void LeftListViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The swipe-delete table passes on a tap that hit no row without an index path.
    if (!tableView || !indexPath.isValid())
        return;
    // The table is used again only if it still exists after the page and drawer calls below.
    QPointer<UITableView> table(tableView);
    // The previous row's mark is hidden before a new one is shown.
    CleanSelectCellFlag();
    const int64_t t = tableView->tag();
    const int64_t r = indexPath.row;
    const auto u = user();
    // Every list is checked: the registry can drop a device without the table being redrawn.
    bool chosen = false;
    switch (t) {
    case PlaceOrderBlockCity:
        if (r < u->attentionCityids().size()) {
            m_infoPage->setCity(core()->getVXDCityByCityID(u->attentionCityids().at(r)));
            chosen = true;
        }
        break;
    case PlaceOrderBlockVentilation:
        if (r < u->attentionVentilations().size()) {
            m_infoPage->setVentilationer(core()->getVXAirVentilationByDeviceID(u->attentionVentilations().at(r)));
            chosen = true;
        }
        break;
    case PlaceOrderBlockPurifier:
        if (r < u->attentionCleaners().size()) {
            m_infoPage->setCleaner(core()->getVXSuperCleanerByDeviceID(u->attentionCleaners().at(r)));
            chosen = true;
        }
        break;
    case PlaceOrderBlockDetector:
        if (r < u->attentionDetector().size()) {
            m_infoPage->setDetector(u->attentionDetector().at(r));
            chosen = true;
        }
        break;
    default:
        break;
    }
    // Only an item still in the list becomes the default and gets the mark.
    if (chosen) {
        SetDefaultAndScrollerInfoViewToIndex({t, r});
        if (table)
            if (UIView* mark = selectedFlagViewOf(table->cellForRowAtIndexPath(indexPath)))
                mark->setHidden(false);
    }
    // The drawer closes back to the info page even when the tap found no item.
    if (const auto drawer = mm_drawerController(this))
        drawer->setCenterViewControllerWithCloseAnimationCompletion(m_infoPage, true, nullptr);
    if (table)
        table->deselectRowAtIndexPath(indexPath, true);
}

void LeftListViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView,
                                                                           UITableViewCellEditingStyle style,
                                                                           const NSIndexPath& indexPath)
{
    // Only a delete with a non-negative row on a live table is handled.
    if (style != UITableViewCellEditingStyle::Delete || !tableView || indexPath.row < 0)
        return;
    const auto u = user();
    const int64_t r = indexPath.row;
    if (tableView->tag() == PlaceOrderBlockCity) {
        if (r >= u->attentionCityids().size())
            return;
        const auto city = core()->getVXDCityByCityID(u->attentionCityids().at(r));
        // The city is dropped through its woe id; a city the registry no longer has is left as it
        // is.
        if (city)
            DeselectCity(city->woeID());
    } else if (tableView->tag() == PlaceOrderBlockDetector) {
        if (r < u->attentionDetector().size() && u->attentionDetector().at(r))
            core()->RemoveDetectorWithSN(u->attentionDetector().at(r)->SNString());
    }
}

void LeftListViewController::CleanSelectCellFlag()
{
    UITableViewCell* cell = m_currCellDrawSelectView;
    // Only city and device rows have their mark hidden here; the remembered cell itself is cleared
    // by markRowOfShownPage.
    if (qobject_cast<LeftCityListViewCell*>(cell) || qobject_cast<LeftListDeviceRowCell*>(cell))
        if (UIView* mark = selectedFlagViewOf(cell))
            mark->setHidden(true);
}

void LeftListViewController::markRowOfShownPage()
{
    // With no info page the index is -1.
    const PlaceOrderBlockIndex shown =
        order()->blockIndexTransFromTotalIndex(m_infoPage ? m_infoPage->getCurrentShowViewNum() : -1);
    CleanSelectCellFlag();
    m_currCellDrawSelectView = nullptr;
    // Every block is scanned; of the visible rows, each mark is hidden except on the row of the
    // shown page, and the last such row becomes the remembered cell.
    for (const int64_t block : {PlaceOrderBlockCity, PlaceOrderBlockVentilation, PlaceOrderBlockPurifier, PlaceOrderBlockDetector}) {
        UITableView* table = tableOfBlock(block);
        if (!table)
            continue;
        for (const NSIndexPath& path : table->indexPathsForVisibleRows()) {
            UITableViewCell* cell = table->cellForRowAtIndexPath(path);
            UIView* mark = selectedFlagViewOf(cell);
            if (!mark)
                continue;
            const bool isShown = shown == PlaceOrderBlockIndex{block, path.row};
            mark->setHidden(!isShown);
            if (isShown)
                m_currCellDrawSelectView = cell;
        }
    }
}

// ---- detail buttons ---------------------------------------------------------------------------

void LeftListViewController::onDetailBtnClickedForDevice(UIButton* button, const VXSuperCleanerPtr& device)
{
    // The button's tag, set when the row was drawn, must still be inside the user's cleaner list;
    // otherwise the click does nothing.
    if (!device || !button || button->tag() < 0 || button->tag() >= user()->attentionCleaners().size())
        return;
    // The row is selected as if tapped: the page moves to the device, it becomes the default and
    // the drawer closes.
    tableViewDidSelectRowAtIndexPath(m_purifyListTable, NSIndexPath(0, button->tag()));
    // The settings screen follows after kSettingsScreenDelaySeconds through the guarded timer, so
    // nothing opens if the controller is gone.
    afterSeconds(kSettingsScreenDelaySeconds, [device](LeftListViewController* list) { list->PushSettingViewOfDevice(device); });
}

void LeftListViewController::onDetailBtnClickedForVentilation(UIButton* button, const VXAirVentilationerPtr& device)
{
    if (!device || !button || button->tag() < 0 || button->tag() >= user()->attentionVentilations().size())
        return;
    tableViewDidSelectRowAtIndexPath(m_ventilationListTable, NSIndexPath(0, button->tag()));
    afterSeconds(kSettingsScreenDelaySeconds,
                 [device](LeftListViewController* list) { list->PushSettingViewOfVentilation(device); });
}

void LeftListViewController::PushSettingViewOfDevice(const VXSuperCleanerPtr& device)
{
    auto settings = std::make_shared<PurifyDeviceSettingView>();
    // The settings screen holds its delegate weakly; presenting waits for the next turn of the
    // main queue.
    settings->setDelegate(std::weak_ptr<PurifyDeviceSettingViewDelegate>(self()));
    settings->setPurifyDev(device);
    later([settings](LeftListViewController* list) { list->presentViewController(settings, true); });
}

void LeftListViewController::PushSettingViewOfVentilation(const VXAirVentilationerPtr& device)
{
    auto settings = std::make_shared<VentilationDeviceSettingView>();
    settings->setDelegate(std::weak_ptr<VentilationSettingViewDelegate>(self()));
    settings->setVentilationer(device);
    later([settings](LeftListViewController* list) { list->presentViewController(settings, true); });
}

// ---- what the main screen asks ----------------------------------------------------------------

void LeftListViewController::PushSettingViewFrontForPurifyDevice(const VXSuperCleanerPtr& cleaner)
{
    // A null device opens nothing; the same holds for the ventilation call below.
    if (cleaner)
        PushSettingViewOfDevice(cleaner);
}

void LeftListViewController::PushSettingViewFrontForVentilationDevice(const VXAirVentilationerPtr& ventilationer)
{
    if (ventilationer)
        PushSettingViewOfVentilation(ventilationer);
}

void LeftListViewController::PushDustDetectorListViewFront()
{
    auto detectors = std::make_shared<VXDDListViewController>();
    detectors->setDelegate(std::static_pointer_cast<VXDDListViewDelegate>(self()));
    // The list gets the detectors the registry holds at this moment; later changes arrive only
    // through endrefreshWithView.
    detectors->setVXDDList(core()->getVXDetectorListArray());
    later([detectors](LeftListViewController* list) { list->presentViewController(detectors, true); });
}

void LeftListViewController::backOfVXDDListView()
{
    later([](LeftListViewController* list) { list->dismissViewControllerAnimated(true); });
}

void LeftListViewController::VXDDListNeedRefreshInView(const std::shared_ptr<VXDDListViewController>& list)
{
    if (!list)
        return;
    // A rescan with an alert; after kDetectorListRefillSeconds the list is filled again from the
    // registry.
    core()->clearAndReScannerBLEWithAlert(true);
    // The list is not kept alive for the refill: closed meanwhile, it is refilled no more.
    const std::weak_ptr<VXDDListViewController> weak = list;
    afterSeconds(kDetectorListRefillSeconds, [weak](LeftListViewController* self) {
        if (const auto shown = weak.lock())
            self->endrefreshWithView(shown);
    });
}

void LeftListViewController::endrefreshWithView(const std::shared_ptr<VXDDListViewController>& list)
{
    if (!list)
        return;
    // The detector array is read again and the table redrawn with it.
    list->setVXDDList(core()->getVXDetectorListArray());
    list->refreshTablelist();
}

void LeftListViewController::rootViewNeedRefreshBle()
{
    // Unlike the detector list's refresh, this rescan shows no alert.
    core()->clearAndReScannerBLEWithAlert(false);
}

void LeftListViewController::RootViewNeedUpdateRealtimeInfoAboutDeviceID(const QString& deviceID)
{
    // A null id sends nothing.
    if (deviceID.isNull())
        return;
    // Without an XMPP controller the query is dropped.
    if (const auto& xmpp = core()->xmppController())
        xmpp->sendQueryRealtimeInfoforDeviceID(deviceID);
}

// ---- registry broadcasts ------------------------------------------------------------------------

void LeftListViewController::AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& device)
{
    // The info page must exist, which initWithNibName ensures; the page refreshes only for the
    // device it shows, matched by id ignoring case.
    const auto& shown = m_infoPage->cleaner();
    if (device && shown && sameDeviceID(device->DeviceID(), shown->DeviceID()))
        m_infoPage->RefreshView();
}

void LeftListViewController::AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& device)
{
    const auto& shown = m_infoPage->ventilationer();
    if (device && shown && sameDeviceID(device->DeviceID(), shown->DeviceID()))
        m_infoPage->RefreshView();
}

void LeftListViewController::AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city)
{
    // Cities are matched by pointer identity, not by id.
    if (city && city == m_infoPage->city())
        m_infoPage->RefreshView();
}

void LeftListViewController::OnDeviceOnlineStateChanged(const std::shared_ptr<VXDevice>&)
{
    // Any device's online change refreshes the page, whatever it shows.
    m_infoPage->RefreshView();
}

void LeftListViewController::OnVXBleCentralManagerStateChanged()
{
    const auto& central = core()->vxBleCentral();
    // Acts only when the central's state is 5 and a BLE device list is held: the list is released
    // and the presented screen dismissed on the next turn.
    if (!central || central->currentCentralManagerState() != 5 || !m_bleDevicelistView)
        return;
    m_bleDevicelistView.reset();
    later([](LeftListViewController* list) { list->dismissViewControllerAnimated(true); });
}

// ---- page jumps -------------------------------------------------------------------------------

void LeftListViewController::SetDefaultAndScrollerInfoViewToIndex(const PlaceOrderBlockIndex& blockIndex)
{
    // The page moves first, then the registry records the same block and index as the default.
    m_infoPage->setScrollerViewToIndex(blockIndex);
    core()->SetDefaultSelectedIndex(blockIndex.block, blockIndex.index);
}

void LeftListViewController::ScrollerInfoViewToCityID(const CityWoeIDPtr& city)
{
    if (!city)
        return;
    const QList<CityWoeIDPtr> cities = user()->attentionCityids();
    // Cities match by integer id; each match repeats the jump, so a duplicated id ends on its last
    // place.
    for (qsizetype i = 0; i < cities.size(); ++i)
        if (cities.at(i) && cities.at(i)->integerID() == city->integerID())
            SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, i});
}

void LeftListViewController::ScrollerInfoViewToCleanerDeviceID(const std::shared_ptr<VXDevID>& device)
{
    if (!device)
        return;
    const QList<std::shared_ptr<VXDevID>> cleaners = user()->attentionCleaners();
    for (qsizetype i = 0; i < cleaners.size(); ++i)
        if (sameDeviceID(device, cleaners.at(i)))
            SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, i});
}

void LeftListViewController::ScrollerInfoViewToVentilationerDeviceID(const std::shared_ptr<VXDevID>& device)
{
    if (!device)
        return;
    const QList<std::shared_ptr<VXDevID>> units = user()->attentionVentilations();
    for (qsizetype i = 0; i < units.size(); ++i)
        if (sameDeviceID(device, units.at(i)))
            SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockVentilation, i});
}

void LeftListViewController::ScrollerInfoViewToDeviceID(const std::shared_ptr<VXDevID>& device)
{
    if (!device)
        return;
    // Type 1001–1098 goes to the purifier list (1050 does), 1201–1298 to the ventilation list; any
    // other type is ignored.
    const int64_t type = device->typeNum();
    if (type >= 1001 && type <= 1098)
        ScrollerInfoViewToCleanerDeviceID(device);
    else if (type >= 1201 && type <= 1298)
        ScrollerInfoViewToVentilationerDeviceID(device);
}

// ---- account ----------------------------------------------------------------------------------

void LeftListViewController::OnAccountButtonClicked(UIControl*)
{
    auto login = std::make_shared<LogoInView>();
    login->setViewAccount(m_pdaccount ? m_pdaccount : PDAccount::getPDAccountObj());
    login->setDelegate(std::weak_ptr<LogoInViewDelegate>(self()));
    later([login](LeftListViewController* list) { list->presentViewController(login, true); });
}

void LeftListViewController::LogoInViewCancel()
{
    later([](LeftListViewController* list) { list->dismissViewControllerAnimated(true); });
}

// ---- reordering -------------------------------------------------------------------------------

void LeftListViewController::AddLongPressGestureRecognizer()
{
    // Each recognizer is made once, so a second call adds no duplicate; the city table reorders
    // through its own sort delegate instead.
    if (!m_purifyLongPress && m_purifyListTable) {
        m_purifyLongPress = std::make_shared<UILongPressGestureRecognizer>(
            [this](UIGestureRecognizer* recognizer) { longPressDeviceTableRecognized(recognizer); }, this);
        m_purifyListTable->addGestureRecognizer(m_purifyLongPress);
    }
    if (!m_ventilationLongPress && m_ventilationListTable) {
        m_ventilationLongPress = std::make_shared<UILongPressGestureRecognizer>(
            [this](UIGestureRecognizer* recognizer) { longPressVentilationTableRecognized(recognizer); }, this);
        m_ventilationListTable->addGestureRecognizer(m_ventilationLongPress);
    }
    if (m_citylistTable)
        m_citylistTable->setSortDelegate(this);
}

UIView* LeftListViewController::customSnapshoFromView(UIView* view)
{
    // The drag snapshot is made by TableRowDrag.
    return TableRowDrag::customSnapshoFromView(view);
}

void LeftListViewController::dragStep(UITableView* table, TableRowDrag& drag, int64_t block, UIGestureRecognizer* recognizer)
{
    if (!table || !recognizer)
        return;
    // The row under the finger may be invalid when the finger is between or beyond rows;
    // TableRowDrag receives it as is.
    const QPointF finger = recognizer->locationInView(table);
    const NSIndexPath row = table->indexPathForRowAtPoint(finger);
    switch (recognizer->state()) {
    case UIGestureRecognizerState::Began:
        drag.began(table, row, finger);
        break;
    case UIGestureRecognizerState::Changed:
        // Each step swaps two neighbours, saved at once, so the list keeps the shown order.
        drag.changed(table, row, finger, [block](int64_t, int64_t under, int64_t from) {
            // Only the purifier and ventilation tables call dragStep, so any block that is not the
            // purifiers is the ventilation list.
            if (block == PlaceOrderBlockPurifier)
                user()->exchangeAttentionDeviceIDAtIndex(uint64_t(under), uint64_t(from));
            else
                user()->exchangeAttentionVentilationIDAtIndex(uint64_t(under), uint64_t(from));
        });
        break;
    default: {
        // A press that began on no row dragged nothing and changes nothing.
        if (!drag.isDragging())
            return;
        // reselectPageAfterDrag runs only if the controller still exists after drag.ended.
        QPointer<LeftListViewController> guard(this);
        drag.ended(table, false);
        if (guard)
            reselectPageAfterDrag(block);
        break;
    }
    }
}

void LeftListViewController::longPressDeviceTableRecognized(UIGestureRecognizer* recognizer)
{
    dragStep(m_purifyListTable, m_purifyDrag, PlaceOrderBlockPurifier, recognizer);
}

void LeftListViewController::longPressVentilationTableRecognized(UIGestureRecognizer* recognizer)
{
    dragStep(m_ventilationListTable, m_ventilationDrag, PlaceOrderBlockVentilation, recognizer);
}

void LeftListViewController::exchangeDataSourceObjectAtIndex(int64_t index, int64_t withIndex)
{
    // Cities are swapped in the user's list at once, as the device drags do.
    user()->exchangeAttentionCityIDAtIndex(uint64_t(index), uint64_t(withIndex));
}

void LeftListViewController::sortTableViewEnd()
{
    // After a city sort the page is re-aimed the same way as after a device drag.
    reselectPageAfterDrag(PlaceOrderBlockCity);
}

void LeftListViewController::reselectPageAfterDrag(int64_t block)
{
    // The shown page's total index is mapped back to a block; a drag in another block leaves the
    // page alone.
    const PlaceOrderBlockIndex shown = order()->blockIndexTransFromTotalIndex(m_infoPage->getCurrentShowViewNum());
    if (shown.block != block)
        return;
    const auto u = user();
    int64_t defaultIndex = -1;
    int64_t shownIndex = -1;
    if (block == PlaceOrderBlockCity) {
        const QList<CityWoeIDPtr> cities = u->attentionCityids();
        // The first item flagged default is found; the page's own item is located by woe id below.
        for (qsizetype i = 0; i < cities.size() && defaultIndex < 0; ++i)
            if (cities.at(i) && cities.at(i)->isDefaultSelected())
                defaultIndex = i;
        const auto& city = m_infoPage->city();
        for (qsizetype i = 0; city && city->woeID() && i < cities.size() && shownIndex < 0; ++i)
            if (cities.at(i) && cities.at(i)->integerID() == city->woeID()->integerID())
                shownIndex = i;
    } else {
        const QList<std::shared_ptr<VXDevID>> devices =
            block == PlaceOrderBlockPurifier ? u->attentionCleaners() : u->attentionVentilations();
        for (qsizetype i = 0; i < devices.size() && defaultIndex < 0; ++i)
            if (devices.at(i) && devices.at(i)->isDefaultSelected())
                defaultIndex = i;
        const std::shared_ptr<VXDevID> device = block == PlaceOrderBlockPurifier
                                                    ? (m_infoPage->cleaner() ? m_infoPage->cleaner()->DeviceID() : nullptr)
                                                    : (m_infoPage->ventilationer() ? m_infoPage->ventilationer()->DeviceID() : nullptr);
        // A page showing no device of this kind gives a null id and so -1.
        shownIndex = indexOfDevice(devices, device);
    }
    if (defaultIndex >= 0) {
        // The page goes to the default item's new place and that place is saved: a default
        // purifier dragged from row 0 to row 2 gives {Purifier, 2}.
        SetDefaultAndScrollerInfoViewToIndex({block, defaultIndex});
        return;
    }
    // No default item of the kind: the main screen follows the item it shows to its new place,
    // and the default selection is left alone.
    if (shownIndex >= 0)
        m_infoPage->setScrollerViewToIndex({block, shownIndex});
}
