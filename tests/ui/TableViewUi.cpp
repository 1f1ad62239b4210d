// Table views driven by touches: selection, swipe-to-delete, editing, reordering, sections and
// their index, cell reuse, batch updates and pull-to-refresh.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIRefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Formats an index path as "section.row", so (0, 2) gives "0.2"; log lines and reorder steps use
// it, which lets expectations compare plain strings.
QString name(const NSIndexPath& ip)
{
    return QStringLiteral("%1.%2").arg(ip.section).arg(ip.row);
}

// Sections of named rows; logs what the table asks and tells.
class Model : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Holds one list of row names per section. The row counts and cell text come from it, and the
    // delete and move callbacks edit it, so it matches the table after each change.
    QList<QStringList> sections;
    // The same list gives header titles and index titles; value(s) returns a default string past
    // its end, so untitled sections do not read out of range.
    QStringList titles;
    // Collects callbacks as strings such as "select 0.1", "commit delete 0.2" and "move 0.1 0.4";
    // Scene::take empties it.
    QStringList log;
    // Each proposed destination during a reorder drag is appended here, in the order the table
    // asks.
    QStringList steps;
    bool editable = false;
    bool movable = false;
    QList<int64_t> editableRows; // empty: every row, when editable
    // Counts only newly made cells, not dequeued ones; the reuse test caps it.
    int cellsMade = 0;

    int64_t numberOfSectionsInTableView(UITableView*) override { return sections.size(); }
    int64_t tableViewNumberOfRowsInSection(UITableView*, int64_t s) override { return sections[s].size(); }
    UITableViewCell* tableViewCellForRowAtIndexPath(UITableView* table, const NSIndexPath& ip) override
    {
        // Every row shares the "Row" identifier, so a reused cell always gets its text set again
        // just below.
        auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Row"));
        if (!cell) {
            cell = new UITableViewCell(UITableViewCellStyle::Default, QStringLiteral("Row"));
            ++cellsMade;
        }
        cell->textLabel()->setText(sections[ip.section][ip.row]);
        return cell;
    }
    QString tableViewTitleForHeaderInSection(UITableView*, int64_t s) override { return titles.value(s); }
    QStringList sectionIndexTitlesForTableView(UITableView*) override { return titles; }
    bool tableViewCanEditRowAtIndexPath(UITableView*, const NSIndexPath& ip) override
    {
        // With editable set and editableRows {1, 2}, row 0 gives false and row 2 gives true; only
        // the row number is checked, so the same rows are editable in every section.
        return editable && (editableRows.isEmpty() || editableRows.contains(ip.row));
    }
    bool tableViewCanMoveRowAtIndexPath(UITableView*, const NSIndexPath&) override { return movable; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* table, UITableViewCellEditingStyle style,
                                                      const NSIndexPath& ip) override
    {
        log << QStringLiteral("commit %1 %2").arg(style == UITableViewCellEditingStyle::Delete ? "delete" : "insert", name(ip));
        // Only deletes touch the model. It is shrunk before deleteRowsAtIndexPaths so the table's
        // recount finds one row fewer. Inserts are only logged.
        if (style == UITableViewCellEditingStyle::Delete) {
            sections[ip.section].removeAt(ip.row);
            table->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimation::Fade);
        }
    }
    void tableViewMoveRowAtIndexPathToIndexPath(UITableView*, const NSIndexPath& from, const NSIndexPath& to) override
    {
        log << QStringLiteral("move %1 %2").arg(name(from), name(to));
        // The row is taken out before it is inserted, so the target index counts rows after the
        // removal. Moving 0.1 to 0.4 in six rows turns 0,1,2,3,4,5 into 0,2,3,4,1,5.
        sections[to.section].insert(to.row, sections[from.section].takeAt(from.row));
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override { log << "select " + name(ip); }
    void tableViewDidDeselectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override { log << "deselect " + name(ip); }
    NSIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UITableView*, const NSIndexPath&,
                                                                                     const NSIndexPath& proposed) override
    {
        // Every proposal is accepted unchanged; the reorder test counts these calls through steps.
        steps << name(proposed);
        return proposed;
    }
};

// rows(3) gives "Row 0" to "Row 2", and rows(8, "A") gives "A 0" to "A 7".
QStringList rows(int n, const QString& prefix = QStringLiteral("Row"))
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("%1 %2").arg(prefix).arg(i);
    return list;
}

// A 375 by 440 table in a shown window, driven by a virtual clock. Tests fill model.sections (and
// titles) and then call load().
struct Scene {
    VirtualClock clock;
    UIWindow window;
    UITableView* table;
    Model model;
    explicit Scene(UITableViewStyle style = UITableViewStyle::Plain)
    {
        table = new UITableView(QRectF(0, 0, 375, 440), style);
        window.addSubview(table);
        window.show();
    }
    void load()
    {
        // Wires the model in as data source and delegate, reloads, and lays out at once, so cells
        // exist before the test queries them.
        table->setDataSource(&model);
        table->setDelegate(&model);
        table->reloadData();
        table->layoutIfNeeded();
    }
    // Returns the log and leaves it empty, so each expectation sees only the callbacks since the
    // previous take.
    QStringList take() { return std::exchange(model.log, {}); }
    QPointF rowCentre(int64_t section, int64_t row)
    {
        // Converts the row's centre to window coordinates (a nullptr target), which is the space
        // that taps on the window use.
        return table->convertPointToView(table->rectForRowAtIndexPath(NSIndexPath(section, row)).center(), nullptr);
    }
};

} // namespace

TEST(TableViewUi, OnlyTheRowsOnScreenHaveCellsAndCellsAreReused)
{
    Scene s;
    s.model.sections = {rows(100)};
    s.load();
    // 100 rows at 44 points each make 4400, with no height added for headers while titles is
    // empty.
    EXPECT_EQ(s.table->contentSize().height(), 4400);
    // 440 / 44 = 10 rows fill the table exactly.
    EXPECT_EQ(s.table->visibleCells().size(), 10);
    EXPECT_EQ(s.table->cellForRowAtIndexPath(NSIndexPath(0, 3))->textLabel()->text(), QStringLiteral("Row 3"));
    UiDriver::drag(&s.window, QPointF(200, 400), QPointF(200, 100), 30, 3.0);
    UiDriver::advance(1.0);
    // A 300-point drag must not make a cell for every row it passes; at most 13 cells may be made
    // in all, so the rest come from reuse.
    EXPECT_LE(s.model.cellsMade, 13);
    const QList<NSIndexPath> visible = s.table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.isEmpty());
    // 300 points of scrolling is about 6.8 rows of 44 points, so the first visible row is past row
    // 5.
    EXPECT_GT(visible.first().row, 5);
    for (const NSIndexPath& ip : visible)
        EXPECT_EQ(s.table->cellForRowAtIndexPath(ip)->textLabel()->text(), QStringLiteral("Row %1").arg(ip.row));
}

TEST(TableViewUi, ATapSelectsItsRowAndATapOnEmptySpaceReachesNoRow)
{
    Scene s;
    s.model.sections = {rows(3)};
    s.load();
    UiDriver::tap(&s.window, s.rowCentre(0, 1));
    EXPECT_EQ(s.take(), (QStringList{"select 0.1"}));
    EXPECT_EQ(s.table->indexPathForSelectedRow(), NSIndexPath(0, 1));
    EXPECT_TRUE(s.table->cellForRowAtIndexPath(NSIndexPath(0, 1))->isSelected());
    // Below the last row: nothing is selected and the selection stays.
    UiDriver::tap(&s.window, QPointF(200, 400));
    EXPECT_TRUE(s.take().isEmpty());
    // Three rows end at 3 * 44 = 132, so (200, 400) hits no row and an invalid index path comes
    // back.
    EXPECT_EQ(s.table->indexPathForRowAtPoint(QPointF(200, 400)), NSIndexPath());
    // Another row: the previous one is deselected first.
    UiDriver::tap(&s.window, s.rowCentre(0, 2));
    EXPECT_EQ(s.take(), (QStringList{"deselect 0.1", "select 0.2"}));
    // A drag that scrolls selects nothing.
    s.model.sections = {rows(30)};
    s.table->reloadData();
    UiDriver::drag(&s.window, s.rowCentre(0, 5), s.rowCentre(0, 5) - QPointF(0, 80), 10, 1.0);
    EXPECT_TRUE(s.take().isEmpty());
}

TEST(TableViewUi, MultipleSelectionTogglesRows)
{
    Scene s;
    s.model.sections = {rows(5)};
    s.load();
    s.table->setAllowsMultipleSelection(true);
    UiDriver::tap(&s.window, s.rowCentre(0, 0));
    UiDriver::tap(&s.window, s.rowCentre(0, 3));
    UiDriver::tap(&s.window, s.rowCentre(0, 2));
    // The selection comes back sorted (0, 2, 3), though the taps came in the order 0, 3, 2; the
    // log keeps tap order.
    EXPECT_EQ(s.table->indexPathsForSelectedRows(), (QList<NSIndexPath>{{0, 0}, {0, 2}, {0, 3}}));
    UiDriver::tap(&s.window, s.rowCentre(0, 3));
    EXPECT_EQ(s.table->indexPathsForSelectedRows(), (QList<NSIndexPath>{{0, 0}, {0, 2}}));
    EXPECT_EQ(s.take(), (QStringList{"select 0.0", "select 0.3", "select 0.2", "deselect 0.3"}));
    // Reloading the data drops the whole selection.
    s.table->reloadData();
    EXPECT_TRUE(s.table->indexPathsForSelectedRows().isEmpty());
}

TEST(TableViewUi, SwipeDeletesOnlyEditableRows)
{
    Scene s;
    s.model.sections = {rows(5)};
    s.model.editable = true;
    s.model.editableRows = {1, 2};
    s.load();
    // Row 0 is not editable: a left swipe shows nothing.
    UiDriver::drag(&s.window, s.rowCentre(0, 0) + QPointF(100, 0), s.rowCentre(0, 0) - QPointF(50, 0), 5, 0.1);
    EXPECT_FALSE(s.table->indexPathForDeleteConfirmation().isValid());
    // Row 2 is.
    UiDriver::drag(&s.window, s.rowCentre(0, 2) + QPointF(100, 0), s.rowCentre(0, 2) - QPointF(50, 0), 5, 0.1);
    EXPECT_EQ(s.table->indexPathForDeleteConfirmation(), NSIndexPath(0, 2));
    // Finishing animations lets the button and content view reach their final frames before those
    // frames are checked.
    UiDriver::finishAnimations();
    UITableViewCell* cell = s.table->cellForRowAtIndexPath(NSIndexPath(0, 2));
    UIButton* remove = cell->deleteConfirmationButton();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->currentTitle(), QStringLiteral("Delete"));
    // The button lies flush with the cell's right edge, and the content view is pushed left of 0
    // to make room for it.
    EXPECT_EQ(remove->frame().right(), cell->bounds().right());
    EXPECT_LT(cell->contentView()->frame().left(), 0);
    // A tap elsewhere only closes it.
    UiDriver::tap(&s.window, s.rowCentre(0, 4));
    EXPECT_FALSE(s.table->indexPathForDeleteConfirmation().isValid());
    // Closing the confirmation commits nothing, so the log stays empty.
    EXPECT_EQ(s.take(), QStringList());
    UiDriver::finishAnimations();
    // Swipe again and delete.
    UiDriver::drag(&s.window, s.rowCentre(0, 2) + QPointF(100, 0), s.rowCentre(0, 2) - QPointF(50, 0), 5, 0.1);
    UiDriver::finishAnimations();
    UiDriver::tap(s.table->cellForRowAtIndexPath(NSIndexPath(0, 2))->deleteConfirmationButton());
    EXPECT_EQ(s.take(), (QStringList{"commit delete 0.2"}));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(s.table->cellForRowAtIndexPath(NSIndexPath(0, 2))->textLabel()->text(), QStringLiteral("Row 3"));
    // After row 2 of 5 is deleted, old row 3 ("Row 3") becomes row 2, with its top at 2 * 44 = 88.
    EXPECT_EQ(s.table->cellForRowAtIndexPath(NSIndexPath(0, 2))->frame().top(), 88);
}

TEST(TableViewUi, EditingModeDeletesThroughTheRedControl)
{
    Scene s;
    s.model.sections = {rows(3)};
    s.model.editable = true;
    s.load();
    // Editing is turned on without animation, so the editing controls are placed at once.
    s.table->setEditing(true, false);
    UITableViewCell* cell = s.table->cellForRowAtIndexPath(NSIndexPath(0, 0));
    ASSERT_NE(cell->editingControl(), nullptr);
    EXPECT_FALSE(cell->editingControl()->isHidden());
    // The content view starts kEditingControlWidth points from the left, beside the editing
    // control.
    EXPECT_EQ(cell->contentView()->frame().left(), UITableViewCell::kEditingControlWidth);
    UiDriver::tap(cell->editingControl());
    EXPECT_EQ(s.table->indexPathForDeleteConfirmation(), NSIndexPath(0, 0));
    UiDriver::finishAnimations();
    UiDriver::tap(cell->deleteConfirmationButton());
    EXPECT_EQ(s.take(), (QStringList{"commit delete 0.0"}));
    // Rows are not selected while editing unless allowed.
    UiDriver::finishAnimations();
    // Before allowsSelectionDuringEditing is set, a tap in the row's content selects nothing;
    // after it, the same tap selects row 0.
    UiDriver::tap(&s.window, s.rowCentre(0, 0) + QPointF(60, 0));
    EXPECT_TRUE(s.take().isEmpty());
    s.table->setAllowsSelectionDuringEditing(true);
    UiDriver::tap(&s.window, s.rowCentre(0, 0) + QPointF(60, 0));
    EXPECT_EQ(s.take(), (QStringList{"select 0.0"}));
}

TEST(TableViewUi, ReorderDragReportsOneStepPerRowPassed)
{
    Scene s;
    s.model.sections = {rows(6)};
    s.model.movable = true;
    s.load();
    s.table->setEditing(true, false);
    UIView* grip = s.table->cellForRowAtIndexPath(NSIndexPath(0, 1))->reorderControl();
    ASSERT_NE(grip, nullptr);
    const QPointF start = grip->convertPointToView(grip->bounds().center(), nullptr);
    // Down across rows 2, 3 and 4 in one quick move, then a little further.
    UiDriver::press(&s.window, start);
    // This is a single move of 3 * 44 + 5 = 137 points. If the grip is centred on row 1 (y 66),
    // the finger lands at y 203, inside row 4 (176 to 220), and one step is still reported for
    // each row crossed.
    UiDriver::move(&s.window, start + QPointF(0, 3 * 44 + 5));
    EXPECT_EQ(s.model.steps, (QStringList{"0.2", "0.3", "0.4"}));
    EXPECT_EQ(s.table->indexPathForReorderingRow(), NSIndexPath(0, 4));
    EXPECT_EQ(s.table->contentOffset().y(), 0); // the table did not scroll
    // Moving a little further inside row 4 asks for no new step.
    UiDriver::move(&s.window, start + QPointF(0, 3 * 44 + 10));
    EXPECT_EQ(s.model.steps.size(), 3);
    UiDriver::release(&s.window, start + QPointF(0, 3 * 44 + 10));
    // The move is reported only on release, once, from the start row to the last accepted row.
    EXPECT_EQ(s.take(), (QStringList{"move 0.1 0.4"}));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.model.sections[0], (QStringList{"Row 0", "Row 2", "Row 3", "Row 4", "Row 1", "Row 5"}));
    for (int r = 0; r < 6; ++r) {
        UITableViewCell* cell = s.table->cellForRowAtIndexPath(NSIndexPath(0, r));
        EXPECT_EQ(cell->textLabel()->text(), s.model.sections[0][r]);
        // After the move every cell sits at r * 44 and shows the model's row for that position.
        EXPECT_EQ(cell->frame().top(), r * 44);
    }
    // Back up one row and let go where it started: one step, no move.
    s.model.steps.clear();
    grip = s.table->cellForRowAtIndexPath(NSIndexPath(0, 4))->reorderControl();
    const QPointF again = grip->convertPointToView(grip->bounds().center(), nullptr);
    UiDriver::press(&s.window, again);
    // Moving 50 points up crosses into row 3 (step "0.3"), and coming back to 5 points below the
    // start returns to row 4 (step "0.4"). Releasing on the original row gives no move callback.
    UiDriver::move(&s.window, again - QPointF(0, 50));
    UiDriver::move(&s.window, again + QPointF(0, 5));
    UiDriver::release(&s.window, again + QPointF(0, 5));
    EXPECT_EQ(s.model.steps, (QStringList{"0.3", "0.4"}));
    EXPECT_TRUE(s.take().isEmpty());
}

TEST(TableViewUi, SectionsHaveFloatingHeadersAndAnIndex)
{
    Scene s;
    s.model.sections = {rows(8, "A"), rows(8, "B"), rows(8, "C")};
    s.model.titles = {"A", "B", "C"};
    s.load();
    // Section 1's header starts after header 0 (28 points) and 8 rows of 44, at y 380, and it is
    // 28 points tall and 375 wide.
    EXPECT_EQ(s.table->rectForHeaderInSection(1), QRectF(0, 28 + 8 * 44, 375, 28));
    auto* header = qobject_cast<UITableViewHeaderFooterView*>(s.table->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->textLabel()->text(), QStringLiteral("A"));
    s.table->setContentOffset(QPointF(0, 100));
    // The first section's header stays at the top while its rows scroll under it.
    EXPECT_EQ(header->frame().top(), 100);
    UIView* index = s.table->sectionIndexView();
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(index->isHidden());
    // Touching "C" on the index shows section C's first row under its header.
    const QRectF bar = index->convertRectToView(index->bounds(), nullptr);
    UiDriver::tap(&s.window, QPointF(bar.center().x(), bar.center().y() + 14));
    // With 380-point sections, section 2's first row starts at 788, and minus its 28-point header
    // that gives 760. The content is 1140 tall, so the largest offset is 1140 - 440 = 700, and the
    // expectation resolves to 700.
    EXPECT_EQ(s.table->contentOffset().y(), std::min(s.table->rectForRowAtIndexPath(NSIndexPath(2, 0)).top() - 28,
                                                     s.table->maximumContentOffset().y()));
    // A tap on the index scrolls the table but selects no row.
    EXPECT_TRUE(s.take().isEmpty());
}

TEST(TableViewUi, BatchUpdatesMoveTheCellsThatStay)
{
    Scene s;
    s.model.sections = {rows(5)};
    s.load();
    UiDriver::tap(&s.window, s.rowCentre(0, 3));
    // Clears the "select 0.3" entry so later checks start from an empty log.
    s.take();
    UITableViewCell* row4 = s.table->cellForRowAtIndexPath(NSIndexPath(0, 4));
    s.table->beginUpdates();
    s.model.sections[0].removeAt(1);
    s.model.sections[0].insert(0, QStringLiteral("New"));
    s.model.sections[0].insert(0, QStringLiteral("Newer"));
    // Deletes use the old row numbers and inserts use the new ones. Old row 4 loses one row above
    // it and gains two, which makes it row 5, and the selected row 3 becomes row 4.
    s.table->deleteRowsAtIndexPaths({NSIndexPath(0, 1)}, UITableViewRowAnimation::Fade);
    s.table->insertRowsAtIndexPaths({NSIndexPath(0, 0), NSIndexPath(0, 1)}, UITableViewRowAnimation::Fade);
    s.table->endUpdates();
    // Row 4 is row 5 now, sliding down from where it was.
    EXPECT_EQ(s.table->cellForRowAtIndexPath(NSIndexPath(0, 5)), row4);
    // Until animations finish, the presentation frame still shows the old position, 4 * 44, while
    // the model frame already points at row 5.
    EXPECT_EQ(row4->presentationFrame().top(), 4 * 44);
    EXPECT_EQ(s.table->indexPathForSelectedRow(), NSIndexPath(0, 4));
    UiDriver::finishAnimations();
    EXPECT_EQ(row4->frame().top(), 5 * 44);
    EXPECT_EQ(s.table->cellForRowAtIndexPath(NSIndexPath(0, 0))->textLabel()->text(), QStringLiteral("Newer"));
    // An update that does not match the data source reloads instead of failing.
    s.model.sections[0].append(QStringLiteral("Unannounced"));
    // The model now has 7 rows, but the table announces 6 - 1 = 5. Because the counts do not
    // match, the table reloads and reports the data source's 7.
    s.table->deleteRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::None);
    EXPECT_EQ(s.table->numberOfRowsInSection(0), 7);
}

TEST(TableViewUi, PullToRefreshStartsAndEnds)
{
    Scene s;
    s.model.sections = {rows(20)};
    s.load();
    auto* refresh = new UIRefreshControl();
    s.table->setRefreshControl(refresh);
    int refreshes = 0;
    refresh->addTarget([&](UIControl*) { ++refreshes; }, UIControlEventValueChanged);
    // A short pull is not enough.
    UiDriver::drag(&s.window, QPointF(200, 50), QPointF(200, 100), 20, 2.0);
    UiDriver::advance(1.0);
    EXPECT_EQ(refreshes, 0);
    UiDriver::drag(&s.window, QPointF(200, 50), QPointF(200, 350), 30, 3.0);
    // The 300-point pull fires ValueChanged during the drag itself, before any time is advanced.
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    UiDriver::advance(1.0);
    // The header stays open while refreshing.
    EXPECT_EQ(s.table->contentOffset().y(), -UIRefreshControl::kHeight);
    // Row 0's centre (22 points into a 44-point row) is pushed down by the open header's kHeight.
    EXPECT_GT(s.rowCentre(0, 0).y(), 22 + UIRefreshControl::kHeight - 1);
    refresh->endRefreshing();
    UiDriver::advance(1.0);
    EXPECT_EQ(s.table->contentOffset().y(), 0);
    // Ending the refresh puts back both the offset and the top inset at 0.
    EXPECT_EQ(s.table->contentInset().top, 0);
    // Started from code, it may send its action as a pull does.
    refresh->beginRefreshing(true);
    // beginRefreshing(true) sends the ValueChanged action, so the count goes to 2, and then opens
    // the header as a pull does.
    EXPECT_EQ(refreshes, 2);
    UiDriver::advance(1.0);
    EXPECT_EQ(s.table->contentOffset().y(), -UIRefreshControl::kHeight);
}
