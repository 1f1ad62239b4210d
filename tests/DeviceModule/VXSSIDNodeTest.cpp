/*
 * Tests how Wi-Fi entries convert between their wire records and VXSSIDNode. It covers name
 * decoding (UTF-8 or GB18030, with some names refused), the channel and security fields, list
 * parsing with duplicate folding, the state record, and the 156-byte credentials record sent back
 * with a password. The helpers below apply fromBytes, the swap to host order and the decode in
 * that order, as the link does. The expectations fix the wire layout: 32 name bytes, two
 * big-endian 16-bit fields, and for credentials 120 password bytes after them.
 */
#include "DeviceModule/VXSSIDNode.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Lets test vectors be written as hex text instead of escaped byte literals.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A list entry as the device sends it (wire order).
QByteArray wireEntry(const QByteArray& name, uint16_t channel, uint16_t security)
{
    // Layout is 32 zero-padded name bytes, then channel and security as big-endian 16-bit values.
    // Channel 11 gives bytes 32..33 = 00 0B. A name longer than 32 bytes is cut to 32 and has no
    // terminator.
    QByteArray b(36, '\0');
    b.replace(0, qMin<qsizetype>(name.size(), 32), name.left(32));
    b[32] = char(channel >> 8);
    b[33] = char(channel & 0xFF);
    b[34] = char(security >> 8);
    b[35] = char(security & 0xFF);
    return b;
}

// A list entry decoded the way the link does it: read, swap to host order, decode.
std::shared_ptr<VXSSIDNode> decodeEntry(const QByteArray& wire)
{
    // If the buffer cannot be read as a record, nullptr is returned before any swap or decode. The
    // swap must run before the decode, because the two numeric fields arrive big-endian.
    auto entry = _ssidnode::fromBytes(reinterpret_cast<const uint8_t*>(wire.constData()), size_t(wire.size()));
    if (!entry)
        return nullptr;
    SwapSSIDNode(&*entry);
    return VXSSIDNode::UnSerialString2SSIDNOde(&*entry);
}

// Parses back-to-back 36-byte records; the list test shows that a trailing partial record is
// dropped.
QList<std::shared_ptr<VXSSIDNode>> listOf(const QByteArray& stream)
{
    return VXSSIDNode::wifiListFromStream(reinterpret_cast<const uint8_t*>(stream.constData()), size_t(stream.size()));
}

// Sixteen CJK characters in GB18030: 32 bytes, not valid UTF-8, no terminator.
const QByteArray kGbName32 = hex("C7E0BACCBFD5C6F8BEBBBBAFC6F7BFCDCCFCCED4CAD2CAE9B7BFB3F8B7BFD1F4");
// Expected decoding of kGbName32. The list-entry test also uses it to check that the channel bytes
// right after a full 32-byte name are not read as part of the name.
const QString kGbText = QStringLiteral("青禾空气净化器客厅卧室书房厨房阳");

// Exposes the 32 name bytes stored in the node, to check they survive decoding unchanged rather
// than being re-encoded.
QByteArray rawBytes(const VXSSIDNode& node)
{
    return QByteArray(reinterpret_cast<const char*>(node.ssidcharacter().data()), 32);
}

} // namespace

// Each name goes into an entry with channel 6 and security 0x3300. Valid UTF-8 and GB18030 bytes
// are decoded, and decoding stops at the first zero byte. The names "nil", empty and
// "<invalid:..." are refused, as are undecodable bytes, including a GB18030 lead byte at the end
// with no trail byte.
TEST(VXSSIDNode, NameDecodingTable)
{
    struct Case {
        const char* label;
        QByteArray nameBytes;
        bool kept;
        QString text;
    } cases[] = {
        {"ASCII", "Home", true, QStringLiteral("Home")},
        {"UTF-8 Chinese", QStringLiteral("家的网络").toUtf8(), true, QStringLiteral("家的网络")},
        {"GB18030 Chinese", hex("BCD2B5C4CDF8C2E7"), true, QStringLiteral("家的网络")},
        {"32 bytes without terminator", QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), true,
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")},
        {"GB18030 filling all 32 bytes", kGbName32, true, kGbText},
        {"bytes after the terminator ignored", QByteArray("Cafe\0junk", 9), true, QStringLiteral("Cafe")},
        {"nil", "nil", false, {}},
        {"empty", QByteArray(), false, {}},
        {"invalid marker", "<invalid:abc>", false, {}},
        {"neither UTF-8 nor GB18030", hex("80FF"), false, {}},
        {"GB18030 lead byte without trail", hex("41C7"), false, {}},
    };
    for (const auto& c : cases) {
        auto node = decodeEntry(wireEntry(c.nameBytes, 6, 0x3300));
        // A refused name yields no node at all, so the loop moves on before dereferencing.
        if (!c.kept) {
            EXPECT_FALSE(node) << c.label;
            continue;
        }
        ASSERT_TRUE(node) << c.label;
        EXPECT_EQ(node->ssidName(), c.text) << c.label;
    }
}

TEST(VXSSIDNode, ListEntryFieldsAndRawBytesKept)
{
    // Channel 0x000B reads as 11 and security as 4; a full 32-byte GB18030 name sits right before
    // these fields.
    auto node = decodeEntry(wireEntry(kGbName32, 0x000B, 4));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->ssidName(), kGbText) << "the channel and security bytes are not part of the name";
    EXPECT_EQ(node->channel(), 11);
    EXPECT_EQ(node->securityValue(), 4);
    // Any nonzero security value counts as enabled; the open "Guest" entry below checks the zero
    // case.
    EXPECT_TRUE(node->bSecurityEnabled());
    // Entries from the list get fixed state 1, connectable 1 and signal 99; none of these come
    // from the wire record.
    EXPECT_EQ(node->wifiState(), 1);
    EXPECT_EQ(node->internetConnectable(), 1);
    EXPECT_EQ(node->wlanSignalQuality(), 99u);
    EXPECT_EQ(rawBytes(*node), kGbName32);

    // Sent back exactly as received: not re-encoded as UTF-8.
    _ssidnode back = node->SerialSSID2String();
    // The stored raw bytes are sent back as they are, so a GB18030 name reaches the device
    // unchanged.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back.ssid), 32), kGbName32);
    EXPECT_EQ(back.channel, 11);
    EXPECT_EQ(back.security, 4);

    auto open = decodeEntry(wireEntry("Guest", 1, 0));
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->bSecurityEnabled());
    EXPECT_EQ(open->securityValue(), 0);

    // High channel and security values are read unsigned.
    auto high = decodeEntry(wireEntry("X", 0xFFFE, 0x8000));
    ASSERT_TRUE(high);
    EXPECT_EQ(high->channel(), 0xFFFE);
    EXPECT_EQ(high->securityValue(), 0x8000);

    // A null record pointer yields a null node instead of a crash.
    EXPECT_FALSE(VXSSIDNode::UnSerialString2SSIDNOde(nullptr));
}

// Serialising keeps only the low 16 bits: 0x12345 becomes 0x2345, and -1 becomes 0xFFFF.
TEST(VXSSIDNode, SerialCutsNumbersToSixteenBits)
{
    VXSSIDNode node;
    node.setChannel(0x12345);
    node.setSecurityValue(-1);
    _ssidnode entry = node.SerialSSID2String();
    EXPECT_EQ(entry.channel, 0x2345);
    EXPECT_EQ(entry.security, 0xFFFF);
}

// Names are compared ignoring case, and the first entry of a duplicate group is kept along with
// its security. Security 3 and 4 count as one kind, but open (0) and secured entries stay separate
// even with the same name. Refused names are skipped without ending the list, and only whole
// 36-byte records are read: 80 bytes give two records.
TEST(VXSSIDNode, ListDuplicatesAndPartialRecords)
{
    struct Case {
        const char* label;
        QByteArray stream;
        QStringList names;
        QList<int> security;
    } cases[] = {
        {"3 then 4 count as one kind", wireEntry("Home", 1, 3) + wireEntry("HOME", 6, 4), {"Home"}, {3}},
        {"4 then 3 count as one kind", wireEntry("Home", 1, 4) + wireEntry("home", 6, 3), {"Home"}, {4}},
        {"open and secured differ", wireEntry("Home", 1, 0) + wireEntry("Home", 1, 3), {"Home", "Home"}, {0, 3}},
        {"same name and security", wireEntry("Cafe", 1, 2) + wireEntry("CAFE", 9, 2), {"Cafe"}, {2}},
        {"refused entries left out",
         wireEntry("nil", 1, 0) + wireEntry("", 1, 0) + wireEntry("<invalid:x", 1, 0) + wireEntry("Ok", 1, 0), {"Ok"}, {0}},
        {"80 bytes: two records and 8 ignored", wireEntry("A", 1, 0) + wireEntry("B", 1, 0) + QByteArray("CCCCCCCC"),
         {"A", "B"}, {0, 0}},
        {"35 bytes: nothing", wireEntry("A", 1, 0).left(35), {}, {}},
        {"empty stream", QByteArray(), {}, {}},
    };
    for (const auto& c : cases) {
        const auto list = listOf(c.stream);
        QStringList names;
        QList<int> security;
        // Also checks that every parsed entry carries the fixed state, connectable and signal
        // values.
        for (const auto& n : list) {
            names << n->ssidName();
            security << n->securityValue();
            EXPECT_EQ(n->wifiState(), 1);
            EXPECT_EQ(n->internetConnectable(), 1);
            EXPECT_EQ(n->wlanSignalQuality(), 99u);
        }
        EXPECT_EQ(names, c.names) << c.label;
        EXPECT_EQ(security, c.security) << c.label;
    }
    // A null stream gives an empty list even when a nonzero length is passed.
    EXPECT_TRUE(VXSSIDNode::wifiListFromStream(nullptr, 72).isEmpty());
}

TEST(VXSSIDNode, WifiStateRecord)
{
    // State record: two big-endian 16-bit values (connectable 1, then state 2) followed by 32 name
    // bytes, for 36 bytes in all.
    QByteArray wire(36, '\0');
    wire.replace(0, 4, hex("00010002"));
    wire.replace(4, 8, hex("BCD2B5C4CDF8C2E7"));
    auto state = _nwmodulestate::fromBytes(reinterpret_cast<const uint8_t*>(wire.constData()), 36);
    ASSERT_TRUE(state);
    SwapWifiStateInfo(&*state);
    auto node = VXSSIDNode::nodeWithWifiState(*state);
    EXPECT_EQ(node->ssidName(), QStringLiteral("家的网络"));
    EXPECT_EQ(node->internetConnectable(), 1);
    EXPECT_EQ(node->wifiState(), 2);
    EXPECT_EQ(node->wlanSignalQuality(), 99u);
    EXPECT_FALSE(node->bSecurityEnabled());
    EXPECT_EQ(node->securityValue(), 0);
    EXPECT_EQ(node->channel(), 0);
    // This path keeps no raw name bytes and sets channel and security to zero.
    EXPECT_EQ(rawBytes(*node), QByteArray(32, '\0'));

    // Names are not refused here; undecodable bytes leave no name.
    _nwmodulestate nil;
    std::memcpy(nil.ssid, "nil", 3);
    EXPECT_EQ(VXSSIDNode::nodeWithWifiState(nil)->ssidName(), QStringLiteral("nil"));
    _nwmodulestate bad;
    bad.ssid[0] = 0x80;
    EXPECT_TRUE(VXSSIDNode::nodeWithWifiState(bad)->ssidName().isNull());
    EXPECT_TRUE(VXSSIDNode::nodeWithWifiState(_nwmodulestate{})->ssidName().isEmpty());
}

// The 156-byte credentials record in wire order, byte for byte.
TEST(VXSSIDNode, GoldenCredentialsRecords)
{
    // Builds the record, swaps it to wire order, then serialises it. The swap returns the pointer
    // it was given, which the check below relies on.
    auto sendBytes = [](const VXSSIDNode& node, const QString& password) {
        _ssidsettingInfo info = node.ssidSettingInfoWithPassword(password);
        EXPECT_EQ(SwapSSIDSettingInfo(&info), &info);
        return info.toBytes();
    };

    {
        // 64 CJK characters take 3 UTF-8 bytes each, so the 120-byte field holds exactly 40. The
        // record is 32 name + 2 channel + 2 security + 120 password = 156 bytes.
        SCOPED_TRACE("GB18030 name of 16 CJK characters, 64 CJK characters of password");
        auto node = decodeEntry(wireEntry(kGbName32, 6, 4));
        ASSERT_TRUE(node);
        QString password;
        for (int i = 0; i < 64; ++i)
            password += QChar(0x4E00 + i);
        const QByteArray record = sendBytes(*node, password);
        ASSERT_EQ(record.size(), 156);
        EXPECT_EQ(record.left(32), kGbName32);
        // Channel 6 and security 4 as big-endian 16-bit values.
        EXPECT_EQ(record.mid(32, 4), hex("00060004"));
        EXPECT_EQ(record.mid(36), password.left(40).toUtf8()) << "120 bytes are exactly 40 characters";
    }
    {
        // Exactly 120 single-byte characters fill the field, with no room or need for a
        // terminator.
        SCOPED_TRACE("open network, 120-byte ASCII password fills the field without terminator");
        auto node = decodeEntry(wireEntry("Guest", 11, 0));
        ASSERT_TRUE(node);
        const QString password(120, QLatin1Char('p'));
        const QByteArray record = sendBytes(*node, password);
        ASSERT_EQ(record.size(), 156);
        EXPECT_EQ(record.left(36), wireEntry("Guest", 11, 0));
        EXPECT_EQ(record.mid(36), QByteArray(120, 'p'));
    }
    {
        SCOPED_TRACE("130 ASCII characters are cut to the first 120");
        auto node = decodeEntry(wireEntry("Guest", 11, 0));
        QString password;
        for (int i = 0; i < 130; ++i)
            password += QChar('a' + i % 26);
        EXPECT_EQ(sendBytes(*node, password).mid(36), password.left(120).toLatin1());
    }
    {
        // One ASCII byte plus 39 × 3 bytes = 118. The 40th character would need bytes 118..120,
        // which is 121 in all, so it is dropped whole and two zero bytes remain.
        SCOPED_TRACE("a character that would straddle byte 120 is left out whole");
        auto node = decodeEntry(wireEntry(QStringLiteral("家").toUtf8(), 1, 3));
        const QString password = QStringLiteral("a") + QString(64, QChar(0x7F51)); // 1 + 3 x 64 bytes
        const QByteArray field = sendBytes(*node, password).mid(36);
        const QByteArray expected = password.left(1 + 39).toUtf8(); // 118 bytes
        ASSERT_EQ(expected.size(), 118);
        EXPECT_EQ(field.left(118), expected);
        EXPECT_EQ(field.mid(118), QByteArray(2, '\0'));
        EXPECT_EQ(QString::fromUtf8(field.left(118)), password.left(40));
    }
    {
        // 118 bytes plus a 4-byte character would be 122 bytes, so the emoji is left out and the
        // last two bytes stay zero.
        SCOPED_TRACE("a four-byte character (emoji) at the boundary");
        auto node = decodeEntry(wireEntry("x", 1, 3));
        const QString password = QString(118, QLatin1Char('b')) + QString::fromUcs4(U"\U0001F600");
        const QByteArray field = sendBytes(*node, password).mid(36);
        EXPECT_EQ(field, QByteArray(118, 'b') + QByteArray(2, '\0'));
    }
    {
        // 6 password bytes plus 114 zero bytes fill the 120-byte field.
        SCOPED_TRACE("a short password is zero-filled");
        auto node = decodeEntry(wireEntry("x", 1, 3));
        EXPECT_EQ(sendBytes(*node, QStringLiteral("secret")).mid(36), QByteArray("secret") + QByteArray(114, '\0'));
    }
}

// No swap is applied here, so this only checks that serialising and parsing are byte-for-byte
// inverses.
TEST(VXSSIDNode, CredentialsRecordRoundTripsThroughBytes)
{
    auto node = decodeEntry(wireEntry("Home", 36, 3));
    ASSERT_TRUE(node);
    _ssidsettingInfo info = node->ssidSettingInfoWithPassword(QStringLiteral("pw"));
    const QByteArray bytes = info.toBytes();
    auto back = _ssidsettingInfo::fromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toBytes(), bytes);
    // One byte short of the 156-byte record must fail to parse.
    EXPECT_FALSE(_ssidsettingInfo::fromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), 155));
}
