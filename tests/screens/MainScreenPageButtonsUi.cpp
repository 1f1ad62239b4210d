// The buttons of the main screen's pages and the detector pad: the monitoring-point list and
// choice, buttons that do nothing without their model, the AQI history from the chart button
// of a purifier's and a ventilation unit's page, the camera dust views
// behind the curtain, the landscape comparison, the store page, and the detector connect toggle with its
// delayed attempt; pictures in Chinese and English.
#include "tests/screens/MainScreenMenuTestSupport.h"

#include "screens/AQIDetailView.h"
#include "screens/VextoraStoreWebView.h"

#include "camera/PurifyDustView.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/SaveDetectorInfo.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/CurtainTransition.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIScreen.h"

#include "tests/support/ChildTest.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeGLContext.h"
#include "tests/support/FakeMotionSource.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace menutest;
using namespace platform;
using qbtest::FakeUrlReply;
using qbtest::UiDriver;

namespace {

QString tr(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

const QString kDetectorA = QStringLiteral("D0:39:72:A4:11:0C");
const QString kDetectorB = QStringLiteral("D0:39:72:A4:11:0D");

void followDetector(const QString& serial, const QString& name)
{
    auto info = std::make_shared<SaveDetectorInfo>();
    info->setDetectorSN(serial);
    info->setName(name);
    AppUser::sharedAppUser()->SaveDetectorInfo(info, serial);
}

QJsonObject station(const QString& code, const QString& name)
{
    return {{QStringLiteral("station_code"), code}, {QStringLiteral("station_name"), name}, {QStringLiteral("zipcode"), QStringLiteral("100000")}};
}

// The main screen on the page of a block, with the camera and the motion sensors of the
// camera dust views answered in process.
struct PagesScene : MenuScene {
    std::shared_ptr<qbtest::FakeGLHub> gl = qbtest::FakeGLHub::install();
    std::shared_ptr<qbtest::FakeCameraHub> camera = qbtest::FakeCameraHub::install();
    std::shared_ptr<qbtest::FakeMotionHub> motion = qbtest::FakeMotionHub::install();

    void showPage(PlaceOrderBlock block, int64_t index = 0)
    {
        screen->setScrollerViewToIndex({block, index});
        finish(1.0);
    }
    QStringList listRows() const
    {
        QStringList rows;
        if (PopListMenuView* menu = PopListMenu::sharedMenu().menuView())
            for (const auto& item : menu->menuItems())
                rows << item->title();
        return rows;
    }
    // Taps a row of the list menu on screen.
    void chooseListRow(int row)
    {
        PopListMenuView* menu = PopListMenu::sharedMenu().menuView();
        ASSERT_NE(menu, nullptr);
        UITableViewCell* cell = menu->table()->cellForRowAtIndexPath(NSIndexPath(0, row));
        ASSERT_NE(cell, nullptr);
        UiDriver::tap(cell);
        UiDriver::finishAnimations();
        settle();
    }
    QString shownPoint() const
    {
        const auto& point = AppUser::sharedAppUser()->attentionCityids().first()->defaultAQIPoint();
        return point ? point->pointName() : QString();
    }
    ~PagesScene()
    {
        // A camera page left open goes, and with it the process-wide state it set.
        if (screen && screen->presentedViewController())
            screen->dismissViewControllerAnimated(false);
    }
};

} // namespace

TEST(MainScreenPageButtonsUi, TheMonitoringPointListChoosesSavesAndReloads)
{
    if (qbtest::ranInFreshProcess())
        return;
    PagesScene s;
    followCity(1, QStringLiteral("北京"));
    followPurifier();
    s.transport->on(QStringLiteral("GET"), QStringLiteral("pm25/get_positions"),
                    FakeUrlReply::json(QJsonArray{station(QStringLiteral("1001A"), QStringLiteral("东四")),
                                                  station(QStringLiteral("1002A"), QStringLiteral("天坛"))}));
    s.show();
    s.clock.advance(8); // the city's first questions, the stations among them
    s.settle();
    const CityInfoPtr city = s.liveCity(1);
    ASSERT_TRUE(city->getCityAQIMonitorArray());
    s.showPage(PlaceOrderBlockCity);

    UiDriver::tap(s.page()->MonitorPointListButton());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.listRows(), (QStringList{Localization::format(tr("%@ (均值)"), QStringLiteral("北京")), QStringLiteral("东四"),
                                         QStringLiteral("天坛")}));
    EXPECT_EQ(PopListMenu::tintColor().rgba(), qRgba(0, 0, 0, 180));
    EXPECT_EQ(PopListMenu::tintColor2().rgba(), qRgba(0, 0, 0, 180));
    EXPECT_EQ(PopListMenu::fontColor().rgba(), qRgba(220, 220, 220, 255));
    EXPECT_EQ(PopListMenu::splitlineColor().rgba(), qRgba(236, 243, 253, 50));
    // The list hangs from the button where the screen shows it.
    UIButton* button = s.page()->MonitorPointListButton();
    const QRectF onScreen = button->convertRectToView(button->bounds(), s.screen->view());
    const QRectF list = PopListMenu::sharedMenu().menuView()->frame();
    EXPECT_NEAR(list.left(), onScreen.left(), 1.0);
    EXPECT_NEAR(list.top(), onScreen.bottom() - PopListMenuView::kUpOverlap, 1.0);
    s.shot(QStringLiteral("main-points-list"));

    // The second point: kept in the followed list, and its AQI is asked for at once.
    s.transport->clearRequests();
    s.chooseListRow(2);
    EXPECT_EQ(city->woeID()->defaultAQIPoint()->pointName(), QStringLiteral("天坛"));
    EXPECT_EQ(s.shownPoint(), QStringLiteral("天坛"));
    s.clock.advance(1.6);
    EXPECT_GE(s.transport->count(QStringLiteral("pm25/get_station_aqi?station_code=1002A")), 1);

    // The city average again: the point is cleared.
    UiDriver::tap(s.page()->MonitorPointListButton());
    UiDriver::finishAnimations();
    s.chooseListRow(0);
    EXPECT_EQ(city->woeID()->defaultAQIPoint(), nullptr);
    EXPECT_EQ(s.shownPoint(), QString());

    // A row the list no longer has (it changed while the menu was open) is ignored.
    s.screen->OnMonitorPointListSelected(1);
    EXPECT_EQ(s.shownPoint(), QStringLiteral("东四"));
    s.screen->OnMonitorPointListSelected(3);
    s.screen->OnMonitorPointListSelected(-1);
    EXPECT_EQ(s.shownPoint(), QStringLiteral("东四"));

    // On the purifier's page the button's action does nothing.
    PopListMenu::dismissMenu();
    UiDriver::finishAnimations();
    s.showPage(PlaceOrderBlockPurifier);
    s.screen->ShowMonitorPointsListButton(button, s.page());
    s.screen->OnMonitorPointListSelected(0);
    UiDriver::finishAnimations();
    EXPECT_EQ(PopListMenu::sharedMenu().menuView(), nullptr);
    EXPECT_EQ(s.shownPoint(), QStringLiteral("东四"));
}

TEST(MainScreenPageButtonsUi, ACityWhosePointsHaveNotArrivedShowsNoList)
{
    if (qbtest::ranInFreshProcess())
        return;
    PagesScene s;
    followCity(1, QStringLiteral("北京"));
    s.show();
    s.showPage(PlaceOrderBlockCity);
    ASSERT_FALSE(s.liveCity(1)->getCityAQIMonitorArray());
    s.screen->ShowMonitorPointsListButton(s.page()->MonitorPointListButton(), s.page());
    UiDriver::finishAnimations();
    EXPECT_EQ(PopListMenu::sharedMenu().menuView(), nullptr);
    s.screen->OnMonitorPointListSelected(0);
    EXPECT_EQ(s.shownPoint(), QString());
}

TEST(MainScreenPageButtonsUi, ButtonsWithoutTheirModelDoNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    PagesScene s;
    followCity(1, QStringLiteral("北京"));
    followDetector(kDetectorA, QStringLiteral("随身检测器"));
    s.show();
    struct Case {
        const char* name;
        PlaceOrderBlock block;
        void (RootInformationView::*action)(UIControl*, SliderInformationView*);
    };
    const Case cases[] = {
        {"history on a city page", PlaceOrderBlockCity, &RootInformationView::OnAQIDetailButtonClicked},
        {"comparison on a city page", PlaceOrderBlockCity, &RootInformationView::OnPurifyAQIConstrastButtonClicked},
        {"detector camera on a city page", PlaceOrderBlockCity, &RootInformationView::OnDustCameraButtonClicked},
        {"history on a detector page", PlaceOrderBlockDetector, &RootInformationView::OnAQIDetailButtonClicked},
        {"purifier camera on a detector page", PlaceOrderBlockDetector, &RootInformationView::OnPurifyDustCameraButtonClicked},
        {"ventilation camera on a detector page", PlaceOrderBlockDetector, &RootInformationView::OnVentilationDustCameraButtonClicked},
        {"comparison on a detector page", PlaceOrderBlockDetector, &RootInformationView::OnPurifyAQIConstrastButtonClicked},
        // The registry makes no detector link, so the detector's own camera opens nothing.
        {"detector camera on a detector page", PlaceOrderBlockDetector, &RootInformationView::OnDustCameraButtonClicked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.showPage(c.block);
        (s.screen.get()->*c.action)(nullptr, s.page());
        s.settle();
        UiDriver::finishAnimations();
        EXPECT_EQ(s.screen->presentedViewController(), nullptr);
        EXPECT_EQ(CurtainTransition::curtainInWindow(s.window.get()), nullptr);
        EXPECT_EQ(s.screen->aqiContrastPage(), nullptr);
        EXPECT_EQ(s.screen->aqiView(), nullptr);
        EXPECT_EQ(s.screen->purifyDustviewPage(), nullptr);
        EXPECT_EQ(s.screen->dustviewPage(), nullptr);
    }
}

TEST(MainScreenPageButtonsUi, HistoryComparisonAndStoreOfADevicePage)
{
    if (qbtest::ranInFreshProcess())
        return;
    PagesScene s;
    followPurifier();
    followUnit();
    s.show();
    reportRunning(s.purifier(), 0, 40); // an offline page is masked
    reportRunning(s.unit(), 0, 40);
    s.refresh();

    // The chart button at the top right of each device page, tapped where the page shows it:
    // the device's own history comes up and asks the server for that device's values.
    struct Case {
        const char* name;
        PlaceOrderBlock block;
        UIButton* (SliderInformationView::*button)() const;
        QString device;
    };
    const Case cases[] = {
        {"ventilation unit", PlaceOrderBlockVentilation, &SliderInformationView::VentAQIDetailButton, kUnit},
        {"purifier", PlaceOrderBlockPurifier, &SliderInformationView::AQIDetailButton, kPurifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.showPage(c.block);
        UIButton* button = (s.page()->*c.button)();
        ASSERT_TRUE(button);
        ASSERT_TRUE(UiDriver::isEffectivelyVisible(button));
        s.transport->clearRequests();
        UiDriver::tap(button);
        s.settle();
        UiDriver::finishAnimations();
        const auto history = s.screen->aqiView();
        ASSERT_TRUE(history) << "the chart button opened nothing";
        EXPECT_EQ(s.screen->presentedViewController(), history);
        EXPECT_EQ(history->delegate().get(), static_cast<AQIDetailViewDelegate*>(s.screen.get()));
        const bool purifier = c.block == PlaceOrderBlockPurifier;
        EXPECT_EQ(history->Cleaner(), purifier ? s.purifier() : nullptr);
        EXPECT_EQ(history->Ventilation(), purifier ? nullptr : s.unit());
        int asked = 0;
        for (const auto& request : s.transport->requests(QStringLiteral("quellbreeze/get_chart_values")))
            asked += request.param(QStringLiteral("productID")) == c.device ? 1 : 0;
        EXPECT_GE(asked, 1) << "no request for the device's values";
        // Its close button asks the main screen, which closes it and lets it go.
        s.screen->AQIViewBack();
        s.settle();
        UiDriver::finishAnimations();
        EXPECT_EQ(s.screen->presentedViewController(), nullptr);
        EXPECT_EQ(s.screen->aqiView(), nullptr);
    }

    // The comparison of the purifier, turned to landscape once it is up; it closes itself
    // and turns back.
    s.screen->OnPurifyAQIConstrastButtonClicked(nullptr, s.page());
    const auto contrast = s.screen->aqiContrastPage();
    ASSERT_TRUE(contrast);
    EXPECT_EQ(s.screen->presentedViewController(), contrast);
    EXPECT_EQ(contrast->ShowCleaner(), s.purifier());
    EXPECT_EQ(contrast->ShowVentilation(), nullptr);
    UiDriver::finishAnimations();
    s.settle();
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(UIDevice::isLandscape(s.window->interfaceOrientation()));
    EXPECT_EQ(contrast->view()->frame().size(), QSizeF(667, 375));
    s.shot(QStringLiteral("main-comparison"));
    UiDriver::tap(contrast->closeButton());
    s.settle();
    UiDriver::finishAnimations();
    s.settle();
    EXPECT_EQ(s.screen->presentedViewController(), nullptr);
    EXPECT_FALSE(UIDevice::isLandscape(s.window->interfaceOrientation()));
    EXPECT_EQ(s.screen->aqiContrastPage(), contrast); // kept until the next open

    // The store button of the purifier's page.
    UiDriver::tap(s.page()->PurifierInfoViewStoreButton());
    s.settle();
    UiDriver::finishAnimations();
    EXPECT_TRUE(std::dynamic_pointer_cast<VextoraStoreWebView>(s.screen->presentedViewController()));
}

TEST(MainScreenPageButtonsUi, CameraDustViewsOpenAndCloseBehindTheCurtain)
{
    if (qbtest::ranInFreshProcess())
        return;
    PagesScene s;
    followCity(1, QStringLiteral("北京"));
    followUnit();
    followPurifier();
    s.show();

    struct Case {
        const char* name;
        PlaceOrderBlock block;
        void (RootInformationView::*action)(UIControl*, SliderInformationView*);
    };
    const Case cases[] = {
        {"purifier camera on a city page", PlaceOrderBlockCity, &RootInformationView::OnPurifyDustCameraButtonClicked},
        {"ventilation camera on a city page", PlaceOrderBlockCity, &RootInformationView::OnVentilationDustCameraButtonClicked},
        {"purifier camera on a purifier page", PlaceOrderBlockPurifier, &RootInformationView::OnPurifyDustCameraButtonClicked},
        {"ventilation camera on a ventilation page", PlaceOrderBlockVentilation, &RootInformationView::OnVentilationDustCameraButtonClicked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.showPage(c.block);
        (s.screen.get()->*c.action)(nullptr, s.page());
        const auto page = s.screen->purifyDustviewPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(s.screen->presentedViewController(), page);
        EXPECT_EQ(page->view()->frame(), UIScreen::bounds());
        EXPECT_EQ(page->delegate().get(), static_cast<PurifyDustViewPageDelegate*>(s.screen.get()));
        EXPECT_EQ(page->ShowCity(), c.block == PlaceOrderBlockCity ? s.liveCity(1) : nullptr);
        EXPECT_EQ(page->ShowDevice(), c.block == PlaceOrderBlockPurifier ? s.purifier() : nullptr);
        EXPECT_EQ(page->ShowVentilation(), c.block == PlaceOrderBlockVentilation ? s.unit() : nullptr);
        // The curtain parts over 0.6 s and goes.
        UIView* curtain = CurtainTransition::curtainInWindow(s.window.get());
        ASSERT_NE(curtain, nullptr);
        s.clock.advance(0.3);
        EXPECT_NE(CurtainTransition::curtainInWindow(s.window.get()), nullptr);
        s.clock.advance(0.4);
        s.settle();
        EXPECT_EQ(CurtainTransition::curtainInWindow(s.window.get()), nullptr);
        if (c.block == PlaceOrderBlockPurifier) {
            s.shot(QStringLiteral("main-camera-purifier"));
            // The 15 s refresh hands the open page the shown purifier again.
            page->setShowCity(s.liveCity(1));
            s.clock.advance(15.1);
            EXPECT_EQ(page->ShowDevice(), s.purifier());
        }

        // The close button asks the main screen, which closes the curtain over the page.
        page->delegate()->backOfPurifyDustCameraView();
        EXPECT_EQ(s.screen->presentedViewController(), page); // not inside the page's own action
        s.settle();
        EXPECT_EQ(s.screen->presentedViewController(), nullptr);
        EXPECT_EQ(s.screen->purifyDustviewPage(), nullptr);
        EXPECT_NE(CurtainTransition::curtainInWindow(s.window.get()), nullptr);
        s.clock.advance(0.7);
        s.settle();
        EXPECT_EQ(CurtainTransition::curtainInWindow(s.window.get()), nullptr);
    }
}

TEST(MainScreenPageButtonsUi, TheDetectorButtonTogglesAndTriesToConnectTwoSecondsLater)
{
    if (qbtest::ranInFreshProcess())
        return;
    PagesScene s;
    followDetector(kDetectorA, QStringLiteral("随身检测器"));
    followDetector(kDetectorB, QStringLiteral("卧室检测器"));
    s.show();
    s.showPage(PlaceOrderBlockDetector, 0);
    ASSERT_TRUE(s.screen->detector());
    EXPECT_FALSE(s.screen->isDetectorConnect());

    // First tap: a rescan, the connecting overlay, the connected picture at once.
    UiDriver::tap(s.screen->DetectorConnectButton());
    EXPECT_EQ(s.asked->told, (QStringList{QStringLiteral("rescan")}));
    EXPECT_TRUE(s.screen->isDetectorConnect());
    EXPECT_TRUE(s.screen->isUpdateActivityRunning());
    s.clock.advance(0.01);
    ASSERT_NE(s.screen->activityView(), nullptr);
    EXPECT_EQ(s.screen->activityView()->text(), tr("RegistView_Dustdetector_Connecting"));
    s.shot(QStringLiteral("main-detector-connecting"));
    s.clock.advance(1.9);
    EXPECT_TRUE(s.screen->isUpdateActivityRunning());
    // The attempt ends the overlay (the registry reports nothing back).
    s.clock.advance(0.2);
    EXPECT_FALSE(s.screen->isUpdateActivityRunning());
    EXPECT_EQ(s.screen->activityView(), nullptr);
    EXPECT_TRUE(s.screen->isDetectorConnect());
    s.clock.advance(10);
    EXPECT_FALSE(s.screen->isUpdateActivityTimeout());

    // Second tap: the disconnected picture at once, no overlay, no rescan.
    s.asked->told.clear();
    UiDriver::tap(s.screen->DetectorConnectButton());
    EXPECT_FALSE(s.screen->isDetectorConnect());
    EXPECT_FALSE(s.screen->isUpdateActivityRunning());
    EXPECT_TRUE(s.asked->told.isEmpty());

    // Another detector's page within the 2 s takes the overlay and the attempt away with it:
    // an overlay started afterwards is not ended by the old attempt.
    UiDriver::tap(s.screen->DetectorConnectButton());
    s.clock.advance(1.0);
    s.showPage(PlaceOrderBlockDetector, 1);
    EXPECT_EQ(s.screen->detector()->SNString(), kDetectorB);
    EXPECT_FALSE(s.screen->isUpdateActivityRunning());
    s.screen->startUpdateActivityView(QStringLiteral("另一个"));
    s.clock.advance(1.5);
    EXPECT_TRUE(s.screen->isUpdateActivityRunning());
    ASSERT_NE(s.screen->activityView(), nullptr);
    EXPECT_EQ(s.screen->activityView()->text(), QStringLiteral("另一个"));

    // Without a detector on screen the button does nothing.
    s.screen->removeUpdateActivityView();
    s.screen->setDetector(nullptr);
    ASSERT_EQ(s.screen->detector(), nullptr);
    s.asked->told.clear();
    s.screen->OnDetectorConnectButtonClicked(nullptr);
    EXPECT_TRUE(s.asked->told.isEmpty());
    EXPECT_FALSE(s.screen->isUpdateActivityRunning());
}

// ---- pictures ------------------------------------------------------------------------------

TEST(MainScreenPageButtonsUi, PicturesInEnglishAndChinese)
{
    if (qbtest::ranInFreshProcess())
        return;
    for (const QString& language : QStringList{QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        SCOPED_TRACE(language.toStdString());
        qbtest::ChildTestOptions options;
        options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), language);
        options.timeoutMs = 60000;
        options.mergeErrors = true;
        const auto child = qbtest::runChildTest(QStringLiteral("MainScreenPageButtonsChildUi.DISABLED_PicturesInTheCurrentLanguage"), options);
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        for (const char* name : {"points", "detector", "curtain", "comparison"})
            EXPECT_TRUE(QFile::exists(qbtest::screenshotDir() + QStringLiteral("/main-pages-%1-%2.png").arg(QLatin1String(name), language)))
                << name;
    }
}

TEST(MainScreenPageButtonsChildUi, DISABLED_PicturesInTheCurrentLanguage)
{
    const QString language = qEnvironmentVariable("QUELLBREEZE_LANG");
    auto shot = [&](PagesScene& s, const char* name) { s.shot(QStringLiteral("main-pages-%1-%2").arg(QLatin1String(name), language)); };
    PagesScene s;
    followCity(1, QStringLiteral("北京"));
    followPurifier();
    followDetector(kDetectorA, QStringLiteral("随身检测器"));
    s.transport->on(QStringLiteral("GET"), QStringLiteral("pm25/get_positions"),
                    FakeUrlReply::json(QJsonArray{station(QStringLiteral("1001A"), QStringLiteral("东四")),
                                                  station(QStringLiteral("1002A"), QStringLiteral("天坛"))}));
    s.show();
    s.clock.advance(8);
    s.showPage(PlaceOrderBlockCity);
    UiDriver::tap(s.page()->MonitorPointListButton());
    UiDriver::finishAnimations();
    shot(s, "points");
    PopListMenu::dismissMenu();
    UiDriver::finishAnimations();

    s.showPage(PlaceOrderBlockDetector);
    UiDriver::tap(s.screen->DetectorConnectButton());
    s.settle();
    UiDriver::finishAnimations(0.5);
    shot(s, "detector");
    s.clock.advance(3);
    UiDriver::finishAnimations();

    s.showPage(PlaceOrderBlockPurifier);
    s.screen->OnPurifyDustCameraButtonClicked(nullptr, s.page());
    s.clock.advance(0.3);
    shot(s, "curtain");
    s.clock.advance(1);
    s.screen->backOfPurifyDustCameraView();
    s.settle();
    s.clock.advance(1);

    reportRunning(s.purifier(), 0, 40, 38);
    s.screen->OnPurifyAQIConstrastButtonClicked(nullptr, s.page());
    UiDriver::finishAnimations();
    s.settle();
    shot(s, "comparison");
}
