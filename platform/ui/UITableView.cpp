/*
 * Shows rows in sections. The data source supplies counts and cells, the delegate supplies
 * heights, headers and answers about selection and editing, and a shared default stands in for a
 * missing delegate. rebuildLayout turns counts and heights into per-section geometry and the
 * content size. layoutVisibleRows runs on layout and on every scroll: it maps the visible rect to
 * index paths, returns cells that left to a reuse pool and asks the data source for new ones.
 * Batched updates map old index paths to new ones, check them against the data source's new counts
 * and animate; any mismatch falls back to reloadData.
 */
#include "platform/ui/UITableView.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIRefreshControl.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

namespace platform {

// ---- protocol defaults ------------------------------------------------------------------------

int64_t UITableViewDataSource::numberOfSectionsInTableView(UITableView*) { return 1; }
// An empty title means makeHeaderFooter builds no header or footer view unless the delegate gives
// one.
QString UITableViewDataSource::tableViewTitleForHeaderInSection(UITableView*, int64_t) { return {}; }
QString UITableViewDataSource::tableViewTitleForFooterInSection(UITableView*, int64_t) { return {}; }
bool UITableViewDataSource::tableViewCanEditRowAtIndexPath(UITableView*, const NSIndexPath&) { return false; }
bool UITableViewDataSource::tableViewCanMoveRowAtIndexPath(UITableView*, const NSIndexPath&) { return false; }
QStringList UITableViewDataSource::sectionIndexTitlesForTableView(UITableView*) { return {}; }
// By default, index title number i scrolls to section i.
int64_t UITableViewDataSource::tableViewSectionForSectionIndexTitleAtIndex(UITableView*, const QString&, int64_t index)
{
    return index;
}
void UITableViewDataSource::tableViewCommitEditingStyleForRowAtIndexPath(UITableView*, UITableViewCellEditingStyle,
                                                                         const NSIndexPath&)
{
}
void UITableViewDataSource::tableViewMoveRowAtIndexPathToIndexPath(UITableView*, const NSIndexPath&, const NSIndexPath&) {}

// rebuildLayout and makeHeaderFooter treat any height below zero as "use the table's own height",
// and from there the view's or style's default.
double UITableViewDelegate::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) { return UITableViewAutomaticDimension; }
double UITableViewDelegate::tableViewHeightForHeaderInSection(UITableView*, int64_t) { return UITableViewAutomaticDimension; }
double UITableViewDelegate::tableViewHeightForFooterInSection(UITableView*, int64_t) { return UITableViewAutomaticDimension; }
UIView* UITableViewDelegate::tableViewViewForHeaderInSection(UITableView*, int64_t) { return nullptr; }
UIView* UITableViewDelegate::tableViewViewForFooterInSection(UITableView*, int64_t) { return nullptr; }
void UITableViewDelegate::tableViewWillDisplayCellForRowAtIndexPath(UITableView*, UITableViewCell*, const NSIndexPath&) {}
bool UITableViewDelegate::tableViewShouldHighlightRowAtIndexPath(UITableView*, const NSIndexPath&) { return true; }
void UITableViewDelegate::tableViewDidHighlightRowAtIndexPath(UITableView*, const NSIndexPath&) {}
void UITableViewDelegate::tableViewDidUnhighlightRowAtIndexPath(UITableView*, const NSIndexPath&) {}
// An invalid index path returned from this hook cancels the selection in userTappedRow; any other
// returned path is selected instead of the tapped one.
NSIndexPath UITableViewDelegate::tableViewWillSelectRowAtIndexPath(UITableView*, const NSIndexPath& ip) { return ip; }
void UITableViewDelegate::tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath&) {}
NSIndexPath UITableViewDelegate::tableViewWillDeselectRowAtIndexPath(UITableView*, const NSIndexPath& ip) { return ip; }
void UITableViewDelegate::tableViewDidDeselectRowAtIndexPath(UITableView*, const NSIndexPath&) {}
UITableViewCellEditingStyle UITableViewDelegate::tableViewEditingStyleForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    // Swipe-to-delete starts only for rows with this style, so by default every editable row can
    // be swiped.
    return UITableViewCellEditingStyle::Delete;
}
QString UITableViewDelegate::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return QStringLiteral("Delete");
}
bool UITableViewDelegate::tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView*, const NSIndexPath&) { return true; }
void UITableViewDelegate::tableViewWillBeginEditingRowAtIndexPath(UITableView*, const NSIndexPath&) {}
void UITableViewDelegate::tableViewDidEndEditingRowAtIndexPath(UITableView*, const NSIndexPath&) {}
NSIndexPath UITableViewDelegate::tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UITableView*,
                                                                                                      const NSIndexPath&,
                                                                                                      const NSIndexPath& proposed)
{
    // Accepting the proposed place lets a dragged row go anywhere inside its section.
    return proposed;
}
void UITableViewDelegate::tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView*, const NSIndexPath&) {}

namespace {

// Width of the section index strip, in points.
constexpr double kIndexWidth = 16;
constexpr double kUpdateDuration = 0.3;
constexpr double kReorderDuration = 0.2;
// A finger that moves more than this many points from where it touched down stops being a tap on
// that row.
constexpr double kTapSlop = 20;

// A delegate that is not set answers with the defaults.
UITableViewDelegate& defaultDelegate()
{
    // Built on first use and kept for the life of the process, so the returned reference stays
    // usable.
    static UITableViewDelegate* d = new UITableViewDelegate();
    return *d;
}

// The strip of section index titles along the right edge.
class IndexBar : public UIView {
public:
    // The 100-point height is a placeholder; layoutHeadersAndIndex gives the bar its real frame on
    // every layout.
    explicit IndexBar(UITableView* table) : UIView(QRectF(0, 0, kIndexWidth, 100)), m_table(table) {}

    QStringList titles;
    QColor color;

    int indexAt(double y) const
    {
        if (titles.isEmpty())
            return -1;
        const double line = lineHeight();
        const double top = (bounds().height() - line * titles.size()) / 2;
        // Titles form a block centred vertically, one line each. With a height of 300 and 10
        // titles, a line is 14, the block starts at (300 - 140) / 2 = 80, and y = 100 picks
        // floor(20 / 14) = 1. Touches above or below the block pick the first or last title.
        return std::clamp(int(std::floor((y - top) / line)), 0, int(titles.size()) - 1);
    }

    void touchesBegan(const UITouch& touch) override { pick(touch); }
    void touchesMoved(const UITouch& touch) override { pick(touch); }
    // Forgetting the last pick lets the next touch select the same section again.
    void touchesEnded(const UITouch&) override { m_last = -1; }
    void touchesCancelled(const UITouch&) override { m_last = -1; }
    // Touching the index picks sections; it never scrolls the table.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override { return recognizer->view() == this; }

protected:
    void drawRect(QPainter& p, const QRectF& r) override
    {
        if (titles.isEmpty())
            return;
        const double line = lineHeight();
        const double top = (r.height() - line * titles.size()) / 2;
        p.setFont(UIFont::boldSystemFontOfSize(std::min(11.0, line)));
        // Falls back to the view's tint colour when the table has no section index colour.
        p.setPen(color.isValid() ? color : tintColor());
        for (int i = 0; i < titles.size(); ++i)
            p.drawText(QRectF(r.left(), r.top() + top + i * line, r.width(), line), Qt::AlignCenter, titles[i]);
    }

private:
    // A line is at most 14 points and shrinks to fit. A 100-point bar with 20 titles gives 5-point
    // lines and so a 5-point font.
    double lineHeight() const { return std::min(14.0, bounds().height() / std::max<qsizetype>(1, titles.size())); }
    void pick(const UITouch& touch)
    {
        const int i = indexAt(touch.locationInView(this).y());
        // Dragging across one title fires once, not on every move.
        if (i < 0 || i == m_last || !m_table)
            return;
        m_last = i;
        m_table->sectionIndexSelected(i);
    }
    QPointer<UITableView> m_table;
    int m_last = -1;
};

} // namespace

UITableView::UITableView(const QRectF& frame, UITableViewStyle style) : UIScrollView(frame), m_style(style)
{
    setBackgroundColor(style == UITableViewStyle::Grouped ? UIColor::groupTableViewBackgroundColor() : QColor(255, 255, 255));
    setAlwaysBounceVertical(true);
    // The swipe recognizer has the table as its delegate, so gestureRecognizerShouldBegin decides
    // per row whether a left swipe may start.
    m_swipeDelete = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) { swiped(r); }, this);
    m_swipeDelete->setDirection(UISwipeGestureRecognizerDirectionLeft);
    m_swipeDelete->setDelegate(this);
    addGestureRecognizer(m_swipeDelete);
}

UITableView::~UITableView() = default;

// ---- delegates ----------------------------------------------------------------------------------

UITableViewDataSource* UITableView::dataSource() const
{
    // A data source that is a QObject is watched by a QPointer. Once it is destroyed, this returns
    // null instead of a dangling pointer. Any other data source is returned as set and must
    // outlive its use by the table.
    if (m_dataSourceIsObject && !m_dataSourceGuard)
        return nullptr;
    return m_dataSource;
}

void UITableView::setDataSource(UITableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    auto* object = dynamic_cast<QObject*>(dataSource);
    m_dataSourceIsObject = object != nullptr;
    m_dataSourceGuard = object;
    // Changing the data source only marks the table stale; the reload happens on the next layout
    // or the next query that calls ensureLoaded.
    m_needsReload = true;
    setNeedsLayout();
}

UITableViewDelegate* UITableView::delegate() const
{
    // Same guard as dataSource(): a destroyed QObject delegate reads as null, and callers then use
    // the shared default delegate.
    if (m_tableDelegateIsObject && !m_tableDelegateGuard)
        return nullptr;
    return m_tableDelegate;
}

void UITableView::setDelegate(UITableViewDelegate* delegate)
{
    m_tableDelegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_tableDelegateIsObject = object != nullptr;
    m_tableDelegateGuard = object;
    // The same object also serves as the scroll view's delegate.
    UIScrollView::setDelegate(delegate);
    m_needsReload = true;
    setNeedsLayout();
}

// ---- appearance ---------------------------------------------------------------------------------

void UITableView::setRowHeight(double height)
{
    // A negative default row height is stored as 0.
    m_rowHeight = std::max(0.0, height);
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(double height)
{
    m_sectionHeaderHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setSectionFooterHeight(double height)
{
    m_sectionFooterHeight = height;
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style)
{
    m_separatorStyle = style;
    // Only visible cells are updated here; cells that appear later get the style in configureCell.
    for (const auto& cell : m_visibleCells)
        if (cell)
            cell->setSeparatorForTable(style, m_separatorColor);
}

void UITableView::setSeparatorColor(const QColor& color)
{
    m_separatorColor = color;
    // Reapplying the current style pushes the new colour to the visible cells.
    setSeparatorStyle(m_separatorStyle);
}

void UITableView::setSeparatorInset(const UIEdgeInsets& insets)
{
    m_separatorInset = insets;
    for (const auto& cell : m_visibleCells)
        if (cell)
            cell->setSeparatorInset(insets);
}

void UITableView::setTableHeaderView(UIView* view)
{
    // A replaced header view leaves the table; setting the same view again just re-adds it. Its
    // frame is set in layoutVisibleRows, at y 0.
    if (m_tableHeaderView && m_tableHeaderView != view)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = view;
    if (view)
        addSubview(view);
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setTableFooterView(UIView* view)
{
    if (m_tableFooterView && m_tableFooterView != view)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = view;
    if (view)
        addSubview(view);
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setBackgroundView(UIView* view)
{
    if (m_backgroundView && m_backgroundView != view)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = view;
    if (view) {
        // Index 0 keeps the background behind every cell. It takes no touches, and
        // layoutVisibleRows makes it follow the visible area.
        insertSubview(view, 0);
        view->setUserInteractionEnabled(false);
    }
    setNeedsLayout();
}

void UITableView::setSectionIndexColor(const QColor& color)
{
    m_sectionIndexColor = color;
    updateIndexBar();
}

void UITableView::setSectionIndexBackgroundColor(const QColor& color)
{
    m_sectionIndexBackgroundColor = color;
    updateIndexBar();
}

// ---- loading ------------------------------------------------------------------------------------

void UITableView::ensureLoaded()
{
    // Every geometry or count query runs a pending reload first, so answers match the current data
    // source.
    if (m_needsReload || !m_loaded)
        reloadData();
}

void UITableView::reloadData()
{
    m_needsReload = false;
    m_loaded = true;
    // A drag in progress is dropped: its shadow is cleared and the reorder state reset, with no
    // call to the data source.
    if (m_reorder.active) {
        if (m_reorder.cell)
            m_reorder.cell->setShadowOpacity(0);
        m_reorder = Reorder();
    }
    // The delete button is forgotten directly here, so tableViewDidEndEditingRowAtIndexPath is not
    // called.
    m_confirmRow = NSIndexPath();
    // Every visible cell goes back to the pool and the selection is emptied before the geometry is
    // rebuilt.
    for (const auto& cell : std::as_const(m_visibleCells))
        if (cell)
            enqueueCell(cell);
    m_visibleCells.clear();
    m_selected.clear();
    // The order matters: updateIndexBar counts rows from the fresh sections, and layoutVisibleRows
    // needs the new row positions.
    rebuildLayout();
    reloadSectionIndexTitles();
    layoutVisibleRows();
}

void UITableView::reloadSectionIndexTitles()
{
    auto* ds = dataSource();
    m_indexTitles = ds ? ds->sectionIndexTitlesForTableView(this) : QStringList();
    updateIndexBar();
}

void UITableView::updateIndexBar()
{
    int64_t rows = 0;
    for (const Section& s : m_sections)
        rows += int64_t(s.rowHeights.size());
    // The index shows only when there are titles and the total row count reaches the minimum
    // display count. It is created on first need and afterwards hidden rather than removed.
    const bool show = !m_indexTitles.isEmpty() && rows >= m_sectionIndexMinimumDisplayRowCount;
    if (show && !m_indexBar) {
        auto* bar = new IndexBar(this);
        addSubview(bar);
        m_indexBar = bar;
    }
    if (m_indexBar) {
        // m_indexBar is only ever assigned an IndexBar, just above.
        auto* bar = static_cast<IndexBar*>(m_indexBar.data());
        bar->titles = m_indexTitles;
        bar->color = m_sectionIndexColor;
        // Without a background colour the strip is transparent.
        bar->setBackgroundColor(m_sectionIndexBackgroundColor.isValid() ? m_sectionIndexBackgroundColor : QColor(0, 0, 0, 0));
        bar->setHidden(!show);
        bar->update();
    }
    layoutHeadersAndIndex();
}

UIView* UITableView::makeHeaderFooter(int64_t section, bool header, double& height)
{
    // Height resolution order: the delegate's answer, then the table's section height when that
    // answer is negative, then the view's own height, then 38 or 28 with a title (grouped or
    // plain), else 18 for grouped and 0 for plain. A plain section with no view, no title and all
    // heights negative gets height 0 and no view.
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    auto* ds = dataSource();
    UIView* view = header ? d.tableViewViewForHeaderInSection(this, section) : d.tableViewViewForFooterInSection(this, section);
    const QString title = ds ? (header ? ds->tableViewTitleForHeaderInSection(this, section)
                                       : ds->tableViewTitleForFooterInSection(this, section))
                             : QString();
    height = header ? d.tableViewHeightForHeaderInSection(this, section) : d.tableViewHeightForFooterInSection(this, section);
    if (height < 0)
        height = header ? m_sectionHeaderHeight : m_sectionFooterHeight;
    if (height < 0) {
        if (view)
            height = view->frameHeight();
        else if (!title.isEmpty())
            height = m_style == UITableViewStyle::Grouped ? 38 : 28;
        else
            height = m_style == UITableViewStyle::Grouped ? (header ? 18 : 18) : 0;
    }
    // A title without a custom view gets a standard header or footer view, but only if there is
    // room for it.
    if (!view && !title.isEmpty() && height > 0) {
        auto* hf = new UITableViewHeaderFooterView(QString(), m_style == UITableViewStyle::Grouped);
        hf->textLabel()->setText(title);
        view = hf;
    }
    return view;
}

void UITableView::rebuildLayout()
{
    // Header and footer views of the old layout leave the table; fresh ones are made for every
    // section below.
    for (Section& s : m_sections) {
        if (s.header)
            s.header->removeFromSuperview();
        if (s.footer)
            s.footer->removeFromSuperview();
    }
    m_sections.clear();
    auto* ds = dataSource();
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    // Sections start below the table header view. m_bodyTop and m_bodyBottom bound the sections,
    // and the table footer view sits at m_bodyBottom.
    double y = m_tableHeaderView ? m_tableHeaderView->frameHeight() : 0;
    m_bodyTop = y;
    // A negative section count counts as none. Without a data source there are no sections, so the
    // row query below never runs without one.
    const int64_t sections = ds ? std::max<int64_t>(0, ds->numberOfSectionsInTableView(this)) : 0;
    m_sections.resize(size_t(sections));
    for (int64_t s = 0; s < sections; ++s) {
        Section& sec = m_sections[size_t(s)];
        // Each section stacks header, rows and footer. With a 44-point table header, a 28-point
        // section header, two 44-point rows and no footer: section top 44, rows at 72 and 116,
        // section height 116, body bottom 160.
        sec.top = y;
        double headerHeight = 0;
        UIView* header = makeHeaderFooter(s, true, headerHeight);
        sec.headerHeight = headerHeight;
        if (header) {
            // Index 0 puts headers and footers behind the cells; layoutHeadersAndIndex later
            // brings headers back to the front.
            insertSubview(header, 0);
            sec.header = header;
        }
        y += headerHeight;
        const int64_t rows = std::max<int64_t>(0, ds->tableViewNumberOfRowsInSection(this, s));
        sec.rowTops.reserve(size_t(rows));
        sec.rowHeights.reserve(size_t(rows));
        for (int64_t r = 0; r < rows; ++r) {
            double h = d.tableViewHeightForRowAtIndexPath(this, NSIndexPath(s, r));
            // A negative row height from the delegate means the table's rowHeight.
            if (h < 0)
                h = m_rowHeight;
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(h);
            y += h;
        }
        double footerHeight = 0;
        UIView* footer = makeHeaderFooter(s, false, footerHeight);
        sec.footerHeight = footerHeight;
        if (footer) {
            insertSubview(footer, 0);
            sec.footer = footer;
        }
        y += footerHeight;
        sec.height = y - sec.top;
    }
    m_bodyBottom = y;
    if (m_tableFooterView)
        y += m_tableFooterView->frameHeight();
    // The content width follows the bounds; layoutSubviews corrects it when the bounds later
    // change width.
    setContentSize(QSizeF(bounds().width(), y));
}

int64_t UITableView::numberOfSections()
{
    ensureLoaded();
    return int64_t(m_sections.size());
}

int64_t UITableView::numberOfRowsInSection(int64_t section)
{
    ensureLoaded();
    if (section < 0 || section >= int64_t(m_sections.size()))
        return 0;
    return int64_t(m_sections[size_t(section)].rowHeights.size());
}

// ---- geometry -----------------------------------------------------------------------------------

QRectF UITableView::rectForSection(int64_t section)
{
    ensureLoaded();
    if (section < 0 || section >= int64_t(m_sections.size()))
        return QRectF();
    const Section& s = m_sections[size_t(section)];
    return QRectF(0, s.top, bounds().width(), s.height);
}

QRectF UITableView::rectForHeaderInSection(int64_t section)
{
    ensureLoaded();
    if (section < 0 || section >= int64_t(m_sections.size()))
        return QRectF();
    const Section& s = m_sections[size_t(section)];
    return QRectF(0, s.top, bounds().width(), s.headerHeight);
}

QRectF UITableView::rectForFooterInSection(int64_t section)
{
    ensureLoaded();
    if (section < 0 || section >= int64_t(m_sections.size()))
        return QRectF();
    const Section& s = m_sections[size_t(section)];
    // The footer occupies the bottom of its section's rect.
    return QRectF(0, s.top + s.height - s.footerHeight, bounds().width(), s.footerHeight);
}

QRectF UITableView::rectForRowAtIndexPath(const NSIndexPath& ip)
{
    ensureLoaded();
    if (ip.section < 0 || ip.section >= int64_t(m_sections.size()))
        return QRectF();
    const Section& s = m_sections[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int64_t(s.rowHeights.size()))
        return QRectF();
    return QRectF(0, s.rowTops[size_t(ip.row)], bounds().width(), s.rowHeights[size_t(ip.row)]);
}

NSIndexPath UITableView::indexPathForRowAtPoint(const QPointF& point)
{
    ensureLoaded();
    // Points left or right of the table hit no row.
    if (point.x() < 0 || point.x() > bounds().width())
        return NSIndexPath();
    for (size_t si = 0; si < m_sections.size(); ++si) {
        const Section& s = m_sections[si];
        if (point.y() < s.top || point.y() >= s.top + s.height)
            continue;
        // rowTops ascend, so upper_bound finds the first row starting below the point, and the one
        // before it is the candidate. With tops {72, 116} and heights 44, y = 100 gives index 1,
        // then row 0, and 100 < 116 confirms it. Points in a header (before the first row) or in a
        // footer (past the last row) return an invalid path.
        auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), point.y());
        if (it == s.rowTops.begin())
            return NSIndexPath();
        const size_t r = size_t(std::distance(s.rowTops.begin(), it)) - 1;
        if (point.y() < s.rowTops[r] + s.rowHeights[r])
            return NSIndexPath(int64_t(si), int64_t(r));
        return NSIndexPath();
    }
    return NSIndexPath();
}

QList<NSIndexPath> UITableView::indexPathsForRowsInRect(const QRectF& rect)
{
    ensureLoaded();
    QList<NSIndexPath> list;
    for (size_t si = 0; si < m_sections.size(); ++si) {
        const Section& s = m_sections[si];
        if (s.top > rect.bottom() || s.top + s.height < rect.top())
            continue;
        auto first = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), rect.top());
        // Starts at the row that contains the rect's top. Rows that only touch the rect's top or
        // bottom edge are not included.
        size_t r = first == s.rowTops.begin() ? 0 : size_t(std::distance(s.rowTops.begin(), first)) - 1;
        for (; r < s.rowTops.size() && s.rowTops[r] < rect.bottom(); ++r)
            if (s.rowTops[r] + s.rowHeights[r] > rect.top())
                list.append(NSIndexPath(int64_t(si), int64_t(r)));
    }
    return list;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& ip, UITableViewScrollPosition position, bool animated)
{
    QRectF rect = rectForRowAtIndexPath(ip);
    // A row that does not exist falls back to its section's header rect, so an empty section can
    // still be scrolled to; an unknown section does nothing.
    if (rect.isNull()) {
        rect = rectForHeaderInSection(ip.section);
        if (rect.isNull())
            return;
    }
    const double visibleHeight = bounds().height() - contentInset().top - contentInset().bottom;
    // Rows at the top sit below their floating section header.
    const double header = m_style == UITableViewStyle::Plain && ip.section >= 0 && ip.section < int64_t(m_sections.size())
        ? m_sections[size_t(ip.section)].headerHeight
        : 0;
    double y = contentOffset().y();
    switch (position) {
    case UITableViewScrollPosition::Top:
        // Top with a row at 300, a 28-point floating header and no inset gives an offset of 300 -
        // 28 = 272.
        y = rect.top() - header - contentInset().top;
        break;
    case UITableViewScrollPosition::Middle:
        y = rect.center().y() - visibleHeight / 2 - contentInset().top;
        break;
    case UITableViewScrollPosition::Bottom:
        y = rect.bottom() - visibleHeight - contentInset().top;
        break;
    // None scrolls only when the row is not fully in view, and then by the least amount that shows
    // it at the nearer edge.
    case UITableViewScrollPosition::None: {
        const double top = contentOffset().y() + contentInset().top + header;
        const double bottom = contentOffset().y() + contentInset().top + visibleHeight;
        if (rect.top() < top)
            y = rect.top() - header - contentInset().top;
        else if (rect.bottom() > bottom)
            y = rect.bottom() - visibleHeight - contentInset().top;
        break;
    }
    }
    // The target is clamped to the scrollable range, so rows near either end settle as close as
    // the content allows.
    y = std::clamp(y, minimumContentOffset().y(), maximumContentOffset().y());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

// ---- cells --------------------------------------------------------------------------------------

void UITableView::registerClassForCellReuseIdentifier(std::function<UITableViewCell*()> factory, const QString& identifier)
{
    // A null factory removes the registration for that identifier.
    if (factory)
        m_factories.insert(identifier, std::move(factory));
    else
        m_factories.remove(identifier);
}

UITableViewCell* UITableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    // Pops pooled cells under the identifier until it finds one still alive, dropping entries
    // whose cell was destroyed. Only a pooled cell gets prepareForReuse; a factory-made one is
    // returned as built, and with neither the result is null.
    while (true) {
        auto it = m_reusePool.find(identifier);
        if (it == m_reusePool.end())
            break;
        QPointer<UITableViewCell> cell = *it;
        m_reusePool.erase(it);
        if (cell) {
            cell->prepareForReuse();
            return cell.data();
        }
    }
    auto factory = m_factories.constFind(identifier);
    if (factory != m_factories.constEnd()) {
        UITableViewCell* cell = (*factory)();
        return cell;
    }
    return nullptr;
}

UITableViewCell* UITableView::dequeueReusableCellWithIdentifierForIndexPath(const QString& identifier, const NSIndexPath& indexPath)
{
    Q_UNUSED(indexPath);
    UITableViewCell* cell = dequeueReusableCellWithIdentifier(identifier);
    // This form never returns null: without a pooled or registered cell it builds a Default-style
    // cell that carries the identifier.
    if (!cell)
        cell = new UITableViewCell(UITableViewCellStyle::Default, identifier);
    return cell;
}

void UITableView::enqueueCell(UITableViewCell* cell)
{
    if (!cell)
        return;
    // A pooled cell is hidden and unhighlighted with its animations stopped. It stays a subview
    // until dequeued again.
    cell->removeAllAnimations();
    cell->setHidden(true);
    if (cell->isHighlighted())
        cell->setHighlighted(false, false);
    // A cell without an identifier can never be dequeued, so it leaves the table instead of
    // waiting in the pool.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->removeFromSuperview();
        return;
    }
    m_reusePool.insert(cell->reuseIdentifier(), cell);
}

UITableViewCell* UITableView::requestCell(const NSIndexPath& ip)
{
    auto* ds = dataSource();
    UITableViewCell* cell = ds ? ds->tableViewCellForRowAtIndexPath(this, ip) : nullptr;
    // A data source that returns no cell gets a warning and a blank cell, so layout can carry on.
    if (!cell) {
        qWarning() << "UITableView: the data source gave no cell for row" << ip.row << "of section" << ip.section;
        cell = new UITableViewCell();
    }
    // A cell handed back out of the queue leaves it.
    for (auto it = m_reusePool.begin(); it != m_reusePool.end();) {
        // The pool must not keep a cell that is now showing, or a later dequeue could give the
        // same cell to two rows; dead entries are pruned in the same pass.
        if (it->data() == cell || it->isNull())
            it = m_reusePool.erase(it);
        else
            ++it;
    }
    // New cells go to index 0, beneath the headers and the index bar.
    if (cell->superview() != this)
        insertSubview(cell, 0);
    cell->setTableView(this);
    cell->setHidden(false);
    return cell;
}

void UITableView::configureCell(UITableViewCell* cell, const NSIndexPath& ip)
{
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    auto* ds = dataSource();
    // A row the data source won't edit gets the None style, no indent and no delegate query.
    const bool canEdit = ds && ds->tableViewCanEditRowAtIndexPath(this, ip);
    const auto style = canEdit ? d.tableViewEditingStyleForRowAtIndexPath(this, ip) : UITableViewCellEditingStyle::None;
    cell->setEditingStyleForTable(style, canEdit && d.tableViewShouldIndentWhileEditingRowAtIndexPath(this, ip));
    cell->setShowsReorderControl(ds && ds->tableViewCanMoveRowAtIndexPath(this, ip));
    cell->setEditing(m_editing, false);
    cell->setSeparatorForTable(m_separatorStyle, m_separatorColor);
    cell->setSeparatorInset(m_separatorInset);
    // Selection comes from m_selected, so a selected row scrolled back into view shows as
    // selected.
    cell->setSelected(isSelected(ip), false);
    // A row whose delete button was open when it scrolled off reopens the button, without
    // animation, when it returns.
    if (m_confirmRow == ip && !cell->showingDeleteConfirmation())
        cell->setDeleteConfirmation(true, d.tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(this, ip), false);
}

UITableViewCell* UITableView::cellForRowAtIndexPath(const NSIndexPath& ip) const
{
    // Only rows on screen have cells; this neither loads the data nor creates a cell.
    auto it = m_visibleCells.constFind(ip);
    return it == m_visibleCells.constEnd() ? nullptr : it->data();
}

QList<UITableViewCell*> UITableView::visibleCells() const
{
    QList<UITableViewCell*> list;
    for (const NSIndexPath& ip : indexPathsForVisibleRows())
        if (auto* cell = cellForRowAtIndexPath(ip))
            list.append(cell);
    return list;
}

QList<NSIndexPath> UITableView::indexPathsForVisibleRows() const
{
    QList<NSIndexPath> list;
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it)
        if (it.value())
            list.append(it.key());
    // The hash has no order, so the paths are sorted by NSIndexPath order.
    std::sort(list.begin(), list.end());
    return list;
}

NSIndexPath UITableView::indexPathForCell(const UITableViewCell* cell) const
{
    // A linear scan of the visible cells; a cell off screen or in the pool gives an invalid path.
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it)
        if (it.value() == cell)
            return it.key();
    return NSIndexPath();
}

UIView* UITableView::headerViewForSection(int64_t section) const
{
    // Unlike the rect queries, this does not run a pending reload first.
    if (section < 0 || section >= int64_t(m_sections.size()))
        return nullptr;
    return m_sections[size_t(section)].header.data();
}

UIView* UITableView::footerViewForSection(int64_t section) const
{
    if (section < 0 || section >= int64_t(m_sections.size()))
        return nullptr;
    return m_sections[size_t(section)].footer.data();
}

// ---- layout -------------------------------------------------------------------------------------

void UITableView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    // A pending reload does the whole job, since reloadData ends by laying out the visible rows.
    if (m_needsReload || !m_loaded) {
        reloadData();
        return;
    }
    // The content width follows a width change of more than half a point.
    if (std::abs(contentSize().width() - bounds().width()) > 0.5)
        setContentSize(QSizeF(bounds().width(), contentSize().height()));
    layoutVisibleRows();
}

void UITableView::contentOffsetDidChange()
{
    // Dragging the table closes an open delete button.
    if (m_confirmRow.isValid() && isDragging())
        hideDeleteConfirmation(true);
    if (m_loaded && !m_needsReload)
        layoutVisibleRows();
}

void UITableView::layoutVisibleRows()
{
    // Stops nested runs, such as when a call below changes the content offset and
    // contentOffsetDidChange calls back in.
    if (m_inLayout)
        return;
    m_inLayout = true;
    // The visible rect is the content offset plus the bounds size; insets are not subtracted.
    const QRectF visible(contentOffset(), bounds().size());
    const QList<NSIndexPath> needed = indexPathsForRowsInRect(visible);
    const std::set<NSIndexPath> neededSet(needed.begin(), needed.end());
    // Rows that left the screen give their cells back (the dragged row stays).
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        // The row being dragged keeps its cell even when its row scrolls out of the rect, so the
        // drag goes on.
        const bool dragged = m_reorder.active && it.value() == m_reorder.cell;
        if (!it.value() || (!neededSet.count(it.key()) && !dragged)) {
            if (it.value())
                enqueueCell(it.value());
            it = m_visibleCells.erase(it);
        } else {
            ++it;
        }
    }
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    for (const NSIndexPath& ip : needed) {
        UITableViewCell* cell = cellForRowAtIndexPath(ip);
        const bool fresh = !cell;
        if (fresh) {
            cell = requestCell(ip);
            m_visibleCells.insert(ip, cell);
            configureCell(cell, ip);
        }
        // The dragged cell is placed by reorderMoved, not here. An existing cell that is still
        // animating (after a batch update or a reorder step) keeps its animation; a new cell is
        // placed at once.
        if (!(m_reorder.active && cell == m_reorder.cell)) {
            const QRectF target = rectForRowAtIndexPath(ip);
            if (fresh || !cell->hasRunningAnimations())
                UIView::performWithoutAnimation([&] { cell->setFrame(target); });
        }
        if (fresh) {
            // The cell is laid out before tableViewWillDisplayCellForRowAtIndexPath, which is
            // called only the first time a cell appears for the row.
            cell->layoutIfNeeded();
            d.tableViewWillDisplayCellForRowAtIndexPath(this, cell, ip);
        }
    }
    if (m_backgroundView)
        UIView::performWithoutAnimation([&] { m_backgroundView->setFrame(QRectF(contentOffset(), bounds().size())); });
    // The table header sits at the content's top; the table footer sits right below the last
    // section.
    if (m_tableHeaderView)
        UIView::performWithoutAnimation([&] {
            m_tableHeaderView->setFrame(QRectF(0, 0, bounds().width(), m_tableHeaderView->frameHeight()));
        });
    if (m_tableFooterView)
        UIView::performWithoutAnimation([&] {
            m_tableFooterView->setFrame(QRectF(0, m_bodyBottom, bounds().width(), m_tableFooterView->frameHeight()));
        });
    layoutHeadersAndIndex();
    if (m_reorder.active && m_reorder.cell)
        bringSubviewToFront(m_reorder.cell);
    m_inLayout = false;
}

void UITableView::layoutHeadersAndIndex()
{
    const QRectF visible(contentOffset(), bounds().size());
    const double pinTop = contentOffset().y() + contentInset().top;
    for (const Section& s : m_sections) {
        // With a plain table at offset 200, no inset, a section from 100 with a 28-point header
        // and a footer top at 500, y = min(200, 472) = 200 and the header stays pinned. At offset
        // 480, y = 472, so the next section pushes it up.
        const double footerTop = s.top + s.height - s.footerHeight;
        if (s.header) {
            double y = s.top;
            // Plain tables keep the header of the section at the top in view.
            if (m_style == UITableViewStyle::Plain)
                y = std::max(s.top, std::min(pinTop, footerTop - s.headerHeight));
            const QRectF r(0, y, bounds().width(), s.headerHeight);
            UIView::performWithoutAnimation([&] { s.header->setFrame(r); });
            // A header out of view or with no height is hidden. Bringing it to the front keeps
            // rows scrolling under it.
            s.header->setHidden(!r.intersects(visible) || s.headerHeight <= 0);
            bringSubviewToFront(s.header);
        }
        if (s.footer) {
            const QRectF r(0, footerTop, bounds().width(), s.footerHeight);
            UIView::performWithoutAnimation([&] { s.footer->setFrame(r); });
            s.footer->setHidden(!r.intersects(visible) || s.footerHeight <= 0);
        }
    }
    if (m_indexBar && !m_indexBar->isHidden()) {
        // The index covers the visible height inside the insets at the right edge, moving with
        // both scroll directions.
        const double top = contentOffset().y() + contentInset().top;
        const double height = std::max(0.0, bounds().height() - contentInset().top - contentInset().bottom);
        UIView::performWithoutAnimation([&] {
            m_indexBar->setFrame(QRectF(contentOffset().x() + bounds().width() - kIndexWidth, top, kIndexWidth, height));
        });
        bringSubviewToFront(m_indexBar);
    }
}

void UITableView::sectionIndexSelected(int index)
{
    if (index < 0 || index >= m_indexTitles.size())
        return;
    auto* ds = dataSource();
    // The data source maps the title to a section. Without one, the title's position is used; a
    // section out of range is ignored.
    const int64_t section = ds ? ds->tableViewSectionForSectionIndexTitleAtIndex(this, m_indexTitles[index], index) : index;
    if (section < 0 || section >= numberOfSections())
        return;
    // Jumps without animation, with the section's first row under its header; an empty section
    // falls back to its header rect in scrollToRowAtIndexPath.
    scrollToRowAtIndexPath(NSIndexPath(section, 0), UITableViewScrollPosition::Top, false);
}

// ---- selection ----------------------------------------------------------------------------------

bool UITableView::isSelected(const NSIndexPath& ip) const
{
    return m_selected.contains(ip);
}

bool UITableView::selectionAllowed() const
{
    // Editing mode has its own flags for single and multiple selection.
    return m_editing ? m_allowsSelectionDuringEditing : m_allowsSelection;
}

bool UITableView::multipleSelection() const
{
    return m_editing ? m_allowsMultipleSelectionDuringEditing : m_allowsMultipleSelection;
}

NSIndexPath UITableView::indexPathForSelectedRow() const
{
    if (m_selected.isEmpty())
        return NSIndexPath();
    // Returns the lowest selected index path, not the one selected first.
    QList<NSIndexPath> sorted = m_selected;
    std::sort(sorted.begin(), sorted.end());
    return sorted.first();
}

QList<NSIndexPath> UITableView::indexPathsForSelectedRows() const
{
    QList<NSIndexPath> sorted = m_selected;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void UITableView::selectRowAtIndexPath(const NSIndexPath& ip, bool animated, UITableViewScrollPosition position)
{
    // Selection from code calls no delegate hooks and ignores rows that do not exist.
    if (!ip.isValid() || rectForRowAtIndexPath(ip).isNull())
        return;
    if (!multipleSelection()) {
        // Iterates over a copy, because deselecting removes entries from m_selected.
        for (const NSIndexPath& other : QList<NSIndexPath>(m_selected))
            if (other != ip)
                deselectRowAtIndexPath(other, animated);
    }
    if (!m_selected.contains(ip))
        m_selected.append(ip);
    if (auto* cell = cellForRowAtIndexPath(ip))
        cell->setSelected(true, animated);
    if (position != UITableViewScrollPosition::None)
        scrollToRowAtIndexPath(ip, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& ip, bool animated)
{
    // Deselecting a row that is not selected only resets its visible cell, if any.
    m_selected.removeAll(ip);
    if (auto* cell = cellForRowAtIndexPath(ip))
        cell->setSelected(false, animated);
}

void UITableView::userTappedRow(const NSIndexPath& tapped)
{
    // Every delegate call below could destroy the table, so self is checked after each one before
    // members are touched.
    QPointer<UITableView> self(this);
    UITableViewDelegate* d = delegate();
    UITableViewDelegate& dd = d ? *d : defaultDelegate();
    // With multiple selection, tapping a selected row deselects it.
    // tableViewWillDeselectRowAtIndexPath may redirect that to another row, or cancel it with an
    // invalid path.
    if (multipleSelection() && isSelected(tapped)) {
        const NSIndexPath target = dd.tableViewWillDeselectRowAtIndexPath(this, tapped);
        if (!self || !target.isValid())
            return;
        deselectRowAtIndexPath(target, false);
        dd.tableViewDidDeselectRowAtIndexPath(this, target);
        return;
    }
    const NSIndexPath target = dd.tableViewWillSelectRowAtIndexPath(this, tapped);
    // The delegate may redirect the selection, or cancel it with an invalid path; a redirect to a
    // row that does not exist is dropped.
    if (!self || !target.isValid() || rectForRowAtIndexPath(target).isNull())
        return;
    if (!multipleSelection()) {
        for (const NSIndexPath& other : QList<NSIndexPath>(m_selected)) {
            if (other == target)
                continue;
            // Each other selected row is asked first; a row whose answer is invalid stays selected
            // next to the new one.
            const NSIndexPath deselect = dd.tableViewWillDeselectRowAtIndexPath(this, other);
            if (!self)
                return;
            if (!deselect.isValid())
                continue;
            deselectRowAtIndexPath(deselect, false);
            dd.tableViewDidDeselectRowAtIndexPath(this, deselect);
            if (!self)
                return;
        }
    }
    if (!m_selected.contains(target))
        m_selected.append(target);
    if (auto* cell = cellForRowAtIndexPath(target))
        cell->setSelected(true, false);
    dd.tableViewDidSelectRowAtIndexPath(this, target);
}

void UITableView::touchesBegan(const UITouch& touch)
{
    m_touchRow = NSIndexPath();
    m_touchSwallowed = false;
    // m_touchSwallowed stops touchesEnded from selecting anything with this touch.
    if (m_confirmRow.isValid()) {
        // A touch anywhere else closes the delete button and does nothing more.
        hideDeleteConfirmation(true);
        m_touchSwallowed = true;
        return;
    }
    // A row is highlighted only when selection is allowed in the current mode and the delegate
    // agrees.
    if (!selectionAllowed())
        return;
    const NSIndexPath ip = indexPathForRowAtPoint(touch.locationInView(this));
    if (!ip.isValid())
        return;
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    if (!d.tableViewShouldHighlightRowAtIndexPath(this, ip))
        return;
    m_touchRow = ip;
    m_touchStart = touch.locationInView(this);
    if (auto* cell = cellForRowAtIndexPath(ip))
        cell->setHighlighted(true, false);
    d.tableViewDidHighlightRowAtIndexPath(this, ip);
}

void UITableView::touchesMoved(const UITouch& touch)
{
    // A finger that wanders off is not tapping the row.
    if (!m_touchRow.isValid() || QLineF(m_touchStart, touch.locationInView(this)).length() <= kTapSlop)
        return;
    // The row is forgotten, so lifting the finger later selects nothing.
    const NSIndexPath row = m_touchRow;
    m_touchRow = NSIndexPath();
    if (auto* cell = cellForRowAtIndexPath(row))
        cell->setHighlighted(false, false);
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    d.tableViewDidUnhighlightRowAtIndexPath(this, row);
}

void UITableView::touchesEnded(const UITouch& touch)
{
    const NSIndexPath row = m_touchRow;
    m_touchRow = NSIndexPath();
    // Nothing is selected after a swallowed touch, or a touch that never highlighted a row.
    if (m_touchSwallowed || !row.isValid())
        return;
    QPointer<UITableView> self(this);
    if (auto* cell = cellForRowAtIndexPath(row))
        cell->setHighlighted(false, false);
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    d.tableViewDidUnhighlightRowAtIndexPath(this, row);
    if (!self)
        return;
    // Selection needs the finger to lift inside the row it went down on.
    if (indexPathForRowAtPoint(touch.locationInView(this)) == row)
        userTappedRow(row);
}

void UITableView::touchesCancelled(const UITouch& touch)
{
    Q_UNUSED(touch);
    const NSIndexPath row = m_touchRow;
    m_touchRow = NSIndexPath();
    // A cancelled touch only removes the highlight; no selection follows.
    if (!row.isValid())
        return;
    if (auto* cell = cellForRowAtIndexPath(row))
        cell->setHighlighted(false, false);
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    d.tableViewDidUnhighlightRowAtIndexPath(this, row);
}

// ---- editing ------------------------------------------------------------------------------------

void UITableView::setEditing(bool editing, bool animated)
{
    if (editing == m_editing)
        return;
    // Entering or leaving editing closes any delete button and clears the selection without
    // calling the delegate, then reconfigures the visible cells for the new mode.
    hideDeleteConfirmation(animated);
    m_editing = editing;
    for (const NSIndexPath& ip : QList<NSIndexPath>(m_selected))
        deselectRowAtIndexPath(ip, false);
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it) {
        if (!it.value())
            continue;
        configureCell(it.value(), it.key());
        it.value()->setEditing(editing, animated);
    }
}

bool UITableView::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    if (recognizer == m_swipeDelete.get()) {
        // Swipe-to-delete needs the feature on, no editing mode, no drag, and a start on an
        // editable row whose editing style is Delete; any other recognizer goes to the scroll
        // view.
        if (!allowsSwipeToDelete() || m_editing || m_reorder.active)
            return false;
        const NSIndexPath ip = indexPathForRowAtPoint(recognizer->locationInView(this));
        auto* ds = dataSource();
        if (!ip.isValid() || !ds || !ds->tableViewCanEditRowAtIndexPath(this, ip))
            return false;
        UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
        return d.tableViewEditingStyleForRowAtIndexPath(this, ip) == UITableViewCellEditingStyle::Delete;
    }
    return UIScrollView::gestureRecognizerShouldBegin(recognizer);
}

void UITableView::swiped(UIGestureRecognizer* recognizer)
{
    if (recognizer->state() != UIGestureRecognizerState::Ended)
        return;
    // Acts only once the swipe has ended; swiping the row whose button is already open does
    // nothing.
    const NSIndexPath ip = indexPathForRowAtPoint(recognizer->locationInView(this));
    if (ip.isValid() && ip != m_confirmRow)
        showDeleteConfirmation(ip);
}

void UITableView::showDeleteConfirmation(const NSIndexPath& ip)
{
    // Only one delete button is open at a time; opening another first closes the current one.
    if (m_confirmRow.isValid())
        hideDeleteConfirmation(true);
    QPointer<UITableView> self(this);
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    m_confirmRow = ip;
    d.tableViewWillBeginEditingRowAtIndexPath(this, ip);
    if (!self)
        return;
    // A row off screen gets its button from configureCell when it scrolls into view.
    if (auto* cell = cellForRowAtIndexPath(ip))
        cell->setDeleteConfirmation(true, d.tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(this, ip), true);
}

void UITableView::hideDeleteConfirmation(bool animated)
{
    if (!m_confirmRow.isValid())
        return;
    const NSIndexPath ip = m_confirmRow;
    // The row is cleared before any callback, so a reentrant call sees no open button.
    m_confirmRow = NSIndexPath();
    if (auto* cell = cellForRowAtIndexPath(ip))
        cell->setDeleteConfirmation(false, QString(), animated);
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    d.tableViewDidEndEditingRowAtIndexPath(this, ip);
}

void UITableView::editingControlTapped(UITableViewCell* cell)
{
    const NSIndexPath ip = indexPathForCell(cell);
    if (!ip.isValid() || !m_editing)
        return;
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    const auto style = d.tableViewEditingStyleForRowAtIndexPath(this, ip);
    // In editing mode the delete control toggles the confirmation button, while the insert control
    // commits at once.
    if (style == UITableViewCellEditingStyle::Delete) {
        if (m_confirmRow == ip)
            hideDeleteConfirmation(true);
        else
            showDeleteConfirmation(ip);
    } else if (style == UITableViewCellEditingStyle::Insert) {
        if (auto* ds = dataSource())
            ds->tableViewCommitEditingStyleForRowAtIndexPath(this, UITableViewCellEditingStyle::Insert, ip);
    }
}

void UITableView::deleteConfirmationTapped(UITableViewCell* cell)
{
    const NSIndexPath ip = indexPathForCell(cell);
    if (!ip.isValid())
        return;
    QPointer<UITableView> self(this);
    QPointer<UITableViewCell> guard(cell);
    // The data source normally deletes the row through deleteRowsAtIndexPaths, whose batch closes
    // the button and reports the end of editing.
    if (auto* ds = dataSource())
        ds->tableViewCommitEditingStyleForRowAtIndexPath(this, UITableViewCellEditingStyle::Delete, ip);
    if (!self)
        return;
    // The row may have gone; a row the data source kept closes its button.
    if (m_confirmRow.isValid()) {
        const NSIndexPath row = m_confirmRow;
        m_confirmRow = NSIndexPath();
        // The button is closed on the cell only if the cell still shows a row.
        if (guard && indexPathForCell(guard).isValid())
            guard->setDeleteConfirmation(false, QString(), true);
        UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
        d.tableViewDidEndEditingRowAtIndexPath(this, row);
    }
}

void UITableView::accessoryButtonTapped(UITableViewCell* cell)
{
    const NSIndexPath ip = indexPathForCell(cell);
    if (!ip.isValid())
        return;
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    d.tableViewAccessoryButtonTappedForRowWithIndexPath(this, ip);
}

// ---- reordering ---------------------------------------------------------------------------------

std::vector<double> UITableView::reorderArrangementCenters(int64_t section, int64_t draggedRow, int64_t slot) const
{
    // Centres of the other rows (in data order) when the dragged row sits at `slot`.
    const Section& s = m_sections[size_t(section)];
    // For rows of 40, 50 and 60 points starting at 0, with row 0 dragged and sitting at slot 1:
    // row 1 is centred at 25, the 40-point gap follows, and row 2 is centred at 90 + 30 = 120,
    // giving {25, 120}.
    std::vector<double> centers;
    double y = s.top + s.headerHeight;
    const double draggedHeight = s.rowHeights[size_t(draggedRow)];
    int64_t position = 0;
    for (int64_t r = 0; r < int64_t(s.rowHeights.size()); ++r) {
        if (r == draggedRow)
            continue;
        if (position == slot)
            y += draggedHeight;
        centers.push_back(y + s.rowHeights[size_t(r)] / 2);
        y += s.rowHeights[size_t(r)];
        ++position;
    }
    return centers;
}

void UITableView::reorderBegan(UITableViewCell* cell, const UITouch& touch)
{
    const NSIndexPath ip = indexPathForCell(cell);
    // A drag starts only in editing mode, on a cell showing a row, and only when no other drag is
    // active.
    if (!m_editing || !ip.isValid() || m_reorder.active)
        return;
    hideDeleteConfirmation(false);
    m_reorder.active = true;
    m_reorder.from = ip;
    m_reorder.current = ip;
    m_reorder.cell = cell;
    // The offset from the cell centre keeps the cell from jumping under the finger; the shadow
    // marks the cell as lifted.
    m_reorder.grabOffset = touch.locationInView(this).y() - cell->frame().center().y();
    bringSubviewToFront(cell);
    cell->setShadowOpacity(0.3);
    cell->setShadowRadius(4);
    cell->setShadowOffset(QPointF(0, 2));
}

void UITableView::reorderMoved(const UITouch& touch)
{
    if (!m_reorder.active || !m_reorder.cell)
        return;
    const int64_t section = m_reorder.from.section;
    const Section& s = m_sections[size_t(section)];
    const double h = s.rowHeights[size_t(m_reorder.from.row)];
    const double first = s.top + s.headerHeight;
    const double last = s.top + s.height - s.footerHeight;
    // The cell centre stays between the section's first and last row positions, so it never covers
    // the header or footer.
    const double y = std::clamp(touch.locationInView(this).y() - m_reorder.grabOffset, first + h / 2, last - h / 2);
    UIView::performWithoutAnimation([&] {
        m_reorder.cell->setCenter(QPointF(m_reorder.cell->center().x(), y));
    });
    // The row goes past every other row whose centre it crosses, one step at a time.
    for (int guard = 0; guard < 10000; ++guard) {
        const std::vector<double> centers = reorderArrangementCenters(section, m_reorder.from.row, m_reorder.current.row);
        // The proposed slot is how many other rows have their centre above the cell. Starting from
        // row 0 with rows of 40, 50 and 60, the other centres are 65 and 120, so y = 70 proposes
        // slot 1.
        const int64_t proposed = std::count_if(centers.begin(), centers.end(), [y](double c) { return c < y; });
        if (proposed == m_reorder.current.row)
            break;
        const int64_t before = m_reorder.current.row;
        // Moving one slot per step lets the delegate judge each position. The loop stops when the
        // delegate refuses a step or the step limit is reached.
        reorderStepTo(proposed > before ? before + 1 : before - 1);
        if (!m_reorder.active || m_reorder.current.row == before)
            break;
    }
}

void UITableView::reorderStepTo(int64_t row)
{
    UITableViewDelegate& d = delegate() ? *delegate() : defaultDelegate();
    QPointer<UITableView> self(this);
    const NSIndexPath proposed(m_reorder.from.section, row);
    // The delegate may send the row somewhere other than the proposed place; an invalid answer or
    // one in another section is refused.
    NSIndexPath target = d.tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(this, m_reorder.from, proposed);
    if (!self || !m_reorder.active)
        return;
    // Moves stay inside their section.
    if (!target.isValid() || target.section != m_reorder.from.section)
        return;
    // The target row is clamped to the section's rows, so a delegate answer past either end lands
    // on the first or last row.
    target.row = std::clamp<int64_t>(target.row, 0, int64_t(m_sections[size_t(target.section)].rowHeights.size()) - 1);
    if (target.row == m_reorder.current.row)
        return;
    m_reorder.current = target;
    // The other rows slide to their places around the gap.
    const Section& s = m_sections[size_t(target.section)];
    const double width = bounds().width();
    double y = s.top + s.headerHeight;
    int64_t position = 0;
    // Slides the other visible rows into the arrangement that leaves a gap of the dragged row's
    // height at the target slot.
    UIView::animateWithDuration(kReorderDuration, [&] {
        for (int64_t r = 0; r < int64_t(s.rowHeights.size()); ++r) {
            if (r == m_reorder.from.row)
                continue;
            if (position == target.row)
                y += s.rowHeights[size_t(m_reorder.from.row)];
            if (auto* cell = cellForRowAtIndexPath(NSIndexPath(target.section, r)))
                cell->setFrame(QRectF(0, y, width, s.rowHeights[size_t(r)]));
            y += s.rowHeights[size_t(r)];
            ++position;
        }
    });
}

void UITableView::reorderEnded(const UITouch& touch)
{
    if (!m_reorder.active)
        return;
    // The last position is applied first. The reorder state is then reset before the data source
    // hears of the move, so callbacks see no drag in progress.
    reorderMoved(touch);
    const Reorder r = m_reorder;
    m_reorder = Reorder();
    if (r.cell)
        r.cell->setShadowOpacity(0);
    if (r.current != r.from) {
        QPointer<UITableView> self(this);
        if (auto* ds = dataSource())
            ds->tableViewMoveRowAtIndexPathToIndexPath(this, r.from, r.current);
        if (!self)
            return;
        // The visible cells and the selection follow the move.
        auto shift = [&](NSIndexPath ip) {
            if (ip.section != r.from.section)
                return ip;
            if (ip.row == r.from.row)
                return r.current;
            if (r.from.row < r.current.row && ip.row > r.from.row && ip.row <= r.current.row)
                ip.row -= 1;
            else if (r.current.row < r.from.row && ip.row >= r.current.row && ip.row < r.from.row)
                ip.row += 1;
            return ip;
        };
        QHash<NSIndexPath, QPointer<UITableViewCell>> cells;
        for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it)
            cells.insert(shift(it.key()), it.value());
        m_visibleCells = cells;
        for (NSIndexPath& ip : m_selected)
            ip = shift(ip);
        const QPointF offset = contentOffset();
        // The geometry is rebuilt for the new order, because rows may differ in height, and the
        // offset is kept inside the new content.
        rebuildLayout();
        setContentOffset(clampedOffsetFor(offset));
    }
    // Every row settles into its slot.
    const QRectF target = rectForRowAtIndexPath(r.current);
    UIView::animateWithDuration(kReorderDuration, [&] {
        for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it)
            if (it.value())
                it.value()->setFrame(rectForRowAtIndexPath(it.key()));
        if (r.cell)
            r.cell->setFrame(target);
    });
    // Cells settle into their new frames, then any row that came into view gets a cell.
    layoutVisibleRows();
}

void UITableView::reorderCancelled()
{
    if (!m_reorder.active)
        return;
    const Reorder r = m_reorder;
    m_reorder = Reorder();
    if (r.cell)
        r.cell->setShadowOpacity(0);
    // No data source call is made. m_visibleCells was never remapped, so every row animates back
    // to where it started.
    UIView::animateWithDuration(kReorderDuration, [&] {
        for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it)
            if (it.value())
                it.value()->setFrame(rectForRowAtIndexPath(it.key()));
    });
}

// ---- updates ------------------------------------------------------------------------------------

void UITableView::beginUpdates()
{
    // beginUpdates and endUpdates nest; changes gather in m_batch until the outermost endUpdates.
    ++m_updateDepth;
}

void UITableView::endUpdates()
{
    // An endUpdates without a matching beginUpdates is ignored.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    // The batch is taken out and reset before it is applied, so changes made from callbacks during
    // the update start a new batch.
    Batch batch = std::move(m_batch);
    m_batch = Batch();
    if (!batch.empty())
        applyBatch(batch);
}

void UITableView::insertRowsAtIndexPaths(const QList<NSIndexPath>& indexPaths, UITableViewRowAnimation animation)
{
    // Each call wraps itself, so outside beginUpdates it applies at once; inside, it adds to the
    // batch, and the last call's animation wins.
    beginUpdates();
    m_batch.insertedRows += indexPaths;
    m_batch.animation = animation;
    endUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const QList<NSIndexPath>& indexPaths, UITableViewRowAnimation animation)
{
    beginUpdates();
    m_batch.deletedRows += indexPaths;
    m_batch.animation = animation;
    endUpdates();
}

void UITableView::insertSections(const QList<int64_t>& sections, UITableViewRowAnimation animation)
{
    beginUpdates();
    m_batch.insertedSections += sections;
    m_batch.animation = animation;
    endUpdates();
}

void UITableView::deleteSections(const QList<int64_t>& sections, UITableViewRowAnimation animation)
{
    beginUpdates();
    m_batch.deletedSections += sections;
    m_batch.animation = animation;
    endUpdates();
}

void UITableView::moveRowAtIndexPathToIndexPath(const NSIndexPath& from, const NSIndexPath& to)
{
    beginUpdates();
    m_batch.moves.append({from, to});
    m_batch.animation = UITableViewRowAnimation::Automatic;
    endUpdates();
}

void UITableView::reloadRowsAtIndexPaths(const QList<NSIndexPath>& indexPaths, UITableViewRowAnimation animation)
{
    Q_UNUSED(animation);
    // Only visible cells of the rows go back to the pool; the whole geometry is rebuilt and
    // layoutVisibleRows asks the data source for fresh cells. The animation argument has no
    // effect.
    ensureLoaded();
    for (const NSIndexPath& ip : indexPaths) {
        auto it = m_visibleCells.find(ip);
        if (it == m_visibleCells.end())
            continue;
        if (it.value())
            enqueueCell(it.value());
        m_visibleCells.erase(it);
    }
    const QPointF offset = contentOffset();
    rebuildLayout();
    setContentOffset(clampedOffsetFor(offset));
    layoutVisibleRows();
}

void UITableView::reloadSections(const QList<int64_t>& sections, UITableViewRowAnimation animation)
{
    // Only the visible rows of those sections are collected, but the full rebuild inside
    // reloadRowsAtIndexPaths also rebuilds their headers and footers.
    QList<NSIndexPath> rows;
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it)
        if (sections.contains(it.key().section))
            rows.append(it.key());
    reloadRowsAtIndexPaths(rows, animation);
}

QPointF UITableView::clampedOffsetFor(const QPointF& offset) const
{
    // After the content shrank, the view stays inside it (or at its top edge).
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    // Clamping keeps a shrunk table from showing empty space past its end.
    return QPointF(std::clamp(offset.x(), lo.x(), hi.x()), std::clamp(offset.y(), lo.y(), hi.y()));
}

void UITableView::applyBatch(const Batch& b)
{
    // With no loaded layout to animate from, or no data source, a batch turns into a full reload.
    if (!m_loaded || m_needsReload) {
        reloadData();
        return;
    }
    auto* ds = dataSource();
    if (!ds) {
        reloadData();
        return;
    }
    // Any open delete button closes first, since its row may move or go away.
    hideDeleteConfirmation(false);
    const int64_t oldSectionCount = int64_t(m_sections.size());
    std::vector<int64_t> oldCounts;
    for (const Section& s : m_sections)
        oldCounts.push_back(int64_t(s.rowHeights.size()));
    const int64_t newSectionCount = std::max<int64_t>(0, ds->numberOfSectionsInTableView(this));
    std::vector<int64_t> newCounts;
    for (int64_t s = 0; s < newSectionCount; ++s)
        newCounts.push_back(std::max<int64_t>(0, ds->tableViewNumberOfRowsInSection(this, s)));

    // Sections: the inserted ones take their new places, the survivors fill the rest in order.
    const std::set<int64_t> deletedSections(b.deletedSections.begin(), b.deletedSections.end());
    const std::set<int64_t> insertedSections(b.insertedSections.begin(), b.insertedSections.end());
    // Surviving old sections take the new indices that are not inserted, in order. With 3 old
    // sections, {1} deleted and {0} inserted: old 0 goes to 1, old 1 goes away, old 2 goes to 2,
    // and the data source must then report 3 sections.
    std::vector<int64_t> sectionMap(size_t(oldSectionCount), -1);
    {
        int64_t next = 0;
        for (int64_t s = 0; s < oldSectionCount; ++s) {
            if (deletedSections.count(s))
                continue;
            while (insertedSections.count(next))
                ++next;
            sectionMap[size_t(s)] = next++;
        }
        while (insertedSections.count(next))
            ++next;
        // The old count, minus deletions, plus insertions must equal the new count, or the batch
        // is dropped for a reload.
        if (next != newSectionCount) {
            qWarning() << "UITableView: section update does not match the data source; reloading";
            reloadData();
            return;
        }
    }
    // Rows, per surviving section.
    std::set<NSIndexPath> deletedRows(b.deletedRows.begin(), b.deletedRows.end());
    std::set<NSIndexPath> insertedRows(b.insertedRows.begin(), b.insertedRows.end());
    QHash<NSIndexPath, NSIndexPath> moved;
    for (const auto& [from, to] : b.moves) {
        moved.insert(from, to);
        // A moved row's destination counts as an insertion there, and its source is skipped like a
        // deletion, so the per-section counts still balance.
        insertedRows.insert(to);
    }
    QHash<NSIndexPath, NSIndexPath> rowMap;
    for (int64_t s = 0; s < oldSectionCount; ++s) {
        const int64_t ns = sectionMap[size_t(s)];
        if (ns < 0)
            continue;
        int64_t next = 0;
        for (int64_t r = 0; r < oldCounts[size_t(s)]; ++r) {
            const NSIndexPath old(s, r);
            if (deletedRows.count(old))
                continue;
            if (moved.contains(old)) {
                rowMap.insert(old, moved.value(old));
                continue;
            }
            // Deleted paths are old positions and inserted paths are new ones. With 4 old rows,
            // (0,1) deleted and (0,0) inserted: row 0 goes to 1, row 2 to 2 and row 3 to 3, so the
            // section must then have 4 rows.
            while (insertedRows.count(NSIndexPath(ns, next)))
                ++next;
            rowMap.insert(old, NSIndexPath(ns, next++));
        }
        while (insertedRows.count(NSIndexPath(ns, next)))
            ++next;
        if (ns >= newSectionCount || next != newCounts[size_t(ns)]) {
            qWarning() << "UITableView: row update does not match the data source; reloading";
            reloadData();
            return;
        }
    }
    // Cells follow their rows; cells of deleted rows fade away.
    const bool animate = b.animation != UITableViewRowAnimation::None;
    QHash<NSIndexPath, QPointer<UITableViewCell>> cells;
    QHash<UITableViewCell*, QRectF> oldFrames;
    QList<QPointer<UITableViewCell>> dying;
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it) {
        if (!it.value())
            continue;
        // Old frames are kept so surviving cells can slide from where they were. Cells whose rows
        // have no new path, because they were deleted or their section was, are set aside as
        // dying.
        oldFrames.insert(it.value().data(), it.value()->frame());
        auto mapped = rowMap.constFind(it.key());
        if (mapped == rowMap.constEnd())
            dying.append(it.value());
        else
            cells.insert(*mapped, it.value());
    }
    m_visibleCells = cells;
    QList<NSIndexPath> selected;
    // Selected rows follow their new paths; deleted ones drop out of the selection.
    for (const NSIndexPath& ip : m_selected)
        if (auto mapped = rowMap.constFind(ip); mapped != rowMap.constEnd())
            selected.append(*mapped);
    m_selected = selected;

    const QPointF offset = contentOffset();
    rebuildLayout();
    setContentOffset(clampedOffsetFor(offset));
    // After this layout pass, new rows already have cells, and surviving cells that were not
    // animating sit at their new frames.
    layoutVisibleRows();

    QPointer<UITableView> self(this);
    for (const auto& cell : dying) {
        if (!cell)
            continue;
        if (!animate) {
            // Without animation, cells of deleted rows go straight back to the pool.
            enqueueCell(cell);
            continue;
        }
        bringSubviewToFront(cell);
        UIView::animateWithDuration(kUpdateDuration, [&] { cell->setAlpha(0); }, [self, cell](bool) {
            if (!self || !cell)
                return;
            UIView::performWithoutAnimation([&] { cell->setAlpha(1); });
            // When the fade ends, the alpha is restored; the cell goes to the pool unless it is
            // showing a row again by then.
            if (!self->indexPathForCell(cell).isValid())
                self->enqueueCell(cell);
        });
    }
    if (!animate)
        return;
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it) {
        UITableViewCell* cell = it.value();
        if (!cell)
            continue;
        const QRectF target = rectForRowAtIndexPath(it.key());
        auto old = oldFrames.constFind(cell);
        // Cells with no old frame are new rows and fade in. A surviving cell is put back at its
        // old frame and animated to its new one.
        if (old == oldFrames.constEnd()) {
            // A new row fades in.
            UIView::performWithoutAnimation([&] { cell->setAlpha(0); });
            UIView::animateWithDuration(kUpdateDuration, [&] { cell->setAlpha(1); });
        } else if (*old != target) {
            UIView::performWithoutAnimation([&] { cell->setFrame(*old); });
            UIView::animateWithDuration(kUpdateDuration, [&] { cell->setFrame(target); });
        }
    }
}

} // namespace platform
