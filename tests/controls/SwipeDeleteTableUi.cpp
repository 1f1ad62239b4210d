// The swipe-delete table: the one delete button moved by left and right swipes, taps while it
// shows and after a deletion, and the long-press drag whose exchange reports keep the saved
// order equal to the order on screen.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/YFJLeftSwipeDeleteTableView.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Formats an index path as "section.row", so NSIndexPath(0, 3) gives "0.3", and an invalid path
// gives "nil"; the logged lines and the expected strings in the tests both use this form.
QString name(const NSIndexPath& ip)
{
    return ip.isValid() ? QStringLiteral("%1.%2").arg(ip.section).arg(ip.row) : QStringLiteral("nil");
}

// The drawer list's part: rows of cities, the saved order kept in step with the reports.
class Cities : public QObject,
               public UITableViewDataSource,
               public UITableViewDelegate,
               public YFJLeftSwipeDeleteTableSortDelegate {
public:
    // Starts equal to saved in Scene and is replaced by a copy of saved after every exchange
    // report, so it differs from saved only while a delete or exchange is partway through.
    QStringList shown;  // what the table is told to show (its data source)
    QStringList saved;  // what the sort reports build
    // Row indices whose editing is refused, so a left swipe on one of them never shows the button.
    QList<int64_t> locked;
    // One line per delegate call, in call order; Scene::take reads it and empties it.
    QStringList log;
    int64_t tableViewNumberOfRowsInSection(UITableView*, int64_t) override { return shown.size(); }
    UITableViewCell* tableViewCellForRowAtIndexPath(UITableView* table, const NSIndexPath& ip) override
    {
        // Cells are reused under the "City" identifier, and a new cell is made only when the table
        // has none to hand out.
        auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("City"));
        if (!cell)
            cell = new UITableViewCell(UITableViewCellStyle::Default, QStringLiteral("City"));
        cell->textLabel()->setText(shown[ip.row]);
        return cell;
    }
    // Only the row number is checked, so a locked row index refuses editing in every section.
    bool tableViewCanEditRowAtIndexPath(UITableView*, const NSIndexPath& ip) override { return !locked.contains(ip.row); }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* table, UITableViewCellEditingStyle style,
                                                      const NSIndexPath& ip) override
    {
        // The line is logged before the style is checked, so every commit is logged, whatever its
        // style.
        log << QStringLiteral("delete %1").arg(name(ip));
        if (style == UITableViewCellEditingStyle::Delete) {
            // Both lists lose the row before deleteRowsAtIndexPaths, so the count the table asks
            // for afterwards is already one less, 6 to 5 in the deletion test.
            saved.removeAt(ip.row);
            shown.removeAt(ip.row);
            table->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimation::Fade);
        }
    }
    // A fixed 52-point row height; the button's expected height and every row centre used by the
    // tests come from it.
    double tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 52; }
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override { log << "select " + name(ip); }
    void exchangeDataSourceObjectAtIndex(int64_t index, int64_t withIndex) override
    {
        log << QStringLiteral("exchange %1 %2").arg(index).arg(withIndex);
        // After the first one-row step down from row 0, "exchange 1 0" swaps Beijing and Shanghai
        // in saved.
        saved.swapItemsAt(index, withIndex);
        shown = saved; // the data source shows the saved order from now on
    }
    void sortTableViewEnd() override { log << QStringLiteral("end"); }
};

struct Scene {
    // Members are built in declaration order, so the clock exists before the window and the table
    // are made.
    VirtualClock clock;
    UIWindow window;
    YFJLeftSwipeDeleteTableView* table;
    Cities cities;
    // fromLayout picks the FromLayout constructor followed by an explicit InitGesture call after
    // the table joins the window; otherwise the plain constructor is used and InitGesture is not
    // called. Both paths then get the same data source, delegate and sort delegate.
    explicit Scene(bool fromLayout = true)
    {
        window.setBackgroundColor(UIColor::whiteColor());
        if (fromLayout) {
            table = new YFJLeftSwipeDeleteTableView(YFJLeftSwipeDeleteTableView::FromLayout{}, QRectF(0, 20, 375, 600));
            window.addSubview(table);
            table->InitGesture();
        } else {
            table = new YFJLeftSwipeDeleteTableView(QRectF(0, 20, 375, 600));
            window.addSubview(table);
        }
        // Six rows of 52 points end at y 312 in the table, well above the 520 and 560 points used
        // as "below the last row".
        cities.shown = {"北京 Beijing", "上海 Shanghai", "广州 Guangzhou", "深圳 Shenzhen", "成都 Chengdu", "杭州 Hangzhou"};
        cities.saved = cities.shown;
        table->setDataSource(&cities);
        table->setDelegate(&cities);
        table->setSortDelegate(&cities);
        table->reloadData();
        window.show();
        table->layoutIfNeeded();
    }
    // A point in table coordinates on row r's vertical centre, at horizontal position x.
    QPointF row(int64_t r, double x = 180) const
    {
        return QPointF(x, table->rectForRowAtIndexPath(NSIndexPath(0, r)).center().y());
    }
    void swipe(int64_t r, bool left)
    {
        // A left swipe drags from x 300 to x 60 and a right swipe from 60 to 300, in 6 steps over
        // 0.15 s. The animations are then finished, so the button frames read afterwards are
        // final.
        UiDriver::drag(table, row(r, left ? 300 : 60), row(r, left ? 60 : 300), 6, 0.15);
        UiDriver::finishAnimations();
    }
    // The rows as the table shows them, top to bottom.
    QStringList onScreen() const
    {
        // Pairs sort by frame y first, which gives top-to-bottom order whatever order visibleCells
        // returns.
        QList<QPair<double, QString>> rows;
        for (UITableViewCell* cell : table->visibleCells())
            rows << qMakePair(cell->frameY(), cell->textLabel()->text());
        std::sort(rows.begin(), rows.end());
        QStringList names;
        for (const auto& r : rows)
            names << r.second;
        return names;
    }
    // Returns the log gathered so far and leaves an empty one behind, so each check sees only the
    // calls made since the last take.
    QStringList take() { return std::exchange(cities.log, {}); }
    double buttonX() const { return table->deleteButton()->frameX(); }
};

} // namespace

TEST(SwipeDeleteTableUi, ALeftSwipeSlidesTheDeleteButtonInOnTheRow)
{
    // Both construction paths are checked; the only expected difference is the button's
    // autoresizing mask.
    for (const bool fromLayout : {true, false}) {
        SCOPED_TRACE(fromLayout ? "set up after loading" : "made in code");
        Scene s(fromLayout);
        UIButton* button = s.table->deleteButton();
        ASSERT_TRUE(button);
        // Before any swipe, the button is 80 by 44 and sits just past the screen's right edge.
        EXPECT_EQ(button->frame(), QRectF(UIScreen::bounds().width(), 0, 80, 44));
        EXPECT_EQ(button->backgroundColor(), UIColor::redColor());
        EXPECT_EQ(button->currentTitle(), QStringLiteral("Delete"));
        EXPECT_EQ(button->autoresizingMask(),
                  fromLayout ? UIViewAutoresizingFlexibleLeftMargin : UIViewAutoresizingFlexibleRightMargin);
        EXPECT_FALSE(s.table->isTapRecognizerAttached());

        s.swipe(1, true);
        EXPECT_EQ(name(s.table->editingIndexPath()), QStringLiteral("0.1"));
        // x is 375 - 85 = 290, which leaves 5 points to the right edge; y and the 52-point height
        // follow row 1.
        EXPECT_EQ(button->frame(), QRectF(375 - 85, s.table->rectForRowAtIndexPath(NSIndexPath(0, 1)).y(), 80, 52));
        // The button carries its row's index path, read back through UIButtonNSIndexPath.
        EXPECT_EQ(name(UIButtonNSIndexPath::indexPath(button)), QStringLiteral("0.1"));
        // No tap recognizer is attached before the first swipe; one is attached once the button
        // shows.
        EXPECT_TRUE(s.table->isTapRecognizerAttached());
        // The platform table's own delete confirmation stays away.
        EXPECT_FALSE(s.table->indexPathForDeleteConfirmation().isValid());
    }
}

TEST(SwipeDeleteTableUi, TheButtonSlidesInFromTheRightEdgeInAFifthOfASecond)
{
    Scene s;
    const NSIndexPath row(0, 2);
    // Editing is switched on directly, with no swipe, so only the slide animation is tested.
    s.table->setEditing(true, row, s.table->cellForRowAtIndexPath(row));
    UIButton* button = s.table->deleteButton();
    // The model frame is at 290 at once, while the presentation frame still starts at 375 and only
    // reaches 290 after the clock has advanced.
    EXPECT_EQ(button->frameX(), 290);
    EXPECT_EQ(button->presentationFrame().x(), 375);
    UiDriver::advance(0.1);
    EXPECT_GT(button->presentationFrame().x(), 290);
    EXPECT_LT(button->presentationFrame().x(), 375);
    // After 0.21 s in total, the presentation frame has settled at 290.
    UiDriver::advance(0.11);
    EXPECT_EQ(button->presentationFrame().x(), 290);
    // And out again the same way.
    s.table->setEditing(false, row, s.table->cellForRowAtIndexPath(row));
    // Hiding reverses this: the model frame returns to 375 at once and the presentation frame
    // follows within 0.21 s.
    EXPECT_EQ(button->frameX(), 375);
    EXPECT_EQ(button->presentationFrame().x(), 290);
    UiDriver::advance(0.21);
    EXPECT_EQ(button->presentationFrame().x(), 375);
}

TEST(SwipeDeleteTableUi, SwipesMoveTheOneButtonOrDoNothing)
{
    Scene s;
    // Row 4 refuses editing through tableViewCanEditRowAtIndexPath.
    s.cities.locked = {4};
    // A row the data source will not edit shows nothing.
    s.swipe(4, true);
    EXPECT_FALSE(s.table->editingIndexPath().isValid());
    EXPECT_EQ(s.buttonX(), 375);

    s.swipe(1, true);
    // A second row takes the button over.
    s.swipe(3, true);
    EXPECT_EQ(name(s.table->editingIndexPath()), QStringLiteral("0.3"));
    EXPECT_EQ(s.table->deleteButton()->frameY(), s.table->rectForRowAtIndexPath(NSIndexPath(0, 3)).y());
    // The button is at its shown position on row 3, with no second button left on row 1.
    EXPECT_EQ(s.buttonX(), 290);
    // Left again on that row, or right on another, changes nothing.
    s.swipe(3, true);
    s.swipe(0, false);
    EXPECT_EQ(name(s.table->editingIndexPath()), QStringLiteral("0.3"));
    EXPECT_EQ(s.buttonX(), 290);
    // Right on that row hides it.
    s.swipe(3, false);
    EXPECT_FALSE(s.table->editingIndexPath().isValid());
    EXPECT_EQ(s.buttonX(), 375);
    EXPECT_FALSE(s.table->isTapRecognizerAttached());
    // No swipe made any delegate call, because no delete or select was logged.
    EXPECT_TRUE(s.take().isEmpty());
}

TEST(SwipeDeleteTableUi, ATapWhileTheButtonShowsOnlyHidesIt)
{
    Scene s;
    s.swipe(1, true);
    // A tap on row 4 while the button shows on row 1 only hides the button; no select is logged
    // and no row becomes selected.
    UiDriver::tap(s.table, s.row(4));
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.table->editingIndexPath().isValid());
    EXPECT_EQ(s.buttonX(), 375);
    EXPECT_TRUE(s.take().isEmpty());
    EXPECT_FALSE(s.table->indexPathForSelectedRow().isValid());
    // Back to the table's own selection.
    UiDriver::tap(s.table, s.row(4));
    EXPECT_EQ(s.take(), (QStringList{"select 0.4"}));
}

TEST(SwipeDeleteTableUi, AfterADeleteTapsArePassedOnWithNilOffTheRows)
{
    Scene s;
    s.swipe(2, true);
    // The tapped button commits a delete for its own row, 0.2.
    UiDriver::tap(s.table->deleteButton());
    EXPECT_EQ(s.take(), (QStringList{"delete 0.2"}));
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.table->editingIndexPath().isValid());
    // After the delete, the button is back off screen at x 375 with the default height of 44.
    EXPECT_EQ(s.table->deleteButton()->frame().x(), 375);
    EXPECT_EQ(s.table->deleteButton()->frame().height(), 44);
    EXPECT_EQ(s.table->numberOfRowsInSection(0), 5);
    // The tap recognizer stays attached after a deletion, unlike after a right swipe.
    EXPECT_TRUE(s.table->isTapRecognizerAttached());

    // Taps now reach didSelect straight from the recognizer; y 560 lies below the five remaining
    // rows, which end at 260, so its index path is nil.
    UiDriver::tap(s.table, s.row(0));
    UiDriver::tap(s.table, QPointF(180, 560)); // below the last row
    EXPECT_EQ(s.take(), (QStringList{"select 0.0", "select nil"}));
    // The table's own selection did not happen.
    EXPECT_FALSE(s.table->indexPathForSelectedRow().isValid());

    // Until the button is next shown and hidden.
    s.swipe(1, true);
    s.swipe(1, false);
    UiDriver::tap(s.table, s.row(0));
    EXPECT_EQ(s.take(), (QStringList{"select 0.0"}));
    EXPECT_EQ(name(s.table->indexPathForSelectedRow()), QStringLiteral("0.0"));
}

TEST(SwipeDeleteTableUi, ADragAcrossThreeRowsInOneMoveKeepsTheSavedOrderAsShown)
{
    Scene s;
    // A press held for 0.6 s starts the drag on row 0.
    UiDriver::press(s.table, s.row(0));
    UiDriver::wait(0.6);
    EXPECT_TRUE(s.table->dragState().isDragging());
    UIView* snapshot = s.table->dragState().snapshot();
    ASSERT_TRUE(snapshot);
    UiDriver::finishAnimations();
    // The floating snapshot settles at alpha 0.98 and a 1.05 scale, while the dragged row's own
    // cell stays hidden.
    EXPECT_NEAR(snapshot->presentationAlpha(), 0.98, 1e-9);
    EXPECT_EQ(snapshot->transform(), QTransform::fromScale(1.05, 1.05));
    EXPECT_TRUE(s.table->cellForRowAtIndexPath(NSIndexPath(0, 0))->isHidden());

    // One move from the first row onto the fourth.
    UiDriver::move(s.table, s.row(3));
    EXPECT_EQ(s.take(), (QStringList{"exchange 1 0", "exchange 2 1", "exchange 3 2"}));
    EXPECT_EQ(s.table->dragState().movingIndexPath(), NSIndexPath(0, 3));
    // The snapshot's centre follows the finger to row 3's centre.
    EXPECT_DOUBLE_EQ(snapshot->center().y(), s.row(3).y());
    UiDriver::release(s.table, s.row(3));
    // Release reports only the end; no further exchanges.
    EXPECT_EQ(s.take(), (QStringList{"end"}));
    UiDriver::finishAnimations();
    qbtest::settle();

    const QStringList expected{"上海 Shanghai", "广州 Guangzhou", "深圳 Shenzhen", "北京 Beijing", "成都 Chengdu", "杭州 Hangzhou"};
    EXPECT_EQ(s.cities.saved, expected);
    EXPECT_EQ(s.onScreen(), expected);
    // After release, the snapshot and the moving index path are cleared, and every visible cell is
    // shown again at full alpha.
    EXPECT_FALSE(s.table->dragState().snapshot());
    EXPECT_FALSE(s.table->dragState().movingIndexPath().isValid());
    for (UITableViewCell* cell : s.table->visibleCells()) {
        EXPECT_FALSE(cell->isHidden());
        EXPECT_EQ(cell->alpha(), 1);
    }
    // And back up again, one row at a time over several moves.
    UiDriver::press(s.table, s.row(3));
    UiDriver::wait(0.6);
    UiDriver::move(s.table, s.row(2));
    UiDriver::move(s.table, s.row(0));
    UiDriver::release(s.table, s.row(0));
    // Moving from row 3 to row 2 and then to row 0 still gives one report per row crossed, three
    // in all, and puts Beijing back on top.
    EXPECT_EQ(s.take(), (QStringList{"exchange 2 3", "exchange 1 2", "exchange 0 1", "end"}));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.cities.saved, s.cities.shown);
    EXPECT_EQ(s.onScreen(), s.cities.saved);
    EXPECT_EQ(s.cities.saved.first(), QStringLiteral("北京 Beijing"));
}

TEST(SwipeDeleteTableUi, WithoutASortDelegateTheRowsStillMove)
{
    Scene s;
    // With no sort delegate, nothing reaches Cities, yet the table still swaps Shanghai and
    // Guangzhou on screen.
    s.table->setSortDelegate(nullptr);
    UiDriver::press(s.table, s.row(1));
    UiDriver::wait(0.6);
    UiDriver::move(s.table, s.row(2));
    UiDriver::release(s.table, s.row(2));
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.take().isEmpty());
    EXPECT_EQ(s.onScreen().mid(0, 3), (QStringList{"北京 Beijing", "广州 Guangzhou", "上海 Shanghai"}));
}

TEST(SwipeDeleteTableUi, APressOffTheRowsMovesNothingButItsEndIsReported)
{
    Scene s;
    const QStringList before = s.onScreen();
    // y 520 is below the six rows, which end at 312, so the long press starts no drag.
    UiDriver::press(s.table, QPointF(180, 520)); // below the last row
    UiDriver::wait(0.6);
    EXPECT_FALSE(s.table->dragState().isDragging());
    UiDriver::move(s.table, s.row(1));
    UiDriver::move(s.table, s.row(4));
    UiDriver::release(s.table, s.row(4));
    UiDriver::finishAnimations();
    // The moves over rows 1 and 4 change nothing, yet the end of the press is still reported.
    EXPECT_EQ(s.take(), (QStringList{"end"}));
    EXPECT_EQ(s.onScreen(), before);
}

TEST(SwipeDeleteTableUi, ALongPressOnTheRowWithTheButtonHidesItFirst)
{
    Scene s;
    s.swipe(2, true);
    // The press at x 100 is on row 2's content, left of the button at x 290; holding it hides the
    // button.
    UiDriver::press(s.table, s.row(2, 100));
    UiDriver::wait(0.6);
    EXPECT_FALSE(s.table->editingIndexPath().isValid());
    UiDriver::release(s.table, s.row(2, 100));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.buttonX(), 375);
}

TEST(SwipeDeleteTableUi, LooksLikeTheDrawersCityTable)
{
    Scene s;
    s.swipe(1, true);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-swipe-delete-table"));
    const QImage image = UiDriver::grab(&s.window);
    // The pixel 4 points inside the button's left edge, on row 1's centre line, must be the
    // button's red.
    EXPECT_EQ(UiDriver::pixel(image, QPointF(375 - 85 + 4, 20 + s.row(1).y() - 20)), UIColor::redColor());
    s.swipe(1, false);
    UiDriver::press(s.table, s.row(0));
    UiDriver::wait(0.6);
    // The snapshot is held 10 points below row 2's centre for the drag screenshot.
    UiDriver::move(s.table, s.row(2) + QPointF(0, 10));
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-swipe-delete-table-drag"));
    UiDriver::release(s.table, s.row(2));
    UiDriver::finishAnimations();
}
