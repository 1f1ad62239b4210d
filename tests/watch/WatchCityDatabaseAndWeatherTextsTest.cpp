// The watch's city database questions, its weather condition table, the date converters and
// the feed reader.

#include "watch/YahooWeatherData.h"
#include "watch/extenVXCityList.h"

#include "platform/foundation/Clock.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"


#include <gtest/gtest.h>

using platform::VirtualClock;
using watch::YahooWeatherData;
using watch::extenVXCityList;

namespace {

// Turns a search result into its integer IDs as decimal strings, in list order, so a whole result
// is checked with one QStringList equality and a failure prints every ID.
QStringList ids(const QList<CityWoeIDPtr>& cities)
{
    QStringList out;
    for (const auto& c : cities)
        out << QString::number(c->integerID());
    return out;
}

// Builds a local-time QDateTime with zero seconds, matching the time spec that the converters'
// expected values use here.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

} // namespace

// getAllCityWoeIDList groups cities under the capital of their pinyin's first letter and keeps the
// letters in a list beside the groups.
TEST(WatchCityDatabase, LetterIndexOfLowerCasePinyin)
{
    const auto groups = extenVXCityList::getAllCityWoeIDList();
    ASSERT_TRUE(groups);
    // Only letters that begin some pinyin, in order.
    EXPECT_EQ(groups->letters.first(), QStringLiteral("A"));
    EXPECT_FALSE(groups->letters.contains(QStringLiteral("I")));
    EXPECT_FALSE(groups->letters.contains(QStringLiteral("V")));
    // Sorting a copy and comparing it with the original proves the order without writing out the
    // whole letter list.
    QStringList sorted = groups->letters;
    sorted.sort();
    EXPECT_EQ(groups->letters, sorted);
    // "beijing" is filed under its capital initial.
    bool found = false;
    // value() on a missing key gives an empty list, so a missing "B" group fails the check below
    // instead of crashing.
    for (const auto& city : groups->cities.value(QStringLiteral("B")))
        found = found || (city->pinyin() == QStringLiteral("beijing") && city->integerID() == 110000);
    EXPECT_TRUE(found);
}

TEST(WatchCityDatabase, SearchByNameAndProvince)
{
    const auto beijing = extenVXCityList::getCitywoeidsByName(QStringLiteral("北京"));
    ASSERT_FALSE(beijing.isEmpty());
    // The first hit is the municipality record itself; here its woeid 20110000 is "20" followed by
    // the ID 110000.
    EXPECT_EQ(beijing.first()->integerID(), 110000);
    EXPECT_EQ(beijing.first()->woeid(), QStringLiteral("20110000"));
    EXPECT_EQ(beijing.first()->zipcode(), QStringLiteral("100000"));

    // A shared name part: every city, letters in order (滨海 binhai before 静海 jinghai).
    const auto tianjin = extenVXCityList::getCitywoeidsByName(QStringLiteral("海"), QStringLiteral("天津"));
    // Through ids() the comparison is exact: an extra Tianjin city or a swapped order fails.
    EXPECT_EQ(ids(tianjin), (QStringList{"120116", "120118"}));
    const auto all = extenVXCityList::getCitywoeidsByName(QStringLiteral("海"));
    // Leaving out the province must widen the result, so the province only filters what the name
    // part already matched.
    EXPECT_GT(all.size(), tianjin.size());
    // Only the capital first letters of neighbours are compared, so cities with the same initial
    // may come in any order among themselves; i is printed to show where the order breaks.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LE(all.at(i - 1)->pinyin().left(1).toUpper(), all.at(i)->pinyin().left(1).toUpper()) << i;

    // A null or an empty name gives no cities at all, even though every name would contain the
    // empty text.
    EXPECT_TRUE(extenVXCityList::getCitywoeidsByName(QString()).isEmpty());
    EXPECT_TRUE(extenVXCityList::getCitywoeidsByName(QStringLiteral("")).isEmpty());
    // An empty province does not mean "any province": unlike the omitted argument above, it
    // empties the result.
    EXPECT_TRUE(extenVXCityList::getCitywoeidsByName(QStringLiteral("海"), QStringLiteral("")).isEmpty())
        << "an empty province is contained in no province";
    // A province that names none of the records gives nothing, even though the name part matches.
    EXPECT_TRUE(extenVXCityList::getCitywoeidsByName(QStringLiteral("海"), QStringLiteral("火星")).isEmpty());

    // The cache's own records: a change shows in later searches.
    const QString original = beijing.first()->zipcode();
    beijing.first()->setZipcode(QStringLiteral("999999"));
    // A fresh search that returns the changed zipcode shows that searches hand out the cached
    // record objects themselves.
    EXPECT_EQ(extenVXCityList::getCitywoeidsByName(QStringLiteral("北京")).first()->zipcode(), QStringLiteral("999999"));
    beijing.first()->setZipcode(original);
}

// updateCityWoeID looks up the row with the record's integer ID and overwrites the record's fields
// from it.
TEST(WatchCityDatabase, CompletionOverwritesFromTheRowOrLeavesTheRecord)
{
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(110108);
    city->setName(QStringLiteral("wrong"));
    city->setZipcode(QStringLiteral("000000"));
    extenVXCityList::updateCityWoeID(city);
    // The record's own values "wrong" and 000000 are replaced, so the row always wins over what
    // the record held.
    EXPECT_EQ(city->name(), QStringLiteral("海淀"));
    EXPECT_EQ(city->province(), QStringLiteral("北京"));
    EXPECT_EQ(city->pinyin(), QStringLiteral("haidian"));
    EXPECT_EQ(city->woeid(), QStringLiteral("20110108"));
    EXPECT_EQ(city->zipcode(), QStringLiteral("100000"));

    // No row has ID 999999, so the fields set here stay, and the zipcode that was never set stays
    // a null QString rather than an empty one.
    auto unknown = std::make_shared<CityWoeID>();
    unknown->setIntegerID(999999);
    unknown->setName(QStringLiteral("kept"));
    unknown->setWoeid(QStringLiteral("1"));
    extenVXCityList::updateCityWoeID(unknown);
    EXPECT_EQ(unknown->name(), QStringLiteral("kept"));
    EXPECT_EQ(unknown->woeid(), QStringLiteral("1"));
    EXPECT_TRUE(unknown->zipcode().isNull());
    // A null record must be accepted without crashing; the test passes simply by getting past this
    // call.
    extenVXCityList::updateCityWoeID(nullptr);
}

TEST(WatchWeatherTexts, DateConverters)
{
    // The clock is pinned so that the day attached to sun times is fixed; today is then read back
    // through Clock::now(), the same source the expectations depend on.
    VirtualClock clock(QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::LocalTime));
    const QDate today = platform::Clock::now().toLocalTime().date();
    const struct {
        const char* text;
        QDateTime expected; // invalid: none
    } sun[] = {
        {"12:00 pm", QDateTime(today, QTime(12, 0), Qt::LocalTime)},
        {"12:30 am", QDateTime(today, QTime(0, 30), Qt::LocalTime)},
        {"1:05 pm", QDateTime(today, QTime(13, 5), Qt::LocalTime)},
        {"7:04 AM", QDateTime(today, QTime(7, 4), Qt::LocalTime)},
        {"7:4 am", {}}, // shorter than "h:mm am"
        {"", {}},
    };
    // Sun times are "h:mm am/pm" put on today's date: 12 pm stays 12, 12 am becomes 0, 1 pm
    // becomes 13, upper-case AM is read, and a one-digit minute or an empty text gives an invalid
    // QDateTime.
    for (const auto& c : sun) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(YahooWeatherData::formattYahooSunDateString(QString::fromLatin1(c.text)), c.expected);
    }
    // Forecast dates are "d Mon yyyy", with the month in any letter case; an unknown month or a
    // two-digit year gives an invalid QDateTime.
    const struct {
        const char* text;
        QDateTime expected;
    } forecast[] = {
        {"30 Nov 2011", local(2011, 11, 30)},
        {"1 nov 2011", local(2011, 11, 1)},
        {"30 Foo 2011", {}},
        {"1 Nov 11", {}},
    };
    for (const auto& c : forecast) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(YahooWeatherData::formattYahooForecastDateString(QString::fromLatin1(c.text)), c.expected);
    }
    // The 29-character text with a zone is read, and the zone does not shift the time: 11:59 pm
    // CST comes out as 23:59 local, while the same text without a zone is refused.
    EXPECT_EQ(YahooWeatherData::formattYahoolastbuildDateString(QStringLiteral("Wed, 30 Nov 2011 11:59 pm CST")),
              local(2011, 11, 30, 23, 59));
    EXPECT_EQ(YahooWeatherData::formattYahoolastbuildDateString(QStringLiteral("Wed, 30 Nov 2011 1:59 pm")), QDateTime())
        << "24 characters";
    // Only three-letter month abbreviations are matched, in any case; a full name gives -1.
    EXPECT_EQ(YahooWeatherData::transMouthFromString(QStringLiteral("nov")), 11);
    EXPECT_EQ(YahooWeatherData::transMouthFromString(QStringLiteral("November")), -1);
    // A 12-hour clock hour with its marker: 12 PM stays 12, 12 am becomes 0, and an unknown marker
    // leaves the hour as it is, so 5 stays 5.
    EXPECT_EQ(YahooWeatherData::transHour(12, QStringLiteral("PM")), 12);
    EXPECT_EQ(YahooWeatherData::transHour(12, QStringLiteral("am")), 0);
    EXPECT_EQ(YahooWeatherData::transHour(5, QStringLiteral("xx")), 5);
}

TEST(WatchWeatherTexts, ConditionTableOfTheWatch)
{
    // An unknown code such as -7 falls back to the image of code 32, while its description is a
    // null QString.
    const auto table = YahooWeatherData::getWeatherConditionDictionary();
    ASSERT_TRUE(table);
    EXPECT_EQ(YahooWeatherData::getWeatherImageNameByCondidtionCode(26), QStringLiteral("26阴.png"));
    // The description comes from the language table in use, so the Chinese table is checked in a
    // child process below.
    EXPECT_EQ(YahooWeatherData::getWeatherDescriptionByConditionCode(26), QStringLiteral("Cloudy")) << "the test runs in English";
    EXPECT_EQ(YahooWeatherData::getWeatherImageNameByCondidtionCode(-7), QStringLiteral("32晴朗.png"));
    EXPECT_TRUE(YahooWeatherData::getWeatherDescriptionByConditionCode(-7).isNull());
    // For a known code the image itself must load from its name, not just the name resolve.
    EXPECT_FALSE(YahooWeatherData::getWeatherImageByConditionCode(26).isNull());
}

// Run in a child process with the simplified-Chinese table.
TEST(WatchWeatherTextsChildProcess, DISABLED_PrintCondition)
{
    // The fixed prefix lets the parent find the text in the child's output, and the flush writes
    // it before the process ends; the DISABLED_ prefix keeps gtest from running this in an
    // ordinary pass.
    printf("CONDITION %s\n", YahooWeatherData::getWeatherDescriptionByConditionCode(26).toUtf8().constData());
    fflush(stdout);
}

TEST(WatchWeatherTexts, ChineseTableGivesTheChineseText)
{
    qbtest::ChildTestOptions options;
    // The language is set only in the child's environment, so this process keeps its English
    // table.
    options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), QStringLiteral("zh-Hans-CN"));
    const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("WatchWeatherTextsChildProcess.DISABLED_PrintCondition"), options);
    // Checking finished first makes a crash or a timeout report itself, rather than showing up as
    // missing text.
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(child.output.contains(QStringLiteral("CONDITION 阴"))) << child.output.toStdString();
}

TEST(WatchWeatherTexts, FeedReader)
{
    VirtualClock clock;
    // The feed carries each section the reader takes: build date, location, wind, atmosphere, the
    // condition and two forecast days.
    const QByteArray feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:yweather="http://xml.weather.yahoo.com/ns/rss/1.0" xmlns:geo="http://www.w3.org/2003/01/geo/wgs84_pos#">
 <channel>
  <lastBuildDate>Wed, 30 Nov 2011 11:59 pm CST</lastBuildDate>
  <yweather:location city="Beijing" region="BJ" country="China"/>
  <yweather:wind chill="3" direction="350" speed="11.27"/>
  <yweather:atmosphere humidity="37" visibility="9" pressure="1015.92" rising="0"/>
  <item>
   <geo:lat>39.91</geo:lat><geo:long>116.39</geo:long>
   <yweather:condition text="Sunny" code="32" temp="3"/>
   <yweather:forecast day="Wed" date="30 Nov 2011" low="-4" high="6" text="Sunny" code="32"/>
   <yweather:forecast day="Thu" date="1 Dec 2011" low="-3" high="7" text="Cloudy" code="26"/>
  </item>
 </channel>
</rss>)";
    const WeatherParametersPtr w = YahooWeatherData::parseYWeatherXmlData(feed);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lastBuildDate(), local(2011, 11, 30, 23, 59));
    // The location is written as "city region of country".
    EXPECT_EQ(w->LocationName(), QStringLiteral("Beijing BJ of China"));
    EXPECT_EQ(w->conditionCode(), 32);
    ASSERT_EQ(w->forecastArray().size(), 2);
    // Forecast dates go through the forecast converter, so the second day is 1 Dec 2011 at local
    // midnight.
    EXPECT_EQ(w->forecastArray().at(1)->ForcastDate(), local(2011, 12, 1));
    // The record's high is the first forecast day's 6, not the second day's 7.
    EXPECT_EQ(w->temperatureHight(), 6);

    // Without an item, the channel's wind is still read; the condition code defaults to 0 and
    // there are no forecasts.
    const QByteArray noItem = R"(<rss xmlns:yweather="urn:y"><channel><yweather:wind chill="5"/></channel></rss>)";
    const WeatherParametersPtr bare = YahooWeatherData::parseYWeatherXmlData(noItem);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->windHill(), 5);
    EXPECT_EQ(bare->conditionCode(), 0);
    EXPECT_TRUE(bare->forecastArray().isEmpty());
    // Text that is not XML gives a null pointer.
    EXPECT_FALSE(YahooWeatherData::parseYWeatherXmlData("not xml"));
    // A document whose DOCTYPE declares an entity is refused as a whole, although it is otherwise
    // well formed.
    EXPECT_FALSE(YahooWeatherData::parseYWeatherXmlData(R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY a "ha">]><rss><channel><title>&a;</title></channel></rss>)"));
}
