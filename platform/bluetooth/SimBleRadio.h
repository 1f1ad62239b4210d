#pragma once
// The simulated radio: a BleRadio that speaks to the devkit's peripheral simulator
// (qb-blesim) over a local socket. The protocol is described in devkit/blesim/README.md.
//
// The socket path is the setting "ble/simSocket" (default: quellbreeze-blesim.sock in the
// user's runtime folder). While no simulator listens there the radio reports PoweredOff and
// tries again every second; when the simulator goes away every connection ends.

#include "platform/bluetooth/BleRadio.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class QLocalSocket;

namespace platform {

class RunLoopTimer;

class SimBleRadio final : public BleRadio {
public:
    SimBleRadio();
    explicit SimBleRadio(const QString& socketPath);
    ~SimBleRadio() override;

    // The socket path from the settings.
    static QString defaultSocketPath();
    const QString& socketPath() const { return m_socketPath; }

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

    // Longest line either side accepts; a peer that sends more is dropped.
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

private:
    void connectToSimulator();
    void scheduleRetry();
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    void handle(const QJsonObject& message);
    void send(const QJsonObject& message);
    void setState(BleManagerState state);

    QString m_socketPath;
    BleRadioListener* m_listener = nullptr;
    QLocalSocket* m_socket = nullptr;
    std::shared_ptr<RunLoopTimer> m_retry;
    BleManagerState m_state = BleManagerState::Unknown;
    QSet<QString> m_connected; // peripherals connected or being connected through the simulator
    bool m_closing = false;
};

} // namespace platform
