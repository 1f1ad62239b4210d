#pragma once
// The integer at the start of a text, read the way the platform's text "intValue" reads it:
// leading white space skipped, an optional sign, decimal digits up to the first other
// character, saturated at the 32-bit limits; 0 when no digit follows. Serial numbers give
// their type number this way, and the device protocol accepts numbers sent as text.

#include <QStringView>

#include <cstdint>

int32_t textIntValue(QStringView text);
