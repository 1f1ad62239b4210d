// The age of a notice as the list shows it, at the edges of each form.
#include "screens/NoticeListCell.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

using platform::VirtualClock;

TEST(NoticeDateTextTest, EachFormAtItsEdges)
{
    // Local noon on a fixed day, with the virtual clock started there, so each expected clock time
    // and date below is the notice's own time, not the running clock's.
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0), Qt::LocalTime);
    VirtualClock clock(now);
    struct Case {
        double minutesAgo;
        const char* text;
    };
    // The forms change at 1 minute, 60 minutes, 1440 minutes (one day) and 4320 minutes (three
    // days); each pair of rows sits just below and on an edge.
    const Case cases[] = {
        {0, "Just now"},
        {0.99, "Just now"},
        {-1, "Just now"}, // a date in the future
        {1, "1 min ago"},
        {59.9, "59 min ago"},
        {60, "1 h ago 11:00"},
        {1439, "23 h ago 12:01"},
        {1440, "1 d ago 06/09 12:00"},
        {4319, "2 d ago 06/07 12:01"},
        {4320, "2026/06/07 12:00"},
        {60 * 24 * 40, "2026/05/01 12:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutesAgo);
        // Minutes become milliseconds before the notice time. For example, 59.9 minutes gives
        // 3594000 ms earlier, and the expected text is "59 min ago", so parts are cut off, not
        // rounded.
        const QDateTime date = now.addMSecs(-qint64(c.minutesAgo * 60000.0));
        EXPECT_EQ(NoticeListCell::changeDateValueToHumanReadable(date), QString::fromUtf8(c.text));
    }
    // An invalid date gives an empty string.
    EXPECT_EQ(NoticeListCell::changeDateValueToHumanReadable(QDateTime()), QString());
}

TEST(NoticeDateTextTest, IconsByNoticeType)
{
    // Types 0 and 5 lie outside 1 to 4 and get the same general icon.
    const QStringList names = {NoticeListCell::imageNameForMessageType(1), NoticeListCell::imageNameForMessageType(2),
                               NoticeListCell::imageNameForMessageType(3), NoticeListCell::imageNameForMessageType(4),
                               NoticeListCell::imageNameForMessageType(0), NoticeListCell::imageNameForMessageType(5)};
    EXPECT_EQ(names, (QStringList{"CleanerAQIWarning.png", "CleanerAQIAllclearWarning.png", "CityAQIWarning.png",
                                  "CityAQIAllclearWarning.png", "VextoraMessage.png", "VextoraMessage.png"}));
    for (int type : {1, 2, 3, 4, 5})
        EXPECT_FALSE(NoticeListCell::imageForMessageType(type).isNull()) << type;
}
