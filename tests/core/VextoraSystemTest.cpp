/*
 * Table-driven checks of VextoraSystem's string validators, hex and ASCII byte converters, path
 * helpers and signed-line font size. The into-buffer hex and ASCII cases run the same table
 * against QNStringHelper too, so both are held to identical results. Each buffer is pre-filled
 * with 0xee, so a byte a call leaves alone stays visible in the comparison. The validator tables
 * pin the boundary lengths, non-ASCII look-alikes, and the difference between null and empty
 * QStrings.
 */
#include "core/QNStringHelper.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/Paths.h"

#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>

namespace {

// Builds a string from UTF-8 text repeated n times, so the full-width case has the right length of
// 24 characters while none of them is ASCII.
QString repeat(const char* s, int n)
{
    return QString::fromUtf8(s).repeated(n);
}

// Wraps raw bytes in a QByteArray so EXPECT_EQ compares whole buffers at once; the size is cast
// because QByteArray takes a qsizetype.
QByteArray bytes(const uint8_t* b, size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(b), static_cast<qsizetype>(n));
}

} // namespace

TEST(VextoraSystemChecks, DeviceIds)
{
    // The cases require exactly 24 characters, each 0-9, a-f or A-F, so 23 or 25 characters, a
    // space or a 'g' all fail; null and empty are both rejected.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("0123456789abcdefABCDEF01"), true},
        {QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa"), true},
        {QStringLiteral("0123456789abcdefABCDEF0"), false},   // 23
        {QStringLiteral("0123456789abcdefABCDEF012"), false}, // 25
        {QStringLiteral("0123456789abcdefABCDEF0g"), false},
        {QStringLiteral("0123456789abcdefABCDEF0 "), false},
        {repeat("ａ", 24), false}, // full-width letters
        {QString(), false},
        {QStringLiteral(""), false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VextoraSystem::isVextoraPurifyDeviceIDstr(text), expected) << text.toStdString();

    // Single-character check accepts either letter case, like the 24-character check above.
    for (const char* c : {"0", "9", "a", "f", "A", "F"})
        EXPECT_TRUE(VextoraSystem::isVextoraPurifyDeviceIDChar(QString::fromLatin1(c))) << c;
    // Anything that is not exactly one hex character is refused, including the empty string and
    // two valid characters together.
    for (const char* c : {"g", "G", " ", "", "ab", "-"})
        EXPECT_FALSE(VextoraSystem::isVextoraPurifyDeviceIDChar(QString::fromLatin1(c))) << c;
    EXPECT_FALSE(VextoraSystem::isVextoraPurifyDeviceIDChar(QString()));
}

TEST(VextoraSystemChecks, SerialNumbers)
{
    // The rules here are at most 20 ASCII letters or digits. The empty string passes but a null
    // QString fails, so the check tells isEmpty apart from isNull.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral(""), true},
        {QStringLiteral("AB12cd34EF56gh78IJ90"), true}, // 20
        {QStringLiteral("AB12cd34EF56gh78IJ90x"), false}, // 21
        {QStringLiteral("VX1001"), true},
        {QStringLiteral("VX 1001"), false},
        {QStringLiteral("VX-1001"), false},
        {QStringLiteral("VX中1001"), false},
        {QStringLiteral("VXé1001"), false},
        {QStringLiteral("VX１001"), false}, // full-width digit
        {QString(), false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VextoraSystem::isVextoraPurifyDeviceSNstr(text), expected) << text.toStdString();
}

TEST(VextoraSystemChecks, BluetoothPasswords)
{
    // Exactly six ASCII digits; the full-width and Arabic-Indic rows fail, so a test that accepts
    // any Unicode digit would break them.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("123456"), true},
        {QStringLiteral("000000"), true},
        {QStringLiteral("12345"), false},
        {QStringLiteral("1234567"), false},
        {QStringLiteral("12345a"), false},
        {QStringLiteral("12 456"), false},
        {QStringLiteral("１２３４５６"), false}, // full-width digits
        {QStringLiteral("١٢٣٤٥٦"), false},       // Arabic-Indic digits
        {QString(), false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VextoraSystem::isVextoraBluetoothPassword(text), expected) << text.toStdString();
}

TEST(VextoraSystemBytes, HexTextFromBytes)
{
    // Output is two lowercase digits per byte with leading zeros kept: 0x00 gives "00" and 0xAB
    // gives "ab".
    const uint8_t b[] = {0x00, 0xAB, 0x10, 0xff};
    EXPECT_EQ(VextoraSystem::translatHexStringFromCharArray(b, 2), QStringLiteral("00ab"));
    EXPECT_EQ(VextoraSystem::translatHexStringFromCharArray(b, 4), QStringLiteral("00ab10ff"));
    // Zero length gives an empty but non-null string, while a null pointer gives a null one, so
    // callers can tell missing input from empty input.
    const QString empty = VextoraSystem::translatHexStringFromCharArray(b, 0);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(VextoraSystem::translatHexStringFromCharArray(nullptr, 4).isNull());
}

TEST(VextoraSystemBytes, HexTextIntoBuffer)
{
    struct Case {
        QString text;
        uint32_t size;
        std::array<uint8_t, 4> expected; // the buffer starts as ee ee ee ee
    };
    // Traced: "0a1B2" with size 4 parses the pairs "0a" and "1B" into 0x0a 0x1b, then zeroes the
    // last two bytes. With at least two characters, every one of the size bytes is written and
    // zero-filled past the parsed pairs.
    const Case cases[] = {
        {QStringLiteral("0a1B2"), 4, {0x0a, 0x1b, 0x00, 0x00}}, // trailing odd character ignored
        {QStringLiteral("0a1B2"), 1, {0x0a, 0xee, 0xee, 0xee}}, // only size bytes are touched
        {QStringLiteral("0a"), 3, {0x0a, 0x00, 0x00, 0xee}},
        {QStringLiteral("a"), 4, {0xee, 0xee, 0xee, 0xee}},     // fewer than 2 characters: nothing
        {QString(), 4, {0xee, 0xee, 0xee, 0xee}},
        {QStringLiteral("0a1b"), 0, {0xee, 0xee, 0xee, 0xee}},
        {QStringLiteral("FFff0102"), 4, {0xff, 0xff, 0x01, 0x02}},
        {QStringLiteral("a1g2zz"), 4, {0xa1, 0x00, 0x00, 0x00}}, // "g2", "zz": no leading digit
        {QStringLiteral("2gzz"), 2, {0x02, 0x00, 0xee, 0xee}},   // "2g": its leading digit
        {QStringLiteral(" a0x"), 2, {0x0a, 0x00, 0xee, 0xee}},   // space skipped; "0x" alone is 0
    };
    for (const Case& c : cases) {
        // Refilled before each implementation so the second call cannot pass on bytes the first
        // one wrote.
        std::array<uint8_t, 4> buf;
        buf.fill(0xee);
        VextoraSystem::translatHexString(c.text, buf.data(), c.size);
        EXPECT_EQ(bytes(buf.data(), 4), bytes(c.expected.data(), 4)) << c.text.toStdString() << " size " << c.size;

        buf.fill(0xee);
        QNStringHelper::translatHexString(c.text, buf.data(), c.size);
        EXPECT_EQ(bytes(buf.data(), 4), bytes(c.expected.data(), 4)) << "QNStringHelper " << c.text.toStdString();
    }
    VextoraSystem::translatHexString(QStringLiteral("0a1b"), nullptr, 4); // no buffer: nothing, no crash
}

TEST(VextoraSystemBytes, HexRoundTrip)
{
    uint8_t id[12];
    // i * 23 + 5 runs from 5 to 258, and the uint8_t cast wraps the last one to 2, so the bytes
    // cover both low and high hex digits.
    for (int i = 0; i < 12; ++i)
        id[i] = static_cast<uint8_t>(i * 23 + 5);
    // Twelve bytes give 24 hex characters, which is exactly a valid device id; parsing the
    // uppercased text back shows the parser ignores letter case.
    const QString text = VextoraSystem::translatHexStringFromCharArray(id, 12);
    EXPECT_TRUE(VextoraSystem::isVextoraPurifyDeviceIDstr(text));
    uint8_t back[12];
    VextoraSystem::translatHexString(text.toUpper(), back, 12);
    EXPECT_EQ(bytes(back, 12), bytes(id, 12));
}

TEST(VextoraSystemBytes, AsciiBothWays)
{
    struct Case {
        QString text;
        uint32_t size;
        std::array<uint8_t, 4> expected; // the buffer starts as ee ee ee ee
    };
    // Characters are copied one byte each up to size and the rest is zero-padded. "中" yields only
    // its first UTF-8 byte because the count follows characters, not encoded length.
    const Case cases[] = {
        {QStringLiteral("AB"), 4, {'A', 'B', 0x00, 0x00}},
        {QStringLiteral("AB"), 1, {'A', 0xee, 0xee, 0xee}},
        {QStringLiteral("A"), 2, {'A', 0x00, 0xee, 0xee}},       // one character is copied too
        {QStringLiteral("ABCDEF"), 4, {'A', 'B', 'C', 'D'}},
        {QStringLiteral("中"), 4, {0xe4, 0x00, 0x00, 0x00}},      // one character: one UTF-8 byte
        {QStringLiteral(""), 4, {0xee, 0xee, 0xee, 0xee}},
        {QString(), 4, {0xee, 0xee, 0xee, 0xee}},
        {QStringLiteral("AB"), 0, {0xee, 0xee, 0xee, 0xee}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 4> buf;
        buf.fill(0xee);
        VextoraSystem::translatASCIIString(c.text, buf.data(), c.size);
        EXPECT_EQ(bytes(buf.data(), 4), bytes(c.expected.data(), 4)) << c.text.toStdString() << " size " << c.size;

        buf.fill(0xee);
        QNStringHelper::translatASCIIString(c.text, buf.data(), c.size);
        EXPECT_EQ(bytes(buf.data(), 4), bytes(c.expected.data(), 4)) << "QNStringHelper " << c.text.toStdString();
    }

    // The reverse direction maps each byte to the QChar of the same code: 0 stays a character and
    // 0xe9 becomes U+00E9.
    const char raw[] = {'V', 'X', 0, char(0xe9)};
    const QString s = VextoraSystem::translatASCIIStringFromCharArray(raw, 4);
    ASSERT_EQ(s.size(), 4); // one character per byte, zero bytes included
    EXPECT_EQ(s.left(2), QStringLiteral("VX"));
    EXPECT_EQ(s.at(2), QChar(0));
    EXPECT_EQ(s.at(3), QChar(0xe9));
    EXPECT_EQ(QNStringHelper::translatASCIIStringFromCharArray(raw, 4), s);
    EXPECT_TRUE(VextoraSystem::translatASCIIStringFromCharArray(nullptr, 4).isNull());
    const QString empty = VextoraSystem::translatASCIIStringFromCharArray(raw, 0);
    EXPECT_TRUE(empty.isEmpty() && !empty.isNull());
    // 'V' is 0x56 and 'X' is 0x58, giving "5658"; the char-array overload of QNStringHelper
    // matches the uint8_t one.
    EXPECT_EQ(QNStringHelper::translatHexStringFromCharArray(raw, 2), QStringLiteral("5658"));
}

TEST(VextoraSystemPaths, DocumentsAndCaches)
{
    // The documents path must equal the platform path and already exist as a directory.
    const QString docs = VextoraSystem::AppDocumentsPatch();
    EXPECT_EQ(docs, platform::Paths::documents());
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_EQ(VextoraSystem::AppDocumentsFilePatch(QStringLiteral("ProductList.plist")), docs + QStringLiteral("/ProductList.plist"));
    // A leading separator does not turn the name into an absolute path elsewhere.
    EXPECT_EQ(VextoraSystem::AppDocumentsFilePatch(QStringLiteral("/etc/x")), docs + QStringLiteral("/etc/x"));
    // An empty name gives back the directory itself, with no trailing separator.
    EXPECT_EQ(VextoraSystem::AppDocumentsFilePatch(QString()), docs);

    // Cache helpers follow the same rules: the platform directory, plus "/" and the name.
    const QString caches = VextoraSystem::AppCacheDirectoryPatch();
    EXPECT_EQ(caches, platform::Paths::caches());
    EXPECT_TRUE(QFileInfo(caches).isDir());
    EXPECT_EQ(VextoraSystem::AppCacheDirectoryFilePatch(QStringLiteral("a.png")), caches + QStringLiteral("/a.png"));
}

TEST(VextoraSystemMisc, SignedLineFontSizeIsAlways13)
{
    // An empty rectangle and a large one both give 13, so the size does not depend on the
    // rectangle.
    EXPECT_EQ(VextoraSystem::guessSignedLineFontSizeForRect(QRectF()), 13);
    EXPECT_EQ(VextoraSystem::guessSignedLineFontSizeForRect(QRectF(0, 0, 1000, 1000)), 13);
}
