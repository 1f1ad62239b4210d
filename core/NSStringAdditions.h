#pragma once
// Text operations used throughout the application: case-insensitive comparison (device ids,
// serial numbers, JIDs, names, versions), substring search, numbers written in Chinese
// characters, and the platform's reading of hexadecimal text.

#include <QString>
#include <QStringView>

#include <cstdint>

// True when both texts exist and are equal ignoring case.
bool isEqualIgnoreCaseToString(const QString& text, const QString& other);

// True when sub occurs in text; the empty text is never found.
bool containsSubString(const QString& text, const QString& sub);

// The value of a number written in Chinese characters ("负三十" -> "-30", "两千零五" -> "2005"),
// as decimal text. Each digit is multiplied only by the unit right after it; characters that
// are neither digits nor units count 0; only the first 20 characters after the sign count.
// A null text gives a null text, the empty text "0".
QString arabicNumberalsFromChineseNumber(const QString& text);

// The integer value of arabicNumberalsFromChineseNumber; -999999 for a null or empty text.
int32_t integerNumberalsFromChineseNumber(const QString& text);

// Reads text as one unsigned 32-bit hexadecimal number the way the platform's scanner does:
// leading white space skipped, an optional "0x"/"0X", reading stops at the first character
// that is not a hexadecimal digit; no digit reads as 0, a value too large as 0xffffffff.
uint32_t scanHexUInt32(QStringView text);
