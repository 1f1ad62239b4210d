#pragma once
// The radio of a real Bluetooth adapter through Qt Bluetooth (BlueZ on Linux): scanning with
// QBluetoothDeviceDiscoveryAgent, connections and GATT through QLowEnergyController.
// Without an adapter (or without BlueZ) it reports Unsupported; with its adapter switched
// off, PoweredOff. Built only with Qt Bluetooth (QB_HAVE_BLUETOOTH).

#ifdef QB_HAVE_BLUETOOTH

#include "platform/bluetooth/BleRadio.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>

class QBluetoothDeviceDiscoveryAgent;
class QLowEnergyController;
class QLowEnergyService;

namespace platform {

class QtBleRadio final : public BleRadio {
public:
    QtBleRadio();
    ~QtBleRadio() override;

    void open(BleRadioListener* listener) override;
    void scan(const QList<BleUUID>& services, bool allowDuplicates) override;
    void stopScan() override;
    void connectPeripheral(const QString& peripheral) override;
    void cancelConnection(const QString& peripheral) override;
    void discoverServices(const QString& peripheral, const QList<BleUUID>& services) override;
    void discoverCharacteristics(const QString& peripheral, const BleUUID& service,
                                 const QList<BleUUID>& characteristics) override;
    void writeValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                    const QByteArray& value, bool withResponse) override;
    void readValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic) override;
    void setNotifyValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                        bool enabled) override;

    // The identifier of a device: its platform UUID where the platform gives one, else a
    // name-based UUID of its address (stable for this adapter and device).
    static QString identifierOf(const QBluetoothDeviceInfo& info);

private:
    struct Link {
        QPointer<QLowEnergyController> controller;
        QHash<BleUUID, QPointer<QLowEnergyService>> services;
        QList<BleUUID> wantedServices;
        bool connected = false;
    };

    void updateState();
    void reportDiscovered(const QBluetoothDeviceInfo& info, bool updated);
    QLowEnergyService* serviceOf(const QString& peripheral, const BleUUID& service) const;
    void dropLink(const QString& peripheral);

    BleRadioListener* m_listener = nullptr;
    std::unique_ptr<QObject> m_context; // owns every Qt object and connection of this radio
    QPointer<QBluetoothLocalDevice> m_local;
    QPointer<QBluetoothDeviceDiscoveryAgent> m_agent;
    BleManagerState m_state = BleManagerState::Unknown;
    QList<BleUUID> m_scanServices;
    bool m_allowDuplicates = false;
    QSet<QString> m_reported;
    QHash<QString, QBluetoothDeviceInfo> m_devices;
    QHash<QString, Link> m_links;
};

} // namespace platform

#endif // QB_HAVE_BLUETOOTH
