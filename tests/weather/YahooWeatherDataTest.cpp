// The weather condition table, the date and time converters of the weather answers, and the
// weather feed parser.

#include "weather/YahooWeatherData.h"

#include "platform/foundation/Clock.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using platform::VirtualClock;

namespace {

// Expected values are built in local time because the converters return local time; with the
// defaults of 0 h and 0 min, a date-only forecast is compared against local midnight.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// A feed document of the shape the weather service sends (namespaced elements, attributes).
const char* const kFeed = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<rss version="2.0" xmlns:yweather="http://xml.weather.yahoo.com/ns/rss/1.0" xmlns:geo="http://www.w3.org/2003/01/geo/wgs84_pos#">
 <channel>
  <title>Weather - Beijing, CN</title>
  <lastBuildDate>Wed, 23 Dec 2015 3:05 pm CST</lastBuildDate>
  <yweather:location city="Beijing" country="China" region="BJ"/>
  <yweather:wind chill="-3" direction="315" speed="11.27"/>
  <yweather:atmosphere humidity="37" pressure="1029.9" rising="1" visibility="9"/>
  <yweather:astronomy sunrise="7:33 am" sunset="4:53 pm"/>
  <item>
   <title>Conditions for Beijing, CN at 2:00 pm CST</title>
   <geo:lat>39.91</geo:lat>
   <geo:long>116.39</geo:long>
   <yweather:condition code="32" date="Wed, 23 Dec 2015 2:00 pm CST" temp="2" text="Sunny &amp; cold"/>
   <yweather:forecast code="32" date="23 Dec 2015" day="Wed" high="3" low="-7" text="Sunny"/>
   <yweather:forecast code="30" date="24 Dec 2015" day="Thu" high="4" low="-6" text="Partly Cloudy"/>
   <yweather:forecast code="26" date="25 Dec 2015" day="Fri" high="2" low="-5" text="Cloudy"/>
  </item>
 </channel>
</rss>
)";

} // namespace

// Image lookup has a fallback but description lookup has none: code 32 and the separate 3200 entry
// map to their own pictures. Unknown code 9999 still yields the code-32 picture, while the
// descriptions of 9999 and -1 are null QStrings, not merely empty ones.
TEST(YahooWeatherData, ConditionTable)
{
    EXPECT_EQ(YahooWeatherData::getWeatherImageByConditionCode(32), QStringLiteral("32晴朗.png"));
    EXPECT_EQ(YahooWeatherData::getWeatherImageByConditionCode(3200), QStringLiteral("3200暂无数据.png"));
    // The test programs run in English.
    EXPECT_EQ(YahooWeatherData::getWeatherDescriptionByConditionCode(32), QStringLiteral("Sunny"));

    EXPECT_EQ(YahooWeatherData::getWeatherImageByConditionCode(9999), QStringLiteral("32晴朗.png"));
    EXPECT_TRUE(YahooWeatherData::getWeatherDescriptionByConditionCode(9999).isNull());
    EXPECT_TRUE(YahooWeatherData::getWeatherDescriptionByConditionCode(-1).isNull());
}

// Run in a child process by the test below, with the Chinese text table.
TEST(YahooWeatherDataChildProcess, DISABLED_PrintDescription)
{
    // The marker prefix and trailing newline let the parent find this line within the child's
    // other output; fflush pushes it out before the child exits.
    printf("DESCRIPTION %s\n", YahooWeatherData::getWeatherDescriptionByConditionCode(32).toUtf8().constData());
    fflush(stdout);
}

TEST(YahooWeatherData, ChineseDescriptionUnderTheChineseTable)
{
    // The language variable is added only to a copy of this process's environment, so only the
    // child gets the Chinese table and this process keeps the English one that ConditionTable
    // expects.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELLBREEZE_LANG"), QStringLiteral("zh-Hans-CN"));
    const qbtest::ChildTestResult child =
        qbtest::runChildTest(QStringLiteral("YahooWeatherDataChildProcess.DISABLED_PrintDescription"), {env});
    // Asserting that the child finished first means a crash or hang fails here instead of as a
    // confusing missing-output mismatch.
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(child.output.contains(QStringLiteral("DESCRIPTION 晴朗\n")));
}

TEST(YahooWeatherData, MonthsAndHours)
{
    // Months are three-letter abbreviations in any letter case ("dec" gives 12, "SEP" gives 9);
    // the longer "Sept" and an empty string give -1.
    EXPECT_EQ(YahooWeatherData::transMouthFromString(QStringLiteral("Jan")), 1);
    EXPECT_EQ(YahooWeatherData::transMouthFromString(QStringLiteral("dec")), 12);
    EXPECT_EQ(YahooWeatherData::transMouthFromString(QStringLiteral("SEP")), 9);
    EXPECT_EQ(YahooWeatherData::transMouthFromString(QStringLiteral("Sept")), -1);
    EXPECT_EQ(YahooWeatherData::transMouthFromString(QString()), -1);

    // transHour cases: 12 am becomes 0, 12 pm stays 12, pm adds 12 to 1-11 (1 PM gives 13), the
    // marker's case is ignored, and an empty or unknown marker ("xx") leaves the hour as given.
    const struct {
        int32_t hour;
        const char* marker;
        int32_t expected;
    } hours[] = {
        {12, "am", 0}, {1, "am", 1}, {11, "AM", 11}, {12, "pm", 12}, {1, "PM", 13}, {11, "pm", 23}, {7, "", 7}, {7, "xx", 7},
    };
    for (const auto& c : hours)
        EXPECT_EQ(YahooWeatherData::transHour(c.hour, QLatin1String(c.marker)), c.expected) << c.hour << c.marker;
}

TEST(YahooWeatherData, SunTimesFallOnTheDayOfTheConversion)
{
    // Pins the clock to local noon on 14 Mar 2026, handed over as UTC. Sun times carry no date, so
    // the converter takes the day from this clock: "6:42 am" becomes 14 Mar 2026 06:42 local.
    VirtualClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime).toUTC());
    const struct {
        const char* text;
        int hour;
        int minute;
    } cases[] = {
        {"12:05 am", 0, 5}, {"12:30 pm", 12, 30}, {"1:15 pm", 13, 15}, {"6:42 am", 6, 42}, {"11:59 pm", 23, 59},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YahooWeatherData::formattYahooSunDateString(QLatin1String(c.text)), local(2026, 3, 14, c.hour, c.minute)) << c.text;

    // Each of these is refused with an invalid QDateTime: missing marker, missing colon, cut-off
    // marker "p", and minute 99 out of range.
    for (const char* bad : {"", "6:42", "642 pm", "6:42 p", "6:99 pm"})
        EXPECT_FALSE(YahooWeatherData::formattYahooSunDateString(QLatin1String(bad)).isValid()) << bad;
}

// Forecast dates are "day month year" with the month in any letter case, returned as local
// midnight.
TEST(YahooWeatherData, ForecastAndReportDates)
{
    EXPECT_EQ(YahooWeatherData::formattYahooForecastDateString(QStringLiteral("23 Dec 2015")), local(2015, 12, 23));
    EXPECT_EQ(YahooWeatherData::formattYahooForecastDateString(QStringLiteral("5 jan 2016")), local(2016, 1, 5));
    // The calendar year, also in the last days of December (a week-based year would be 2016).
    EXPECT_EQ(YahooWeatherData::formattYahooForecastDateString(QStringLiteral("28 Dec 2015")), local(2015, 12, 28));
    // Refused: a non-English month, a three-digit year, hyphen separators, a missing year, and the
    // nonexistent 31 February.
    for (const char* bad : {"23 Dez 2015", "3 Dec 201", "23-Dec-2015", "23 Dec", "31 Feb 2016"})
        EXPECT_FALSE(YahooWeatherData::formattYahooForecastDateString(QLatin1String(bad)).isValid()) << bad;

    // The weekday prefix and zone suffix are read, but the written clock time becomes local time
    // without shifting for CST: "10:00 am CST" compares equal to local 10:00.
    EXPECT_EQ(YahooWeatherData::formattYahoolastbuildDateString(QStringLiteral("Wed, 23 Dec 2015 10:00 am CST")),
              local(2015, 12, 23, 10, 0));
    // Afternoon times read on the 24-hour clock.
    EXPECT_EQ(YahooWeatherData::formattYahoolastbuildDateString(QStringLiteral("Mon, 28 Dec 2015 3:05 pm CST")),
              local(2015, 12, 28, 15, 5));
    // 12:10 am maps to 00:10, the same rule transHour applies.
    EXPECT_EQ(YahooWeatherData::formattYahoolastbuildDateString(QStringLiteral("Thu, 24 Dec 2015 12:10 am CST")),
              local(2015, 12, 24, 0, 10));
    // Refused: a missing marker and zone, an unknown month, and a time without a colon.
    for (const char* bad : {"Wed, 23 Dec 2015 10:00", "Wed, 23 Xyz 2015 10:00 am CST", "Wed, 23 Dec 2015 1000 am CST"})
        EXPECT_FALSE(YahooWeatherData::formattYahoolastbuildDateString(QLatin1String(bad)).isValid()) << bad;
}

// With the clock pinned, the sun times land on 14 Mar 2026 rather than on the feed's date (7:33 am
// and 4:53 pm become 07:33 and 16:53). The location reads "city region of country", and the &amp;
// in the condition text arrives decoded as "&".
TEST(YahooWeatherData, ParsesTheFeed)
{
    VirtualClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime).toUTC());
    const WeatherParametersPtr w = YahooWeatherData::parseYWeatherXmlData(QByteArray(kFeed));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lastBuildDate(), local(2015, 12, 23, 15, 5));
    EXPECT_EQ(w->windHill(), -3);
    EXPECT_EQ(w->windDirection(), 315);
    EXPECT_FLOAT_EQ(w->windSpeed(), 11.27f);
    EXPECT_FLOAT_EQ(w->atmosphereHumidity(), 37);
    EXPECT_EQ(w->atmosphereVisibility(), 9);
    EXPECT_FLOAT_EQ(w->atmospherePressure(), 1029.9f);
    EXPECT_EQ(w->atmosphereRising(), 1);
    EXPECT_EQ(w->sunRise(), local(2026, 3, 14, 7, 33));
    EXPECT_EQ(w->sunSet(), local(2026, 3, 14, 16, 53));
    EXPECT_EQ(w->LocationName(), QStringLiteral("Beijing BJ of China"));
    EXPECT_FLOAT_EQ(w->LocationLatitude(), 39.91f);
    EXPECT_FLOAT_EQ(w->LocationLongitude(), 116.39f);
    EXPECT_EQ(w->conditionCode(), 32);
    EXPECT_EQ(w->conditionText(), QStringLiteral("Sunny & cold"));
    EXPECT_FLOAT_EQ(w->temperatureNow(), 2);

    // The three forecast days keep document order; dates 23, 24 and 25 Dec come from 23 + i.
    ASSERT_EQ(w->forecastArray().size(), 3);
    const int codes[] = {32, 30, 26};
    const float highs[] = {3, 4, 2};
    const float lows[] = {-7, -6, -5};
    for (int i = 0; i < 3; ++i) {
        const auto& day = w->forecastArray().at(i);
        EXPECT_EQ(day->ForcastDate(), local(2015, 12, 23 + i)) << i;
        EXPECT_EQ(day->conditionCode(), codes[i]) << i;
        EXPECT_FLOAT_EQ(day->temperatureHigh(), highs[i]) << i;
        EXPECT_FLOAT_EQ(day->temperatureLow(), lows[i]) << i;
    }
    EXPECT_EQ(w->forecastArray().at(1)->conditionText(), QStringLiteral("Partly Cloudy"));
    // The first forecast day's high, low and date are also copied onto the top-level parameters
    // (3, -7, 23 Dec 2015).
    EXPECT_FLOAT_EQ(w->temperatureHight(), 3);
    EXPECT_FLOAT_EQ(w->temperatureLow(), -7);
    EXPECT_EQ(w->ForcastDate(), local(2015, 12, 23));
    // The parser sets no flags.
    EXPECT_FALSE(w->haveWeatherData());
    EXPECT_FALSE(w->haveAverageAQIData());
}

// Wind directly under channel is read even without an item, but forecasts there are ignored, and a
// missing lastBuildDate stays invalid rather than defaulting.
TEST(YahooWeatherData, FeedWithoutItemOrParts)
{
    const QByteArray noItem = R"(<rss xmlns:yweather="urn:y"><channel>
        <yweather:wind chill="5"/><yweather:forecast code="1" date="1 Jan 2016" high="1" low="0"/></channel></rss>)";
    const WeatherParametersPtr w = YahooWeatherData::parseYWeatherXmlData(noItem);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windHill(), 5);
    EXPECT_EQ(w->windDirection(), 0); // absent attribute: unchanged
    EXPECT_TRUE(w->forecastArray().isEmpty()) << "forecast days are read only when an item is present";
    EXPECT_FALSE(w->lastBuildDate().isValid());

    // Prefixes that were never declared still match by their written name.
    const QByteArray undeclared = R"(<rss><channel><item><yweather:condition code="11" temp="9"/></item></channel></rss>)";
    // The undeclared document matches on the literal prefixed name, so a feed that omits its
    // namespace declarations still yields the condition code and temperature.
    const WeatherParametersPtr u = YahooWeatherData::parseYWeatherXmlData(undeclared);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->conditionCode(), 11);
    EXPECT_FLOAT_EQ(u->temperatureNow(), 9);
}

TEST(YahooWeatherData, RefusesWhatIsNoFeed)
{
    // Empty input, non-XML text, an unterminated document and a root without a channel each give a
    // null pointer instead of empty parameters.
    for (const char* bad : {"", "not xml", "<rss><channel>", "<rss><nochannel/></rss>"})
        EXPECT_FALSE(YahooWeatherData::parseYWeatherXmlData(QByteArray(bad))) << bad;
}

TEST(YahooWeatherData, ExpandsNoEntitiesAndFetchesNothing)
{
    // Internal entities (the "billion laughs" kind) are refused whole.
    const QByteArray laughs = R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY a "ha"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>
<rss><channel><item><yweather:condition text="&b;" code="3"/></item></channel></rss>)";
    // The document uses a DOCTYPE with internal entity declarations, and the whole document is
    // refused with a null result, not parsed with the entity left unexpanded.
    EXPECT_FALSE(YahooWeatherData::parseYWeatherXmlData(laughs));

    // An external entity or DTD: nothing is read. Local files stand in for a server, so a
    // document that was read shows in the result (loading from a file is not even held back
    // by the parser's no-network rule, which makes this the stricter check).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto writeFile = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    // The DTD file declares an entity and a default of 99 for the wind direction, so loading it
    // would show either as a refusal or as direction 99.
    writeFile(QStringLiteral("feed.dtd"), "<!ENTITY leak \"LEAKED\">\n<!ATTLIST yweather:wind direction CDATA \"99\">\n");
    writeFile(QStringLiteral("x.txt"), "LEAKED");
    const QByteArray dtdURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("feed.dtd"))).toEncoded();
    const QByteArray entityURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.txt"))).toEncoded();
    const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"" + dtdURL + "\" [<!ENTITY x SYSTEM \""
                                + entityURL + "\">]>\n<rss><channel><title>&x;</title></channel></rss>";
    // The internal subset declares an external entity, so the document is refused like any other
    // with an entity declaration, and x.txt is never read.
    EXPECT_FALSE(YahooWeatherData::parseYWeatherXmlData(external));
    const QByteArray body = "<rss><channel><yweather:wind chill=\"4\"/></channel></rss>";
    const QByteArray dtdOnly = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"" + dtdURL + "\">\n" + body;
    // A DOCTYPE that only names an external DTD is accepted without loading it: chill is still
    // read as 4.
    const WeatherParametersPtr w = YahooWeatherData::parseYWeatherXmlData(dtdOnly);
    ASSERT_TRUE(w) << "a document naming a DTD is still read, without the DTD (whose entity would refuse it)";
    EXPECT_EQ(w->windHill(), 4);
    const WeatherParametersPtr plain = YahooWeatherData::parseYWeatherXmlData(body);
    ASSERT_TRUE(plain);
    // The comparison uses a document without a DOCTYPE, not a fixed number, so the check does not
    // depend on what the parser's default direction is.
    EXPECT_EQ(w->windDirection(), plain->windDirection()) << "no default attribute from the DTD";
}
