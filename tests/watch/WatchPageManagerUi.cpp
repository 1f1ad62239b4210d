// The watch program's start and its page manager: the start page lays out one page per
// followed city and purifier 0.2 s after it comes on screen (or the message page when there
// is none), and later lists from the phone lay the pages out again only when their count,
// order or ids (ignoring case) changed, or while the start page was the last page shown.
// The phone's lists are written with the phone's own lists store into the shared folder.

#include "tests/watch/WatchPageFixture.h"

#include "watch/CityInfoViewController.h"
#include "watch/DeviceInfoViewController.h"
#include "watch/InterfaceController.h"
#include "watch/ShowMessageView.h"
#include "watch/extenGlobalDefine.h"

#include "platform/watchkit/WKInterfaceGroup.h"

using namespace platform;
using namespace qbtest;
using watch::AppViewController;
using watch::CityInfoViewController;
using watch::DeviceInfoViewController;

namespace {

// The message page, keeping the context it was awoken with.
class RecordingMessageView : public watch::ShowMessageView {
public:
    void awakeWithContext(const QVariant& context) override
    {
        this->context = context;
        ShowMessageView::awakeWithContext(context);
    }
    QVariant context;
};

class WatchPageManagerUi : public WatchPageFixture {
protected:
    QList<WKInterfaceController*> pagePointers() const
    {
        QList<WKInterfaceController*> list;
        for (const auto& p : host->pages())
            list << p.get();
        return list;
    }
    static QStringList cityIdentifiers(int cities, int purifiers)
    {
        QStringList ids;
        for (int i = 0; i < cities; ++i)
            ids << QStringLiteral("CityInfoView");
        for (int i = 0; i < purifiers; ++i)
            ids << QStringLiteral("DeviceInfoView");
        return ids;
    }
};

TEST_F(WatchPageManagerUi, WithNothingFollowedTheStartPageMakesWayForTheMessagePage)
{
    if (qbtest::ranInFreshProcess())
        return;
    makeHost();
    host->registerController(QStringLiteral("ShowMessageView"), [] { return std::make_shared<RecordingMessageView>(); });
    ASSERT_TRUE(watch::WatchStoryboard::showApplication(*host));
    clock.runUntilIdle();
    EXPECT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("InterfaceController")});
    EXPECT_EQ(host->displayedTitle(), watch::extenGlobalDefine::TZLocalizedString(QStringLiteral("AppDisplayName")));
    screenshot(QStringLiteral("watch_start_page"));

    clock.advance(0.19);
    clock.runUntilIdle();
    EXPECT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("InterfaceController")}) << "not before 0.2 s";
    clock.advance(0.01);
    clock.runUntilIdle();
    ASSERT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("ShowMessageView")});
    const auto message = std::dynamic_pointer_cast<RecordingMessageView>(host->currentPage());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->context, QVariant(QStringLiteral("noDevice")));
    EXPECT_TRUE(message->isActive());
    EXPECT_EQ(message->MessageLabel()->text(), watch::extenGlobalDefine::TZLocalizedString(QStringLiteral("ShowMsgView_Msg")));
    EXPECT_EQ(host->displayedTitle(), watch::extenGlobalDefine::TZLocalizedString(QStringLiteral("AppDisplayName")));
    // Activating the message page asks again and changes nothing, nor the view type.
    const auto manager = AppViewController::sharedAppViewController();
    EXPECT_EQ(manager->currentViewType(), AppViewController::StartPageType);
    EXPECT_EQ(manager->CurrentDrawCityIDCache(), std::optional<QList<CityWoeIDPtr>>(QList<CityWoeIDPtr>{}));
    EXPECT_EQ(host->pages().first().get(), message.get());
    screenshot(QStringLiteral("watch_message_page"));

    // The phone follows a city: the message page gives way to the city's page.
    phoneChanges({beijing()}, {});
    EXPECT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("CityInfoView")});
}

TEST_F(WatchPageManagerUi, TwoCitiesAndAPurifierGiveThreePagesInThePhonesOrder)
{
    if (qbtest::ranInFreshProcess())
        return;
    phoneFollows({shanghai(), beijing()}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅"))});
    startApp();
    ASSERT_EQ(host->pageIdentifiers(), cityIdentifiers(2, 1));
    const auto first = page<CityInfoViewController>(0);
    const auto second = page<CityInfoViewController>(1);
    const auto third = page<DeviceInfoViewController>(2);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->mSourceCity()->woeID()->woeid(), QStringLiteral("20310000"));
    EXPECT_EQ(second->mSourceCity()->woeID()->woeid(), QStringLiteral("20110000"));
    EXPECT_EQ(third->mSourceDevice()->DeviceID()->devID(), kPurifierA);
    EXPECT_EQ(third->mSourceDevice()->Name(), QStringLiteral("客厅"));

    // The first page came on screen: a city page, drawn without another layout.
    const auto manager = AppViewController::sharedAppViewController();
    EXPECT_EQ(manager->currentViewType(), AppViewController::CityPageType);
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->LocationLabel()->text(), QStringLiteral("上海"));
    const auto pages = pagePointers();
    showPage(2);
    EXPECT_EQ(manager->currentViewType(), AppViewController::PurifierPageType);
    EXPECT_EQ(pagePointers(), pages) << "paging to the purifier lays nothing out";
    EXPECT_EQ(third->DeviceNameLabel()->text(), QStringLiteral("客厅"));
}

TEST_F(WatchPageManagerUi, UnchangedListsLayOutAgainOnlyAfterTheStartPage)
{
    if (qbtest::ranInFreshProcess())
        return;
    phoneFollows({beijing()}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅"))});
    startApp();
    ASSERT_EQ(host->pageIdentifiers(), cityIdentifiers(1, 1));
    const auto manager = AppViewController::sharedAppViewController();
    const auto pages = pagePointers();

    struct Case {
        int32_t type;
        bool laysOut;
    };
    for (const Case& c : {Case{AppViewController::CityPageType, false}, Case{AppViewController::PurifierPageType, false},
                          Case{AppViewController::StartPageType, true}}) {
        SCOPED_TRACE(c.type);
        const auto before = pagePointers();
        manager->setCurrentViewType(c.type);
        EXPECT_EQ(manager->manageAndReloadView(), c.laysOut);
        clock.runUntilIdle();
        EXPECT_EQ(pagePointers() != before, c.laysOut);
        EXPECT_EQ(host->pageIdentifiers(), cityIdentifiers(1, 1));
    }
    EXPECT_NE(pagePointers(), pages);

    // A page whose context was unusable: the caches are forgotten and the pages laid out anew.
    const auto before = pagePointers();
    manager->debugForViewReceiveErrorContext();
    clock.runUntilIdle();
    EXPECT_NE(pagePointers(), before);
    EXPECT_EQ(host->pageIdentifiers(), cityIdentifiers(1, 1));
}

TEST_F(WatchPageManagerUi, CaseOnlyAndNameChangesKeepThePagesWhileReorderingLaysThemOutAgain)
{
    if (qbtest::ranInFreshProcess())
        return;
    // A city known by a WOEID with letters in it.
    auto cityA = watchTestCity(110000, QStringLiteral("北京"), QStringLiteral("CHXX0008"), QStringLiteral("100000"));
    auto cityB = shanghai();
    phoneFollows({cityA, cityB}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅")), watchTestPurifier(kPurifierB, QStringLiteral("卧室"))});
    startApp();
    ASSERT_EQ(host->pageIdentifiers(), cityIdentifiers(2, 2));
    const auto pages = pagePointers();
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    const auto manager = AppViewController::sharedAppViewController();

    // The phone writes the same ids in other letter cases.
    auto upperCity = watchTestCity(110000, QStringLiteral("北京"), QStringLiteral("chxx0008"), QStringLiteral("100000"));
    auto upperA = watchTestPurifier(kPurifierA.toUpper(), QStringLiteral("客厅"));
    phoneChanges({upperCity, shanghai()}, {upperA, watchTestPurifier(kPurifierB, QStringLiteral("卧室"))});
    EXPECT_EQ(pagePointers(), pages) << "ids that differ only in case are the same devices";
    EXPECT_FALSE(manager->manageAndReloadView());

    // The phone renames the second city: its page stays, its fetcher sees the new name.
    const auto fetcher = hub->dequeueReusableCityInfoWithID(cityB);
    ASSERT_TRUE(fetcher);
    auto renamed = shanghai();
    renamed->setName(QStringLiteral("上海市"));
    renamed->setZipcode(QStringLiteral("200001"));
    phoneChanges({upperCity, renamed}, {upperA, watchTestPurifier(kPurifierB, QStringLiteral("卧室"))});
    EXPECT_EQ(pagePointers(), pages);
    EXPECT_EQ(fetcher->woeID()->name(), QStringLiteral("上海市"));
    EXPECT_EQ(fetcher->woeID()->zipcode(), QStringLiteral("200001"));
    EXPECT_EQ(page<CityInfoViewController>(1)->mSourceCity(), fetcher);
    // The other city's fetcher keeps its record.
    EXPECT_EQ(hub->dequeueReusableCityInfoWithID(cityA)->woeID()->name(), QStringLiteral("北京"));

    // The phone swaps its two purifiers: the places differ, so the pages are laid out again.
    phoneChanges({upperCity, renamed}, {watchTestPurifier(kPurifierB, QStringLiteral("卧室")), upperA});
    EXPECT_NE(pagePointers(), pages);
    ASSERT_EQ(host->pageIdentifiers(), cityIdentifiers(2, 2));
    EXPECT_EQ(page<DeviceInfoViewController>(2)->mSourceDevice()->DeviceID()->devID(), kPurifierB);
    // Both caches follow the new lists.
    ASSERT_TRUE(manager->CurrentDrawDevIDCache());
    EXPECT_EQ(manager->CurrentDrawDevIDCache()->first()->devID(), kPurifierB);
    EXPECT_EQ(manager->CurrentDrawCityIDCache()->last()->name(), QStringLiteral("上海市"));

    // One city fewer: laid out again with the remaining pages.
    phoneChanges({renamed}, {watchTestPurifier(kPurifierB, QStringLiteral("卧室")), upperA});
    EXPECT_EQ(host->pageIdentifiers(), cityIdentifiers(1, 2));
}

} // namespace

// With more than one page the page dots sit over the foot of the screen: the readings that
// fill a device page's first screen end above them, the controls below begin under them.
TEST_F(WatchPageManagerUi, TheFirstScreenOfADevicePageEndsAboveThePageDots)
{
    if (qbtest::ranInFreshProcess())
        return;
    phoneFollows({beijing()}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅")), watchTestPurifier(kPurifierB, QStringLiteral("卧室"))});
    startApp();
    ASSERT_EQ(host->pageIdentifiers(), cityIdentifiers(1, 2));
    const double dotsTop = host->height() - WKPageHost::kPageDotsHeight;
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        showPage(index);
        ASSERT_EQ(host->scrollOffset(), 0);
        int onFirstScreen = 0;
        for (WKInterfaceObject* object : host->currentPage()->contentGroup()->objects()) {
            const QRectF r(object->mapTo(host.get(), QPoint(0, 0)), QSizeF(object->size()));
            if (r.top() >= dotsTop)
                continue;
            ++onFirstScreen;
            EXPECT_LE(r.bottom(), dotsTop) << object->metaObject()->className() << " " << onFirstScreen << " spans " << r.top()
                                           << ".." << r.bottom();
        }
        EXPECT_GE(onFirstScreen, 6) << "name, indoor AQI, band, state, location and climate";
        screenshot(QStringLiteral("watch_device_page_first_screen_%1").arg(index));
    }
}
