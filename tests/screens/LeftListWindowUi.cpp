// The application's window as the start-up builds it: an edge drag opens the drawer list over
// the real main screen and a row tap switches the main screen's page; every drawer gesture
// ends by clearing the main screen's pressed highlights; a sideways swipe that starts on a
// row's name closes the drawer. Pictures of the open drawer in Chinese and in English.
#include "tests/screens/LeftListTestSupport.h"

#include "tests/support/ChildTest.h"

#include "screens/LeftListCellKit.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace leftlisttest;
using namespace platform;
using qbtest::UiDriver;

TEST(LeftListWindowUi, AnEdgeDragOpensTheDrawerAndARowTapSwitchesThePage)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    EXPECT_EQ(s.drawer->centerViewController(), s.list->infoPage());
    EXPECT_EQ(s.drawer->leftDrawerViewController(), s.list);
    EXPECT_FALSE(s.drawer->rightDrawerViewController());
    EXPECT_DOUBLE_EQ(s.drawer->maximumLeftDrawerWidth(), s.window->bounds().width() * 4 / 5);
    EXPECT_EQ(s.drawer->openDrawerGestureModeMask(), 10);
    EXPECT_EQ(s.drawer->closeDrawerGestureModeMask(), 254);
    EXPECT_EQ(mm_drawerController(s.list.get()), s.drawer);
    ASSERT_EQ(s.shownPage(), 0);
    // A weather day pressed on the city page.
    UIButton* day = s.screen()->WeatherTableClickBtn(1);
    s.screen()->SetWeatherTableColorSelect(day->tag());
    s.settle();
    ASSERT_EQ(day->backgroundColor(), RootInformationView::selectedButtonColour());

    // From the screen's edge over the lower area (over the pager the pages take the drag).
    UiDriver::drag(s.window.get(), QPointF(10, 500), QPointF(200, 500), 10, 0.2);
    s.finish();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    EXPECT_EQ(day->backgroundColor().alpha(), 0); // the gesture's end cleared it
    EXPECT_EQ(s.list->LeftTableContentScroller()->isClickedArray(), (QList<bool>{true, true, true}));
    EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("0:0")});

    // A tap on the second purifier's row, on the real window.
    UITableViewCell* row = s.row(PlaceOrderBlockPurifier, 1);
    ASSERT_TRUE(row);
    const QPointF onRow = row->convertPointToView(QPointF(100, 22), s.window.get());
    ASSERT_LT(onRow.x(), s.drawer->maximumLeftDrawerWidth());
    UiDriver::tap(s.window.get(), onRow);
    s.finish();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    EXPECT_EQ(s.shownPage(), 3);
    ASSERT_TRUE(s.screen()->cleaner());
    EXPECT_EQ(s.screen()->cleaner()->DeviceID()->devID(), kPurifierB);
    EXPECT_EQ(s.screen()->TitleLabel()->text(), QStringLiteral("卧室净化器"));
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:1")});

    // The menu button opens it again, with the mark on that row.
    UiDriver::tap(s.screen()->MenuButton());
    s.finish();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("2:1")});
}

TEST(LeftListWindowUi, ASwipeThatStartsOnARowsNameClosesTheDrawerOneOnTheBareRowDoesNot)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    struct Case {
        const char* name;
        PlaceOrderBlock block;
        bool onName; // else on the row's empty left margin
        bool closes;
    };
    const Case cases[] = {
        {"a purifier's name", PlaceOrderBlockPurifier, true, true},
        {"the bare row", PlaceOrderBlockPurifier, false, false},
        {"a ventilation unit's name", PlaceOrderBlockVentilation, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.openDrawer();
        s.finish();
        ASSERT_EQ(s.drawer->openSide(), DrawerSideLeft);
        auto* row = qobject_cast<LeftListDeviceRowCell*>(s.row(c.block, 0));
        ASSERT_TRUE(row);
        UILabel* name = row->deviceNameLabel();
        ASSERT_FALSE(name->isUserInteractionEnabled()); // the touch lands on the content view
        const QPointF inRow = c.onName ? name->frame().center() : QPointF(leftlistcell::kNameLeft / 2, leftlistcell::kRowHeight / 2);
        const QPointF start = row->contentView()->convertPointToView(inRow, s.window.get());
        ASSERT_EQ(s.window->hitTest(start), row->contentView());
        ASSERT_EQ(name->frame().contains(inRow), c.onName);
        UiDriver::drag(s.window.get(), start, start - QPointF(150, 0), 10, 0.15);
        s.finish();
        EXPECT_EQ(s.drawer->openSide(), c.closes ? DrawerSideNone : DrawerSideLeft);
    }
}

namespace {

void takeScreenshots(const QString& language)
{
    Scene s;
    mainscreentest::followCity(1, QStringLiteral("北京"));
    mainscreentest::followCity(2, QStringLiteral("克孜勒苏柯尔克孜自治州"));
    mainscreentest::followUnit();
    mainscreentest::followPurifier(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"));
    mainscreentest::followPurifier(kPurifierB, kPurifierSNB, QStringLiteral("主卧室靠窗那台很久以前买的净化器"));
    s.show();
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 1});
    s.settle();
    UiDriver::drag(s.window.get(), QPointF(8, 500), QPointF(260, 500), 10, 0.2);
    s.finish(2.0);
    s.shot(QStringLiteral("drawer-list-") + language);
    // The detail button held down.
    auto* row = qobject_cast<deviceListTableViewCell*>(s.row(PlaceOrderBlockPurifier, 0));
    UiDriver::press(row->deviceDetailBtn());
    s.settle();
    s.shot(QStringLiteral("drawer-list-detail-pressed-") + language);
    UiDriver::release(row->deviceDetailBtn(), QPointF(-200, 0));
    s.settle();
}

void takeEmptyScreenshot(const QString& language)
{
    Scene s;
    s.show();
    s.openDrawer();
    s.finish(1.0);
    s.shot(QStringLiteral("drawer-list-empty-") + language);
}

} // namespace

TEST(LeftListWindowUi, DISABLED_Screenshots)
{
    takeScreenshots(qEnvironmentVariable("QUELLBREEZE_LANG"));
}

TEST(LeftListWindowUi, DISABLED_EmptyScreenshot)
{
    takeEmptyScreenshot(qEnvironmentVariable("QUELLBREEZE_LANG"));
}

TEST(LeftListWindowUi, ScreenshotsInChineseAndEnglish)
{
    if (qbtest::ranInFreshProcess())
        return;
    for (const QString& language : {QStringLiteral("zh-Hans"), QStringLiteral("en")}) {
        for (const char* test : {"Screenshots", "EmptyScreenshot"}) {
            SCOPED_TRACE(language.toStdString() + " " + test);
            qbtest::ChildTestOptions options;
            options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), language);
            options.environment.insert(QStringLiteral("QUELLBREEZE_HOME"), qEnvironmentVariable("QUELLBREEZE_HOME") + QStringLiteral("-")
                                                                                + language + QLatin1Char('-') + QLatin1String(test));
            options.timeoutMs = 60000;
            options.mergeErrors = true;
            const qbtest::ChildTestResult child
                = qbtest::runChildTest(QStringLiteral("LeftListWindowUi.DISABLED_") + QLatin1String(test), options);
            ASSERT_TRUE(child.finished);
            EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        }
        for (const char* picture : {"drawer-list-", "drawer-list-detail-pressed-", "drawer-list-empty-"}) {
            SCOPED_TRACE(picture);
            EXPECT_TRUE(QFileInfo::exists(qbtest::screenshotDir() + QLatin1Char('/') + QLatin1String(picture) + language
                                          + QStringLiteral(".png")));
        }
    }
}
