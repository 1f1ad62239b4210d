// The command layer against recorded device frames, on the virtual clock: the Wi-Fi list
// reassembly and its acknowledgements, the bounded list buffer, the password result codes,
// the 5-s confirmation timeout, and the queue held while an answer is awaited.

#include "tests/support/BleFrameTestSupport.h"
#include "tests/support/TestSupport.h"

#include "ble/BleDeviceCommunicateMgr.h"
#include "ble/ControllerFrame.h"
#include "DeviceModule/VXDevID.h"

#include "platform/foundation/Clock.h"

#include <QStringList>

#include <variant>

#include <gtest/gtest.h>

using platform::VirtualClock;

namespace {

// Frames as a purifier sends them (CRC-16/MODBUS computed independently of the product's codec).
const char* const kCheck1 = "00a01bee0000050600000000000100010000000400000001";
const char* const kCheck2 = "00a01aae0000050600000000000100010000000400000002";
const char* const kChange0 = "00a04b7e0000050700000000000100010000000400000000";
const char* const kChange1 = "00a08bbf0000050700000000000100010000000400000001";
const char* const kClean0 = "00a0b84b0000050800000000000100010000000400000000";
const char* const kClean7 = "00a07a0a0000050800000000000100010000000400000007";
// The tests expect these three fragments to report as parts 1/3, 2/3 and 3/3 and, taken in order,
// to reassemble into their payloads joined end to end; kWifiEmpty is treated as an empty fragment
// of the same list.
const char* const kWifi1 = "00a0f3a000000503000000000001000300000024486f6d6500000000000000000000000000000000"
                           "00000000000000000000000000060003";
const char* const kWifi2 = "00a07c27000005030000000000020003000000244f66666963650000000000000000000000000000"
                           "00000000000000000000000000010000";
const char* const kWifi3 = "00a02730000005030000000000030003000000244361666500000000000000000000000000000000"
                           "000000000000000000000000000b0004";
const char* const kWifiEmpty = "00a0f6d900000503000000000002000300000000";
// kRunning draws the 0x0601 answer that holds the queue; kWifiState35 is a Wi-Fi state frame one
// byte short of the 36 the layer needs.
const char* const kRunning = "00a0749400000501000000000001000100000000";
const char* const kWifiState35 = "00a07904000005020000000000010001000000230000000000000000000000000000000000000000"
                           "000000000000000000000000000000";

// Turns a recorded frame back into the bytes the link would deliver.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The payload of a recorded list fragment (bytes 20 on).
QByteArray payloadOf(const char* text)
{
    // Every frame has a 20-byte header, so the list payload that a reassembled stream should
    // contain starts at offset 20.
    return hex(text).mid(20);
}

// What RecordingLink keeps of each written frame: the start word, the command, and the payload cut
// to the length the header declares.
struct SentFrame {
    uint16_t start;
    uint32_t command;
    QByteArray payload;
};

// Plays the link's side of the manager: it decodes every frame the layer writes and records
// confirmation requests, timeouts and the reports given to hear, so tests compare plain lists.
class RecordingLink : public BleCommunicateMgrDelegate {
public:
    int32_t BleSendRowData(const uint8_t* data, uint32_t length) override
    {
        const QByteArray b(reinterpret_cast<const char*>(data), qsizetype(length));
        // The header is read big-endian: the start word at byte 0, the command as 32 bits at byte
        // 4 and the payload length at byte 16; bytes 00 00 06 0d at offset 4 give command 0x060d.
        auto u16 = [&](int at) { return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); };
        auto u32 = [&](int at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
        sent.push_back({u16(0), u32(4), b.mid(20, qsizetype(u32(16)))});
        // Returning 0 reports every write as accepted.
        return 0;
    }
    void SendPasswordChannelData(const QByteArray&) override {}
    void BleConfirmPassword(const QString&) override {}
    // Only protocol confirmations and timeouts are recorded; the other password calls are ignored
    // here.
    void BleConfirmProtocolPassword(const QString& password) override { confirmRequests << password; }
    void ConfirmPasswordTimeout() override { ++timeouts; }

    // What the layer reported of a device frame, as the link would hear it.
    void hear(const BleDeviceCommunicateMgr::DeviceReports& reports)
    {
        using Mgr = BleDeviceCommunicateMgr;
        // Only list streams, list parts and protocol password results become strings; any other
        // report kind is dropped.
        for (const auto& report : reports) {
            if (const auto* list = std::get_if<Mgr::WifiListStream>(&report))
                streams << list->stream;
            else if (const auto* part = std::get_if<Mgr::WifiListPart>(&report))
                parts << QStringLiteral("%1/%2").arg(part->index).arg(part->total);
            else if (const auto* password = std::get_if<Mgr::ProtocolPasswordResult>(&report))
                results << QStringLiteral("%1:%2").arg(password->password).arg(password->result);
        }
    }

    QStringList commands() const
    {
        QStringList list;
        for (const auto& f : sent)
            list << QStringLiteral("%1").arg(f.command, 4, 16, QLatin1Char('0'));
        return list;
    }
    // Statuses of the Wi-Fi list acknowledgements (0x0605), in order.
    QList<int> acks() const
    {
        QList<int> list;
        for (const auto& f : sent)
            if (f.command == 0x0605 && f.payload.size() == 2)
                list << (uint8_t(f.payload[0]) << 8 | uint8_t(f.payload[1]));
        return list;
    }

    // Every frame the layer wrote, in write order; tests clear it to ignore earlier traffic.
    std::vector<SentFrame> sent;
    QStringList confirmRequests;
    QList<QByteArray> streams;
    QStringList parts;
    QStringList results;
    int timeouts = 0;
};

// Wires a manager to a RecordingLink under a virtual clock, so the layer's timers run on the time
// each test advances.
struct CommandLayer {
    VirtualClock clock;
    std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
    std::shared_ptr<BleDeviceCommunicateMgr> mgr = std::make_shared<BleDeviceCommunicateMgr>();

    // Type 1005 is the default; in these tests 1201 writes with start word 0x20C9 and 1101 leaves
    // the device class at 0, so its frames go unheard.
    explicit CommandLayer(int64_t type = 1005)
    {
        mgr->setDelegate(link);
        mgr->setDeviceTypeClass(type);
        // Marking the link connected lets queued commands go out from the start; a pending
        // confirmation clears it again.
        mgr->setIsBLEConnected(true);
    }
    // One device frame, then time for the layer's queued answer to go out.
    void receive(const QByteArray& frame, double wait = 0.5)
    {
        // The returned reports go straight to hear, and the wait lets a queued acknowledgement
        // leave before the test reads sent.
        link->hear(mgr->OnReceiveDataFromNetmodController(reinterpret_cast<const uint8_t*>(frame.constData()),
                                                          uint32_t(frame.size())));
        clock.advance(wait);
    }
};

// A list fragment frame built with the product's codec (for lists too long to record).
QByteArray listFragment(uint16_t index, uint16_t count, int records)
{
    // Each record is 36 bytes of filler, so 27 records make a 972-byte payload; index and count
    // become the frame's list position.
    return qbtest::controllerFrameBytes(0x0503, QByteArray(records * 36, 'x'), kStartWordFromPurifier, index, count);
}

} // namespace

TEST(BleDeviceCommunicateMgrTest, WifiListFragmentsAreReassembledAndAcknowledged)
{
    // Status 0 answers each fragment taken, a repeat of the last one included; 1 answers one out
    // of order or empty, and no stream is reported then.
    struct Case {
        const char* name;
        std::vector<const char*> fragments;
        QList<int> acks;
        QList<QByteArray> streams;
    } cases[] = {
        {"1, 2, 3", {kWifi1, kWifi2, kWifi3}, {0, 0, 0}, {payloadOf(kWifi1) + payloadOf(kWifi2) + payloadOf(kWifi3)}},
        {"1, 3: a skipped fragment", {kWifi1, kWifi3}, {0, 1}, {}},
        {"1, 2, 2, 3: a repeated fragment is taken once",
         {kWifi1, kWifi2, kWifi2, kWifi3},
         {0, 0, 0, 0},
         {payloadOf(kWifi1) + payloadOf(kWifi2) + payloadOf(kWifi3)}},
        {"an empty fragment", {kWifi1, kWifiEmpty}, {0, 1}, {}},
        {"fragment 1 in the middle restarts the list",
         {kWifi1, kWifi2, kWifi1, kWifi2, kWifi3},
         {0, 0, 0, 0, 0},
         {payloadOf(kWifi1) + payloadOf(kWifi2) + payloadOf(kWifi3)}},
    };
    // A fresh layer for each case, so no buffered fragment carries over into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLayer layer;
        for (const char* f : c.fragments)
            layer.receive(hex(f));
        EXPECT_EQ(layer.link->acks(), c.acks);
        EXPECT_EQ(layer.link->streams, c.streams);
    }

    CommandLayer layer;
    layer.receive(hex(kWifi1));
    layer.receive(hex(kWifiEmpty));
    // After fragment 1 of 3, the empty fragment adds no second part report.
    EXPECT_EQ(layer.link->parts, QStringList{QStringLiteral("1/3")}); // an empty fragment reports no progress
}

TEST(BleDeviceCommunicateMgrTest, AListLongerThanTheBufferIsRefusedWhole)
{
    // Four fragments hold 4 × 972 = 3888 bytes; the fifth would make 4860, so the whole list is
    // dropped.
    CommandLayer layer;
    // 27 records (972 bytes) per fragment: the fifth would carry the list past 4096 bytes.
    for (uint16_t i = 1; i <= 6; ++i)
        layer.receive(listFragment(i, 6, 27));
    EXPECT_TRUE(layer.link->streams.isEmpty());
    // Every fragment is acknowledged as taken, so the device finishes its list.
    EXPECT_EQ(layer.link->acks(), (QList<int>{0, 0, 0, 0, 0, 0}));

    // The next list starts afresh; one that fills the buffer to its last whole record is taken.
    layer.receive(listFragment(1, 5, 27));
    layer.receive(listFragment(2, 5, 27));
    layer.receive(listFragment(3, 5, 27));
    layer.receive(listFragment(4, 5, 27));
    // 4 × 27 + 5 = 113 records, or 4068 bytes, the most whole 36-byte records within 4096; 114
    // would need 4104.
    layer.receive(listFragment(5, 5, 5));
    ASSERT_EQ(layer.link->streams.size(), 1);
    EXPECT_EQ(layer.link->streams[0].size(), 113 * 36);
}

TEST(BleDeviceCommunicateMgrTest, PasswordResultsReachTheLinkWithTheirCodes)
{
    struct Case {
        const char* frame;
        const char* expected;
        const char* ack;
    } cases[] = {
        {kCheck1, "654321:1", "060d"}, {kCheck2, "654321:2", "060d"}, {kChange0, "654321:3", "060e"},
        {kChange1, "654321:1", "060e"}, {kClean0, "654321:4", "060f"}, {kClean7, "654321:7", "060f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        CommandLayer layer;
        // The change makes the layer remember 654321, which every result then carries; sent is
        // cleared so only the acknowledgement of the result frame remains.
        layer.mgr->SendtoControllerChangeProtocolPassword(QStringLiteral("123456"), QStringLiteral("654321"));
        layer.link->sent.clear();
        layer.receive(hex(c.frame));
        EXPECT_EQ(layer.link->results, QStringList{QString::fromLatin1(c.expected)});
        // Check results are acknowledged with 060d, change results with 060e and clean results
        // with 060f.
        EXPECT_EQ(layer.link->commands(), QStringList{QString::fromLatin1(c.ack)});
    }
}

TEST(BleDeviceCommunicateMgrTest, PasswordCommandsCheckTheirLengthAndCarryTheRightBytes)
{
    CommandLayer layer;
    // A five-character password is refused with -1 and nothing is written, yet lastPassword
    // already holds it.
    EXPECT_EQ(layer.mgr->SendtoControllerSetProtocolPassword(QStringLiteral("12345")), -1);
    EXPECT_TRUE(layer.link->sent.empty());
    EXPECT_EQ(layer.mgr->lastPassword(), QStringLiteral("12345"));

    // For type 1005 the set command goes out as 0x060B with start word 0x00C9, its payload the
    // default password followed by the new one.
    EXPECT_EQ(layer.mgr->SendtoControllerSetProtocolPassword(QStringLiteral("246810")), 0);
    ASSERT_EQ(layer.link->sent.size(), 1u);
    EXPECT_EQ(layer.link->sent[0].command, 0x060Bu);
    EXPECT_EQ(layer.link->sent[0].start, 0x00C9);
    EXPECT_EQ(layer.link->sent[0].payload, (VXDevID::defaultBlePassword() + QStringLiteral("246810")).toUtf8());

    // Clearing sends only the password given, after which lastPassword falls back to the default.
    EXPECT_EQ(layer.mgr->SendtoControllerCleanProtocolPassword(QStringLiteral("246810")), 0);
    EXPECT_EQ(layer.link->sent[1].payload, QByteArray("246810"));
    EXPECT_EQ(layer.mgr->lastPassword(), VXDevID::defaultBlePassword());
}

TEST(BleDeviceCommunicateMgrTest, AnUnansweredConfirmationTimesOutOnceAfterFiveSeconds)
{
    CommandLayer layer;
    EXPECT_EQ(layer.mgr->SendtoControllerConfirmProtocolPassword(QStringLiteral("112233")), 0);
    ASSERT_EQ(layer.link->commands(), QStringList{QStringLiteral("060a")});
    EXPECT_EQ(layer.link->sent[0].payload, QByteArray("112233"));
    // Until the answer, queued commands are refused.
    EXPECT_FALSE(layer.mgr->isBLEConnected());
    layer.mgr->Queue_SendtoControllerQueryProductInfo();
    // The timeout fires once, between 4.9 and 5.1 s, and never again over the next 10 s.
    layer.clock.advance(4.9);
    EXPECT_EQ(layer.link->commands(), QStringList{QStringLiteral("060a")});
    EXPECT_EQ(layer.link->timeouts, 0);
    layer.clock.advance(0.2);
    EXPECT_EQ(layer.link->timeouts, 1);
    layer.clock.advance(10);
    EXPECT_EQ(layer.link->timeouts, 1);

    // Answered in time: no timeout, the link is up again and queries go out.
    CommandLayer answered;
    answered.mgr->SendtoControllerConfirmProtocolPassword(QStringLiteral("112233"));
    // An answer after one second ends the wait: the layer acknowledges it with 060d, reconnects,
    // and the held 0607 query goes out with no timeout.
    answered.receive(hex(kCheck2), 1.0);
    EXPECT_TRUE(answered.mgr->isBLEConnected());
    answered.mgr->Queue_SendtoControllerQueryProductInfo();
    answered.clock.advance(10);
    EXPECT_EQ(answered.link->timeouts, 0);
    EXPECT_EQ(answered.link->results, QStringList{QStringLiteral("112233:2")});
    EXPECT_EQ(answered.link->commands(), (QStringList{"060a", "060d", "0607"}));
}

TEST(BleDeviceCommunicateMgrTest, AStaleTimeoutDoesNotSpeakForALaterConfirmation)
{
    CommandLayer layer;
    // Answered at 1 s, the first confirmation's timer must stay silent; only the timer of the
    // latest confirmation may report.
    layer.mgr->SendtoControllerConfirmProtocolPassword(QStringLiteral("112233"));
    layer.receive(hex(kCheck1), 1.0);
    layer.clock.advance(3.0);
    layer.mgr->SendtoControllerConfirmProtocolPassword(QStringLiteral("112233")); // at 4 s
    layer.clock.advance(1.5); // the first confirmation's timer ends at 5 s
    EXPECT_EQ(layer.link->timeouts, 0);
    layer.clock.advance(4.0); // the second's at 9 s
    EXPECT_EQ(layer.link->timeouts, 1);
}

TEST(BleDeviceCommunicateMgrTest, QueriesWaitForTheDeviceAndOnlyKnownDevicesAreHeard)
{
    CommandLayer layer;
    // A zero wait keeps the clock still, so the answer to the running state is checked at once.
    layer.receive(hex(kRunning), 0.0);
    EXPECT_EQ(layer.link->commands(), QStringList{QStringLiteral("0601")});
    // 0x0601 holds the queue: two Wi-Fi state queries given 0.1 s apart become one, sent
    // when the hold ends after 3 s.
    layer.mgr->Queue_SendtoControllerQueryWifiState();
    layer.clock.advance(0.1);
    layer.mgr->Queue_SendtoControllerQueryWifiState();
    // At 2.6 s only the 0601 has gone; by 3.6 s exactly one 0602 follows, so the second query was
    // merged into the first.
    layer.clock.advance(2.5);
    EXPECT_EQ(layer.link->commands().size(), 1);
    layer.clock.advance(1.0);
    EXPECT_EQ(layer.link->commands(), (QStringList{"0601", "0602"}));
    // A Wi-Fi state too short is ignored, yet the frame releases the held queue.
    layer.mgr->Queue_SendtoControllerQueryProductInfo();
    // The short frame draws no 0603 answer, but within 0.3 s the held 0607 goes out.
    layer.receive(hex(kWifiState35), 0.3);
    EXPECT_EQ(layer.link->commands(), (QStringList{"0601", "0602", "0607"}));

    CommandLayer ventilation(1201);
    ventilation.mgr->Queue_SendtoControllerQueryProductInfo();
    ASSERT_EQ(ventilation.link->sent.size(), 1u);
    // Type 1201 writes with start word 0x20C9 rather than the 0x00C9 of type 1005.
    EXPECT_EQ(ventilation.link->sent[0].start, 0x20C9);

    CommandLayer humidifier(1101); // no device class: every device frame is ignored
    EXPECT_EQ(humidifier.mgr->DeviceTypeClass(), 0);
    humidifier.receive(hex(kRunning));
    humidifier.receive(hex(kWifi1));
    // Neither the running state nor the list fragment draws an answer or a part report.
    EXPECT_TRUE(humidifier.link->sent.empty());
    EXPECT_TRUE(humidifier.link->parts.isEmpty());
}

namespace {

QByteArray frameOf(uint32_t command, const QByteArray& payload)
{
    // Builds a device frame with the product's codec, for the cases no recording covers.
    return qbtest::controllerFrameBytes(command, payload);
}

// One line per report: its kind and what the link needs of it.
QStringList describe(const BleDeviceCommunicateMgr::DeviceReports& reports)
{
    using Mgr = BleDeviceCommunicateMgr;
    // A report kind not matched here adds no line, so an unexpected kind shows as a missing entry.
    QStringList lines;
    for (const auto& report : reports) {
        if (const auto* r = std::get_if<Mgr::WifiState>(&report))
            lines << QStringLiteral("wifiState %1 %2 %3")
                         .arg(r->state.internetConnectable)
                         .arg(r->state.wifiState)
                         .arg(QString::fromLatin1(reinterpret_cast<const char*>(r->state.ssid)));
        else if (const auto* r = std::get_if<Mgr::CleanerProductInfo>(&report))
            lines << QStringLiteral("cleanerProduct %1").arg(r->info.ProductModelNo);
        else if (const auto* r = std::get_if<Mgr::VentilationProductInfo>(&report))
            lines << QStringLiteral("ventilationProduct %1").arg(r->info.ProductModelNo);
        else if (std::holds_alternative<Mgr::DeviceIsBusy>(report))
            lines << QStringLiteral("busy");
        else if (const auto* r = std::get_if<Mgr::WifiListPart>(&report))
            lines << QStringLiteral("part %1/%2").arg(r->index).arg(r->total);
        else if (const auto* r = std::get_if<Mgr::WifiListStream>(&report))
            lines << QStringLiteral("list %1").arg(r->stream.size());
        else if (const auto* r = std::get_if<Mgr::ProtocolPasswordResult>(&report))
            lines << QStringLiteral("protocolPassword %1:%2").arg(r->password).arg(r->result);
        else if (const auto* r = std::get_if<Mgr::PasswordChannelResult>(&report))
            lines << QStringLiteral("channelPassword %1:%2").arg(r->password).arg(r->result);
    }
    return lines;
}

} // namespace

// A device frame in, its reports out as values (in host order), with the answer the layer
// itself sends.
TEST(BleDeviceCommunicateMgrTest, AFrameBecomesTheReportsTheLinkActsOn)
{
    // Internet reachability and state are big-endian values at bytes 0 and 2 and the SSID starts
    // at byte 4; product info needs 64 bytes with the model at 32, so 0x04D2 gives 1234.
    QByteArray wifiState(36, '\0');
    wifiState[1] = 1; // internet reachable, big-endian
    wifiState[3] = 2; // connecting
    wifiState.replace(4, 4, "Home");
    QByteArray product(64, '\0');
    product[32] = char(0x04); // model 1234, big-endian
    product[33] = char(0xD2);

    struct Case {
        const char* name;
        int64_t type;
        QByteArray frame;
        QStringList reports;
        QStringList answers;
    } cases[] = {
        {"running state", 1005, frameOf(0x0501, {}), {}, {"0601"}},
        {"Wi-Fi state", 1005, frameOf(0x0502, wifiState), {"wifiState 1 2 Home"}, {"0603"}},
        {"Wi-Fi state too short", 1005, frameOf(0x0502, wifiState.left(35)), {}, {}},
        {"purifier product", 1005, frameOf(0x0504, product), {"cleanerProduct 1234"}, {"0608"}},
        {"ventilation product", 1201, frameOf(0x0504, product), {"ventilationProduct 1234"}, {"0608"}},
        {"product too short", 1005, frameOf(0x0504, product.left(63)), {}, {}},
        {"busy", 1005, frameOf(0x0505, {}), {"busy"}, {"0609"}},
        {"first list fragment of three", 1005, hex(kWifi1), {"part 1/3"}, {"0605"}},
        {"password result too short", 1005, frameOf(0x0506, QByteArray(3, '\0')), {}, {}},
        {"command outside the table", 1005, frameOf(0x0599, QByteArray(4, '\0')), {}, {}},
        {"unknown device class", 1101, frameOf(0x0505, {}), {}, {}},
        {"not a frame", 1005, QByteArray(10, '\0'), {}, {}},
    };
    // Reports come back from the call itself; answers are read from sent after half a second of
    // clock, each case on a fresh layer of its own type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLayer layer(c.type);
        const auto reports = layer.mgr->OnReceiveDataFromNetmodController(
            reinterpret_cast<const uint8_t*>(c.frame.constData()), uint32_t(c.frame.size()));
        EXPECT_EQ(describe(reports), c.reports);
        layer.clock.advance(0.5);
        EXPECT_EQ(layer.link->commands(), c.answers);
    }

    // The legacy password channel: an answer 0-3 with the remembered password, else nothing.
    CommandLayer layer;
    // Without a remembered password the channel yields no report at all.
    EXPECT_FALSE(layer.mgr->OnReceivePasswordChannelData(QByteArray(1, '\0'))) << "no password remembered yet";
    // The set call is accepted and leaves 135790 as the password later channel results carry.
    layer.mgr->SendtoControllerSetProtocolPassword(QStringLiteral("135790"));
    struct Answer {
        QByteArray bytes;
        QStringList reports;
    } answers[] = {
        {QByteArray(1, '\0'), {"channelPassword 135790:0"}},
        {QByteArray("\x03\x07", 2), {"channelPassword 135790:3"}},
        {QByteArray(1, '\x04'), {}},
        {QByteArray(), {}},
    };
    // Only the first byte counts: 0 and 3 are reported with the password, while 4 and an empty
    // answer yield nothing.
    for (const auto& a : answers) {
        const auto report = layer.mgr->OnReceivePasswordChannelData(a.bytes);
        EXPECT_EQ(report ? describe({*report}) : QStringList(), a.reports) << a.bytes.toHex().constData();
    }
}
