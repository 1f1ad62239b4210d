#pragma once
// An in-process Bluetooth radio for unit tests: peripherals described by the test, every
// request recorded, events pushed by the test. Installing a FakeBleRadioHub makes every new
// BleCentralManager of the process use a radio of the hub, until the hub goes away.

#include "platform/bluetooth/BleRadio.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qbtest {

struct FakeBlePeripheral {
    enum class ConnectMode { Succeed, Fail, Pending };

    QString identifier;
    QString name; // null: advertises no name
    QList<platform::BleUUID> advertised;
    // Services with their characteristics (all with notify, write and write-without-response).
    QHash<platform::BleUUID, QList<platform::BleUUID>> services;
    ConnectMode connectMode = ConnectMode::Succeed;
};

struct FakeBleWrite {
    QString peripheral;
    platform::BleUUID service;
    platform::BleUUID characteristic;
    QByteArray value;
    bool withResponse = false;
};

class FakeBleRadio;

class FakeBleRadioHub : public std::enable_shared_from_this<FakeBleRadioHub> {
public:
    // Makes a hub and installs it as the radio factory (until it is destroyed).
    static std::shared_ptr<FakeBleRadioHub> install(platform::BleManagerState initialState =
                                                        platform::BleManagerState::PoweredOn);
    ~FakeBleRadioHub();

    // The purifier and ventilation layout: FFF0 advertised; FFE0/FFE4, FFE5/FFE9, FFC0/FFC1+FFC2.
    static FakeBlePeripheral makerDevice(const QString& identifier, const QString& name);

    void addPeripheral(const FakeBlePeripheral& peripheral);
    FakeBlePeripheral* peripheral(const QString& identifier);

    // Events pushed into the newest radio.
    void setState(platform::BleManagerState state);
    void advertise(const QString& identifier);
    void notify(const QString& identifier, platform::BleUUID service, platform::BleUUID characteristic,
                const QByteArray& value);
    void connectNow(const QString& identifier);
    void dropConnection(const QString& identifier);

    // What the radio was asked: "scan FFF0", "stopScan", "connect <id>", "cancel <id>",
    // "services <id>", "characteristics <id> <service>", "notify <id> <char> 1".
    QStringList requests;
    QList<FakeBleWrite> writes;
    // Runs for every write, after it is recorded (to script a device's answers).
    std::function<void(const FakeBleWrite&)> onWrite;

    int count(const QString& requestPrefix) const;
    FakeBleRadio* radio() const { return m_radio; }

private:
    friend class FakeBleRadio;
    platform::BleManagerState m_state = platform::BleManagerState::PoweredOn;
    QList<FakeBlePeripheral> m_peripherals;
    FakeBleRadio* m_radio = nullptr;
};

class FakeBleRadio final : public platform::BleRadio {
public:
    explicit FakeBleRadio(std::weak_ptr<FakeBleRadioHub> hub);
    ~FakeBleRadio() override;

    void open(platform::BleRadioListener* listener) override;
    void scan(const QList<platform::BleUUID>& services, bool allowDuplicates) override;
    void stopScan() override;
    void connectPeripheral(const QString& peripheral) override;
    void cancelConnection(const QString& peripheral) override;
    void discoverServices(const QString& peripheral, const QList<platform::BleUUID>& services) override;
    void discoverCharacteristics(const QString& peripheral, const platform::BleUUID& service,
                                 const QList<platform::BleUUID>& characteristics) override;
    void writeValue(const QString& peripheral, const platform::BleUUID& service,
                    const platform::BleUUID& characteristic, const QByteArray& value, bool withResponse) override;
    void readValue(const QString& peripheral, const platform::BleUUID& service,
                   const platform::BleUUID& characteristic) override;
    void setNotifyValue(const QString& peripheral, const platform::BleUUID& service,
                        const platform::BleUUID& characteristic, bool enabled) override;

    platform::BleRadioListener* listener() const { return m_listener; }
    bool isConnected(const QString& peripheral) const { return m_connected.contains(peripheral); }
    void markConnected(const QString& peripheral, bool connected);

private:
    std::weak_ptr<FakeBleRadioHub> m_hub;
    platform::BleRadioListener* m_listener = nullptr;
    QList<platform::BleUUID> m_scanServices;
    bool m_scanning = false;
    QStringList m_connected;
};

} // namespace qbtest
