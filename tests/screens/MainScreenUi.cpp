// The main screen as a whole: pages in the user's order and the model bound after a swipe,
// the empty state, the pads sliding with the page, the realtime poll, the 15 s refresh, the
// notice download, the delayed start of the firmware cycle, the unread dot, and screenshots of
// its pages in Chinese and in English.
#include "tests/screens/MainScreenTestSupport.h"

#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"
#include "screens/MMDrawerController.h"

#include "core/AppViewsManager.h"
#include "core/VextoraSystem.h"

#include "tests/support/ChildTest.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace mainscreentest;
using namespace platform;
using qbtest::UiDriver;

namespace {

void swipeForward(Scene& s)
{
    UiDriver::drag(s.screen->cyclescrollView(), QPointF(320, 150), QPointF(40, 150), 10, 0.2);
    s.finish(1.0);
}

void swipeBack(Scene& s)
{
    UiDriver::drag(s.screen->cyclescrollView(), QPointF(40, 150), QPointF(320, 150), 10, 0.2);
    s.finish(1.0);
}

// Where a pad is now (its frame in the lower area), as the screen shows it.
QRectF padOnScreen(UIView* pad)
{
    return pad->presentationFrame();
}

void storeUnreadNotice()
{
    auto notice = std::make_shared<RemoteMessage>();
    notice->setMID(QStringLiteral("notice-1"));
    notice->setTitle(QStringLiteral("滤网提醒"));
    notice->setPublishDate(Clock::now());
    notice->setHasBeenRead(false);
    RemoteMessageMgr::sharedRemoteMessageMgr()->saveOneRemoteMessageToLocal(notice);
}

} // namespace

TEST(MainScreenUi, NothingFollowedShowsTheEmptyState)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.show();
    EXPECT_TRUE(s.screen->isViewInitialised());
    EXPECT_TRUE(s.screen->cyclescrollView()->isHidden());
    EXPECT_TRUE(s.screen->BlackMaskView()->isHidden());
    const QList<UIView*> order = s.screen->view()->subviews();
    EXPECT_GT(order.indexOf(s.screen->NotifyForNoDeviceView()), order.indexOf(s.screen->CityWeatherView()));
    EXPECT_EQ(s.screen->TitleLabel()->text(), QString());
    EXPECT_EQ(s.screen->NoCityAndDeviceTitle()->text(),
              TZLocalizedString(QStringLiteral("没有城市或设备记录\n请点击右上角添加按钮添加")));
    EXPECT_EQ(s.screen->getCurrentShowViewNum(), -1);
    EXPECT_EQ(s.screen->notReadMsgBadgeView(), nullptr);

    // The unread dot follows the unread count even here: 8 x 8 at (25, 5) of a 44-point button.
    storeUnreadNotice();
    s.refresh();
    ASSERT_NE(s.screen->notReadMsgBadgeView(), nullptr);
    EXPECT_EQ(s.screen->notReadMsgBadgeView()->superview(), s.screen->AddDeviceBtn());
    EXPECT_EQ(s.screen->notReadMsgBadgeView()->frame(), QRectF(25, 5, 8, 8));
    EXPECT_EQ(s.screen->notReadMsgBadgeView()->cornerRadius(), 4);

    // A first follow brings the pages back in front of the empty state.
    followCity();
    s.refresh();
    EXPECT_FALSE(s.screen->BlackMaskView()->isHidden());
    const QList<UIView*> after = s.screen->view()->subviews();
    EXPECT_LT(after.indexOf(s.screen->NotifyForNoDeviceView()), after.indexOf(s.screen->CityWeatherView()));
}

TEST(MainScreenUi, ASwipeBindsThePageModelSlidesThePadAndRunsThePoll)
{
    if (qbtest::ranInFreshProcess())
        return;
    followCity(1, QStringLiteral("北京"));
    followPurifier();
    Scene s;
    s.show();
    s.finish(1.0);
    EXPECT_EQ(s.screen->city(), s.liveCity(1));
    EXPECT_EQ(s.screen->TitleLabel()->text(), QStringLiteral("北京"));
    EXPECT_TRUE(s.screen->isCleanerControlPadHide());
    EXPECT_FALSE(s.screen->isRealtimePollRunning());
    const QRectF r = s.screen->CityWeatherView()->bounds();

    swipeForward(s);
    EXPECT_EQ(s.screen->getCurrentShowViewNum(), 1);
    EXPECT_EQ(s.screen->cleaner(), s.purifier());
    EXPECT_EQ(s.screen->city(), nullptr);
    EXPECT_EQ(s.screen->TitleLabel()->text(), QStringLiteral("客厅净化器"));
    EXPECT_FALSE(s.screen->isCleanerControlPadHide());
    EXPECT_EQ(padOnScreen(s.screen->PurifierControlView()), r);
    EXPECT_TRUE(s.screen->isRealtimePollRunning());
    // The page on screen becomes the default selection and its device is asked for its state.
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners().first()->isDefaultSelected());
    EXPECT_EQ(s.recorder->queries.count(kPurifier), 1);

    // The poll asks every 10 s while the purifier is on screen; binding it again restarts it.
    s.screen->setCleaner(s.purifier());
    s.recorder->queries.clear();
    s.clock.advance(9.9);
    EXPECT_TRUE(s.recorder->queries.isEmpty());
    s.clock.advance(0.2);
    EXPECT_EQ(s.recorder->queries, (QStringList{kPurifier}));
    s.clock.advance(10);
    EXPECT_EQ(s.recorder->queries.size(), 2);

    // Back to the city: the poll stops and the pad slides up and out.
    swipeBack(s);
    EXPECT_EQ(s.screen->getCurrentShowViewNum(), 0);
    EXPECT_EQ(s.screen->city(), s.liveCity(1));
    EXPECT_EQ(s.screen->cleaner(), nullptr);
    EXPECT_FALSE(s.screen->isRealtimePollRunning());
    EXPECT_TRUE(s.screen->isCleanerControlPadHide());
    const QRectF above(r.x(), r.y() - r.height(), r.width(), r.height());
    EXPECT_EQ(padOnScreen(s.screen->PurifierControlView()), above);
    EXPECT_EQ(s.screen->PurifierControlView()->alpha(), 0);
    s.recorder->queries.clear();
    s.clock.advance(20);
    EXPECT_TRUE(s.recorder->queries.isEmpty());
}

TEST(MainScreenUi, PadsSlideOutInFourTenthsAndInInTwoTenthsOfASecond)
{
    if (qbtest::ranInFreshProcess())
        return;
    followCity(1, QStringLiteral("北京"));
    followPurifier();
    Scene s;
    s.show();
    s.finish(1.0);
    const QRectF r = s.screen->CityWeatherView()->bounds();
    const QRectF above(r.x(), r.y() - r.height(), r.width(), r.height());
    UIView* pad = s.screen->PurifierControlView();
    s.screen->setCleaner(s.purifier());
    s.clock.runPending();
    EXPECT_FALSE(s.screen->isCleanerControlPadHide());
    // It comes in front of a pad left in place.
    const QList<UIView*> order = s.screen->CityWeatherView()->subviews();
    EXPECT_GT(order.indexOf(pad), order.indexOf(s.screen->DetectorInfoView()));
    s.clock.advance(0.19);
    EXPECT_TRUE(pad->hasRunningAnimations());
    s.clock.advance(0.02);
    EXPECT_FALSE(pad->hasRunningAnimations());
    EXPECT_EQ(padOnScreen(pad), r);
    // Asking again for the state it has changes nothing.
    s.screen->DeviceControlPadViewHide(false);
    s.clock.runPending();
    EXPECT_FALSE(pad->hasRunningAnimations());

    s.screen->setCity(s.liveCity(1));
    s.clock.runPending();
    EXPECT_TRUE(s.screen->isCleanerControlPadHide());
    s.clock.advance(0.39);
    EXPECT_TRUE(pad->hasRunningAnimations());
    s.clock.advance(0.02);
    EXPECT_FALSE(pad->hasRunningAnimations());
    EXPECT_EQ(padOnScreen(pad), above);
    EXPECT_EQ(pad->alpha(), 0);
}

TEST(MainScreenUi, ASettledSwipeResetsThePickedDay)
{
    if (qbtest::ranInFreshProcess())
        return;
    followCity(1, QStringLiteral("北京"));
    followCity(2, QStringLiteral("上海"));
    Scene s;
    s.show();
    s.finish(1.0);
    UiDriver::tap(s.screen->WeatherTableClickBtn(4));
    EXPECT_EQ(s.screen->daySelectIndex(), 4);
    swipeForward(s);
    EXPECT_EQ(s.screen->daySelectIndex(), 0);
    EXPECT_EQ(s.screen->city(), s.liveCity(2));
}

TEST(MainScreenUi, FromAVentilationPageToADetectorPageThePollStops)
{
    if (qbtest::ranInFreshProcess())
        return;
    followUnit();
    auto info = std::make_shared<SaveDetectorInfo>();
    info->setDetectorSN(QStringLiteral("D0:39:72:A4:11:0C"));
    info->setName(QStringLiteral("随身检测器"));
    AppUser::sharedAppUser()->SaveDetectorInfo(info, info->detectorSN());
    Scene s;
    s.show();
    s.finish(1.0);
    EXPECT_EQ(s.screen->ventilationer(), s.unit());
    EXPECT_TRUE(s.screen->isRealtimePollRunning());
    EXPECT_FALSE(s.screen->isVentilationControlPadHide());
    swipeForward(s);
    ASSERT_TRUE(s.screen->detector());
    EXPECT_EQ(s.screen->ventilationer(), nullptr);
    EXPECT_EQ(s.screen->TitleLabel()->text(), QStringLiteral("随身检测器"));
    EXPECT_FALSE(s.screen->isRealtimePollRunning());
    EXPECT_FALSE(s.screen->isDetectorInfoPadHide());
    EXPECT_EQ(s.screen->DetectorNameLabel()->text(), QStringLiteral("随身检测器"));
    EXPECT_FALSE(s.screen->isDetectorConnect());
    s.recorder->queries.clear();
    s.screen->queryDeviceStateFromWeb();
    EXPECT_TRUE(s.recorder->queries.isEmpty());
}

TEST(MainScreenUi, ModelSettersPagesChosenFromOutsideAndANullModel)
{
    if (qbtest::ranInFreshProcess())
        return;
    followCity(1, QStringLiteral("北京"));
    followPurifier();
    Scene s;
    s.show();
    s.finish(1.0);
    // The drawer list picks the purifier's page.
    s.screen->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
    s.finish(1.0);
    EXPECT_EQ(s.screen->getCurrentShowViewNum(), 1);
    EXPECT_EQ(s.screen->cleaner(), s.purifier());
    EXPECT_EQ(s.page()->sourceCleaner(), s.purifier());
    // A null purifier clears only the field: title, pads and poll stay.
    s.screen->setCleaner(nullptr);
    EXPECT_EQ(s.screen->cleaner(), nullptr);
    EXPECT_EQ(s.screen->TitleLabel()->text(), QStringLiteral("客厅净化器"));
    EXPECT_TRUE(s.screen->isRealtimePollRunning());
    // A page that does not exist hides the pager and leaves the rest.
    s.screen->setScrollerViewToIndex({PlaceOrderBlockPurifier, 5});
    EXPECT_TRUE(s.screen->cyclescrollView()->isHidden());
    EXPECT_TRUE(s.screen->BlackMaskView()->isHidden());
    s.screen->setScrollerViewToIndex({PlaceOrderBlockCity, 0});
    s.finish(1.0);
    EXPECT_FALSE(s.screen->cyclescrollView()->isHidden());
    EXPECT_EQ(s.screen->city(), s.liveCity(1));
}

TEST(MainScreenUi, TheScreenRefreshesEveryFifteenSeconds)
{
    if (qbtest::ranInFreshProcess())
        return;
    followPurifier();
    Scene s;
    s.show();
    reportRunning(s.purifier(), 3, 45);
    s.refresh();
    s.finish(1.0);
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("45%"));
    s.purifier()->setLocalAirQuantity(70);
    s.purifier()->EnvironmentAir()->setAQI(120);
    s.clock.advance(13);
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("45%"));
    s.clock.advance(2);
    s.clock.runPending();
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("70%"));
    EXPECT_EQ(s.page()->AirQualityValueLabel()->text(), QStringLiteral("120"));
}

TEST(MainScreenUi, TheNoticeListIsAskedForEverySixtySeconds)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.show();
    const auto notices = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    const int before = notices->pendingRequestCount();
    s.clock.advance(59);
    EXPECT_EQ(notices->pendingRequestCount(), before);
    s.clock.advance(1.1);
    // Not signed in to the notice service here: the request waits for the sign-in.
    EXPECT_EQ(notices->pendingRequestCount(), before + 1);
}

TEST(MainScreenUi, TheFirmwareCycleStartsSixSecondsAfterTheScreenAppearsUnlessItWentAway)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.show();
    EXPECT_TRUE(s.screen->isVersionCycleStartPending());
    s.clock.advance(6.1);
    EXPECT_FALSE(s.screen->isVersionCycleStartPending());

    // Another screen over the main screen within the 6 s: the start is called off.
    auto other = std::make_shared<UIViewController>();
    s.screen->presentViewController(other, false);
    s.clock.runPending();
    s.screen->dismissViewControllerAnimated(false);
    s.clock.runPending();
    EXPECT_TRUE(s.screen->isVersionCycleStartPending());
    s.screen->presentViewController(other, false);
    s.clock.runPending();
    EXPECT_FALSE(s.screen->isVersionCycleStartPending());
    s.screen->dismissViewControllerAnimated(false);
    s.clock.runPending();

    // Going to the background does the same; coming back does not start it again.
    EXPECT_TRUE(s.screen->isVersionCycleStartPending());
    AppViewsManager::sharedAppViewsManager()->OnAppDidEnterBackground();
    s.clock.runPending();
    EXPECT_FALSE(s.screen->isVersionCycleStartPending());
    EXPECT_FALSE(s.screen->isViewInTheForeground());
    AppViewsManager::sharedAppViewsManager()->OnAppWillEnterForeground();
    s.clock.runPending();
    EXPECT_TRUE(s.screen->isViewInTheForeground());
    EXPECT_FALSE(s.screen->isVersionCycleStartPending());
}

// ---- screenshots ----------------------------------------------------------------------------------

namespace {

// The pages of the main screen as a person sees them, saved as main-<language>-<page>.png.
void takeScreenshots(const QString& language)
{
    Scene s;
    s.transport->on(QStringLiteral("GET"), QStringLiteral("quellbreeze/filterDisplay"),
                    qbtest::FakeUrlReply::json(QJsonObject{{"code", 200}, {"data", 1}}));
    followCity(1, QStringLiteral("北京"));
    followUnit();
    followPurifier();
    followPurifier(kPurifierB, kPurifierSNB, QStringLiteral("卧室净化器"));
    s.show();
    s.clock.runUntilIdle();
    const QString prefix = QStringLiteral("main-") + language + QLatin1Char('-');

    // A city with its weather, average AQI and ranking.
    auto city = s.liveCity(1);
    const auto& weather = city->Weather();
    weather->setAQI(57);
    weather->setRanking(63);
    weather->setHaveAverageAQIData(true);
    weather->setLastBuildDate(Clock::now().addSecs(-1800));
    weather->setTemperatureNow(26.4f);
    weather->setTemperatureHight(31);
    weather->setTemperatureLow(19);
    weather->setConditionCode(30);
    weather->setSunRise(QDateTime(Clock::now().toLocalTime().date(), QTime(4, 46)));
    weather->setSunSet(QDateTime(Clock::now().toLocalTime().date(), QTime(19, 38)));
    weather->setAtmosphereHumidity(48);
    weather->setWindDirection(135);
    weather->setWindSpeed(14);
    QList<WeatherForecastParamPtr> days;
    const int codes[] = {30, 28, 11, 32, 4};
    for (int i = 0; i < 5; ++i) {
        auto d = std::make_shared<WeatherForecastParam>();
        d->setForcastDate(QDateTime(Clock::now().toLocalTime().date().addDays(i), QTime(0, 0)));
        d->setTemperatureHigh(31 - i);
        d->setTemperatureLow(19 - i);
        d->setConditionCode(codes[i]);
        days << d;
    }
    weather->setForecastArray(days);
    weather->setHaveWeatherData(true);
    s.screen->setScrollerViewToIndex({PlaceOrderBlockCity, 0});
    s.finish(2.0);
    s.shot(prefix + QStringLiteral("city"));

    // A ventilation unit running.
    auto unit = s.unit();
    reportRunning(unit, 0, 45, 42);
    unit->EnvironmentAir()->setPM25ugperstere(48);
    unit->EnvironmentAir()->setCO2Concentration(820);
    unit->EnvironmentAir()->setSmellAQI(30);
    unit->setCirculationMod(1);
    unit->setHeaterState(1);
    s.screen->setScrollerViewToIndex({PlaceOrderBlockVentilation, 0});
    s.finish(2.0);
    s.shot(prefix + QStringLiteral("ventilation"));

    // A purifier in manual mode with two filters to see to.
    auto purifier = s.purifier();
    reportRunning(purifier, 3, 45, 38);
    purifier->setFilter1ShowState(1);
    purifier->setFilter3ShowState(2);
    purifier->HwParameters()->setC1FwVer(240);
    purifier->EnvironmentAir()->setSmellAQI(20);
    purifier->EnvironmentAir()->setDustAQI(12);
    s.screen->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
    s.finish(2.0);
    s.shot(prefix + QStringLiteral("purifier"));

    // The same purifier at high speed, with the fire under the ring.
    reportRunning(purifier, 2, 120, 138);
    s.refresh();
    s.finish(2.0);
    s.shot(prefix + QStringLiteral("purifier-turbo"));

    // Its filter alert.
    UiDriver::tap(s.screen->FilterLightErrorButton());
    s.finish(1.0);
    s.shot(prefix + QStringLiteral("filter-alert"));
    UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("我知道了")));
    s.finish(1.0);
    UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("我知道了")));
    s.finish(1.0);

    // The second purifier is off line.
    s.screen->setScrollerViewToIndex({PlaceOrderBlockPurifier, 1});
    s.finish(2.0);
    s.shot(prefix + QStringLiteral("offline"));

    // A city the server has no AQI for.
    weather->setAQI(-10);
    weather->setRanking(-10);
    s.screen->setScrollerViewToIndex({PlaceOrderBlockCity, 0});
    s.finish(2.0);
    s.shot(prefix + QStringLiteral("city-without-aqi"));

    // Nothing followed.
    const auto user = AppUser::sharedAppUser();
    user->removeAttentionCityID(user->attentionCityids().first());
    user->removeAttentionVentilationID(kUnit, kUnitSN);
    user->removeAttentionCleanerID(kPurifier, kPurifierSN);
    user->removeAttentionCleanerID(kPurifierB, kPurifierSNB);
    s.refresh();
    s.finish(1.0);
    s.shot(prefix + QStringLiteral("empty"));
}

} // namespace

TEST(MainScreenUi, DISABLED_Screenshots)
{
    takeScreenshots(qEnvironmentVariable("QUELLBREEZE_LANG"));
}

TEST(MainScreenUi, ScreenshotsInChineseAndEnglish)
{
    if (qbtest::ranInFreshProcess())
        return;
    for (const QString& language : {QStringLiteral("zh-Hans"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        qbtest::ChildTestOptions options;
        options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), language);
        // A home of its own: the child follows its own cities and devices.
        options.environment.insert(QStringLiteral("QUELLBREEZE_HOME"),
                                   qEnvironmentVariable("QUELLBREEZE_HOME") + QStringLiteral("-") + language);
        options.timeoutMs = 60000;
        options.mergeErrors = true;
        const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("MainScreenUi.DISABLED_Screenshots"), options);
        ASSERT_TRUE(child.finished);
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        for (const char* page : {"city", "ventilation", "purifier", "purifier-turbo", "filter-alert", "offline", "city-without-aqi", "empty"}) {
            SCOPED_TRACE(page);
            EXPECT_TRUE(QFileInfo::exists(qbtest::screenshotDir() + QStringLiteral("/main-") + language + QLatin1Char('-')
                                          + QString::fromLatin1(page) + QStringLiteral(".png")));
        }
    }
}

TEST(MainScreenUi, TheMenuButtonOpensTheDrawerAroundTheScreen)
{
    if (qbtest::ranInFreshProcess())
        return;
    followCity();
    Scene s;
    AppCoreData::sharedAppCoreData();
    s.window = std::make_unique<UIWindow>();
    s.screen = std::make_shared<RootInformationView>();
    s.screen->setViewDelegate(s.recorder);
    auto list = std::make_shared<UIViewController>();
    auto drawer = MMDrawerController::initWithCenterViewControllerLeftDrawerViewController(s.screen, list);
    s.window->setRootViewController(drawer);
    s.window->makeKeyAndVisible();
    s.settle();
    s.finish(1.0);
    EXPECT_EQ(drawer->openSide(), DrawerSideNone);
    UiDriver::tap(s.screen->MenuButton());
    s.finish(1.0);
    EXPECT_EQ(drawer->openSide(), DrawerSideLeft);
    // Opening the drawer does not make the main screen disappear: its firmware-cycle start stays.
    EXPECT_EQ(s.screen->appearanceState(), UIViewController::AppearanceState::Appeared);
    EXPECT_TRUE(s.screen->isVersionCycleStartPending());
}
