#pragma once
// Device-id, serial-number and Bluetooth-password checks, conversions between byte buffers
// and hexadecimal or plain text, the application's Documents and Caches paths, and the
// user-interface texts by key.

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {
class Localization;
}

class VextoraSystem {
public:
    VextoraSystem() = delete;

    // 24 characters, each a hexadecimal digit (either case).
    static bool isVextoraPurifyDeviceIDstr(const QString& text);
    // One character, a hexadecimal digit (either case).
    static bool isVextoraPurifyDeviceIDChar(const QString& text);
    // At most 20 ASCII letters or digits; the empty text passes, a null text does not.
    static bool isVextoraPurifyDeviceSNstr(const QString& text);
    // Exactly 6 ASCII digits.
    static bool isVextoraBluetoothPassword(const QString& text);

    // The bytes as lower-case hexadecimal, two digits each; "" for length 0, null without a buffer.
    static QString translatHexStringFromCharArray(const void* buffer, uint32_t length);
    // Zero-fills the buffer, then stores one byte per pair of hexadecimal characters (at most
    // size bytes); nothing happens for fewer than 2 characters, no buffer or size 0.
    static void translatHexString(const QString& text, void* buffer, uint32_t size);
    // One character per byte (the byte's Latin-1 character); "" for length 0, null without a buffer.
    static QString translatASCIIStringFromCharArray(const void* buffer, uint32_t length);
    // Zero-fills the buffer, then copies the first min(size, number of characters) bytes of the
    // text's UTF-8 form; nothing happens for an empty text, no buffer or size 0.
    static void translatASCIIString(const QString& text, void* buffer, uint32_t size);

    static int32_t guessSignedLineFontSizeForRect(const QRectF& rect);

    static QString AppDocumentsPatch();
    static QString AppDocumentsFilePatch(const QString& fileName);
    static QString AppCacheDirectoryPatch();
    static QString AppCacheDirectoryFilePatch(const QString& fileName);

    // The user-interface text of a key: English only when the first preferred language is
    // English, simplified Chinese otherwise; a missing key shows as itself.
    static QString TZLocalizedString(const QString& key);
    // The same choice over the given tables and preferred languages.
    static QString TZLocalizedString(const QString& key, const platform::Localization& tables,
                                     const QStringList& preferredLanguages);
};

// Shorthand for VextoraSystem::TZLocalizedString.
inline QString TZLocalizedString(const QString& key)
{
    return VextoraSystem::TZLocalizedString(key);
}
