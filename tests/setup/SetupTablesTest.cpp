// The set-up screens' rules as tables: the kind filter and the followed-device mark of the
// nearby list, the edit rules of the password, serial and name fields, the serial checks, the
// signal images, the list progress, the scan-result check and the 156-byte Wi-Fi credentials
// record, byte for byte.

#include "tests/setup/SetupTestSupport.h"
#include "tests/support/ChildTest.h"

#include "setup/CollapseClickForWifiCell.h"
#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"
#include "setup/ScanQRCodeView.h"
#include "setup/VXDeviceBleListViewController.h"
#include "setup/VXDeviceListCell.h"
#include "setup/VXWifiSettingViewController.h"

#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXSSIDNode.h"
#include "registry/AppUser.h"

#include "platform/ui/UITextField.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;

namespace {

VXDeviceListNode node(const QString& bluetoothName)
{
    VXDeviceListNode n;
    n.setBluetoothName(bluetoothName);
    n.setDeviceBleSN(QStringLiteral("ID-") + bluetoothName);
    return n;
}

QStringList names(const QList<VXDeviceListNode>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out << n.BluetoothName();
    return out;
}

// Types each piece into a field whose delegate is `delegate`, the way the keyboard does, and
// returns what the field then holds.
QString typeInto(UITextFieldDelegate* delegate, int tag, const QStringList& pieces, const QString& start = QString())
{
    UITextField field(QRectF(0, 0, 200, 40));
    field.setTag(tag);
    field.setText(start);
    field.setDelegate(delegate);
    for (const QString& piece : pieces) {
        field.editor()->end(false);
        field.insertText(piece);
        qbtest::settle();
    }
    return field.text();
}

std::shared_ptr<VXSSIDNode> entry(const QByteArray& name, uint16_t channel, uint16_t security)
{
    _ssidnode raw;
    std::memcpy(raw.ssid, name.constData(), size_t(name.size()));
    raw.channel = channel;
    raw.security = security;
    return VXSSIDNode::UnSerialString2SSIDNOde(&raw);
}

} // namespace

TEST(SetupTables, TheListKeepsTheNodesOfItsKind)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QList<VXDeviceListNode> scan{node("AIR@1001A7C30B12"), node("FAS@1201D4E5F6A7"), node("AIR@100216050002"),
                                      node("AIR@"), node("AIR"), node(""), node("AIR@180112345678"),
                                      node("FAS@12011605000112AB")};
    struct Case {
        int64_t kind;
        QStringList kept;
    } cases[] = {
        {1000, {"AIR@1001A7C30B12", "AIR@100216050002"}},
        {1200, {"FAS@1201D4E5F6A7", "FAS@12011605000112AB"}},
        // Any other kind takes the scan as it is, short names included.
        {1, names(scan)},
        {0, names(scan)},
        {1100, names(scan)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(names(VXDeviceBleListViewController::filterNodes(scan, c.kind)), c.kept);
    }
    EXPECT_TRUE(VXDeviceBleListViewController::filterNodes({}, 1000).isEmpty());
}

TEST(SetupTables, AFollowedDeviceIsKnownByTheSerialInItsName)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto offline = useOfflineServices();
    auto purifier = std::make_shared<VXDevID>();
    purifier->setDevID(kPurifierID);
    purifier->setDevSN(QStringLiteral("100116050001ABCD"));
    ASSERT_GE(AppUser::sharedAppUser()->addAttentionCleanerID(purifier), 0);
    auto unit = std::make_shared<VXDevID>();
    unit->setDevID(kUnitID);
    unit->setDevSN(kUnitSerial);
    ASSERT_GE(AppUser::sharedAppUser()->addAttentionVentilationID(unit), 0);

    struct Case {
        const char* name;
        bool followed;
    } cases[] = {
        {"AIR@100116050001ABCD", true},
        {"AIR@100116050001", true}, // a prefix of a followed serial
        {"FAS@1201D4E5F6A7", true},
        {"AIR@1001160500019999", false},
        {"AIR@100116050001abcd", false}, // the comparison keeps case
        {"AIR@", false},                 // four characters carry no serial
        {"AIR", false},
        {"", false},
        {"AIR@1", true}, // one character of serial is a prefix too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VXDeviceListCell::isDeviceNodeInLocalDeviceList(node(QString::fromUtf8(c.name))), c.followed);
    }
    qbtest::settle();
}

TEST(SetupTables, ThePasswordFieldTakesSixDigits)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto list = std::make_shared<VXDeviceBleListViewController>();
    struct Case {
        QStringList typed;
        QString start;
        const char* result;
    } cases[] = {
        {{"1", "2", "3", "4", "5", "6"}, {}, "123456"},
        {{"7"}, "123456", "123456"},   // a seventh digit is refused
        {{"a"}, "12345", "12345"},     // a letter is removed
        {{"1", "x", "2"}, {}, "12"},
        {{"3a"}, "12", "123"},          // only the last character is judged
        {{"a3"}, "12", "12a3"},         // so a letter before a digit stays
        {{"１"}, "12", "12"},           // a full-width digit is no digit
        {{"1234567"}, {}, ""},          // a paste longer than six is refused whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(typeInto(list.get(), VXDeviceBleListViewController::kPasswordFieldTag, c.typed, c.start),
                  QString::fromUtf8(c.result));
    }
    // A field with another tag takes anything.
    EXPECT_EQ(typeInto(list.get(), 5, {"abc-中"}), QStringLiteral("abc-中"));
}

TEST(SetupTables, TheBindScreenFieldsKeepTheirCharacters)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto bind = std::make_shared<RegisteDeviceBLEView>();
    const QString twenty(20, QLatin1Char('a'));
    struct Case {
        int tag;
        QStringList typed;
        QString start;
        QString result;
    } cases[] = {
        {RegisteDeviceBLEView::kSerialFieldTag, {"1001-", "A"}, {}, "1001-A"},  // "-" stays in the serial
        {RegisteDeviceBLEView::kSerialFieldTag, {"中"}, "1001", "1001"},          // a Chinese character does not
        {RegisteDeviceBLEView::kSerialFieldTag, {" "}, "1001", "1001"},
        {RegisteDeviceBLEView::kNameFieldTag, {"客厅", "A", "1"}, {}, "客厅A1"},     // three-byte characters stay
        {RegisteDeviceBLEView::kNameFieldTag, {"-"}, "客厅", "客厅"},               // "-" is removed from the name
        {RegisteDeviceBLEView::kNameFieldTag, {"😀"}, "客厅", "客厅"},              // a four-byte character goes whole
        {RegisteDeviceBLEView::kNameFieldTag, {"é"}, "a", "a"},                     // two bytes: removed
        {RegisteDeviceBLEView::kNameFieldTag, {"b"}, twenty, twenty},              // a 21st character is refused
        {RegisteDeviceBLEView::kNameFieldTag, {"b"}, twenty.left(19), twenty.left(19) + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::number(c.tag) + " " + c.typed.join(QLatin1Char(' '))).toStdString());
        EXPECT_EQ(typeInto(bind.get(), c.tag, c.typed, c.start), c.result);
    }
}

TEST(SetupTables, TheManualScreenFieldsKeepTheirCharacters)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto manual = std::make_shared<RegisteDeviceManualView>();
    const QString twenty(20, QLatin1Char('n'));
    struct Case {
        int tag;
        QStringList typed;
        QString start;
        QString result;
    } cases[] = {
        {RegisteDeviceManualView::kSerialFieldTag, {"1201", "D4"}, {}, "1201D4"},
        {RegisteDeviceManualView::kSerialFieldTag, {"-"}, "1201", "1201"},   // "-" is removed from the serial
        {RegisteDeviceManualView::kSerialFieldTag, {"中"}, "1201", "1201"},
        {RegisteDeviceManualView::kNameFieldTag, {"-", "中", "😀"}, {}, "-中😀"}, // the name takes anything
        {RegisteDeviceManualView::kNameFieldTag, {"x"}, twenty, twenty},       // up to 20 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::number(c.tag) + " " + c.typed.join(QLatin1Char(' '))).toStdString());
        EXPECT_EQ(typeInto(manual.get(), c.tag, c.typed, c.start), c.result);
    }
}

TEST(SetupTables, TheSerialChecksOfTheRegistrationScreens)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QString snPlaceholder = TZLocalizedString(QStringLiteral("RegistView_DeviceSNPlacehold"));
    const QString namePlaceholder = TZLocalizedString(QStringLiteral("RegistView_DeviceNamePlacehold"));
    const QString nameTitle = TZLocalizedString(QStringLiteral("RegistView_DeviceNameTitle"));
    struct Case {
        QString serial;
        QString name;
        int32_t manual;
        int32_t bind;
    } cases[] = {
        {"1201D4E5F6A7", "客厅", 1, 1},
        {"", "客厅", 1, 1}, // an empty serial passes the check
        {QString(), "客厅", 0, 0},
        {"1201D4E5F6A7", QString(), 0, 0},
        {snPlaceholder.toUpper(), "客厅", 0, 0},
        {"1201D4E5F6A7", namePlaceholder, 0, 1},
        {"1201D4E5F6A7", nameTitle, 1, 0},
        {"1201-D4E5F6A7", "客厅", 0, 0},
        {QString(21, QLatin1Char('1')), "客厅", 0, 0},
        {QString(20, QLatin1Char('1')), "客厅", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.serial + " / " + c.name).toStdString());
        EXPECT_EQ(RegisteDeviceManualView::checkInputSN(c.serial, c.name), c.manual);
        EXPECT_EQ(RegisteDeviceBLEView::checkInputSN(c.serial, c.name), c.bind);
    }
}

TEST(SetupTables, SignalQualityPicksTheImage)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QList<QPair<int32_t, const char*>> cases{{0, "single_0.png"},  {24, "single_0.png"}, {25, "single_1.png"},
                                                   {49, "single_1.png"}, {50, "single_2.png"}, {74, "single_2.png"},
                                                   {75, "single_3.png"}, {99, "single_3.png"}, {-24, "single_0.png"},
                                                   {-25, "single_3.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(CollapseClickForWifiCell::signalImageNameForQuality(c.first), QString::fromLatin1(c.second));
    }
}

TEST(SetupTables, ListProgressIsAWholePercentage)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        int32_t index, total;
        std::optional<int32_t> percent;
    } cases[] = {
        {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {1, 1, 100}, {1, 7, 14},
        {4, 3, std::nullopt}, {0, 3, std::nullopt}, {-1, 3, std::nullopt}, {1, 0, std::nullopt}, {0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.index).arg(c.total).toStdString());
        EXPECT_EQ(VXWifiSettingViewController::wifiListProgress(c.index, c.total), c.percent);
    }
}

TEST(SetupTables, AScanResultNamesASerial)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QList<QPair<QString, int32_t>> cases{{"SN:1", 0},          {"sn:1001A7C30B12", 0}, {"Sn:x", 0},
                                               {"sn:", 1},           {"SN", 1},              {"", 1},
                                               {QString(), 1},       {"xsn:1", 1},           {"sn;1", 1},
                                               {"ｓｎ:1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        EXPECT_EQ(ScanQRCodeView::CheckScanResult(c.first), c.second);
    }
}

// The credentials record as the device receives it, built independently: the name bytes as the
// device sent them, channel and security high byte first, the password's UTF-8 bytes.
TEST(SetupTables, TheCredentialsRecordIsGoldenBytes)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QString cjk64 = QString(64, QChar(0x5BC6)); // 密, three bytes each in UTF-8
    const QString ascii120(120, QLatin1Char('p'));
    struct Case {
        const char* what;
        QByteArray name;
        uint16_t channel, security;
        QString password;
        QByteArray expectedPassword; // before zero padding
    } cases[] = {
        // 64 CJK characters are 192 bytes: the first 40 characters fill the 120 bytes exactly.
        {"64 CJK", "Quellbreeze-Home", 6, 3, cjk64, QString(40, QChar(0x5BC6)).toUtf8()},
        {"open network", "Cafe Guest", 11, 0, QStringLiteral(""), QByteArray()},
        {"120 bytes, no terminator", "Home", 0x0102, 0x0304, ascii120, ascii120.toUtf8()},
        // 41 two-byte letters are 82 bytes; 119 + one two-byte letter ends at a character.
        {"cut before a split character", "GBK", 1, 4, QString(119, QLatin1Char('a')) + QStringLiteral("é"),
         QString(119, QLatin1Char('a')).toUtf8()},
        // The name goes back as the device's own bytes (GBK here), not re-encoded.
        {"raw name bytes", QByteArray::fromHex("ced2bcd257694669"), 3, 3, QStringLiteral("secret"), "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto network = entry(c.name, c.channel, c.security);
        ASSERT_TRUE(network);
        _ssidsettingInfo info = network->ssidSettingInfoWithPassword(c.password);
        SwapSSIDSettingInfo(&info);
        const QByteArray wire = info.toBytes();

        QByteArray expected = c.name.leftJustified(32, '\0', true);
        expected += char(c.channel >> 8);
        expected += char(c.channel & 0xFF);
        expected += char(c.security >> 8);
        expected += char(c.security & 0xFF);
        expected += c.expectedPassword.leftJustified(120, '\0', true);
        ASSERT_EQ(wire.size(), 156);
        EXPECT_EQ(wire, expected);
    }
}
