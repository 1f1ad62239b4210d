#pragma once
// The frame a portable dust detector speaks over Bluetooth LE, little-endian, its length a
// whole number of 20-byte chunks:
//
//   offset  0  u16  magic 0x8899 (bytes 99 88)
//   offset  2  u16  checksum: the sum of every byte from offset 8 to the end of the frame,
//                   padding included, modulo 65536
//   offset  4  u16  total length of the frame in bytes, padding included
//   offset  6  u16  sequence number (one process-wide counter for every frame built)
//   offset  8  u16  command
//   offset 10  n    payload, then zero bytes up to the total length
//
// Stateless free functions apart from the sequence counter, which is safe to use from any
// thread. Frame buffers come from `BleZeroMalloc` and are released with `BleSafeFree`.

#include <cstddef>
#include <cstdint>

constexpr uint16_t kDetectorFrameMagic = 0x8899;
constexpr uint32_t kDetectorFrameHeaderSize = 10; // magic .. command; the payload follows
constexpr uint32_t kDetectorFrameChunkSize = 20;
constexpr uint32_t kDetectorFrameMaxProcessSize = 1024; // longer frames are not processed

// Commands.
enum : uint16_t {
    kDetectorCmdCameraShown = 0x0101,  // phone to detector, no payload
    kDetectorCmdLinkReady = 0x0102,    // phone to detector, no payload
    kDetectorCmdVariableInfo = 0x0601, // detector to phone: the 8-byte variable information
    kDetectorCmdFixedInfo = 0x0602,    // detector to phone: the 12-byte fixed information
    kDetectorCmdSettingReturn = 0x0603, // detector to phone: signed 16-bit result
};

// Builds a zero-filled frame of 20 x (floor((n + 11) / 20) + 1) bytes for an n-byte payload
// (20 bytes up to n = 8, 40 from n = 9) with magic, length, the next sequence
// number, the command, the payload at offset 10 and the checksum; the caller frees it with
// BleSafeFree. None (and *outTotalLength 0) for a missing payload of non-zero length, a frame
// whose length does not fit its 16-bit field, or no memory. `outTotalLength` may be null.
uint8_t* PackDetectorFrame(uint16_t command, const uint8_t* payload, uint32_t payloadLength,
                           uint32_t* outTotalLength);

// The plain sum of the bytes (0 for a count below 1 or no bytes).
int32_t DetectorFrameByteSum(const uint8_t* bytes, int32_t count);
