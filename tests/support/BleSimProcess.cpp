/*
 * Writes the device description into a private temporary folder and points this process at the
 * simulator through an environment variable and a setting. It then starts qb-blesim and reads its
 * stdout until it reports that it listens. Failures leave m_listening false, so isRunning()
 * reports them instead of the constructor.
 */
#include "tests/support/BleSimProcess.h"

#include "tests/support/ChildLifetime.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <signal.h>

namespace qbtest {

QString BleSimProcess::program()
{
    return buildDir() + QStringLiteral("/qb-blesim");
}

BleSimProcess::BleSimProcess(const QJsonObject& description, bool verbose)
    : m_dir(QDir::tempPath() + QStringLiteral("/qbblesim-XXXXXX"))
{
    m_socketPath = m_dir.path() + QStringLiteral("/ble.sock");
    const QString devices = m_dir.path() + QStringLiteral("/devices.json");
    QFile file(devices);
    // If the description cannot be written no process starts, and isRunning() stays false.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(description).toJson());
    file.close();

    // Set before launch, in this test process, so the application code under test uses the
    // simulator at this socket.
    qputenv("QUELLBREEZE_BLE", "sim");
    platform::Settings::write(QStringLiteral("ble/simSocket"), m_socketPath);

    m_process = std::make_unique<QProcess>();
    endWithThisProcess(*m_process);
    QStringList args{QStringLiteral("--devices"), devices, QStringLiteral("--socket"), m_socketPath};
    if (verbose)
        args << QStringLiteral("--verbose");
    m_process->start(program(), args);
    if (!m_process->waitForStarted(5000))
        return;
    QDeadlineTimer deadline(10000);
    QByteArray out;
    // Output is collected across 100 ms reads because "listening at" may arrive split over several
    // reads. The loop ends early if the process exits.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
        if (out.contains("listening at")) {
            m_listening = true;
            break;
        }
    }
}

BleSimProcess::~BleSimProcess()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool BleSimProcess::isRunning() const
{
    return m_listening && m_process && m_process->state() == QProcess::Running;
}

void BleSimProcess::pause()
{
    // processId() is positive only while the process runs, so nothing is signalled before start or
    // after exit.
    if (m_process && m_process->processId() > 0)
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void BleSimProcess::resume()
{
    if (m_process && m_process->processId() > 0)
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

QString BleSimProcess::log()
{
    // Reading stderr drains Qt's buffer, so the text is accumulated to give everything written so
    // far.
    if (m_process)
        m_log += QString::fromUtf8(m_process->readAllStandardError());
    return m_log;
}

} // namespace qbtest
