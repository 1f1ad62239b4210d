// The city list on the virtual clock, opened as the drawer list opens it: the letter sections
// and their index, the search by pinyin initials and by Chinese text (also typed before the
// city index has arrived), following and unfollowing with their notices, the located city
// from an in-process position with the geocoding retries, location refused, the nearby
// devices' location upload 5 s after the screen appears, and screenshots in English and
// Chinese.
#include "tests/screens/CityListTestSupport.h"
#include "tests/support/ChildTest.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIAlertController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QProcess>

#include <gtest/gtest.h>

using namespace citylisttest;
using platform::NSIndexPath;
using qbtest::UiDriver;

namespace {

// Every city of the database whose name the predicate accepts, in list order.
QStringList databaseNames(const std::function<bool(const CityWoeIDPtr&)>& accept)
{
    QStringList names;
    VXCityList::getAllCityWoeIDList()->forEach([&](const CityWoeIDPtr& city) {
        if (accept(city))
            names << city->name();
    });
    return names;
}

} // namespace

TEST(CityListViewUi, TheDatabaseInLetterSectionsWithAnIndexThatJumpsToALetter)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.open();
    ASSERT_TRUE(host.screen->isCityIndexReady());
    const QStringList letters = VXCityList::getAllCityWoeIDList()->letters;
    EXPECT_EQ(host.screen->FirstLetterArray(), letters);
    EXPECT_FALSE(letters.contains(QStringLiteral("I")));
    EXPECT_EQ(host.screen->CityTableView()->numberOfSections(), letters.size());
    EXPECT_EQ(host.screen->searchSource().size(), databaseNames([](const CityWoeIDPtr&) { return true; }).size());
    ASSERT_TRUE(host.screen->indexView());
    EXPECT_EQ(host.screen->indexView()->indexItems(), letters);
    EXPECT_FALSE(host.screen->indexView()->isHidden());
    UiDriver::advance(1.0);
    EXPECT_EQ(host.screen->CityTableView()->contentOffset().y(), 0) << "the list ran back to its top";

    // Sections are headed by their letter; rows show name and province, with the mark of a
    // followed city.
    const auto* header = qobject_cast<platform::UILabel*>(
        host.screen->CityTableView()->headerViewForSection(0)->subviews().value(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), letters.first());
    AppUser::sharedAppUser()->addAttentionCityID(databaseCity(QStringLiteral("北京")));
    cityListCell* beijing = host.rowOf(QStringLiteral("北京"));
    ASSERT_TRUE(beijing);
    EXPECT_EQ(beijing->cityNameLabel()->text(), QStringLiteral("北京 北京"));
    EXPECT_FALSE(beijing->selectedImage()->isHidden());
    cityListCell* shanghai = host.rowOf(QStringLiteral("上海"));
    ASSERT_TRUE(shanghai);
    EXPECT_TRUE(shanghai->selectedImage()->isHidden());

    // A finger on the index at "S", lifted there: the list jumps to the S section.
    SectionIndexView* index = host.screen->indexView();
    const int64_t s = letters.indexOf(QStringLiteral("S"));
    UiDriver::press(index, index->itemFrame(s).center());
    EXPECT_EQ(index->touchedIndex(), s);
    UiDriver::release(index, index->itemFrame(s).center());
    UiDriver::advance(1.0);
    platform::UITableView* table = host.screen->CityTableView();
    EXPECT_NEAR(table->contentOffset().y(), table->rectForSection(s).top(), 1);
    // A touch away from the index goes to the table.
    EXPECT_EQ(index->hitTest(QPointF(40, 100)), nullptr);
}

TEST(CityListViewUi, InitialsAndChineseTextFindTheirCities)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.open();

    host.type(QStringLiteral("BJ"));
    EXPECT_TRUE(host.screen->isSearching());
    EXPECT_TRUE(host.resultNames().contains(QStringLiteral("北京")));
    EXPECT_EQ(host.resultNames(), databaseNames([](const CityWoeIDPtr& city) {
                  return PinyinConverter::initialsOf(city->name(), city->pinyin()).contains(QStringLiteral("bj"));
              }));
    EXPECT_TRUE(host.screen->indexView()->isHidden());
    EXPECT_EQ(host.screen->CityTableView()->numberOfSections(), 1);
    EXPECT_EQ(host.screen->tableViewHeightForHeaderInSection(host.screen->CityTableView(), 0), 0);
    ASSERT_TRUE(host.rowOf(QStringLiteral("北京")));

    // Readings of place names: 长沙 is "cs", not the usual reading's "zs"; 厦门 is "xm".
    host.clearSearch();
    host.type(QStringLiteral("cs"));
    EXPECT_TRUE(host.resultNames().contains(QStringLiteral("长沙")));
    host.clearSearch();
    host.type(QStringLiteral("xm"));
    EXPECT_TRUE(host.resultNames().contains(QStringLiteral("厦门")));

    host.clearSearch();
    host.type(QStringLiteral("北"));
    const QStringList withBei =
        databaseNames([](const CityWoeIDPtr& city) { return city->name().contains(QStringLiteral("北")); });
    EXPECT_EQ(host.resultNames(), withBei);
    EXPECT_TRUE(withBei.contains(QStringLiteral("北京")));
    EXPECT_TRUE(host.screen->FoundNoCityMsgLabel()->isHidden());

    // Clearing leaves search mode, shows the index again and puts the keyboard away.
    EXPECT_TRUE(host.searchBar()->isEditing());
    host.clearSearch();
    host.settle();
    EXPECT_FALSE(host.screen->isSearching());
    EXPECT_FALSE(host.screen->indexView()->isHidden());
    EXPECT_FALSE(host.searchBar()->isEditing());
    EXPECT_EQ(host.screen->CityTableView()->numberOfSections(), host.screen->FirstLetterArray().size());
}

TEST(CityListViewUi, NoResultShowsTheTextAndHidesTheIndex)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.open();
    for (const QString& text : {QStringLiteral("qqqz"), QStringLiteral("火星")}) {
        SCOPED_TRACE(text.toStdString());
        host.clearSearch();
        host.type(text);
        EXPECT_TRUE(host.screen->searchResults().isEmpty());
        EXPECT_FALSE(host.screen->FoundNoCityMsgLabel()->isHidden());
        EXPECT_EQ(host.screen->FoundNoCityMsgLabel()->text(), QStringLiteral("No city found"));
        EXPECT_TRUE(host.screen->indexView()->isHidden());
        EXPECT_EQ(host.screen->CityTableView()->numberOfRowsInSection(0), 0);
    }
    host.clearSearch();
    EXPECT_TRUE(host.screen->FoundNoCityMsgLabel()->isHidden());
    EXPECT_FALSE(host.screen->indexView()->isHidden());
}

// The screen never waits for the city database: it comes up empty, a search typed meanwhile
// says nothing yet, and its results show when the index arrives.
TEST(CityListViewUi, ASearchTypedBeforeTheIndexArrivesShowsItsResultsThen)
{
    if (qbtest::ranInFreshProcess())
        return;
    ASSERT_FALSE(CityListSearchIndex::loaded()) << "a fresh process has no index yet";
    CityListHost host;
    host.present();
    EXPECT_FALSE(host.screen->isCityIndexReady());
    host.type(QStringLiteral("BJ"));
    EXPECT_TRUE(host.screen->isSearching());
    EXPECT_TRUE(host.screen->searchResults().isEmpty());
    EXPECT_TRUE(host.screen->FoundNoCityMsgLabel()->isHidden()) << "no \"not found\" before the index is there";

    host.settle();
    ASSERT_TRUE(host.screen->isCityIndexReady());
    EXPECT_TRUE(host.resultNames().contains(QStringLiteral("北京")));
    EXPECT_TRUE(host.screen->indexView()->isHidden()) << "still searching";
    host.clearSearch();
    EXPECT_EQ(host.screen->CityTableView()->numberOfSections(), host.screen->FirstLetterArray().size());
}

// The first opening waits for the city index; a later one finds it loaded and builds its
// sections before the table has its size. Both show the letter over each section.
TEST(CityListViewUi, EveryOpeningShowsTheLetterOverTheFirstSection)
{
    if (qbtest::ranInFreshProcess())
        return;
    for (const char* opening : {"first", "second"}) {
        SCOPED_TRACE(opening);
        CityListHost host;
        host.open();
        UiDriver::advance(1.0);
        ASSERT_TRUE(host.screen->isCityIndexReady());
        platform::UIView* header = host.screen->CityTableView()->headerViewForSection(0);
        ASSERT_TRUE(header);
        const auto* letter = qobject_cast<platform::UILabel*>(header->subviews().value(0));
        ASSERT_TRUE(letter);
        EXPECT_EQ(letter->text(), host.screen->FirstLetterArray().value(0));
        EXPECT_GE(letter->frame().right(), letter->frameX() + QFontMetricsF(letter->font()).horizontalAdvance(letter->text()));
        UiDriver::saveScreenshot(&host.window, QStringLiteral("city-list-opening-") + QLatin1String(opening));
    }
}

TEST(CityListViewUi, FollowingACityClosesTheScreenAndTheUserFollowsIt)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.open();
    host.type(QStringLiteral("北京"));
    cityListCell* row = host.rowOf(QStringLiteral("北京"));
    ASSERT_TRUE(row);
    UiDriver::tap(row);
    EXPECT_EQ(host.drawer->calls, QStringList{QStringLiteral("select 北京")});
    EXPECT_FALSE(row->selectedImage()->isHidden());
    EXPECT_EQ(followedNames(), QStringList{QStringLiteral("北京")});
    ASSERT_EQ(host.notices().size(), 1);
    NotifyHUD* notice = host.notices().first();
    EXPECT_EQ(notice->textLabel()->text(), QStringLiteral("Added 北京"));
    EXPECT_EQ(notice->superview(), &host.window) << "above the screen, so that it stays while it closes";

    UiDriver::finishAnimations();
    EXPECT_FALSE(host.isShown());
    UiDriver::advance(2.5);
    UiDriver::finishAnimations();
    host.settle();
    EXPECT_TRUE(host.notices().isEmpty()) << "the notice takes itself away";
}

TEST(CityListViewUi, TappingAFollowedCityUnfollowsItAndASecondNoticeWaits)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    AppUser::sharedAppUser()->addAttentionCityID(databaseCity(QStringLiteral("上海")));
    host.open();
    host.type(QStringLiteral("上海"));
    cityListCell* row = host.rowOf(QStringLiteral("上海"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->selectedImage()->isHidden());

    UiDriver::tap(row);
    EXPECT_TRUE(row->selectedImage()->isHidden());
    EXPECT_TRUE(followedNames().isEmpty());
    ASSERT_EQ(host.notices().size(), 1);
    NotifyHUD* notice = host.notices().first();
    EXPECT_EQ(notice->textLabel()->text(), QStringLiteral("Removed 上海"));
    EXPECT_TRUE(notice->isDescendantOfView(host.screen->view()));
    UiDriver::advance(0.2);
    EXPECT_TRUE(host.isShown()) << "unfollowing keeps the screen open";

    // While that notice is still on its way, a tap follows again but shows no second notice.
    EXPECT_TRUE(notice->isAnimating());
    UiDriver::tap(row);
    EXPECT_EQ(followedNames(), QStringList{QStringLiteral("上海")});
    EXPECT_EQ(host.notices(), QList<NotifyHUD*>{notice});
    UiDriver::finishAnimations();
    EXPECT_FALSE(host.isShown()) << "following closes it";
    EXPECT_EQ(host.drawer->calls, (QStringList{QStringLiteral("deselect 上海"), QStringLiteral("select 上海")}));
}

TEST(CityListViewUi, TheLocatedCityCanBeFollowedFromItsRow)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.gps->setPosition(31.2304, 121.4737);
    host.present();
    EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("Finding your location…"));
    host.settle();
    ASSERT_TRUE(host.screen->LocationCity());
    EXPECT_EQ(host.screen->LocationCity()->integerID(), 310000);
    EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("上海"));
    EXPECT_TRUE(host.screen->selectedFlagImg()->isHidden());
    EXPECT_FALSE(host.screen->locationManager()->isUpdatingLocation()) << "a fix stops the updates";

    UiDriver::tap(host.screen->currentCityButton());
    EXPECT_FALSE(host.screen->selectedFlagImg()->isHidden());
    EXPECT_EQ(followedNames(), QStringList{QStringLiteral("上海")});
    EXPECT_FALSE(host.rowOf(QStringLiteral("上海"))->selectedImage()->isHidden()) << "its row in the list too";
    UiDriver::finishAnimations();
    EXPECT_FALSE(host.isShown());
}

// The located city and its row in the list are one city: unfollowing it from the list takes
// the located row's mark away too.
TEST(CityListViewUi, TheLocatedRowsMarkFollowsAChangeMadeInTheList)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    AppUser::sharedAppUser()->addAttentionCityID(databaseCity(QStringLiteral("上海")));
    host.gps->setPosition(31.2304, 121.4737);
    host.open();
    ASSERT_FALSE(host.screen->selectedFlagImg()->isHidden());
    host.type(QStringLiteral("上海"));
    UiDriver::tap(host.rowOf(QStringLiteral("上海")));
    EXPECT_TRUE(followedNames().isEmpty());
    EXPECT_TRUE(host.screen->selectedFlagImg()->isHidden());
}

TEST(CityListViewUi, ACityTheDatabaseDoesNotKnowCannotBeFollowedFromItsRow)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.open();
    auto unknown = std::make_shared<CityWoeID>();
    unknown->setName(QStringLiteral("三沙"));
    unknown->setIntegerID(-1);
    host.screen->setLocationCity(unknown);
    host.screen->setLocationCity(nullptr);
    EXPECT_EQ(host.screen->LocationCity(), unknown) << "none is ignored";
    EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("三沙 (no weather data)"));
    UiDriver::tap(host.screen->currentCityButton());
    EXPECT_TRUE(host.drawer->calls.isEmpty());
    EXPECT_TRUE(host.screen->selectedFlagImg()->isHidden());
    EXPECT_TRUE(host.isShown());
}

// At sea the geocoder names no place: the answer is asked again every 2 s, five times, and
// the sixth failure starts the updates again, which brings a fresh round. The user's
// language settings are never touched.
TEST(CityListViewUi, GeocodingRetriesFiveTimesThenStartsTheUpdatesAgain)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.gps->setPosition(30.0, 125.0);
    const QStringList languages = platform::Localization::preferredLanguages();
    host.open();
    EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("Locating again…"));
    EXPECT_FALSE(host.screen->LocationCity());
    QList<int32_t> counts{host.screen->GeoLocationRetryCount()};
    for (int step = 0; step < 5; ++step) {
        host.clock->advanceUntilIdle(2.0);
        counts << host.screen->GeoLocationRetryCount();
    }
    // After the first answer one retry is counted; the failure at 10 s restarts (count 0)
    // and the restart's fix fails at once (count 1 again).
    EXPECT_EQ(counts, (QList<int32_t>{1, 2, 3, 4, 5, 1}));
    EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("Locating again…"));
    EXPECT_EQ(platform::Localization::preferredLanguages(), languages);
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(QStringLiteral("AppleLanguages")).isValid());
}

// A geocoder may answer with several placemarks, not all of them naming a city and its
// province: any complete one locates the city, wherever it stands; only an answer without one
// is asked again.
TEST(CityListViewUi, EachPlacemarkOfAGeocodingAnswerIsCheckedOnItsOwn)
{
    if (qbtest::ranInFreshProcess())
        return;
    const platform::Location position = platform::Location::withCoordinate(31.2304, 121.4737);
    const platform::Geocoder::Result answer = platform::Geocoder().resolve(position);
    ASSERT_TRUE(answer.placemarks && !answer.placemarks->isEmpty());
    const platform::Placemark shanghai = answer.placemarks->first();
    platform::Placemark noCity = shanghai;
    noCity.addressDictionary.remove(QStringLiteral("City"));
    platform::Placemark noState = shanghai;
    noState.addressDictionary.remove(QStringLiteral("State"));
    struct Case {
        const char* name;
        QList<platform::Placemark> placemarks;
        bool located;
    } cases[] = {
        {"the first lacks its city", {noCity, shanghai}, true},
        {"the last lacks its province", {shanghai, noState}, true},
        {"none names both", {noCity, noState}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CityListHost host; // no position: nothing is located but what is handed in
        host.open();
        host.screen->geocodingFinished(position, c.placemarks, std::nullopt);
        host.settle();
        if (c.located) {
            EXPECT_TRUE(host.screen->LocationCity());
            EXPECT_EQ(host.screen->LocationCity() ? host.screen->LocationCity()->integerID() : 0, 310000);
            EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("上海"));
            EXPECT_EQ(host.screen->GeoLocationRetryCount(), 0) << "not asked again";
        } else {
            EXPECT_FALSE(host.screen->LocationCity());
            EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("Locating again…"));
            EXPECT_EQ(host.screen->GeoLocationRetryCount(), 1);
        }
    }
}

TEST(CityListViewUi, LocationRefusedIsShownAndServicesOffAlertTheUser)
{
    if (qbtest::ranInFreshProcess())
        return;
    {
        CityListHost host;
        platform::Settings::write(QStringLiteral("location/authorization"), QStringLiteral("denied"));
        host.open();
        EXPECT_EQ(host.screen->CurrentCityLabel()->text(), QStringLiteral("Location access is off for this app"));
        EXPECT_FALSE(host.screen->isLocationAlertShowing());
    }
    CityListHost host;
    platform::Settings::write(QStringLiteral("location/servicesEnabled"), false);
    host.open();
    UiDriver::finishAnimations();
    EXPECT_TRUE(host.screen->isLocationAlertShowing());
    auto alert = std::dynamic_pointer_cast<platform::UIAlertController>(host.screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Cannot find your location"));
    ASSERT_TRUE(UiDriver::tapButton(alert->view(), QStringLiteral("OK")));
    UiDriver::finishAnimations();
    EXPECT_FALSE(host.screen->isLocationAlertShowing());
    EXPECT_TRUE(host.isShown());
}

TEST(CityListViewUi, TheNearbyDevicesLocationGoesUp5sAfterTheScreenAppears)
{
    if (qbtest::ranInFreshProcess())
        return;
    CityListHost host;
    host.ble->addPeripheral(qbtest::FakeBleRadioHub::makerDevice(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001"),
                                                                 QStringLiteral("AIR@100112345671")));
    host.gps->setPosition(31.2304, 121.4737);
    host.open();
    host.clock->advanceUntilIdle(4.9);
    EXPECT_EQ(host.http->count(QStringLiteral("quellbreeze/location/upload")), 0);
    host.clock->advanceUntilIdle(3.0);

    const auto uploads = host.http->requests(QStringLiteral("quellbreeze/location/upload"));
    ASSERT_FALSE(uploads.isEmpty());
    EXPECT_EQ(uploads.first().param(QStringLiteral("sn")), QStringLiteral("100112345671"));
    EXPECT_EQ(uploads.first().param(QStringLiteral("city")), QStringLiteral("上海"));
}

namespace {

// The list with 北京 followed and located, a finger on the index, a search by initials, 北京
// unfollowed with its notice, and a search without result.
void renderCityList(const QString& prefix, QStringList* texts)
{
    CityListHost host;
    host.gps->setPosition(39.9087, 116.3975);
    AppUser::sharedAppUser()->addAttentionCityID(databaseCity(QStringLiteral("北京")));
    host.open();
    UiDriver::advance(1.0);
    UiDriver::saveScreenshot(&host.window, prefix + QStringLiteral("-list"));
    *texts << host.screen->PageTitleLabel()->text() << host.screen->CurrentCityLabel()->text();

    SectionIndexView* index = host.screen->indexView();
    const int64_t b = host.screen->FirstLetterArray().indexOf(QStringLiteral("G"));
    UiDriver::press(index, index->itemFrame(b).center());
    UiDriver::saveScreenshot(&host.window, prefix + QStringLiteral("-index"));
    UiDriver::release(index, index->itemFrame(b).center());
    UiDriver::finishAnimations();

    host.type(QStringLiteral("bj"));
    UiDriver::saveScreenshot(&host.window, prefix + QStringLiteral("-search"));
    // Unfollowing 北京 from its row: the notice over the list.
    UiDriver::tap(host.rowOf(QStringLiteral("北京")));
    UiDriver::advance(0.6);
    UiDriver::saveScreenshot(&host.window, prefix + QStringLiteral("-notice"));
    *texts << (host.screen->notify() ? host.screen->notify()->textLabel()->text() : QString());
    UiDriver::advance(2.0);
    host.clearSearch();
    host.type(QStringLiteral("qqqz"));
    *texts << host.screen->FoundNoCityMsgLabel()->text();
    UiDriver::saveScreenshot(&host.window, prefix + QStringLiteral("-none"));
}

} // namespace

// Run in a child process by the test below, with the Chinese text table.
TEST(CityListViewChildProcess, DISABLED_RenderInChinese)
{
    QStringList texts;
    renderCityList(QStringLiteral("city-list-zh"), &texts);
    printf("TEXTS %s\n", texts.join(QLatin1Char('|')).toUtf8().constData());
    fflush(stdout);
}

TEST(CityListViewScreenshotUi, EnglishAndChinese)
{
    if (qbtest::ranInFreshProcess())
        return;
    QStringList texts;
    renderCityList(QStringLiteral("city-list-en"), &texts);
    EXPECT_EQ(texts, (QStringList{"Add a city", "北京", "Removed 北京", "No city found"}));
    for (const char* name : {"list", "index", "search", "notice", "none"})
        EXPECT_TRUE(QFileInfo::exists(qbtest::screenshotDir() + QStringLiteral("/city-list-en-%1.png").arg(QLatin1String(name))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELLBREEZE_LANG"), QStringLiteral("zh-Hans-CN"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=CityListViewChildProcess.DISABLED_RenderInChinese")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(child.readAllStandardOutput()).contains(QStringLiteral("TEXTS 添加城市|北京|已取消北京|没有找到这个城市\n")));
    EXPECT_TRUE(QFileInfo::exists(qbtest::screenshotDir() + QStringLiteral("/city-list-zh-list.png")));
}
