#pragma once
// Reading loosely typed values (JSON replies, property lists, dictionaries handed over by
// services) the way the platform's number and text objects answer boolValue and
// integerValue, so that 200, 200.0 and "200" all read as 200 and true, 1 and "YES" as true.

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace platform {

// true; a non-zero number; a text that starts (after blanks, an optional sign and zeros)
// with Y, y, T, t or a digit 1-9. Anything else is false.
bool boolValue(const QVariant& value);
bool boolValue(const QJsonValue& value);

// A number truncated toward zero; a text's leading decimal integer (after blanks, with an
// optional sign; 0 when there is none; saturated at the 64-bit limits); true as 1. Anything
// else is 0.
int64_t integerValue(const QVariant& value);
int64_t integerValue(const QJsonValue& value);

// The value when it is a text; a null string for anything else (numbers included).
QString stringValue(const QVariant& value);
QString stringValue(const QJsonValue& value);

} // namespace platform
