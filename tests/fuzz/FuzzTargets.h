#pragma once
// The fuzz targets, shared by the libFuzzer programs (clang build) and the corpus replay
// test (normal build). Each takes arbitrary bytes, must never crash, and aborts when one of
// its invariants breaks so that both runners report it.

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace qbfuzz {

// Device message bodies through the command codec. The first byte picks the sender.
void fuzzDeviceMessage(const uint8_t* data, size_t size);

// Bluetooth receive buffers through the frame checker and parser, and their payloads through
// the fixed-record and Wi-Fi list decoders.
void fuzzControllerFrame(const uint8_t* data, size_t size);

// The decoders of the other outside input (InputFuzzTargets.cpp). None opens a network
// connection: the services they reach answer every load with a refusal.

// Property lists, binary and XML, as files and the user defaults read them.
void fuzzPropertyList(const uint8_t* data, size_t size);

// Keyed archives as each stored record class reads them. The first byte picks the class.
void fuzzKeyedArchive(const uint8_t* data, size_t size);
// The classes a call site that stores records allows, by that first byte.
const QStringList& allowedArchiveClasses(uint8_t selector);

// Notice-service replies and push payloads. The first byte picks the request the reply
// answers (0: a push payload).
void fuzzNoticeService(const uint8_t* data, size_t size);

// The clipboard text of the device-list import.
void fuzzDeviceListImport(const uint8_t* data, size_t size);

// Detector notification values through the frame reassembly, and whole frames.
void fuzzDetectorFrames(const uint8_t* data, size_t size);

// The weather feed's XML document and its date texts.
void fuzzWeatherFeed(const uint8_t* data, size_t size);

} // namespace qbfuzz
