/*
 * Implements the peripheral, service and characteristic objects and the peripheral's request
 * methods. Each request reaches the radio through the weakly held central, and only after checking
 * that the central and its radio still exist, that the peripheral is Connected and, where a
 * service or characteristic is passed, that it belongs to this peripheral. Results never come back
 * through this file: the radio reports to the central, which is the radio's listener and a friend
 * of these classes. The delegate's default bodies do nothing, so a delegate overrides only the
 * calls it wants.
 */
#include "platform/bluetooth/BlePeripheral.h"

#include "platform/bluetooth/BleCentralManager.h"

#include "platform/foundation/DispatchQueue.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBlePeripheral, "quellbreeze.ble.peripheral")

namespace platform {

BleCharacteristic::BleCharacteristic(const std::shared_ptr<BleService>& service, const BleUUID& uuid,
                                     uint32_t properties)
    : m_service(service), m_uuid(uuid), m_properties(properties)
{
}

BleService::BleService(const std::shared_ptr<BlePeripheral>& peripheral, const BleUUID& uuid)
    : m_peripheral(peripheral), m_uuid(uuid)
{
}

std::shared_ptr<BleCharacteristic> BleService::characteristicWithUUID(const BleUUID& uuid) const
{
    // This is a linear search that returns the first match. It is null when no characteristic has
    // this UUID or when none have been discovered yet.
    for (const auto& c : m_characteristics)
        if (c->UUID() == uuid)
            return c;
    return {};
}

BlePeripheralDelegate::~BlePeripheralDelegate() = default;
// These empty defaults are what make every delegate operation optional.
void BlePeripheralDelegate::peripheralDidDiscoverServices(const std::shared_ptr<BlePeripheral>&, const BleErrorOpt&) {}
void BlePeripheralDelegate::peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<BlePeripheral>&,
                                                                                const std::shared_ptr<BleService>&,
                                                                                const BleErrorOpt&)
{
}
void BlePeripheralDelegate::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<BlePeripheral>&, const std::shared_ptr<BleCharacteristic>&, const BleErrorOpt&)
{
}
void BlePeripheralDelegate::peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<BlePeripheral>&,
                                                                          const std::shared_ptr<BleCharacteristic>&,
                                                                          const BleErrorOpt&)
{
}
void BlePeripheralDelegate::peripheralDidUpdateNotificationStateForCharacteristicError(
    const std::shared_ptr<BlePeripheral>&, const std::shared_ptr<BleCharacteristic>&, const BleErrorOpt&)
{
}

// The central is held weakly because the central keeps its peripherals in m_peripherals by shared
// pointer, and strong links both ways would keep both alive forever.
BlePeripheral::BlePeripheral(const std::shared_ptr<BleCentralManager>& central, const QString& identifier)
    : m_central(central), m_identifier(identifier)
{
}

std::shared_ptr<BleService> BlePeripheral::serviceWithUUID(const BleUUID& uuid) const
{
    // This returns the first service with the UUID. It is null before discovery and after the
    // connection ends.
    for (const auto& s : m_services)
        if (s->UUID() == uuid)
            return s;
    return {};
}

void BlePeripheral::discoverServices(const QList<BleUUID>& serviceUUIDs)
{
    auto central = m_central.lock();
    // A peripheral whose central is gone, or which is Connecting, Disconnecting or Disconnected,
    // only logs and returns, so no result will ever arrive.
    if (!central || !central->radio() || m_state != BlePeripheralState::Connected) {
        qCDebug(lcBlePeripheral) << "service discovery ignored: not connected" << m_identifier;
        return;
    }
    central->radio()->discoverServices(m_identifier, serviceUUIDs);
}

void BlePeripheral::discoverCharacteristics(const QList<BleUUID>& characteristicUUIDs,
                                            const std::shared_ptr<BleService>& service)
{
    auto central = m_central.lock();
    // A service whose peripheral has expired yields null from peripheral(), so the identity test
    // also rejects it, not only services of another peripheral.
    if (!central || !central->radio() || m_state != BlePeripheralState::Connected || !service
        || service->peripheral().get() != this) {
        qCDebug(lcBlePeripheral) << "characteristic discovery ignored" << m_identifier;
        return;
    }
    central->radio()->discoverCharacteristics(m_identifier, service->UUID(), characteristicUUIDs);
}

BleRadio* BlePeripheral::radioFor(const std::shared_ptr<BleCharacteristic>& characteristic,
                                  const char* operation) const
{
    auto central = m_central.lock();
    // A null characteristic, or one whose service has expired, leaves service null, and the
    // request is then refused below.
    auto service = characteristic ? characteristic->service() : nullptr;
    if (!central || !central->radio() || m_state != BlePeripheralState::Connected || !service
        || service->peripheral().get() != this) {
        qCDebug(lcBlePeripheral) << operation << "ignored: not connected or not this peripheral's" << m_identifier;
        return nullptr;
    }
    return central->radio();
}

void BlePeripheral::writeValue(const QByteArray& data, const std::shared_ptr<BleCharacteristic>& characteristic,
                               BleWriteType type)
{
    // Off the main thread the call re-posts itself unchanged. shared_from_this keeps the
    // peripheral alive until the task runs, so the peripheral must already be owned by a shared
    // pointer. The data is captured by value.
    if (!DispatchQueue::isMainThread()) {
        // Writes may be handed over from a worker queue; they go out in order from the main
        // queue, where the radio lives.
        DispatchQueue::main()->async([self = shared_from_this(), data, characteristic, type] {
            self->writeValue(data, characteristic, type);
        });
        return;
    }
    // BleWriteType::WithResponse maps to true. Only such writes are answered by radioValueWritten.
    if (auto radio = radioFor(characteristic, "write"))
        radio->writeValue(m_identifier, characteristic->service()->UUID(), characteristic->UUID(), data,
                          type == BleWriteType::WithResponse);
}

void BlePeripheral::readValueForCharacteristic(const std::shared_ptr<BleCharacteristic>& characteristic)
{
    // The value is not returned here. It arrives later through the radio's radioValueUpdated.
    if (auto radio = radioFor(characteristic, "read"))
        radio->readValue(m_identifier, characteristic->service()->UUID(), characteristic->UUID());
}

void BlePeripheral::setNotifyValue(bool enabled, const std::shared_ptr<BleCharacteristic>& characteristic)
{
    // The notification state is not changed here. It arrives later through
    // radioNotifyStateUpdated.
    if (auto radio = radioFor(characteristic, "notify"))
        radio->setNotifyValue(m_identifier, characteristic->service()->UUID(), characteristic->UUID(), enabled);
}

} // namespace platform
