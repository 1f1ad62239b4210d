// The drawer list in the application's window: its sections and their heights, choosing a row
// (the page, the default selection, the drawer closing), the detail buttons, the redraws on the
// registry's broadcasts, the page jumps, and following and unfollowing cities from the city
// list. Driven by synthetic touches on the virtual clock.
#include "tests/screens/LeftListTestSupport.h"
#include "tests/support/ChildTest.h"

#include "core/AppParameter.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"

#include <gtest/gtest.h>

using namespace leftlisttest;
using namespace platform;
using qbtest::UiDriver;

namespace {

// Follows count purifiers, each with its own id and serial: a fixed prefix plus the index
// zero-padded to two digits, named from 1 up. For example, i = 4 appends "04" to both and names
// the purifier "净化器 5". The ids stay distinct for counts up to 100.
void followPurifiers(int count)
{
    for (int i = 0; i < count; ++i)
        mainscreentest::followPurifier(QStringLiteral("5a3f0c2e7b9d41e8a6c2f1%1").arg(i, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("1001160500%1").arg(i, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("净化器 %1").arg(i + 1));
}

// Built the same way as followPurifiers, but with its own id and serial prefixes, so the units
// never share an id or serial with the purifiers those helpers follow.
void followUnits(int count)
{
    for (int i = 0; i < count; ++i)
        mainscreentest::followUnit(QStringLiteral("7c1e4b90d2a84f63b5e0a9%1").arg(i, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("1201160500%1").arg(i, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("新风 %1").arg(i + 1));
}

} // namespace

TEST(LeftListUi, SectionsShowCitiesUnitsAndPurifiersSizedByTheirRows)
{
    // Like every test in this file, it returns at once when qbtest::ranInFreshProcess() reports
    // true, so the body runs only when it reports false.
    if (qbtest::ranInFreshProcess())
        return;
    // The numbers of cities, units and purifiers to follow, and the frame heights expected for the
    // city, unit and purifier section contents.
    struct Case {
        int cities, units, purifiers;
        double cityHeight, unitHeight, purifierHeight;
    };
    // The expected heights fit a base of 52 for the city section and 48 for each device section,
    // plus 45 per row. For example, 2 cities give 52 + 2·45 = 142, 3 units give 48 + 3·45 = 183,
    // and 4 purifiers give 48 + 4·45 = 228.
    for (const Case& c : {Case{0, 0, 0, 52, 48, 48}, Case{0, 3, 0, 52, 183, 48}, Case{2, 1, 4, 142, 93, 228}}) {
        SCOPED_TRACE(testing::Message() << c.cities << " cities, " << c.units << " units, " << c.purifiers << " purifiers");
        // Each case gets a fresh window and list. The user's lists belong to the shared AppUser,
        // though, so they are emptied below before following.
        Scene s;
        const auto user = AppUser::sharedAppUser();
        // Each loop removes the first entry until the list is empty, so the counts on screen come
        // only from this case and not from an earlier one.
        while (!user->attentionCityids().isEmpty())
            user->removeAttentionCityID(user->attentionCityids().first());
        while (!user->attentionVentilations().isEmpty())
            user->removeAttentionVentilationID(user->attentionVentilations().first()->devID(),
                                               user->attentionVentilations().first()->devSN());
        while (!user->attentionCleaners().isEmpty())
            user->removeAttentionCleanerID(user->attentionCleaners().first()->devID(), user->attentionCleaners().first()->devSN());
        for (int i = 0; i < c.cities; ++i)
            mainscreentest::followCity(i + 1, QStringLiteral("城市%1").arg(i + 1));
        followUnits(c.units);
        followPurifiers(c.purifiers);
        // The section flags and heights are checked only after the drawer has opened, because
        // opening is what opens the sections that have items.
        s.show();
        s.openDrawer();
        CollapseClick* sections = s.list->LeftTableContentScroller();
        // There are three sections even when all three lists are empty.
        ASSERT_EQ(sections->dataArray().size(), 3); // the detectors are never a section
        EXPECT_EQ(sections->collapseClickCellForIndex(0)->TitleLabel()->text(), TZLocalizedString(QStringLiteral("城市")));
        EXPECT_EQ(sections->collapseClickCellForIndex(1)->TitleLabel()->text(), TZLocalizedString(QStringLiteral("青禾新风系统")));
        EXPECT_EQ(sections->collapseClickCellForIndex(2)->TitleLabel()->text(), TZLocalizedString(QStringLiteral("青禾空气净化器")));
        EXPECT_DOUBLE_EQ(s.list->cityTableContentView()->frameHeight(), c.cityHeight);
        EXPECT_DOUBLE_EQ(s.list->ventilationTableContentView()->frameHeight(), c.unitHeight);
        EXPECT_DOUBLE_EQ(s.list->purifyTableContentView()->frameHeight(), c.purifierHeight);
        // Every section content is expected to be 320 wide, whatever its rows.
        EXPECT_DOUBLE_EQ(s.list->cityTableContentView()->frameWidth(), 320);
        EXPECT_EQ(sections->collapseClickCellForIndex(0)->sonsNumberLabel()->text(), QString::number(c.cities));
        EXPECT_EQ(sections->collapseClickCellForIndex(1)->sonsNumberLabel()->text(), QString::number(c.units));
        EXPECT_EQ(sections->collapseClickCellForIndex(2)->sonsNumberLabel()->text(), QString::number(c.purifiers));
        // A section with items opens when the drawer opens; an empty one starts closed.
        EXPECT_EQ(sections->isClickedArray(), (QList<bool>{c.cities > 0, c.units > 0, c.purifiers > 0}));
        // Only the unit and purifier tables are checked for their row counts here. The city rows
        // are checked through the section's count label above.
        EXPECT_EQ(s.table(PlaceOrderBlockVentilation)->numberOfRowsInSection(0), c.units);
        EXPECT_EQ(s.table(PlaceOrderBlockPurifier)->numberOfRowsInSection(0), c.purifiers);
        // The detector table is never put into a window.
        EXPECT_EQ(s.list->detectorListTable()->window(), nullptr);
    }
}

TEST(LeftListUi, HeaderTapsAreRememberedAndReopenedOnTheNextAppearance)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    s.openDrawer();
    CollapseClick* sections = s.list->LeftTableContentScroller();
    // All three lists have items after followFourPages, so all three sections start open.
    ASSERT_EQ(sections->isClickedArray(), (QList<bool>{true, true, true}));
    // Closing the unit section by its header is remembered as closed.
    UiDriver::tap(sections->collapseClickCellForIndex(1)->TitleButton());
    // finish lets the collapse animation run out before the remembered flag is read.
    s.finish();
    EXPECT_FALSE(s.list->leftCollapseOpenFlag(1));
    // Closing and reopening the drawer is the next appearance. The unit section must then come
    // back closed even though it has a row.
    s.drawer->closeDrawerAnimated(false, nullptr);
    s.settle();
    s.openDrawer();
    EXPECT_EQ(sections->isClickedArray(), (QList<bool>{true, false, true}));
    // The app's name and version.
    EXPECT_EQ(s.list->AppNameLabel()->text(), TZLocalizedString(QStringLiteral("澄霁云舟")));
    // The version label is the localized " v%@" format filled with the bundle's short version
    // string.
    EXPECT_EQ(s.list->VersionLabel()->text(),
              Localization::format(TZLocalizedString(QStringLiteral(" v%@")), AppParameter::bundleShortVersionString()));
}

TEST(LeftListUi, ARowTapShowsThePageMakesItTheDefaultAndClosesTheDrawer)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The pages follow the order city 0, unit 1, purifier A 2, purifier B 3. So purifier row 1
    // lands on page 3, unit row 0 on page 1 and city row 0 on page 0.
    struct Case {
        int64_t block, row;
        int32_t page;
    };
    for (const Case& c : {Case{PlaceOrderBlockPurifier, 1, 3}, Case{PlaceOrderBlockVentilation, 0, 1}, Case{PlaceOrderBlockCity, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.block << ":" << c.row);
        Scene s;
        // The followed lists outlive each Scene. Following only while no city is followed means
        // the first case sets them up and later cases reuse them instead of adding duplicates.
        if (AppUser::sharedAppUser()->attentionCityids().isEmpty())
            followFourPages();
        s.show();
        // Starts every case on purifier A's page, so the purifier case must move from page 2 to
        // page 3.
        s.list->infoPage()->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
        s.openDrawer();
        ASSERT_EQ(s.drawer->openSide(), DrawerSideLeft);
        UiDriver::tap(s.row(c.block, c.row));
        s.finish();
        EXPECT_EQ(s.shownPage(), c.page);
        // Exactly one default remains, the tapped row. For example, the unit case replaces "2:1"
        // from the case before with "1:0".
        EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("%1:%2").arg(c.block).arg(c.row)});
        EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
        // After the drawer closes, the centre of the drawer is the list's main screen itself.
        EXPECT_EQ(s.drawer->centerViewController(), s.list->infoPage());
        if (c.block == PlaceOrderBlockPurifier) {
            ASSERT_TRUE(s.screen()->cleaner());
            // Purifier row 1 is purifier B, the second purifier followed.
            EXPECT_EQ(s.screen()->cleaner()->DeviceID()->devID(), kPurifierB);
        }
        // Reopened, only that row is marked.
        s.openDrawer();
        EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("%1:%2").arg(c.block).arg(c.row)});
        // The mark is the cell's own flag view. The table keeps no selected row of its own after
        // the tap.
        EXPECT_FALSE(s.table(c.block)->indexPathForSelectedRow().isValid());
    }
}

TEST(LeftListUi, ARowOutsideItsListSelectsNothingAndATapOnNoRowDoesNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    s.openDrawer();
    // Remembers the page shown before the call, to show that an out-of-range row leaves it alone.
    const int32_t page = s.shownPage();
    // The registry dropped purifier B without the table being redrawn.
    ASSERT_GE(AppUser::sharedAppUser()->removeAttentionCleanerID(kPurifierB, kPurifierSNB), 0);
    // The delegate method is called directly with row 1, which is now past the end of the user's
    // list.
    s.list->tableViewDidSelectRowAtIndexPath(s.table(PlaceOrderBlockPurifier), NSIndexPath(0, 1));
    s.finish();
    EXPECT_EQ(s.shownPage(), page);
    EXPECT_TRUE(Scene::defaults().isEmpty());
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone); // the drawer still closes

    // A tap the city table passes on without a row leaves everything as it is.
    s.openDrawer();
    // An empty NSIndexPath carries no row. Unlike the out-of-range row above, this leaves the
    // drawer open.
    s.list->tableViewDidSelectRowAtIndexPath(s.table(PlaceOrderBlockCity), NSIndexPath());
    s.finish();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    EXPECT_TRUE(Scene::defaults().isEmpty());
    // And on the real table: a tap below its rows.
    const auto* cities = s.table(PlaceOrderBlockCity);
    // The tap lands 4 points below the city table's frame height, inside the city section's
    // content view, where no row is.
    UiDriver::tap(s.list->cityTableContentView(), QPointF(150, cities->frameHeight() + 4));
    s.finish();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideLeft);
    EXPECT_TRUE(Scene::defaults().isEmpty());
}

TEST(LeftListUi, TheDetailButtonShowsThePageAtOnceAndTheSettingsHalfASecondLater)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    s.openDrawer();
    // Purifier row 1, purifier B, drawn as a deviceListTableViewCell with a detail button.
    auto* row = qobject_cast<deviceListTableViewCell*>(s.row(PlaceOrderBlockPurifier, 1));
    ASSERT_TRUE(row);
    UiDriver::tap(row->deviceDetailBtn());
    // Only settle, with no clock advance: the page and the default must change on the tap itself.
    s.settle();
    EXPECT_EQ(s.shownPage(), 3);
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:1")});
    // After 0.49 s nothing is presented yet; one more 0.02 s step, 0.51 s in all, passes the half
    // second.
    s.clock.advance(0.49);
    EXPECT_EQ(s.presented(), QString());
    s.clock.advance(0.02);
    s.settle();
    EXPECT_EQ(s.presented(), "purifier settings " + kPurifierB);
    const auto settings = std::dynamic_pointer_cast<PurifyDeviceSettingView>(s.drawer->presentedViewController());
    ASSERT_TRUE(settings);
    // The settings screen reports back to the drawer list, which is its delegate.
    EXPECT_EQ(settings->delegate(), std::static_pointer_cast<PurifyDeviceSettingViewDelegate>(s.list));
    // Once the animations finish, the drawer is expected closed with the settings screen still
    // presented.
    s.finish();
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
    s.shot(QStringLiteral("drawer-list-purifier-settings"));
    s.dismissPresented();

    // The ventilation row's button likewise.
    s.openDrawer();
    auto* unitRow = qobject_cast<ventilationListTableViewCell*>(s.row(PlaceOrderBlockVentilation, 0));
    ASSERT_TRUE(unitRow);
    UiDriver::tap(unitRow->deviceDetailBtn());
    // A single 0.51 s step is past the same half-second delay for the ventilation row.
    s.clock.advance(0.51);
    s.settle();
    EXPECT_EQ(s.presented(), "ventilation settings " + kUnit);
    EXPECT_EQ(s.shownPage(), 1);
    s.dismissPresented();

    // A button whose tag is outside the list, or a row without a device, does nothing.
    auto* stray = new UIButton();
    // With two purifiers followed, the only rows are 0 and 1, so tag 2 is past the end and tag -1
    // is before it. Tag 0 with a null device covers the missing device.
    stray->setTag(2);
    s.list->onDetailBtnClickedForDevice(stray, AppCoreData::sharedAppCoreData()->allCleaners().value(kPurifier));
    stray->setTag(-1);
    s.list->onDetailBtnClickedForDevice(stray, AppCoreData::sharedAppCoreData()->allCleaners().value(kPurifier));
    stray->setTag(0);
    s.list->onDetailBtnClickedForDevice(stray, nullptr);
    // A whole second is well past the half-second delay, so any late presentation would show by
    // now.
    s.clock.advance(1.0);
    s.settle();
    EXPECT_EQ(s.presented(), QString());
    // Page 1 is still the one from the ventilation step; none of the stray calls moved it.
    EXPECT_EQ(s.shownPage(), 1);
    // The button was never put into a view, so the test deletes it itself.
    delete stray;

    // The main screen's pads ask for the settings at once; none is ignored.
    s.list->PushSettingViewFrontForPurifyDevice(nullptr);
    s.settle();
    EXPECT_EQ(s.presented(), QString());
    s.list->PushSettingViewFrontForVentilationDevice(s.list->infoPage()->ventilationer());
    s.settle();
    EXPECT_EQ(s.presented(), "ventilation settings " + kUnit);
}

TEST(LeftListUi, TheRegistryRedrawsTheMainScreenForItsOwnDeviceOrCityAndForAnyPresenceChange)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    const auto core = AppCoreData::sharedAppCoreData();
    // Shows purifier A's page, whose title is read after each broadcast below.
    s.list->infoPage()->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
    s.settle();
    const auto shown = s.screen()->cleaner();
    ASSERT_TRUE(shown);
    const auto other = core->allCleaners().value(kPurifierB);
    ASSERT_TRUE(other);
    UILabel* title = s.screen()->TitleLabel();

    // A redraw takes the name from the user's list: renamed there, it shows only on a redraw.
    const auto rename = [](const QString& name) { AppUser::sharedAppUser()->attentionCleaners().first()->setDevName(name); };
    // A report about another purifier leaves the screen as it was.
    rename(QStringLiteral("改名一"));
    core->CleanerRealtimeInfoChange(other);
    // runUntilIdle runs everything queued by the broadcast before the title is read.
    s.clock.runUntilIdle();
    EXPECT_EQ(title->text(), QStringLiteral("客厅净化器"));
    // A report about the shown one (its id in other letters' case) redraws.
    auto twin = core->createNewSuperCleanerDeviceWithDeviceID(mainscreentest::identity(kPurifier.toUpper(), kPurifierSN, "x"));
    core->CleanerRealtimeInfoChange(twin);
    s.clock.runUntilIdle();
    EXPECT_EQ(title->text(), QStringLiteral("改名一"));
    // Any presence change redraws, whichever device it is about.
    rename(QStringLiteral("改名二"));
    // A presence change for the ventilation unit, which is not on screen, still redraws purifier
    // A's page and picks up the second name.
    core->DeviceID(kUnit, true);
    s.clock.runUntilIdle();
    EXPECT_EQ(title->text(), QStringLiteral("改名二"));

    // The city page: the very city object only.
    s.list->infoPage()->setScrollerViewToIndex({PlaceOrderBlockCity, 0});
    s.settle();
    const auto city = s.screen()->city();
    ASSERT_TRUE(city);
    // Renames the shown city's own woeID object. The title keeps the old name until a redraw.
    city->woeID()->setName(QStringLiteral("北京市"));
    // A new CityInfo built from the same woeID is a different object, so the screen does not
    // redraw.
    core->RefreshDataOfCity(CityInfo::initByID(city->woeID()));
    s.clock.runUntilIdle();
    EXPECT_EQ(title->text(), QStringLiteral("北京"));
    // The very object the page shows does redraw, and the new name appears.
    core->RefreshDataOfCity(city);
    s.clock.runUntilIdle();
    EXPECT_EQ(title->text(), QStringLiteral("北京市"));
}

TEST(LeftListUi, PageJumpsByDeviceOrCity)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    // Registers the list as the target of the page jumps; the jumps below reach it through
    // drawerList.
    LeftListPageJumps::setDrawerList(s.list);
    ASSERT_EQ(LeftListPageJumps::drawerList(), s.list);
    const auto jumps = LeftListPageJumps::drawerList();
    struct Case {
        const char* what;
        QString id, sn;
        int32_t page;
    };
    // From page 0: a ventilation unit's type (1201-1298) lands on its page, a purifier's on
    // its own; a device not followed, another type or none changes nothing.
    for (const Case& c : {Case{"unit", kUnit.toUpper(), kUnitSN, 1}, Case{"purifier", kPurifierB, kPurifierSNB, 3},
                          Case{"not followed", QStringLiteral("7c1e4b90d2a84f63b5e0a999"), QStringLiteral("120116059999"), 0},
                          Case{"humidifier type", kPurifier, QStringLiteral("110116050001"), 0}}) {
        SCOPED_TRACE(c.what);
        // Resets to city page 0, and its default, before each case, so every jump starts from the
        // same page.
        s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, 0});
        s.settle();
        // The last argument is the same placeholder in every case; only the id and serial differ.
        jumps->ScrollerInfoViewToDeviceID(mainscreentest::identity(c.id, c.sn, QStringLiteral("x")));
        s.settle();
        EXPECT_EQ(s.shownPage(), c.page);
        // A jump, or a call that does nothing, leaves exactly one default.
        EXPECT_EQ(Scene::defaults().size(), 1);
    }
    // Null device and city ids are ignored, and the page stays 0.
    jumps->ScrollerInfoViewToDeviceID(nullptr);
    jumps->ScrollerInfoViewToCityID(nullptr);
    EXPECT_EQ(s.shownPage(), 0);
    // A city by its integer id.
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 1});
    // City 1 is matched by its integer id alone. The name given is ignored, and the jump also
    // makes city 0:0 the default.
    jumps->ScrollerInfoViewToCityID(mainscreentest::city(1, QStringLiteral("whatever")));
    s.settle();
    EXPECT_EQ(s.shownPage(), 0);
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("0:0")});
    // City 7 is not followed, so the page stays where the last jump left it.
    jumps->ScrollerInfoViewToCityID(mainscreentest::city(7, QStringLiteral("上海")));
    EXPECT_EQ(s.shownPage(), 0);
    // None of the jumps opened or closed the drawer.
    EXPECT_EQ(s.drawer->openSide(), DrawerSideNone);
}

TEST(LeftListUi, OpeningTheDrawerBringsTheMainScreenBackToTheDefaultPage)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    // The default is purifier B, page 3. The next line then moves the page to 0 without changing
    // the default, as a swipe would.
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 1});
    s.list->infoPage()->setScrollerViewToIndex({PlaceOrderBlockCity, 0}); // a swipe, say
    s.settle();
    ASSERT_EQ(s.shownPage(), 0);
    // Opening the drawer scrolls back to the default page, 3.
    s.openDrawer();
    EXPECT_EQ(s.shownPage(), 3);
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:1")});
}

TEST(LeftListUi, FollowingAndUnfollowingCitiesFromTheCityList)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    // One city and one purifier: the city is page 0 and the purifier page 1.
    mainscreentest::followCity(1, QStringLiteral("北京"));
    mainscreentest::followPurifier();
    s.show();
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 0});
    s.settle();
    ASSERT_EQ(s.shownPage(), 1);

    // Unfollowing a city that is not followed changes nothing: page, default and list stay.
    EXPECT_TRUE(s.list->DeselectCity(mainscreentest::city(9, QStringLiteral("广州"))));
    s.settle();
    EXPECT_EQ(s.shownPage(), 1);
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:0")});
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCityids().size(), 1);

    // A new city goes to the end of the cities, shows its page, becomes the default, and its
    // section opens.
    s.openDrawer();
    // Closes the city section first, so that SelectNewCity has to reopen it.
    UiDriver::tap(s.list->LeftTableContentScroller()->collapseClickCellForIndex(0)->TitleButton());
    s.finish();
    ASSERT_FALSE(s.list->leftCollapseOpenFlag(0));
    EXPECT_TRUE(s.list->SelectNewCity(mainscreentest::city(2, QStringLiteral("上海"))));
    s.finish();
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCityids().size(), 2);
    // The new city is appended as page 1 after the first city, which pushes the purifier to page
    // 2.
    EXPECT_EQ(s.shownPage(), 1);
    EXPECT_EQ(s.screen()->city()->Name(), QStringLiteral("上海"));
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("0:1")});
    EXPECT_TRUE(s.list->leftCollapseOpenFlag(0));
    EXPECT_TRUE(s.list->LeftTableContentScroller()->isClickedArray().at(0));
    EXPECT_EQ(s.rowNames(PlaceOrderBlockCity), (QStringList{QStringLiteral("北京"), QStringLiteral("上海")}));
    EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("0:1")}) << "the row of the page shown";
    // The same city again is updated in place and shown.
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 0});
    // City 1 is already followed: the count stays 2, and the page and mark go to its row 0.
    EXPECT_TRUE(s.list->SelectNewCity(mainscreentest::city(1, QStringLiteral("北京"))));
    s.settle();
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCityids().size(), 2);
    EXPECT_EQ(s.shownPage(), 0);
    EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("0:0")});

    // Unfollowing the shown city on page 0 keeps page 0, now the next city.
    EXPECT_TRUE(s.list->DeselectCity(mainscreentest::city(1, QStringLiteral("北京"))));
    s.settle();
    EXPECT_EQ(s.shownPage(), 0);
    EXPECT_EQ(s.screen()->city()->Name(), QStringLiteral("上海"));
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("0:0")});
    EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("0:0")});
    // With the purifier shown, unfollowing the city before it keeps the purifier on screen.
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 0});
    // With no city left, the purifier moves up to page 0 and stays the shown page and the default.
    EXPECT_TRUE(s.list->DeselectCity(mainscreentest::city(2, QStringLiteral("上海"))));
    s.settle();
    EXPECT_EQ(s.shownPage(), 0);
    EXPECT_EQ(s.screen()->cleaner()->DeviceID()->devID(), kPurifier);
    EXPECT_FALSE(s.list->leftCollapseOpenFlag(0)); // no city left
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("2:0")});
    EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("2:0")});
}

TEST(LeftListUi, TheCitySwipeDeleteUnfollowsTheCity)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    mainscreentest::followCity(1, QStringLiteral("北京"));
    mainscreentest::followCity(2, QStringLiteral("上海"));
    s.show();
    s.openDrawer();
    // Calls the table's commit for a delete on row 0 directly; only the second city should remain.
    s.list->tableViewCommitEditingStyleForRowAtIndexPath(s.table(PlaceOrderBlockCity), UITableViewCellEditingStyle::Delete,
                                                         NSIndexPath(0, 0));
    s.settle();
    ASSERT_EQ(AppUser::sharedAppUser()->attentionCityids().size(), 1);
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCityids().first()->integerID(), 2);
    EXPECT_EQ(s.rowNames(PlaceOrderBlockCity), QStringList{QStringLiteral("上海")});
    // Another editing style, or a row outside the list, removes nothing.
    s.list->tableViewCommitEditingStyleForRowAtIndexPath(s.table(PlaceOrderBlockCity), UITableViewCellEditingStyle::Insert,
                                                         NSIndexPath(0, 0));
    s.list->tableViewCommitEditingStyleForRowAtIndexPath(s.table(PlaceOrderBlockCity), UITableViewCellEditingStyle::Delete,
                                                         NSIndexPath(0, 5));
    EXPECT_EQ(AppUser::sharedAppUser()->attentionCityids().size(), 1);
}

// With the last city shown, a swipe delete of a city above it in the open drawer: the page stays
// on that city, and its row, one higher now, is the one marked.
TEST(LeftListUi, ASwipeDeleteAboveTheShownCityKeepsTheShownCitysRowMarked)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    mainscreentest::followCity(1, QStringLiteral("北京"));
    mainscreentest::followCity(2, QStringLiteral("上海"));
    mainscreentest::followCity(3, QStringLiteral("广州"));
    s.show();
    // Makes the third city, page 2, the default, so the drawer opens with its row marked.
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, 2});
    s.openDrawer();
    ASSERT_EQ(s.markedRows(), QStringList{QStringLiteral("0:2")});

    // A leftward drag across the first row, from 80% to 15% of its width at its vertical centre,
    // to reveal its delete button.
    UITableView* cities = s.table(PlaceOrderBlockCity);
    const QRectF first = cities->rectForRowAtIndexPath(NSIndexPath(0, 0));
    UiDriver::drag(cities, QPointF(first.width() * 0.8, first.center().y()), QPointF(first.width() * 0.15, first.center().y()),
                   6, 0.15);
    s.finish();
    // The delete button belongs to the city list table and must show after the swipe before it is
    // tapped.
    UIButton* remove = s.list->citylistTable()->deleteButton();
    ASSERT_TRUE(remove && !remove->isHidden());
    UiDriver::tap(remove);
    s.finish();

    ASSERT_EQ(s.rowNames(PlaceOrderBlockCity), (QStringList{QStringLiteral("上海"), QStringLiteral("广州")}));
    // With the first city gone, the shown city moves from page 2 to page 1 and its row from 2 to
    // 1.
    EXPECT_EQ(s.shownPage(), 1);
    EXPECT_EQ(s.screen()->city()->Name(), QStringLiteral("广州"));
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("0:1")});
    EXPECT_EQ(s.markedRows(), QStringList{QStringLiteral("0:1")});
    s.shot(QStringLiteral("drawer-city-deleted-above-shown"));
}

TEST(LeftListUi, AfterAnImportTheFirstVentilationUnitIsShown)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followFourPages();
    s.show();
    // After this call, the first ventilation unit is the page and the default, and both device
    // sections are open.
    s.list->OnNewDeviceIDAddInApp();
    s.settle();
    EXPECT_EQ(s.shownPage(), 1);
    EXPECT_EQ(Scene::defaults(), QStringList{QStringLiteral("1:0")});
    EXPECT_TRUE(s.list->leftCollapseOpenFlag(1));
    EXPECT_TRUE(s.list->leftCollapseOpenFlag(2));
}

TEST(LeftListUi, TheAccountButtonPresentsTheLoginScreenAndItsCancelDismissesIt)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.show();
    s.openDrawer();
    // A real tap on the account button, with the drawer open, should present the login screen.
    UiDriver::tap(s.list->AccountButton());
    s.finish();
    const auto login = std::dynamic_pointer_cast<LogoInView>(s.drawer->presentedViewController());
    ASSERT_TRUE(login);
    // The login screen works on the shared PDAccount object and reports back to the drawer list.
    EXPECT_EQ(login->viewAccount(), PDAccount::getPDAccountObj());
    EXPECT_EQ(login->delegate(), std::static_pointer_cast<LogoInViewDelegate>(s.list));
    // The cancel reaches the list through its delegate method and dismisses the login screen.
    s.list->LogoInViewCancel();
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController());
}

TEST(LeftListUi, TheDustDetectorListOpensEmptyAndIsRefilledTwoSecondsAfterARescan)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.show();
    // The detector list is presented with no detectors in it.
    s.list->PushDustDetectorListViewFront();
    s.finish();
    ASSERT_EQ(s.presented(), QStringLiteral("detector list"));
    const auto detectors = std::dynamic_pointer_cast<VXDDListViewController>(s.drawer->presentedViewController());
    EXPECT_TRUE(detectors->VXDDList().isEmpty());
    EXPECT_EQ(detectors->delegate(), std::static_pointer_cast<VXDDListViewDelegate>(s.list));
    s.shot(QStringLiteral("drawer-list-detector-list"));
    // A pull to refresh: the refill comes 2 s later (and finds the list still empty).
    s.list->VXDDListNeedRefreshInView(nullptr);
    s.list->VXDDListNeedRefreshInView(detectors);
    // 1.9 s is short of the 2 s delay; a further 0.2 s, 2.1 s in all, passes it. The list is still
    // empty afterwards because no detector is found.
    s.clock.advance(1.9);
    s.settle();
    s.clock.advance(0.2);
    s.settle();
    EXPECT_TRUE(detectors->VXDDList().isEmpty());
    // The back action dismisses the detector list and leaves nothing presented.
    s.list->backOfVXDDListView();
    s.finish();
    EXPECT_EQ(s.presented(), QString());
}
