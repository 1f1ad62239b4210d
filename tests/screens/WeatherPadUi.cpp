// The weather pad: the texts it is made of (wind direction and level, weekday, today and
// tomorrow, dates), table 0 with the current weather, a picked day or nothing, the forecast
// tables, the age of the report, and picking a day on the screen.
#include "tests/screens/MainScreenTestSupport.h"
#include "tests/support/ChildTest.h"

#include "core/VextoraSystem.h"
#include "weather/YahooWeatherData.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"

#include <gtest/gtest.h>

using namespace mainscreentest;
using namespace platform;
using qbtest::UiDriver;

namespace {

QString tr(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

QDate today()
{
    return Clock::now().toLocalTime().date();
}

QDateTime midnight(int daysFromToday)
{
    return QDateTime(today().addDays(daysFromToday), QTime(0, 0));
}

WeatherForecastParamPtr day(int daysFromToday, float high, float low, int32_t code)
{
    auto d = std::make_shared<WeatherForecastParam>();
    d->setForcastDate(midnight(daysFromToday));
    d->setTemperatureHigh(high);
    d->setTemperatureLow(low);
    d->setConditionCode(code);
    return d;
}

WeatherParametersPtr currentWeather()
{
    auto w = std::make_shared<WeatherParameters>();
    w->setLastBuildDate(Clock::now().addSecs(-600));
    w->setTemperatureNow(-3.7f);
    w->setTemperatureHight(5.9f);
    w->setTemperatureLow(-8.2f);
    w->setConditionCode(32);
    w->setSunRise(QDateTime(today(), QTime(6, 42)));
    w->setSunSet(QDateTime(today(), QTime(18, 5)));
    w->setAtmosphereHumidity(99.99f);
    w->setWindDirection(90);
    w->setWindSpeed(1.9f);
    return w;
}

QString weekday(int daysFromToday)
{
    return RootInformationView::getWeekWithDate(midnight(daysFromToday));
}

const QColor kGrey = UIColor::colorWithRGBA(180 / 255.0, 180 / 255.0, 180 / 255.0);

struct WeatherScene : Scene {
    WeatherScene()
    {
        followCity(1, QStringLiteral("北京"));
        show();
        finish(0.5);
    }
    // Gives the city a report with `days` forecast days and redraws.
    CityInfoPtr withForecast(int days)
    {
        auto live = liveCity(1);
        const auto& weather = live->Weather();
        weather->deepCopyParameters(currentWeather());
        QList<WeatherForecastParamPtr> forecast;
        for (int i = 0; i < days; ++i)
            forecast << day(i, 20 + i, 10 + i, 26 + i);
        weather->setForecastArray(forecast);
        weather->setHaveWeatherData(true);
        refresh();
        return live;
    }
};

} // namespace

TEST(WeatherPadTexts, WindDirectionsByAngle)
{
    if (qbtest::ranInFreshProcess())
        return;
    const struct {
        int angle;
        const char* key;
    } cases[] = {
        {-1, "WindDirection_None"},     {0, "WindDirection_North"},       {5, "WindDirection_North"},
        {6, "WindDirection_NorthEast"}, {85, "WindDirection_NorthEast"},  {86, "WindDirection_East"},
        {95, "WindDirection_East"},     {96, "WindDirection_SouthEast"},  {175, "WindDirection_SouthEast"},
        {176, "WindDirection_South"},   {185, "WindDirection_South"},     {186, "WindDirection_SouthWester"},
        {265, "WindDirection_SouthWester"}, {266, "WindDirection_Wester"}, {275, "WindDirection_Wester"},
        {276, "WindDirection_NorthWest"}, {355, "WindDirection_NorthWest"}, {356, "WindDirection_North"},
        {360, "WindDirection_North"},   {361, "WindDirection_None"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(RootInformationView::getWindDirectionWithAngle(c.angle), tr(c.key));
    }
    // Every direction has a text of its own in the table.
    EXPECT_NE(tr("WindDirection_None"), QStringLiteral("WindDirection_None"));
}

TEST(WeatherPadTexts, WindLevelsBySpeed)
{
    if (qbtest::ranInFreshProcess())
        return;
    const struct {
        int speed;
        int level;
    } cases[] = {
        {-5, 0}, {0, 0}, {1, 0}, {2, 1}, {6, 1}, {7, 2}, {12, 2}, {13, 3}, {29, 4}, {30, 5},
        {118, 11}, {119, 12}, {184, 15}, {185, 16}, {202, 16}, {203, 17}, {1000, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(RootInformationView::getWindLevelbySpeed(c.speed), c.level);
    }
}

TEST(WeatherPadTexts, DaysAndDates)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    EXPECT_EQ(RootInformationView::getWeekWithDate(QDateTime(QDate(2026, 6, 1), QTime(9, 0))),
              tr("MainPage_WeatherForecastDay_Mondy"));
    EXPECT_EQ(RootInformationView::getWeekWithDate(QDateTime(QDate(2026, 5, 31), QTime(9, 0))),
              tr("MainPage_WeatherForecastDay_Sunday"));
    EXPECT_EQ(RootInformationView::getWeekWithDate(QDateTime(QDate(2026, 6, 6), QTime(9, 0))),
              tr("MainPage_WeatherForecastDay_Saturday"));
    EXPECT_TRUE(RootInformationView::getWeekWithDate(QDateTime()).isNull());

    EXPECT_EQ(RootInformationView::compareTodayTomorrowDate(QDateTime(QDate(2026, 6, 1), QTime(0, 0))),
              tr("MainPage_WeatherForecastDay_Tody"));
    EXPECT_EQ(RootInformationView::compareTodayTomorrowDate(QDateTime(QDate(2026, 6, 2), QTime(23, 0))),
              tr("MainPage_WeatherForecastDay_Tomorrow"));
    EXPECT_TRUE(RootInformationView::compareTodayTomorrowDate(QDateTime(QDate(2026, 6, 3), QTime(0, 0))).isNull());
    EXPECT_TRUE(RootInformationView::compareTodayTomorrowDate(QDateTime(QDate(2026, 5, 31), QTime(12, 0))).isNull());

    EXPECT_TRUE(RootInformationView::getStringFormat(QString(), Clock::now()).isNull());
    EXPECT_TRUE(RootInformationView::getStringFormat(QStringLiteral("HH:mm"), QDateTime()).isNull());
    // The calendar year, also on the days a week-based year would already count as the next.
    EXPECT_EQ(RootInformationView::getStringFormat(QStringLiteral("yyyy/MM/dd"), QDateTime(QDate(2026, 12, 31), QTime(9, 0))),
              QStringLiteral("2026/12/31"));
    EXPECT_EQ(RootInformationView::getStringFormat(QStringLiteral("yyyy/MM/dd HH:mm"), QDateTime(QDate(2027, 1, 1), QTime(7, 5))),
              QStringLiteral("2027/01/01 07:05"));

    // A code the condition table lacks has no text.
    EXPECT_TRUE(RootInformationView::getWeatherDescriptionWithConditionCode(9999).isNull());
    EXPECT_FALSE(RootInformationView::getWeatherDescriptionWithConditionCode(32).isEmpty());
}

TEST(WeatherPadUi, TableZeroShowsTheCurrentWeather)
{
    if (qbtest::ranInFreshProcess())
        return;
    WeatherScene s;
    auto w = currentWeather();
    s.screen->setTable0Weather(w);
    EXPECT_EQ(s.screen->TodayWeekLabel()->text(),
              Localization::format(QStringLiteral("%@(%@)"), tr("MainPage_WeatherForecastDay_Tody"), weekday(0)));
    EXPECT_EQ(s.screen->TodayDateLabel()->text(), today().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(s.screen->LastBuildTimeLabel()->text(), w->lastBuildDate().toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("-3℃"));
    EXPECT_EQ(s.screen->HeightTemperatureLabel()->text(), QStringLiteral("↑5℃"));
    EXPECT_EQ(s.screen->LowTemperatureLabel()->text(), QStringLiteral("↓-8℃"));
    EXPECT_EQ(s.screen->SunRiseTimeLabel()->text(), tr("MainPage_WeatherPad_SunRiseTime") + QStringLiteral("：06:42"));
    EXPECT_EQ(s.screen->SunSetTimeLabel()->text(), tr("MainPage_WeatherPad_SunSetTime") + QStringLiteral("：18:05"));
    EXPECT_EQ(s.screen->TodayHumidifyLabel()->text(), QStringLiteral("99%"));
    EXPECT_EQ(s.screen->TodayWindMsgLabel()->text(), tr("WindDirection_East"));
    // 1.9 is cut to 1: level 0.
    EXPECT_EQ(s.screen->TodayWindLevelLabel()->text(), Localization::format(tr("MainPage_WeatherPad_WindLevel%d"), 0));
    EXPECT_EQ(s.screen->TodayWeatherImage()->image().source(), YahooWeatherData::getWeatherImageByConditionCode(32));
    EXPECT_EQ(s.screen->TodayWeatherDescriptionLabel()->text(), YahooWeatherData::getWeatherDescriptionByConditionCode(32));
    EXPECT_EQ(s.screen->lastTable0Weather(), w);

    // A temperature of -0.5 shows as 0; an unknown condition has no text and the default picture.
    w->setTemperatureNow(-0.5f);
    w->setConditionCode(9999);
    s.screen->setTable0Weather(w);
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("0℃"));
    EXPECT_TRUE(s.screen->TodayWeatherDescriptionLabel()->text().isEmpty());
    EXPECT_EQ(s.screen->TodayWeatherImage()->image().source(), QString::fromUtf8(YahooWeatherData::DefaultImage));
}

TEST(WeatherPadUi, TheReportTimeTurnsRedAfterTwelveHours)
{
    if (qbtest::ranInFreshProcess())
        return;
    WeatherScene s;
    const struct {
        int64_t age;
        bool red;
    } cases[] = {{600, false}, {43200, false}, {43201, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        auto w = currentWeather();
        w->setLastBuildDate(Clock::now().addSecs(-c.age));
        s.screen->setTable0Weather(w);
        EXPECT_EQ(s.screen->LastBuildTimeLabel()->textColor(), c.red ? UIColor::redColor() : kGrey);
    }
    // A picked day leaves the report time as it was.
    const QString before = s.screen->LastBuildTimeLabel()->text();
    s.screen->setTable0Weather(day(2, 25, 15, 30));
    EXPECT_EQ(s.screen->LastBuildTimeLabel()->text(), before);
    EXPECT_EQ(s.screen->LastBuildTimeLabel()->textColor(), UIColor::redColor());
}

TEST(WeatherPadUi, TableZeroWithAPickedDayOrNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    WeatherScene s;
    auto w = currentWeather();
    s.screen->setTable0Weather(w);
    s.screen->setTable0Weather(day(1, 25.8f, 15.2f, 30));
    EXPECT_EQ(s.screen->TodayWeekLabel()->text(),
              Localization::format(QStringLiteral("%@(%@)"), tr("MainPage_WeatherForecastDay_Tomorrow"), weekday(1)));
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("25℃"));
    EXPECT_EQ(s.screen->HeightTemperatureLabel()->text(), QStringLiteral("↑25℃"));
    EXPECT_EQ(s.screen->LowTemperatureLabel()->text(), QStringLiteral("↓15℃"));
    EXPECT_EQ(s.screen->SunRiseTimeLabel()->text(), tr("MainPage_WeatherPad_SunRiseTime") + QStringLiteral("：--:--"));
    for (UILabel* label : {s.screen->TodayHumidifyLabel(), s.screen->TodayWindMsgLabel(), s.screen->TodayWindLevelLabel()})
        EXPECT_EQ(label->text(), QStringLiteral("--"));
    EXPECT_EQ(s.screen->lastTable0Weather(), w);
    // A later day shows the weekday alone.
    s.screen->setTable0Weather(day(3, 25, 15, 30));
    EXPECT_EQ(s.screen->TodayWeekLabel()->text(), weekday(3));

    s.screen->setTable0Weather(std::monostate{});
    EXPECT_EQ(s.screen->TodayWeekLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(s.screen->LastBuildTimeLabel()->text(), QStringLiteral("----/--/-- --:--"));
    EXPECT_EQ(s.screen->LastBuildTimeLabel()->textColor(), kGrey);
    EXPECT_EQ(s.screen->TodayDateLabel()->text(), QStringLiteral("----/--/--"));
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("--"));
    EXPECT_TRUE(s.screen->TodayWeatherImage()->image().isNull());
    EXPECT_TRUE(s.screen->HeightTemperatureLabel()->text().isEmpty());
    EXPECT_EQ(s.screen->SunSetTimeLabel()->text(), tr("MainPage_WeatherPad_SunSetTime") + QStringLiteral("：--:--"));
    EXPECT_EQ(s.screen->lastTable0Weather(), w);
}

TEST(WeatherPadUi, ForecastTablesNameTodayAndTomorrowOnlyInTheFirstTwo)
{
    if (qbtest::ranInFreshProcess())
        return;
    WeatherScene s;
    s.screen->setTable1WeatherForecast(day(0, 21.9f, 11, 28));
    s.screen->setTable2WeatherForecast(day(1, 22, 12, 28));
    s.screen->setTable3WeatherForecast(day(1, 23, -0.5f, 28));
    s.screen->setTable4WeatherForecast(day(5, 23, 13, 28));
    s.screen->setTable5WeatherForecast(nullptr);
    EXPECT_EQ(s.screen->TableWeekLabel(1)->text(), tr("MainPage_WeatherForecastDay_Tody"));
    EXPECT_EQ(s.screen->TableWeekLabel(2)->text(), tr("MainPage_WeatherForecastDay_Tomorrow"));
    EXPECT_EQ(s.screen->TableWeekLabel(3)->text(), weekday(1));
    EXPECT_EQ(s.screen->TableWeekLabel(4)->text(), weekday(5));
    EXPECT_EQ(s.screen->TableHighTemperture(1)->text(), QStringLiteral("↑21°"));
    EXPECT_EQ(s.screen->TableLowTemperture(3)->text(), QStringLiteral("↓0°"));
    EXPECT_EQ(s.screen->TableWeatherImage(1)->image().source(), YahooWeatherData::getWeatherImageByConditionCode(28));
    EXPECT_EQ(s.screen->TableWeekLabel(5)->text(), QStringLiteral("--"));
    EXPECT_EQ(s.screen->TableHighTemperture(5)->text(), QStringLiteral("↑--"));
    EXPECT_EQ(s.screen->TableLowTemperture(5)->text(), QStringLiteral("↓--"));
    EXPECT_TRUE(s.screen->TableWeatherImage(5)->image().isNull());
}

TEST(WeatherPadUi, ACityWithFewerDaysLeavesTheOtherTablesEmpty)
{
    if (qbtest::ranInFreshProcess())
        return;
    WeatherScene s;
    s.withForecast(5);
    EXPECT_EQ(s.screen->TableHighTemperture(5)->text(), QStringLiteral("↑24°"));
    s.withForecast(3);
    EXPECT_EQ(s.screen->TableHighTemperture(3)->text(), QStringLiteral("↑22°"));
    for (int table : {4, 5}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(s.screen->TableWeekLabel(table)->text(), QStringLiteral("--"));
        EXPECT_EQ(s.screen->TableHighTemperture(table)->text(), QStringLiteral("↑--"));
        EXPECT_TRUE(s.screen->TableWeatherImage(table)->image().isNull());
    }
}

TEST(WeatherPadUi, TappingADayShowsItInTheLargeTable)
{
    if (qbtest::ranInFreshProcess())
        return;
    WeatherScene s;
    s.withForecast(4);
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("-3℃"));

    // Table 3 holds the day at index 2.
    UiDriver::tap(s.screen->WeatherTableClickBtn(3));
    s.settle();
    EXPECT_EQ(s.screen->daySelectIndex(), 3);
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("22℃"));
    // Table 1 is today: the current weather.
    UiDriver::tap(s.screen->WeatherTableClickBtn(1));
    s.settle();
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("-3℃"));
    // Table 5 has no day for this city: the large table is empty.
    UiDriver::tap(s.screen->WeatherTableClickBtn(5));
    s.settle();
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("--"));
    // The large table's own button goes back to today.
    UiDriver::tap(s.screen->WeatherToday_ClickBtn());
    s.settle();
    EXPECT_EQ(s.screen->daySelectIndex(), 0);
    EXPECT_EQ(s.screen->TodayTemperatureLabel()->text(), QStringLiteral("-3℃"));
}

TEST(WeatherPadUi, APressedDayIsHighlightedUntilTheFingerLeavesOrLifts)
{
    if (qbtest::ranInFreshProcess())
        return;
    WeatherScene s;
    s.withForecast(5);
    UIButton* third = s.screen->WeatherTableClickBtn(3);
    UiDriver::press(third);
    s.settle();
    EXPECT_EQ(third->backgroundColor(), RootInformationView::selectedButtonColour());
    EXPECT_EQ(s.screen->WeatherTableClickBtn(2)->backgroundColor(), UIColor::clearColor());
    // Lifted outside: nothing picked, nothing highlighted.
    UiDriver::release(third, QPointF(300, 300));
    s.settle();
    EXPECT_EQ(third->backgroundColor(), UIColor::clearColor());
    EXPECT_EQ(s.screen->daySelectIndex(), 0);
    // The large table's button (tag 0) is never highlighted.
    UiDriver::press(s.screen->WeatherToday_ClickBtn());
    s.settle();
    EXPECT_EQ(s.screen->WeatherToday_ClickBtn()->backgroundColor(), UIColor::clearColor());
    UiDriver::release(s.screen->WeatherToday_ClickBtn());
    // A drawer gesture clears a highlight left by a press.
    UiDriver::press(third);
    s.settle();
    s.screen->ResetBtnViewClickedState();
    s.settle();
    EXPECT_EQ(third->backgroundColor(), UIColor::clearColor());
}
