#pragma once
// The Bluetooth LE central role: the radio's state, scanning by advertised service,
// connecting peripherals and, through BlePeripheral, their services and characteristics.
//
// Delegate calls arrive on the main queue, never inside the call that caused them; the
// central holds its delegate weakly. The radio is chosen by BleRadio::create(): the devkit's
// simulated radio with QUELLBREEZE_BLE=sim, else Qt Bluetooth. Like the platform's, this
// central ignores scan and connect requests until its radio reports PoweredOn, and it drops
// its connections and its scan when the radio leaves that state. Main thread only.

#include "platform/bluetooth/BlePeripheral.h"
#include "platform/bluetooth/BleRadio.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace platform {

class BleCentralManager;

// Advertisement data keys, as the platform names them.
inline constexpr const char* BleAdvertisementDataLocalNameKey = "kCBAdvDataLocalName";
inline constexpr const char* BleAdvertisementDataServiceUUIDsKey = "kCBAdvDataServiceUUIDs";

// `centralManagerDidUpdateState` is required; the other operations are optional.
class BleCentralManagerDelegate {
public:
    virtual ~BleCentralManagerDelegate();
    virtual void centralManagerDidUpdateState(const std::shared_ptr<BleCentralManager>& central) = 0;
    virtual void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
        const std::shared_ptr<BleCentralManager>& central, const std::shared_ptr<BlePeripheral>& peripheral,
        const QVariantMap& advertisementData, int rssi);
    virtual void centralManagerDidConnectPeripheral(const std::shared_ptr<BleCentralManager>& central,
                                                    const std::shared_ptr<BlePeripheral>& peripheral);
    virtual void centralManagerDidFailToConnectPeripheralError(const std::shared_ptr<BleCentralManager>& central,
                                                               const std::shared_ptr<BlePeripheral>& peripheral,
                                                               const BleError& error);
    virtual void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<BleCentralManager>& central,
                                                            const std::shared_ptr<BlePeripheral>& peripheral,
                                                            const BleErrorOpt& error);
    // Older platforms handed over already connected peripherals this way; the radios here
    // never do, but delegates may still answer it.
    virtual void centralManagerDidRetrieveConnectedPeripherals(const std::shared_ptr<BleCentralManager>& central,
                                                               const QList<std::shared_ptr<BlePeripheral>>& peripherals);
};

class BleCentralManager : public std::enable_shared_from_this<BleCentralManager>, private BleRadioListener {
public:
    // `showPowerAlert`: whether the platform may warn by itself that Bluetooth is off. There is
    // no system alert here; the option is kept for the callers that ask for it.
    static std::shared_ptr<BleCentralManager> create(const std::weak_ptr<BleCentralManagerDelegate>& delegate,
                                                     bool showPowerAlert = true);
    ~BleCentralManager() override;
    BleCentralManager(const BleCentralManager&) = delete;
    BleCentralManager& operator=(const BleCentralManager&) = delete;

    BleManagerState state() const { return m_state; }
    bool showPowerAlert() const { return m_showPowerAlert; }
    bool isScanning() const { return m_isScanning; }

    std::shared_ptr<BleCentralManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<BleCentralManagerDelegate>& delegate) { m_delegate = delegate; }

    // Replaces a running scan. Ignored unless powered on.
    void scanForPeripheralsWithServices(const QList<BleUUID>& serviceUUIDs, bool allowDuplicates = false);
    void stopScan();
    // Ignored unless powered on and the peripheral (one of this central's) is disconnected.
    void connectPeripheral(const std::shared_ptr<BlePeripheral>& peripheral);
    // Ends a connection or a pending connection request.
    void cancelPeripheralConnection(const std::shared_ptr<BlePeripheral>& peripheral);

    // The peripheral with this identifier that this central has seen, or null.
    std::shared_ptr<BlePeripheral> peripheralWithIdentifier(const QString& identifier) const;

private:
    friend class BlePeripheral;
    struct Private {};

public:
    explicit BleCentralManager(Private, bool showPowerAlert);

private:
    BleRadio* radio() const { return m_radio.get(); }
    // Runs the task later on the main queue while this central exists.
    void post(std::function<void(BleCentralManager&)> task);
    std::shared_ptr<BlePeripheral> peripheralFor(const QString& identifier, const QString& name);
    void dropConnection(BlePeripheral& peripheral);
    std::shared_ptr<BleCharacteristic> characteristicFor(const QString& peripheral, const BleUUID& service,
                                                         const BleUUID& characteristic) const;

    // BleRadioListener
    void radioStateChanged(BleManagerState state) override;
    void radioDiscovered(const BleAdvertisement& advertisement) override;
    void radioConnected(const QString& peripheral) override;
    void radioConnectFailed(const QString& peripheral, const BleError& error) override;
    void radioDisconnected(const QString& peripheral, const BleErrorOpt& error) override;
    void radioServicesDiscovered(const QString& peripheral, const QList<BleUUID>& services,
                                 const BleErrorOpt& error) override;
    void radioCharacteristicsDiscovered(const QString& peripheral, const BleUUID& service,
                                        const QList<BleCharacteristicInfo>& characteristics,
                                        const BleErrorOpt& error) override;
    void radioValueUpdated(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                           const QByteArray& value, const BleErrorOpt& error) override;
    void radioValueWritten(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                           const BleErrorOpt& error) override;
    void radioNotifyStateUpdated(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                                 bool enabled, const BleErrorOpt& error) override;

    std::unique_ptr<BleRadio> m_radio;
    std::weak_ptr<BleCentralManagerDelegate> m_delegate;
    BleManagerState m_state = BleManagerState::Unknown;
    bool m_showPowerAlert = true;
    bool m_isScanning = false;
    QHash<QString, std::shared_ptr<BlePeripheral>> m_peripherals;
};

} // namespace platform
