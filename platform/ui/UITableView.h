#pragma once
// A table: rows in sections, asked of a data source and laid out vertically in a scroll view.
// Only the rows on screen have cells; cells leaving the screen go to a reuse queue per reuse
// identifier (dequeueReusableCellWithIdentifier). Sections have headers and footers (titles
// or views), floating at the top in the plain style; an index of titles along the right edge
// jumps to sections.
//
// Touches: a tap on a row selects it (willSelect / didSelect; with multiple selection a tap on
// a selected row deselects it); a tap on no row selects nothing. A left swipe on a row the
// data source can edit (and whose editing style is delete) shows a delete button; tapping it
// asks the data source to commit the deletion; any other touch hides it. In editing mode rows
// show delete or insert controls, and rows that can move show a grip: dragging it moves the
// row, asks the delegate for the target at each row passed (one step per row), and tells the
// data source once at the end. A pull-to-refresh header (UIRefreshControl) may be attached.
//
// Defaults differ from the platform in one point: rows are not editable or movable unless the
// data source says so (canEditRow / canMoveRow return false by default).

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewHeaderFooterView.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class UITableView;
class UIRefreshControl;

enum class UITableViewStyle { Plain, Grouped };
enum class UITableViewScrollPosition { None, Top, Middle, Bottom };
enum class UITableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

constexpr double UITableViewAutomaticDimension = -1.0;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int64_t numberOfSectionsInTableView(UITableView* tableView);
    virtual int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) = 0;
    // A new or dequeued cell; the table takes it.
    virtual UITableViewCell* tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) = 0;
    virtual QString tableViewTitleForHeaderInSection(UITableView* tableView, int64_t section);
    virtual QString tableViewTitleForFooterInSection(UITableView* tableView, int64_t section);
    virtual bool tableViewCanEditRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual bool tableViewCanMoveRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual QStringList sectionIndexTitlesForTableView(UITableView* tableView);
    virtual int64_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView, const QString& title, int64_t index);
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle style,
                                                              const NSIndexPath& indexPath);
    virtual void tableViewMoveRowAtIndexPathToIndexPath(UITableView* tableView, const NSIndexPath& from, const NSIndexPath& to);
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // UITableViewAutomaticDimension: the table's row height / the default header height.
    virtual double tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual double tableViewHeightForHeaderInSection(UITableView* tableView, int64_t section);
    virtual double tableViewHeightForFooterInSection(UITableView* tableView, int64_t section);
    virtual UIView* tableViewViewForHeaderInSection(UITableView* tableView, int64_t section);
    virtual UIView* tableViewViewForFooterInSection(UITableView* tableView, int64_t section);
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView, UITableViewCell* cell,
                                                           const NSIndexPath& indexPath);
    virtual bool tableViewShouldHighlightRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual void tableViewDidHighlightRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual void tableViewDidUnhighlightRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    // Return the row to select instead, or an invalid index path to select nothing.
    virtual NSIndexPath tableViewWillSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual NSIndexPath tableViewWillDeselectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView* tableView,
                                                                               const NSIndexPath& indexPath);
    virtual QString tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView* tableView,
                                                                              const NSIndexPath& indexPath);
    virtual bool tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual void tableViewWillBeginEditingRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual void tableViewDidEndEditingRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    // Asked at each row a dragged row passes; return where it may go.
    virtual NSIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UITableView* tableView,
                                                                                             const NSIndexPath& from,
                                                                                             const NSIndexPath& proposed);
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
};

class UITableView : public UIScrollView {
    Q_OBJECT

public:
    explicit UITableView(const QRectF& frame = QRectF(), UITableViewStyle style = UITableViewStyle::Plain);
    ~UITableView() override;

    UITableViewStyle style() const { return m_style; }

    UITableViewDataSource* dataSource() const;
    void setDataSource(UITableViewDataSource* dataSource);
    UITableViewDelegate* delegate() const;
    void setDelegate(UITableViewDelegate* delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height);
    UITableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor& color);
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const UIEdgeInsets& insets);
    UIView* tableHeaderView() const { return m_tableHeaderView.data(); }
    void setTableHeaderView(UIView* view);
    UIView* tableFooterView() const { return m_tableFooterView.data(); }
    void setTableFooterView(UIView* view);
    UIView* backgroundView() const { return m_backgroundView.data(); }
    void setBackgroundView(UIView* view);

    // ---- data ----------------------------------------------------------------------------
    void reloadData();
    void reloadSectionIndexTitles();
    void reloadRowsAtIndexPaths(const QList<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void reloadSections(const QList<int64_t>& sections, UITableViewRowAnimation animation);
    int64_t numberOfSections();
    int64_t numberOfRowsInSection(int64_t section);

    // Changes the data source has made; applied together between beginUpdates and endUpdates.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const QList<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const QList<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void insertSections(const QList<int64_t>& sections, UITableViewRowAnimation animation);
    void deleteSections(const QList<int64_t>& sections, UITableViewRowAnimation animation);
    void moveRowAtIndexPathToIndexPath(const NSIndexPath& from, const NSIndexPath& to);

    // ---- cells ---------------------------------------------------------------------------
    UITableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    UITableViewCell* dequeueReusableCellWithIdentifierForIndexPath(const QString& identifier, const NSIndexPath& indexPath);
    void registerClassForCellReuseIdentifier(std::function<UITableViewCell*()> factory, const QString& identifier);
    // Visible rows only.
    UITableViewCell* cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    QList<UITableViewCell*> visibleCells() const;
    QList<NSIndexPath> indexPathsForVisibleRows() const;
    NSIndexPath indexPathForCell(const UITableViewCell* cell) const;
    NSIndexPath indexPathForRowAtPoint(const QPointF& point);
    QList<NSIndexPath> indexPathsForRowsInRect(const QRectF& rect);
    UIView* headerViewForSection(int64_t section) const;
    UIView* footerViewForSection(int64_t section) const;

    // ---- geometry ------------------------------------------------------------------------
    QRectF rectForSection(int64_t section);
    QRectF rectForHeaderInSection(int64_t section);
    QRectF rectForFooterInSection(int64_t section);
    QRectF rectForRowAtIndexPath(const NSIndexPath& indexPath);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // ---- selection -----------------------------------------------------------------------
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }
    bool allowsMultipleSelectionDuringEditing() const { return m_allowsMultipleSelectionDuringEditing; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { m_allowsMultipleSelectionDuringEditing = allows; }
    NSIndexPath indexPathForSelectedRow() const;
    QList<NSIndexPath> indexPathsForSelectedRows() const;
    // From code: no delegate calls.
    void selectRowAtIndexPath(const NSIndexPath& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    // ---- editing -------------------------------------------------------------------------
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);
    // The row showing a delete button after a swipe (or an editing control tap), if any.
    NSIndexPath indexPathForDeleteConfirmation() const { return m_confirmRow; }
    void hideDeleteConfirmation(bool animated);
    // The row being dragged by its grip, if any.
    NSIndexPath indexPathForReorderingRow() const { return m_reorder.active ? m_reorder.current : NSIndexPath(); }

    // ---- section index -------------------------------------------------------------------
    QStringList sectionIndexTitles() const { return m_indexTitles; }
    QColor sectionIndexColor() const { return m_sectionIndexColor; }
    void setSectionIndexColor(const QColor& color);
    QColor sectionIndexBackgroundColor() const { return m_sectionIndexBackgroundColor; }
    void setSectionIndexBackgroundColor(const QColor& color);
    int64_t sectionIndexMinimumDisplayRowCount() const { return m_sectionIndexMinimumDisplayRowCount; }
    void setSectionIndexMinimumDisplayRowCount(int64_t count) { m_sectionIndexMinimumDisplayRowCount = count; setNeedsLayout(); }
    UIView* sectionIndexView() const { return m_indexBar.data(); }
    // What touching the index title at that position does.
    void sectionIndexSelected(int index);

    // ---- cell internals ------------------------------------------------------------------
    void editingControlTapped(UITableViewCell* cell);
    void deleteConfirmationTapped(UITableViewCell* cell);
    void accessoryButtonTapped(UITableViewCell* cell);
    void reorderBegan(UITableViewCell* cell, const UITouch& touch);
    void reorderMoved(const UITouch& touch);
    void reorderEnded(const UITouch& touch);
    void reorderCancelled();

    void touchesBegan(const UITouch& touch) override;
    void touchesMoved(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;
    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override;
    // Whether a left swipe shows the built-in delete button (tables with their own swipe
    // handling turn it off).
    virtual bool allowsSwipeToDelete() const { return true; }
    std::shared_ptr<UISwipeGestureRecognizer> swipeToDeleteRecognizer() const { return m_swipeDelete; }

private:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double height = 0;
        QPointer<UIView> header;
        QPointer<UIView> footer;
    };
    struct Batch {
        QList<int64_t> deletedSections;
        QList<int64_t> insertedSections;
        QList<NSIndexPath> deletedRows;
        QList<NSIndexPath> insertedRows;
        QList<std::pair<NSIndexPath, NSIndexPath>> moves;
        UITableViewRowAnimation animation = UITableViewRowAnimation::Automatic;
        bool empty() const
        {
            return deletedSections.isEmpty() && insertedSections.isEmpty() && deletedRows.isEmpty() && insertedRows.isEmpty()
                && moves.isEmpty();
        }
    };
    struct Reorder {
        bool active = false;
        NSIndexPath from;
        NSIndexPath current;
        QPointer<UITableViewCell> cell;
        double grabOffset = 0;
    };

    void ensureLoaded();
    void rebuildLayout();
    void layoutVisibleRows();
    void layoutHeadersAndIndex();
    UITableViewCell* requestCell(const NSIndexPath& indexPath);
    void configureCell(UITableViewCell* cell, const NSIndexPath& indexPath);
    void enqueueCell(UITableViewCell* cell);
    UIView* makeHeaderFooter(int64_t section, bool header, double& height);
    bool isSelected(const NSIndexPath& indexPath) const;
    void userTappedRow(const NSIndexPath& indexPath);
    void showDeleteConfirmation(const NSIndexPath& indexPath);
    void applyBatch(const Batch& batch);
    void swiped(UIGestureRecognizer* recognizer);
    void reorderStepTo(int64_t row);
    std::vector<double> reorderArrangementCenters(int64_t section, int64_t draggedRow, int64_t slot) const;
    bool selectionAllowed() const;
    bool multipleSelection() const;
    void updateIndexBar();
    QPointF clampedOffsetFor(const QPointF& offset) const;

    UITableViewStyle m_style;
    UITableViewDataSource* m_dataSource = nullptr;
    QPointer<QObject> m_dataSourceGuard;
    bool m_dataSourceIsObject = false;
    UITableViewDelegate* m_tableDelegate = nullptr;
    QPointer<QObject> m_tableDelegateGuard;
    bool m_tableDelegateIsObject = false;

    double m_rowHeight = 44;
    double m_sectionHeaderHeight = UITableViewAutomaticDimension;
    double m_sectionFooterHeight = UITableViewAutomaticDimension;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    QColor m_separatorColor;
    UIEdgeInsets m_separatorInset = UIEdgeInsets(0, 15, 0, 0);
    QPointer<UIView> m_tableHeaderView;
    QPointer<UIView> m_tableFooterView;
    QPointer<UIView> m_backgroundView;

    bool m_loaded = false;
    bool m_needsReload = true;
    bool m_inLayout = false;
    std::vector<Section> m_sections;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
    QHash<NSIndexPath, QPointer<UITableViewCell>> m_visibleCells;
    QMultiHash<QString, QPointer<UITableViewCell>> m_reusePool;
    QHash<QString, std::function<UITableViewCell*()>> m_factories;
    QList<NSIndexPath> m_selected;

    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    bool m_allowsSelectionDuringEditing = false;
    bool m_allowsMultipleSelectionDuringEditing = false;
    bool m_editing = false;

    int m_updateDepth = 0;
    Batch m_batch;

    NSIndexPath m_touchRow;
    QPointF m_touchStart;
    bool m_touchSwallowed = false;
    NSIndexPath m_confirmRow;
    std::shared_ptr<UISwipeGestureRecognizer> m_swipeDelete;
    Reorder m_reorder;

    QStringList m_indexTitles;
    QColor m_sectionIndexColor;
    QColor m_sectionIndexBackgroundColor;
    int64_t m_sectionIndexMinimumDisplayRowCount = 0;
    QPointer<UIView> m_indexBar;
};

} // namespace platform
