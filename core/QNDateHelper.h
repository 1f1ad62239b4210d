#pragma once
// Timestamps (unsigned counts since 1970-01-01 00:00 UTC, fractions dropped) and date texts
// in the platform's date-format patterns ("yyyy/MM/dd HH:mm", "YYYY/MM/dd"), read and written
// in the local time zone and the current locale.

#include <QDateTime>
#include <QString>

#include <cstdint>

class QNDateHelper {
public:
    QNDateHelper() = delete;

    static uint64_t NowTimeStampSecond();
    static uint64_t NowTimeStampMillisecond();
    static uint64_t NowTimeStampMicrosecond();

    // 0 for an invalid date or one before 1970.
    static uint64_t timeStampSecondFromDate(const QDateTime& date);
    static uint64_t timeStampMillisecondFromDate(const QDateTime& date);
    static uint64_t timeStampMicrosecondFromDate(const QDateTime& date);

    // Local-time dates; invalid for a timestamp beyond what a date can hold.
    static QDateTime dateFromTimeStampSecond(uint64_t seconds);
    static QDateTime dateFromTimeStampMillisecond(uint64_t milliseconds);
    static QDateTime dateFromTimeStampMicrosecond(uint64_t microseconds);

    // Invalid when the text or the format is null or empty, or the whole text does not match.
    static QDateTime dateFromString(const QString& text, const QString& format);
    // Null for an invalid date or a null or empty format.
    static QString stringFromDate(const QDateTime& date, const QString& format);
};
