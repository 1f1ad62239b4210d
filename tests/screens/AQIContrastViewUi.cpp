// The AQI comparison page over followed devices whose API server is an in-process table (the
// location question names 北京; the city's own questions fail): opened as the main screen
// opens it, in landscape; the outdoor and indoor sides and the background by AQI; the
// registry's broadcasts matched by serial number and by notice-service city id; closing back
// to portrait; screenshots in English and Chinese.
#include "screens/AQIContrastView.h"

#include "tests/support/FakeUrlTransport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "registry/AppCoreData.h"
#include "weather/CityInfo.h"
#include "weather/VXWeather.h"

#include "DeviceModule/VXDevID.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using platform::VirtualClock;
using qbtest::FakeUrlReply;
using qbtest::UiDriver;

namespace {

// Fixed identities for the two followed devices. The serials hold letters, so toUpper() gives a
// different string, which the broadcast tests need to show that matching ignores letter case. The
// purifier and the unit have different serials.
const QString kCleanerID = QStringLiteral("0a1b2c3d4e5f60718293a4b5");
const QString kCleanerSN = QStringLiteral("10011234abcd");
const QString kUnitID = QStringLiteral("f0e1d2c3b4a5968778695a4b");
const QString kUnitSN = QStringLiteral("12018765efab");

// Each call makes a new VXDevID, so a twin built from the same strings is a separate object and
// shares only those values with the device the page shows.
std::shared_ptr<VXDevID> identity(const QString& id, const QString& sn, const QString& name)
{
    auto devID = std::make_shared<VXDevID>();
    devID->setDevID(id);
    devID->setDevSN(sn);
    devID->setDevName(name);
    return devID;
}

// The screen under the comparison page.
class MainScreenStandIn : public platform::UIViewController {};

class Comparison {
public:
    // Members are constructed before this body runs, so the fake transport is already installed
    // when the location reply is registered. That reply is registered before any device exists
    // because located() makes devices that fetch at once. The empty host string on the reply
    // matches whatever host the request goes to.
    Comparison()
    {
        platform::Settings::write(QStringLiteral("xmpp/host"), QString());
        http->on(QString(), QStringLiteral("quellbreeze/location"),
                 FakeUrlReply::json(QJsonObject{{QStringLiteral("result"), 1}, {QStringLiteral("city"), QStringLiteral("北京")}}));
        // Puts the device orientation to the value the open completion sets first, before the
        // window appears, so each Comparison starts from the same orientation.
        platform::UIDevice::currentDevice().setValueForKey(1, QStringLiteral("orientation"));
        window.setRootViewController(mainScreen);
        window.makeKeyAndVisible();
    }
    // Restores the same orientation value when the Comparison goes away, so a landscape page left
    // by one test does not carry into the next Comparison in the process.
    ~Comparison() { platform::UIDevice::currentDevice().setValueForKey(1, QStringLiteral("orientation")); }

    // A followed purifier or ventilation unit whose city the server has named.
    template <class Device>
    std::shared_ptr<Device> located(const QString& id, const QString& sn, const QString& name, float indoorAQI)
    {
        // initByID starts the device's fetches. Running the virtual clock until idle lets the fake
        // replies arrive before LocationCity() is read.
        auto device = Device::initByID(identity(id, sn, name));
        clock.runUntilIdle();
        EXPECT_TRUE(device->LocationCity()) << "the location answer names the city";
        // The indoor AQI is set after the fetches have settled, so it is the value the page reads.
        device->EnvironmentAir()->setAQI(indoorAQI);
        return device;
    }
    void setOutdoorAQI(const std::shared_ptr<VXDeviceModel>& device, float aqi)
    {
        // Changes the weather of the device's city, not the device itself. A page that is already
        // drawn shows it only after a redraw, such as updateViewWidgets() or a city broadcast.
        device->LocationCity()->Weather()->setAQI(aqi);
    }

    // As the main screen opens it: presented, then portrait and landscape once it is up.
    void open()
    {
        // The completion sets two orientation values in turn. The later one stays in force, and
        // the first test expects LandscapeRight once open() returns.
        mainScreen->presentViewController(page, true, [] {
            platform::UIDevice::currentDevice().setValueForKey(1, QStringLiteral("orientation"));
            platform::UIDevice::currentDevice().setValueForKey(3, QStringLiteral("orientation"));
        });
        // finishAnimations() completes the presentation so the completion runs. The sync then
        // waits for work queued on the module queue. Running the clock only after that lets any
        // timers that work posted also fire.
        UiDriver::finishAnimations();
        AppCoreData::sharedAppCoreData()->moduleQueue()->sync([] {});
        clock.runUntilIdle();
    }
    // The background is checked by its image source name, not by its pixels.
    QString background() const { return page->ViewBGImageVIew()->image().source(); }

    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http = qbtest::FakeUrlTransport::install();
    platform::UIWindow window;
    std::shared_ptr<MainScreenStandIn> mainScreen = std::make_shared<MainScreenStandIn>();
    std::shared_ptr<AQIContrastView> page = std::make_shared<AQIContrastView>();
};

// The caption prefix that both sides use. The second test shows that the outdoor AQI 0 band is
// shown without it.
QString level(const QString& band)
{
    return QStringLiteral("空气质量：") + band;
}

} // namespace

TEST(AQIContrastViewUi, OpensInLandscapeWithTheCityBesideTheRoom)
{
    if (qbtest::ranInFreshProcess())
        return;
    Comparison c;
    // Indoor 35.6 and outdoor 168.4 show as "35" and "168", so the labels truncate rather than
    // round.
    auto cleaner = c.located<VXSuperCleaner>(kCleanerID, kCleanerSN, QStringLiteral("客厅"), 35.6f);
    c.setOutdoorAQI(cleaner, 168.4f);
    c.page->setShowCleaner(cleaner);
    c.open();

    // The screen bounds keep their portrait size while the interface is landscape, so the page's
    // view is the transposed size. Half of the portrait height is therefore the middle of the
    // landscape width.
    const QSizeF portrait = platform::UIScreen::bounds().size();
    EXPECT_EQ(c.window.interfaceOrientation(), platform::UIInterfaceOrientation::LandscapeRight);
    EXPECT_EQ(c.page->view()->bounds().size(), portrait.transposed());
    const double half = portrait.height() / 2;
    // Each label's origin is converted into page coordinates and compared against that middle to
    // tell which side it is on.
    EXPECT_LT(c.page->CityNameLabel()->convertPointToView(QPointF(0, 0), c.page->view()).x(), half) << "outdoor left";
    EXPECT_GT(c.page->RoomNameLabel()->convertPointToView(QPointF(0, 0), c.page->view()).x(), half) << "indoor right";
    EXPECT_EQ(c.page->CityNameLabel()->text(), QStringLiteral("北京"));
    EXPECT_EQ(c.page->CityAQIValueLabel()->text(), QStringLiteral("168"));
    EXPECT_EQ(c.page->CityAQILevelLabel()->text(), level(VXWeather::qualityDescriptionForCityAQIValue(168)));
    EXPECT_EQ(c.page->CityAQIImageView()->image().source(), QStringLiteral("SunnyDolls_middlelevel.png"));
    EXPECT_FALSE(c.page->CityAQIImageView()->image().isNull()) << "the band picture is in the bundle";
    EXPECT_EQ(c.page->RoomNameLabel()->text(), QStringLiteral("客厅"));
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("35"));
    EXPECT_EQ(c.page->RoomAQILevelLabel()->text(), level(VXWeather::qualityDescriptionForDeviceAQIValue(35)));
    EXPECT_EQ(c.page->RoomAQIImageView()->image().source(), QStringLiteral("SunnyDolls_excellent.png"));
    // The outdoor AQI 168 is above 100, so the second background is chosen. The next test locates
    // that threshold between 100 and 101.
    EXPECT_EQ(c.background(), QStringLiteral("RunningViewBG02.jpg"));
    EXPECT_FALSE(c.page->ViewBGImageVIew()->image().isNull());

    // Closing dismisses the page and turns the interface back.
    UiDriver::tap(c.page->closeButton());
    UiDriver::finishAnimations();
    // After close, nothing is presented any more, the interface is back in portrait, and the main
    // screen fills the portrait window again.
    EXPECT_FALSE(c.mainScreen->presentedViewController());
    EXPECT_EQ(c.window.interfaceOrientation(), platform::UIInterfaceOrientation::Portrait);
    EXPECT_EQ(c.window.bounds().size(), portrait);
    EXPECT_EQ(c.mainScreen->view()->frame(), c.window.bounds());
}

TEST(AQIContrastViewUi, TheOutdoorAQIChoosesTheBackgroundAndTheCaption)
{
    if (qbtest::ranInFreshProcess())
        return;
    Comparison c;
    auto cleaner = c.located<VXSuperCleaner>(kCleanerID, kCleanerSN, QStringLiteral("客厅"), 12);
    c.page->setShowCleaner(cleaner);
    c.open();
    struct Case {
        float aqi;
        QString value;
        QString background;
        bool withCaption;
    };
    // The cases bracket the background threshold. 100 keeps BG01 and 101 switches to BG02. 100.9
    // shows "100" and keeps BG01, so truncation happens before the comparison. 0 loses the caption
    // prefix, and negative values are shown as they are.
    for (const Case& k : {Case{100, QStringLiteral("100"), QStringLiteral("RunningViewBG01.jpg"), true},
                          Case{101, QStringLiteral("101"), QStringLiteral("RunningViewBG02.jpg"), true},
                          Case{100.9f, QStringLiteral("100"), QStringLiteral("RunningViewBG01.jpg"), true},
                          Case{0, QStringLiteral("0"), QStringLiteral("RunningViewBG01.jpg"), false},
                          Case{-1, QStringLiteral("-1"), QStringLiteral("RunningViewBG01.jpg"), true},
                          Case{-10, QStringLiteral("-10"), QStringLiteral("RunningViewBG01.jpg"), true}}) {
        SCOPED_TRACE(k.aqi);
        c.setOutdoorAQI(cleaner, k.aqi);
        c.page->updateViewWidgets();
        // The band and picture helpers are fed the truncated whole number the label shows, for
        // example 100 for 100.9.
        const int32_t whole = k.value.toInt();
        EXPECT_EQ(c.page->CityAQIValueLabel()->text(), k.value);
        EXPECT_EQ(c.background(), k.background);
        const QString band = VXWeather::qualityDescriptionForCityAQIValue(whole);
        EXPECT_EQ(c.page->CityAQILevelLabel()->text(), k.withCaption ? level(band) : band);
        EXPECT_EQ(c.page->CityAQIImageView()->image().source(), VXWeather::SunnydollImageForCityAQIValue(whole));
    }
    // AQI 0 is the station-maintenance band, shown alone.
    EXPECT_EQ(VXWeather::qualityDescriptionForCityAQIValue(0), QStringLiteral("Station maintenance"));
}

// The registry broadcasts to the page while it is shown; a device is the shown one by its
// serial number in any letter case, a city by its notice-service id in any letter case, and a
// city without that id is no city's twin.
TEST(AQIContrastViewUi, BroadcastsRedrawTheMatchingDeviceOrCity)
{
    if (qbtest::ranInFreshProcess())
        return;
    Comparison c;
    auto cleaner = c.located<VXSuperCleaner>(kCleanerID, kCleanerSN, QStringLiteral("客厅"), 20);
    c.page->setShowCleaner(cleaner);
    c.open();
    const auto core = AppCoreData::sharedAppCoreData();
    // The page's handling of a broadcast may be queued, so the clock runs before each check.
    auto broadcastCleaner = [&](const std::shared_ptr<VXSuperCleaner>& device) {
        core->CleanerRealtimeInfoChange(device);
        c.clock.runUntilIdle();
    };

    // Another purifier object, the same serial in capitals: the page reads its own device again.
    auto twin = VXSuperCleaner::initByID(identity(kCleanerID.toUpper(), kCleanerSN.toUpper(), QStringLiteral("客厅")));
    // The value changes on the shown device, not on the twin. Seeing 77 proves the page reads its
    // own device again.
    cleaner->EnvironmentAir()->setAQI(77);
    broadcastCleaner(twin);
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("77"));

    // Same id but a different serial: the match uses the serial, not the id.
    auto other = VXSuperCleaner::initByID(identity(kCleanerID, QStringLiteral("10019999abcd"), QStringLiteral("卧室")));
    cleaner->EnvironmentAir()->setAQI(88);
    broadcastCleaner(other);
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("77")) << "another serial number";

    // Cities: the followed city with the same id, in lower case, redraws.
    const CityWoeIDPtr shownCity = cleaner->LocationCity()->woeID();
    // Asserted, not just expected, because the steps below blank and then restore this id.
    ASSERT_EQ(shownCity->VXCID(), QStringLiteral("CN110000"));
    // Each call builds a separate city with the same name and integer id. Only the id string
    // differs between cases, so a match or a miss depends on that id alone.
    auto followedCity = [](const QString& vxcid) {
        auto record = std::make_shared<CityWoeID>();
        record->setName(QStringLiteral("北京"));
        record->setIntegerID(110000);
        record->setVXCID(vxcid);
        return CityInfo::initByID(record);
    };
    auto broadcastCity = [&](const std::shared_ptr<CityInfo>& city) {
        core->RefreshDataOfCity(city);
        c.clock.runUntilIdle();
    };
    c.setOutdoorAQI(cleaner, 130);
    broadcastCity(followedCity(QStringLiteral("cn110000")));
    EXPECT_EQ(c.page->CityAQIValueLabel()->text(), QStringLiteral("130"));
    c.setOutdoorAQI(cleaner, 140);
    // Same name and integer id but another id string: the label keeps 130 although the weather now
    // says 140.
    broadcastCity(followedCity(QStringLiteral("CN310000")));
    EXPECT_EQ(c.page->CityAQIValueLabel()->text(), QStringLiteral("130")) << "another city";

    // Neither the device's city nor the changed one has an id: not the same city.
    const QString saved = shownCity->VXCID();
    // Both ids are blanked for this one case. The id is restored afterwards so the later steps and
    // the teardown see the original city.
    shownCity->setVXCID(QString());
    broadcastCity(followedCity(QString()));
    EXPECT_EQ(c.page->CityAQIValueLabel()->text(), QStringLiteral("130")) << "no id matches no id";
    shownCity->setVXCID(saved);

    // Once the page has gone it no longer listens.
    UiDriver::tap(c.page->closeButton());
    UiDriver::finishAnimations();
    // Lets work queued by the close finish before the next broadcast.
    core->moduleQueue()->sync([] {});
    cleaner->EnvironmentAir()->setAQI(99);
    broadcastCleaner(twin);
    // 88 is the value set before the unmatched broadcast. It reached the label through a redraw
    // before the close, and the 99 set after the close never does.
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("88")) << "the close redrew nothing after";
}

TEST(AQIContrastViewUi, AVentilationUnitIsMatchedLikeAPurifier)
{
    if (qbtest::ranInFreshProcess())
        return;
    Comparison c;
    auto unit = c.located<VXAirVentilationer>(kUnitID, kUnitSN, QStringLiteral("书房"), 42);
    // Showing a ventilation unit clears the shown purifier, as the check after the clock run
    // shows.
    c.page->setShowVentilation(unit);
    c.clock.runUntilIdle();
    EXPECT_FALSE(c.page->ShowCleaner());
    c.open();
    EXPECT_EQ(c.page->RoomNameLabel()->text(), QStringLiteral("书房"));
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("42"));

    unit->EnvironmentAir()->setAQI(-1);
    // The page's handler is called directly with a twin whose serial is in capitals, bypassing the
    // registry.
    c.page->AttentionVentilationInfoChanged(
        VXAirVentilationer::initByID(identity(kUnitID, kUnitSN.toUpper(), QStringLiteral("书房"))));
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("-1"));
    EXPECT_EQ(c.page->RoomAQILevelLabel()->text(), level(VXWeather::qualityDescriptionForDeviceAQIValue(-1)));
    // A purifier broadcast never redraws a ventilation page.
    unit->EnvironmentAir()->setAQI(5);
    // The same id and serial as the unit, but as a purifier: the label keeps -1 instead of 5.
    c.page->AttentionCleanerInfoChanged(VXSuperCleaner::initByID(identity(kUnitID, kUnitSN, QStringLiteral("书房"))));
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("-1"));
}

TEST(AQIContrastViewUi, ADeviceWithoutACityLeavesThePageAsItIs)
{
    if (qbtest::ranInFreshProcess())
        return;
    Comparison c;
    // Replaces the location reply before the device is made, so the device fetches an answer with
    // no city.
    c.http->on(QString(), QStringLiteral("quellbreeze/location"), FakeUrlReply::json(QJsonObject{{QStringLiteral("result"), 0}}));
    auto cleaner = VXSuperCleaner::initByID(identity(kCleanerID, kCleanerSN, QStringLiteral("客厅")));
    c.clock.runUntilIdle();
    ASSERT_FALSE(cleaner->LocationCity());
    c.page->setShowCleaner(cleaner);
    c.open();
    // With no city both values read "--" and the city name stays empty. The room side is not given
    // an AQI here.
    EXPECT_EQ(c.page->CityAQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(c.page->RoomAQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_TRUE(c.page->CityNameLabel()->text().isEmpty());
}

TEST(AQIContrastViewUi, OnlyTheLastDeviceSetIsDrawn)
{
    if (qbtest::ranInFreshProcess())
        return;
    // A device set and replaced before the queued redraw runs.
    Comparison d;
    auto first = d.located<VXSuperCleaner>(kCleanerID, kCleanerSN, QStringLiteral("客厅"), 10);
    auto second = d.located<VXAirVentilationer>(kUnitID, kUnitSN, QStringLiteral("书房"), 60);
    // The view is loaded without presenting it. Both setters run before the clock, so only one
    // queued redraw can draw, and it draws the ventilation unit.
    d.page->loadViewIfNeeded();
    d.page->setShowCleaner(first);
    d.page->setShowVentilation(second);
    d.clock.runUntilIdle();
    EXPECT_EQ(d.page->RoomNameLabel()->text(), QStringLiteral("书房"));
    EXPECT_FALSE(d.page->ShowCleaner());
}

namespace {

// Renders the page for a screenshot and hands back the room caption for an indoor AQI of 28, so
// both languages check the same band.
void renderComparison(const QString& name, float outdoorAQI, QString* caption)
{
    Comparison c;
    auto cleaner = c.located<VXSuperCleaner>(kCleanerID, kCleanerSN, QStringLiteral("客厅"), 28);
    c.setOutdoorAQI(cleaner, outdoorAQI);
    c.page->setShowCleaner(cleaner);
    c.open();
    UiDriver::saveScreenshot(&c.window, name);
    *caption = c.page->RoomAQILevelLabel()->text();
}

} // namespace

// Run in a child process by the test below, with the Chinese text table (and polluted air
// outside, where the English one has clean air).
TEST(AQIContrastViewChildProcess, DISABLED_RenderInChinese)
{
    QString caption;
    // The outdoor AQI 156 here differs from the 56 in the English render, so the two screenshots
    // show different outdoor bands.
    renderComparison(QStringLiteral("aqi-comparison-zh"), 156, &caption);
    // The caption goes to stdout so the parent process can read it. It is flushed at once so it is
    // in the pipe whatever happens later in the child.
    printf("CAPTION %s\n", caption.toUtf8().constData());
    fflush(stdout);
}

TEST(AQIContrastViewScreenshotUi, EnglishAndChineseInLandscape)
{
    if (qbtest::ranInFreshProcess())
        return;
    QString caption;
    renderComparison(QStringLiteral("aqi-comparison-en"), 56, &caption);
    EXPECT_EQ(caption, level(QStringLiteral("Vextora blue")));
    const QImage shot(qbtest::screenshotDir() + QStringLiteral("/aqi-comparison-en.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), shot.height()) << "landscape";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits this environment plus the language variable that selects the Chinese text
    // table.
    env.insert(QStringLiteral("QUELLBREEZE_LANG"), QStringLiteral("zh-Hans-CN"));
    QProcess child;
    child.setProcessEnvironment(env);
    // Starts this same test binary. The test is prefixed DISABLED_, so it runs only because the
    // flag and the filter ask for it.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=AQIContrastViewChildProcess.DISABLED_RenderInChinese")});
    // Waits up to 60000 ms. A child that has not finished by then fails the test here.
    ASSERT_TRUE(child.waitForFinished(60000));
    // Matches the whole printed line, including the newline the child's printf writes.
    EXPECT_TRUE(QString::fromUtf8(child.readAllStandardOutput()).contains(QStringLiteral("CAPTION 空气质量：青禾·蓝\n")));
    EXPECT_TRUE(QFileInfo::exists(qbtest::screenshotDir() + QStringLiteral("/aqi-comparison-zh.png")));
}
