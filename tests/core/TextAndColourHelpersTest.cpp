/*
 * Pins the behaviour of the text helpers (case-insensitive equality, substring search, Chinese
 * numeral conversion and hexadecimal scanning) and of the colour helpers. QNColorHelper and
 * PDUIStyleDefine are run against the same colour tables, so the two must agree. Most cases cover
 * edge input: null versus empty strings, a leading number sign, values too large for 32 bits, and
 * components outside their range.
 */
#include "core/NSStringAdditions.h"
#include "core/PDUIStyleDefine.h"
#include "core/QNColorHelper.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(TextOperations, IgnoreCaseComparison)
{
    EXPECT_TRUE(isEqualIgnoreCaseToString(QStringLiteral("0123ABCdef"), QStringLiteral("0123abcDEF")));
    // Case folding goes beyond ASCII, so É and é match.
    EXPECT_TRUE(isEqualIgnoreCaseToString(QStringLiteral("Émile"), QStringLiteral("éMILE")));
    EXPECT_TRUE(isEqualIgnoreCaseToString(QStringLiteral(""), QStringLiteral("")));
    EXPECT_FALSE(isEqualIgnoreCaseToString(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(isEqualIgnoreCaseToString(QStringLiteral("abc"), QStringLiteral("abc ")));
    // A null string never compares equal, not even to another null or to an empty string, although
    // two empty strings do.
    EXPECT_FALSE(isEqualIgnoreCaseToString(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(isEqualIgnoreCaseToString(QString(), QStringLiteral("")));
    EXPECT_FALSE(isEqualIgnoreCaseToString(QString(), QString()));
}

TEST(TextOperations, ContainsSubString)
{
    EXPECT_TRUE(containsSubString(QStringLiteral("vextora_fas"), QStringLiteral("_fas")));
    EXPECT_TRUE(containsSubString(QStringLiteral("abc"), QStringLiteral("abc")));
    // An empty needle is never found, not even in an empty string.
    EXPECT_FALSE(containsSubString(QStringLiteral("abc"), QStringLiteral("")));
    EXPECT_FALSE(containsSubString(QStringLiteral(""), QStringLiteral("")));
    // The substring search is case-sensitive.
    EXPECT_FALSE(containsSubString(QStringLiteral("abc"), QStringLiteral("ABC")));
    EXPECT_FALSE(containsSubString(QStringLiteral("abc"), QStringLiteral("abcd")));
    EXPECT_FALSE(containsSubString(QString(), QStringLiteral("a")));
}

TEST(TextOperations, ChineseNumerals)
{
    // Worked cases: 三百二十五 is 3×100 + 2×10 + 5 = 325, 两千零五 is 2×1000 + 5 = 2005, and a bare 十
    // counts as 10. In the last case 负 is not one of the 20 counted characters, since the 22
    // digits after it still give -20.
    const std::pair<const char*, const char*> cases[] = {
        {"负三十", "-30"},
        {"两千零五", "2005"},
        {"十五", "15"},
        {"三百二十五", "325"},
        {"一万二千", "12000"},
        {"九", "9"},
        {"零", "0"},
        {"十", "10"},
        {"一二三", "6"},                 // digits without units are added up
        {"三X五", "8"},                  // other characters count 0
        {"", "0"},
        {"一一一一一一一一一一一一一一一一一一一一一一一一一", "20"}, // only 20 characters count
        {"负一一一一一一一一一一一一一一一一一一一一一一", "-20"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(arabicNumberalsFromChineseNumber(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    // Null input gives a null string, while empty input gives "0".
    EXPECT_TRUE(arabicNumberalsFromChineseNumber(QString()).isNull());

    EXPECT_EQ(integerNumberalsFromChineseNumber(QStringLiteral("负三十")), -30);
    EXPECT_EQ(integerNumberalsFromChineseNumber(QStringLiteral("两千零五")), 2005);
    // The integer form returns -999999 for empty or null input, whereas the string form gives "0"
    // for empty input.
    EXPECT_EQ(integerNumberalsFromChineseNumber(QStringLiteral("")), -999999);
    EXPECT_EQ(integerNumberalsFromChineseNumber(QString()), -999999);
}

TEST(TextOperations, HexScanning)
{
    // Scanning skips leading whitespace and an optional 0x or 0X, then stops at the first non-hex
    // character. It reads 0 when no digit comes first, which covers a # or a bare 0x. Once the
    // value passes 32 bits it stays at 0xffffffff, while leading zeros do not count towards that
    // limit.
    const std::pair<const char*, uint32_t> cases[] = {
        {"058ff9", 0x058ff9},
        {"0x0098E1", 0x0098e1},
        {"0XFF", 0xff},
        {"  \t ff", 0xff},
        {"ffzz", 0xff},
        {"#ffffff", 0},
        {"", 0},
        {"zz", 0},
        {"0x", 0},
        {"ffffffff", 0xffffffff},
        {"100000000", 0xffffffff},          // too large for 32 bits
        {"123456789abcdef0123", 0xffffffff},
        {"000000000000ff", 0xff},           // leading zeros are no overflow
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(scanHexUInt32(QString::fromLatin1(text)), expected) << text;
}

namespace {

struct Rgba {
    int r, g, b, a;
};

// The what label tags each failure with the input text, since one helper serves every row.
void expectColor(const QColor& c, Rgba e, const char* what)
{
    EXPECT_TRUE(c.isValid()) << what;
    EXPECT_EQ(c.red(), e.r) << what;
    EXPECT_EQ(c.green(), e.g) << what;
    EXPECT_EQ(c.blue(), e.b) << what;
    EXPECT_EQ(c.alpha(), e.a) << what;
}

} // namespace

TEST(ColorHelpers, HexRgb)
{
    // colorFromHexRGB uses the low 24 bits of the scanned value as red, green and blue, with alpha
    // 255 in every row. For example, 12345678 drops the 12 and gives 0x34, 0x56, 0x78.
    const std::pair<const char*, Rgba> cases[] = {
        {"058ff9", {0x05, 0x8f, 0xf9, 255}},
        {"ffffff", {255, 255, 255, 255}},
        {"#ffffff", {0, 0, 0, 255}},            // a number sign reads as 0: black
        {"0x0098E1", {0x00, 0x98, 0xe1, 255}},
        {"58bafb", {0x58, 0xba, 0xfb, 255}},
        {"ff", {0, 0, 255, 255}},
        {"", {0, 0, 0, 255}},
        {"1ffffffff", {255, 255, 255, 255}},    // overflow reads 0xffffffff
        {"12345678", {0x34, 0x56, 0x78, 255}},  // the top byte is not used
    };
    for (const auto& [text, e] : cases) {
        expectColor(QNColorHelper::colorFromHexRGB(QString::fromLatin1(text)), e, text);
        expectColor(PDUIStyleDefine::colorFromHexRGB(QString::fromLatin1(text)), e, text);
    }
    // A null string gives opaque black, the same as an empty one.
    expectColor(QNColorHelper::colorFromHexRGB(QString()), {0, 0, 0, 255}, "null");
    expectColor(PDUIStyleDefine::colorFromHexRGB(QString()), {0, 0, 0, 255}, "null");
}

TEST(ColorHelpers, HexRgba)
{
    // colorFromHexRGBA reads all 32 bits as red, green, blue and alpha from the top byte down. Six
    // digits therefore leave red at 0 and put ff into alpha, and empty or #-prefixed input gives
    // transparent black.
    const std::pair<const char*, Rgba> cases[] = {
        {"ff000080", {255, 0, 0, 128}},
        {"058ff9ff", {0x05, 0x8f, 0xf9, 255}},
        {"ffffff", {0, 255, 255, 255}},         // six digits: red is the empty top byte
        {"#ff000080", {0, 0, 0, 0}},
        {"1ffffffff", {255, 255, 255, 255}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& [text, e] : cases) {
        expectColor(QNColorHelper::colorFromHexRGBA(QString::fromLatin1(text)), e, text);
        expectColor(PDUIStyleDefine::colorFromHexRGBA(QString::fromLatin1(text)), e, text);
    }
    expectColor(QNColorHelper::colorFromHexRGBA(QString()), {0, 0, 0, 0}, "null");
    expectColor(PDUIStyleDefine::colorFromHexRGBA(QString()), {0, 0, 0, 0}, "null");
}

TEST(ColorHelpers, ComponentsOffsetsAndClamping)
{
    // The R, G, B and A entries hold components as fractions of 255, so 51 gives 0.2 and 128 gives
    // about 0.502.
    const QVariantMap d = QNColorHelper::rgbaDictionaryByColor(QColor(255, 0, 51, 128));
    ASSERT_EQ(d.size(), 4);
    EXPECT_DOUBLE_EQ(d.value(QStringLiteral("R")).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(d.value(QStringLiteral("G")).toDouble(), 0.0);
    EXPECT_NEAR(d.value(QStringLiteral("B")).toDouble(), 0.2, 1e-4);
    EXPECT_NEAR(d.value(QStringLiteral("A")).toDouble(), 128.0 / 255.0, 1e-4);
    // An invalid colour yields an empty map, not four zeros.
    EXPECT_TRUE(QNColorHelper::rgbaDictionaryByColor(QColor()).isEmpty());

    // Each offset is added to a fractional component and the sum is clamped to 0 to 1: 0.5+0.6
    // gives 1, 0.5−0.7 gives 0, 0.5+0.1 gives 0.6, and alpha 1−0.25 gives 0.75.
    const QColor c = QNColorHelper::colorFromColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f), 0.6, -0.7, 0.1, -0.25);
    EXPECT_NEAR(c.redF(), 1.0, 1e-4);
    EXPECT_NEAR(c.greenF(), 0.0, 1e-4);
    EXPECT_NEAR(c.blueF(), 0.6, 1e-3);
    EXPECT_NEAR(c.alphaF(), 0.75, 1e-3);
    // An invalid colour stays invalid whatever the offsets.
    EXPECT_FALSE(QNColorHelper::colorFromColor(QColor(), 0, 0, 0, 0).isValid());

    // fColorSaturation clamps a fraction into 0 to 1 and ColorSaturation clamps an integer into 0
    // to 255. Values already inside the range pass through unchanged.
    const std::pair<double, double> f[] = {{-0.1, 0.0}, {0.0, 0.0}, {0.3, 0.3}, {1.0, 1.0}, {1.5, 1.0}};
    for (const auto& [in, out] : f)
        EXPECT_DOUBLE_EQ(QNColorHelper::fColorSaturation(in), out) << in;
    const std::pair<int32_t, int32_t> i[] = {{-5, 0}, {0, 0}, {128, 128}, {255, 255}, {300, 255}};
    for (const auto& [in, out] : i)
        EXPECT_EQ(QNColorHelper::ColorSaturation(in), out) << in;
}
