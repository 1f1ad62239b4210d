/*
 * Most of these helpers hand the call to the phone's VextoraSystem, QNColorHelper and
 * QNDateHelper, so the watch and the phone answer alike. Only the Bluetooth name, the
 * serial-number match, the date placeholder and the length guard of the ASCII writer are decided
 * here. The name builder and the matcher share one prefix and one serial length, so a name built
 * by bleNameOfVXDeviceWithSN is recognised again by guessIsSameDeviceAboutDeviceSN.
 */
#include "watch/extenGlobalDefine.h"

#include "core/NSStringAdditions.h"
#include "core/QNColorHelper.h"
#include "core/QNDateHelper.h"
#include "core/VextoraSystem.h"

namespace watch {

namespace {

// Both the name builder and the matcher read this prefix and the length below, so changing one of
// them changes both sides together.
constexpr const char* kBlePrefix = "AIR@";
constexpr qsizetype kBleSerialLength = 12;

} // namespace

QString extenGlobalDefine::TZLocalizedString(const QString& key)
{
    return VextoraSystem::TZLocalizedString(key);
}

QString extenGlobalDefine::TZLocalizedString(const QString& key, const platform::Localization& tables,
                                             const QStringList& preferredLanguages)
{
    return VextoraSystem::TZLocalizedString(key, tables, preferredLanguages);
}

QColor extenGlobalDefine::colorFromHexRGB(const QString& text)
{
    return QNColorHelper::colorFromHexRGB(text);
}

void extenGlobalDefine::translatHexString(const QString& text, void* buffer, uint32_t length)
{
    VextoraSystem::translatHexString(text, buffer, length);
}

QString extenGlobalDefine::translatHexStringFromCharArray(const void* buffer, uint32_t length)
{
    return VextoraSystem::translatHexStringFromCharArray(buffer, length);
}

QString extenGlobalDefine::translatASCIIStringFromCharArray(const void* buffer, uint32_t length)
{
    return VextoraSystem::translatASCIIStringFromCharArray(buffer, length);
}

void extenGlobalDefine::translatASCIIString(const QString& text, void* buffer, uint32_t length)
{
    // The same guard as the hexadecimal reader: a single character is left alone.
    if (text.size() < 2)
        return;
    VextoraSystem::translatASCIIString(text, buffer, length);
}

bool extenGlobalDefine::isVextoraPurifyDeviceIDstr(const QString& text)
{
    return VextoraSystem::isVextoraPurifyDeviceIDstr(text);
}

bool extenGlobalDefine::isVextoraPurifyDeviceIDChar(const QString& text)
{
    return VextoraSystem::isVextoraPurifyDeviceIDChar(text);
}

bool extenGlobalDefine::isVextoraPurifyDeviceSNstr(const QString& text)
{
    return VextoraSystem::isVextoraPurifyDeviceSNstr(text);
}

bool extenGlobalDefine::isVextoraBluetoothPassword(const QString& text)
{
    return VextoraSystem::isVextoraBluetoothPassword(text);
}

QString extenGlobalDefine::bleNameOfVXDeviceWithSN(const QString& sn)
{
    // Only a null serial gives a null name; an empty one still gives the bare prefix "AIR@".
    if (sn.isNull())
        return {};
    // For example, "ABCDEF0123456789" gives "AIR@ABCDEF012345", and a serial of "AB123" gives
    // "AIR@AB123".
    return QLatin1String(kBlePrefix) + sn.left(kBleSerialLength);
}

bool extenGlobalDefine::guessIsSameDeviceAboutDeviceSN(const QString& sn, const QString& bleName)
{
    // qstrlen("AIR@") is 4, the number of leading name characters that mid() skips below.
    const qsizetype prefix = qsizetype(qstrlen(kBlePrefix));
    // A name of exactly four characters gets past this check, but it compares an empty text with a
    // non-empty serial and so gives false.
    if (sn.isEmpty() || bleName.size() < prefix)
        return false;
    // The first four name characters are dropped whatever they are. For example, serial
    // "abcdef0123456789" against "AIR@ABCDEF012345" compares "abcdef012345" with "ABCDEF012345"
    // and gives true.
    return isEqualIgnoreCaseToString(sn.left(kBleSerialLength), bleName.mid(prefix));
}

QString extenGlobalDefine::DateOfFormatYYYYMMdd(const QDateTime& date)
{
    // An invalid date gets a fixed placeholder of the same width, so no formatting is attempted.
    if (!date.isValid())
        return QStringLiteral("----/--/--");
    // The calendar year: the week-based year would put the last days of December into the
    // next year.
    return QNDateHelper::stringFromDate(date, QStringLiteral("yyyy/MM/dd"));
}

} // namespace watch
