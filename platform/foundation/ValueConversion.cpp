/*
 * Converts loosely typed QVariant and QJsonValue values to bool, 64-bit integer or string. The
 * JSON overloads go through toVariant and share the QVariant path. Each QVariant conversion tests
 * bool first, then integral types, then floating types, then text, and gives false, 0 or a null
 * string for anything else. Text is scanned character by character and only its leading part
 * counts: "12abc" reads as 12.
 */
#include "platform/foundation/ValueConversion.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant& value)
{
    return isNumber(value) && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
}

// NaN gives 0 and values beyond the int64 range saturate at its limits, since casting such a
// double to an integer is undefined; -7.9 gives -7.
int64_t truncated(double d)
{
    if (std::isnan(d))
        return 0;
    // The bound is 2^63, one past int64's maximum, so anything at or above it cannot be cast.
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

bool textBool(const QString& text)
{
    // After blanks a leading Y, y, T or t is true; otherwise a sign and leading zeros are skipped
    // and a following digit 1-9 decides, so "-007" is true and "0.5" false.
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t'))
            return true;
        if (c == QLatin1Char('+') || c == QLatin1Char('-'))
            ++i;
    }
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return i < text.size() && text.at(i) >= QLatin1Char('1') && text.at(i) <= QLatin1Char('9');
}

// Reads leading decimal digits after blanks and a sign; no digits, as in "abc" or "+", give 0.
int64_t textInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    uint64_t magnitude = 0;
    // The negative limit is one larger, so "-9223372036854775808" reaches the int64 minimum
    // exactly.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const uint64_t digit = text.at(i).unicode() - '0';
        // Stops before magnitude * 10 + digit could exceed limit; the result saturates at limit
        // and remaining digits are ignored.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The minimum's magnitude cannot be negated as an int64, so it is returned directly.
    if (negative)
        return magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                                             : -int64_t(magnitude);
    return int64_t(magnitude);
}

} // namespace

bool boolValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isIntegral(value))
        return value.toLongLong() != 0 || value.toULongLong() != 0;
    if (isNumber(value))
        return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString)
        return textBool(value.toString());
    return false;
}

bool boolValue(const QJsonValue& value)
{
    return boolValue(value.toVariant());
}

int64_t integerValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // Unsigned values above the int64 maximum saturate there instead of wrapping negative.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        return u > qulonglong(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(u);
    }
    if (isIntegral(value))
        return value.toLongLong();
    // Float and double are truncated toward zero with saturation.
    if (isNumber(value))
        return truncated(value.toDouble());
    if (value.typeId() == QMetaType::QString)
        return textInteger(value.toString());
    return 0;
}

int64_t integerValue(const QJsonValue& value)
{
    return integerValue(value.toVariant());
}

QString stringValue(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString stringValue(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace platform
