/*
 * Checks QNDateHelper's conversions between dates, epoch counts and text, all driven from the
 * test. Timestamps are read from the virtual clock, which is set to a known instant and then
 * moved. Numeric counts convert both ways, with invalid or pre-1970 dates giving 0. Text is parsed
 * and formatted in local time under a fixed ICU locale that the DateTexts fixture sets and then
 * puts back.
 */
#include "core/QNDateHelper.h"

#include "platform/foundation/Clock.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

// Date texts follow the current locale (digits, for one); the cases are written for a
// locale with Latin digits, whatever locale the test run has.
class DateTexts : public ::testing::Test {
protected:
    // ICU's default locale is process-wide, so the fixture sets it before every text test and
    // TearDown restores it for the tests that follow.
    void SetUp() override
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    }
    void TearDown() override
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    // Member initialisers run when the fixture is constructed, before SetUp changes the default,
    // so saved holds the run's own locale.
    icu::Locale saved = icu::Locale::getDefault();
};

// Building the VirtualClock at start makes the helper's "now" equal start. After advance(1.2345),
// seconds truncate to +1, milliseconds to +1234 and microseconds to +1234500.
TEST(DateTimestamps, NowComesFromTheClock)
{
    const QDateTime start(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
    platform::VirtualClock clock(start);
    const uint64_t seconds = static_cast<uint64_t>(start.toSecsSinceEpoch());
    EXPECT_EQ(QNDateHelper::NowTimeStampSecond(), seconds);
    EXPECT_EQ(QNDateHelper::NowTimeStampMillisecond(), seconds * 1000);
    EXPECT_EQ(QNDateHelper::NowTimeStampMicrosecond(), seconds * 1000000);
    clock.advance(1.2345);
    EXPECT_EQ(QNDateHelper::NowTimeStampSecond(), seconds + 1);         // the fraction is dropped
    EXPECT_EQ(QNDateHelper::NowTimeStampMillisecond(), seconds * 1000 + 1234);
    EXPECT_EQ(QNDateHelper::NowTimeStampMicrosecond(), seconds * 1000000 + 1234500);
}

TEST(DateTimestamps, DatesAndTimestampsBothWays)
{
    const QDateTime d = QDateTime::fromMSecsSinceEpoch(1450864800999, Qt::UTC); // 2015-12-23 10:00:00.999
    EXPECT_EQ(QNDateHelper::timeStampSecondFromDate(d), 1450864800u);
    EXPECT_EQ(QNDateHelper::timeStampMillisecondFromDate(d), 1450864800999u);
    EXPECT_EQ(QNDateHelper::timeStampMicrosecondFromDate(d), 1450864800999000u);
    // Invalid dates and dates before 1970 give 0 rather than a wrapped-around count.
    EXPECT_EQ(QNDateHelper::timeStampSecondFromDate(QDateTime()), 0u);
    // 23:00 UTC on 1969-12-31 is 3600 s before the epoch, so the unsigned count is clamped to 0.
    EXPECT_EQ(QNDateHelper::timeStampMillisecondFromDate(QDateTime(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC)), 0u);

    EXPECT_EQ(QNDateHelper::dateFromTimeStampSecond(1450864800).toMSecsSinceEpoch(), 1450864800000);
    EXPECT_EQ(QNDateHelper::dateFromTimeStampMillisecond(1450864800999).toMSecsSinceEpoch(), 1450864800999);
    EXPECT_EQ(QNDateHelper::dateFromTimeStampMicrosecond(1450864800999000).toMSecsSinceEpoch(), 1450864800999);
    EXPECT_EQ(QNDateHelper::dateFromTimeStampSecond(0).toMSecsSinceEpoch(), 0);
    // A date made from a count is in local time, even though the count itself is UTC-based.
    EXPECT_EQ(QNDateHelper::dateFromTimeStampSecond(5).timeSpec(), Qt::LocalTime);
    // A count too large for QDateTime gives an invalid date.
    EXPECT_FALSE(QNDateHelper::dateFromTimeStampSecond(UINT64_MAX).isValid());
    EXPECT_FALSE(QNDateHelper::dateFromTimeStampMillisecond(UINT64_MAX).isValid());
}

TEST_F(DateTexts, ParseInLocalTime)
{
    struct Case {
        const char* text;
        const char* format;
        QDateTime expected; // invalid: no date
    };
    // Expected dates are built in local time and compared as milliseconds since the epoch, so the
    // check holds in any time zone the machine uses.
    const QDateTime local(QDate(2015, 12, 23), QTime(10, 0), Qt::LocalTime);
    // Parsing is strict: a missing field, trailing text, an impossible month, or an empty text or
    // format all give an invalid date.
    const Case cases[] = {
        {"2015/12/23 10:00", "yyyy/MM/dd HH:mm", local},
        {"2015-12-23 10:00:00", "yyyy-MM-dd HH:mm:ss", local},
        {"15-12-23 10:00:00", "yy-MM-dd HH:mm:ss", local},
        {"2015-12-23", "yyyy-MM-dd", QDateTime(QDate(2015, 12, 23), QTime(0, 0), Qt::LocalTime)},
        {"2015-12-23 10:00", "yyyy-MM-dd HH:mm:ss", {}},  // seconds missing
        {"2015/12/23 10:00xyz", "yyyy/MM/dd HH:mm", {}}, // trailing text
        {"2015/13/23 10:00", "yyyy/MM/dd HH:mm", {}},    // no thirteenth month
        {"tomorrow", "yyyy/MM/dd HH:mm", {}},
        {"", "yyyy/MM/dd", {}},
        {"2015/12/23", "", {}},
    };
    for (const Case& c : cases) {
        const QDateTime got = QNDateHelper::dateFromString(QString::fromLatin1(c.text), QString::fromLatin1(c.format));
        if (!c.expected.isValid()) {
            EXPECT_FALSE(got.isValid()) << c.text << " / " << c.format;
        } else {
            ASSERT_TRUE(got.isValid()) << c.text << " / " << c.format;
            EXPECT_EQ(got.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch()) << c.text << " / " << c.format;
        }
    }
    EXPECT_FALSE(QNDateHelper::dateFromString(QString(), QStringLiteral("yyyy")).isValid());
    EXPECT_FALSE(QNDateHelper::dateFromString(QStringLiteral("2015"), QString()).isValid());
}

// "YYYY" gives the same year as "yyyy", the zeros in "HH:00" are written literally, and quoted
// text such as 'at' is copied unchanged.
TEST_F(DateTexts, FormatInLocalTime)
{
    const QDateTime d(QDate(2015, 6, 15), QTime(9, 5, 7), Qt::LocalTime);
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy/MM/dd HH:mm", "2015/06/15 09:05"},
        {"YYYY/MM/dd", "2015/06/15"},
        {"HH:00", "09:00"},
        {"yyyy-MM-dd HH:mm:ss", "2015-06-15 09:05:07"},
        {"'at' HH:mm", "at 09:05"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(QNDateHelper::stringFromDate(d, QString::fromLatin1(format)), QString::fromLatin1(expected)) << format;
    // The same instant given in UTC is still written in local time.
    EXPECT_EQ(QNDateHelper::stringFromDate(d.toUTC(), QStringLiteral("yyyy/MM/dd HH:mm")), QStringLiteral("2015/06/15 09:05"));

    // An invalid date and a null or empty format each give a null string, not an empty one.
    EXPECT_TRUE(QNDateHelper::stringFromDate(QDateTime(), QStringLiteral("yyyy")).isNull());
    EXPECT_TRUE(QNDateHelper::stringFromDate(d, QString()).isNull());
    EXPECT_TRUE(QNDateHelper::stringFromDate(d, QStringLiteral("")).isNull());
}
