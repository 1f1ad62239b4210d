#pragma once
// Reading numbers out of loosely typed values: texts of the weather feed and of the city
// list files, and the JSON replies of the weather and AQI questions, where a number may
// arrive as a JSON number or as a text that holds one.

#include <QJsonValue>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <optional>

class WeatherValues {
public:
    WeatherValues() = delete;

    // The integer at the start of the text (after blanks, with an optional sign), as the
    // platform's text objects read intValue; none when the text does not start with digits.
    // Saturates at the 64-bit limits.
    static std::optional<int64_t> leadingInteger(QStringView text);
    // The same, 0 when there are no leading digits.
    static int64_t integerOfText(QStringView text) { return leadingInteger(text).value_or(0); }
    // The decimal number at the start of the text (blanks, sign, digits, a fraction, an
    // exponent); none when there is none.
    static std::optional<double> leadingReal(QStringView text);

    // A JSON number, or a text that starts with one; none for anything else (null, a boolean,
    // an object, a text without a number). Integers are cut toward zero.
    static std::optional<int64_t> jsonInteger(const QJsonValue& value);
    static std::optional<float> jsonFloat(const QJsonValue& value);
    // A JSON text; none for anything else.
    static std::optional<QString> jsonText(const QJsonValue& value);

    // A property-list number or numeric text; none for anything else.
    static std::optional<int64_t> plistInteger(const QVariant& value);
    static std::optional<float> plistFloat(const QVariant& value);
};
