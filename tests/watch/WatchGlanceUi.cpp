// The watch's glance and notification screens: the glance shows the city or purifier page
// that was shown last, else the first city, else the first purifier, else asks for a city;
// it redraws every 5 s while on screen and not at all off screen. The notification screen
// takes local and remote notifications with its own look.

#include "tests/watch/WatchPageFixture.h"

#include "watch/DeviceInfoViewController.h"
#include "watch/GlanceController.h"
#include "watch/NotificationController.h"
#include "watch/extenGlobalDefine.h"

using namespace platform;
using namespace qbtest;
using watch::GlanceController;
using watch::extenCoreData;
using watch::extenGlobalDefine;

namespace {

// Looks up the localized string for a key with the app's own helper, so expected label texts
// follow whatever localization table the run uses instead of the raw key.
QString text(const char* key)
{
    return extenGlobalDefine::TZLocalizedString(QString::fromUtf8(key));
}

// Parses a hex RGB string with the same helper the app uses, so an expected colour compares equal
// to the label colour the glance set from the same string.
QColor hex(const char* color)
{
    return extenGlobalDefine::colorFromHexRGB(QString::fromLatin1(color));
}

class WatchGlanceUi : public WatchPageFixture {
protected:
    // Makes a host only when the test has none yet, so a host built earlier by startApp is reused.
    // Running the clock until idle lets the glance finish its first drawing before labels are
    // read. The cast yields null when the current page is no GlanceController, which callers catch
    // with ASSERT_TRUE.
    std::shared_ptr<GlanceController> showGlance()
    {
        if (!host)
            makeHost();
        EXPECT_TRUE(watch::WatchStoryboard::showGlance(*host));
        clock.runUntilIdle();
        EXPECT_EQ(host->mode(), WKPageHostMode::Glance);
        return std::dynamic_pointer_cast<GlanceController>(host->currentPage());
    }

    // Builds a weather record with only its AQI set, for handing to a city model.
    static WeatherParametersPtr weather(float aqi)
    {
        auto record = std::make_shared<WeatherParameters>();
        record->setAQI(aqi);
        return record;
    }
};

TEST_F(WatchGlanceUi, WithNothingFollowedTheItemIsClearedAndTheGlanceAsksForACity)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto hub = extenCoreData::sharedextenCoreData();
    // Seeds the cache with a city and AQI 55 and checks it reads back as a city, so the GlanceNone
    // checked later shows the glance itself cleared it.
    hub->saveGlanceViewCacheData(beijing());
    hub->saveGlanceViewCacheAQIValue(55);
    ASSERT_EQ(hub->getGlanceViewCacheDataType(), extenCoreData::GlanceCity);

    const auto glance = showGlance();
    ASSERT_TRUE(glance);
    EXPECT_EQ(hub->getGlanceViewCacheDataType(), extenCoreData::GlanceNone);
    EXPECT_FALSE(hub->getGlanceViewCacheData());
    EXPECT_EQ(glance->DeviceNameLabel()->text(), text("CityAQI_AddNoCity"));
    EXPECT_EQ(glance->AQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(glance->AQIValueLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(glance->AQIDescripLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(host->displayedTitle(), QString()) << "a glance has no title";
    // The glance keeps its 5 s redraw running even when it has nothing to show.
    EXPECT_TRUE(glance->isCycling());
    screenshot(QStringLiteral("watch_glance_empty"));
}

TEST_F(WatchGlanceUi, ThePurifierPageShownLastWinsOverTheCities)
{
    if (qbtest::ranInFreshProcess())
        return;
    phoneFollows({beijing(), shanghai()}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅"))});
    startApp();
    // Two cities and one purifier give three pages; index 2 is the purifier.
    ASSERT_EQ(host->pageIdentifiers().size(), 3);
    // The pages record the page shown last: the first city, then the purifier.
    EXPECT_EQ(extenCoreData::sharedextenCoreData()->getGlanceViewCacheDataType(), extenCoreData::GlanceCity);
    showPage(2);
    // The AQI is set after the page is shown, yet the cache holds 25 after hiding, so the value is
    // taken when the host hides rather than when the page appears.
    const auto model = page<watch::DeviceInfoViewController>(2)->mSourceDevice();
    model->DeviceWeather()->setAQI(25);
    host->hide();
    clock.runUntilIdle();
    EXPECT_EQ(extenCoreData::sharedextenCoreData()->getGlanceViewCacheDataType(), extenCoreData::GlancePurifier);
    EXPECT_FLOAT_EQ(extenCoreData::sharedextenCoreData()->getGlanceViewCacheAQIValue(), 25);

    // The watch shows the glance.
    host->show();
    const auto glance = showGlance();
    ASSERT_TRUE(glance);
    EXPECT_EQ(glance->mDevice(), model);
    EXPECT_FALSE(glance->mCity());
    EXPECT_EQ(glance->DeviceNameLabel()->text(), QStringLiteral("客厅"));
    EXPECT_EQ(glance->AQIValueLabel()->text(), QStringLiteral("25"));
    // A purifier at AQI 25 gets the blue 0x0098E1 and the 青禾·蓝 band, not the city bands.
    EXPECT_EQ(glance->AQIValueLabel()->textColor(), hex("0x0098E1"));
    EXPECT_EQ(glance->AQIDescripLabel()->text(), text("青禾·蓝"));
    EXPECT_EQ(glance->AQIImage()->imageName(), QStringLiteral("SunnyDolls_excellent"));
    screenshot(QStringLiteral("watch_glance_purifier"));

    // A purifier at 0 is still blue; one that never reported shows the logo.
    for (const auto& [aqi, value, band, picture] :
         QList<std::tuple<float, QString, QString, QString>>{{0, "0", text("青禾·蓝"), "SunnyDolls_excellent"},
                                                             {30.5f, "30", text("优"), "SunnyDolls_excellent"},
                                                             {-1, "--", "--", "icon_Logo_White"}}) {
        // cycleUpdateView redraws at once, so each case needs no clock step: 0 stays blue and
        // shows "0", 30.5 is cut to "30" with band 优, and -1 shows "--" with the white logo.
        SCOPED_TRACE(aqi);
        model->DeviceWeather()->setAQI(aqi);
        glance->cycleUpdateView();
        EXPECT_EQ(glance->AQIValueLabel()->text(), value);
        EXPECT_EQ(glance->AQIDescripLabel()->text(), band);
        EXPECT_EQ(glance->AQIImage()->imageName(), picture);
    }
    // The band text keeps its own colour.
    EXPECT_EQ(glance->AQIDescripLabel()->textColor(), QColor(Qt::white));
}

TEST_F(WatchGlanceUi, WithoutAnItemTheFirstCityIsShownAndACityAt25IsExcellent)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Shanghai is listed first, so it is the city picked although Beijing is followed too.
    phoneFollows({shanghai(), beijing()}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅"))});
    const auto glance = showGlance();
    ASSERT_TRUE(glance && glance->mCity());
    EXPECT_FALSE(glance->mDevice());
    EXPECT_EQ(glance->DeviceNameLabel()->text(), QStringLiteral("上海"));

    // Without a weather record yet: the first drawing says it connects, later ones that the
    // station is serviced.
    EXPECT_EQ(glance->AQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(glance->AQIDescripLabel()->text(), text("DeviceInfoView_DeviceStateConnecting"));
    EXPECT_EQ(glance->AQIImage()->imageName(), QStringLiteral("SunnyDolls_good"));
    // One 5 s tick after the first drawing switches the text from connecting to maintaining.
    clock.advance(5.0);
    EXPECT_EQ(glance->AQIDescripLabel()->text(), text("CityAQI_AQIPointMaintaining"));

    // The city's record arrives: shown within 5 s.
    glance->mCity()->setWeather(weather(25));
    // The last drawing was at 5.0 s, so the record set just after it stays hidden until 10.0 s: at
    // 9.99 s "--" remains, and 0.01 s later the next tick shows "25". The period runs from the
    // previous tick, not from when the data arrives.
    clock.advance(4.99);
    EXPECT_EQ(glance->AQIValueLabel()->text(), QStringLiteral("--"));
    clock.advance(0.01);
    EXPECT_EQ(glance->AQIValueLabel()->text(), QStringLiteral("25"));
    EXPECT_EQ(glance->AQIDescripLabel()->text(), text("优"));
    EXPECT_EQ(glance->AQIValueLabel()->textColor(), hex("0x0098E1"));
    screenshot(QStringLiteral("watch_glance_city"));

    struct Case {
        float aqi;
        const char* value;
        QColor color;
        QString band;
    };
    // For cities, 25 is blue, but 30.5 (shown as "30") is green 0x70c129 while still 优. 150 is
    // orange with 轻度污染, and a negative AQI such as -10 gives "--" in white with the no-station
    // text.
    for (const Case& c : {Case{30.5f, "30", hex("0x70c129"), text("优")}, Case{150, "150", hex("0xe59e27"), text("轻度污染")},
                          Case{-10, "--", QColor(Qt::white), text("CityAQI_FoundNoAQIPoint")}}) {
        SCOPED_TRACE(c.aqi);
        glance->mCity()->Weather()->setAQI(c.aqi);
        clock.advance(5.0);
        EXPECT_EQ(glance->AQIValueLabel()->text(), QString::fromLatin1(c.value));
        EXPECT_EQ(glance->AQIValueLabel()->textColor(), c.color);
        EXPECT_EQ(glance->AQIDescripLabel()->text(), c.band);
    }

    // Off screen nothing is redrawn.
    host->hide();
    clock.runUntilIdle();
    EXPECT_FALSE(glance->isCycling());
    glance->mCity()->Weather()->setAQI(88);
    clock.advance(15.0);
    EXPECT_EQ(glance->AQIValueLabel()->text(), QStringLiteral("--"));
    host->show();
    clock.runUntilIdle();
    EXPECT_EQ(glance->AQIValueLabel()->text(), QStringLiteral("88"));
}

TEST_F(WatchGlanceUi, TheRecordedItemIsShownEvenAfterThePhoneDroppedIt)
{
    if (qbtest::ranInFreshProcess())
        return;
    phoneFollows({beijing()}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅"))});
    // The cached Shanghai is shown although the phone now follows only Beijing.
    extenCoreData::sharedextenCoreData()->saveGlanceViewCacheData(shanghai());
    const auto glance = showGlance();
    ASSERT_TRUE(glance && glance->mCity());
    EXPECT_EQ(glance->DeviceNameLabel()->text(), QStringLiteral("上海"));

    // With no city and no item, the first purifier.
    extenCoreData::sharedextenCoreData()->saveGlanceViewCacheData(nullptr);
    phoneChanges({}, {watchTestPurifier(kPurifierB, QStringLiteral("卧室")), watchTestPurifier(kPurifierA, QStringLiteral("客厅"))});
    clock.advance(5.0);
    ASSERT_TRUE(glance->mDevice());
    EXPECT_EQ(glance->DeviceNameLabel()->text(), QStringLiteral("卧室"));
}

TEST_F(WatchGlanceUi, NotificationsShowTheirOwnScreen)
{
    if (qbtest::ranInFreshProcess())
        return;
    makeHost();
    // The false flag shows a local notification whose payload carries only alertBody.
    ASSERT_TRUE(watch::WatchStoryboard::showNotification(*host, QVariantMap{{"alertBody", "Filter"}}, false));
    clock.runUntilIdle();
    EXPECT_EQ(host->notificationInterfaceType(), WKUserNotificationInterfaceType::Custom);
    EXPECT_TRUE(std::dynamic_pointer_cast<watch::NotificationController>(host->currentPage()));
    screenshot(QStringLiteral("watch_notification"));

    const QVariantMap payload{{"aps", QVariantMap{{"alert", QVariantMap{{"title", "滤网提醒"}, {"body", "请更换滤网"}}}}}};
    // A remote payload nests title and body under aps and alert; it still selects the custom
    // interface and notification mode.
    ASSERT_TRUE(watch::WatchStoryboard::showNotification(*host, payload, true));
    clock.runUntilIdle();
    EXPECT_EQ(host->notificationInterfaceType(), WKUserNotificationInterfaceType::Custom);
    EXPECT_EQ(host->mode(), WKPageHostMode::Notification);
    EXPECT_TRUE(std::dynamic_pointer_cast<watch::NotificationController>(host->currentPage()));

    // The completion is called once.
    watch::NotificationController controller;
    int calls = 0;
    controller.didReceiveRemoteNotification(payload, [&](WKUserNotificationInterfaceType type) {
        ++calls;
        EXPECT_EQ(type, WKUserNotificationInterfaceType::Custom);
    });
    controller.didReceiveLocalNotification({}, [&](WKUserNotificationInterfaceType) { ++calls; });
    EXPECT_EQ(calls, 2);
}

} // namespace
