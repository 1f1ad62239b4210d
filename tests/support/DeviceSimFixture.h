#pragma once
// Starts the devkit's device simulator (qb-devicesim) against a running ProsodyFixture: the
// simulated purifiers and ventilation units of a device file, and the server robot
// "admin_robot". start() returns once every account is on line; the simulator is stopped on
// destruction. It reads the server and the CA from the settings the prosody fixture wrote.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qbtest {

class DeviceSimFixture {
public:
    DeviceSimFixture();
    ~DeviceSimFixture();
    DeviceSimFixture(const DeviceSimFixture&) = delete;
    DeviceSimFixture& operator=(const DeviceSimFixture&) = delete;

    // Starts with the device file (by default the devkit's devices.json).
    bool start(const QString& devicesFile = {}, QString* error = nullptr);
    // Starts with the given device file content (JSON).
    bool startWithDevices(const QByteArray& json, QString* error = nullptr);
    void stop();
    bool isRunning() const;
    // Whether the next start asks the simulator to print nothing for applied commands (the
    // benchmarks: each line would be read here in the middle of a round trip). Off by default.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // What the simulator has printed so far (for failure messages).
    QString output() const;

    static QString program();
    static QString defaultDevicesFile();
    // The device file of the last start.
    QString devicesFile() const { return m_devicesFile; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_devicesFile;
    QByteArray m_output;
    bool m_quiet = false;
};

} // namespace qbtest
