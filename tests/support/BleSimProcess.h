#pragma once
// Runs the devkit's Bluetooth peripheral simulator (qb-blesim) for a test: the given device
// description, a private socket, and the app pointed at it (QUELLBREEZE_BLE=sim and the
// "ble/simSocket" setting). Stopped when the fixture goes.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qbtest {

class BleSimProcess {
public:
    // Starts the simulator and waits (at most 10 s) until it listens; see isRunning().
    explicit BleSimProcess(const QJsonObject& description, bool verbose = false);
    ~BleSimProcess();
    BleSimProcess(const BleSimProcess&) = delete;
    BleSimProcess& operator=(const BleSimProcess&) = delete;

    bool isRunning() const;
    const QString& socketPath() const { return m_socketPath; }
    // What the simulator wrote on stderr so far.
    QString log();
    // Stops and continues the simulator process (SIGSTOP, SIGCONT): a device that answers late.
    void pause();
    void resume();

    static QString program();

private:
    QTemporaryDir m_dir;
    QString m_socketPath;
    std::unique_ptr<QProcess> m_process;
    QString m_log;
    bool m_listening = false;
};

} // namespace qbtest
