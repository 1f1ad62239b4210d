// Keyed archives of the device identity and the module version records: round trips, keys
// that are missing, and classes that are refused.

#include "DeviceModule/VXCleanerHardwareParameters.h"
#include "DeviceModule/VXDevID.h"

#include "platform/foundation/KeyedArchive.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// Writes an archive under a chosen class name with only the keys a test gives it, the way an
// older or foreign writer would.
class PartialRecord : public platform::Codable {
public:
    // The class name and hierarchy are written as given, so a test can pose as VXDevID or as a
    // class the reader must refuse.
    PartialRecord(QString name, QStringList hierarchy, std::function<void(KeyedArchiver&)> encode)
        : m_name(std::move(name)), m_hierarchy(std::move(hierarchy)), m_encode(std::move(encode))
    {
    }
    QString className() const override { return m_name; }
    QStringList classHierarchy() const override { return m_hierarchy; }
    void encodeWithCoder(KeyedArchiver& coder) const override { m_encode(coder); }
    // Only used to write archives; reading into it always fails.
    bool initWithCoder(KeyedUnarchiver&) override { return false; }

private:
    QString m_name;
    QStringList m_hierarchy;
    std::function<void(KeyedArchiver&)> m_encode;
};

// Archives record, checks the data is not empty and reads it back as T, allowing only the class
// names in allowed. A failed read fails the test with the reader's error text and returns null.
template <typename T>
std::shared_ptr<T> roundTrip(const platform::Codable& record, const QStringList& allowed)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(&record);
    EXPECT_FALSE(data.isEmpty());
    QString error;
    auto decoded = KeyedUnarchiver::unarchive<T>(data, allowed, &error);
    EXPECT_TRUE(decoded) << error.toStdString();
    return decoded;
}

// Allowed-class lists for the reader, which refuses an archive whose class is not in the list it
// is given.
const QStringList kDevID{QStringLiteral("VXDevID")};
const QStringList kHardware{QStringLiteral("VXCleanerHardwareParameters")};

} // namespace

// A new identity comes back with the same defaults as a newly made one. The tag 20003 is dropped
// because it is not written.
TEST(VXDevIDArchive, NewIdentityRoundTrip)
{
    VXDevID fresh;
    fresh.setTag(20003);
    auto back = roundTrip<VXDevID>(fresh, kDevID);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->devID().isNull());
    EXPECT_TRUE(back->devSN().isNull());
    EXPECT_EQ(back->AQILineType(), 1);
    EXPECT_EQ(back->AQIListType(), 0);
    EXPECT_EQ(back->blePassword(), QStringLiteral("731925"));
    EXPECT_FALSE(back->isDefaultSelected());
    EXPECT_EQ(back->tag(), 0) << "the tag is not archived";
}

// No type number is set here; the 1201 after the round trip comes from the serial 120112345678,
// either carried in the archive or derived again.
TEST(VXDevIDArchive, EveryFieldRoundTrip)
{
    VXDevID id;
    id.setDevID(QStringLiteral("0123456789abcdef01234567"));
    id.setDevSN(QStringLiteral("120112345678"));
    id.setDevBleUUID(QStringLiteral("6F1A2B3C-0000-4000-8000-00000000ABCD"));
    id.setDevBleName(QStringLiteral("FAS@120112345678"));
    id.setDevName(QStringLiteral("卧室新风"));
    id.setIsDefaultSelected(true);
    id.setAQIListType(2);
    id.setAQILineType(3);
    id.setBlePassword(QStringLiteral("123456"));
    auto back = roundTrip<VXDevID>(id, kDevID);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->devID(), id.devID());
    EXPECT_EQ(back->devSN(), id.devSN());
    EXPECT_EQ(back->devBleUUID(), id.devBleUUID());
    EXPECT_EQ(back->devBleName(), id.devBleName());
    EXPECT_EQ(back->devName(), id.devName());
    EXPECT_TRUE(back->isDefaultSelected());
    EXPECT_EQ(back->AQIListType(), 2);
    EXPECT_EQ(back->AQILineType(), 3);
    EXPECT_EQ(back->blePassword(), QStringLiteral("123456"));
    EXPECT_EQ(back->typeNum(), 1201);
}

TEST(VXDevIDArchive, CachedTypeNumberIsRestoredAsIs)
{
    // The archive carries the cached number; it wins over what the serial would give.
    PartialRecord old(QStringLiteral("VXDevID"), {QStringLiteral("VXDevID"), QStringLiteral("NSObject")}, [](KeyedArchiver& c) {
        c.encodeString(QStringLiteral("120112345678"), QStringLiteral("devSN"));
        c.encodeInt64(1002, QStringLiteral("devTypeNum"));
    });
    auto back = roundTrip<VXDevID>(old, kDevID);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->typeNum(), 1002);
}

// Keys that are left out read as null text, 0 or false, not as the defaults a new VXDevID has. A
// stored type number of 0 counts as not cached, so the serial 100112345678 gives 1001 again.
TEST(VXDevIDArchive, MissingKeysReadAsNothingNotAsDefaults)
{
    PartialRecord old(QStringLiteral("VXDevID"), {QStringLiteral("VXDevID"), QStringLiteral("NSObject")}, [](KeyedArchiver& c) {
        c.encodeString(QStringLiteral("0123456789abcdef01234567"), QStringLiteral("devID"));
        c.encodeString(QStringLiteral("100112345678"), QStringLiteral("devSN"));
        c.encodeInt64(0, QStringLiteral("devTypeNum"));
        c.encodeInt32(1, QStringLiteral("aqiListType"));
    });
    auto back = roundTrip<VXDevID>(old, kDevID);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->devID(), QStringLiteral("0123456789abcdef01234567"));
    EXPECT_EQ(back->AQIListType(), 1);
    EXPECT_EQ(back->AQILineType(), 0) << "no \"aqiLineType\": 0, not the default 1";
    EXPECT_TRUE(back->blePassword().isNull()) << "no \"blePassword\": none, not the default password";
    EXPECT_TRUE(back->devBleName().isNull());
    EXPECT_FALSE(back->isDefaultSelected());
    EXPECT_EQ(back->typeNum(), 1001) << "a 0 in the archive is derived again";
}

// Four ways unarchiving returns null: the class is not in the allowed list, the archived class
// name is another one, a key holds a number where text belongs, and the data is cut in half.
TEST(VXDevIDArchive, RefusedClassesAndBadValues)
{
    VXDevID id;
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(&id);
    EXPECT_FALSE(KeyedUnarchiver::unarchive<VXDevID>(data, {QStringLiteral("CityWoeID")}));

    PartialRecord foreign(QStringLiteral("VXSomethingElse"), {QStringLiteral("VXSomethingElse"), QStringLiteral("NSObject")},
                          [](KeyedArchiver& c) { c.encodeString(QStringLiteral("x"), QStringLiteral("devID")); });
    EXPECT_FALSE(KeyedUnarchiver::unarchive<VXDevID>(KeyedArchiver::archivedDataWithRootObject(&foreign), kDevID));

    PartialRecord wrongKind(QStringLiteral("VXDevID"), {QStringLiteral("VXDevID"), QStringLiteral("NSObject")},
                            [](KeyedArchiver& c) { c.encodeInt32(5, QStringLiteral("devID")); });
    EXPECT_FALSE(KeyedUnarchiver::unarchive<VXDevID>(KeyedArchiver::archivedDataWithRootObject(&wrongKind), kDevID))
        << "a number where the device id text belongs refuses the archive";

    EXPECT_FALSE(KeyedUnarchiver::unarchive<VXDevID>(data.left(data.size() / 2), kDevID));
}

// The versions are 16-bit signed, so -32768 and 32767 test both ends. The model number 7 is not
// written and reads back as 0.
TEST(VXCleanerHardwareParametersArchive, RoundTripAndModelNumber)
{
    VXCleanerHardwareParameters p;
    p.setProductModelNo(7);
    p.setC1HwVer(1);
    p.setC1FwVer(-2);
    p.setC1BLVer(3);
    p.setC1ProtocolVer(4);
    p.setC1ManfcConfigVer(5);
    p.setC2HwVer(6);
    p.setC2FwVer(7);
    p.setC2BLVer(8);
    p.setC2ProtocolVer(9);
    p.setN9331HwVer(10);
    p.setN9331FwVer(-32768);
    p.setN9331BLVer(32767);
    p.setN9331ProtocolVer(13);
    p.setN9331ManfcConfigVer(14);
    p.setFilter3ID(QStringLiteral("0011223344556677"));
    auto back = roundTrip<VXCleanerHardwareParameters>(p, kHardware);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ProductModelNo(), 0) << "the model number is not archived";
    EXPECT_EQ(back->C1HwVer(), 1);
    EXPECT_EQ(back->C1FwVer(), -2);
    EXPECT_EQ(back->C1BLVer(), 3);
    EXPECT_EQ(back->C1ProtocolVer(), 4);
    EXPECT_EQ(back->C1ManfcConfigVer(), 5);
    EXPECT_EQ(back->C2HwVer(), 6);
    EXPECT_EQ(back->C2FwVer(), 7);
    EXPECT_EQ(back->C2BLVer(), 8);
    EXPECT_EQ(back->C2ProtocolVer(), 9);
    EXPECT_EQ(back->N9331HwVer(), 10);
    EXPECT_EQ(back->N9331FwVer(), -32768);
    EXPECT_EQ(back->N9331BLVer(), 32767);
    EXPECT_EQ(back->N9331ProtocolVer(), 13);
    EXPECT_EQ(back->N9331ManfcConfigVer(), 14);
    EXPECT_EQ(back->Filter3ID(), QStringLiteral("0011223344556677"));
}

// With no third filter id the key is left out of the data entirely, and reading the data back
// gives a null id.
TEST(VXCleanerHardwareParametersArchive, NoThirdFilterNoKey)
{
    VXCleanerHardwareParameters p;
    p.setC1FwVer(3);
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(&p);
    // This relies on key names appearing as bytes in the archive data.
    EXPECT_FALSE(data.contains("CleanerHwVerFilter3ID"));
    EXPECT_TRUE(data.contains("CleanerHwVerC1FwVer"));
    auto back = KeyedUnarchiver::unarchive<VXCleanerHardwareParameters>(data, kHardware);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Filter3ID().isNull());
}

TEST(VXCleanerHardwareParametersArchive, ValuesAreCutToSixteenBitsAndMissingKeysAreZero)
{
    // Stored ints are cut to int16: 70000 becomes 70000 - 65536 = 4464. The key
    // CleanerHwVerC3FwVer fills N9331FwVer, and keys not written, such as C2FwVer, read as 0.
    PartialRecord wide(QStringLiteral("VXCleanerHardwareParameters"),
                       {QStringLiteral("VXCleanerHardwareParameters"), QStringLiteral("NSObject")}, [](KeyedArchiver& c) {
                           c.encodeInt32(70000, QStringLiteral("CleanerHwVerC1HwVer"));
                           c.encodeInt32(-1, QStringLiteral("CleanerHwVerC3FwVer"));
                       });
    auto back = roundTrip<VXCleanerHardwareParameters>(wide, kHardware);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->C1HwVer(), int16_t(70000));
    EXPECT_EQ(back->N9331FwVer(), -1);
    EXPECT_EQ(back->C2FwVer(), 0);
    EXPECT_TRUE(back->Filter3ID().isNull());
}

TEST(VXVentilationHardwareParameterArchive, BaseFieldsAndFirmwareIds)
{
    // The ventilation record adds the C1, C2 and 9331 firmware ids to the purifier's fields. A
    // purifier record asked for as a ventilation record, with only the ventilation class allowed,
    // is refused.
    VXVentilationHardwareParameter p;
    p.setC1FwVer(21);
    p.setC2ProtocolVer(22);
    p.setN9331ManfcConfigVer(23);
    p.setC1FwID(-5);
    p.setC2FwID(6);
    p.setN9331FwID(7);
    // Accepted where the purifier's record is, being a kind of it.
    auto back = roundTrip<VXVentilationHardwareParameter>(p, kHardware);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->C1FwVer(), 21);
    EXPECT_EQ(back->C2ProtocolVer(), 22);
    EXPECT_EQ(back->N9331ManfcConfigVer(), 23);
    EXPECT_EQ(back->C1FwID(), -5);
    EXPECT_EQ(back->C2FwID(), 6);
    EXPECT_EQ(back->N9331FwID(), 7);

    VXCleanerHardwareParameters base;
    EXPECT_FALSE(KeyedUnarchiver::unarchive<VXVentilationHardwareParameter>(
        KeyedArchiver::archivedDataWithRootObject(&base), {QStringLiteral("VXVentilationHardwareParameter")}))
        << "the purifier's record is no ventilation record";
}
