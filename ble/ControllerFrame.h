#pragma once
// The frame of every Bluetooth exchange with a purifier's or ventilation unit's controller:
// a 20-byte big-endian header followed by the payload.
//
//   offset  0  u16  start word (low byte direction, high byte device class)
//   offset  2  u16  CRC-16/MODBUS of bytes 4 .. end of payload, high byte first
//   offset  4  u32  command
//   offset  8  u32  sequence (0 in frames we send, ignored on receipt)
//   offset 12  u16  fragment index (1-based)
//   offset 14  u16  fragment count
//   offset 16  u32  payload length n
//   offset 20  n    payload
//
// Stateless free functions. Frame buffers and parsed records come from `BleZeroMalloc` and
// are released with `BleSafeFree`; nothing here logs or throws.

#include <cstddef>
#include <cstdint>

// The payload records and their byte-order helpers live with the records.
#include "DeviceModule/VXDeviceStructs.h"
#include "DeviceModule/VXSSIDNode.h"

// Start words: phone to purifier / ventilation unit, and the device's answers.
constexpr uint16_t kStartWordToPurifier = 0x00C9;
constexpr uint16_t kStartWordToVentilation = 0x20C9;
constexpr uint16_t kStartWordFromPurifier = 0x00A0;
constexpr uint16_t kStartWordFromVentilation = 0x20A0;

constexpr uint32_t kControllerFrameHeaderSize = 20;
constexpr uint32_t kControllerFrameMaxBuildSize = 1023; // frames we build
constexpr uint32_t kControllerFrameMaxParseSize = 1024; // receive buffers we parse

// A frame in host byte order. In a parsed record `payload` is its own block (free it with
// `BleSafeFree` together with the record); in a record a sender fills in it points at the
// sender's bytes, which `PackControllerFrame` only copies.
struct ControllerFrame {
    uint16_t startWord = 0;
    uint16_t crc = 0;
    uint32_t command = 0;
    uint32_t sequence = 0;
    uint16_t fragmentIndex = 0;
    uint16_t fragmentCount = 0;
    uint32_t payloadLength = 0;
    uint8_t* payload = nullptr;
};

// Builds the wire bytes of `frame` (payloadLength + 20 bytes, a block the caller frees with
// BleSafeFree) and writes the CRC back into `frame->crc`. None, with *outLength 0, for a
// missing record, a frame above 1023 bytes, a missing payload of non-zero length, or no
// memory.
uint8_t* PackControllerFrame(ControllerFrame* frame, uint32_t* outLength);

// CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF, no final XOR). 0xFFFF for a count of 0;
// 0 for a null pointer.
uint16_t ControllerFrameCRC16(const uint8_t* bytes, uint16_t count);

// Classifies the first `length` bytes of a receive buffer: -1 too short (< 20) or a start
// word not among the eight accepted, 1 incomplete, 2 complete but the CRC does not match,
// 0 complete and valid. Bytes after the payload are ignored.
int32_t CheckControllerFrame(const uint8_t* buffer, uint32_t length);

// Parses a complete buffer (20 <= length <= 1024 and length >= payload length + 20) into a
// new host-order record with its own copy of the payload; none otherwise. Checks neither
// start word nor CRC: classify first.
ControllerFrame* UnpackControllerFrame(const uint8_t* buffer, uint32_t length);

// A new zero-filled block of n bytes, or none when memory runs out.
void* BleZeroMalloc(uint32_t n);
// Frees a block; nothing for none.
void BleSafeFree(void* block);
