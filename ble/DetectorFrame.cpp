/*
 * Builds the detector's outgoing frames and sums frame bytes. PackDetectorFrame sizes a
 * zero-filled buffer, writes the header and payload, then fills in the checksum last. The
 * receiving side checks incoming frames with the same byte sum.
 */
#include "ble/DetectorFrame.h"

#include "ble/ControllerFrame.h"

#include <QtEndian>

#include <atomic>
#include <cstring>

namespace {

// Every frame built takes the next value, whoever builds it.
std::atomic<uint32_t> g_sequence{0};

} // namespace

uint8_t* PackDetectorFrame(uint16_t command, const uint8_t* payload, uint32_t payloadLength,
                           uint32_t* outTotalLength)
{
    if (outTotalLength)
        *outTotalLength = 0;
    if (!payload && payloadLength > 0)
        return nullptr;
    // The 64-bit math keeps a huge payloadLength from wrapping. For n = 29 this gives 20 x ((40 /
    // 20) + 1) = 60 bytes, and any payload above 65508 bytes is refused below.
    const uint64_t total = kDetectorFrameChunkSize * ((uint64_t(payloadLength) + 11) / kDetectorFrameChunkSize + 1);
    if (total > 0xFFFF)
        return nullptr; // the length field could not say how long it is
    auto* out = static_cast<uint8_t*>(BleZeroMalloc(uint32_t(total)));
    if (!out)
        return nullptr;
    const uint16_t sequence = uint16_t(g_sequence.fetch_add(1, std::memory_order_relaxed));
    qToLittleEndian<uint16_t>(kDetectorFrameMagic, out + 0);
    qToLittleEndian<uint16_t>(uint16_t(total), out + 4);
    qToLittleEndian<uint16_t>(sequence, out + 6);
    qToLittleEndian<uint16_t>(command, out + 8);
    if (payloadLength > 0)
        std::memcpy(out + kDetectorFrameHeaderSize, payload, payloadLength);
    // The sum is taken after the payload is copied and before offset 2 is written, so the checksum
    // covers the command, payload and padding but not itself.
    const int32_t sum = DetectorFrameByteSum(out + 8, int32_t(total - 8));
    qToLittleEndian<uint16_t>(uint16_t(uint32_t(sum) & 0xFFFF), out + 2);
    if (outTotalLength)
        *outTotalLength = uint32_t(total);
    return out;
}

int32_t DetectorFrameByteSum(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count < 1)
        return 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}
