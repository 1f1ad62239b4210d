// A city followed again after it was dropped, in the application's window on the virtual
// clock: the user chose a monitoring station for it on the main screen, unchecks it in the
// city list the drawer opens and checks it again. The page, the registry's live city, the
// saved list and the list handed to the watch then show one and the same choice.
#include "tests/screens/LeftListTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakePositionSource.h"

#include "controls/PopListMenu.h"
#include "core/VextoraSystem.h"
#include "screens/CityListViewViewController.h"
#include "weather/VXCityList.h"

#include "platform/foundation/AppGroupMessageChannel.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Localization.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace leftlisttest;
using namespace platform;
using qbtest::FakeUrlReply;
using qbtest::UiDriver;

namespace {

QJsonObject station(const QString& code, const QString& name)
{
    return {{QStringLiteral("station_code"), code}, {QStringLiteral("station_name"), name}, {QStringLiteral("zipcode"), QStringLiteral("100000")}};
}

CityWoeIDPtr databaseCity(const QString& name)
{
    for (const CityWoeIDPtr& city : VXCityList::getCitywoeidsByName(name))
        if (city->name() == name)
            return city;
    return nullptr;
}

// The station each place holds for the city (empty for the city average), or "missing".
QString stationOf(const CityWoeIDPtr& city)
{
    if (!city)
        return QStringLiteral("missing");
    return city->defaultAQIPoint() ? city->defaultAQIPoint()->pointName() : QString();
}

// The first city of a list of keyed archives, as the saved list and the watch's message hold them.
CityWoeIDPtr firstArchivedCity(const QVariant& list)
{
    if (list.typeId() != QMetaType::QVariantList || list.toList().isEmpty())
        return nullptr;
    return KeyedUnarchiver::unarchive<CityWoeID>(list.toList().first().toByteArray(), CityWoeID::archiveClasses());
}

CityWoeIDPtr savedCity()
{
    return firstArchivedCity(UserDefaults::standard().objectForKey(QString::fromLatin1(AppUser::UserCityDefault)));
}

CityWoeIDPtr cityForTheWatch()
{
    const AppGroupMessageChannel channel(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    return firstArchivedCity(channel.messageWithIdentifier(QStringLiteral("UserCityIDArray")));
}

// Taps the row of the city list that shows the city (scrolled to it first).
void tapCityRow(CityListViewViewController& cities, const QString& name)
{
    UITableView* table = cities.CityTableView();
    ASSERT_NE(table, nullptr);
    for (int64_t s = 0; s < table->numberOfSections(); ++s) {
        for (int64_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
            const NSIndexPath path(s, r);
            const CityWoeIDPtr city = cities.getCityAtTableViewIndexPath(path);
            if (!city || city->name() != name)
                continue;
            table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
            table->layoutIfNeeded();
            UITableViewCell* cell = table->cellForRowAtIndexPath(path);
            ASSERT_NE(cell, nullptr);
            UiDriver::tap(cell);
            return;
        }
    }
    FAIL() << "no row for " << name.toStdString();
}

} // namespace

TEST(CityFollowedAgainUi, ACityCheckedAgainShowsTheChoiceItIsSavedWithEverywhere)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    const auto gps = qbtest::FakePositionSourceHub::install();
    Settings::write(QStringLiteral("location/servicesEnabled"), true);
    Settings::write(QStringLiteral("location/authorization"), QStringLiteral("whenInUse"));
    s.transport->on(QStringLiteral("GET"), QStringLiteral("pm25/get_positions"),
                    FakeUrlReply::json(QJsonArray{station(QStringLiteral("1001A"), QStringLiteral("东四")),
                                                  station(QStringLiteral("1002A"), QStringLiteral("天坛"))}));
    // A returning user: Beijing comes from the saved list, a record of its own.
    const CityWoeIDPtr listed = databaseCity(QStringLiteral("北京"));
    ASSERT_TRUE(listed);
    auto followed = std::make_shared<CityWoeID>();
    followed->deepCopy(listed);
    AppUser::sharedAppUser()->addAttentionCityID(followed);
    const int64_t id = listed->integerID();
    s.show();
    s.clock.advance(8); // the city's first questions, its stations among them
    s.settle();
    const auto core = AppCoreData::sharedAppCoreData();
    ASSERT_TRUE(core->allCities().value(id));
    ASSERT_TRUE(core->allCities().value(id)->getCityAQIMonitorArray());
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, 0});
    s.finish();

    // The station 天坛, from the page's list of monitoring points.
    UiDriver::tap(s.screen()->currentPage()->MonitorPointListButton());
    UiDriver::finishAnimations();
    PopListMenuView* menu = PopListMenu::sharedMenu().menuView();
    ASSERT_NE(menu, nullptr);
    UiDriver::tap(menu->table()->cellForRowAtIndexPath(NSIndexPath(0, 2)));
    UiDriver::finishAnimations();
    s.clock.advance(RootInformationView::kRefreshSeconds); // the screen's next refresh
    s.settle();
    ASSERT_EQ(s.screen()->currentPage()->TopLeftMonitorPointLabel()->text(), QStringLiteral("天坛"));
    ASSERT_EQ(stationOf(savedCity()), QStringLiteral("天坛"));
    ASSERT_EQ(stationOf(cityForTheWatch()), QStringLiteral("天坛"));

    // The city list from the drawer: Beijing unchecked (the list stays), then checked again.
    s.openDrawer();
    UiDriver::tap(s.list->AddCityButton());
    s.finish();
    const auto cities = std::dynamic_pointer_cast<CityListViewViewController>(s.drawer->presentedViewController());
    ASSERT_TRUE(cities);
    s.clock.runUntilIdle(); // the city index
    tapCityRow(*cities, QStringLiteral("北京"));
    s.finish();
    ASSERT_TRUE(AppUser::sharedAppUser()->attentionCityids().isEmpty());
    ASSERT_EQ(s.drawer->presentedViewController(), cities);
    tapCityRow(*cities, QStringLiteral("北京"));
    s.finish();
    EXPECT_FALSE(s.drawer->presentedViewController()) << "checking a city closes the list";
    s.drawer->closeDrawerAnimated(false, nullptr);
    s.settle();
    ASSERT_EQ(AppUser::sharedAppUser()->attentionCityids().size(), 1);

    // One choice everywhere: the city average, as the city list handed Beijing over.
    const CityWoeIDPtr inTheList = AppUser::sharedAppUser()->attentionCityids().first();
    const CityInfoPtr live = core->allCities().value(id);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->woeID(), inTheList) << "the live city is the one of the saved record";
    EXPECT_EQ(stationOf(live->woeID()), QString());
    EXPECT_EQ(stationOf(savedCity()), QString());
    EXPECT_EQ(stationOf(cityForTheWatch()), QString());
    s.list->SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, 0});
    s.finish();
    ASSERT_EQ(s.screen()->city(), live);
    EXPECT_EQ(s.screen()->currentPage()->TopLeftMonitorPointLabel()->text(),
              Localization::format(TZLocalizedString(QStringLiteral("%@ (均值)")), inTheList->name()));
    s.shot(QStringLiteral("city-followed-again-average"));

    // A station chosen now reaches the page, the list and the watch alike.
    s.clock.advance(8); // the new live city's stations
    s.settle();
    ASSERT_TRUE(live->getCityAQIMonitorArray());
    UiDriver::tap(s.screen()->currentPage()->MonitorPointListButton());
    UiDriver::finishAnimations();
    menu = PopListMenu::sharedMenu().menuView();
    ASSERT_NE(menu, nullptr);
    UiDriver::tap(menu->table()->cellForRowAtIndexPath(NSIndexPath(0, 1)));
    UiDriver::finishAnimations();
    s.clock.advance(RootInformationView::kRefreshSeconds);
    s.settle();
    EXPECT_EQ(s.screen()->currentPage()->TopLeftMonitorPointLabel()->text(), QStringLiteral("东四"));
    EXPECT_EQ(stationOf(live->woeID()), QStringLiteral("东四"));
    EXPECT_EQ(stationOf(savedCity()), QStringLiteral("东四"));
    EXPECT_EQ(stationOf(cityForTheWatch()), QStringLiteral("东四"));
}
