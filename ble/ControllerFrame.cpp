/*
 * Builds, classifies and parses controller frames, and computes their CRC-16/MODBUS with tables
 * made at compile time. PackControllerFrame writes the header big-endian, copies the payload and
 * then fills in the CRC over bytes 4 to the end. CheckControllerFrame uses the same CRC to judge a
 * receive buffer before UnpackControllerFrame copies it into a record. Every block comes from
 * BleZeroMalloc, whose zero fill leaves the CRC bytes 0 until they are written.
 */
#include "ble/ControllerFrame.h"

#include "DeviceModule/VXDeviceStructs.h"

#include <QtEndian>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// CRC-16/MODBUS, reflected polynomial 0xA001, sliced sixteen bytes at a time: kCRCTables[0] is
// the classic one-byte table, kCRCTables[k] advances a byte through k further zero bytes, so one
// step folds sixteen input bytes with independent lookups instead of a chain of sixteen.
using CRCTables = std::array<std::array<uint16_t, 256>, 16>;

constexpr CRCTables makeCRCTables()
{
    CRCTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        t[0][i] = crc;
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

constexpr CRCTables kCRCTables = makeCRCTables();
// Pins two entries, so any change to how the tables are built that alters them fails to compile.
static_assert(kCRCTables[0][1] == 0xC0C1 && kCRCTables[0][0x80] == 0xA001);

uint16_t crc16(const uint8_t* bytes, size_t count)
{
    const auto& t = kCRCTables;
    uint32_t crc = 0xFFFF;
    while (count >= 16) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, bytes, sizeof a);
        std::memcpy(&b, bytes + 8, sizeof b);
        // XORing the running CRC into the low 16 bits folds it into the first two input bytes,
        // which are the low bytes of the little-endian load. A 21-byte input takes one 16-byte
        // step here and then 5 single-byte steps below.
        a = qFromLittleEndian(a) ^ crc;
        b = qFromLittleEndian(b);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF]
            ^ t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56]
            ^ t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF]
            ^ t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56];
        bytes += 16;
        count -= 16;
    }
    while (count--)
        crc = (crc >> 8) ^ t[0][(crc ^ *bytes++) & 0xFF];
    return uint16_t(crc);
}

bool isAcceptedStartWord(uint16_t word)
{
    // Each of four low bytes, paired with high byte 0x00 or 0x20.
    switch (word) {
    case 0x00A0:
    case 0x00B9:
    case 0x00C9:
    case 0x00FA:
    case 0x20A0:
    case 0x20B9:
    case 0x20C9:
    case 0x20FA:
        return true;
    default:
        return false;
    }
}

// Whole frame size announced by a header, in 64 bits so that a length near 2^32 can never
// wrap around and pass for a short frame.
uint64_t announcedSize(const uint8_t* header)
{
    return uint64_t(qFromBigEndian<uint32_t>(header + 16)) + kControllerFrameHeaderSize;
}

} // namespace

uint8_t* PackControllerFrame(ControllerFrame* frame, uint32_t* outLength)
{
    // Cleared first, so every failing return leaves *outLength at 0.
    if (outLength)
        *outLength = 0;
    if (!frame)
        return nullptr;
    const uint64_t total = uint64_t(frame->payloadLength) + kControllerFrameHeaderSize;
    // Keeping the total at 1023 or less also keeps payloadLength + 16 at 1019 or less, so the
    // uint16_t count passed to the CRC below cannot be cut short.
    if (total > kControllerFrameMaxBuildSize)
        return nullptr;
    if (frame->payloadLength != 0 && !frame->payload)
        return nullptr;

    auto* out = static_cast<uint8_t*>(BleZeroMalloc(uint32_t(total)));
    if (!out)
        return nullptr;
    qToBigEndian<uint16_t>(frame->startWord, out + 0);
    qToBigEndian<uint32_t>(frame->command, out + 4);
    qToBigEndian<uint32_t>(frame->sequence, out + 8);
    qToBigEndian<uint16_t>(frame->fragmentIndex, out + 12);
    qToBigEndian<uint16_t>(frame->fragmentCount, out + 14);
    qToBigEndian<uint32_t>(frame->payloadLength, out + 16);
    if (frame->payloadLength != 0)
        std::memcpy(out + kControllerFrameHeaderSize, frame->payload, frame->payloadLength);

    // The CRC covers everything after the CRC field: 16 header bytes plus the payload, so a 5-byte
    // payload gives 21 bytes from offset 4.
    const uint16_t crc = ControllerFrameCRC16(out + 4, uint16_t(frame->payloadLength + 16));
    qToBigEndian<uint16_t>(crc, out + 2);
    frame->crc = crc;
    if (outLength)
        *outLength = uint32_t(total);
    return out;
}

uint16_t ControllerFrameCRC16(const uint8_t* bytes, uint16_t count)
{
    if (!bytes)
        return 0;
    return crc16(bytes, count);
}

int32_t CheckControllerFrame(const uint8_t* buffer, uint32_t length)
{
    if (!buffer || length < kControllerFrameHeaderSize)
        return -1;
    if (!isAcceptedStartWord(qFromBigEndian<uint16_t>(buffer)))
        return -1;
    const uint64_t size = announcedSize(buffer);
    // The announced size is larger than the bytes held, so more bytes are still to come.
    if (size > length)
        return 1;
    const uint16_t expected = qFromBigEndian<uint16_t>(buffer + 2);
    // size minus 4 skips the start word and the CRC field: for a 5-byte payload, size is 25 and
    // the CRC runs over 21 bytes. Any bytes past `size` are left out.
    return crc16(buffer + 4, size_t(size - 4)) == expected ? 0 : 2;
}

ControllerFrame* UnpackControllerFrame(const uint8_t* buffer, uint32_t length)
{
    if (!buffer || length < kControllerFrameHeaderSize || length > kControllerFrameMaxParseSize)
        return nullptr;
    if (announcedSize(buffer) > length)
        return nullptr;

    void* block = BleZeroMalloc(sizeof(ControllerFrame));
    if (!block)
        return nullptr;
    // Placement new sets the member defaults in the zeroed block; ControllerFrame has only plain
    // members, so BleSafeFree can release it without calling a destructor.
    auto* frame = new (block) ControllerFrame;
    frame->startWord = qFromBigEndian<uint16_t>(buffer + 0);
    frame->crc = qFromBigEndian<uint16_t>(buffer + 2);
    frame->command = qFromBigEndian<uint32_t>(buffer + 4);
    frame->sequence = qFromBigEndian<uint32_t>(buffer + 8);
    frame->fragmentIndex = qFromBigEndian<uint16_t>(buffer + 12);
    frame->fragmentCount = qFromBigEndian<uint16_t>(buffer + 14);
    frame->payloadLength = qFromBigEndian<uint32_t>(buffer + 16);
    if (frame->payloadLength != 0) {
        // On no memory the record still comes back, with its length and no payload.
        frame->payload = static_cast<uint8_t*>(BleZeroMalloc(frame->payloadLength));
        if (frame->payload)
            std::memcpy(frame->payload, buffer + kControllerFrameHeaderSize, frame->payloadLength);
    }
    return frame;
}

void* BleZeroMalloc(uint32_t n)
{
    // A request for 0 bytes gets 1 byte, because calloc may return null for a zero size, and
    // callers would read null as running out of memory.
    return std::calloc(n ? n : 1, 1);
}

void BleSafeFree(void* block)
{
    std::free(block);
}
