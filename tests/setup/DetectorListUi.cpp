// The dust detector list: the empty list the registry gives, rows of detectors, a list of
// something else keeping the rows, the pull-to-refresh asking the delegate for a rescan and
// ending when the delegate refills the list, and the way back.
#include "tests/setup/SettingsTestSupport.h"
#include "tests/support/ChildTest.h"

#include "setup/VXDDListViewController.h"

#include "core/VextoraSystem.h"
#include "DeviceModule/VXDustDetector.h"

#include "platform/foundation/Localization.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;

namespace {

struct Drawer : VXDDListViewDelegate {
    int backs = 0;
    QList<std::shared_ptr<VXDDListViewController>> refreshes;
    void backOfVXDDListView() override { ++backs; }
    void VXDDListNeedRefreshInView(const std::shared_ptr<VXDDListViewController>& list) override { refreshes << list; }
};

VXDDListNodePtr node(const QString& name, bool connected)
{
    auto n = std::make_shared<VXDDListNode>();
    n->setDetectorName(name);
    n->setDetectorSN(name + QStringLiteral("-SN"));
    n->setIsConnected(connected);
    return n;
}

struct Scene {
    VirtualClock clock;
    Window window;
    std::shared_ptr<Drawer> drawer = std::make_shared<Drawer>();
    std::shared_ptr<VXDDListViewController> list = std::make_shared<VXDDListViewController>();

    // As the drawer opens it: itself as delegate, the registry's detector list.
    Scene()
    {
        list->setDelegate(drawer);
        list->loadViewIfNeeded();
        list->setVXDDList(QList<VXDDListNodePtr>());
        window.present(list);
    }
    int rows() const { return int(list->DetectorListTable()->numberOfRowsInSection(0)); }
    QString rowName(int row) const
    {
        auto* cell = qobject_cast<VXDDListCell*>(list->DetectorListTable()->cellForRowAtIndexPath(NSIndexPath(0, row)));
        return cell ? cell->detectorNameLabel()->text() : QString();
    }
};

} // namespace

TEST(DetectorListUi, TheRegistrysEmptyListShowsTheNoDetectorMessage)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    EXPECT_EQ(s.rows(), 0);
    EXPECT_EQ(s.list->MessageLabel()->text(), TZLocalizedString(QStringLiteral("Dustdetector_ConnectedNoDevice")));
    UiDriver::saveScreenshot(s.list->view(), QStringLiteral("setup-detector-list-empty"));
}

TEST(DetectorListUi, RowsShowTheirDetectorsAndAListOfSomethingElseKeepsThem)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.list->setVXDDList(QList<VXDDListNodePtr>{node(QStringLiteral("Bedroom"), false), node(QStringLiteral("Study"), true)});
    s.list->DetectorListTable()->layoutIfNeeded();
    ASSERT_EQ(s.rows(), 2);
    EXPECT_EQ(s.rowName(0), QStringLiteral("Bedroom"));
    auto* connected = qobject_cast<VXDDListCell*>(s.list->DetectorListTable()->cellForRowAtIndexPath(NSIndexPath(0, 1)));
    ASSERT_TRUE(connected);
    EXPECT_FALSE(connected->selectedFlagView()->isHidden());
    EXPECT_EQ(connected->connectFlagLabel()->text(), TZLocalizedString(QStringLiteral("Dustdetector_HasConnected")));
    EXPECT_EQ(connected->tag(), 1);
    auto* idle = qobject_cast<VXDDListCell*>(s.list->DetectorListTable()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    EXPECT_TRUE(idle->selectedFlagView()->isHidden());
    EXPECT_TRUE(idle->connectFlagLabel()->text().isEmpty());
    EXPECT_EQ(s.list->MessageLabel()->text(),
              Localization::format(TZLocalizedString(QStringLiteral("Dustdetector_HasConnected")), QStringLiteral("Study")));
    UiDriver::saveScreenshot(s.list->view(), QStringLiteral("setup-detector-list-rows"));

    // The registry's own detector records are no list nodes: the rows stay, the table reloads.
    auto detector = std::make_shared<VXDustDetector>();
    s.list->setVXDDList(QList<VXDustDetectorPtr>{detector});
    EXPECT_EQ(s.list->VXDDList().size(), 2);
    EXPECT_EQ(s.rows(), 2);
    s.list->setVXDDList(QList<VXDDListNodePtr>{nullptr, node(QStringLiteral("Hall"), false)});
    EXPECT_EQ(s.list->VXDDList().size(), 2);
    EXPECT_EQ(s.rowName(0), QStringLiteral("Bedroom"));

    // An empty list of anything is taken.
    s.list->setVXDDList(QList<VXDustDetectorPtr>());
    EXPECT_EQ(s.rows(), 0);
    // A null node is ignored by a row.
    VXDDListCell cell;
    cell.setDetectorNode(node(QStringLiteral("Kitchen"), true));
    cell.setDetectorNode(nullptr);
    EXPECT_EQ(cell.detectorNode()->detectorName(), QStringLiteral("Kitchen"));
}

TEST(DetectorListUi, PullingDownAsksForARescanThatEndsWhenTheListComesBack)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    UITableView* table = s.list->DetectorListTable();
    UiDriver::drag(table, QPointF(180, 40), QPointF(180, 260), 12, 0.4);
    UiDriver::finishAnimations();
    ASSERT_EQ(s.drawer->refreshes.size(), 1);
    EXPECT_EQ(s.drawer->refreshes.first(), s.list);
    EXPECT_TRUE(s.list->header()->isRefreshing());

    // The drawer answers 2 s later with the registry's list (of detectors, here empty).
    s.clock.advance(2.0);
    s.list->setVXDDList(QList<VXDustDetectorPtr>());
    s.list->refreshTablelist();
    EXPECT_FALSE(s.list->header()->isRefreshing());
    EXPECT_EQ(s.rows(), 0);

    // The refresh button asks as well; a list without delegate asks nobody.
    s.list->OnRefreshBtnClicked(nullptr);
    EXPECT_EQ(s.drawer->refreshes.size(), 2);

    ASSERT_TRUE(s.list->backButton());
    UiDriver::tap(s.list->backButton());
    EXPECT_EQ(s.drawer->backs, 1);
    s.list->setDelegate(nullptr);
    s.list->BackToSuperViewWithClickedIndex(3);
    EXPECT_EQ(s.drawer->backs, 1);
}
