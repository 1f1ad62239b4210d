#pragma once
// The radio behind the Bluetooth LE central: the part that differs between a real adapter
// (Qt Bluetooth on BlueZ) and the simulated radio of the devkit (a local socket to qb-blesim).
// The central manager (BleCentralManager) is the only user; it owns its radio and turns the
// radio's reports into delegate calls on the main queue.
//
// Peripherals are named by their identifier text (an upper-case UUID). Services and
// characteristics by their UUIDs. Every operation is asynchronous: its outcome comes back
// through the listener, on the main thread, possibly inside the call that caused it (the
// central defers delivery, so that does no harm).

#include "platform/bluetooth/BleUUID.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The central's radio state, numbered as the platform numbers it.
enum class BleManagerState { Unknown = 0, Resetting = 1, Unsupported = 2, Unauthorized = 3, PoweredOff = 4, PoweredOn = 5 };

// A peripheral's connection state, numbered as the platform numbers it.
enum class BlePeripheralState { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };

// Characteristic properties (the bits of the attribute protocol).
enum BleCharacteristicProperty : uint32_t {
    BleCharacteristicPropertyBroadcast = 0x01,
    BleCharacteristicPropertyRead = 0x02,
    BleCharacteristicPropertyWriteWithoutResponse = 0x04,
    BleCharacteristicPropertyWrite = 0x08,
    BleCharacteristicPropertyNotify = 0x10,
    BleCharacteristicPropertyIndicate = 0x20,
};

enum class BleWriteType { WithResponse = 0, WithoutResponse = 1 };

// A failed operation: a code of the radio and a text for logs.
struct BleError {
    int code = 0;
    QString message;
};
using BleErrorOpt = std::optional<BleError>;

struct BleAdvertisement {
    QString identifier;
    QString name;                // null when the peripheral advertises none
    QList<BleUUID> serviceUUIDs; // advertised services
    int rssi = 0;
};

struct BleCharacteristicInfo {
    BleUUID uuid;
    uint32_t properties = 0;
};

class BleRadioListener {
public:
    virtual ~BleRadioListener();
    virtual void radioStateChanged(BleManagerState state) = 0;
    virtual void radioDiscovered(const BleAdvertisement& advertisement) = 0;
    virtual void radioConnected(const QString& peripheral) = 0;
    virtual void radioConnectFailed(const QString& peripheral, const BleError& error) = 0;
    virtual void radioDisconnected(const QString& peripheral, const BleErrorOpt& error) = 0;
    virtual void radioServicesDiscovered(const QString& peripheral, const QList<BleUUID>& services,
                                         const BleErrorOpt& error) = 0;
    virtual void radioCharacteristicsDiscovered(const QString& peripheral, const BleUUID& service,
                                                const QList<BleCharacteristicInfo>& characteristics,
                                                const BleErrorOpt& error) = 0;
    virtual void radioValueUpdated(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                                   const QByteArray& value, const BleErrorOpt& error) = 0;
    virtual void radioValueWritten(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                                   const BleErrorOpt& error) = 0;
    virtual void radioNotifyStateUpdated(const QString& peripheral, const BleUUID& service,
                                         const BleUUID& characteristic, bool enabled, const BleErrorOpt& error) = 0;
};

class BleRadio {
public:
    using Factory = std::function<std::unique_ptr<BleRadio>()>;

    // The radio of this process: the simulated one when QUELLBREEZE_BLE is "sim", else the
    // Qt Bluetooth one (or, built without Qt Bluetooth, a radio that reports "unsupported").
    // A factory installed with setFactory wins over both.
    static std::unique_ptr<BleRadio> create();
    // Installs the factory that create() uses (tests use in-process radios); an empty
    // function restores the choice by environment. Main thread.
    static void setFactory(Factory factory);

    virtual ~BleRadio();

    // Starts the radio; it reports its state through the listener soon after. The listener
    // outlives the radio.
    virtual void open(BleRadioListener* listener) = 0;

    // Reports advertisers of any of the services (any advertiser for an empty list); each
    // once, unless duplicates are allowed.
    virtual void scan(const QList<BleUUID>& services, bool allowDuplicates) = 0;
    virtual void stopScan() = 0;

    virtual void connectPeripheral(const QString& peripheral) = 0;
    virtual void cancelConnection(const QString& peripheral) = 0;

    // Empty lists mean "all".
    virtual void discoverServices(const QString& peripheral, const QList<BleUUID>& services) = 0;
    virtual void discoverCharacteristics(const QString& peripheral, const BleUUID& service,
                                         const QList<BleUUID>& characteristics) = 0;

    // A write with response is answered by radioValueWritten; one without is not.
    virtual void writeValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                            const QByteArray& value, bool withResponse) = 0;
    virtual void readValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic) = 0;
    virtual void setNotifyValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                                bool enabled) = 0;
};

} // namespace platform
