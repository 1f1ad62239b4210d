/*
 * Shared plumbing of a Bluetooth link: it holds one active peripheral, records the receive and
 * send services and characteristics as discovery reports them, and passes reads, writes,
 * subscriptions and discovery on only while that peripheral is the link's own and connected. The
 * expected order is takePeripheral, then discoverServices, then takeDataService and
 * takeDataCharacteristics as services and characteristics arrive; releasePeripheral undoes all of
 * it. The chunk writer made in the constructor sends every chunk through writeWithType, so chunks
 * are dropped while no send characteristic is known or the peripheral is not connected.
 */
#include "ble/BleRemoteLink.h"

using platform::BleCharacteristic;
using platform::BlePeripheral;
using platform::BlePeripheralState;
using platform::BleService;
using platform::BleUUID;
using platform::BleWriteType;

BleRemoteLink::BleRemoteLink(const BleChunkWriter::Batching& batching, BleWriteType chunkWriteType)
    : m_writer(BleChunkWriter::create(batching, [this, chunkWriteType](const QByteArray& value) {
          // The peripheral and send characteristic are read when each chunk is written, not when
          // the writer is built, so chunks follow whatever peripheral and characteristic the link
          // holds at that moment.
          writeWithType(m_activePeripheral, m_Send20BytesDataCharateristic, value, chunkWriteType);
      }))
{
}

BleRemoteLink::~BleRemoteLink()
{
    // The delegate is cleared only when it is still this link, so a peripheral that has since been
    // given another delegate keeps it.
    if (m_activePeripheral && m_activePeripheral->delegate().get() == this)
        m_activePeripheral->setDelegate({});
}

const BleUUID& BleRemoteLink::receiveServiceUUID()
{
    // A function-local static is built once on first use, so every caller gets a reference to the
    // same object.
    static const BleUUID uuid(0xFFE0);
    return uuid;
}

const BleUUID& BleRemoteLink::receiveCharacteristicUUID()
{
    static const BleUUID uuid(0xFFE4);
    return uuid;
}

const BleUUID& BleRemoteLink::sendServiceUUID()
{
    static const BleUUID uuid(0xFFE5);
    return uuid;
}

const BleUUID& BleRemoteLink::sendCharacteristicUUID()
{
    static const BleUUID uuid(0xFFE9);
    return uuid;
}

bool BleRemoteLink::takeDataService(const std::shared_ptr<BleService>& service)
{
    // Returns false for any other service, so the caller can go on to handle its own services.
    if (service->UUID() == receiveServiceUUID())
        m_ReceiveDataService = service;
    else if (service->UUID() == sendServiceUUID())
        m_SendDataService = service;
    else
        return false;
    return true;
}

BleRemoteLink::DataService BleRemoteLink::takeDataCharacteristics(const std::shared_ptr<BlePeripheral>& peripheral,
                                                                  const std::shared_ptr<BleService>& service)
{
    if (service->UUID() == receiveServiceUUID()) {
        // The result is still Receive when FFE4 is missing; the stored characteristic is then left
        // as it was.
        if (auto c = service->characteristicWithUUID(receiveCharacteristicUUID())) {
            m_Receive20BytesDataCharateristic = c;
            // Subscribes at once; mayUse lets this through only when `peripheral` is the active
            // one and connected.
            notification(peripheral, c, true);
        }
        return DataService::Receive;
    }
    if (service->UUID() == sendServiceUUID()) {
        if (auto c = service->characteristicWithUUID(sendCharacteristicUUID()))
            m_Send20BytesDataCharateristic = c;
        return DataService::Send;
    }
    return DataService::Other;
}

void BleRemoteLink::takePeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    // Stored even when null, so takePeripheral(nullptr) clears the active peripheral but leaves
    // the old name and identifier texts in place.
    m_activePeripheral = peripheral;
    if (!peripheral)
        return;
    m_uuidString = peripheral->identifier();
    m_nameString = peripheral->name().isEmpty() ? QStringLiteral("Error Name") : peripheral->name();
}

void BleRemoteLink::releasePeripheral()
{
    // Same rule as the destructor: stop being the delegate only if this link still is.
    if (m_activePeripheral && m_activePeripheral->delegate().get() == this)
        m_activePeripheral->setDelegate({});
    // With everything reset, mayUse refuses every operation, and each chunk is dropped until a new
    // peripheral is taken and discovered.
    m_activePeripheral.reset();
    m_ReceiveDataService.reset();
    m_Receive20BytesDataCharateristic.reset();
    m_SendDataService.reset();
    m_Send20BytesDataCharateristic.reset();
}

bool BleRemoteLink::isConnected() const
{
    return m_activePeripheral && m_activePeripheral->state() == BlePeripheralState::Connected;
}

bool BleRemoteLink::mayUse(const std::shared_ptr<BlePeripheral>& peripheral,
                           const std::shared_ptr<BleCharacteristic>& characteristic) const
{
    // Compares pointers, so a different peripheral object is refused even for the same device; a
    // null characteristic is refused too.
    return peripheral && peripheral == m_activePeripheral && peripheral->state() == BlePeripheralState::Connected
           && characteristic;
}

void BleRemoteLink::discoverServices(const std::shared_ptr<BlePeripheral>& peripheral, const QList<BleUUID>& services,
                                     const std::weak_ptr<platform::BlePeripheralDelegate>& delegate)
{
    if (!peripheral || peripheral != m_activePeripheral || peripheral->state() != BlePeripheralState::Connected)
        return;
    // The delegate is set before discovery starts, so the discovery callbacks reach it.
    peripheral->setDelegate(delegate);
    peripheral->discoverServices(services);
}

void BleRemoteLink::writeWithType(const std::shared_ptr<BlePeripheral>& peripheral,
                                  const std::shared_ptr<BleCharacteristic>& characteristic, const QByteArray& data,
                                  BleWriteType type)
{
    if (!mayUse(peripheral, characteristic))
        return;
    // A write that mayUse refuses is dropped without any report to the caller.
    peripheral->writeValue(data, characteristic, type);
}

void BleRemoteLink::readValue(const std::shared_ptr<BlePeripheral>& peripheral,
                              const std::shared_ptr<BleCharacteristic>& characteristic)
{
    if (!mayUse(peripheral, characteristic))
        return;
    peripheral->readValueForCharacteristic(characteristic);
}

void BleRemoteLink::notification(const std::shared_ptr<BlePeripheral>& peripheral,
                                 const std::shared_ptr<BleCharacteristic>& characteristic, bool state)
{
    if (!mayUse(peripheral, characteristic))
        return;
    peripheral->setNotifyValue(state, characteristic);
}
