/*
 * These tests check the shared VXProductsList's offline lookups. Serial numbers become type
 * numbers, type classes and Bluetooth names, and type numbers give prefixes, fan and air-volume
 * limits, and names. Product codes come from the bundled list or from a copy in Documents, and
 * that copy is read first. Every test goes through the same shared instance. The last test writes
 * that Documents file and deletes it again, so that the earlier expectations on the bundle stay
 * true.
 */
#include "DeviceModule/VXProductsList.h"

#include "DeviceModule/VXDevID.h"

#include "platform/foundation/Paths.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Each call returns the shared singleton, so all tests observe one instance and its state.
std::shared_ptr<VXProductsList> products()
{
    return VXProductsList::sharedVXProductsList();
}

} // namespace

// Only 12- and 16-character serials count as well formed here, and trailing spaces are dropped.
// The type comes from the first four characters. "1801…" and "abcd…" still parse, but to type 1
// with class 0. With leading spaces the type is also 1. The Bluetooth name is the class prefix
// plus the first 12 characters, so "  120112345678" yields "AIR@  1201123456". A rejected serial
// gives type 0 but still gets an AIR@ name.
TEST(VXProductsList, SerialNumberTable)
{
    struct Case {
        QString sn;
        bool wellFormed;
        int64_t type;
        int64_t kind;
        QString bleName;
    } cases[] = {
        {"120112345678", true, 1201, 1200, "FAS@120112345678"},
        {"120112345678  ", true, 1201, 1200, "FAS@120112345678"},
        {"  120112345678", true, 1, 0, "AIR@  1201123456"},
        {"1201123456789012", true, 1201, 1200, "FAS@120112345678"},
        {"12011234567890123456", false, 0, 0, "AIR@120112345678"},
        {"1801123456789012", true, 1, 0, "AIR@180112345678"},
        {"1201123456789", false, 0, 0, "AIR@120112345678"},
        {"10011234", false, 0, 0, "AIR@10011234"},
        {"100112345678", true, 1001, 1000, "AIR@100112345678"},
        {"100212345678", true, 1002, 1000, "AIR@100212345678"},
        {"100312345678", true, 1003, 1000, "AIR@100312345678"},
        {"110112345678", true, 1101, 1100, "AIR@110112345678"},
        {"abcd12345678", true, 1, 0, "AIR@abcd12345678"},
        {"", false, 0, 0, "AIR@"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(products()->isVextoraDeviceSNString(c.sn), c.wellFormed) << c.sn.toStdString();
        const int64_t type = products()->devicetypeRetrieveByDeviceSN(c.sn);
        EXPECT_EQ(type, c.type) << c.sn.toStdString();
        EXPECT_EQ(products()->deviceTypeClassOfTypeNumber(type), c.kind) << c.sn.toStdString();
        EXPECT_EQ(products()->bleNameOfVXDeviceWithSN(c.sn), c.bleName) << c.sn.toStdString();
    }
    // A null QString behaves differently from the empty row above: its Bluetooth name is null
    // rather than "AIR@".
    EXPECT_FALSE(products()->isVextoraDeviceSNString(QString()));
    EXPECT_EQ(products()->devicetypeRetrieveByDeviceSN(QString()), 0);
    EXPECT_TRUE(products()->bleNameOfVXDeviceWithSN(QString()).isNull());
}

// The type is read from the digits after the "@". Without digits, or without an "@", it is 0, and
// so is an identity with no serial or a null pointer. guessIsSameDevice compares the first 12
// serial characters with the part after the prefix, ignoring case; one differing digit, or a null
// on either side, gives false.
TEST(VXProductsList, BluetoothNamesAndIdentities)
{
    EXPECT_EQ(products()->devicetypeRetrieveByBLEName("FAS@120112345678"), 1201);
    EXPECT_EQ(products()->devicetypeRetrieveByBLEName("AIR@100212345678"), 1002);
    EXPECT_EQ(products()->devicetypeRetrieveByBLEName("AIR@"), 0);
    EXPECT_EQ(products()->devicetypeRetrieveByBLEName("AIR"), 0);
    EXPECT_EQ(products()->devicetypeRetrieveByBLEName(QString()), 0);

    auto id = std::make_shared<VXDevID>();
    EXPECT_EQ(products()->devicetypeRetrieveByDeviceID(id), 0);
    id->setDevSN("100312345678");
    EXPECT_EQ(products()->devicetypeRetrieveByDeviceID(id), 1003);
    EXPECT_EQ(products()->devicetypeRetrieveByDeviceID(nullptr), 0);

    EXPECT_TRUE(products()->guessIsSameDeviceAboutDeviceSN("120112345678abcd", "FAS@120112345678"));
    EXPECT_TRUE(products()->guessIsSameDeviceAboutDeviceSN("ab0112345678", "AIR@AB0112345678"));
    EXPECT_FALSE(products()->guessIsSameDeviceAboutDeviceSN("ab0112345679", "AIR@AB0112345678"));
    EXPECT_FALSE(products()->guessIsSameDeviceAboutDeviceSN(QString(), "AIR@AB0112345678"));
    EXPECT_FALSE(products()->guessIsSameDeviceAboutDeviceSN("ab0112345678", QString()));
}

TEST(VXProductsList, KindsPrefixesAndLimits)
{
    // Classes are the type rounded down to its hundred, from the base value up to xx98. xx99,
    // values below 1000 and negatives map to 0.
    const std::pair<int64_t, int64_t> kinds[] = {
        {1000, 1000}, {1001, 1000}, {1098, 1000}, {1099, 0}, {1100, 1100}, {1198, 1100}, {1199, 0},
        {1200, 1200}, {1298, 1200}, {1299, 0}, {1800, 1800}, {1898, 1800}, {1900, 1900}, {1998, 1900},
        {1999, 0}, {0, 0}, {1, 0}, {-1000, 0},
    };
    for (const auto& [type, kind] : kinds)
        EXPECT_EQ(products()->deviceTypeClassOfTypeNumber(type), kind) << type;

    // FAS@ belongs to the 1200 class, including 1200 itself. Everything else, even 0, gets AIR@.
    EXPECT_EQ(products()->prefixStringforTypeNum(1201), QStringLiteral("FAS@"));
    EXPECT_EQ(products()->prefixStringforTypeNum(1200), QStringLiteral("FAS@"));
    EXPECT_EQ(products()->prefixStringforTypeNum(1001), QStringLiteral("AIR@"));
    EXPECT_EQ(products()->prefixStringforTypeNum(0), QStringLiteral("AIR@"));
    EXPECT_EQ(products()->typeNumsThatHaveBLEModule(), (QList<int64_t>{1001, 1002, 1003, 1201, 1801}));

    // The 1200 class gets 150/480/320. Every other value tested, including 0, gets 120/1000/1000.
    struct Limits {
        int64_t type;
        int32_t fanLevel, highVolume, maxVolume;
    } limits[] = {
        {1201, 150, 480, 320}, {1250, 150, 480, 320}, {1200, 150, 480, 320},
        {1001, 120, 1000, 1000}, {1101, 120, 1000, 1000}, {0, 120, 1000, 1000},
    };
    for (const auto& l : limits) {
        EXPECT_EQ(products()->hightSpeedFanLevelDefineOfDevie(l.type), l.fanLevel) << l.type;
        EXPECT_EQ(products()->hightSpeedAirVolumeDefineOfDevie(l.type), l.highVolume) << l.type;
        EXPECT_EQ(products()->maxSpeedAirVolumeDefineOfDevie(l.type), l.maxVolume) << l.type;
    }
}

// Some types have their own name; the others take a generic name for their class. A class's base
// value and xx99 give "Unknown type". Short names go by class, but 1200 itself is unknown.
TEST(VXProductsList, NamesInEnglish)
{
    const std::pair<int64_t, const char*> names[] = {
        {1001, "Vextora Super Air Purifier"}, {1002, "Vextora Air Purifier"}, {1003, "Vextora Air Purifier"},
        {1050, "Vextora Air Purifier"}, {1000, "Unknown type"}, {1099, "Unknown type"},
        {1101, "Vextora Humidifier"}, {1150, "Vextora Air Humidifier"},
        {1201, "Vextora Fresh-Air System QVN260"}, {1202, "Vextora Fresh-Air System"},
        {1801, "Vextora Dust Detector Ryn"}, {1802, "Vextora Dust Detector"},
        {1901, "Vextora Robot Arm Q"}, {1998, "Vextora Robot Arm"}, {0, "Unknown type"},
    };
    for (const auto& [type, name] : names)
        EXPECT_EQ(products()->typeStringforTypeNum(type), QString::fromUtf8(name)) << type;

    const std::pair<int64_t, const char*> shortNames[] = {
        {1001, "Air purifier"}, {1101, "Air humidifier"}, {1201, "Fresh-air system"},
        {1801, "Dust detector"}, {1901, "Robot arm"}, {1200, "Unknown type"}, {5, "Unknown type"},
    };
    for (const auto& [type, name] : shortNames)
        EXPECT_EQ(products()->shortTypeStringforTypeNum(type), QString::fromUtf8(name)) << type;
    EXPECT_FALSE(products()->VextoraCompany().isEmpty());
}

// Bundle rows are keyed by type string, and SNPrefix equals the key. A miss differs by method:
// productCodeforTypeNum and productCodeForSNString answer "Unknown type", while
// productCodeforTypeNumString answers null.
TEST(VXProductsList, BundleProductList)
{
    const QVariantMap list = products()->productsListDictFromPlist();
    for (const char* type : {"1001", "1002", "1003", "1101", "1201"}) {
        const QVariantMap row = list.value(type).toMap();
        EXPECT_FALSE(row.value("ProductCode").toString().isEmpty()) << type;
        EXPECT_EQ(row.value("SNPrefix").toString(), QString::fromLatin1(type));
    }
    EXPECT_EQ(products()->productCodeforTypeNum(1201), QStringLiteral("QVN260"));
    EXPECT_EQ(products()->productCodeforTypeNum(1001), QStringLiteral("RLMT320"));
    EXPECT_EQ(products()->productCodeforTypeNum(1999), QStringLiteral("Unknown type"));
    EXPECT_TRUE(products()->productCodeforTypeNumString("1999").isNull());
    EXPECT_EQ(products()->productCodeForSNString("100212345678"), QStringLiteral("RLMT320C"));
    EXPECT_EQ(products()->productCodeForSNString("1002"), QStringLiteral("Unknown type"));
    EXPECT_EQ(products()->productCodeForSNString(QString()), QStringLiteral("Unknown type"));
}

// The Documents copy removed first, so leftovers from another test cannot skew the result.
TEST(VXProductsList, DocumentsCopyIsReadFirstAndBadFilesFallBack)
{
    const QString documents = platform::Paths::documents() + QStringLiteral("/VXProductsList.plist");
    QFile::remove(documents);
    {
        QFile f(documents);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                "<key>1201</key><dict><key>ProductCode</key><string>LOCAL260</string>"
                "<key>SNPrefix</key><string>1201</string></dict>"
                "<key>1002</key><string>not a row</string></dict></plist>");
    }
    // A Documents copy that parses replaces the bundle as a whole. Its non-dictionary row for 1002
    // gives "Unknown type" instead of falling back to the bundle's RLMT320C.
    EXPECT_EQ(products()->productCodeforTypeNum(1201), QStringLiteral("LOCAL260"));
    EXPECT_EQ(products()->productCodeforTypeNum(1002), QStringLiteral("Unknown type")) << "a malformed row is no row";

    // Text, binary and empty files each fail to parse, and lookups then use the bundle. Truncate
    // makes each junk value the file's whole content.
    for (const QByteArray& junk : {QByteArray("not a plist at all"), QByteArray("\x00\x01\x02", 3), QByteArray()}) {
        QFile f(documents);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(junk);
        f.close();
        EXPECT_EQ(products()->productCodeforTypeNum(1201), QStringLiteral("QVN260")) << "falls back to the bundle";
    }
    // Removed again so later tests read only the bundle.
    QFile::remove(documents);
}
