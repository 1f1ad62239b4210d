/*
 * Tests the controller frame codec: a CRC-16/MODBUS checked against a bitwise reference, packing
 * to a 20-byte big-endian header plus payload, classifying raw buffers, parsing them back into
 * heap copies, byte-swapping device records, and the allocation helpers. The golden frames show
 * the header layout: start word at bytes 0-1, CRC at 2-3 (high byte first), command at 4-7,
 * sequence at 8-11, fragment index and count at 12-15, payload length at 16-19, with the CRC taken
 * over byte 4 to the end. The classifier returns -1 for not a frame, 1 for incomplete, 0 for
 * complete and 2 for a CRC mismatch. The helpers wrap the C-style calls in QByteArray, and Bytes
 * and Frame release results through BleSafeFree.
 */
#include "ble/ControllerFrame.h"
#include "DeviceModule/VXDeviceStructs.h"
#include "DeviceModule/VXSSIDNode.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <memory>

namespace {

// Decodes hex text into raw bytes for the golden frames and for record images.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

struct BleFree {
    void operator()(void* p) const { BleSafeFree(p); }
};
using Bytes = std::unique_ptr<uint8_t, BleFree>;

// The payload is freed before the frame, and only when the frame exists, because a null frame has
// no payload field to read. BleSafeFree accepts null (see the allocation test).
struct FrameFree {
    void operator()(ControllerFrame* f) const
    {
        if (f)
            BleSafeFree(f->payload);
        BleSafeFree(f);
    }
};
using Frame = std::unique_ptr<ControllerFrame, FrameFree>;

// Takes the frame by value because PackControllerFrame writes the computed CRC back into it. A
// refused frame gives an empty array.
QByteArray pack(ControllerFrame frame)
{
    uint32_t length = 0;
    Bytes bytes(PackControllerFrame(&frame, &length));
    if (!bytes)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes.get()), length);
}

// A single fragment (1 of 1) carrying the payload. The local copy gives data() a writable pointer
// without touching the caller's bytes.
QByteArray packPayload(uint16_t start, uint32_t command, const QByteArray& payload)
{
    QByteArray copy = payload;
    ControllerFrame f;
    f.startWord = start;
    f.command = command;
    f.fragmentIndex = 1;
    f.fragmentCount = 1;
    f.payloadLength = uint32_t(copy.size());
    // An empty payload is passed as null with length 0, so no pointer is ever given for zero
    // bytes.
    f.payload = copy.isEmpty() ? nullptr : reinterpret_cast<uint8_t*>(copy.data());
    return pack(f);
}

// Returns the classifier code: -1, 0, 1 or 2.
int32_t check(const QByteArray& b)
{
    return CheckControllerFrame(reinterpret_cast<const uint8_t*>(b.constData()), uint32_t(b.size()));
}

// The result is wrapped so that both the parsed frame and its payload copy are freed.
Frame unpack(const QByteArray& b)
{
    return Frame(UnpackControllerFrame(reinterpret_cast<const uint8_t*>(b.constData()), uint32_t(b.size())));
}

// Independent bitwise CRC-16/MODBUS to compare the table-driven one against.
uint16_t bitwiseModbus(const QByteArray& data)
{
    // Starts at 0xFFFF and shifts right once per bit, XORing the reflected polynomial 0xA001
    // whenever a 1 drops out. With no bytes it returns 0xFFFF unchanged.
    uint16_t crc = 0xFFFF;
    for (char c : data) {
        crc ^= uint8_t(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

uint16_t crcOf(const QByteArray& data)
{
    // The length is passed as 16 bits. Every input here stays below 1100 bytes.
    return ControllerFrameCRC16(reinterpret_cast<const uint8_t*>(data.constData()), uint16_t(data.size()));
}

} // namespace

TEST(ControllerFrameCRC, CatalogueAndExampleValues)
{
    // "123456789" is the standard check input for CRC-16/MODBUS. The second input is the golden
    // frame's bytes from offset 4, whose CRC appears at bytes 2-3 of that frame.
    EXPECT_EQ(crcOf(QByteArray("123456789")), 0x4B37);
    EXPECT_EQ(crcOf(hex("00000601000000000001000100000000")), 0x7797);
    const uint8_t one = 0;
    // Zero length returns the initial 0xFFFF, while a null pointer returns 0, so the two cases can
    // be told apart.
    EXPECT_EQ(ControllerFrameCRC16(&one, 0), 0xFFFF);
    EXPECT_EQ(ControllerFrameCRC16(nullptr, 5), 0);
}

TEST(ControllerFrameCRC, TableMatchesBitwiseDefinition)
{
    // A fixed seed keeps the random inputs, and any failing round, the same on every run.
    QRandomGenerator rng(20260601);
    for (int round = 0; round < 200; ++round) {
        // Lengths from 1 to 1099, because bounded excludes its upper limit.
        QByteArray data(int(rng.bounded(1, 1100)), '\0');
        for (char& c : data)
            c = char(rng.bounded(256));
        ASSERT_EQ(crcOf(data), bitwiseModbus(data)) << "round " << round;
    }
}

// The checksum folds eight bytes at a time; every start alignment and every tail length must
// give the bytewise result, including lengths below one full step.
TEST(ControllerFrameCRC, AnyAlignmentAndTailLength)
{
    QRandomGenerator rng(7);
    QByteArray buffer(96, '\0');
    for (char& c : buffer)
        c = char(rng.bounded(256));
    for (int offset = 0; offset < 8; ++offset) {
        for (int length = 0; length <= 40; ++length) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
            const QByteArray slice = buffer.mid(offset, length);
            // Points into the original buffer at the offset, not into the copy made by mid, so the
            // checksum really reads from a shifted address.
            const auto* at = reinterpret_cast<const uint8_t*>(buffer.constData()) + offset;
            EXPECT_EQ(ControllerFrameCRC16(at, uint16_t(length)), bitwiseModbus(slice));
        }
    }
}

TEST(ControllerFramePack, GoldenRealtimeQueryToPurifier)
{
    ControllerFrame f;
    f.startWord = kStartWordToPurifier;
    f.command = 0x0601;
    f.fragmentIndex = 1;
    f.fragmentCount = 1;
    // Preset to a wrong value to show that packing overwrites it.
    uint32_t length = 99;
    Bytes bytes(PackControllerFrame(&f, &length));
    ASSERT_TRUE(bytes);
    // With no payload, the frame is the 20-byte header only.
    ASSERT_EQ(length, 20u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.get()), 20),
              hex("00C9779700000601000000000001000100000000"));
    EXPECT_EQ(f.crc, 0x7797);
}

TEST(ControllerFramePack, GoldenFrameWithPayloadToVentilation)
{
    // Credentials-sized payload: header big-endian, CRC over command..payload end.
    const QByteArray payload = hex("0102030405");
    // 20 header bytes plus 5 payload bytes give the 25 checked below.
    const QByteArray frame = packPayload(kStartWordToVentilation, 0x0606, payload);
    ASSERT_EQ(frame.size(), 25);
    EXPECT_EQ(frame.left(2), hex("20C9"));
    EXPECT_EQ(frame.mid(4, 16), hex("00000606000000000001000100000005"));
    EXPECT_EQ(frame.mid(20), payload);
    // The CRC covers byte 4 to the end and is stored high byte first at bytes 2-3.
    const uint16_t crc = bitwiseModbus(frame.mid(4));
    EXPECT_EQ(uint8_t(frame.at(2)), crc >> 8);
    EXPECT_EQ(uint8_t(frame.at(3)), crc & 0xFF);
}

TEST(ControllerFramePack, SizeLimits)
{
    // 1003 payload bytes plus the 20-byte header make 1023, the largest frame accepted. 1004 is
    // refused just below.
    const QByteArray largest = packPayload(kStartWordToPurifier, 0x0606, QByteArray(1003, 'x'));
    EXPECT_EQ(largest.size(), 1023);
    EXPECT_EQ(check(largest), 0);

    QByteArray tooBig(1004, 'x');
    ControllerFrame f;
    f.payloadLength = 1004;
    f.payload = reinterpret_cast<uint8_t*>(tooBig.data());
    uint32_t length = 7;
    EXPECT_EQ(PackControllerFrame(&f, &length), nullptr);
    // On refusal the out length is set to 0, even though it held 7 before the call.
    EXPECT_EQ(length, 0u);

    length = 7;
    EXPECT_EQ(PackControllerFrame(nullptr, &length), nullptr);
    EXPECT_EQ(length, 0u);

    // A length without bytes behind it is refused rather than read from nowhere.
    ControllerFrame missing;
    // The payload pointer is left null here, so the frame has a length with no bytes behind it.
    missing.payloadLength = 4;
    EXPECT_EQ(PackControllerFrame(&missing, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(ControllerFrameCheck, ClassificationTable)
{
    // 20 + 64 = 84 bytes. The damaged copies below change one thing each.
    const QByteArray valid = packPayload(kStartWordFromPurifier, 0x0504, QByteArray(64, '\x11'));
    QByteArray damaged = valid;
    // Byte 30 lies inside the payload, so only the CRC comparison can catch the change.
    damaged[30] = char(damaged[30] ^ 0x01);
    QByteArray damagedCrc = valid;
    damagedCrc[2] = char(damagedCrc[2] ^ 0x80);
    QByteArray wrongStart = valid;
    wrongStart[0] = 0x10;
    QByteArray absurd = valid;
    // Bytes 16-19 are the payload length field.
    absurd.replace(16, 4, hex("FFFFFFFF"));
    QByteArray nearWrap = valid;
    nearWrap.replace(16, 4, hex("FFFFFFED")); // + 20 wraps to 1 in 32 bits

    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t expected;
    } cases[] = {
        {"empty", QByteArray(), -1},
        {"19 bytes of a valid frame", valid.left(19), -1},
        {"19 zero bytes", QByteArray(19, '\0'), -1},
        {"start word 0x10A0", wrongStart, -1},
        {"header only of a 64-byte payload", valid.left(20), 1},
        {"one byte short", valid.left(valid.size() - 1), 1},
        {"complete", valid, 0},
        {"complete with zero padding to 100 bytes", valid + QByteArray(100 - valid.size(), '\0'), 0},
        {"payload byte changed", damaged, 2},
        {"CRC field changed", damagedCrc, 2},
        {"absurd length", absurd, 1},
        {"length that wraps in 32 bits", nearWrap, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(c.bytes), c.expected) << c.name;
    // A null buffer is "not a frame" even when a length is given.
    EXPECT_EQ(CheckControllerFrame(nullptr, 40), -1);
}

TEST(ControllerFrameCheck, AcceptedStartWords)
{
    // Accepted words have high byte 0x00 or 0x20 and low byte A0, B9, C9 or FA. Changing either
    // byte, or swapping them, is rejected.
    for (uint16_t word : {0x00A0, 0x00B9, 0x00C9, 0x00FA, 0x20A0, 0x20B9, 0x20C9, 0x20FA})
        EXPECT_EQ(check(packPayload(word, 0x0501, {})), 0) << std::hex << word;
    for (uint16_t word : {0x0000, 0x00A1, 0x10A0, 0x21A0, 0xA000, 0xC900, 0xFFFF})
        EXPECT_EQ(check(packPayload(word, 0x0501, {})), -1) << std::hex << word;
}

TEST(ControllerFrameUnpack, RoundTripAndPadding)
{
    const QByteArray payload = hex("DEADBEEF00");
    ControllerFrame f;
    f.startWord = kStartWordFromVentilation;
    f.command = 0x0503;
    f.sequence = 0x01020304;
    f.fragmentIndex = 2;
    f.fragmentCount = 3;
    QByteArray copy = payload;
    f.payloadLength = uint32_t(copy.size());
    f.payload = reinterpret_cast<uint8_t*>(copy.data());
    const QByteArray wire = pack(f);
    // The CRC read from the packed bytes, high byte first, is what the parser must report.
    const uint16_t crc = uint16_t((uint8_t(wire.at(2)) << 8) | uint8_t(wire.at(3)));
    // The padded copy adds zeros up to 40 bytes and must parse to the same frame.
    const QByteArray padded = wire + QByteArray(40 - wire.size(), '\0');

    for (const QByteArray& bytes : {wire, padded}) {
        Frame parsed = unpack(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->startWord, 0x20A0);
        EXPECT_EQ(parsed->crc, crc);
        EXPECT_EQ(parsed->command, 0x0503u);
        EXPECT_EQ(parsed->sequence, 0x01020304u);
        EXPECT_EQ(parsed->fragmentIndex, 2);
        EXPECT_EQ(parsed->fragmentCount, 3);
        ASSERT_EQ(parsed->payloadLength, 5u);
        ASSERT_NE(parsed->payload, nullptr);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(parsed->payload), 5), payload);
        // The parsed payload is a fresh allocation, not a pointer into the input or to the source
        // bytes.
        EXPECT_NE(parsed->payload, f.payload);
    }

    // A frame with no payload parses to length 0 and a null payload pointer.
    Frame empty = unpack(packPayload(kStartWordFromPurifier, 0x0501, {}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->payloadLength, 0u);
    EXPECT_EQ(empty->payload, nullptr);
}

TEST(ControllerFrameUnpack, RefusedBuffers)
{
    const QByteArray valid = packPayload(kStartWordFromPurifier, 0x0504, QByteArray(64, 'a'));
    // A valid frame inside a 1025-byte buffer classifies as complete but is not parsed.
    const QByteArray oversized = valid + QByteArray(1025 - valid.size(), '\0');
    EXPECT_EQ(check(oversized), 0);
    EXPECT_FALSE(unpack(oversized));

    // Fewer than 20 bytes, a truncated payload and an absurd length are all refused by the parser
    // too.
    EXPECT_FALSE(unpack(valid.left(19)));
    EXPECT_FALSE(unpack(valid.left(valid.size() - 1)));
    QByteArray absurd = valid;
    absurd.replace(16, 4, hex("FFFFFFFF"));
    EXPECT_FALSE(unpack(absurd));
    EXPECT_EQ(UnpackControllerFrame(nullptr, 100), nullptr);

    // Start word and CRC are the classifier's business, not the parser's.
    QByteArray foreign = valid;
    foreign[0] = 0x55;
    foreign[3] = 0x00;
    // Start word 0x55.. and a changed CRC byte still parse.
    EXPECT_TRUE(unpack(foreign));
}

TEST(ControllerFrameSwap, ByteSwaps)
{
    EXPECT_EQ(ByteSwap16(0x1234), 0x3412);
    EXPECT_EQ(ByteSwap32(0x12345678u), 0x78563412u);
}

TEST(ControllerFrameSwap, PurifyProductInfoFromPayload)
{
    QByteArray payload(64, '\0');
    for (int i = 0; i < 12; ++i)
        payload[i] = char(0xA0 + i);
    payload.replace(12, 12, "100112345678");
    payload.replace(32, 12, hex("0102" "1234" "FFFE" "0003" "0004" "0005"));
    payload.replace(44, 8, hex("0011223344556677"));
    payload[52] = char(0x5A);
    payload[63] = char(0x7F);

    // Record layout used here: bytes 0-11 ProductID, 12-23 ProductSN, 32-43 six 16-bit fields,
    // 44-51 Filter3ID, 52 paramCheck.
    auto info = _purifyproductinfo::fromBytes(reinterpret_cast<const uint8_t*>(payload.constData()), 64);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->paramCheck, 0x5A);
    EXPECT_EQ(info->toBytes(), payload) << "a record image writes back the bytes it was read from";

    // Turns the big-endian 16-bit fields into numbers: FF FE becomes LocalFwVer -2, and 0xA0 + 11
    // = 0xAB stays in ProductID[11]. Text fields stay as they are and paramCheck is cleared to 0.
    SwapPurifyProductInfo(&*info);
    EXPECT_EQ(info->ProductModelNo, 0x0102);
    EXPECT_EQ(info->ProductHwVer, 0x1234);
    EXPECT_EQ(info->LocalFwVer, -2);
    EXPECT_EQ(info->LocalBLVer, 3);
    EXPECT_EQ(info->ProtocolVer, 4);
    EXPECT_EQ(info->ManfcConfigVer, 5);
    EXPECT_EQ(info->paramCheck, 0);
    EXPECT_EQ(QByteArray(info->ProductSN, 12), QByteArray("100112345678"));
    EXPECT_EQ(uint8_t(info->ProductID[11]), 0xAB);
    EXPECT_EQ(info->Filter3ID[7], 0x77);

    // 63 bytes is one short of the 64-byte record, so nothing is read.
    EXPECT_FALSE(_purifyproductinfo::fromBytes(reinterpret_cast<const uint8_t*>(payload.constData()), 63));
}

TEST(ControllerFrameSwap, VentilationProductInfoFromPayload)
{
    QByteArray payload(64, '\0');
    payload.replace(32, 12, hex("0A0B" "0001" "0002" "0003" "0004" "0005"));
    // Bytes 54-55 hold LocalFwID, read as the signed 16-bit value int16_t(0x8001).
    payload.replace(54, 2, hex("8001"));
    payload[44] = char(0x44); // reserved bytes are carried, not swapped
    payload[45] = char(0x45);
    auto info = _ventilationproductinfo::fromBytes(reinterpret_cast<const uint8_t*>(payload.constData()), 64);
    ASSERT_TRUE(info);
    // The swap returns the record it was given.
    EXPECT_EQ(SwapVentilationProductInfo(&*info), &*info);
    EXPECT_EQ(info->ProductModelNo, 0x0A0B);
    EXPECT_EQ(info->ProductHwVer, 1);
    EXPECT_EQ(info->ManfcConfigVer, 5);
    EXPECT_EQ(info->LocalFwID, int16_t(0x8001));
    SwapVentilationProductInfo(&*info);
    EXPECT_EQ(info->toBytes(), payload) << "the swap is its own inverse";
}

TEST(ControllerFrameSwap, WifiRecordsAreTheirOwnInverse)
{
    QByteArray entryBytes(36, '\0');
    entryBytes.replace(0, 4, "Home");
    // Bytes 32-35 hold channel and security as big-endian 16-bit values: 000B is 11 and 0004 is 4.
    // Bytes 0-3 hold the text "Home".
    entryBytes.replace(32, 4, hex("000B0004"));
    auto entry = _ssidnode::fromBytes(reinterpret_cast<const uint8_t*>(entryBytes.constData()), 36);
    ASSERT_TRUE(entry);
    SwapSSIDNode(&*entry);
    EXPECT_EQ(entry->channel, 11);
    EXPECT_EQ(entry->security, 4);
    SwapSSIDNode(&*entry);
    EXPECT_EQ(entry->toBytes(), entryBytes);

    QByteArray stateBytes(36, '\0');
    // internetConnectable and wifiState occupy the first four bytes, as 1 and 2.
    stateBytes.replace(0, 4, hex("00010002"));
    auto state = _nwmodulestate::fromBytes(reinterpret_cast<const uint8_t*>(stateBytes.constData()), 36);
    ASSERT_TRUE(state);
    SwapWifiStateInfo(&*state);
    EXPECT_EQ(state->internetConnectable, 1);
    EXPECT_EQ(state->wifiState, 2);
    SwapWifiStateInfo(&*state);
    EXPECT_EQ(state->toBytes(), stateBytes);
}

TEST(ControllerFrameAlloc, ZeroMallocAndSafeFree)
{
    // Every byte of the block must read as 0.
    Bytes block(static_cast<uint8_t*>(BleZeroMalloc(64)));
    ASSERT_TRUE(block);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(block.get()[i], 0);
    BleSafeFree(nullptr);
    // A zero-byte request still returns a non-null block.
    Bytes none(static_cast<uint8_t*>(BleZeroMalloc(0)));
    EXPECT_TRUE(none) << "an empty block is still a block the caller may free";
}
