#pragma once
// The controller-frame protocol with one purifier or ventilation unit: the command layer of a
// Bluetooth link. It builds the phone's commands (0x0601-0x060F) and sends them through its
// send queue or at once, answers the device's frames (0x0501-0x0508), reassembles the
// device's Wi-Fi list from fragments and runs the protocol password (confirm, set, change,
// clear).
//
// The link (bleRemoteVirtualDevice) owns it and hands it every complete frame the device
// sent; the layer answers the frame and returns what the device reported as values, which the
// link acts on. The delegate (the link, held weakly) carries only what this layer starts by
// itself: the frames it writes, the password confirmations it asks for and the timeout of an
// unanswered confirmation.
//
// Make it with std::make_shared (its queued commands name it as their sender). Main thread.

#include "ble/BleSendQueue.h"

#include "DeviceModule/VXDeviceStructs.h"
#include "DeviceModule/VXSSIDNode.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class VXLockTimer;

// The link's side: what the command layer asks of it. Every operation but the timeout is
// required.
class BleCommunicateMgrDelegate {
public:
    virtual ~BleCommunicateMgrDelegate();

    // Writes a frame to the device.
    virtual int32_t BleSendRowData(const uint8_t* data, uint32_t length) = 0;
    virtual void SendPasswordChannelData(const QByteArray& data) = 0;
    virtual void BleConfirmPassword(const QString& password) = 0;
    virtual void BleConfirmProtocolPassword(const QString& password) = 0;
    // A password confirmation stayed unanswered for 5 s.
    virtual void ConfirmPasswordTimeout();
};

class BleDeviceCommunicateMgr : public std::enable_shared_from_this<BleDeviceCommunicateMgr> {
public:
    // Device classes.
    static constexpr int64_t kClassPurifier = 1000;
    static constexpr int64_t kClassVentilation = 1200;
    // Bytes of the Wi-Fi list buffer: 113 whole network records.
    static constexpr uint32_t kWifiListBufferSize = 4096;
    static constexpr uint32_t kQueueHoldSeconds = 3;
    static constexpr uint32_t kPasswordAnswerSeconds = 5;
    static constexpr double kWifiListAckDelaySeconds = 0.2;

    // ---- what the device reported ---------------------------------------------------------
    // Each kind goes to the link operation of the same name.

    // UpdateDeviceWifiState: the device's Wi-Fi state, in host order.
    struct WifiState {
        _nwmodulestate state;
    };
    // ReceiveDeviceWifiListPart: a fragment of the Wi-Fi list arrived (progress; also for a
    // fragment that is not taken).
    struct WifiListPart {
        int32_t index = 0;
        int32_t total = 0;
    };
    // UpdateDeviceWifiListStream: the complete Wi-Fi list (wire order, whole or partial
    // 36-byte records).
    struct WifiListStream {
        QByteArray stream;
    };
    // receiveCleanerProductInfo / receiveVentilationProductInfo: product information in host
    // order.
    struct CleanerProductInfo {
        _purifyproductinfo info;
    };
    struct VentilationProductInfo {
        _ventilationproductinfo info;
    };
    // receiveDeviceIsBusy.
    struct DeviceIsBusy {};
    // receiveSetProtocolPasword: the result of a protocol password command (0 confirmed,
    // 1 wrong, 2 no password set, 3 set or changed, 4 cleared, or another code of the device)
    // with the password of the last password command.
    struct ProtocolPasswordResult {
        QString password;
        int32_t result = 0;
    };
    // receiveSetPasword: an answer on the legacy password channel (0-3).
    struct PasswordChannelResult {
        QString password;
        int32_t result = 0;
    };
    using DeviceReport = std::variant<WifiState, WifiListPart, WifiListStream, CleanerProductInfo,
                                      VentilationProductInfo, DeviceIsBusy, ProtocolPasswordResult,
                                      PasswordChannelResult>;
    // In the order the link is to hear them.
    using DeviceReports = std::vector<DeviceReport>;

    BleDeviceCommunicateMgr();
    ~BleDeviceCommunicateMgr();
    BleDeviceCommunicateMgr(const BleDeviceCommunicateMgr&) = delete;
    BleDeviceCommunicateMgr& operator=(const BleDeviceCommunicateMgr&) = delete;

    // 0 unset, 1000 purifier, 1200 ventilation unit.
    int64_t DeviceTypeClass() const { return mDeviceTypeClass; }
    // From a product type number: 1000-1098 purifier, 1200-1298 ventilation unit; any other
    // number changes nothing.
    void setDeviceTypeClass(int64_t typeNum);
    // The start word of the frames this layer sends.
    uint16_t sendStartWord() const { return mBleSendStartNumber; }

    bool isBLEConnected() const { return mBleIsConnected; }
    // Up: the queue runs. Down: the queue pauses and drops its waiting tasks.
    void setIsBLEConnected(bool connected);

    std::shared_ptr<BleCommunicateMgrDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<BleCommunicateMgrDelegate>& delegate) { m_delegate = delegate; }

    const std::shared_ptr<BleSendQueue>& sendQueue() const { return linearSendQueue; }

    // Queued commands: nothing while the link is down.
    void Queue_SendtoControllerRunningState();
    void Queue_SendtoControllerQueryWifiState();
    void Queue_SendtoControllerGetWifiState();
    void Queue_SendtoControllerQueryWifiList();
    // The status already in wire order (ByteSwap16); the task is added 0.2 s later.
    void Queue_SendtoControllerGetWifiList(uint16_t wireStatus);
    // A credentials record already in wire order; copied at once. Nothing for none.
    void Queue_SendtoControllerSetSSID(const _ssidsettingInfo* info);
    void Queue_SendtoControllerQueryProductInfo();
    void Queue_SendtoControllerGetProductInfo();
    void Queue_SendtoControllerGetSystemBusy();

    // Sending operations (the queued tasks and the direct senders). 0, except
    // sendtoControllerSetSSID: 0 when the frame reached the delegate, 1 otherwise.
    int32_t sendtoControllerRunningState();
    int32_t sendtoControllerQueryWifiState();
    int32_t sendtoControllerGetWifiState();
    int32_t sendtoControllerQueryWifiList();
    int32_t sendtoControllerGetWifiList(const QVariant& wireStatus);
    int32_t sendtoControllerSetSSID(const QVariant& record);
    int32_t sendtoControllerQueryProductInfo();
    int32_t sendtoControllerGetProductInfo();
    int32_t sendtoControllerGetSystemBusy();
    int32_t sendtoControllerGetCheckPasswordRest();
    int32_t sendtoControllerGetChangePasswordRest();
    int32_t sendtoControllerGetCleanPasswordRest();

    // Holds the queue until the next device frame or 3 s.
    void lockSendQueuUntilReturn();
    // Drops every task waiting in the send queue.
    void CleanAllTaskWaitTobeDone();

    // A complete frame from the device: answered here (acknowledgements, password state,
    // Wi-Fi list reassembly, the held queue released), and what it reported returned. Nothing
    // for a frame that does not parse, of an unknown command or of a device of unknown class.
    DeviceReports OnReceiveDataFromNetmodController(const uint8_t* data, uint32_t length);
    // The report of a complete Wi-Fi list stream.
    static DeviceReport OnReceiveCompleteWifilistString(const uint8_t* stream, uint32_t length);

    // Passwords: six characters; the first six bytes of their UTF-8 form are sent.
    void ConfirmBLEProtocolPassword(const QString& password);
    int32_t SendtoControllerConfirmProtocolPassword(const QString& password);
    int32_t SendtoControllerSetProtocolPassword(const QString& newPassword);
    int32_t SendtoControllerChangeProtocolPassword(const QString& oldPassword, const QString& newPassword);
    int32_t SendtoControllerCleanProtocolPassword(const QString& password);
    int32_t checkBLEPasswordVaildState();
    // Bytes of the legacy password channel: a PasswordChannelResult when a password was
    // remembered and the first byte is 0-3, otherwise nothing.
    std::optional<DeviceReport> OnReceivePasswordChannelData(const QByteArray& data);

    // The password of the last password command.
    const QString& lastPassword() const { return mlastPasswordCache; }

private:
    // Builds and hands over one frame; whether it reached the delegate.
    bool sendFrame(uint32_t command, const QByteArray& payload, bool holdQueue);
    template <auto Method>
    void queue(const QVariant& param, int32_t priority);
    void onWifiListFragment(uint16_t index, uint16_t count, const uint8_t* payload, uint32_t length,
                            DeviceReports& reports);

    int64_t mDeviceTypeClass = 0;
    uint16_t mBleSendStartNumber = 0x00C9;
    uint32_t mBleDeviceStateNum = 0;
    uint32_t Debug9331CMDSN = 0;
    uint32_t mWifiListCacheBufIndex = 0;
    QByteArray mWifiListCacheBuf; // kWifiListBufferSize bytes
    std::shared_ptr<VXLockTimer> sendQueueLocker;
    std::shared_ptr<BleSendQueue> linearSendQueue;
    bool mBleIsConnected = false;
    bool isReceivePasswordCheckRest = false;
    QString mlastPasswordCache;
    QString fakeRemoteBleDeviceSavePWD;
    int32_t wantReceiveWifiListFragment = 0;
    bool mIsBlePasswordVerified = false;
    std::weak_ptr<BleCommunicateMgrDelegate> m_delegate;
    // Numbers the password confirmations, so that each 5-s timeout speaks for its own.
    uint64_t m_confirmationSerial = 0;
};
