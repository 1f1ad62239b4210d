#pragma once
// The byte conversions of VextoraSystem under the name the codecs use.

#include <QString>

#include <cstdint>

class QNStringHelper {
public:
    QNStringHelper() = delete;

    static QString translatHexStringFromCharArray(const void* buffer, uint32_t length);
    static void translatHexString(const QString& text, void* buffer, uint32_t size);
    static QString translatASCIIStringFromCharArray(const void* buffer, uint32_t length);
    static void translatASCIIString(const QString& text, void* buffer, uint32_t size);
};
