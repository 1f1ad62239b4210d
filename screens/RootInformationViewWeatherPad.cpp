// The weather pad of the main screen: table 0 with the details of one day (the city's current
// weather, or a forecast day the user picked) and five small tables with the forecast days,
// and the texts they are made of: weekday names, the today and tomorrow words, dates, the
// condition text, wind direction and wind level.
#include "screens/RootInformationView.h"

#include "core/VextoraSystem.h"
#include "weather/VXWeather.h"
#include "weather/YahooWeatherData.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"

#include <cmath>

using namespace platform;

namespace {

// Floats are shown as whole numbers cut toward zero.
int64_t whole(float value)
{
    // Non-finite readings would make the integer conversion undefined, so they show as 0;
    // otherwise, for example, -3.7 becomes -3 and 21.9 becomes 21.
    if (std::isnan(value) || std::isinf(value))
        return 0;
    return static_cast<int64_t>(std::trunc(value));
}

// Light grey for the report time while it is recent enough, and for the placeholder when there is
// no record.
QColor reportTimeGrey()
{
    return UIColor::colorWithRGBA(180 / 255.0, 180 / 255.0, 180 / 255.0, 1);
}

// "today(Monday)", or the weekday alone.
QString weekTitle(const QDateTime& date)
{
    // compareTodayTomorrowDate returns a null string for any other day, and that null string is
    // what selects the plain weekday below; a date two days on is titled with the weekday alone.
    const QString word = RootInformationView::compareTodayTomorrowDate(date);
    const QString weekday = RootInformationView::getWeekWithDate(date);
    return word.isNull() ? weekday : Localization::format(QStringLiteral("%@(%@)"), word, weekday);
}

// Builds "caption：time" with a full-width colon; the caption comes from the localisation table,
// and the time arrives already formatted or as a placeholder.
QString sunLine(const char* captionKey, const QString& time)
{
    return Localization::format(QStringLiteral("%@：%@"), TZLocalizedString(QString::fromLatin1(captionKey)), time);
}

// The day patterns; "yyyy" is the calendar year (a week-based year would date the last days
// of December a year on).
const QString kDayPattern = QStringLiteral("yyyy/MM/dd");
// Used for the report time; kTimePattern is used for sunrise and sunset.
const QString kDayTimePattern = QStringLiteral("yyyy/MM/dd HH:mm");
const QString kTimePattern = QStringLiteral("HH:mm");

} // namespace

// Nothing is drawn until the view is loaded, so every label written below exists. The record holds
// either the current weather or one forecast day; a null pointer in either alternative, or any
// other alternative, falls through to the empty placeholders.
void RootInformationView::setTable0Weather(const WeatherTableRecord& record)
{
    if (!isViewLoaded())
        return;
    if (const auto* weather = std::get_if<WeatherParametersPtr>(&record); weather && *weather)
        drawTable0Weather(*weather);
    else if (const auto* day = std::get_if<WeatherForecastParamPtr>(&record); day && *day)
        drawTable0Forecast(*day);
    else
        drawTable0Empty();
}

// Fills table 0 from the current weather and keeps w in mWeather at the end. The weekday and date
// come from the clock, not from the record, so they always name the present day.
void RootInformationView::drawTable0Weather(const WeatherParametersPtr& w)
{
    const QDateTime now = Clock::now();
    m_TodayWeekLabel->setText(weekTitle(now));
    m_TodayDateLabel->setText(getStringFormat(kDayPattern, now));
    m_LastBuildTimeLabel->setText(getStringFormat(kDayTimePattern, w->lastBuildDate()));
    // The report counts as stale only when its time is valid and more than kStaleReportSeconds
    // before now; a report dated in the future gives a negative span and stays grey.
    const bool stale = w->lastBuildDate().isValid() && w->lastBuildDate().secsTo(now) > kStaleReportSeconds;
    m_LastBuildTimeLabel->setTextColor(stale ? UIColor::redColor() : reportTimeGrey());
    m_TodayTemperatureLabel->setText(Localization::format(QStringLiteral("%d℃"), whole(w->temperatureNow())));
    m_TodayWeatherImage->setImage(UIImage::imageNamed(YahooWeatherData::getWeatherImageByConditionCode(w->conditionCode())));
    m_TodayWeatherDescriptionLabel->setText(getWeatherDescriptionWithConditionCode(w->conditionCode()));
    m_HeightTemperatureLabel->setText(Localization::format(QStringLiteral("↑%d℃"), whole(w->temperatureHight())));
    m_LowTemperatureLabel->setText(Localization::format(QStringLiteral("↓%d℃"), whole(w->temperatureLow())));
    // An invalid sunrise or sunset time makes getStringFormat return a null string, so only the
    // caption and the colon are shown.
    m_SunRiseTimeLabel->setText(sunLine("MainPage_WeatherPad_SunRiseTime", getStringFormat(kTimePattern, w->sunRise())));
    m_SunSetTimeLabel->setText(sunLine("MainPage_WeatherPad_SunSetTime", getStringFormat(kTimePattern, w->sunSet())));
    m_TodayHumidifyLabel->setText(Localization::format(QStringLiteral("%d%%"), whole(w->atmosphereHumidity())));
    m_TodayWindMsgLabel->setText(getWindDirectionWithAngle(w->windDirection()));
    // The localised text carries a %d for the wind level; the speed is cut to a whole number
    // first, so a speed of 5.9 is looked up as 5.
    m_TodayWindLevelLabel->setText(Localization::format(TZLocalizedString(QStringLiteral("MainPage_WeatherPad_WindLevel%d")),
                                                        getWindLevelbySpeed(static_cast<int32_t>(whole(w->windSpeed())))));
    mWeather = w;
}

// A forecast day has only a date, two temperatures and a condition, so the large temperature
// repeats the day's high, and sun, humidity and wind get placeholders. The report time label and
// mWeather are not touched here and keep what the last current-weather draw left.
void RootInformationView::drawTable0Forecast(const WeatherForecastParamPtr& day)
{
    m_TodayWeekLabel->setText(weekTitle(day->ForcastDate()));
    m_TodayDateLabel->setText(getStringFormat(kDayPattern, day->ForcastDate()));
    m_TodayTemperatureLabel->setText(Localization::format(QStringLiteral("%d℃"), whole(day->temperatureHigh())));
    m_TodayWeatherImage->setImage(UIImage::imageNamed(YahooWeatherData::getWeatherImageByConditionCode(day->conditionCode())));
    m_TodayWeatherDescriptionLabel->setText(getWeatherDescriptionWithConditionCode(day->conditionCode()));
    m_HeightTemperatureLabel->setText(Localization::format(QStringLiteral("↑%d℃"), whole(day->temperatureHigh())));
    m_LowTemperatureLabel->setText(Localization::format(QStringLiteral("↓%d℃"), whole(day->temperatureLow())));
    m_SunRiseTimeLabel->setText(sunLine("MainPage_WeatherPad_SunRiseTime", QStringLiteral("--:--")));
    m_SunSetTimeLabel->setText(sunLine("MainPage_WeatherPad_SunSetTime", QStringLiteral("--:--")));
    m_TodayHumidifyLabel->setText(QStringLiteral("--"));
    m_TodayWindMsgLabel->setText(QStringLiteral("--"));
    m_TodayWindLevelLabel->setText(QStringLiteral("--"));
}

// Placeholders for every label of table 0; the report time colour goes back to grey so that an
// earlier red does not remain.
void RootInformationView::drawTable0Empty()
{
    m_TodayWeekLabel->setText(QStringLiteral("--"));
    m_LastBuildTimeLabel->setText(QStringLiteral("----/--/-- --:--"));
    m_LastBuildTimeLabel->setTextColor(reportTimeGrey());
    m_TodayDateLabel->setText(QStringLiteral("----/--/--"));
    m_TodayTemperatureLabel->setText(QStringLiteral("--"));
    // An empty image clears the picture.
    m_TodayWeatherImage->setImage(UIImage());
    m_TodayWeatherDescriptionLabel->setText(QStringLiteral(""));
    m_HeightTemperatureLabel->setText(QStringLiteral(""));
    m_LowTemperatureLabel->setText(QStringLiteral(""));
    m_SunRiseTimeLabel->setText(sunLine("MainPage_WeatherPad_SunRiseTime", QStringLiteral("--:--")));
    m_SunSetTimeLabel->setText(sunLine("MainPage_WeatherPad_SunSetTime", QStringLiteral("--:--")));
    m_TodayHumidifyLabel->setText(QStringLiteral("--"));
    m_TodayWindMsgLabel->setText(QStringLiteral("--"));
    m_TodayWindLevelLabel->setText(QStringLiteral("--"));
}

// Tables outside 1 to 5, and calls made before the view loads, are ignored, and in those cases the
// day is not stored either. Table 1 uses index 0 of each array.
void RootInformationView::setTableWeatherForecast(int table, const WeatherForecastParamPtr& day)
{
    if (table < 1 || table > 5 || !isViewLoaded())
        return;
    const int i = table - 1;
    // A null day is stored as well, which clears the slot, and the table then shows placeholders.
    mTableWeatherForecast[i] = day;
    if (!day) {
        m_TableWeekLabels[i]->setText(QStringLiteral("--"));
        m_TableHighTempertures[i]->setText(QStringLiteral("↑--"));
        m_TableLowTempertures[i]->setText(QStringLiteral("↓--"));
        m_TableWeatherImages[i]->setImage(UIImage());
        return;
    }
    // Only the first two days can be today or tomorrow; the later ones always show the weekday.
    QString week;
    if (table <= 2)
        week = compareTodayTomorrowDate(day->ForcastDate());
    // Only a null string falls back to the weekday, so when table 1 holds today it shows the word
    // alone, while table 0 shows the word with the weekday.
    if (week.isNull())
        week = getWeekWithDate(day->ForcastDate());
    m_TableWeekLabels[i]->setText(week);
    m_TableHighTempertures[i]->setText(Localization::format(QStringLiteral("↑%d°"), whole(day->temperatureHigh())));
    m_TableLowTempertures[i]->setText(Localization::format(QStringLiteral("↓%d°"), whole(day->temperatureLow())));
    m_TableWeatherImages[i]->setImage(UIImage::imageNamed(YahooWeatherData::getWeatherImageByConditionCode(day->conditionCode())));
}

// The five setters differ only in the table number they pass to setTableWeatherForecast.
void RootInformationView::setTable1WeatherForecast(const WeatherForecastParamPtr& day)
{
    setTableWeatherForecast(1, day);
}

void RootInformationView::setTable2WeatherForecast(const WeatherForecastParamPtr& day)
{
    setTableWeatherForecast(2, day);
}

void RootInformationView::setTable3WeatherForecast(const WeatherForecastParamPtr& day)
{
    setTableWeatherForecast(3, day);
}

void RootInformationView::setTable4WeatherForecast(const WeatherForecastParamPtr& day)
{
    setTableWeatherForecast(4, day);
}

void RootInformationView::setTable5WeatherForecast(const WeatherForecastParamPtr& day)
{
    setTableWeatherForecast(5, day);
}

// ---- texts -----------------------------------------------------------------------------------------

QString RootInformationView::getWeekWithDate(const QDateTime& date)
{
    // An invalid date gives a null string, which shows as an empty label.
    if (!date.isValid())
        return {};
    static const char* const keys[] = {
        "MainPage_WeatherForecastDay_Sunday",   "MainPage_WeatherForecastDay_Mondy",  "MainPage_WeatherForecastDay_Tuesday",
        "MainPage_WeatherForecastDay_Wednesday", "MainPage_WeatherForecastDay_Thursday", "MainPage_WeatherForecastDay_Friday",
        "MainPage_WeatherForecastDay_Saturday",
    };
    // Sunday first, as the calendar numbers weekdays 1 to 7.
    const int weekday = date.toLocalTime().date().dayOfWeek() % 7 + 1;
    // dayOfWeek counts Monday as 1 and Sunday as 7, so the sum above gives Monday 2 and Sunday 7 %
    // 7 + 1 = 1; this guard keeps the index within the seven keys.
    if (weekday < 1 || weekday > 7)
        return {};
    return TZLocalizedString(QString::fromLatin1(keys[weekday - 1]));
}

QString RootInformationView::compareTodayTomorrowDate(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    // Both dates are compared in local time, so an instant late in the evening in UTC is judged by
    // the local calendar day.
    const QDateTime now = Clock::now().toLocalTime();
    const QDate day = date.toLocalTime().date();
    if (day == now.date())
        return TZLocalizedString(QStringLiteral("MainPage_WeatherForecastDay_Tody"));
    // The instant 24 hours on, not the next calendar day.
    if (day == now.addSecs(86400).date())
        return TZLocalizedString(QStringLiteral("MainPage_WeatherForecastDay_Tomorrow"));
    // A null string, not an empty one: weekTitle and setTableWeatherForecast test isNull to choose
    // the weekday.
    return {};
}

// Converts to local time before formatting; a null pattern or an invalid date gives a null string
// instead of text.
QString RootInformationView::getStringFormat(const QString& pattern, const QDateTime& date)
{
    if (pattern.isNull() || !date.isValid())
        return {};
    return date.toLocalTime().toString(pattern);
}

QString RootInformationView::getWeatherDescriptionWithConditionCode(int32_t code)
{
    return YahooWeatherData::getWeatherDescriptionByConditionCode(code);
}

QString RootInformationView::getWindDirectionWithAngle(int32_t angle)
{
    // VXWeather turns the angle into a localisation key, and the localisation table turns that key
    // into the shown text.
    return TZLocalizedString(QString::fromLatin1(VXWeather::windDirectionKeyWithAngle(angle)));
}

int32_t RootInformationView::getWindLevelbySpeed(int32_t speed)
{
    return VXWeather::windLevelbySpeed(speed);
}
