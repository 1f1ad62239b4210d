#pragma once
// A Bluetooth attribute UUID. The maker's devices use 16-bit UUIDs (FFF0, FFE4...), which
// stand for 0000xxxx-0000-1000-8000-00805F9B34FB; text forms follow the platform's: four
// upper-case hex digits for a 16-bit UUID, the full upper-case form otherwise.

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace platform {

class BleUUID {
public:
    BleUUID() = default;
    // A 16-bit UUID ("FFF0" is BleUUID(0xFFF0)).
    explicit BleUUID(uint16_t shortValue);
    explicit BleUUID(const QUuid& uuid) : m_uuid(uuid) {}

    // "FFF0", "0000FFF0", or a full UUID with or without braces; a null UUID for anything else.
    static BleUUID fromString(const QString& text);

    bool isNull() const { return m_uuid.isNull(); }
    const QUuid& uuid() const { return m_uuid; }
    // Whether it lies in the 16-bit range of the Bluetooth base UUID.
    bool isShort() const;
    // The 16-bit value (0 when not short).
    uint16_t shortValue() const;
    QString toString() const;

    bool operator==(const BleUUID& other) const { return m_uuid == other.m_uuid; }
    bool operator!=(const BleUUID& other) const { return m_uuid != other.m_uuid; }
    bool operator==(uint16_t shortValue) const { return *this == BleUUID(shortValue); }

private:
    QUuid m_uuid;
};

inline size_t qHash(const BleUUID& u, size_t seed = 0) { return qHash(u.uuid(), seed); }

} // namespace platform
