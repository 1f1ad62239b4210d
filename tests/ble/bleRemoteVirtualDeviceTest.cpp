// The device link on an in-process radio and the virtual clock: identification by name,
// discovery and the password confirmation 0.5 s after the link is ready, which password may
// go out unasked, notification reassembly and chunked writes.

#include "tests/support/BleFrameTestSupport.h"
#include "tests/support/FakeBleRadio.h"
#include "tests/support/TestSupport.h"

#include "ble/ControllerFrame.h"
#include "DeviceModule/VXAirVentilationer.h"
#include "ble/VXBleCentralManager.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "ble/bleRemoteVirtualDevice.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

// kId is the only peripheral added to the hub. kOtherId is used only as a foreign identifier when
// a password is saved.
const QString kId = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001");
const QString kOtherId = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");

// Frames default to the purifier's start word, the one used for frames the device sends to the
// app.
QByteArray deviceFrame(uint32_t command, const QByteArray& payload, uint16_t start = kStartWordFromPurifier)
{
    return controllerFrameBytes(command, payload, start);
}

// Big-endian: u32(2) is 00 00 00 02.
QByteArray u32(uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QList<QByteArray> chunksOf(const QByteArray& frame)
{
    return twentyByteChunks(frame);
}

// Records each state step, each password result as "password:result", and how many times the
// network state changed.
class MessageRecorder : public bleRemoteDeviceMesageDelegate {
public:
    void bleRemoteDeviceStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& d) override
    {
        steps << d->currentPeripheralState();
    }
    void bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>&) override { ++networkChanges; }
    void bleRemoteDeviceProtocolPasword(const QString& password, int32_t result) override
    {
        results << QStringLiteral("%1:%2").arg(password).arg(result);
    }
    QList<int> steps;
    QStringList results;
    int networkChanges = 0;
};

// A purifier behind the fake radio: frames written to FFE9 are collected and answered.
struct ScriptedDevice {
    std::shared_ptr<FakeBleRadioHub> hub;
    QString id;
    QByteArray rx;
    QStringList received;          // confirmations: "060a 731925"
    uint32_t confirmAnswer = 2;    // answer to 0x060A; 0xFFFFFFFF: stay silent
    QList<QByteArray> ffe9Writes;

    ScriptedDevice(std::shared_ptr<FakeBleRadioHub> h, QString identifier)
        : hub(std::move(h)), id(std::move(identifier))
    {
        hub->onWrite = [this](const FakeBleWrite& w) {
            if (w.peripheral != id || w.characteristic != BleUUID(0xFFE9))
                return;
            ffe9Writes << w.value;
            rx += w.value;
            if (rx.size() < 20)
                return;
            const uint32_t n = uint32_t(uint8_t(rx[18]) << 8 | uint8_t(rx[19]));
            if (uint32_t(rx.size()) < n + 20)
                return;
            const uint32_t command = uint32_t(uint8_t(rx[6]) << 8 | uint8_t(rx[7]));
            const QByteArray payload = rx.mid(20, n);
            rx.clear();
            // A 0x060A confirmation is answered with a 0x0506 frame carrying confirmAnswer as a
            // big-endian 32-bit number.
            if (command == 0x060A)
                received << QStringLiteral("060a %1").arg(QString::fromLatin1(payload));
            if (command == 0x060A && confirmAnswer != 0xFFFFFFFF)
                send(deviceFrame(0x0506, u32(confirmAnswer)));
        };
    }
    void send(const QByteArray& frame)
    {
        for (const auto& c : chunksOf(frame))
            hub->notify(id, BleUUID(0xFFE0), BleUUID(0xFFE4), c);
    }
};

// The peripheral is added before the central is created, and after one runPending the tests expect
// the central to list a link for it without any advertisement.
struct World {
    VirtualClock clock;
    std::shared_ptr<FakeBleRadioHub> hub = FakeBleRadioHub::install();
    std::shared_ptr<VXBleCentralManager> central;
    std::shared_ptr<MessageRecorder> messages = std::make_shared<MessageRecorder>();

    World(const QString& name = QStringLiteral("AIR@100112345678"))
    {
        hub->addPeripheral(FakeBleRadioHub::makerDevice(kId, name));
        central = VXBleCentralManager::initWithPowerAlert(false);
        clock.runPending();
    }
    std::shared_ptr<bleRemoteVirtualDevice> link() const
    {
        // value(0) gives an empty pointer when no link has been made, so callers test it with
        // ASSERT_TRUE instead of crashing.
        return central->bleRemoteDeviceArray().value(0);
    }
    void connect()
    {
        // The message delegate is set before connecting so the steps taken during the connect are
        // recorded.
        link()->setDelegateMsg(messages);
        central->connectPeripheral(link()->activePeripheral());
        clock.runPending();
    }
};

} // namespace

TEST(bleRemoteVirtualDeviceTest, TheAdvertisedNameGivesTheDevice)
{
    struct Case {
        const char* name;
        int64_t typeNum;   // 0: no device object
        int64_t deviceClass;
        uint16_t startWord;
    } cases[] = {
        {"AIR@100112345678", 1001, 1000, 0x00C9},
        {"FAS@120112345678", 1201, 1200, 0x20C9},
        {"AIR@180112345678", 0, 0, 0x00C9}, // a well-formed serial of a type without a model
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w(QString::fromLatin1(c.name));
        auto link = w.link();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->nameString(), QString::fromLatin1(c.name));
        EXPECT_EQ(link->BleCommuCtrl()->DeviceTypeClass(), c.deviceClass);
        EXPECT_EQ(link->BleCommuCtrl()->sendStartWord(), c.startWord);
        if (c.typeNum == 0) {
            EXPECT_FALSE(link->remoteVirtualDev());
            continue;
        }
        auto device = link->remoteVirtualDev();
        ASSERT_TRUE(device);
        if (c.deviceClass == 1000)
            EXPECT_TRUE(std::dynamic_pointer_cast<VXSuperCleaner>(device));
        else
            EXPECT_TRUE(std::dynamic_pointer_cast<VXAirVentilationer>(device));
        EXPECT_EQ(device->DeviceID()->typeNum(), c.typeNum);
        EXPECT_EQ(device->DeviceID()->devBleUUID(), kId);
        EXPECT_EQ(device->Name(), QString::fromLatin1(c.name));

        // Connecting again keeps the object, with what was stored in it.
        device->DeviceID()->setDevName(QStringLiteral("Living room"));
        // Setting the same peripheral again must not replace the device object.
        link->setActivePeripheral(link->activePeripheral());
        EXPECT_EQ(link->remoteVirtualDev(), device);
        EXPECT_EQ(device->DeviceID()->devName(), QStringLiteral("Living room"));
    }

    // A link made with no peripheral starts at state 0 and reports "未连接".
    auto nameless = bleRemoteVirtualDevice::create();
    EXPECT_EQ(nameless->currentPeripheralState(), 0);
    EXPECT_EQ(nameless->workStepString(), QStringLiteral("未连接"));
}

TEST(bleRemoteVirtualDeviceTest, ThePasswordIsConfirmedHalfASecondAfterTheLinkIsReady)
{
    World w;
    ScriptedDevice device(w.hub, kId);
    // Saved under kId, the password is the one allowed to go out unasked.
    ASSERT_TRUE(w.link()->setSavedBlePassword(QStringLiteral("000000"), kId));
    w.connect();
    auto link = w.link();
    EXPECT_EQ(link->currentPeripheralState(), 3);
    EXPECT_EQ(link->workStepString(), QStringLiteral("连接完成"));
    EXPECT_TRUE(w.messages->steps.contains(1));
    EXPECT_TRUE(w.messages->steps.contains(2));
    EXPECT_EQ(w.messages->steps.last(), 3);
    EXPECT_TRUE(link->BleCommuCtrl()->isBLEConnected());
    EXPECT_EQ(w.hub->count(QStringLiteral("notify ") + kId + QStringLiteral(" FFE4 1")), 1);

    // Nothing is sent at 0.45 s; by 0.55 s the confirmation has gone out.
    w.clock.advance(0.45);
    EXPECT_TRUE(device.received.isEmpty());
    w.clock.advance(0.1);
    EXPECT_EQ(device.received, QStringList{QStringLiteral("060a 000000")});
    // 26 bytes go out as two 20-byte writes, the last 14 bytes zero.
    ASSERT_GE(device.ffe9Writes.size(), 2);
    EXPECT_EQ(device.ffe9Writes[1].size(), 20);
    EXPECT_EQ(device.ffe9Writes[1].mid(6), QByteArray(14, '\0'));

    // The device has no password: the default one is stored, whatever was confirmed.
    w.clock.advance(0.1);
    EXPECT_EQ(w.messages->results, QStringList{QStringLiteral("000000:2")});
    EXPECT_EQ(link->remoteVirtualDev()->DeviceID()->blePassword(), VXDevID::defaultBlePassword());
}

TEST(bleRemoteVirtualDeviceTest, OnlyAPasswordOfThisPeripheralGoesOutUnasked)
{
    struct Case {
        const char* name;
        std::function<void(bleRemoteVirtualDevice&)> give;
        QString sent;
    } cases[] = {
        {"saved with this peripheral's identifier",
         [](bleRemoteVirtualDevice& l) { EXPECT_TRUE(l.setSavedBlePassword(QStringLiteral("482915"), kId.toLower())); },
         QStringLiteral("482915")},
        {"saved with another peripheral's identifier",
         [](bleRemoteVirtualDevice& l) { EXPECT_FALSE(l.setSavedBlePassword(QStringLiteral("482915"), kOtherId)); },
         VXDevID::defaultBlePassword()},
        {"written into the identity by someone else",
         [](bleRemoteVirtualDevice& l) { l.remoteVirtualDev()->DeviceID()->setBlePassword(QStringLiteral("482915")); },
         VXDevID::defaultBlePassword()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        ScriptedDevice device(w.hub, kId);
        // Answer 0 is used, so the device reports a password of its own.
        device.confirmAnswer = 0;
        c.give(*w.link());
        w.connect();
        w.clock.advance(1.0);
        EXPECT_EQ(device.received, QStringList{QStringLiteral("060a ") + c.sent});
    }
}

TEST(bleRemoteVirtualDeviceTest, AConfirmationWhileDisconnectedConnectsFirstAndTriesAgain)
{
    World w;
    // With connects failing, the confirmation below can only wait; its password is stored at once
    // anyway.
    w.hub->peripheral(kId)->connectMode = FakeBlePeripheral::ConnectMode::Fail;
    ScriptedDevice device(w.hub, kId);
    device.confirmAnswer = 0;
    auto link = w.link();
    link->setDelegateMsg(w.messages);
    link->BleConfirmProtocolPassword(QStringLiteral("135790"));
    EXPECT_EQ(link->remoteVirtualDev()->DeviceID()->blePassword(), QStringLiteral("135790"));
    w.clock.advance(4.0);
    // At least two connect attempts within 4 s, while no confirmation reaches the device.
    EXPECT_GE(w.hub->count(QStringLiteral("connect ")), 2);
    EXPECT_TRUE(device.received.isEmpty());

    w.hub->peripheral(kId)->connectMode = FakeBlePeripheral::ConnectMode::Succeed;
    w.clock.advance(8.0);
    ASSERT_FALSE(device.received.isEmpty());
    // There may be several confirmations, but every one of them carries the password given.
    for (const auto& r : device.received)
        EXPECT_EQ(r, QStringLiteral("060a 135790"));
    EXPECT_TRUE(w.messages->results.contains(QStringLiteral("135790:0")));
}

TEST(bleRemoteVirtualDeviceTest, NotificationsAreReassembledIntoFrames)
{
    World w;
    auto link = w.link();
    link->setDelegateMsg(w.messages);
    // 20 header bytes plus 4 payload bytes make 24, split into a full chunk and a 4-byte one.
    const QList<QByteArray> answer = chunksOf(deviceFrame(0x0506, u32(1))); // 24 bytes: two chunks
    // 60 zero bytes make an 80-byte frame; the last three 20-byte chunks are all zero, so they
    // test the exception to the repeat filter.
    const QList<QByteArray> zeros = chunksOf(deviceFrame(0x0502, QByteArray(60, '\0'))); // 4 chunks, 3 all zero
    const QByteArray stray = QByteArray::fromHex("11223344556677889900aabbccddeeff00112233");

    struct Case {
        const char* name;
        std::function<QList<QByteArray>()> chunks;
        int results;
        int networkChanges;
    } cases[] = {
        {"a frame over two notifications", [&] { return answer; }, 1, 0},
        {"a repeated notification is taken once", [&] { return QList<QByteArray>{answer[0], answer[0], answer[1]}; }, 1, 0},
        {"all-zero notifications in a row are all taken", [&] { return zeros; }, 0, 1},
        {"a notification outside a frame is ignored", [&] { return QList<QByteArray>{stray} + answer; }, 1, 0},
        {"a frame that would overflow the buffer loses what was collected",
         [&] {
             // Bytes 16–19 of the first chunk are rewritten to 0x00000BB8, which announces 3000
             // bytes. Then 103 more chunks add 2060 bytes, reaching 2080, which passes the
             // 2048-byte buffer before the frame could complete.
             QList<QByteArray> list{chunksOf(deviceFrame(0x0503, QByteArray(1000, 'a'))).first()};
             list[0][16] = char(0x00); // announce 3000 bytes: never complete
             list[0][17] = char(0x00);
             list[0][18] = char(0x0B);
             list[0][19] = char(0xB8);
             for (int i = 0; i < 103; ++i)
                 list << QByteArray(20, char('A' + i % 26)) + QByteArray();
             // Varying the first byte keeps any two consecutive chunks different, so the repeat
             // filter drops none of them and they all count toward the overflow.
             for (int i = 1; i < list.size(); ++i)
                 list[i][0] = char(i); // no two alike
             return list + answer;
         },
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.messages->results.clear();
        w.messages->networkChanges = 0;
        // Each case starts with an empty buffer.
        link->CleanReceiveBufManual();
        for (const auto& chunk : c.chunks()) {
            link->receiveData(chunk);
            // The buffer position never passes 2048, even while the overflowing case runs.
            EXPECT_LE(link->receiveBufferPos(), 2048u);
        }
        EXPECT_EQ(w.messages->results.size(), c.results);
        EXPECT_EQ(w.messages->networkChanges, c.networkChanges);
        link->receiveData(stray); // so that the next case does not start with a repeat
    }
}
