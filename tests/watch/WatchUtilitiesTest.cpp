// The watch's small helpers: the language choice of its texts, the hexadecimal reader, the
// identity checks (strict ASCII) and the Bluetooth name.

#include "watch/extenGlobalDefine.h"

#include "platform/foundation/Localization.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using platform::Localization;
using watch::extenGlobalDefine;

namespace {

// Creates the parent folders first because QFile::open does not create missing directories. An
// ASSERT inside a void helper returns only from the helper, so a failed open skips the write while
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

// Two tables hold the strings, en.lproj and zh-Hans.lproj. The first preferred language picks one
// table: en-GB picks English, while every other list here, including traditional zh-Hant-TW and
// fr, picks simplified Chinese. Lookup does not fall back key by key. fr finds OnlyChinese because
// fr chose the Chinese table, but en-GB gets the key itself back because its table lacks it.
TEST(WatchUtilities, TextsFollowTheFirstLanguageWithSimplifiedChineseForTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path() + "/en.lproj/Localizable.strings", "\"Watch_Power\" = \"Power\";\n");
    writeFile(dir.path() + "/zh-Hans.lproj/Localizable.strings", "\"Watch_Power\" = \"电源\";\n\"OnlyChinese\" = \"只有中文\";\n");
    Localization tables(dir.path());
    const struct {
        const char* languages;
        const char* key;
        const char* expected;
    } cases[] = {
        {"en-GB", "Watch_Power", "Power"},
        {"zh-Hans-CN", "Watch_Power", "电源"},
        {"zh-Hant-TW", "Watch_Power", "电源"},
        {"fr", "Watch_Power", "电源"},
        {"fr", "OnlyChinese", "只有中文"},
        {"en-GB", "OnlyChinese", "OnlyChinese"}, // a key the chosen table lacks shows as itself
        {"zh-Hans-CN", "Missing", "Missing"},
    };
    // Every case shares one EXPECT, so the trace names the language list and key behind a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.languages) + " / " + c.key);
        // languagesFromList turns the text into the preference list the lookup reads. Each case
        // gives a single language.
        EXPECT_EQ(extenGlobalDefine::TZLocalizedString(QString::fromUtf8(c.key), tables,
                                                       Localization::languagesFromList(QString::fromLatin1(c.languages))),
                  QString::fromUtf8(c.expected));
    }
}

// The reader turns each pair of hex digits, in either case, into one byte, stopping at the given
// length and zero-filling the rest. For example, "0a1b2c3d4e" gives five bytes and seven zeros. A
// 30-digit text has 15 pairs, of which only 12 fit. In "g1a", the pair "g1" reads as 0 and the odd
// "a" is dropped, so all twelve bytes are zero.
TEST(WatchUtilities, HexReaderFillsWhatTheTextHoldsAndZerosTheRest)
{
    const struct {
        const char* text;
        uint32_t length;
        std::array<uint8_t, 12> expected;
        bool untouched;
    } cases[] = {
        {"0a1B2c3D4e5F60718293a4b5", 12, {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82, 0x93, 0xa4, 0xb5}, false},
        {"0a1b2c3d4e", 12, {0x0a, 0x1b, 0x2c, 0x3d, 0x4e}, false},              // 5 bytes, 7 zeros
        {"0102030405060708090a0b0c0d0e0f", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false}, // the rest ignored
        {"0a1b2", 12, {0x0a, 0x1b}, false},                                     // an odd last digit ignored
        {"g1a", 12, {0x00}, false},                                             // not a hex digit: 0
        {"7", 12, {}, true},                                                    // one character: left alone
        {"", 12, {}, true},
        {"0a1b", 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::array<uint8_t, 12> buffer;
        // The 0xee filler tells bytes the reader zeroed from bytes it never touched.
        buffer.fill(0xee);
        extenGlobalDefine::translatHexString(QString::fromLatin1(c.text), buffer.data(), c.length);
        if (c.untouched) {
            for (uint8_t b : buffer)
                EXPECT_EQ(b, 0xee);
        } else {
            // Aggregate initialisation zero-fills the unnamed tail of each expected array.
            // std::array equality compares all twelve bytes, so a short expectation also means
            // "zeros after".
            EXPECT_EQ(buffer, c.expected);
        }
    }
    // Another length: only that many bytes are written.
    std::array<uint8_t, 4> small{0xee, 0xee, 0xee, 0xee};
    // Here length is 3: "ffff" gives 0xff twice, the third byte is zero-filled, and the fourth
    // byte lies beyond length and keeps 0xee.
    extenGlobalDefine::translatHexString(QStringLiteral("ffff"), small.data(), 3);
    EXPECT_EQ(small, (std::array<uint8_t, 4>{0xff, 0xff, 0x00, 0xee}));

    const uint8_t bytes[] = {0x0a, 0xff, 0x00};
    // The reverse writes two lowercase digits per byte and keeps the leading zero, so 0x0a becomes
    // "0a". A null pointer gives a null QString.
    EXPECT_EQ(extenGlobalDefine::translatHexStringFromCharArray(bytes, 3), QStringLiteral("0aff00"));
    EXPECT_EQ(extenGlobalDefine::translatHexStringFromCharArray(bytes, 0), QStringLiteral(""));
    EXPECT_TRUE(extenGlobalDefine::translatHexStringFromCharArray(nullptr, 3).isNull());
}

// The ASCII writer copies the characters and pads with NULs up to the length, here "AIR" followed
// by five zeros. A one-character text writes nothing. The reader takes exactly the given number of
// characters.
TEST(WatchUtilities, AsciiConversions)
{
    std::array<char, 8> buffer;
    buffer.fill('x');
    extenGlobalDefine::translatASCIIString(QStringLiteral("AIR"), buffer.data(), 8);
    EXPECT_EQ(std::memcmp(buffer.data(), "AIR\0\0\0\0\0", 8), 0);
    buffer.fill('x');
    extenGlobalDefine::translatASCIIString(QStringLiteral("A"), buffer.data(), 8);
    EXPECT_EQ(buffer.front(), 'x') << "a single character is left alone, as by the hexadecimal reader";
    EXPECT_EQ(extenGlobalDefine::translatASCIIStringFromCharArray("AB\x41", 3), QStringLiteral("ABA"));
    EXPECT_TRUE(extenGlobalDefine::translatASCIIStringFromCharArray(nullptr, 3).isNull());
}

// The ID check wants exactly 24 hex digits: 23, 25 or a 'g' fails. The serial check accepts empty
// text and ASCII letters and digits up to 20, and rejects 21. The password check wants exactly six
// ASCII digits. Spaces, hyphens, CJK, full-width digits, and letters whose low byte looks like
// ASCII all fail every check.
TEST(WatchUtilities, IdentityChecksAreStrictAscii)
{
    const struct {
        QString text;
        bool id, sn, password;
    } cases[] = {
        {QStringLiteral("0a1B2c3D4e5F60718293a4b5"), true, false, false},
        {QStringLiteral("0a1b2c3d4e5f60718293a4b"), false, false, false},  // 23 characters
        {QStringLiteral("0a1b2c3d4e5f60718293a4b5c"), false, false, false}, // 25
        {QStringLiteral("0a1b2c3d4e5f60718293a4bg"), false, false, false},
        {QStringLiteral(""), false, true, false},
        {QStringLiteral("AB12cd34EF56gh78IJ90"), false, true, false},       // 20 letters and digits
        {QStringLiteral("AB12cd34EF56gh78IJ901"), false, false, false},     // 21
        {QStringLiteral("1001 1605"), false, false, false},
        {QStringLiteral("1001-1605"), false, false, false},
        {QStringLiteral("1001空气"), false, false, false},
        // U+0141 and U+0131: their low bytes read as "A" and "1"; they are not ASCII.
        {QStringLiteral("1001") + QChar(0x0141), false, false, false},
        {QStringLiteral("12345") + QChar(0x0131), false, false, false},
        {QStringLiteral("731925"), false, true, true},
        {QStringLiteral("73192"), false, true, false},
        {QStringLiteral("7319250"), false, true, false},
        {QStringLiteral("73192a"), false, true, false},
        {QStringLiteral("１２３４５６"), false, false, false},            // full-width digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(extenGlobalDefine::isVextoraPurifyDeviceIDstr(c.text), c.id);
        EXPECT_EQ(extenGlobalDefine::isVextoraPurifyDeviceSNstr(c.text), c.sn);
        EXPECT_EQ(extenGlobalDefine::isVextoraBluetoothPassword(c.text), c.password);
    }
    // A null QString fails the serial check even though the empty literal above passes it, so the
    // check tells null from empty.
    EXPECT_FALSE(extenGlobalDefine::isVextoraPurifyDeviceIDstr(QString()));
    EXPECT_FALSE(extenGlobalDefine::isVextoraPurifyDeviceSNstr(QString()));
    EXPECT_FALSE(extenGlobalDefine::isVextoraBluetoothPassword(QString()));
}

// The Bluetooth name is "AIR@" followed by at most the first 12 characters of the serial. A
// shorter serial is kept whole, and null in gives null out. The same-device guess compares the
// serial's first 12 characters with the name after the prefix. A lowercase "air@" still matches,
// and extra characters in the serial are ignored.
TEST(WatchUtilities, BluetoothNameColourAndDate)
{
    EXPECT_EQ(extenGlobalDefine::bleNameOfVXDeviceWithSN(QStringLiteral("1001160500012345")), QStringLiteral("AIR@100116050001"));
    EXPECT_EQ(extenGlobalDefine::bleNameOfVXDeviceWithSN(QStringLiteral("10011605")), QStringLiteral("AIR@10011605"));
    EXPECT_TRUE(extenGlobalDefine::bleNameOfVXDeviceWithSN(QString()).isNull());
    EXPECT_TRUE(extenGlobalDefine::guessIsSameDeviceAboutDeviceSN(QStringLiteral("100116050001ab"), QStringLiteral("air@100116050001")));
    EXPECT_FALSE(extenGlobalDefine::guessIsSameDeviceAboutDeviceSN(QStringLiteral("100116050002"), QStringLiteral("AIR@100116050001")));
    EXPECT_FALSE(extenGlobalDefine::guessIsSameDeviceAboutDeviceSN(QString(), QStringLiteral("AIR@100116050001")));

    // The text is read as 0xRRGGBB, so 0x72, 0x51, 0x35 give 114, 81, 53. An empty text gives
    // black.
    EXPECT_EQ(extenGlobalDefine::colorFromHexRGB(QStringLiteral("0x725135")), QColor(114, 81, 53));
    EXPECT_EQ(extenGlobalDefine::colorFromHexRGB(QStringLiteral("0x0098E1")), QColor(0, 152, 225));
    EXPECT_EQ(extenGlobalDefine::colorFromHexRGB(QString()), QColor(0, 0, 0));

    // An invalid QDateTime gives the dashed placeholder instead of a date. A valid one is written
    // as year/month/day with slashes.
    EXPECT_EQ(extenGlobalDefine::DateOfFormatYYYYMMdd(QDateTime()), QStringLiteral("----/--/--"));
    // The last days of December belong to their own calendar year.
    EXPECT_EQ(extenGlobalDefine::DateOfFormatYYYYMMdd(QDateTime(QDate(2024, 12, 30), QTime(12, 0), Qt::LocalTime)),
              QStringLiteral("2024/12/30"));
}
