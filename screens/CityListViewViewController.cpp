/*
 * Runs the city picker screen. It builds its views in code and fills a lettered table from the
 * shared CityListSearchIndex, which arrives later from a worker. It filters the table by the typed
 * text and follows or unfollows cities through a weakly held delegate, which owns the followed
 * list. It also finds the user's place with the location manager and a reverse geocoder, then maps
 * that place to a database city or to a placeholder whose ID is -1. m_index gates both searching
 * and locating: a place found before the index arrives waits in m_pendingPlace. Asynchronous
 * callbacks hold only weak pointers to the screen.
 */
#include "screens/CityListViewViewController.h"

#include "core/PDUIStyleDefine.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "registry/VXDeviceGPSLocationAssister.h"
#include "weather/VXCityList.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCityListScreen, "quellbreeze.screens.citylist")

using platform::Localization;
using platform::NSIndexPath;
using platform::UIColor;
using platform::UIFont;
using platform::UIImage;
using platform::UIImageView;
using platform::UILabel;
using platform::UIView;

namespace {

const QColor kThemeBlue = QColor(0x58, 0xba, 0xfb);

// Chinese as the search tells it apart: a character from U+4E01 to U+9FFE.
bool holdsChinese(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E01 && c.unicode() <= 0x9FFE)
            return true;
    }
    return false;
}

QString text(const char* key)
{
    return TZLocalizedString(QLatin1String(key));
}

} // namespace

bool CityListViewDelegate::SelectNewCity(const CityWoeIDPtr&)
{
    // Default answer: nothing changed, so toggleCity shows no notice and does not close the
    // screen.
    return false;
}

bool CityListViewDelegate::DeselectCity(const CityWoeIDPtr&)
{
    return false;
}

CityListViewViewController::CityListViewViewController() = default;

CityListViewViewController::~CityListViewViewController()
{
    // Pending geocode retries are cancelled so that they cannot run after the screen is gone.
    for (const platform::RunLoopTimerPtr& timer : std::as_const(m_timers))
        timer->invalidate();
    if (m_locationManager) {
        // Delegates and data sources are cleared so that the location manager and the views no
        // longer call into this object.
        m_locationManager->setDelegate(nullptr);
        m_locationManager->stopUpdatingLocation();
    }
    if (m_CityTableView) {
        m_CityTableView->setDataSource(nullptr);
        m_CityTableView->setDelegate(nullptr);
    }
    if (m_CitySearchBar)
        m_CitySearchBar->setDelegate(nullptr);
    if (m_indexView)
        m_indexView->setDataSource(nullptr);
}

std::shared_ptr<CityListViewViewController> CityListViewViewController::selfPtr()
{
    // Null when the screen is not owned by a shared_ptr; every callback below that captures
    // weakSelf then does nothing.
    return std::static_pointer_cast<CityListViewViewController>(weak_from_this().lock());
}

void CityListViewViewController::afterDelay(double seconds, std::function<void()> call)
{
    // Timers no longer valid are dropped first, so the list holds only the ones the destructor
    // still has to invalidate.
    m_timers.removeIf([](const platform::RunLoopTimerPtr& timer) { return !timer->isValid(); });
    m_timers.append(platform::RunLoopTimer::schedule(seconds, false, std::move(call)));
}

// ---- life cycle ------------------------------------------------------------------------------------

void CityListViewViewController::viewDidLoad()
{
    // Order matters: the labels and search bar that LocalizedLabelText and the background image
    // need exist only after setupLayout. CreateLocation must run before viewWillAppear calls
    // StartLocation on m_locationManager.
    VXDBaseViewController::viewDidLoad();
    setupLayout();
    LocalizedLabelText();
    BuildSectionArrayData();
    m_CitySearchBar->setBackgroundImage(UIImage::imageNamed(QStringLiteral("SearchBarBG.png")));
    refreshTable();
    CreateLocation();

    // The city index comes from a worker; until then the table is empty.
    if (!m_index) {
        std::weak_ptr<CityListViewViewController> weakSelf = selfPtr();
        // The answer comes on the main queue after this call. cityIndexReady drops it if the index
        // is none or already taken.
        CityListSearchIndex::whenReady([weakSelf](std::shared_ptr<const CityListSearchIndex> index) {
            if (auto self = weakSelf.lock())
                self->cityIndexReady(index);
        });
    }
}

void CityListViewViewController::setupLayout()
{
    UIView* root = view();
    // Views are only created and wired here; their frames are all set in viewDidLayoutSubviews.
    root->setBackgroundColor(UIColor::whiteColor());

    auto* bar = new UIView();
    bar->setBackgroundColor(kThemeBlue);
    root->addSubview(bar);
    m_topBar = bar;
    auto* title = new UILabel();
    title->setFont(UIFont::systemFontOfSize(18));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(platform::NSTextAlignment::Center);
    bar->addSubview(title);
    setPageTitleLabel(title);
    auto* ok = new platform::UIButton();
    ok->setImage(UIImage::imageNamed(QStringLiteral("CityListDone.svg")), platform::UIControlStateNormal);
    ok->addTarget([this](platform::UIControl* sender) { OnOKButtonClicked(sender); },
                  platform::UIControlEventTouchUpInside, this);
    bar->addSubview(ok);
    m_okButton = ok;

    auto* search = new platform::UISearchBar();
    search->setDelegate(this);
    root->addSubview(search);
    m_CitySearchBar = search;

    // The located city's row: heading, name and check mark over one button.
    auto* row = new UIView();
    row->setBackgroundColor(UIColor::colorWithHex(0xf7f9fb));
    root->addSubview(row);
    m_locationRow = row;
    auto* heading = new UILabel();
    heading->setFont(UIFont::systemFontOfSize(13));
    heading->setTextColor(UIColor::colorWithHex(0x7a8594));
    row->addSubview(heading);
    m_CurrentLocalTitleLabel = heading;
    auto* current = new UILabel();
    current->setFont(UIFont::systemFontOfSize(16));
    current->setTextColor(UIColor::colorWithHex(0x26313d));
    current->setAdjustsFontSizeToFitWidth(true);
    row->addSubview(current);
    m_CurrentCityLabel = current;
    auto* flag = new UIImageView();
    flag->setImage(UIImage::imageNamed(QStringLiteral("CityListCheckmark.svg")));
    flag->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    flag->setHidden(true);
    row->addSubview(flag);
    m_selectedFlagImg = flag;
    // A transparent button over the whole row, so a tap anywhere on the located city toggles it.
    auto* rowButton = new platform::UIButton();
    rowButton->addTarget([this](platform::UIControl* sender) { OnCurrentCityBtnClicked(sender); },
                         platform::UIControlEventTouchUpInside, this);
    row->addSubview(rowButton);
    m_currentCityButton = rowButton;

    auto* container = new UIView();
    container->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(container);
    m_CityTableContentView = container;
    auto* table = new platform::UITableView();
    table->setRowHeight(cityListCell::kRowHeight);
    table->setSeparatorColor(UIColor::colorWithHex(0xe3e8ed));
    table->setDataSource(this);
    table->setDelegate(this);
    container->addSubview(table);
    m_CityTableView = table;
    auto* none = new UILabel();
    none->setFont(UIFont::systemFontOfSize(16));
    none->setTextColor(UIColor::colorWithHex(0x7a8594));
    none->setTextAlignment(platform::NSTextAlignment::Center);
    none->setHidden(true);
    container->addSubview(none);
    m_FoundNoCityMsgLabel = none;
}

void CityListViewViewController::viewDidLayoutSubviews()
{
    VXDBaseViewController::viewDidLayoutSubviews();
    UIView* root = viewIfLoaded();
    // Layout can run before setupLayout has made the views.
    if (!root || !m_topBar)
        return;
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    // Fixed stack: bar 64 (status 20 plus 44), search bar 44 at y 64, located row 52 at y 108, so
    // the table starts at 160. On an 800-point view the table gets 640; max keeps the height from
    // going negative.
    m_topBar->setFrame(QRectF(0, 0, w, 64));
    PageTitleLabel()->setFrame(QRectF(56, 20, w - 112, 44));
    m_okButton->setFrame(QRectF(w - 50, 20, 44, 44));
    m_CitySearchBar->setFrame(QRectF(0, 64, w, 44));
    m_locationRow->setFrame(QRectF(0, 108, w, 52));
    m_CurrentLocalTitleLabel->setFrame(QRectF(20, 6, w - 60, 16));
    m_CurrentCityLabel->setFrame(QRectF(20, 22, w - 72, 26));
    m_selectedFlagImg->setFrame(QRectF(w - 44, 18, 20, 20));
    m_currentCityButton->setFrame(QRectF(0, 0, w, 52));
    const double top = 160;
    m_CityTableContentView->setFrame(QRectF(0, top, w, std::max(0.0, h - top)));
    const QRectF inside = m_CityTableContentView->bounds();
    m_CityTableView->setFrame(inside);
    if (m_indexView)
        m_indexView->setFrame(inside);
    m_FoundNoCityMsgLabel->setFrame(QRectF(20, 40, inside.width() - 40, 24));
}

void CityListViewViewController::LocalizedLabelText()
{
    PageTitleLabel()->setText(text("AddCityWeatherPage_Title"));
    m_CurrentLocalTitleLabel->setText(text("AddCityWeatherPage_CurrentLocationCity"));
    m_CitySearchBar->setPlaceholder(text("AddCityWeatherPage_SearchBarHolder"));
    m_FoundNoCityMsgLabel->setText(text("AddCityWeatherPage_FoundNoCity"));
}

void CityListViewViewController::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // The mark is hidden again on each appearance; showHeldCity(false) below never shows it.
    m_selectedFlagImg->setHidden(true);
    // A location fix is requested each time the screen appears.
    StartLocation();
    if (mCurrentCity)
        showHeldCity(false);
    else
        m_CurrentCityLabel->setText(text("AddCityWeatherPage_WaitForLocation"));
    m_FoundNoCityMsgLabel->setText(QString());
    m_FoundNoCityMsgLabel->setHidden(true);

    // The nearby devices' location goes to the server once the screen has been up a while;
    // the assister lives for the process, so the search runs even if the screen has closed.
    // Made now, so that its subscription to the location service (made on that service's
    // queue) is in place before the search's fix arrives.
    VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister();
    platform::RunLoopTimer::schedule(kDeviceSearchDelay, false, [] {
        VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister()->searchDeviceAroundAndUploadLocation();
    });
}

void CityListViewViewController::viewDidAppear(bool animated)
{
    VXDBaseViewController::viewDidAppear(animated);
    if (!m_indexView)
        initIndexView();
}

void CityListViewViewController::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
}

// ---- the city index --------------------------------------------------------------------------------

void CityListViewViewController::cityIndexReady(const std::shared_ptr<const CityListSearchIndex>& index)
{
    // Ignores a failed load and a second answer once the table holds an index.
    if (!index || m_index)
        return;
    BuildSectionArrayData();
    refreshTable();
    const QString typed = m_CitySearchBar ? m_CitySearchBar->text() : QString();
    if (!typed.isEmpty())
        searchBarTextDidChange(m_CitySearchBar, typed);
    if (m_pendingPlace) {
        // A place located before the index waited here; it is looked up now and cleared so it runs
        // once.
        const auto [city, province] = *std::exchange(m_pendingPlace, std::nullopt);
        locateCityNamed(city, province);
    }
}

void CityListViewViewController::BuildSectionArrayData()
{
    const std::shared_ptr<const CityListSearchIndex> index = CityListSearchIndex::loaded();
    // Leaves the table as it is until the index exists.
    if (!index || !index->groups)
        return;
    m_index = index;
    m_FirstLetterArray = index->groups->letters;
    m_SectionDict = index->groups->cities;
    searchSourceArray.clear();
    // searchSourceArray keeps the index's order: letters in order, database order within each
    // letter.
    for (const CityListSearchIndex::Entry& entry : index->entries)
        searchSourceArray.append(entry.city);
}

void CityListViewViewController::refreshTable()
{
    platform::UITableView* table = m_CityTableView;
    if (!table)
        return;
    table->reloadData();
    table->reloadSectionIndexTitles();
    if (m_indexView)
        m_indexView->refreshIndexItems();
    const int64_t sections = numberOfSectionsInTableView(table);
    if (sections <= 0)
        return;
    // When the last section has rows, the table jumps to it without animation, then animates back
    // to the first row.
    if (tableViewNumberOfRowsInSection(table, sections - 1) > 0)
        table->scrollToRowAtIndexPath(NSIndexPath(sections - 1, 0), platform::UITableViewScrollPosition::Top, false);
    if (tableViewNumberOfRowsInSection(table, 0) > 0)
        table->scrollToRowAtIndexPath(NSIndexPath(0, 0), platform::UITableViewScrollPosition::Top, true);
}

void CityListViewViewController::initIndexView()
{
    UIView* container = m_CityTableContentView;
    if (!container)
        return;
    // Created once, at first appearance, and spread over the table's area; it then takes the
    // container's bounds.
    auto* index = new SectionIndexView(m_CityTableView->frame());
    index->setDataSource(this);
    index->getSelectedItemsAfterPanGestureIsFinished = true;
    index->font = UIFont::systemFontOfSize(12);
    index->selectedItemFont = UIFont::systemFontOfSize(40);
    index->setBackgroundColor(UIColor::clearColor());
    index->curtainColor = UIColor::colorWithRGBA(25.0 / 255, 25.0 / 255, 25.0 / 255, 0.5);
    index->curtainFade = 0;
    index->curtainStays = true;
    index->curtainMoves = true;
    index->curtainMargins = false;
    index->ergonomicHeight = false;
    index->upperMargin = 5;
    index->lowerMargin = 5;
    index->rightMargin = 5;
    index->itemsAligment = SectionIndexView::ItemsAlignment::Right;
    index->maxItemDeflection = 100;
    index->rangeOfDeflection = 5;
    index->fontColor = UIColor::colorWithWhite(0.8);
    index->selectedItemFontColor = UIColor::whiteColor();
    index->darkening = false;
    index->fading = true;
    index->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    container->addSubview(index);
    container->bringSubviewToFront(index);
    index->setFrame(container->bounds());
    m_indexView = index;
    // Hidden while a search is showing, since its letters do not apply to the flat result list.
    index->setHidden(mIsSearching);
    index->refreshIndexItems();
    container->layoutIfNeeded();
}

// ---- sections and rows -----------------------------------------------------------------------------

CityWoeIDPtr CityListViewViewController::getCityAtTableViewIndexPath(const NSIndexPath& indexPath) const
{
    // Any section or row outside the data gives null instead of an out-of-range read.
    if (indexPath.section < 0 || indexPath.section >= m_FirstLetterArray.size() || indexPath.row < 0)
        return nullptr;
    // value() gives an empty list for a letter missing from the map, so its rows give null.
    const CityList cities = m_SectionDict.value(m_FirstLetterArray.at(indexPath.section));
    if (indexPath.row >= cities.size())
        return nullptr;
    return cities.at(indexPath.row);
}

bool CityListViewViewController::isSelectCity(const CityWoeIDPtr& city) const
{
    // The followed list is held weakly; once its owner drops it, no city counts as followed.
    const std::shared_ptr<const CityList> followed = m_selectedCity.lock();
    if (!followed || !city)
        return false;
    for (const CityWoeIDPtr& one : *followed) {
        // Compared by integerID, so a different object for the same city still counts as followed.
        if (one && one->integerID() == city->integerID())
            return true;
    }
    return false;
}

int64_t CityListViewViewController::numberOfSectionsInTableView(platform::UITableView*)
{
    // A search shows one flat section of results; otherwise there is one section per letter.
    return mIsSearching ? 1 : m_FirstLetterArray.size();
}

int64_t CityListViewViewController::tableViewNumberOfRowsInSection(platform::UITableView*, int64_t section)
{
    if (mIsSearching)
        return searchResultsArray.size();
    if (section < 0 || section >= m_FirstLetterArray.size())
        return 0;
    return m_SectionDict.value(m_FirstLetterArray.at(section)).size();
}

platform::UITableViewCell* CityListViewViewController::tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                                                     const NSIndexPath& indexPath)
{
    auto* cell = qobject_cast<cityListCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(cityListCell::kReuseIdentifier)));
    if (!cell)
        cell = new cityListCell();
    // Reused cells carry old state: the tag, name, mark and city are all set again for each row.
    cell->setTag(indexPath.row);
    CityWoeIDPtr city;
    // Search rows come from the results; any other row, or an out-of-range search row, goes
    // through the letter sections.
    if (mIsSearching && indexPath.row >= 0 && indexPath.row < searchResultsArray.size())
        city = searchResultsArray.at(indexPath.row);
    else
        city = getCityAtTableViewIndexPath(indexPath);
    cell->cityNameLabel()->setText(city ? city->descriptionStandar() : QString());
    cell->selectedImage()->setHidden(true);
    if (isSelectCity(city))
        cell->selectedImage()->setHidden(false);
    cell->setCity(city);
    auto* selected = new UIView(cell->bounds());
    selected->setBackgroundColor(UIColor::colorWithRGBA(88.0 / 255, 186.0 / 255, 251.0 / 255, 1.0));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

UIView* CityListViewViewController::tableViewViewForHeaderInSection(platform::UITableView* tableView, int64_t section)
{
    // No headers while searching, nor for an unknown section.
    if (mIsSearching || section < 0 || section >= m_FirstLetterArray.size())
        return nullptr;
    const double width = tableView->bounds().width();
    auto* header = new UIView(QRectF(0, 0, width, kSectionHeaderHeight));
    header->setBackgroundColor(UIColor::colorWithRGBA(20.0 / 255, 20.0 / 255, 20.0 / 255, 0.9));
    auto* label = new UILabel(QRectF(20, 0, width, kSectionHeaderHeight));
    // A list opened when the city index is already loaded asks for its headers before the
    // table has its width: the letter grows with the header the table stretches.
    label->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    label->setText(Localization::format(QStringLiteral("%@"), m_FirstLetterArray.at(section)));
    label->setTextColor(PDUIStyleDefine::colorFromHexRGB(QStringLiteral("58bafb")));
    label->setBackgroundColor(UIColor::clearColor());
    // The index view's font family at the label's own point size; before the index view exists, a
    // 40-point system font stands in.
    QFont font = m_indexView ? m_indexView->selectedItemFont : UIFont::systemFontOfSize(40);
    font.setPointSizeF(UIFont::pointSize(label->font()));
    label->setFont(font);
    header->addSubview(label);
    return header;
}

double CityListViewViewController::tableViewHeightForHeaderInSection(platform::UITableView*, int64_t)
{
    // Headers take no height while searching.
    return mIsSearching ? 0 : kSectionHeaderHeight;
}

double CityListViewViewController::tableViewHeightForRowAtIndexPath(platform::UITableView*, const NSIndexPath&)
{
    return cityListCell::kRowHeight;
}

void CityListViewViewController::tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView,
                                                                  const NSIndexPath& indexPath)
{
    resignSearchKeyboard();
    auto* cell = qobject_cast<cityListCell*>(tableView->cellForRowAtIndexPath(indexPath));
    // The cell's own city is preferred. When the cell is not a visible cityListCell, the city is
    // read from the data again.
    CityWoeIDPtr city = cell ? cell->city() : CityWoeIDPtr();
    if (!city)
        city = mIsSearching ? searchResultsArray.value(indexPath.row) : getCityAtTableViewIndexPath(indexPath);
    if (city)
        toggleCity(city, cell ? cell->selectedImage() : nullptr, true);
    // The row does not stay highlighted; the check mark shows the following state instead.
    tableView->deselectRowAtIndexPath(indexPath, false);
}

void CityListViewViewController::scrollViewWillBeginDecelerating(platform::UIScrollView*)
{
    // A flick of the list puts the keyboard away.
    resignSearchKeyboard();
}

// ---- index -----------------------------------------------------------------------------------------

QStringList CityListViewViewController::sectionIndexTitlesForIndexView(SectionIndexView*)
{
    return m_FirstLetterArray;
}

int64_t CityListViewViewController::sectionForSectionIndexTitle(SectionIndexView*, const QString&, int64_t index)
{
    // Scrolls only to a letter section that has rows, and never during a search. The index is
    // returned unchanged either way.
    if (m_CityTableView && !mIsSearching && index >= 0 && index < m_FirstLetterArray.size()
        && tableViewNumberOfRowsInSection(m_CityTableView, index) > 0)
        m_CityTableView->scrollToRowAtIndexPath(NSIndexPath(index, 0), platform::UITableViewScrollPosition::Top, true);
    return index;
}

// ---- search ----------------------------------------------------------------------------------------

void CityListViewViewController::searchBarTextDidChange(platform::UISearchBar*, const QString& searchText)
{
    search(searchText);
}

void CityListViewViewController::search(const QString& searchText)
{
    searchResultsArray.clear();
    // Empty text leaves search mode and brings back the lettered table.
    if (searchText.isEmpty()) {
        resignSearchKeyboard();
        setIsSearching(false);
    } else {
        // Text with Chinese is compared with names only. Other text is compared with the initials
        // of Chinese-named cities and with the names of other cities. Case is ignored, so typing
        // "BJ" matches a Chinese-named city whose initials contain "bj".
        const bool byName = holdsChinese(searchText);
        // Without the index there are no results, but the screen still enters search mode;
        // cityIndexReady searches again later.
        if (m_index) {
            for (const CityListSearchIndex::Entry& entry : m_index->entries) {
                const QString name = entry.city->name();
                const QString against = (!byName && holdsChinese(name)) ? entry.initials : name;
                if (against.contains(searchText, Qt::CaseInsensitive))
                    searchResultsArray.append(entry.city);
            }
        }
        setIsSearching(true);
    }
    if (m_CityTableView)
        m_CityTableView->reloadData();
}

void CityListViewViewController::setIsSearching(bool searching)
{
    mIsSearching = searching;
    if (m_indexView)
        m_indexView->setHidden(searching);
    if (!m_FoundNoCityMsgLabel)
        return;
    // Before the city index is there, no result says nothing yet.
    if (!searching || !searchResultsArray.isEmpty() || !m_index) {
        m_FoundNoCityMsgLabel->setText(QString());
        m_FoundNoCityMsgLabel->setHidden(true);
    } else {
        m_FoundNoCityMsgLabel->setText(text("AddCityWeatherPage_FoundNoCity"));
        m_FoundNoCityMsgLabel->setHidden(false);
    }
}

void CityListViewViewController::searchBarCancelButtonClicked(platform::UISearchBar*)
{
    // The results are kept, but they are no longer shown because the table leaves search mode.
    setIsSearching(false);
    if (m_CityTableView)
        m_CityTableView->reloadData();
}

void CityListViewViewController::resignSearchKeyboard()
{
    // The keyboard is put away on a later main-queue turn; QPointer skips a search bar deleted in
    // the meantime.
    QPointer<platform::UISearchBar> bar = m_CitySearchBar;
    platform::DispatchQueue::main()->async([bar] {
        if (bar)
            bar->resignFirstResponder();
    });
}

// ---- following -------------------------------------------------------------------------------------

void CityListViewViewController::toggleCity(const CityWoeIDPtr& city, UIImageView* checkMark, bool closesOnAdd)
{
    const std::shared_ptr<CityListViewDelegate> listener = m_delegate.lock();
    // A followed city is unfollowed; any other city is followed. The tapped mark flips at once,
    // and the delegate's answer decides the notice.
    if (isSelectCity(city)) {
        if (checkMark)
            checkMark->setHidden(true);
        if (listener && listener->DeselectCity(city))
            displayNotifyForAdd(false, city->name());
        syncCheckMarks(checkMark);
        return;
    }
    if (checkMark)
        checkMark->setHidden(false);
    if (listener && listener->SelectNewCity(city)) {
        displayNotifyForAdd(true, city->name());
        // The screen closes only after a follow that the delegate accepted, and only when the
        // caller asked for it.
        if (closesOnAdd)
            BackToSuperView();
    }
    // After the tapped mark, the other marks are set again from the followed list.
    syncCheckMarks(checkMark);
}

void CityListViewViewController::syncCheckMarks(const UIImageView* tapped)
{
    // The same city can show twice (the located row and a row of the list): the mark that
    // was not tapped follows the change too.
    if (m_selectedFlagImg && m_selectedFlagImg != tapped && mCurrentCity && mCurrentCity->integerID() != -1)
        m_selectedFlagImg->setHidden(!isSelectCity(mCurrentCity));
    if (!m_CityTableView)
        return;
    for (platform::UITableViewCell* visible : m_CityTableView->visibleCells()) {
        auto* cell = qobject_cast<cityListCell*>(visible);
        if (cell && cell->selectedImage() != tapped)
            cell->selectedImage()->setHidden(!isSelectCity(cell->city()));
    }
}

void CityListViewViewController::OnCurrentCityBtnClicked(platform::UIControl*)
{
    // The placeholder city with ID -1 is not in the database and cannot be followed.
    if (!mCurrentCity || mCurrentCity->integerID() == -1)
        return;
    toggleCity(mCurrentCity, m_selectedFlagImg, true);
}

void CityListViewViewController::OnOKButtonClicked(platform::UIControl*)
{
    BackToSuperView();
}

void CityListViewViewController::displayNotifyForAdd(bool add, const QString& cityName)
{
    // Only one notice at a time: while one is animating, a new one is dropped; a finished one is
    // removed first.
    if (m_notify && m_notify->isAnimating())
        return;
    if (m_notify)
        m_notify->removeFromSuperview();
    UIView* root = viewIfLoaded();
    if (!root)
        return;
    const QString format = text(add ? "AddCityWeatherPage_Add%@" : "AddCityWeatherPage_Remove%@");
    NotifyHUD* notice = NotifyHUD::notifyHUDWithImage(
        UIImage::imageNamed(QLatin1String(add ? "configview_Checkmark.png" : "configview_CheckFailed.png")),
        Localization::format(format, cityName));
    // An added city's notice goes on the screen's parent, so that it stays while the screen
    // closes.
    UIView* host = add && root->superview() ? root->superview() : root;
    // The screen's centre is converted into the host's coordinates and the notice is raised 20
    // points above it.
    const QPointF centre = root->convertPointToView(root->bounds().center(), host);
    notice->setCenter(centre - QPointF(0, 20));
    host->addSubview(notice);
    m_notify = notice;
    notice->presentWithDuration(kNoticeDuration, kNoticeSpeed);
}

void CityListViewViewController::BackToSuperView()
{
    std::weak_ptr<CityListViewViewController> weakSelf = selfPtr();
    // Dismissal waits for a later main-queue turn, so the caller finishes first; toggleCity still
    // runs syncCheckMarks after asking to close.
    platform::DispatchQueue::main()->async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->dismissViewControllerAnimated(true);
    });
}

// ---- the located city ------------------------------------------------------------------------------

void CityListViewViewController::setLocationCity(const CityWoeIDPtr& city)
{
    // A null city keeps the city already held.
    if (!city)
        return;
    mCurrentCity = city;
    showHeldCity(true);
}

void CityListViewViewController::showHeldCity(bool withCheckMark)
{
    if (!mCurrentCity || !m_CurrentCityLabel)
        return;
    // A placeholder shows its name in the "no weather" message, without a mark.
    if (mCurrentCity->integerID() == -1) {
        m_CurrentCityLabel->setText(Localization::format(text("AddCityWeatherPage_NoWeatherInof%@"), mCurrentCity->name()));
        return;
    }
    m_CurrentCityLabel->setText(mCurrentCity->name());
    // Can only show the mark, never hide it; callers hide it beforehand.
    if (withCheckMark && isSelectCity(mCurrentCity))
        m_selectedFlagImg->setHidden(false);
}

// ---- location --------------------------------------------------------------------------------------

void CityListViewViewController::CreateLocation()
{
    // Asks for in-use authorisation with best accuracy and a distance filter. The geocoder is made
    // once and reused for every lookup and retry.
    m_locationManager = platform::LocationManager::create();
    m_locationManager->setDelegate(this);
    m_locationManager->requestWhenInUseAuthorization();
    m_locationManager->setDesiredAccuracy(platform::LocationAccuracyBest);
    m_locationManager->setDistanceFilter(kDistanceFilter);
    m_geocoder = std::make_shared<platform::Geocoder>();
}

void CityListViewViewController::StartLocation()
{
    if (platform::LocationManager::locationServicesEnabled()) {
        // A fresh request starts the geocode retries from zero.
        m_locationManager->startUpdatingLocation();
        m_GeoLocationRetryCount = 0;
        return;
    }
    // Only one "cannot locate" alert at a time.
    if (isLocationAlertShowing())
        return;
    auto alert = std::make_shared<QNCompatibleAlert>(text("AddCityWeatherPage_CannotLocationAlertTitle"),
                                                     text("AddCityWeatherPage_CannotLocationAlertSubtitle"), 1);
    alert->addCancelButtonTitle(QStringLiteral("OK"), {});
    m_locationAlert = alert;
    // Shown from this screen once it is in the window (this runs as it appears).
    std::weak_ptr<CityListViewViewController> weakSelf = selfPtr();
    platform::DispatchQueue::main()->async([weakSelf, alert] {
        auto self = weakSelf.lock();
        // Shown only if it is still the current alert and the screen is in a window by then.
        if (self && self->m_locationAlert == alert && self->viewIfLoaded() && self->viewIfLoaded()->window())
            alert->showOnViewController(self, true);
    });
}

bool CityListViewViewController::isLocationAlertShowing() const
{
    // The alert's own flag stays set after a button; its controller tells whether it is up.
    return m_locationAlert && m_locationAlert->alertcontroller()->presentingViewController() != nullptr;
}

void CityListViewViewController::locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                                                    const std::optional<platform::Location>& newLocation,
                                                                    const std::optional<platform::Location>&)
{
    // One fix is enough: updates stop until the next StartLocation.
    manager.stopUpdatingLocation();
    if (newLocation)
        GeoLocation(*newLocation);
}

// A failure leaves the label as it was.
void CityListViewViewController::locationManagerDidFailWithError(platform::LocationManager&, const platform::LocationError&)
{
}

void CityListViewViewController::locationManagerDidChangeAuthorizationStatus(platform::LocationManager&,
                                                                           platform::LocationAuthorizationStatus status)
{
    if (!m_CurrentCityLabel)
        return;
    // A denial replaces the label; any other status shows the held city or the waiting text.
    if (status == platform::LocationAuthorizationStatus::Denied)
        m_CurrentCityLabel->setText(text("AddCityWeatherPage_DeniedLocationAuthor"));
    else if (mCurrentCity)
        showHeldCity(false);
    else
        m_CurrentCityLabel->setText(text("AddCityWeatherPage_WaitForLocation"));
}

void CityListViewViewController::GeoLocation(const platform::Location& location)
{
    std::weak_ptr<CityListViewViewController> weakSelf = selfPtr();
    // The location is captured so a failed geocode can retry the same fix; weakSelf drops the
    // answer once the screen is gone.
    m_geocoder->reverseGeocodeLocation(
        location, QString::fromLatin1(kGeocodingLanguage),
        [weakSelf, location](const std::optional<QList<platform::Placemark>>& placemarks,
                             const std::optional<platform::LocationError>& error) {
            if (auto self = weakSelf.lock())
                self->geocodingFinished(location, placemarks, error);
        });
}

void CityListViewViewController::geocodingFinished(const platform::Location& location,
                                                   const std::optional<QList<platform::Placemark>>& placemarks,
                                                   const std::optional<platform::LocationError>& error)
{
    // An error or a missing answer retries the same location.
    if (error || !placemarks) {
        if (m_CurrentCityLabel)
            m_CurrentCityLabel->setText(text("AddCityWeatherPage_reLocation"));
        retryGeoLocation(location);
        return;
    }
    // A placemark without its city or province says nothing against the others: each complete
    // one is looked up, and only an answer without any is asked again.
    bool located = false;
    bool incomplete = false;
    for (const platform::Placemark& placemark : *placemarks) {
        const QVariantMap& address = placemark.addressDictionary;
        if (!address.contains(QStringLiteral("City")) || !address.contains(QStringLiteral("State"))) {
            incomplete = true;
            continue;
        }
        // Every complete placemark is looked up in turn, so the last complete one becomes the held
        // city or the pending place.
        locateCityNamed(placemark.locality(), placemark.administrativeArea());
        located = true;
    }
    // An empty list of placemarks is neither located nor incomplete: it ends here with no retry
    // and leaves the label unchanged.
    if (located || !incomplete)
        return;
    if (m_CurrentCityLabel)
        m_CurrentCityLabel->setText(text("AddCityWeatherPage_reLocation"));
    retryGeoLocation(location);
}

void CityListViewViewController::retryGeoLocation(const platform::Location& location)
{
    // With the count starting at 0, kMaxGeoRetries delayed retries are made. After that,
    // StartLocation asks for a new fix, which resets the count when location services are on.
    if (m_GeoLocationRetryCount > kMaxGeoRetries - 1) {
        StartLocation();
        return;
    }
    std::weak_ptr<CityListViewViewController> weakSelf = selfPtr();
    afterDelay(kGeoRetryDelay, [weakSelf, location] {
        if (auto self = weakSelf.lock())
            self->GeoLocation(location);
    });
    ++m_GeoLocationRetryCount;
}

void CityListViewViewController::locateCityNamed(const QString& city, const QString& province)
{
    // The database search runs over the loaded index only: the screen never waits for it.
    if (!m_index) {
        // Only the latest place is kept; an earlier pending one is replaced.
        m_pendingPlace = std::make_pair(city, province);
        return;
    }
    const QList<CityWoeIDPtr> matches = VXCityList::getCitywoeidsByName(city, province);
    if (!matches.isEmpty()) {
        // The first database match is taken when a name matches more than one city.
        setLocationCity(matches.first());
        return;
    }
    // No match gives a placeholder named after the geocoded city, with ID -1. The screen shows it
    // but cannot follow it.
    auto unknown = std::make_shared<CityWoeID>();
    unknown->setName(city);
    unknown->setIntegerID(-1);
    setLocationCity(unknown);
}
