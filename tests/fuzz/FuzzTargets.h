#pragma once
// The two fuzz targets, shared by the libFuzzer programs (clang build) and the corpus replay
// test (normal build). Each takes arbitrary bytes, must never crash, and aborts when one of
// its invariants breaks so that both runners report it.

#include <cstddef>
#include <cstdint>

namespace qbfuzz {

// Device message bodies through the command codec. The first byte picks the sender.
void fuzzDeviceMessage(const uint8_t* data, size_t size);

// Bluetooth receive buffers through the frame checker and parser, and their payloads through
// the fixed-record and Wi-Fi list decoders.
void fuzzControllerFrame(const uint8_t* data, size_t size);

} // namespace qbfuzz
