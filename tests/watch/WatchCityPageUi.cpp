// The watch's city page: placeholders and a re-poll every 2 s (one pending at a time) until
// the city's weather record exists, the AQI bands (the chosen station's reading when there
// is one), the wind level and direction, the weather picture and text, the report time and
// its colour by age, and the glance item the page records.

#include "tests/watch/WatchPageFixture.h"

#include "watch/CityInfoViewController.h"
#include "watch/extenGlobalDefine.h"

using namespace platform;
using namespace qbtest;
using watch::CityInfoViewController;
using watch::extenGlobalDefine;

namespace {

QString text(const char* key)
{
    return extenGlobalDefine::TZLocalizedString(QString::fromUtf8(key));
}

QColor hex(const char* color)
{
    return extenGlobalDefine::colorFromHexRGB(QString::fromLatin1(color));
}

// Each test starts the app with the phone following one city and no purifier, then holds the
// single page and its source city; the tests change that city's data behind the page's back and
// then check what the page shows. When qbtest::ranInFreshProcess() is true, SetUp does nothing,
// and every test body also returns at once, so none of this runs in that process.
class WatchCityPageUi : public WatchPageFixture {
protected:
    void SetUp() override
    {
        if (qbtest::ranInFreshProcess())
            return;
        WatchPageFixture::SetUp();
        phoneFollows({beijing()}, {});
        startApp();
        // The app must show exactly one page, the city page, or the page(0) lookup below would
        // pick the wrong page.
        ASSERT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("CityInfoView")});
        pageHolder = page<CityInfoViewController>(0);
        ASSERT_TRUE(pageHolder);
        // The page's own city record is kept so that tests can change it the way the fetcher does;
        // the page learns of a change only when it looks again or is shown again.
        city = pageHolder->mSourceCity();
        ASSERT_TRUE(city);
        // The re-poll times in the first test are measured from this instant, taken just after the
        // app laid the page out.
        laidOutAt = Clock::monotonicSeconds();
    }

    CityInfoViewController& p() { return *pageHolder; }

    // Moves the virtual clock to an absolute time rather than by an interval. For example, with
    // laidOutAt 100 and the clock at 101.5, advanceTo(102.0) advances 0.5 s. The ASSERT_GE rejects
    // a target in the past; because this helper returns void, a failure ends only the helper, not
    // the calling test.
    void advanceTo(double seconds)
    {
        ASSERT_GE(seconds, Clock::monotonicSeconds());
        clock.advance(seconds - Clock::monotonicSeconds());
    }

    // A record as the fetcher keeps it after its replies.
    static WeatherParametersPtr record(float aqi)
    {
        auto weather = std::make_shared<WeatherParameters>();
        weather->setAQI(aqi);
        weather->setTemperatureNow(23.6f);
        weather->setTemperatureHight(28.2f);
        weather->setTemperatureLow(-0.5f);
        weather->setConditionCode(32);
        weather->setAtmosphereHumidity(45.9f);
        weather->setWindSpeed(12.7f);
        weather->setWindDirection(90);
        weather->setLastBuildDate(Clock::now().addSecs(-1800));
        return weather;
    }

    // Sets the record and calls updateView directly, without waiting for a re-poll or an
    // activation, then drains the clock so that all queued work has run before the caller checks
    // the page.
    void show(const WeatherParametersPtr& weather)
    {
        city->setWeather(weather);
        p().updateView();
        clock.runUntilIdle();
    }

    std::shared_ptr<CityInfoViewController> pageHolder;
    watch::extenCityInfoPtr city;
    double laidOutAt = 0;
};

TEST_F(WatchCityPageUi, WithoutARecordThePageShowsPlaceholdersAndLooksAgainEveryTwoSeconds)
{
    if (qbtest::ranInFreshProcess())
        return;
    EXPECT_EQ(host->displayedTitle(), text("CityInfoPage_Title"));
    EXPECT_EQ(p().LocationLabel()->text(), QStringLiteral("北京"));
    EXPECT_EQ(p().AQIMonitorLabel()->text(), QStringLiteral("北京 (average)"));
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().AQIImage()->imageName(), QStringLiteral("icon_Logo_White"));
    EXPECT_FALSE(p().AQIImage()->image().isNull());
    EXPECT_EQ(p().AQIDescriptionLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().TempertureLabel()->text(), QStringLiteral("--°"));
    EXPECT_EQ(p().temperatureHighestLabel()->text(), QStringLiteral("↑--℃"));
    EXPECT_EQ(p().temperatureLostLabel()->text(), QStringLiteral("↓--℃"));
    // With no record the weather picture is still the drawing for code 32, the same default the
    // third test gets for an unknown code.
    EXPECT_EQ(p().WeatherImage()->imageName(), QStringLiteral("32晴朗"));
    EXPECT_TRUE(p().WeatherImage()->image().isVector()) << "the watch's own drawing";
    EXPECT_EQ(p().WeatherDescriptionLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().humidifyLabel()->text(), QStringLiteral("--%"));
    EXPECT_EQ(p().windLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().lastBuildTimeLabel()->text(), QStringLiteral("----/--/-- --:--"));
    EXPECT_EQ(p().lastBuildTimeLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(p().humidifyTitle()->text(), text("CityInfoPage_HumidifyTitle"));
    // A look is already scheduled right after layout, before any time has passed.
    EXPECT_TRUE(p().isRepollPending());
    screenshot(QStringLiteral("watch_city_waiting"));

    // The page comes on screen three more times within the first 2 s.
    for (double at : {0.5, 1.0, 1.5}) {
        // Hiding and showing the page here must not schedule more looks; the checks at 1.99 s and
        // 2.0 s prove that only the first pending look, due 2 s after layout, runs.
        advanceTo(laidOutAt + at);
        host->hide();
        host->show();
        clock.runUntilIdle();
    }
    // The fetcher's record changes without a notice: only a look shows it.
    advanceTo(laidOutAt + 1.7);
    // The name is changed after the last activation at 1.5 s. If that activation had restarted the
    // 2 s timer, the change would only show at 3.5 s instead of at 2.0 s.
    city->woeID()->setName(QStringLiteral("X"));
    advanceTo(laidOutAt + 1.99);
    EXPECT_EQ(p().LocationLabel()->text(), QStringLiteral("北京"));
    advanceTo(laidOutAt + 2.0);
    EXPECT_EQ(p().LocationLabel()->text(), QStringLiteral("X"));
    // One look pending: the next is 2 s later, not one per activation.
    advanceTo(laidOutAt + 2.5);
    city->woeID()->setName(QStringLiteral("Y"));
    advanceTo(laidOutAt + 3.99);
    EXPECT_EQ(p().LocationLabel()->text(), QStringLiteral("X"));
    advanceTo(laidOutAt + 4.0);
    EXPECT_EQ(p().LocationLabel()->text(), QStringLiteral("Y"));

    // The first weather reply comes 9 s late; the look after it shows it and looks no more.
    advanceTo(laidOutAt + 9.0);
    city->setWeather(record(42));
    advanceTo(laidOutAt + 9.99);
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_TRUE(p().isRepollPending());
    advanceTo(laidOutAt + 10.0);
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("42"));
    EXPECT_FALSE(p().isRepollPending());
    // Later changes show at the next activation only.
    city->Weather()->setAQI(77);
    clock.advance(6.0);
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("42"));
    host->hide();
    host->show();
    clock.runUntilIdle();
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("77"));
}

TEST_F(WatchCityPageUi, TheAQIPicksItsBandFromTheCityOrTheChosenStation)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        float aqi;
        const char* value;
        QColor color;
        const char* picture;
        QString band;
    };
    const QColor white(Qt::white);
    // The shown value is cut toward zero, but the colour and band come from the unrounded number.
    // 30 and 30.5 both show "30" with the same picture and band, yet take different colours. 100.5
    // shows "100" but falls in the slight-pollution band. 0 is white with the "maintaining" text.
    // The two negative values both show "--" and the logo, but -1 gives a "--" band while -10
    // gives the no-station text.
    const Case cases[] = {
        {30, "30", hex("0x0098E1"), "SunnyDolls_excellent", text("优")},
        {30.5f, "30", hex("0x70c129"), "SunnyDolls_excellent", text("优")},
        {0, "0", white, "SunnyDolls_good", text("CityAQI_AQIPointMaintaining")},
        {100.5f, "100", hex("0xe59e27"), "SunnyDolls_slight", text("轻度污染")},
        {301, "301", hex("0x725135"), "SunnyDolls_VeryBad", text("严重污染")},
        {-1, "--", hex("0x0098E1"), "icon_Logo_White", QStringLiteral("--")},
        {-10, "--", hex("0x0098E1"), "icon_Logo_White", text("CityAQI_FoundNoAQIPoint")},
    };
    for (const Case& c : cases) {
        // Tags each failure with the AQI of its case, because every case runs in the same test
        // body.
        SCOPED_TRACE(c.aqi);
        show(record(c.aqi));
        EXPECT_EQ(p().AQIValueLabel()->text(), QString::fromLatin1(c.value));
        EXPECT_EQ(p().AQIValueLabel()->textColor(), c.color);
        EXPECT_EQ(p().AQIDescriptionLabel()->textColor(), c.color);
        EXPECT_EQ(p().AQIImage()->imageName(), QString::fromLatin1(c.picture));
        EXPECT_EQ(p().AQIDescriptionLabel()->text(), c.band);
    }

    // The user chose a station: its reading is shown once it is there, under its name.
    auto station = std::make_shared<AQIPoint>();
    station->setPointID(QStringLiteral("100000A1"));
    station->setPointName(QStringLiteral("万寿西宫"));
    city->woeID()->setDefaultAQIPoint(station);
    auto weather = record(42);
    show(weather);
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("42")) << "no station reading yet: the city average";
    EXPECT_EQ(p().AQIMonitorLabel()->text(), QStringLiteral("万寿西宫"));
    auto reading = std::make_shared<AQIParameters>();
    reading->setAqi(75);
    weather->setAQIDetail(reading);
    show(weather);
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("75"));
    EXPECT_EQ(p().AQIDescriptionLabel()->text(), text("良"));
    screenshot(QStringLiteral("watch_city_page"));
    // The scroll must succeed, or the second screenshot would show the top of the page again.
    ASSERT_TRUE(WatchDriver::scrollIntoView(p().lastBuildTimeLabel()));
    screenshot(QStringLiteral("watch_city_page_bottom"));

    // The glance item is the city, with the city average.
    host->hide();
    clock.runUntilIdle();
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    const auto item = std::dynamic_pointer_cast<CityWoeID>(hub->getGlanceViewCacheData());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->woeid(), QStringLiteral("20110000"));
    EXPECT_FLOAT_EQ(hub->getGlanceViewCacheAQIValue(), 42);
}

TEST_F(WatchCityPageUi, WeatherWindAndTheReportTime)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto weather = record(42);
    show(weather);
    EXPECT_EQ(p().TempertureLabel()->text(), QStringLiteral("23°"));
    EXPECT_EQ(p().temperatureHighestLabel()->text(), QStringLiteral("↑28℃"));
    EXPECT_EQ(p().temperatureLostLabel()->text(), QStringLiteral("↓0℃"));
    EXPECT_EQ(p().humidifyLabel()->text(), QStringLiteral("45%"));
    EXPECT_EQ(p().WeatherImage()->imageName(), QStringLiteral("32晴朗"));
    EXPECT_EQ(p().WeatherDescriptionLabel()->text(), QStringLiteral("Sunny"));
    EXPECT_EQ(p().windLabel()->text(), QStringLiteral("Force 2 E"));

    // A code the table lacks: the default picture and no text.
    weather->setConditionCode(99);
    show(weather);
    EXPECT_EQ(p().WeatherImage()->imageName(), QStringLiteral("32晴朗"));
    EXPECT_EQ(p().WeatherDescriptionLabel()->text(), QString());

    struct Wind {
        float speed;
        int32_t direction;
        int32_t level;
        const char* directionKey;
    };
    // The level comes from the speed cut to an integer: 1.9 gives level 0, 2 gives 1, 202 gives 16
    // and 203 gives 17. Each angle from 0 to 360 has a direction, with 5 giving North and 6
    // NorthEast; 361 and -1 give the "None" text. Each case checks both static helpers and the
    // label built from them.
    for (const Wind& w : {Wind{1.9f, 5, 0, "WindDirection_North"}, Wind{2, 6, 1, "WindDirection_NorthEast"},
                          Wind{202, 360, 16, "WindDirection_North"}, Wind{203, 361, 17, "WindDirection_None"},
                          Wind{0, -1, 0, "WindDirection_None"}}) {
        SCOPED_TRACE(w.speed);
        EXPECT_EQ(CityInfoViewController::getWindLevelbySpeed(int32_t(w.speed)), w.level);
        EXPECT_EQ(CityInfoViewController::getWindDirectionWithAngle(w.direction), text(w.directionKey));
        weather->setWindSpeed(w.speed);
        weather->setWindDirection(w.direction);
        show(weather);
        EXPECT_EQ(p().windLabel()->text(), QStringLiteral("Force %1 %2").arg(w.level).arg(text(w.directionKey)));
    }
    // The pairs 85/86, 275/276 and 355/356 sit on either side of a sector edge. 176 and 186 fall
    // in South and SouthWester.
    for (const auto& [angle, key] : QList<QPair<int, const char*>>{{85, "WindDirection_NorthEast"}, {86, "WindDirection_East"},
                                                                   {176, "WindDirection_South"}, {186, "WindDirection_SouthWester"},
                                                                   {275, "WindDirection_Wester"}, {276, "WindDirection_NorthWest"},
                                                                   {355, "WindDirection_NorthWest"}, {356, "WindDirection_North"}}) {
        EXPECT_EQ(CityInfoViewController::getWindDirectionWithAngle(angle), text(key)) << angle;
    }

    // Exactly 12 hours old is white, a second more red.
    const QDateTime now = Clock::now();
    for (const auto& [age, color] : QList<QPair<int, QColor>>{{43200, Qt::white}, {43201, Qt::red}}) {
        SCOPED_TRACE(age);
        weather->setLastBuildDate(now.addSecs(-age));
        show(weather);
        EXPECT_EQ(p().lastBuildTimeLabel()->textColor(), color);
        // The expected text is the report time in local time, in the form "yyyy/MM/dd HH:mm".
        EXPECT_EQ(p().lastBuildTimeLabel()->text(), now.addSecs(-age).toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    }
    // The calendar year, also in the days the week of a new year has begun.
    weather->setLastBuildDate(QDateTime(QDate(2024, 12, 30), QTime(10, 5)));
    show(weather);
    EXPECT_EQ(p().lastBuildTimeLabel()->text(), QStringLiteral("2024/12/30 10:05"));
    // No report time: the label is cleared.
    weather->setLastBuildDate(QDateTime());
    show(weather);
    EXPECT_EQ(p().lastBuildTimeLabel()->text(), QString());
    EXPECT_EQ(CityInfoViewController::getStringFormat(QString(), now), QString());
}

} // namespace
