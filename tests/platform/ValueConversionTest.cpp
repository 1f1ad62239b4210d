/*
 * Checks boolValue, integerValue and stringValue on JSON values, and again on the QVariant each
 * one converts to, against a table giving the expected bool, integer and string for each input; a
 * second test covers QVariant kinds JSON cannot produce.
 */
#include "platform/foundation/ValueConversion.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace platform;

namespace {

// asString is nullptr when stringValue must give a null QString, which the table expects for every
// input that is not a JSON string.
struct Case {
    const char* json; // the value of "v" in a JSON object
    bool asBool;
    int64_t asInteger;
    const char* asString; // nullptr: a null string
};

TEST(ValueConversion, JsonValuesReadLikeThePlatformsNumbersAndTexts)
{
    // Numbers are truncated toward zero: 200.9 gives 200 and -3.7 gives -3, while 0.25 is true but
    // 0; a string's leading digits count ("  42abc" gives 42), a string that reads as no number,
    // such as "YES", gives 0, and an overlong number is clamped to the int64 maximum.
    const Case cases[] = {
        {"true", true, 1, nullptr},
        {"false", false, 0, nullptr},
        {"200", true, 200, nullptr},
        {"200.9", true, 200, nullptr},
        {"-3.7", true, -3, nullptr},
        {"0", false, 0, nullptr},
        {"0.25", true, 0, nullptr},
        {"\"200\"", true, 200, "200"},
        {"\"  42abc\"", true, 42, "  42abc"},
        {"\"-17\"", true, -17, "-17"},
        {"\"YES\"", true, 0, "YES"},
        {"\"yes\"", true, 0, "yes"},
        {"\"true\"", true, 0, "true"},
        {"\"NO\"", false, 0, "NO"},
        {"\"false\"", false, 0, "false"},
        {"\"007\"", true, 7, "007"},
        {"\"000\"", false, 0, "000"},
        {"\"\"", false, 0, ""},
        {"\"99999999999999999999\"", true, std::numeric_limits<int64_t>::max(), "99999999999999999999"},
        {"null", false, 0, nullptr},
        {"[1]", false, 0, nullptr},
        {"{\"a\":1}", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Wrapping the value in an object lets bare scalars and null parse as JSON.
        const QJsonValue v = QJsonDocument::fromJson(QByteArray("{\"v\":") + c.json + "}").object().value(QStringLiteral("v"));
        EXPECT_EQ(boolValue(v), c.asBool);
        EXPECT_EQ(integerValue(v), c.asInteger);
        EXPECT_EQ(stringValue(v), c.asString ? QString::fromUtf8(c.asString) : QString());
        EXPECT_EQ(stringValue(v).isNull(), c.asString == nullptr);
        // The same expectations must hold after toVariant, so the QJsonValue and QVariant
        // overloads agree.
        EXPECT_EQ(boolValue(v.toVariant()), c.asBool);
        EXPECT_EQ(integerValue(v.toVariant()), c.asInteger);
    }
}

TEST(ValueConversion, VariantsOfOtherKinds)
{
    // Out-of-range values clamp: the unsigned maximum and 1e300 both give the int64 maximum, while
    // the int64 minimum written as a string parses exactly.
    EXPECT_EQ(integerValue(QVariant(qulonglong(18446744073709551615ull))), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(integerValue(QVariant(QStringLiteral("-9223372036854775808"))), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(integerValue(QVariant(1e300)), std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(boolValue(QVariant()));
    // Bytes are not read as text: "YES" as a QByteArray is false and gives a null string.
    EXPECT_FALSE(boolValue(QVariant(QByteArray("YES"))));
    EXPECT_TRUE(stringValue(QVariant(QByteArray("x"))).isNull());
}

} // namespace
