/*
 * Turns loosely typed numbers from JSON, property lists and text into integers, floats or text.
 * The text scanners take the longest numeric prefix after leading blanks and give nullopt when no
 * digit starts it. Integer results saturate at the int64 limits instead of wrapping, and
 * non-finite reals give nullopt.
 */
#include "weather/WeatherValues.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Uses QChar::isSpace, so Unicode spaces are skipped too. Returns text.size() for all-blank text.
qsizetype skipBlanks(QStringView text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// Accepts ASCII digits only, so strtod never sees digits from other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<int64_t> truncated(double value)
{
    // NaN and infinities give nullopt. The bound is 2^63, and values at or beyond ±2^63 clamp,
    // because casting an out-of-range double is undefined. For example, -3.7 gives -3.
    if (!std::isfinite(value))
        return std::nullopt;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(value));
}

} // namespace

std::optional<int64_t> WeatherValues::leadingInteger(QStringView text)
{
    qsizetype i = skipBlanks(text, 0);
    bool negative = false;
    // A sign must be followed directly by a digit. " -12abc" gives -12, "- 5" and "+" give
    // nullopt, and "3.9" gives 3.
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size() || !isDigit(text.at(i)))
        return std::nullopt;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && isDigit(text.at(i)); ++i) {
        const unsigned digit = static_cast<unsigned>(text.at(i).unicode() - '0');
        // Once magnitude*10+digit would pass the uint64 maximum, the remaining digits are still
        // consumed but the result saturates.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // A magnitude of 2^63 is allowed for negatives, and 0 - 2^63 in unsigned arithmetic
        // converts to the int64 minimum.
        if (overflow || magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(0 - magnitude);
    }
    if (overflow || magnitude > uint64_t(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

std::optional<double> WeatherValues::leadingReal(QStringView text)
{
    const qsizetype start = skipBlanks(text, 0);
    qsizetype i = start;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && isDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    // ".5" and "5." both count, while "." or "-" alone gives nullopt.
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
            ++j;
        // "2e" and "2e+x" stay at 2, while "2e+3x" gives 2000.
        if (j < text.size() && isDigit(text.at(j))) {
            while (j < text.size() && isDigit(text.at(j)))
                ++j;
            i = j;
        }
    }
    const QByteArray number = text.mid(start, i - start).toLatin1();
    // Only the scanned prefix reaches strtod. "1e999" becomes infinity there, which jsonInteger
    // then rejects.
    return std::strtod(number.constData(), nullptr);
}

std::optional<int64_t> WeatherValues::jsonInteger(const QJsonValue& value)
{
    if (value.isDouble())
        return truncated(value.toDouble());
    if (value.isString()) {
        // Strings are parsed as reals and then truncated, so "1e3" gives 1000 here but 1 from
        // plistInteger.
        const std::optional<double> number = leadingReal(value.toString());
        if (number)
            return truncated(*number);
    }
    return std::nullopt;
}

std::optional<float> WeatherValues::jsonFloat(const QJsonValue& value)
{
    if (value.isDouble())
        return static_cast<float>(value.toDouble());
    if (value.isString()) {
        if (const std::optional<double> number = leadingReal(value.toString()))
            return static_cast<float>(*number);
    }
    return std::nullopt;
}

std::optional<QString> WeatherValues::jsonText(const QJsonValue& value)
{
    // Numbers are not turned into text.
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

std::optional<int64_t> WeatherValues::plistInteger(const QVariant& value)
{
    // Any other type, bool included, gives nullopt. Strings go through leadingInteger, so a
    // fraction or exponent is cut off.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
        return truncated(value.toDouble());
    case QMetaType::QString:
        return leadingInteger(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<float> WeatherValues::plistFloat(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Double:
        // Integer types are also converted through double before narrowing to float.
        return static_cast<float>(value.toDouble());
    case QMetaType::QString:
        if (const std::optional<double> number = leadingReal(value.toString()))
            return static_cast<float>(*number);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
