#pragma once
// The watch's small helpers: the text of a localisation key, colours from hexadecimal text,
// byte buffers to and from hexadecimal or plain text, the device id, serial number and
// Bluetooth password checks, a device's Bluetooth name and a date text.
//
// They answer as the phone's helpers do (VextoraSystem, QNColorHelper); the checks are the
// phone's strict ASCII ones. Class operations only; any thread, nothing is kept.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {
class Localization;
}

namespace watch {

class extenGlobalDefine {
public:
    extenGlobalDefine() = delete;

    // The text of the key in the user's language: English or simplified Chinese as the user
    // prefers, every other language simplified Chinese; a key without text is shown as itself.
    static QString TZLocalizedString(const QString& key);
    // The same choice over the given tables and preferred languages.
    static QString TZLocalizedString(const QString& key, const platform::Localization& tables,
                                     const QStringList& preferredLanguages);

    // "0x0098E1" -> red 0, green 152/255, blue 225/255, opaque; no hexadecimal number (or a
    // null text) gives opaque black.
    static QColor colorFromHexRGB(const QString& text);

    // Zero-fills `length` bytes, then stores one byte per pair of characters read as a
    // hexadecimal number, at most `length` bytes; an odd last character is ignored. Nothing
    // happens for fewer than 2 characters, no buffer or length 0.
    static void translatHexString(const QString& text, void* buffer, uint32_t length);
    // The bytes as lower-case hexadecimal, two digits each; "" for length 0, null without a buffer.
    static QString translatHexStringFromCharArray(const void* buffer, uint32_t length);
    // One character per byte; "" for length 0, null without a buffer.
    static QString translatASCIIStringFromCharArray(const void* buffer, uint32_t length);
    // Zero-fills `length` bytes, then copies the first min(characters, length) bytes of the
    // text's UTF-8 form. Nothing happens for fewer than 2 characters, no buffer or length 0.
    static void translatASCIIString(const QString& text, void* buffer, uint32_t length);

    // 24 hexadecimal digits, either case.
    static bool isVextoraPurifyDeviceIDstr(const QString& text);
    // One hexadecimal digit.
    static bool isVextoraPurifyDeviceIDChar(const QString& text);
    // At most 20 ASCII letters or digits; the empty text passes, a null text does not.
    static bool isVextoraPurifyDeviceSNstr(const QString& text);
    // Exactly 6 ASCII digits.
    static bool isVextoraBluetoothPassword(const QString& text);

    // "AIR@" and the first 12 characters of the serial number (all of a shorter one); null
    // for a null serial.
    static QString bleNameOfVXDeviceWithSN(const QString& sn);
    // Whether the Bluetooth name, without its 4-character prefix, is the first 12 characters
    // of the serial number (ignoring case). False for a missing or empty serial or a name
    // shorter than the prefix.
    static bool guessIsSameDeviceAboutDeviceSN(const QString& sn, const QString& bleName);

    // "2015/06/01" in the local time zone; "----/--/--" for an invalid date.
    static QString DateOfFormatYYYYMMdd(const QDateTime& date);
};

} // namespace watch
