#pragma once
// A remote Bluetooth LE peripheral as the central sees it, with its services and their
// characteristics. Objects are made and kept by their BleCentralManager: the same
// identifier gives the same object for the central's lifetime. Delegate calls arrive on the
// main queue, never inside the call that caused them. Main thread only, except writeValue.

#include "platform/bluetooth/BleRadio.h"
#include "platform/bluetooth/BleUUID.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace platform {

class BleCentralManager;
class BlePeripheral;
class BleService;

class BleCharacteristic {
public:
    BleCharacteristic(const std::shared_ptr<BleService>& service, const BleUUID& uuid, uint32_t properties);

    const BleUUID& UUID() const { return m_uuid; }
    std::shared_ptr<BleService> service() const { return m_service.lock(); }
    uint32_t properties() const { return m_properties; }
    // The last value read or notified.
    const QByteArray& value() const { return m_value; }
    bool isNotifying() const { return m_isNotifying; }

private:
    friend class BleCentralManager;
    std::weak_ptr<BleService> m_service;
    BleUUID m_uuid;
    uint32_t m_properties = 0;
    QByteArray m_value;
    bool m_isNotifying = false;
};

class BleService {
public:
    BleService(const std::shared_ptr<BlePeripheral>& peripheral, const BleUUID& uuid);

    const BleUUID& UUID() const { return m_uuid; }
    std::shared_ptr<BlePeripheral> peripheral() const { return m_peripheral.lock(); }
    // Known once discovered.
    const QList<std::shared_ptr<BleCharacteristic>>& characteristics() const { return m_characteristics; }
    std::shared_ptr<BleCharacteristic> characteristicWithUUID(const BleUUID& uuid) const;

private:
    friend class BleCentralManager;
    std::weak_ptr<BlePeripheral> m_peripheral;
    BleUUID m_uuid;
    QList<std::shared_ptr<BleCharacteristic>> m_characteristics;
};

// Every operation is optional.
class BlePeripheralDelegate {
public:
    virtual ~BlePeripheralDelegate();
    virtual void peripheralDidDiscoverServices(const std::shared_ptr<BlePeripheral>& peripheral, const BleErrorOpt& error);
    virtual void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<BlePeripheral>& peripheral,
                                                                     const std::shared_ptr<BleService>& service,
                                                                     const BleErrorOpt& error);
    virtual void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<BlePeripheral>& peripheral,
                                                                const std::shared_ptr<BleCharacteristic>& characteristic,
                                                                const BleErrorOpt& error);
    virtual void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<BlePeripheral>& peripheral,
                                                               const std::shared_ptr<BleCharacteristic>& characteristic,
                                                               const BleErrorOpt& error);
    virtual void peripheralDidUpdateNotificationStateForCharacteristicError(
        const std::shared_ptr<BlePeripheral>& peripheral, const std::shared_ptr<BleCharacteristic>& characteristic,
        const BleErrorOpt& error);
};

class BlePeripheral : public std::enable_shared_from_this<BlePeripheral> {
public:
    BlePeripheral(const std::shared_ptr<BleCentralManager>& central, const QString& identifier);

    // The identifier: an upper-case UUID text, stable for this phone and peripheral.
    const QString& identifier() const { return m_identifier; }
    // The advertised name; null when it has none.
    const QString& name() const { return m_name; }
    BlePeripheralState state() const { return m_state; }
    // Known once discovered; emptied when the connection ends.
    const QList<std::shared_ptr<BleService>>& services() const { return m_services; }
    std::shared_ptr<BleService> serviceWithUUID(const BleUUID& uuid) const;

    std::shared_ptr<BlePeripheralDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<BlePeripheralDelegate>& delegate) { m_delegate = delegate; }

    // The operations below need a connection; without one they are ignored (with a log line).
    // They run on the main thread, except writeValue, which may also be called from a worker
    // queue: such writes are handed to the main queue and go out there in the order given.
    void discoverServices(const QList<BleUUID>& serviceUUIDs);
    void discoverCharacteristics(const QList<BleUUID>& characteristicUUIDs, const std::shared_ptr<BleService>& service);
    void writeValue(const QByteArray& data, const std::shared_ptr<BleCharacteristic>& characteristic, BleWriteType type);
    void readValueForCharacteristic(const std::shared_ptr<BleCharacteristic>& characteristic);
    void setNotifyValue(bool enabled, const std::shared_ptr<BleCharacteristic>& characteristic);

private:
    friend class BleCentralManager;
    // The radio of the central, when the peripheral is connected and the characteristic is one
    // of its own; null otherwise.
    BleRadio* radioFor(const std::shared_ptr<BleCharacteristic>& characteristic, const char* operation) const;

    std::weak_ptr<BleCentralManager> m_central;
    QString m_identifier;
    QString m_name;
    BlePeripheralState m_state = BlePeripheralState::Disconnected;
    QList<std::shared_ptr<BleService>> m_services;
    std::weak_ptr<BlePeripheralDelegate> m_delegate;
};

} // namespace platform
