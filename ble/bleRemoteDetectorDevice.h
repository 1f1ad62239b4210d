#pragma once
// The phone's side of the Bluetooth connection to one portable dust detector. It takes over a
// connected peripheral, finds the detector's receive service FFE0 (FFE4, notifying) and send
// service FFE5 (FFE9, written with response), reassembles the detector's frames (DetectorFrame)
// from notifications, decodes its reports into its VXDustDetector, and writes outgoing frames
// in 20-byte chunks. Once the link is ready it asks the detector to start reporting (0x0102).
//
// A record in a frame is read only when it lies wholly inside that frame; a frame too short for
// its record changes nothing. Results of a settings change are posted on the default
// notification centre as "CBUpdataSettingReturn" with the user info {"retvalue": value}.
//
// Made with create(); held by whoever connects it (the central's detector list, screens). Main
// thread, except the chunk writes, which are made on the link's serial "Send Queue".

#include "ble/BleRemoteLink.h"

#include "platform/bluetooth/BlePeripheral.h"
#include "platform/foundation/RunLoop.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class VXDustDetector;

// The peripheral, the FFE0/FFE5 services and characteristics, the counters, readValue,
// notification and the chunk writer are BleRemoteLink's.
class bleRemoteDetectorDevice : public std::enable_shared_from_this<bleRemoteDetectorDevice>, public BleRemoteLink {
public:
    static constexpr uint32_t kChunkSize = 20;
    static constexpr uint32_t kReceiveBufferSize = 2048;
    static constexpr int kChunksPerBatch = 9;
    static constexpr double kBatchPauseSeconds = 1.0;
    static constexpr double kAutoSendSeconds = 0.5;
    // The notification a settings result is posted under.
    static const QString kSettingReturnNotification; // "CBUpdataSettingReturn"

    // Connection states (`connectState`).
    enum : int32_t { kNotConnected = 0, kConnectedAndReady = 2 };

    // `init`: no peripheral, services, characteristics or detector; an empty receive buffer.
    static std::shared_ptr<bleRemoteDetectorDevice> create();
    ~bleRemoteDetectorDevice() override;
    bleRemoteDetectorDevice(const bleRemoteDetectorDevice&) = delete;
    bleRemoteDetectorDevice& operator=(const bleRemoteDetectorDevice&) = delete;

    // ---- identity -----------------------------------------------------------------------------
    // Keeps the peripheral; its name ("Error Name" without one) and identifier text.
    void setActivePeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);

    // The detector of this link's peripheral (none without an identifier). A detector kept
    // for another identifier first takes this one as its serial and is saved to the
    // connected-detector list, so that its settings move with it; then a new detector is made
    // for the identifier, with the peripheral's name and the saved record of that serial.
    std::shared_ptr<VXDustDetector> CurrentDetector();

    // ---- state ------------------------------------------------------------------------------------
    int32_t connectState() const { return m_connectState; }
    void setConnectState(int32_t state) { m_connectState = state; }
    // Whether the send characteristic has been found.
    bool connectedFinish() const { return m_connectedFinish; }
    // 0 idle, 1 services found, 2 characteristics being matched, 3 ready.
    uint32_t currentPeripheralState() const { return m_currentPeripheralState; }
    // "未连接", "尝试连接", "尝试匹配", "连接完成", "断开连接", or "Send:<text>" after a test send.
    const QString& staticString() const { return m_staticString; }

    // ---- connection -----------------------------------------------------------------------------
    // When the peripheral is this link's and connected: becomes its delegate and discovers the
    // services (all of them for an empty list).
    void startPeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                         const QList<platform::BleUUID>& services);
    // When the peripheral is this link's: lets go of it, its services and characteristics, and
    // returns to the idle state; the detector stays, not connected.
    void disconnectPeripheral(const std::shared_ptr<platform::BlePeripheral>& peripheral);
    // Ready: state 3, the detector connected, and 0x0102 sent.
    void FinishConnected();

    // With response; acts only on this link's connected peripheral and a known characteristic.
    void writeValue(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                    const std::shared_ptr<platform::BleCharacteristic>& characteristic, const QByteArray& data);

    // Platform peripheral delegate.
    void peripheralDidDiscoverServices(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                       const platform::BleErrorOpt& error) override;
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                                             const std::shared_ptr<platform::BleService>& service,
                                                             const platform::BleErrorOpt& error) override;
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<platform::BlePeripheral>& peripheral,
                                                        const std::shared_ptr<platform::BleCharacteristic>& characteristic,
                                                        const platform::BleErrorOpt& error) override;

    // ---- sending ----------------------------------------------------------------------------------
    // Writes the whole 20-byte chunks of the bytes (a shorter rest is not sent), in order, each
    // on the "Send Queue" while this thread waits. After every full batch of 9 chunks the
    // writing pauses for a second; the rest, and every later send, goes out after the pause,
    // without holding up the calling thread meanwhile.
    void SendRowData(const uint8_t* data, uint32_t length);
    // Writes the bytes in one write, in turn with the chunked sends.
    void SendRowData(const QByteArray& data);

    // ---- receiving --------------------------------------------------------------------------------
    // One notification value: reassembled into frames, each complete frame processed.
    void receiveData(const QByteArray& chunk);
    using BleRemoteLink::receiveData; // the last value
    // Processes one whole frame of `length` bytes: 0, or -3 when the checksum is wrong.
    int32_t OnCommandByte(const uint8_t* frame, uint32_t length);
    // Reassembly steps on the receive buffer.
    bool isHeaderComplete();
    bool isPacketValid() const;
    bool isPacketComplete() const;
    // Bytes held in the receive buffer (tests, diagnostics).
    uint32_t receiveBufferLength() const { return m_receiveLength; }

    // ---- test sender ------------------------------------------------------------------------------
    bool AutoSendData() const { return m_AutoSendData; }
    // On: every 0.5 s AutoSendDataEvent. Off: stopped, its counter 0.
    void setAutoSendData(bool on);
    void AutoSendDataEvent();
    // Writes a 20-byte block of the data to the detector and logs it in ShowStringBuffer.
    void setSendData(const QByteArray& data);
    const QString& ShowStringBuffer() const { return m_ShowStringBuffer; }

private:
    struct Private {};

public:
    explicit bleRemoteDetectorDevice(Private);

private:
    void initPeripheralWithSeviceAndCharacteristic();
    void initPropert();
    void stopAutoSend();

    int32_t m_connectState = kNotConnected;
    bool m_connectedFinish = false;
    uint32_t m_currentPeripheralState = 0;
    QString m_staticString;

    std::array<uint8_t, kReceiveBufferSize> m_receiveBuffer{};
    uint32_t m_receiveLength = 0;
    bool m_inFrame = false;

    std::shared_ptr<VXDustDetector> m_detector;
    bool m_fixedInfoHandled = false;

    bool m_AutoSendData = false;
    platform::RunLoopTimerPtr m_autoSendTimer;
    uint16_t m_autoSendCounter = 0;
    QString m_ShowStringBuffer;
};
