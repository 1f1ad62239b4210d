#pragma once
// One simulated peripheral of qb-blesim as the socket server sees it: what it advertises, its
// GATT table, and what it does with writes. The maker's purifiers and ventilation units
// (BleSimDevice) and the dust detectors (BleSimDetector) are its kinds. Main thread.

#include "platform/bluetooth/BleRadio.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class BleSimPeripheral {
public:
    using Notify = std::function<void(const platform::BleUUID& service, const platform::BleUUID& characteristic,
                                      const QByteArray& value)>;

    // A peripheral of the kind its description names; none, with a message, for a
    // description it cannot use.
    static std::unique_ptr<BleSimPeripheral> fromJson(const QJsonObject& description, QString* error);
    virtual ~BleSimPeripheral();

    const QString& identifier() const { return m_identifier; }
    const QString& name() const { return m_name; } // null: advertises no name
    bool advertises() const { return m_advertise; }
    virtual QList<platform::BleUUID> advertisedServices() const = 0;
    virtual QList<platform::BleUUID> services() const = 0;
    // Empty for a service it does not have.
    virtual QList<platform::BleCharacteristicInfo> characteristics(const platform::BleUUID& service) const = 0;
    bool hasCharacteristic(const platform::BleUUID& service, const platform::BleUUID& characteristic) const;

    // The link's notifications go through `notify` until it ends.
    virtual void connected(Notify notify) = 0;
    virtual void disconnected() = 0;
    virtual void write(const platform::BleUUID& service, const platform::BleUUID& characteristic,
                       const QByteArray& value) = 0;
    virtual QByteArray read(const platform::BleUUID& service, const platform::BleUUID& characteristic) const;

    // Commands received and sent ("rx 0x0607", "tx 0x0504 1/1"), for the log.
    std::function<void(const QString&)> log;

protected:
    BleSimPeripheral() = default;

    QString m_identifier;
    QString m_name;
    bool m_advertise = true;
};
