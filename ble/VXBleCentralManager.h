#pragma once
// The phone's Bluetooth LE central for the maker's purifiers and ventilation units: reports
// the radio's state as a code, warns when Bluetooth is off, scans for service FFF0, accepts a
// peripheral when its advertised name maps to a known product type, keeps one link
// (bleRemoteVirtualDevice) per accepted peripheral, connects peripherals with a short retry
// check and starts service discovery on every connection. The registry holds one and is its
// delegate.
//
// Make it with initWithPowerAlert(); the platform reports the radio state soon after, on the
// main queue. Main thread only.

#include "platform/bluetooth/BleCentralManager.h"
#include "platform/foundation/RunLoop.h"

#include <QList>

#include <cstdint>
#include <memory>

class bleRemoteVirtualDevice;
class bleRemoteDetectorDevice;
namespace BlePowerOffAlert { class Handle; }

// The phone supports Bluetooth LE: YES at start, NO once the platform reports it unsupported.
extern bool BleSupportedFlag;
// The radio is on and scanning: NO at start, YES once the platform reports powered on.
extern bool BlePoweredOnFlag;

class VXBleCentralManagerDelegate {
public:
    virtual ~VXBleCentralManagerDelegate();
    // The state code changed; read it from currentCentralManagerState.
    virtual void VXBleCentralStateChange() = 0;
};

class VXBleCentralManager : public std::enable_shared_from_this<VXBleCentralManager>,
                            public platform::BleCentralManagerDelegate {
public:
    // State codes.
    enum : int32_t {
        kStateNothingYet = 0,
        kStateRetrievedConnected = 1,
        kStateDeviceFound = 2,
        kStatePeripheralConnected = 3,
        kStateResetting = 6,
        kStateUnsupported = 7,
        kStateUnauthorized = 8,
        kStateUnknown = 9,
        kStatePoweredOn = 10,
        kStatePoweredOff = 11,
    };
    static constexpr double kConnectCheckSeconds = 2.5;
    static constexpr uint32_t kConnectCheckTicks = 3; // the check ends on the tick that goes above

    // With YES the platform may warn by itself and this central shows its own alert when
    // Bluetooth is off; with NO neither happens.
    static std::shared_ptr<VXBleCentralManager> initWithPowerAlert(bool showAlert);
    // As initWithPowerAlert(true).
    static std::shared_ptr<VXBleCentralManager> init();
    ~VXBleCentralManager() override;
    VXBleCentralManager(const VXBleCentralManager&) = delete;
    VXBleCentralManager& operator=(const VXBleCentralManager&) = delete;

    void initRemoteDeviceArray();
    void startScanning();
    void stopScanning();
    void resetScanning();

    // Tries at once and checks every 2.5 s, at most four times; nothing more while a check runs.
    void connectPeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);
    void reconnectPeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);
    void checkConnectResult();
    void stopCheckConnectRestTimer();
    void disconnectPeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);

    bool checkPeripheralFrombleRemoteDeviceArray(const std::shared_ptr<platform::BlePeripheral>& peripheral) const;
    std::shared_ptr<bleRemoteVirtualDevice> getBlePeripheralFrombleRemotePurifyDeviceArray(
        const std::shared_ptr<platform::BlePeripheral>& peripheral) const;

    void BleCentralStateChangeNotice();

    const std::shared_ptr<platform::BleCentralManager>& activeCentralManager() const { return m_activeCentralManager; }
    void setActiveCentralManager(const std::shared_ptr<platform::BleCentralManager>& c) { m_activeCentralManager = c; }
    const QList<std::shared_ptr<bleRemoteVirtualDevice>>& bleRemoteDeviceArray() const { return m_bleRemoteDeviceArray; }
    void setBleRemoteDeviceArray(const QList<std::shared_ptr<bleRemoteVirtualDevice>>& list) { m_bleRemoteDeviceArray = list; }
    // Dust-detector links: this class never fills the list.
    const QList<std::shared_ptr<bleRemoteDetectorDevice>>& bleRemoteDetectorDeviceArray() const { return m_bleRemoteDetectorDeviceArray; }
    void setBleRemoteDetectorDeviceArray(const QList<std::shared_ptr<bleRemoteDetectorDevice>>& list) { m_bleRemoteDetectorDeviceArray = list; }
    int32_t currentCentralManagerState() const { return m_currentCentralManagerState; }
    std::shared_ptr<VXBleCentralManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<VXBleCentralManagerDelegate>& d) { m_delegate = d; }
    bool pauseScanning() const { return m_pauseScanning; }
    void setPauseScanning(bool v) { m_pauseScanning = v; }
    // Whether a connection check runs (tests).
    bool isCheckingConnection() const { return mCheckConnectRestTimer != nullptr; }

    // Platform central delegate.
    void centralManagerDidUpdateState(const std::shared_ptr<platform::BleCentralManager>& central) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<platform::BleCentralManager>& central,
                                                                  const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                                                  const QVariantMap& advertisementData, int rssi) override;
    void centralManagerDidConnectPeripheral(const std::shared_ptr<platform::BleCentralManager>& central,
                                            const std::shared_ptr<platform::BlePeripheral>& peripheral) override;
    void centralManagerDidRetrieveConnectedPeripherals(const std::shared_ptr<platform::BleCentralManager>& central,
                                                       const QList<std::shared_ptr<platform::BlePeripheral>>& peripherals) override;
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<platform::BleCentralManager>& central,
                                                    const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                                    const platform::BleErrorOpt& error) override;

private:
    struct Private {};

public:
    explicit VXBleCentralManager(Private);

private:
    void setState(int32_t code);
    void closePowerOffAlert();

    uint32_t connectRetryCount = 0;
    platform::RunLoopTimerPtr mCheckConnectRestTimer;
    std::weak_ptr<platform::BlePeripheral> m_checkPeripheral; // the peripheral the check carries
    bool needShowCustomBLEPoweroffAlert = false;
    std::shared_ptr<BlePowerOffAlert::Handle> showBLEPoweroffAlert;
    bool m_pauseScanning = false;
    int32_t m_currentCentralManagerState = kStateNothingYet;
    std::shared_ptr<platform::BleCentralManager> m_activeCentralManager;
    QList<std::shared_ptr<bleRemoteVirtualDevice>> m_bleRemoteDeviceArray;
    QList<std::shared_ptr<bleRemoteDetectorDevice>> m_bleRemoteDetectorDeviceArray;
    std::weak_ptr<VXBleCentralManagerDelegate> m_delegate;
};
