#include "core/QNDateHelper.h"

#include "platform/foundation/Clock.h"

#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace {

uint64_t nonNegative(int64_t v)
{
    return v < 0 ? 0 : static_cast<uint64_t>(v);
}

// Dates beyond 100 million days from 1970 are not dates anyone means (and local-time
// conversion that far out is not dependable).
constexpr double kMaxMilliseconds = 8.64e15; // 100 million days, the year 275760

QDateTime dateFromMilliseconds(double ms)
{
    if (!std::isfinite(ms) || ms > kMaxMilliseconds)
        return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(ms)), Qt::LocalTime);
}

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), static_cast<int32_t>(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// A date formatter in the platform's pattern language (ICU's), for the local time zone and the
// current locale, strict as the platform's is by default.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const QString& pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return nullptr;
    // The zone Qt uses for local time, so that dates read here and QDateTime agree; ICU's own
    // guess when ICU does not know that zone's name.
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();
    icu::TimeZone* zone = zoneId.isEmpty() ? nullptr : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.constData()));
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        delete zone;
        zone = icu::TimeZone::createDefault();
    }
    formatter->adoptTimeZone(zone);
    formatter->setLenient(false);
    return formatter;
}

} // namespace

uint64_t QNDateHelper::NowTimeStampSecond()
{
    return nonNegative(platform::Clock::nowMicroseconds() / 1000000);
}

uint64_t QNDateHelper::NowTimeStampMillisecond()
{
    return nonNegative(platform::Clock::nowMicroseconds() / 1000);
}

uint64_t QNDateHelper::NowTimeStampMicrosecond()
{
    return nonNegative(platform::Clock::nowMicroseconds());
}

uint64_t QNDateHelper::timeStampSecondFromDate(const QDateTime& date)
{
    return date.isValid() ? nonNegative(date.toMSecsSinceEpoch() / 1000) : 0;
}

uint64_t QNDateHelper::timeStampMillisecondFromDate(const QDateTime& date)
{
    return date.isValid() ? nonNegative(date.toMSecsSinceEpoch()) : 0;
}

uint64_t QNDateHelper::timeStampMicrosecondFromDate(const QDateTime& date)
{
    return date.isValid() ? nonNegative(date.toMSecsSinceEpoch()) * 1000 : 0;
}

QDateTime QNDateHelper::dateFromTimeStampSecond(uint64_t seconds)
{
    return dateFromMilliseconds(static_cast<double>(seconds) * 1000.0);
}

QDateTime QNDateHelper::dateFromTimeStampMillisecond(uint64_t milliseconds)
{
    return dateFromMilliseconds(static_cast<double>(milliseconds));
}

QDateTime QNDateHelper::dateFromTimeStampMicrosecond(uint64_t microseconds)
{
    return dateFromMilliseconds(static_cast<double>(microseconds) / 1000.0);
}

QDateTime QNDateHelper::dateFromString(const QString& text, const QString& format)
{
    if (text.isEmpty() || format.isEmpty())
        return {};
    auto formatter = makeFormatter(format);
    if (!formatter)
        return {};
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    const UDate when = formatter->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return {};
    return dateFromMilliseconds(when);
}

QString QNDateHelper::stringFromDate(const QDateTime& date, const QString& format)
{
    if (!date.isValid() || format.isEmpty())
        return {};
    auto formatter = makeFormatter(format);
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}
