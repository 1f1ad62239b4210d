// One page of the main screen: what a city, a purifier, a ventilation unit and a detector
// page show for their readings (level text, picture, band colour, mask), the ranking and the
// smell-and-dust panels, the ventilation area's CO2 pictures and PM2.5 colours, the first band
// colour set at once and later ones faded, the outdoor caption of a device's location city,
// and the question alerts of the mask.
#include "tests/screens/MainScreenTestSupport.h"
#include "tests/support/ChildTest.h"

#include "screens/SliderInformationView.h"

#include "core/VextoraSystem.h"
#include "weather/VXWeather.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"

#include "platform/ui/UIFont.h"

#include <gtest/gtest.h>

using namespace mainscreentest;
using namespace platform;
using qbtest::UiDriver;

namespace {

// Drives a SliderInformationView shown in a key window on a virtual clock, and checks what each
// kind of page model makes it display. PageScene builds the clock, the offline services, the
// window and the page in that order. Its show() sets the model as the page's source and then runs
// the pending clock work, so the view has settled before the test reads it. The model helpers
// build a fresh city, purifier, ventilation unit or detector with only the readings a case varies.
// band() and tr() turn the view's colour constants and the localization keys into the values the
// view compares against, so the expectations repeat no hex values or translations.
QColor band(const char* hex)
{
    return SliderInformationView::colorFromHexRGB(QString::fromLatin1(hex));
}

// Keys are written as UTF-8 literals and converted before lookup. The expectations compare against
// the looked-up text, so they hold whatever the active localization is.
QString tr(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

// Members are built in declaration order: clock, transport, window and then page. Every case makes
// a new scene, so no page carries state such as its band colour or first-load flag into the next
// case.
struct PageScene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> transport = useOfflineServices();
    UIWindow window;
    std::shared_ptr<SliderInformationView> page = std::make_shared<SliderInformationView>();
    // The page becomes the root view controller and the window is shown. Pending work then runs,
    // so the view is loaded before any model is set.
    PageScene()
    {
        window.setRootViewController(page);
        window.makeKeyAndVisible();
        clock.runPending();
    }
    // Pending clock work runs after the source is set, so any refresh it queued has happened
    // before labels, pictures or colours are read.
    void show(const PageModel& model)
    {
        page->setWeatherSource(model);
        clock.runPending();
    }
    // Both return the source name of the image currently set, which is what the picture
    // expectations compare.
    QString picture() const { return page->WeatherImage()->image().source(); }
    QString maskPicture() const { return page->MaskLabelImage()->image().source(); }
};

// Always city id 1. rank defaults to -1 and haveData to true. All three values are written to the
// weather object that Weather() returns.
CityInfoPtr cityWithAQI(float aqi, float rank = -1, bool haveData = true)
{
    auto live = CityInfo::initByID(city(1, QStringLiteral("北京")));
    const auto& weather = live->Weather();
    weather->setAQI(aqi);
    weather->setRanking(rank);
    weather->setHaveAverageAQIData(haveData);
    return live;
}

// deviceState defaults to 1. The cases also use 0 (on line but off) and -1 (offline, which shows
// the mask).
VXSuperCleanerPtr purifierWithAQI(float aqi, int32_t deviceState = 1)
{
    auto purifier = VXSuperCleaner::initByID(identity(kPurifier, kPurifierSN, QStringLiteral("客厅")));
    purifier->setDeviceState(deviceState);
    purifier->EnvironmentAir()->setAQI(aqi);
    purifier->EnvironmentAir()->setHaveAverageAQIData(true);
    return purifier;
}

// AQI, temperature, humidity and smell are fixed here; only PM2.5, CO2 and the state vary. Later
// the temperature 21.6 and humidity 38.2 are expected as "21" and "38", so the view drops the
// fraction rather than rounding.
VXAirVentilationerPtr unitWith(float pm25, float co2, int32_t deviceState = 1)
{
    auto unit = VXAirVentilationer::initByID(identity(kUnit, kUnitSN, QStringLiteral("新风")));
    unit->setDeviceState(deviceState);
    const auto& air = unit->EnvironmentAir();
    air->setAQI(42);
    air->setPM25ugperstere(pm25);
    air->setCO2Concentration(co2);
    air->setTemperatureNow(21.6f);
    air->setAtmosphereHumidity(38.2f);
    air->setSmellAQI(12);
    air->setHaveAverageAQIData(true);
    return unit;
}

// Readings reach the detector only through updateDetectorVariableInfo with a local
// VXDetectorVariableInfo, and only workState and aqi are set. The cases use workState 2 for
// warming up and 0 for not connected.
VXDustDetectorPtr detectorWith(int32_t workState, uint16_t aqi)
{
    auto detector = std::make_shared<VXDustDetector>();
    VXDetectorVariableInfo info;
    info.workState = static_cast<uint16_t>(workState);
    info.aqi = aqi;
    detector->updateDetectorVariableInfo(&info);
    detector->setDetectorName(QStringLiteral("随身检测器"));
    return detector;
}

} // namespace

TEST(SliderInformationViewUi, SourceAndAQIDecideTextPictureColourAndMask)
{
    if (qbtest::ranInFreshProcess())
        return;
    enum Kind { City, Purifier, Unit, Detector };
    // value is the exact text of the value label. level is a localization key unless it is "--".
    // colour is one of the view's band constants. AQI 30 stays in band 1, but 30.5 moves to band 2
    // while its text still reads 30. So the band compares the raw float, and the text drops the
    // fraction.
    const struct {
        const char* name;
        Kind kind;
        float aqi;
        int32_t state; // DeviceState or workState
        const char* value;
        const char* level; // a key, or "--"
        const char* picture;
        const char* colour;
        bool mask;
    } cases[] = {
        {"purifier AQI 0", Purifier, 0, 1, "0", "青禾·蓝", "SunnyDolls_excellent.png", SliderInformationView::kBandColour1, false},
        {"city AQI 0", City, 0, 0, "0", "监测点维护中", "SunnyDolls_maintain.png", SliderInformationView::kBandColour1, false},
        {"purifier AQI 12", Purifier, 12, 1, "12", "青禾·蓝", "SunnyDolls_excellent.png", SliderInformationView::kBandColour1, false},
        {"city AQI 12", City, 12, 0, "12", "优", "SunnyDolls_excellent.png", SliderInformationView::kBandColour1, false},
        {"city AQI 30", City, 30, 0, "30", "优", "SunnyDolls_excellent.png", SliderInformationView::kBandColour1, false},
        {"city AQI 30.5", City, 30.5f, 0, "30", "优", "SunnyDolls_excellent.png", SliderInformationView::kBandColour2, false},
        {"city AQI 51", City, 51, 0, "51", "良", "SunnyDolls_good.png", SliderInformationView::kBandColour3, false},
        {"city AQI 150", City, 150, 0, "150", "轻度污染", "SunnyDolls_slight.png", SliderInformationView::kBandColour4, false},
        {"city AQI 200", City, 200, 0, "200", "中度污染", "SunnyDolls_middlelevel.png", SliderInformationView::kBandColour5, false},
        {"city AQI 300", City, 300, 0, "300", "重度污染", "SunnyDolls_bad.png", SliderInformationView::kBandColour6, false},
        {"city AQI 301", City, 301, 0, "301", "严重污染", "SunnyDolls_VeryBad.png", SliderInformationView::kBandColour7, false},
        {"city without AQI (-10)", City, -10, 0, "--", "暂无该地空气质量信息", "icon_air_level_normal.png", SliderInformationView::kBandColour1, true},
        {"city AQI not known yet (-1)", City, -1, 0, "--", "--", "icon_air_level_normal.png", SliderInformationView::kBandColour1, false},
        {"purifier on line but off", Purifier, 57, 0, "57", "良", "SunnyDolls_good.png", SliderInformationView::kBandColour3, false},
        {"purifier offline", Purifier, 57, -1, "--", "--", "icon_air_level_normal.png", SliderInformationView::kBandColour1, true},
        {"ventilation unit on line but off", Unit, 42, 0, "42", "优", "SunnyDolls_excellent.png", SliderInformationView::kBandColour2, false},
        {"detector warming up", Detector, 0, 2, "--", "--", "icon_air_level_normal.png", SliderInformationView::kBandColour1, false},
        {"detector not connected", Detector, 0, 0, "--", "--", "icon_air_level_normal.png", SliderInformationView::kBandColour1, true},
    };
    // Zero is read differently by kind: a city at AQI 0 gets its own level and picture, while a
    // purifier at 0 gets band 1's. For a city, -10 shows the mask with its own level text, and -1
    // shows plain dashes without a mask.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageScene s;
        PageModel model;
        switch (c.kind) {
        case City:
            // Every city row uses rank 40 and has average data.
            model = cityWithAQI(c.aqi, 40);
            break;
        case Purifier:
            model = purifierWithAQI(c.aqi, c.state);
            break;
        case Unit:
            // c.aqi is not passed on, since unitWith always sets AQI 42, which the unit row
            // repeats. That unit row expects band 2 at 42, while a city at 30 stays in band 1.
            model = unitWith(20, 600, c.state);
            break;
        case Detector:
            // Detector rows pass aqi 0 and vary only workState.
            model = detectorWith(c.state, 0);
            break;
        }
        if (c.kind == Purifier && c.state == -1) {
            // An offline device keeps what the page showed before under the mask: a fresh page
            // shows the no-data state.
            s.page->setWeatherSource(model);
        } else {
            s.show(model);
        }
        // Both branches end with the same pending work run, so the view is read in the same
        // settled state.
        s.clock.runPending();
        EXPECT_EQ(s.page->AirQualityValueLabel()->text(), QString::fromUtf8(c.value));
        // "--" is compared as it is; any other level is looked up with tr() first.
        const QString level = QString::fromUtf8(c.level) == QLatin1String("--") ? QStringLiteral("--") : tr(c.level);
        EXPECT_EQ(s.page->AirQualityLevelTextLabel()->text(), level);
        EXPECT_EQ(s.picture(), QString::fromLatin1(c.picture));
        EXPECT_EQ(s.page->airQualityColour(), band(c.colour));
        EXPECT_EQ(s.page->isMaskShown(), c.mask);
    }
}

TEST(SliderInformationViewUi, MasksSayWhatIsMissingAndTheirQuestionButtonsExplain)
{
    if (qbtest::ranInFreshProcess())
        return;
    {
        SCOPED_TRACE("offline purifier");
        PageScene s;
        s.show(purifierWithAQI(57, -1));
        EXPECT_TRUE(s.page->isMaskShown());
        // An offline purifier's mask names the lost connection, uses the offline picture and the
        // grey mask colour.
        EXPECT_EQ(s.page->MaskViewLabel()->text(), tr("MainPage_CannotConnectedDeviceTitle"));
        EXPECT_EQ(s.maskPicture(), QStringLiteral("DeviceOffLine.png"));
        EXPECT_EQ(s.page->MaskView()->backgroundColor(), band(SliderInformationView::kMaskGrey));
        // The question button opens an alert with the longer explanation. finishAnimations lets
        // the alert appear before the window is searched for its label, and tapping OK must find
        // and dismiss it.
        UiDriver::tap(s.page->MaskViewQuestionButton());
        UiDriver::finishAnimations();
        EXPECT_TRUE(UiDriver::findLabel(&s.window, tr("MainPage_CannotConnectedDevice")));
        EXPECT_TRUE(UiDriver::tapButton(&s.window, QStringLiteral("OK")));
    }
    {
        SCOPED_TRACE("detector not connected");
        PageScene s;
        s.show(detectorWith(0, 0));
        EXPECT_EQ(s.page->MaskViewLabel()->text(), tr("RegistView_Dustdetector_ConnectFaild"));
        EXPECT_EQ(s.maskPicture(), QStringLiteral("DeviceOffLine.png"));
        // A detector that is not connected gets the same offline picture, and its detector area
        // stays hidden.
        EXPECT_TRUE(s.page->DetectorView()->isHidden());
        UiDriver::tap(s.page->MaskViewQuestionButton());
        UiDriver::finishAnimations();
        EXPECT_TRUE(UiDriver::findLabel(&s.window, tr("MainPage_CannotConnectedDetector")));
    }
    {
        SCOPED_TRACE("city without AQI");
        PageScene s;
        // The rank is -10 as well, so no ranking is shown under the mask.
        s.show(cityWithAQI(-10, -10));
        EXPECT_EQ(s.maskPicture(), QStringLiteral("FoundNoCityInfo.png"));
        // The detector area is refreshed last and writes its own text over the mask's.
        EXPECT_EQ(s.page->MaskViewLabel()->text(), tr("暂无空气质量信息"));
        // The explanation caption under the value is hidden while the city has no data.
        EXPECT_TRUE(s.page->AirQualityExplainLabel()->isHidden());
        UiDriver::tap(s.page->MaskViewQuestionButton());
        UiDriver::finishAnimations();
        // The alert's message starts with the city's name, and a second label in it carries the
        // level text of the no-data row.
        EXPECT_TRUE(UiDriver::findLabel(&s.window, QStringLiteral("北京") + tr("暂无空气质量检测点，无法获取到空气质量信息。")));
        EXPECT_TRUE(UiDriver::findLabel(&s.window, tr("暂无该地空气质量信息")));
    }
}

TEST(SliderInformationViewUi, TheCityRankingPanelReadsTheRank)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Rank 0 has a text of its own, and ranks 1 through 100 are shown as a percentage. Rank -1 and
    // rank 101 hide the panel. An AQI of 0 hides it whatever the rank.
    const struct {
        const char* name;
        float aqi;
        float rank;
        bool shown;
        QString text;
    } cases[] = {
        {"rank 0", 80, 0, true, tr("全国小伙伴排名垫底")},
        {"rank 1", 80, 1, true, tr("已经超过全国") + QStringLiteral(" 1% ") + tr("的小伙伴")},
        {"rank 100", 80, 100, true, tr("已经超过全国") + QStringLiteral(" 100% ") + tr("的小伙伴")},
        {"rank -1", 80, -1, false, {}},
        {"rank 101", 80, 101, false, {}},
        {"AQI 0 hides any rank", 0, 57, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageScene s;
        s.show(cityWithAQI(c.aqi, c.rank));
        EXPECT_EQ(!s.page->QualityPercentView()->isHidden(), c.shown);
        if (!c.shown)
            continue;
        // The ranking label and the smell-and-dust view share QualityPercentView, so when the
        // ranking shows, the smell-and-dust view is hidden.
        EXPECT_FALSE(s.page->QualityPercentLabel()->isHidden());
        EXPECT_TRUE(s.page->SmellDustValueView()->isHidden());
        const NSAttributedString text = s.page->QualityPercentLabel()->attributedText();
        EXPECT_EQ(text.string(), c.text);
        if (c.rank > 0) {
            // The number stands out in bold 29 points.
            const int at = static_cast<int>(tr("已经超过全国").size()) + 2;
            const auto font = text.attributesAtIndex(at).font;
            ASSERT_TRUE(font.has_value());
            EXPECT_TRUE(font->bold());
            EXPECT_EQ(UIFont::pointSize(*font), 29);
        }
    }
}

TEST(SliderInformationViewUi, TheSmellAndDustPanelNeedsTheSensor)
{
    if (qbtest::ranInFreshProcess())
        return;
    // A purifier shows the panel only from firmware 240 up and only with a smell reading in range;
    // 65535 and -1 both count as no reading. A ventilation unit has no firmware check, and 32767
    // counts as no reading for it.
    const struct {
        const char* name;
        bool ventilation;
        int16_t firmware;
        int32_t smell;
        bool shown;
    } cases[] = {
        {"purifier firmware 239", false, 239, 0, false},
        {"purifier firmware 240, smell 0", false, 240, 0, true},
        {"purifier without a smell reading", false, 240, 65535, false},
        {"purifier with a negative smell", false, 240, -1, false},
        {"ventilation unit, smell 120", true, 0, 120, true},
        {"ventilation unit without a smell reading", true, 0, 32767, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageScene s;
        if (c.ventilation) {
            auto unit = unitWith(20, 600);
            unit->EnvironmentAir()->setSmellAQI(c.smell);
            unit->EnvironmentAir()->setDustAQI(33);
            s.show(unit);
        } else {
            auto purifier = purifierWithAQI(57);
            purifier->HwParameters()->setC1FwVer(c.firmware);
            purifier->EnvironmentAir()->setSmellAQI(c.smell);
            purifier->EnvironmentAir()->setDustAQI(33);
            s.show(purifier);
        }
        EXPECT_EQ(!s.page->QualityPercentView()->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(s.page->QualityPercentLabel()->isHidden());
            // Dust 33 is set in every row. The smell text must match VXWeather's own description
            // for that reading, so the thresholds are not repeated here.
            EXPECT_EQ(s.page->DustValueLabel()->text(), QStringLiteral("颗粒物指数：33"));
            EXPECT_EQ(s.page->SmellValueLabel()->text(), QStringLiteral("TVOC污染等级：") + VXWeather::qualityDescriptionForSmellAQI(c.smell));
        }
    }
}

TEST(SliderInformationViewUi, TheVentilationAreaShowsCO2PicturesAndPM25Colours)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The CO2 picture changes at 1000 and again at 2000, and 5000 gets a fourth picture. 999.9
    // reads as "999", so the text drops the fraction. 32767 means no reading: a generic icon and
    // dashes.
    const struct {
        float co2;
        const char* picture;
        QString co2Text;
    } co2Cases[] = {
        {999.9f, "Ventilation_CO2_Fresh.png", QStringLiteral("999")},
        {1000, "Ventilation_CO2_Cloudy.png", QStringLiteral("1000")},
        {1999, "Ventilation_CO2_Cloudy.png", QStringLiteral("1999")},
        {2000, "Ventilation_CO2_Severe.png", QStringLiteral("2000")},
        {5000, "Ventilation_CO2_Serious.png", QStringLiteral("5000")},
        {32767, "VentilationInfo_CO2.png", QStringLiteral("--")},
    };
    for (const auto& c : co2Cases) {
        SCOPED_TRACE(c.co2);
        PageScene s;
        s.show(unitWith(20, c.co2));
        EXPECT_FALSE(s.page->VentilationView()->isHidden());
        EXPECT_EQ(s.page->VentilationCO2Image()->image().source(), QString::fromLatin1(c.picture));
        EXPECT_EQ(s.page->VentilationCO2Label()->text(), c.co2Text);
    }
    // PM2.5 bands break at 30/31 and 300/301, the same edges as the AQI bands. Both the
    // ventilation area and the page background take the band colour.
    const struct {
        float pm25;
        const char* colour;
        QString text;
    } pmCases[] = {
        {30, SliderInformationView::kBandColour1, QStringLiteral("30")},
        {31, SliderInformationView::kBandColour2, QStringLiteral("31")},
        {300, SliderInformationView::kBandColour6, QStringLiteral("300")},
        {301, SliderInformationView::kBandColour7, QStringLiteral("301")},
    };
    for (const auto& c : pmCases) {
        SCOPED_TRACE(c.pm25);
        PageScene s;
        s.show(unitWith(c.pm25, 600));
        EXPECT_EQ(s.page->VentilationView()->backgroundColor(), band(c.colour));
        EXPECT_EQ(s.page->BackgroundViewColor(), band(c.colour));
        EXPECT_EQ(s.page->VentilationPM25Label()->text(), c.text);
        EXPECT_EQ(s.page->VentilationPM25DescLabel()->text(), VXWeather::qualityDescriptionForPM25Concentration(c.pm25));
        EXPECT_EQ(s.page->VentilationTemputerLabel()->text(), QStringLiteral("21"));
        EXPECT_EQ(s.page->VentilationHumidifyLabel()->text(), QStringLiteral("38"));
        // The dust camera button shows whenever a PM2.5 reading is present.
        EXPECT_FALSE(s.page->VentDustCameraButton()->isHidden());
    }
    {
        SCOPED_TRACE("no PM2.5 reading");
        PageScene s;
        // 32767 for both PM2.5 and smell means neither reading is present. The PM2.5, description
        // and TVOC labels all show dashes, and the camera button is hidden.
        auto unit = unitWith(32767, 600);
        unit->EnvironmentAir()->setSmellAQI(32767);
        s.show(unit);
        EXPECT_EQ(s.page->VentilationPM25Label()->text(), QStringLiteral("--"));
        EXPECT_EQ(s.page->VentilationPM25DescLabel()->text(), QStringLiteral("--"));
        EXPECT_EQ(s.page->VentilationTVOCLabel()->text(), QStringLiteral("--"));
        EXPECT_TRUE(s.page->VentDustCameraButton()->isHidden());
    }
}

TEST(SliderInformationViewUi, TheFirstBandColourIsSetAtOnceAndLaterOnesFade)
{
    if (qbtest::ranInFreshProcess())
        return;
    PageScene s;
    // A corner of the air-quality area with nothing drawn over it.
    const auto shown = [&] { return UiDriver::pixel(UiDriver::grab(s.page->view()), QPointF(4, 330)); };
    // AQI 0 with haveData false is the no-data state.
    auto live = cityWithAQI(0, 40, false);
    s.show(live);
    // No data yet: the no-data colour, set at once, leaves the first-load rule in place.
    EXPECT_EQ(s.page->AirQualityLevelTextLabel()->text(), QStringLiteral("--"));
    EXPECT_TRUE(s.page->isFirstLoadView());
    // The first real reading is applied straight away, so after one show() the pixel already shows
    // band 3 and the first-load rule is over.
    live->Weather()->setAQI(80);
    live->Weather()->setHaveAverageAQIData(true);
    s.show(live);
    EXPECT_FALSE(s.page->isFirstLoadView());
    EXPECT_EQ(shown(), band(SliderInformationView::kBandColour3));
    // 160 moves to band 5. airQualityColour reports the new band at once, but the drawn pixel
    // still shows band 3 until the fade runs.
    live->Weather()->setAQI(160);
    s.show(live);
    EXPECT_EQ(s.page->airQualityColour(), band(SliderInformationView::kBandColour5));
    EXPECT_EQ(shown(), band(SliderInformationView::kBandColour3));
    // 0.75 s is partway through the fade, so the pixel matches neither band. The further 0.8 s
    // makes 1.55 s, past the 1.5 s fade, so the pixel then shows band 5.
    s.clock.advance(0.75);
    const QColor halfway = shown();
    EXPECT_NE(halfway, band(SliderInformationView::kBandColour3));
    EXPECT_NE(halfway, band(SliderInformationView::kBandColour5));
    s.clock.advance(0.8);
    EXPECT_EQ(shown(), band(SliderInformationView::kBandColour5));
    // The same band again (every refresh): no fade, which would redraw the page for 1.5 s.
    s.show(live);
    EXPECT_FALSE(s.page->AirQualityView()->hasRunningAnimations());
    EXPECT_EQ(shown(), band(SliderInformationView::kBandColour5));
}

TEST(SliderInformationViewUi, CaptionsNameThePointTheDateAndADevicesOutdoorAQI)
{
    if (qbtest::ranInFreshProcess())
        return;
    {
        SCOPED_TRACE("city average");
        PageScene s;
        // A city page with average data names the city with the average suffix and dates the
        // update from the clock's day. It keeps the strip ends and gives the caption a black
        // background at alpha 0.2.
        s.show(cityWithAQI(57, 40));
        EXPECT_EQ(s.page->TopLeftMonitorPointLabel()->text(),
                  platform::Localization::format(tr("%@ (均值)"), QStringLiteral("北京")));
        EXPECT_EQ(s.page->LastUpdateLabel()->text(), QStringLiteral("2026/06/01"));
        EXPECT_EQ(s.page->AirQualityExplainLabel()->text(), tr("空气质量指数"));
        EXPECT_TRUE(s.page->TopLeftLocalCityAQILabel()->isHidden());
        EXPECT_FALSE(s.page->LeftBackgroundUI()->isHidden());
        EXPECT_EQ(s.page->TopLeftMonitorPointLabel()->backgroundColor(), UIColor::withAlpha(UIColor::blackColor(), 0.2));
    }
    {
        SCOPED_TRACE("a chosen station with its reading");
        // With a default monitor point and monitor data, the page shows the point's name and its
        // time point. It also shows the detail's own AQI (123, not the average 40) and uses the
        // detail's order, 77, as the rank.
        PageScene s;
        auto woe = city(1, QStringLiteral("北京"));
        auto point = std::make_shared<AQIPoint>();
        point->setPointName(QStringLiteral("东四"));
        woe->setDefaultAQIPoint(point);
        auto live = CityInfo::initByID(woe);
        auto detail = std::make_shared<AQIParameters>();
        detail->setAqi(123);
        detail->setOrder(77);
        detail->setTime_point(QStringLiteral("2026/05/31 18:00"));
        live->Weather()->setAQIDetail(detail);
        live->Weather()->setAQI(40);
        live->Weather()->setHaveAverageAQIData(true);
        live->Weather()->setHaveMonitorAQIData(true);
        s.show(live);
        EXPECT_EQ(s.page->TopLeftMonitorPointLabel()->text(), QStringLiteral("东四"));
        EXPECT_EQ(s.page->LastUpdateLabel()->text(), QStringLiteral("2026/05/31 18:00"));
        EXPECT_EQ(s.page->AirQualityValueLabel()->text(), QStringLiteral("123"));
        EXPECT_EQ(s.page->QualityPercentLabel()->attributedText().string(),
                  tr("已经超过全国") + QStringLiteral(" 77% ") + tr("的小伙伴"));
    }
    {
        SCOPED_TRACE("the last day of the year is dated with its own year");
        PageScene s;
        // The date caption takes its year from the clock's day, so the year's last day keeps that
        // year.
        s.clock.setWallClock(QDateTime(QDate(2026, 12, 31), QTime(9, 0)));
        s.show(cityWithAQI(57, 40));
        EXPECT_EQ(s.page->LastUpdateLabel()->text(), QStringLiteral("2026/12/31"));
    }
    for (const float outdoor : {57.0f, 0.0f}) {
        SCOPED_TRACE(outdoor);
        PageScene s;
        // The fake transport answers the location request, so the purifier gets a location city
        // once the clock has run until idle.
        s.transport->on(QStringLiteral("POST"), QStringLiteral("quellbreeze/location"),
                        qbtest::FakeUrlReply::json(QJsonObject{{"result", 1}, {"city", QStringLiteral("北京")}}));
        auto purifier = purifierWithAQI(38);
        s.clock.runUntilIdle();
        ASSERT_TRUE(purifier->LocationCity());
        // An outdoor AQI of 0 leaves the outdoor label visible but empty; 57 shows as "AQI: 57".
        purifier->LocationCity()->Weather()->setAQI(outdoor);
        s.show(purifier);
        EXPECT_EQ(s.page->TopLeftMonitorPointLabel()->text(),
                  platform::Localization::format(tr("%@ (均值)"), purifier->LocationCity()->Name()));
        EXPECT_EQ(s.page->AirQualityExplainLabel()->text(), tr("室内空气质量指数"));
        EXPECT_FALSE(s.page->TopLeftLocalCityAQILabel()->isHidden());
        EXPECT_EQ(s.page->TopLeftLocalCityAQILabel()->text(), outdoor > 0 ? QStringLiteral("AQI: 57") : QString());
        // A device page hides the strip ends, clears the caption background and shows the detail
        // button, unlike the city page above.
        EXPECT_TRUE(s.page->LeftBackgroundUI()->isHidden());
        EXPECT_EQ(s.page->TopLeftMonitorPointLabel()->backgroundColor(), UIColor::clearColor());
        EXPECT_FALSE(s.page->AQIDetailButton()->isHidden());
        // The caption sits where the date starts once the strip ends are hidden.
        EXPECT_EQ(s.page->TopLeftMonitorPointLabel()->frameX(), s.page->LastUpdateLabel()->frameX());
    }
}

TEST(SliderInformationViewUi, NoSourceChangesNothingAndButtonsGoToTheDelegate)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Records the delegate method each tap reached, in tap order.
    struct Delegate : SliderInformationViewDlegate {
        QStringList told;
        void OnAQIDetailButtonClicked(UIControl*, SliderInformationView*) override { told << QStringLiteral("detail"); }
        void OnVextoraStoreButtonClicked(UIControl*, SliderInformationView*) override { told << QStringLiteral("store"); }
        void OnPurifyDustCameraButtonClicked(UIControl*, SliderInformationView*) override { told << QStringLiteral("camera"); }
    };
    PageScene s;
    auto purifier = purifierWithAQI(57);
    s.show(purifier);
    const QString before = s.page->AirQualityValueLabel()->text();
    // The contrast button is shown by hand, to check that the empty source below leaves it alone.
    s.page->ContrastAQIButton()->setHidden(false);
    // An empty source changes nothing: the page keeps its purifier, its value text and the
    // contrast button as they were.
    s.show(std::monostate{});
    EXPECT_EQ(s.page->sourceCleaner(), purifier);
    EXPECT_EQ(s.page->AirQualityValueLabel()->text(), before);
    EXPECT_FALSE(s.page->ContrastAQIButton()->isHidden());

    // Without a delegate a tap does nothing; with one each button asks for its page.
    UiDriver::tap(s.page->AQIDetailButton());
    auto delegate = std::make_shared<Delegate>();
    s.page->setDelegate(delegate);
    UiDriver::tap(s.page->AQIDetailButton());
    UiDriver::tap(s.page->PurifierInfoViewStoreButton());
    UiDriver::tap(s.page->DustCameraButton());
    // The tap made before setDelegate adds no entry, so exactly three entries come, one per tap.
    EXPECT_EQ(delegate->told, (QStringList{"detail", "store", "camera"}));
}
