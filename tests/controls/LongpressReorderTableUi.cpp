// The long-press reorder table: its recogniser switched on and off, and the drag with its
// one-neighbour-at-a-time reports and no end report.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/LongpressReorderTableView.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Rows is both the table's data source and its reorder delegate. Each exchange report is logged as
// "section: a b", and the same two entries are swapped in rows, so the list follows the on-screen
// order one neighbour at a time.
class Rows : public UITableViewDataSource, public LPRTableViewPressReorderDelegate {
public:
    QStringList rows{"Purifier A", "Purifier B", "Purifier C", "Purifier D", "Purifier E"};
    QStringList log;
    int64_t tableViewNumberOfRowsInSection(UITableView*, int64_t) override { return rows.size(); }
    UITableViewCell* tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPath& ip) override
    {
        // A new cell is made on every call, and its text is read from rows at the index path's
        // row, so cells made after a swap show the new order.
        auto* cell = new UITableViewCell(UITableViewCellStyle::Default, QStringLiteral("Row"));
        cell->textLabel()->setText(rows[ip.row]);
        return cell;
    }
    void table(LongpressReorderTableView*, int64_t section, int64_t exchangeCellAtIndex, int64_t withCellAtIndex) override
    {
        log << QStringLiteral("%1: %2 %3").arg(section).arg(exchangeCellAtIndex).arg(withCellAtIndex);
        rows.swapItemsAt(exchangeCellAtIndex, withCellAtIndex);
    }
};

struct Scene {
    VirtualClock clock;
    UIWindow window;
    LongpressReorderTableView* table;
    Rows rows;
    Scene()
    {
        window.setBackgroundColor(UIColor::whiteColor());
        // The table is a 375 by 500 box owned by the window. layoutIfNeeded runs before any test
        // reads row rectangles or visible cells, so both already exist.
        table = new LongpressReorderTableView(QRectF(0, 0, 375, 500));
        table->setDataSource(&rows);
        window.addSubview(table);
        window.show();
        table->layoutIfNeeded();
    }
    // Centre of row r of section 0 in the table's own coordinates, which is where presses and
    // moves are aimed.
    QPointF row(int64_t r) const { return table->rectForRowAtIndexPath(NSIndexPath(0, r)).center(); }
    QStringList onScreen() const
    {
        // Each visible cell is paired with its frame y and then sorted, so the names come out top
        // to bottom whatever order visibleCells returns.
        QList<QPair<double, QString>> list;
        for (UITableViewCell* cell : table->visibleCells())
            list << qMakePair(cell->frameY(), cell->textLabel()->text());
        std::sort(list.begin(), list.end());
        QStringList names;
        for (const auto& r : list)
            names << r.second;
        return names;
    }
    int longPresses() const
    {
        int n = 0;
        // Other recognisers on the table are ignored; only long-press ones are counted.
        for (const auto& r : table->gestureRecognizers())
            if (dynamic_cast<UILongPressGestureRecognizer*>(r.get()))
                ++n;
        return n;
    }
};

} // namespace

TEST(LongpressReorderTableUi, ReorderingIsOnFromTheStartAndAttachesOneRecogniser)
{
    Scene s;
    EXPECT_TRUE(s.table->EnableLongPressGesture());
    EXPECT_EQ(s.longPresses(), 1);
    // Enabling twice more must not stack recognisers: the count stays at 1.
    s.table->setEnableLongPressGesture(true);
    s.table->setEnableLongPressGesture(true);
    EXPECT_EQ(s.longPresses(), 1);
    s.table->setEnableLongPressGesture(false);
    EXPECT_FALSE(s.table->EnableLongPressGesture());
    EXPECT_EQ(s.longPresses(), 0);
    EXPECT_EQ(s.table->longPressRecognizer(), nullptr);
    // Switched off, a long press moves nothing.
    UiDriver::press(s.table, s.row(0));
    // 0.6 s is held past the long-press delay, so with the recogniser removed the later move and
    // release reach no reorder code.
    UiDriver::wait(0.6);
    UiDriver::move(s.table, s.row(2));
    UiDriver::release(s.table, s.row(2));
    EXPECT_TRUE(s.rows.log.isEmpty());
    s.table->setEnableLongPressGesture(true);
    EXPECT_EQ(s.longPresses(), 1);
}

TEST(LongpressReorderTableUi, DraggingReportsEveryNeighbourAndNoEnd)
{
    Scene s;
    s.table->setLongpressReorderDelegate(&s.rows);
    // Row 4 is "Purifier E". Moving it up to row 1 passes rows 3, 2 and 1, and each one gives one
    // adjacent exchange: 3-4, then 2-3, then 1-2.
    UiDriver::press(s.table, s.row(4));
    UiDriver::wait(0.6);
    UiDriver::move(s.table, s.row(1));
    EXPECT_EQ(s.rows.log, (QStringList{"0: 3 4", "0: 2 3", "0: 1 2"}));
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-longpress-reorder-table"));
    // The release adds no fourth report, and the dragged cell's snapshot is cleared.
    UiDriver::release(s.table, s.row(1));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.rows.log.size(), 3);
    EXPECT_EQ(s.onScreen(), s.rows.rows);
    EXPECT_EQ(s.rows.rows, (QStringList{"Purifier A", "Purifier E", "Purifier B", "Purifier C", "Purifier D"}));
    for (UITableViewCell* cell : s.table->visibleCells())
        EXPECT_FALSE(cell->isHidden());
    EXPECT_FALSE(LongpressReorderTableView::dragState().snapshot());
}

TEST(LongpressReorderTableUi, WithoutADelegateTheRowsMoveOnScreenOnly)
{
    Scene s;
    UiDriver::press(s.table, s.row(0));
    UiDriver::wait(0.6);
    // No delegate is set here, so rows is never swapped. Row 0 still moves down past row 1 on
    // screen, giving B then A.
    UiDriver::move(s.table, s.row(1));
    UiDriver::release(s.table, s.row(1));
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.rows.log.isEmpty());
    EXPECT_EQ(s.onScreen().mid(0, 2), (QStringList{"Purifier B", "Purifier A"}));
}
