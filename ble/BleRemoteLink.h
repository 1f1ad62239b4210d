#pragma once
// What the two Bluetooth links (bleRemoteVirtualDevice to a purifier or ventilation unit,
// bleRemoteDetectorDevice to a dust detector) share: the peripheral the link speaks to, with
// its name and identifier texts; the receive service FFE0 and its characteristic FFE4, the
// send service FFE5 and its characteristic FFE9; the counters and the last values received and
// sent; the rule that an operation acts only on the link's own connected peripheral and a known
// characteristic; and the chunked writer of outgoing frames, which writes to FFE9.
//
// Each link adds its own services, what it makes of what it receives and how it batches and
// writes its chunks. Main thread, except the chunk writes on the link's "Send Queue".

#include "ble/BleChunkWriter.h"

#include "platform/bluetooth/BlePeripheral.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class BleRemoteLink : public platform::BlePeripheralDelegate {
public:
    ~BleRemoteLink() override;
    BleRemoteLink(const BleRemoteLink&) = delete;
    BleRemoteLink& operator=(const BleRemoteLink&) = delete;

    const std::shared_ptr<platform::BlePeripheral>& activePeripheral() const { return m_activePeripheral; }
    const QString& nameString() const { return m_nameString; }
    const QString& uuidString() const { return m_uuidString; }

    const std::shared_ptr<platform::BleService>& ReceiveDataService() const { return m_ReceiveDataService; }
    const std::shared_ptr<platform::BleCharacteristic>& Receive20BytesDataCharateristic() const { return m_Receive20BytesDataCharateristic; }
    const std::shared_ptr<platform::BleService>& SendDataService() const { return m_SendDataService; }
    const std::shared_ptr<platform::BleCharacteristic>& Send20BytesDataCharateristic() const { return m_Send20BytesDataCharateristic; }

    uint32_t rxCounter() const { return m_rxCounter; }
    void setRxCounter(uint32_t v) { m_rxCounter = v; }
    uint32_t txCounter() const { return m_txCounter; }
    void setTxCounter(uint32_t v) { m_txCounter = v; }
    // The last notification value of the receive characteristic.
    const QByteArray& receiveData() const { return m_receiveData; }
    const QByteArray& sendData() const { return m_sendData; }

    // Each acts only on this link's connected peripheral and a known characteristic.
    void readValue(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                   const std::shared_ptr<platform::BleCharacteristic>& characteristic);
    void notification(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                      const std::shared_ptr<platform::BleCharacteristic>& characteristic, bool state);

protected:
    // The data services and characteristics every link uses: it receives on FFE4 of FFE0 and
    // sends on FFE9 of FFE5.
    static const platform::BleUUID& receiveServiceUUID();
    static const platform::BleUUID& receiveCharacteristicUUID();
    static const platform::BleUUID& sendServiceUUID();
    static const platform::BleUUID& sendCharacteristicUUID();

    // Keeps a discovered service when it is the receive or the send service; whether it was.
    bool takeDataService(const std::shared_ptr<platform::BleService>& service);
    enum class DataService { Other, Receive, Send };
    // For a service's discovered characteristics: the receive service's FFE4 is kept and
    // subscribed to, the send service's FFE9 is kept. Which data service it was.
    DataService takeDataCharacteristics(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                        const std::shared_ptr<platform::BleService>& service);

    // Chunks go to FFE9 with `chunkWriteType`, batched as `batching` says.
    BleRemoteLink(const BleChunkWriter::Batching& batching, platform::BleWriteType chunkWriteType);

    // Keeps the peripheral and its identifier text, and its name ("Error Name" without one).
    void takePeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);
    // Lets go of the peripheral (and of being its delegate), the receive and send services and
    // their characteristics.
    void releasePeripheral();
    bool isConnected() const;
    // The peripheral is this link's, connected, and the characteristic is known.
    bool mayUse(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                const std::shared_ptr<platform::BleCharacteristic>& characteristic) const;
    // When the peripheral is this link's and connected: `delegate` (the link) becomes its
    // delegate and it discovers the services (all of them for an empty list).
    void discoverServices(const std::shared_ptr<platform::BlePeripheral>& peripheral, const QList<platform::BleUUID>& services,
                          const std::weak_ptr<platform::BlePeripheralDelegate>& delegate);
    // Writes the data when mayUse allows it.
    void writeWithType(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                       const std::shared_ptr<platform::BleCharacteristic>& characteristic, const QByteArray& data,
                       platform::BleWriteType type);

    std::shared_ptr<BleChunkWriter> m_writer;
    std::shared_ptr<platform::BlePeripheral> m_activePeripheral;
    QString m_nameString;
    QString m_uuidString;
    std::shared_ptr<platform::BleService> m_ReceiveDataService;
    std::shared_ptr<platform::BleCharacteristic> m_Receive20BytesDataCharateristic;
    std::shared_ptr<platform::BleService> m_SendDataService;
    std::shared_ptr<platform::BleCharacteristic> m_Send20BytesDataCharateristic;
    uint32_t m_rxCounter = 0;
    uint32_t m_txCounter = 0;
    QByteArray m_receiveData;
    QByteArray m_sendData;
};
