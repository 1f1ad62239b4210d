// The dust detector's link on an in-process radio and the virtual clock: discovery and the
// start request, chunked writes with their pause, reassembly of notifications, the reports,
// records that do not fit their frame, the detector kept per peripheral, and the test sender.

#include "tests/support/BleFrameTestSupport.h"
#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakeConnectedDetectorStore.h"
#include "tests/support/TestSupport.h"

#include "ble/ControllerFrame.h"
#include "ble/DetectorFrame.h"
#include "ble/bleRemoteDetectorDevice.h"
#include "DeviceModule/VXDustDetector.h"

#include "platform/bluetooth/BleCentralManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

// kId carries the name "PM2.5 Kitchen"; kOtherId has no name, which the detector test uses to get
// the fallback name.
const QString kId = QStringLiteral("DDDDDDDD-0000-4000-8000-000000000001");
const QString kOtherId = QStringLiteral("DDDDDDDD-0000-4000-8000-000000000002");

// A complete detector frame with its length and checksum filled in by the shared support code.
QByteArray pack(uint16_t command, const QByteArray& payload = {})
{
    return qbtest::detectorFrameBytes(command, payload);
}

// A frame put together by hand: `length` in its length field and the checksum over that many
// bytes. The bytes after them (up to at least the command field) are no part of the frame;
// they go out as padding.
QByteArray handFrame(uint16_t command, const QByteArray& payload, int length)
{
    // Layout: magic 0x99 0x88 at 0–1, checksum at 2–3, length at 4–5 and command at 8–9, all
    // little-endian; bytes 6–7 stay zero. The buffer is at least 10 bytes so the command fits even
    // when length is 8.
    QByteArray f(std::max(length, 10), '\0');
    f[0] = char(0x99);
    f[1] = char(0x88);
    f[4] = char(length & 0xFF);
    f[5] = char(length >> 8);
    f[8] = char(command & 0xFF);
    f[9] = char(command >> 8);
    // Payload bytes are copied only below `length`. For example, a 17-byte frame keeps just the
    // first 7 payload bytes.
    for (int i = 0; i < payload.size() && 10 + i < length; ++i)
        f[10 + i] = payload[i];
    uint16_t sum = 0;
    // The checksum is the 16-bit wrapping sum of bytes 8 up to length−1, command included. For
    // length 12, command 0x0603 and payload ff ff: 0x03+0x06+0xFF+0xFF = 0x207. For length 8 the
    // loop does not run and the checksum is 0.
    for (int i = 8; i < length; ++i)
        sum = uint16_t(sum + uint8_t(f[i]));
    f[2] = char(sum & 0xFF);
    f[3] = char(sum >> 8);
    return f;
}

QList<QByteArray> chunksOf(const QByteArray& bytes)
{
    return qbtest::twentyByteChunks(bytes);
}

// The record bytes come from the record types' own toBytes(), so the tests follow the layout the
// link parses.
QByteArray fixedRecord(uint32_t type, uint32_t day, uint32_t manufacturer)
{
    return VXDetectorFixedInfo{type, day, manufacturer}.toBytes();
}

QByteArray variableRecord(uint16_t state, uint16_t dust, uint16_t pm25, uint16_t aqi)
{
    return VXDetectorVariableInfo{state, dust, pm25, aqi}.toBytes();
}

// Puts the value as a little-endian 16-bit number in the first two bytes and zero-fills the rest
// up to `size`; size must be at least 2. Sizes 10 and 1100 are used to make a 40-byte frame and an
// oversized frame.
QByteArray settingResult(int16_t value, int size = 2)
{
    QByteArray b(size, '\0');
    b[0] = char(uint16_t(value) & 0xFF);
    b[1] = char(uint16_t(value) >> 8);
    return b;
}

// Settings results posted by any link.
struct SettingResults {
    SettingResults()
    {
        token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("CBUpdataSettingReturn"), nullptr, [this](const Notification& n) {
                EXPECT_EQ(n.object, nullptr);
                values << n.userInfo.value(QStringLiteral("retvalue")).toInt();
            });
    }
    ~SettingResults() { NotificationCenter::defaultCenter().removeObserver(token); }
    NotificationCenter::ObserverToken token = 0;
    QList<int> values;
};

// Ignores state updates and hands each connected peripheral to onConnect, if one is set.
class CentralDelegate : public BleCentralManagerDelegate {
public:
    void centralManagerDidUpdateState(const std::shared_ptr<BleCentralManager>&) override {}
    void centralManagerDidConnectPeripheral(const std::shared_ptr<BleCentralManager>&,
                                            const std::shared_ptr<BlePeripheral>& peripheral) override
    {
        if (onConnect)
            onConnect(peripheral);
    }
    std::function<void(const std::shared_ptr<BlePeripheral>&)> onConnect;
};

// Advertises FFE0. FFE4 under FFE0 is the characteristic notifications arrive on, and FFE9 under
// FFE5 is the one the link writes to.
FakeBlePeripheral detectorPeripheral(const QString& id, const QString& name)
{
    FakeBlePeripheral p;
    p.identifier = id;
    p.name = name;
    p.advertised = {BleUUID(0xFFE0)};
    p.services.insert(BleUUID(0xFFE0), {BleUUID(0xFFE4)});
    p.services.insert(BleUUID(0xFFE5), {BleUUID(0xFFE9)});
    return p;
}

// Uses the plain platform central rather than VXBleCentralManager, so the link under test is
// driven directly. The link is started from onConnect with both service UUIDs, and its peripheral
// is set to kId before any connect.
struct World {
    VirtualClock clock;
    std::shared_ptr<FakeBleRadioHub> hub = FakeBleRadioHub::install();
    std::shared_ptr<CentralDelegate> delegate = std::make_shared<CentralDelegate>();
    std::shared_ptr<BleCentralManager> central;
    std::shared_ptr<bleRemoteDetectorDevice> link = bleRemoteDetectorDevice::create();

    World()
    {
        hub->addPeripheral(detectorPeripheral(kId, QStringLiteral("PM2.5 Kitchen")));
        hub->addPeripheral(detectorPeripheral(kOtherId, QString()));
        central = BleCentralManager::create(delegate, false);
        clock.runPending();
        central->scanForPeripheralsWithServices({BleUUID(0xFFE0)});
        clock.runPending();
        // Set only after the scan has run, so only connects made by the tests start the link.
        delegate->onConnect = [this](const std::shared_ptr<BlePeripheral>& p) {
            link->startPeripheral(p, {BleUUID(0xFFE0), BleUUID(0xFFE5)});
        };
        link->setActivePeripheral(central->peripheralWithIdentifier(kId));
    }
    void connect()
    {
        central->connectPeripheral(link->activePeripheral());
        clock.runPending();
    }
    // What went to FFE9, in order.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> list;
        for (const auto& w : hub->writes) {
            if (w.characteristic == BleUUID(0xFFE9)) {
                EXPECT_TRUE(w.withResponse);
                list << w.value;
            }
        }
        return list;
    }
    // Delivers the frame as 20-byte FFE4 notifications, then runs pending work so the link handles
    // them before the caller checks.
    void receive(const QByteArray& frame)
    {
        for (const auto& c : chunksOf(frame))
            hub->notify(kId, BleUUID(0xFFE0), BleUUID(0xFFE4), c);
        clock.runPending();
    }
};

} // namespace

TEST(bleRemoteDetectorDeviceTest, ConnectingFindsTheCharacteristicsAndAsksForReports)
{
    auto store = FakeConnectedDetectorStore::install();
    World w;
    auto& link = *w.link;
    EXPECT_EQ(link.currentPeripheralState(), 0u);
    EXPECT_EQ(link.staticString(), QStringLiteral("未连接"));
    EXPECT_EQ(link.nameString(), QStringLiteral("PM2.5 Kitchen"));
    EXPECT_EQ(link.uuidString(), kId);

    w.connect();
    // State 3 is reached within one runPending: connect, discovery and enabling notifications on
    // FFE4 (counted once below).
    EXPECT_EQ(link.currentPeripheralState(), 3u);
    EXPECT_EQ(link.staticString(), QStringLiteral("连接完成"));
    EXPECT_EQ(link.connectState(), 2);
    EXPECT_TRUE(link.connectedFinish());
    EXPECT_TRUE(link.Receive20BytesDataCharateristic());
    EXPECT_TRUE(link.Send20BytesDataCharateristic());
    EXPECT_EQ(w.hub->count(QStringLiteral("notify ") + kId + QStringLiteral(" FFE4 1")), 1);

    // The start request, one chunk written with response.
    const auto sent = w.sent();
    ASSERT_EQ(sent.size(), 1);
    // Magic 99 88, checksum 0x0003 and length 0x0014 (20 bytes). The checksum is the two command
    // bytes 0x02 + 0x01, as in handFrame's sum.
    EXPECT_EQ(sent[0].left(6), QByteArray::fromHex("998803001400"));
    // Bytes 6–7 are not checked. The command bytes 02 01 are followed by ten zero bytes that fill
    // the frame to 20.
    EXPECT_EQ(sent[0].mid(8), QByteArray::fromHex("0201") + QByteArray(10, '\0'));

    auto detector = link.CurrentDetector();
    ASSERT_TRUE(detector);
    EXPECT_EQ(detector->SNString(), kId);
    EXPECT_EQ(detector->detectorName(), QStringLiteral("PM2.5 Kitchen"));
    EXPECT_EQ(detector->workState(), VXDustDetector::Connected);

    // Letting go: idle again; the detector stays, not connected.
    link.disconnectPeripheral(link.activePeripheral());
    EXPECT_FALSE(link.activePeripheral());
    EXPECT_FALSE(link.Send20BytesDataCharateristic());
    EXPECT_EQ(link.currentPeripheralState(), 0u);
    EXPECT_EQ(link.staticString(), QStringLiteral("未连接"));
    EXPECT_EQ(link.connectState(), 0);
    EXPECT_FALSE(link.connectedFinish());
    EXPECT_EQ(link.CurrentDetector(), detector);
    EXPECT_EQ(detector->workState(), VXDustDetector::NotConnected);
}

TEST(bleRemoteDetectorDeviceTest, LongSendsGoOutInChunksWithAPauseAfterNine)
{
    World w;
    w.connect();
    w.hub->writes.clear();

    // 210 bytes are ten whole 20-byte chunks and 10 bytes left over. The test expects the ten
    // chunks, then the later frame as the eleventh write, and no write carrying the 10 leftover
    // bytes.
    QByteArray data(210, '\0'); // the last 10 bytes make no whole chunk
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i);
    w.link->SendRowData(reinterpret_cast<const uint8_t*>(data.constData()), uint32_t(data.size()));
    const QByteArray later = pack(0x0101);
    w.link->SendRowData(reinterpret_cast<const uint8_t*>(later.constData()), uint32_t(later.size()));
    w.clock.runPending();
    // Nine chunks go out at once; the tenth waits for the pause measured below.
    EXPECT_EQ(w.sent().size(), 9);

    w.clock.advance(0.99);
    EXPECT_EQ(w.sent().size(), 9) << "a second's pause after nine chunks";
    w.clock.advance(0.02);
    const auto sent = w.sent();
    ASSERT_EQ(sent.size(), 11);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i], data.mid(i * 20, 20));
    }
    EXPECT_EQ(sent[10], later) << "a later send waits behind the earlier one";

    // Nothing is written without a connection.
    w.hub->dropConnection(kId);
    w.clock.runPending();
    w.hub->writes.clear();
    w.link->SendRowData(reinterpret_cast<const uint8_t*>(later.constData()), uint32_t(later.size()));
    w.clock.advance(2);
    EXPECT_TRUE(w.sent().isEmpty());
}

TEST(bleRemoteDetectorDeviceTest, NotificationsAreReassembledIntoFrames)
{
    World w;
    w.connect();
    SettingResults results;
    // A 2-byte result, small enough that the whole frame fits one notification.
    const QByteArray oneChunk = pack(0x0603, settingResult(7));
    const QByteArray twoChunks = pack(0x0603, settingResult(8, 10)); // 40 bytes
    ASSERT_EQ(twoChunks.size(), 40);
    const QByteArray stray = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011121314");
    QByteArray badChecksum = oneChunk;
    // One byte is changed after the frame was packed, so its stored checksum no longer matches.
    badChecksum[12] = char(0x55);
    // Announces 0x7FFF bytes: it never completes, and fills the buffer.
    QByteArray endless = handFrame(0x0603, settingResult(9), 20);
    endless[4] = char(0xFF);
    endless[5] = char(0x7F);

    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<int> values;
    } cases[] = {
        {"a frame in one notification", {oneChunk}, {7}},
        {"a frame over two notifications", chunksOf(twoChunks), {8}},
        {"a notification outside a frame is dropped", {stray, oneChunk}, {7}},
        {"a frame start inside a notification outside a frame is dropped too",
         {QByteArray(2, char(0x11)) + oneChunk.left(18), oneChunk.mid(18) + QByteArray(18, '\0')},
         {}},
        {"a frame with a wrong checksum is dropped", {badChecksum, oneChunk}, {7}},
        {"frames longer than 1024 bytes are not processed",
         chunksOf(pack(0x0603, settingResult(5, 1100))) + QList<QByteArray>{oneChunk},
         {7}},
        {"an overflowing frame is dropped",
         [&] {
             QList<QByteArray> list{endless};
             for (int i = 0; i < 110; ++i)
                 list << stray;
             return list + QList<QByteArray>{oneChunk};
         }(),
         {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.values.clear();
        for (int i = 0; i < c.chunks.size(); ++i) {
            w.hub->notify(kId, BleUUID(0xFFE0), BleUUID(0xFFE4), c.chunks[i]);
            w.clock.runPending();
            // The buffer never grows past kReceiveBufferSize, whatever the input.
            EXPECT_LE(w.link->receiveBufferLength(), bleRemoteDetectorDevice::kReceiveBufferSize);
            // A result may only appear after the last chunk of a case.
            if (i + 1 < c.chunks.size()) {
                EXPECT_TRUE(results.values.isEmpty()) << "taken before the frame was complete, at chunk " << i;
            }
        }
        EXPECT_EQ(results.values, c.values);
        // The buffer is empty after every case, so no case leaves bytes behind for the next.
        EXPECT_EQ(w.link->receiveBufferLength(), 0u);
    }
    // The final case ends with oneChunk, which the test expects receiveData() to hold.
    EXPECT_EQ(w.link->receiveData(), oneChunk);
}

TEST(bleRemoteDetectorDeviceTest, ReportsFillTheDetectorAndTheFirstFixedInformationIsSaved)
{
    auto store = FakeConnectedDetectorStore::install();
    World w;
    w.connect();
    SettingResults results;
    auto detector = w.link->CurrentDetector();

    w.receive(pack(0x0601, variableRecord(2, 1234, 56, 78)));
    EXPECT_EQ(detector->workState(), 2);
    EXPECT_EQ(detector->dustValue(), 1234u);
    EXPECT_EQ(detector->Dust25Value(), 56u);
    EXPECT_EQ(detector->AQIValue(), 78u);

    w.receive(pack(0x0602, fixedRecord(2, 365, 3)));
    EXPECT_EQ(detector->DetectorTypeID(), 2);
    EXPECT_EQ(detector->manufacturerID(), 3);
    EXPECT_EQ(detector->dateofManufacture().date(), QDate(2015, 1, 1));
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(store->saves[0].sn, kId);
    EXPECT_EQ(store->saves[0].info->detectorType(), 2);
    EXPECT_EQ(store->saves[0].info->manufactureID(), 3);

    // A later fixed record still updates the detector, but no second save is made.
    w.receive(pack(0x0602, fixedRecord(4, 10, 3)));
    EXPECT_EQ(detector->DetectorTypeID(), 4);
    EXPECT_EQ(store->saves.size(), 1) << "saved the first time only";

    w.receive(pack(0x0603, settingResult(-1)));
    EXPECT_EQ(results.values, QList<int>{-1});

    // Unknown commands change nothing.
    w.receive(pack(0x0777, variableRecord(4, 1, 1, 1)));
    EXPECT_EQ(detector->workState(), 2);

    // A frame whose checksum is exactly 40000 (0x9C40) is taken.
    const QByteArray exact = pack(0x0603, QByteArray::fromHex("2a00") + QByteArray(156, char(0xFF)) + QByteArray::fromHex("a9"));
    ASSERT_EQ(exact.mid(2, 2), QByteArray::fromHex("409c"));
    EXPECT_EQ(w.link->OnCommandByte(reinterpret_cast<const uint8_t*>(exact.constData()), uint32_t(exact.size())), 0);
    EXPECT_EQ(results.values.last(), 42);
    // And one whose sum passes 65535 is checked in 16 bits.
    QByteArray wrapped = pack(0x0603, settingResult(11) + QByteArray(300, char(0xFF)));
    EXPECT_EQ(w.link->OnCommandByte(reinterpret_cast<const uint8_t*>(wrapped.constData()), uint32_t(wrapped.size())), 0);
    EXPECT_EQ(results.values.last(), 11);
    // Lowering one payload byte by one makes the sum disagree, and OnCommandByte returns −3.
    wrapped[20] = char(0xFE);
    EXPECT_EQ(w.link->OnCommandByte(reinterpret_cast<const uint8_t*>(wrapped.constData()), uint32_t(wrapped.size())), -3);
    // A length other than the frame's own, or another magic: nothing.
    EXPECT_EQ(w.link->OnCommandByte(reinterpret_cast<const uint8_t*>(exact.constData()), 160), 0);
    // The three results are −1, 42 and 11.
    EXPECT_EQ(results.values.size(), 3);
}

TEST(bleRemoteDetectorDeviceTest, ARecordThatDoesNotFitItsFrameIsRefused)
{
    auto store = FakeConnectedDetectorStore::install();
    World w;
    w.connect();
    SettingResults results;
    auto detector = w.link->CurrentDetector();

    // A short fixed-information frame right after a long one: its record would end in the
    // bytes the long frame left behind (a manufacturer of 0x11110003 instead of 3).
    const QByteArray longFrame = pack(0x0301, QByteArray(14, char(0x11)));
    ASSERT_EQ(longFrame.size(), 40);
    w.receive(longFrame);
    w.receive(handFrame(0x0602, fixedRecord(2, 365, 3).left(10), 20));
    EXPECT_EQ(detector->DetectorTypeID(), -99);
    EXPECT_EQ(detector->manufacturerID(), -99);
    EXPECT_FALSE(detector->dateofManufacture().isValid());
    EXPECT_TRUE(store->saves.isEmpty()) << "a refused record is not saved";

    struct Case {
        const char* name;
        QByteArray frame;
    } cases[] = {
        {"variable information in a 12-byte frame", handFrame(0x0601, variableRecord(3, 9, 9, 9), 12)},
        {"variable information in a 17-byte frame", handFrame(0x0601, variableRecord(3, 9, 9, 9), 17)},
        {"a settings result in an 11-byte frame", handFrame(0x0603, settingResult(-1), 11)},
        {"a frame shorter than its header", handFrame(0x0603, settingResult(-1), 8)},
    };
    // Each case first sends the long frame, so stale 0x11 bytes lie right behind the short frame,
    // where its record would read past the frame's end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.receive(longFrame);
        w.receive(c.frame);
        EXPECT_EQ(w.link->receiveBufferLength(), 0u);
        // And handed over directly, with the record's bytes right behind the frame.
        QByteArray behind = c.frame + QByteArray(20, '\0');
        // Only the low length byte is read; every case length is below 256.
        const int length = uint8_t(c.frame[4]);
        behind.replace(length, 12, QByteArray(c.frame.mid(length)).leftJustified(12, char(0x22)));
        EXPECT_EQ(w.link->OnCommandByte(reinterpret_cast<const uint8_t*>(behind.constData()), uint32_t(length)), 0);
        // Nothing was taken: the state is still Connected, dust is 0 and no settings result was
        // posted.
        EXPECT_EQ(detector->workState(), VXDustDetector::Connected);
        EXPECT_EQ(detector->dustValue(), 0u);
        EXPECT_TRUE(results.values.isEmpty());
    }

    // The same records in frames that hold them are taken; the first whole fixed record is
    // the one saved.
    w.receive(handFrame(0x0601, variableRecord(3, 9, 9, 9), 18));
    EXPECT_EQ(detector->workState(), 3);
    EXPECT_EQ(detector->dustValue(), 9u);
    w.receive(handFrame(0x0602, fixedRecord(2, 365, 3), 22));
    EXPECT_EQ(detector->manufacturerID(), 3);
    EXPECT_EQ(store->saves.size(), 1);
    w.receive(handFrame(0x0603, settingResult(-1), 12));
    EXPECT_EQ(results.values, QList<int>{-1});
}

TEST(bleRemoteDetectorDeviceTest, TheDetectorBelongsToThePeripheral)
{
    auto store = FakeConnectedDetectorStore::install();
    World w;
    auto bare = bleRemoteDetectorDevice::create();
    // A link with no peripheral has no identifier to key a detector by.
    EXPECT_FALSE(bare->CurrentDetector()) << "no identifier, no detector";
    // Without a saved record a detector is named after its peripheral.
    bare->setActivePeripheral(w.central->peripheralWithIdentifier(kOtherId));
    ASSERT_TRUE(bare->CurrentDetector());
    EXPECT_EQ(bare->CurrentDetector()->SNString(), kOtherId);
    EXPECT_EQ(bare->CurrentDetector()->detectorName(), QStringLiteral("Error Name"));
    // 15000 is the alarm threshold a detector gets when no saved record exists.
    EXPECT_EQ(bare->CurrentDetector()->alarmThresholdValue(), 15000);

    // A saved record of this serial gives the detector its settings.
    auto saved = std::make_shared<SaveDetectorInfo>();
    saved->setDetectorSN(kId);
    saved->setName(QStringLiteral("书房"));
    saved->setAlarmValue(9000);
    store->records.insert(kId, saved);
    // The record is inserted after World set the peripheral; the test expects the detector
    // returned now to carry the saved name and alarm value.
    auto detector = w.link->CurrentDetector();
    ASSERT_TRUE(detector);
    EXPECT_EQ(detector->detectorName(), QStringLiteral("书房"));
    EXPECT_EQ(detector->alarmThresholdValue(), 9000);
    EXPECT_EQ(w.link->CurrentDetector(), detector) << "the same detector while the identifier stays";

    w.connect();
    w.receive(pack(0x0602, fixedRecord(2, 0, 3)));
    ASSERT_EQ(store->saves.size(), 1);

    // Another peripheral: the old detector's settings move to the new identifier and a new
    // detector takes them over; its fixed information counts as not yet handled.
    detector->setAlarmThresholdValue(7000);
    w.link->setActivePeripheral(w.central->peripheralWithIdentifier(kOtherId));
    EXPECT_EQ(w.link->nameString(), QStringLiteral("Error Name"));
    auto other = w.link->CurrentDetector();
    ASSERT_TRUE(other);
    EXPECT_NE(other, detector);
    EXPECT_EQ(other->SNString(), kOtherId);
    EXPECT_EQ(detector->SNString(), kOtherId);
    // The switch itself saves under kOtherId, before any fixed record arrives from the new
    // peripheral.
    ASSERT_EQ(store->saves.size(), 2);
    EXPECT_EQ(store->saves[1].sn, kOtherId);
    EXPECT_EQ(other->alarmThresholdValue(), 7000);
    EXPECT_EQ(other->detectorName(), QStringLiteral("书房"));
}

TEST(bleRemoteDetectorDeviceTest, TheTestSenderWritesWhileConnectedAndStopsWhenTheLinkIsGone)
{
    World w;
    w.connect();
    w.hub->writes.clear();
    // Once every 0.5 s the sender writes one 20-byte counter string; the status line shows the
    // last one, and ShowStringBuffer collects an "IP:" line for each.
    w.link->setAutoSendData(true);
    w.clock.advance(0.5);
    ASSERT_EQ(w.sent(), QList<QByteArray>{QByteArray("ABCDEFGHIJKLMNO00001")});
    EXPECT_EQ(w.link->staticString(), QStringLiteral("Send:ABCDEFGHIJKLMNO00001"));
    w.clock.advance(0.5);
    EXPECT_EQ(w.sent().size(), 2);
    EXPECT_EQ(w.link->ShowStringBuffer(), QStringLiteral("IP:ABCDEFGHIJKLMNO00001\nIP:ABCDEFGHIJKLMNO00002\n"));

    // Dropping the link turns the sender off and resets the state, and the detector goes back to
    // NotConnected; the 3 s that follow produce no more writes.
    w.hub->dropConnection(kId);
    w.clock.advance(0.5);
    EXPECT_FALSE(w.link->AutoSendData());
    EXPECT_FALSE(w.link->connectedFinish());
    EXPECT_EQ(w.link->staticString(), QStringLiteral("断开连接"));
    EXPECT_EQ(w.link->currentPeripheralState(), 0u);
    EXPECT_EQ(w.link->CurrentDetector()->workState(), VXDustDetector::NotConnected);
    w.clock.advance(3);
    EXPECT_EQ(w.sent().size(), 2);
}
