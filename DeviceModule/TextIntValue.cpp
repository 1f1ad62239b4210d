/*
 * Reads the leading integer in one pass: it skips white space, takes one sign, adds up digits in
 * 64 bits and clamps at the 32-bit limit of that sign.
 */
#include "DeviceModule/TextIntValue.h"

#include <limits>

int32_t textIntValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int64_t value = 0;
    // The negative limit is 2147483648, so "-2147483648" reaches the minimum exactly, while
    // "99999999999" stops at 2147483647.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return int32_t(negative ? -value : value);
}
