/*
 * Converts between Bluetooth short UUIDs and full 128-bit ones by placing the 16- or 32-bit value
 * in the first field of the base UUID. toString gives back the four-digit form whenever the value
 * fits it.
 */
#include "platform/bluetooth/BleUUID.h"

namespace platform {

namespace {
// The Bluetooth base UUID 00000000-0000-1000-8000-00805F9B34FB.
constexpr uint16_t kBase2 = 0x0000, kBase3 = 0x1000;
constexpr uint8_t kBase4[8] = {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
} // namespace

BleUUID::BleUUID(uint16_t shortValue)
    : m_uuid(shortValue, kBase2, kBase3, kBase4[0], kBase4[1], kBase4[2], kBase4[3], kBase4[4], kBase4[5],
             kBase4[6], kBase4[7])
{
}

BleUUID BleUUID::fromString(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // For example, "180D" parses to 0x180D and becomes a 16-bit UUID. Text of any other length,
    // such as the full dashed form, goes to QUuid::fromString.
    if (t.size() == 4 || t.size() == 8) {
        const uint v = t.toUInt(&ok, 16);
        if (!ok)
            return {};
        if (t.size() == 4)
            return BleUUID(uint16_t(v));
        return BleUUID(QUuid(v, kBase2, kBase3, kBase4[0], kBase4[1], kBase4[2], kBase4[3], kBase4[4], kBase4[5],
                             kBase4[6], kBase4[7]));
    }
    return BleUUID(QUuid::fromString(t));
}

bool BleUUID::isShort() const
{
    // A value above 0xFFFF, as from an eight-digit short form, is not short, so it prints as the
    // full UUID text.
    if (m_uuid.isNull() || m_uuid.data1 > 0xFFFF || m_uuid.data2 != kBase2 || m_uuid.data3 != kBase3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (m_uuid.data4[i] != kBase4[i])
            return false;
    return true;
}

uint16_t BleUUID::shortValue() const
{
    // Any UUID that is not short gives 0.
    return isShort() ? uint16_t(m_uuid.data1) : 0;
}

QString BleUUID::toString() const
{
    if (isShort())
        return QStringLiteral("%1").arg(shortValue(), 4, 16, QLatin1Char('0')).toUpper();
    return m_uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace platform
