// Reordering the drawer list by a long press and a drag: every step is saved in the user's
// lists at once, the table and the saved list agree however many rows one move crosses (also
// after a restart), and the main screen ends on the default item's page of the dragged kind.
#include "tests/screens/LeftListTestSupport.h"

#include "tests/support/ChildTest.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace leftlisttest;
using namespace platform;
using qbtest::UiDriver;

namespace {

QString purifierID(int i)
{
    return QStringLiteral("5a3f0c2e7b9d41e8a6c2f1%1").arg(i, 2, 10, QLatin1Char('0'));
}

void followPurifiers(int count)
{
    for (int i = 0; i < count; ++i)
        mainscreentest::followPurifier(purifierID(i), QStringLiteral("1001160500%1").arg(i, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("净化器 %1").arg(i + 1));
}

QStringList savedPurifiers()
{
    QStringList ids;
    for (const auto& d : AppUser::GetCleanersDeviceIDArray().value_or(QList<std::shared_ptr<VXDevID>>{}))
        ids << d->devID();
    return ids;
}

// The centre of a row of the table, in the table's coordinates.
QPointF rowCentre(UITableView* table, int64_t row)
{
    return table->rectForRowAtIndexPath(NSIndexPath(0, row)).center();
}

// A long press on a row, then the finger moves to the points (one report each), then lifts.
void longPressDrag(Scene& s, UITableView* table, QPointF from, const QList<QPointF>& path, bool release = true)
{
    UiDriver::press(table, from);
    UiDriver::wait(0.7);
    for (const QPointF& p : path)
        UiDriver::move(table, p);
    if (release) {
        UiDriver::release(table, path.isEmpty() ? from : path.last());
        s.finish();
    }
}

} // namespace

TEST(LeftListReorderUi, DraggingTheSecondPurifierAboveTheFirstSavesTheSwapAndFollowsTheDefault)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 0});
    s.openDrawer();
    ASSERT_EQ(s.shownPage(), 2);
    UITableView* table = s.table(PlaceOrderBlockPurifier);
    ASSERT_EQ(s.rowNames(PlaceOrderBlockPurifier), (QStringList{QStringLiteral("客厅净化器"), QStringLiteral("卧室净化器")}));

    // Held: the row is lifted as a slightly larger snapshot with its shadow.
    longPressDrag(s, table, rowCentre(table, 1), {rowCentre(table, 1) - QPointF(0, 12)}, false);
    UiDriver::finishAnimations();
    ASSERT_TRUE(s.list->purifyDrag().isDragging());
    UIView* snapshot = s.list->purifyDrag().snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->superview(), table);
    EXPECT_DOUBLE_EQ(snapshot->transform().m11(), 1.05);
    EXPECT_DOUBLE_EQ(snapshot->alpha(), 0.98);
    EXPECT_DOUBLE_EQ(snapshot->shadowOpacity(), 0.4);
    EXPECT_EQ(Scene::followedPurifiers(), (QStringList{kPurifier, kPurifierB})); // not yet over the first row
    s.shot(QStringLiteral("drawer-list-drag"));

    UiDriver::move(table, rowCentre(table, 0));
    EXPECT_EQ(Scene::followedPurifiers(), (QStringList{kPurifierB, kPurifier}));
    UiDriver::release(table, rowCentre(table, 0));
    s.finish();
    EXPECT_FALSE(s.list->purifyDrag().isDragging());
    EXPECT_FALSE(s.list->purifyDrag().snapshot());
    EXPECT_EQ(savedPurifiers(), (QStringList{kPurifierB, kPurifier}));
    EXPECT_EQ(s.rowNames(PlaceOrderBlockPurifier), (QStringList{QStringLiteral("卧室净化器"), QStringLiteral("客厅净化器")}));
    // The default purifier keeps its flag at its new place, and its page is shown there.
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:1")});
    EXPECT_EQ(s.shownPage(), 3);
    EXPECT_EQ(s.screen()->cleaner()->DeviceID()->devID(), kPurifier);
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft); // a drag does not close the drawer
}

TEST(LeftListReorderUi, OneMoveAcrossThreeRowsSavesTheOrderTheTableShows)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followPurifiers(4);
    s.show();
    s.openDrawer();
    UITableView* table = s.table(PlaceOrderBlockPurifier);
    // Down from the first row to the last in a single report of the finger.
    longPressDrag(s, table, rowCentre(table, 0), {rowCentre(table, 3)});
    const QStringList shown{QStringLiteral("净化器 2"), QStringLiteral("净化器 3"), QStringLiteral("净化器 4"), QStringLiteral("净化器 1")};
    const QStringList order{purifierID(1), purifierID(2), purifierID(3), purifierID(0)};
    EXPECT_EQ(s.rowNames(PlaceOrderBlockPurifier), shown);
    EXPECT_EQ(Scene::followedPurifiers(), order);
    // And the redrawn table (every time the drawer opens) shows the same.
    s.drawer->closeDrawerAnimated(false, nullptr);
    s.settle();
    s.openDrawer();
    EXPECT_EQ(s.rowNames(PlaceOrderBlockPurifier), shown);
    EXPECT_TRUE(UserDefaults::standard().synchronize());
    EXPECT_EQ(savedPurifiers(), order);

    // The next launch loads the order the table showed.
    qbtest::ChildTestOptions options;
    options.mergeErrors = true;
    const qbtest::ChildTestResult next = qbtest::runChildTest(QStringLiteral("LeftListNextLaunch.DISABLED_PrintPurifiers"), options);
    ASSERT_TRUE(next.finished);
    ASSERT_EQ(next.exitCode, 0) << next.output.toStdString();
    QStringList loaded;
    for (const QString& line : next.output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("PURIFIER ")))
            loaded << line.mid(9).trimmed();
    EXPECT_EQ(loaded, order) << next.output.toStdString();
}

// Run by the test above in a child process: the next launch, listing the purifiers loaded.
TEST(LeftListNextLaunch, DISABLED_PrintPurifiers)
{
    const auto http = mainscreentest::useOfflineServices();
    for (const auto& d : AppUser::sharedAppUser()->attentionCleaners())
        printf("PURIFIER %s\n", qPrintable(d->devID()));
    fflush(stdout);
}

TEST(LeftListReorderUi, WithoutADefaultPurifierTheShownOneIsFollowedAndTheDefaultLeftAlone)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    s.list->infoPage()->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
    s.openDrawer();
    ASSERT_TRUE(Scene::defaults().isEmpty());
    UITableView* table = s.table(PlaceOrderBlockPurifier);
    longPressDrag(s, table, rowCentre(table, 0), {rowCentre(table, 1)});
    EXPECT_EQ(Scene::followedPurifiers(), (QStringList{kPurifierB, kPurifier}));
    EXPECT_EQ(s.shownPage(), 3);
    EXPECT_EQ(s.screen()->cleaner()->DeviceID()->devID(), kPurifier);
    EXPECT_TRUE(Scene::defaults().isEmpty());
}

TEST(LeftListReorderUi, AReleaseWhereItStartedKeepsTheOrderAndReselectsTheDefaultPage)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 1});
    s.openDrawer();
    s.list->infoPage()->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0}); // a swipe meanwhile
    s.settle();
    UITableView* table = s.table(PlaceOrderBlockPurifier);
    longPressDrag(s, table, rowCentre(table, 1), {rowCentre(table, 1) + QPointF(0, 5)});
    EXPECT_EQ(Scene::followedPurifiers(), (QStringList{kPurifier, kPurifierB}));
    EXPECT_EQ(s.shownPage(), 3);
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:1")});
}

TEST(LeftListReorderUi, APressBelowTheRowsDragsNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 1});
    s.openDrawer();
    s.list->infoPage()->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
    s.settle();
    UITableView* table = s.table(PlaceOrderBlockPurifier);
    const QPointF below(160, table->rectForRowAtIndexPath(NSIndexPath(0, 1)).bottom() + 1);
    ASSERT_FALSE(table->indexPathForRowAtPoint(below).isValid());
    longPressDrag(s, table, below, {rowCentre(table, 0)});
    EXPECT_FALSE(s.list->purifyDrag().snapshot());
    EXPECT_EQ(Scene::followedPurifiers(), (QStringList{kPurifier, kPurifierB}));
    EXPECT_EQ(s.rowNames(PlaceOrderBlockPurifier), (QStringList{QStringLiteral("客厅净化器"), QStringLiteral("卧室净化器")}));
    EXPECT_EQ(s.shownPage(), 2); // nothing was dragged, so nothing is reselected
}

TEST(LeftListReorderUi, VentilationUnitsAndCitiesReorderTheirOwnLists)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    mainscreentest::followCity(1, QStringLiteral("北京"));
    mainscreentest::followCity(2, QStringLiteral("上海"));
    mainscreentest::followUnit(kUnit, kUnitSN, QStringLiteral("书房新风"));
    mainscreentest::followUnit(QStringLiteral("7c1e4b90d2a84f63b5e0a922"), QStringLiteral("120116050002"), QStringLiteral("客厅新风"));
    mainscreentest::followPurifier();
    s.show();
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockVentilation, 0});
    s.openDrawer();

    UITableView* units = s.table(PlaceOrderBlockVentilation);
    longPressDrag(s, units, rowCentre(units, 0), {rowCentre(units, 1)});
    const auto user = AppUser::sharedAppUser();
    ASSERT_EQ(user->attentionVentilations().size(), 2);
    EXPECT_EQ(user->attentionVentilations()[1]->devID(), kUnit);
    EXPECT_EQ(s.shownPage(), 3); // the default unit, now the second
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("1:1")});

    // A city dragged while a purifier page is shown: the cities swap, the page stays.
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 0});
    s.settle();
    ASSERT_EQ(s.shownPage(), 4);
    UITableView* cities = s.table(PlaceOrderBlockCity);
    longPressDrag(s, cities, rowCentre(cities, 0), {rowCentre(cities, 1)});
    ASSERT_EQ(user->attentionCityids().size(), 2);
    EXPECT_EQ(user->attentionCityids()[0]->integerID(), 2);
    EXPECT_EQ(s.rowNames(PlaceOrderBlockCity), (QStringList{QStringLiteral("上海"), QStringLiteral("北京")}));
    EXPECT_EQ(s.shownPage(), 4);
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:0")});
}
