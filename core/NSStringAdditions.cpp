/*
 * Implements the text helpers. Null and empty checks settle the edge cases before Qt's comparison
 * and search run. The Chinese-number reader maps each character to a value and joins each digit
 * with the unit that follows it. The hexadecimal reader parses by hand into 64 bits so that it can
 * clamp the result at 32 bits.
 */
#include "core/NSStringAdditions.h"

#include <QList>

bool isEqualIgnoreCaseToString(const QString& text, const QString& other)
{
    // Two empty but non-null texts still compare equal, but a null on either side gives false,
    // even against another null.
    if (text.isNull() || other.isNull())
        return false;
    return QString::compare(text, other, Qt::CaseInsensitive) == 0;
}

bool containsSubString(const QString& text, const QString& sub)
{
    // isEmpty covers null texts too, so a null text or a null sub is never found.
    if (text.isEmpty() || sub.isEmpty())
        return false;
    return text.contains(sub);
}

namespace {

int chineseNumeralValue(QChar c)
{
    switch (c.unicode()) {
    case u'万': return 10000;
    case u'千': return 1000;
    case u'百': return 100;
    case u'十': return 10;
    case u'九': return 9;
    case u'八': return 8;
    case u'七': return 7;
    case u'六': return 6;
    case u'五': return 5;
    case u'四': return 4;
    case u'三': return 3;
    case u'二': return 2;
    case u'两': return 2;
    case u'一': return 1;
    default: return 0; // 零 and anything else
    }
}

constexpr qsizetype kMaxChineseNumeralCharacters = 20;

} // namespace

QString arabicNumberalsFromChineseNumber(const QString& text)
{
    if (text.isNull())
        return {};
    QStringView digits(text);
    const bool negative = digits.startsWith(u'负');
    if (negative)
        digits = digits.mid(1);
    // The 20-character cap applies after the sign is removed, which keeps the sum bound stated
    // below.
    digits = digits.left(kMaxChineseNumeralCharacters);

    QList<int> values;
    values.reserve(digits.size());
    for (QChar c : digits)
        values << chineseNumeralValue(c);

    // At most 20 values of at most 10000 each (or a digit times a unit): no overflow.
    int sum = 0;
    for (qsizetype j = 0; j < values.size(); ++j) {
        int v = values.at(j);
        const int next = j + 1 < values.size() ? values.at(j + 1) : 0;
        // Worked example: "两千零五" gives the values [2,1000,0,5]. At j=0, 2 is followed by 1000, so
        // it adds 2000 and skips the 1000. At j=2 it adds 0, at j=3 it adds 5, and the sum is
        // 2005. A leading unit such as the ten in "十五" ([10,5]) is added as it stands, giving 15.
        if (v <= 9 && next > 9) {
            v *= next;
            ++j;
        }
        sum += v;
    }
    return negative ? QStringLiteral("-%1").arg(sum) : QString::number(sum);
}

int32_t integerNumberalsFromChineseNumber(const QString& text)
{
    // A null or empty text returns the sentinel here; any other text becomes decimal text first,
    // so toInt always gets digits with an optional minus sign.
    if (text.isEmpty())
        return -999999;
    return arabicNumberalsFromChineseNumber(text).toInt();
}

uint32_t scanHexUInt32(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    auto hexDigit = [&](qsizetype at) -> int {
        if (at >= text.size())
            return -1;
        const char16_t u = text.at(at).unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    // "0x" counts as a prefix only when a hexadecimal digit follows it.
    if (hexDigit(i) == 0 && i + 1 < text.size() && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')
        && hexDigit(i + 2) >= 0)
        i += 2;

    uint64_t value = 0;
    bool overflow = false;
    // Digits after an overflow are still consumed but no longer added. The 64-bit accumulator
    // catches the first step past 0xffffffff without wrapping; for example, "1ffffffff" clamps to
    // 0xffffffff.
    for (int d; (d = hexDigit(i)) >= 0; ++i) {
        if (!overflow) {
            value = value * 16 + static_cast<uint64_t>(d);
            if (value > 0xffffffffULL)
                overflow = true;
        }
    }
    return overflow ? 0xffffffffU : static_cast<uint32_t>(value);
}
