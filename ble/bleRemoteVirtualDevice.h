#pragma once
// The phone's side of the Bluetooth connection to one nearby purifier or ventilation unit.
// It owns the platform peripheral, finds the device's services (FFE0 receive, FFE5 send, FFC0
// password channel) and characteristics (FFE4, FFE9, FFC1, FFC2), reassembles the 20-byte
// notifications into controller frames, writes frames in 20-byte chunks, and owns the command
// layer: it hands that layer every frame and acts on the reports the layer returns, and it
// writes the frames the layer sends (as its delegate). From the advertised name it builds the
// device object into which it stores what the device reports. One screen at a time follows
// it through the message delegate.
//
// The password the link confirms by itself when the connection is ready is the device
// identity's, but only when it belongs to this peripheral: learnt from this peripheral's
// answers, given for this link (BleConfirmProtocolPassword), or handed over with
// setSavedBlePassword together with this peripheral's identifier. Any other password stays
// unsent and the default password is confirmed instead; a device that has a password then
// answers "wrong password" and the screens ask the user.
//
// Made with create() or initWithPeripheralInfo(); held by its central and by the screens that
// use it. Main thread, except the chunk writes on the "Send Queue" queue.

#include "ble/BleDeviceCommunicateMgr.h"
#include "ble/BleRemoteLink.h"

#include "platform/bluetooth/BlePeripheral.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class VXBleCentralManager;
class VXDevice;
class bleRemoteVirtualDevice;

// The screen following a link. Every operation is optional.
class bleRemoteDeviceMesageDelegate {
public:
    virtual ~bleRemoteDeviceMesageDelegate();
    virtual void bleRemoteDeviceStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    virtual void bleRemoteDeviceSettingReturn();
    virtual void bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    virtual void bleRemoteDeviceWifiListChange(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    virtual void bleRemoteDeviceSendWifiList(int32_t index, int32_t total);
    virtual void bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    virtual void bleRemoteDevicePasword(const QString& password, int32_t result);
    virtual void bleRemoteDeviceProtocolPasword(const QString& password, int32_t result);
    virtual void bleRemoteDeviceIsBusy();
};

// The peripheral, the FFE0/FFE5 services and characteristics, the counters, readValue,
// notification and the chunk writer are BleRemoteLink's.
class bleRemoteVirtualDevice : public std::enable_shared_from_this<bleRemoteVirtualDevice>,
                               public BleRemoteLink,
                               public BleCommunicateMgrDelegate {
public:
    static constexpr uint32_t kChunkSize = 20;
    static constexpr uint32_t kReceiveBufferSize = 2048;
    static constexpr int kChunksPerBatch = 10;
    static constexpr double kBatchPauseSeconds = 1.0;
    static constexpr double kPasswordDelaySeconds = 0.5;
    static constexpr double kProtocolPasswordRetrySeconds = 1.5;
    static constexpr double kChannelPasswordRetrySeconds = 1.0;

    // `init`: no peripheral yet.
    static std::shared_ptr<bleRemoteVirtualDevice> create();
    static std::shared_ptr<bleRemoteVirtualDevice> initWithPeripheralInfo(const std::shared_ptr<platform::BlePeripheral>& peripheral);
    ~bleRemoteVirtualDevice() override;
    bleRemoteVirtualDevice(const bleRemoteVirtualDevice&) = delete;
    bleRemoteVirtualDevice& operator=(const bleRemoteVirtualDevice&) = delete;

    // ---- identity -----------------------------------------------------------------------------
    // Keeps the peripheral and identifies the device again from its name.
    void setActivePeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);
    std::shared_ptr<VXDevice> createVirtualDeviceWithBleName(const QString& name);
    std::shared_ptr<VXDevice> createVirtualDeviceWithDevSN(const QString& serial);
    std::shared_ptr<VXDevice> createVirtualDeviceWithDeviceType(int64_t typeNum);

    // A followed device's saved password and the peripheral identifier saved with it: it
    // becomes the device identity's password only when that identifier is this link's.
    // Returns whether it was taken.
    bool setSavedBlePassword(const QString& password, const QString& savedBleUUID);

    const std::shared_ptr<VXDevice>& remoteVirtualDev() const { return mBleDevice; }
    const std::shared_ptr<BleDeviceCommunicateMgr>& BleCommuCtrl() const { return mBleCommuCtrl; }
    // 0 not connected, 1 services found, 2 characteristics being matched, 3 connected.
    int32_t currentPeripheralState() const { return m_currentPeripheralState; }
    const QString& workStepString() const { return workStepString_; }

    const std::shared_ptr<platform::BleService>& PasswordService() const { return m_PasswordService; }
    const std::shared_ptr<platform::BleCharacteristic>& PasswordSendCharateristic() const { return m_PasswordSendCharateristic; }
    const std::shared_ptr<platform::BleCharacteristic>& PasswordReceiveCharateristic() const { return m_PasswordReceiveCharateristic; }

    std::shared_ptr<bleRemoteDeviceMesageDelegate> delegateMsg() const { return m_delegateMsg.lock(); }
    void setDelegateMsg(const std::weak_ptr<bleRemoteDeviceMesageDelegate>& d) { m_delegateMsg = d; }
    std::shared_ptr<VXBleCentralManager> superCentra() const { return m_superCentra.lock(); }
    void setSuperCentra(const std::weak_ptr<VXBleCentralManager>& c) { m_superCentra = c; }

    const QByteArray& recvPwdNotifyData() const { return m_recvPwdNotifyData; }
    void setSendData(const QByteArray& v) { m_sendData = v; }

    // ---- connection -----------------------------------------------------------------------------
    void startPeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral, const QList<platform::BleUUID>& services);
    bool checkallcharateristFinish();
    void FinishConnected();
    void sendAndCheckBLEPassword();
    void disconnectPeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);

    // Platform peripheral delegate.
    void peripheralDidDiscoverServices(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                       const platform::BleErrorOpt& error) override;
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                                             const std::shared_ptr<platform::BleService>& service,
                                                             const platform::BleErrorOpt& error) override;
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                                        const std::shared_ptr<platform::BleCharacteristic>& characteristic,
                                                        const platform::BleErrorOpt& error) override;
    void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                                       const std::shared_ptr<platform::BleCharacteristic>& characteristic,
                                                       const platform::BleErrorOpt& error) override;

    // ---- receiving --------------------------------------------------------------------------------
    void receiveData(const QByteArray& chunk);
    using BleRemoteLink::receiveData; // the last value
    void receivePwdChannelData(const QByteArray& data);
    // Drops a partly collected frame.
    void CleanReceiveBufManual();
    static bool isDataAllZero(const QByteArray& data);
    // Bytes collected of the frame being reassembled (tests, diagnostics).
    uint32_t receiveBufferPos() const { return m_receiveBufferPos; }

    // ---- sending ----------------------------------------------------------------------------------
    // Writes whole 20-byte chunks; after every 10 chunks of one call the rest waits 1 s.
    void SendRowData(const uint8_t* data, uint32_t length);
    void writeValue(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                    const std::shared_ptr<platform::BleCharacteristic>& characteristic, const QByteArray& data);
    void writeValueSafe(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                        const std::shared_ptr<platform::BleCharacteristic>& characteristic, const QByteArray& data);

    // ---- reports to the message delegate -------------------------------------------------------
    void SendtoDelegateStateChange();
    void SendtoDelegateNetworkStateChange();
    void SendtoDelegateWifiListChange();
    void SendtoDelegateWifiListPart(int32_t index, int32_t total);
    void SendtoDelegateProductInfoChange();
    void SendtoDelegateSettingReturn();
    void SendtoDelegateSystemBusy();

    // ---- what the command layer asks of the link ----------------------------------------------
    int32_t BleSendRowData(const uint8_t* data, uint32_t length) override;
    void SendPasswordChannelData(const QByteArray& data) override;
    void BleConfirmPassword(const QString& password) override;
    void BleConfirmProtocolPassword(const QString& password) override;
    void ConfirmPasswordTimeout() override;

    // ---- what the device reported ----------------------------------------------------------------
    // The command layer returns each device frame's reports as values; the link hands each to
    // the operation of its kind below, in order.
    void dispatchDeviceReport(const BleDeviceCommunicateMgr::DeviceReport& report);
    void UpdateDeviceWifiState(const _nwmodulestate& state);
    void UpdateDeviceWifiListStream(const uint8_t* stream, uint32_t length);
    void ReceiveDeviceWifiListPart(int32_t index, int32_t total);
    void receiveCleanerProductInfo(const _purifyproductinfo& info);
    void receiveVentilationProductInfo(const _ventilationproductinfo& info);
    void receiveDeviceIsBusy();
    void receiveSetPasword(const QString& password, int32_t result);
    void receiveSetProtocolPasword(const QString& password, int32_t result);

private:
    struct Private {};

public:
    explicit bleRemoteVirtualDevice(Private);

private:
    void initPeripheralWithSeviceAndCharacteristic();
    void initPropert();
    void setStep(int32_t step);
    // Stores a password as the device identity's, as one that belongs to this peripheral.
    void storeOwnPassword(const QString& password);

    QString ShowStringBuffer;
    QString workStepString_;
    QByteArray thelastReceiveData;
    bool isVXBleDeviceCmdStream = false;
    uint32_t m_receiveBufferPos = 0;
    int32_t debugReceiveBufferPosCache = 0;
    std::array<uint8_t, kReceiveBufferSize> receiveBuffer{};
    std::shared_ptr<VXDevice> mBleDevice;
    std::shared_ptr<BleDeviceCommunicateMgr> mBleCommuCtrl;
    int32_t m_currentPeripheralState = 0;
    std::shared_ptr<platform::BleService> m_PasswordService;
    std::shared_ptr<platform::BleCharacteristic> m_PasswordSendCharateristic;
    std::shared_ptr<platform::BleCharacteristic> m_PasswordReceiveCharateristic;
    QByteArray m_recvPwdNotifyData;
    std::weak_ptr<bleRemoteDeviceMesageDelegate> m_delegateMsg;
    std::weak_ptr<VXBleCentralManager> m_superCentra;

    // The identity password that may be confirmed without being asked (see above); null: none.
    QString m_ownPassword;
};
