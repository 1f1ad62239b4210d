/*
 * Runs the simulator program as a child process whose stdout and stderr are merged into one
 * buffer. It treats the simulator as ready once a ready file appears in the fixture's temporary
 * directory. startWithDevices writes the JSON into that directory and then calls start. start
 * stops any earlier process and passes the device file, the settings file and the ready-file path
 * as arguments. stop ends the process and keeps its last output, so output() still holds it after
 * a failure.
 */
#include "tests/support/DeviceSimFixture.h"

#include "tests/support/ProcessGuard.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace qbtest {

// The XXXXXX part makes QTemporaryDir pick a fresh directory, which holds the written device file
// and the ready file.
DeviceSimFixture::DeviceSimFixture() : m_dir(QDir::tempPath() + QStringLiteral("/qbdevicesim-XXXXXX")) {}

DeviceSimFixture::~DeviceSimFixture()
{
    // Ends the child process so a simulator never outlives its fixture.
    stop();
}

QString DeviceSimFixture::program()
{
    return buildDir() + QStringLiteral("/qb-devicesim");
}

QString DeviceSimFixture::defaultDevicesFile()
{
    return sourceDir() + QStringLiteral("/devkit/devicesim/devices.json");
}

QString DeviceSimFixture::output() const
{
    return QString::fromUtf8(m_output);
}

bool DeviceSimFixture::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool DeviceSimFixture::startWithDevices(const QByteArray& json, QString* error)
{
    const QString file = m_dir.path() + QStringLiteral("/devices.json");
    QFile out(file);
    // A short write counts as a failure, so the simulator is never started on a truncated device
    // file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(json) != json.size()) {
        if (error)
            *error = QStringLiteral("cannot write ") + file;
        return false;
    }
    out.close();
    return start(file, error);
}

bool DeviceSimFixture::start(const QString& devicesFile, QString* error)
{
    // stop appends the old process's last output to m_output before that buffer is cleared below.
    stop();
    const QString ready = m_dir.path() + QStringLiteral("/ready");
    // Removing a ready file left by an earlier start keeps the wait below from passing at once.
    QFile::remove(ready);
    m_output.clear();
    m_process = std::make_unique<QProcess>();
    endWithTestProgram(*m_process);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // m_output grows each time readyRead is delivered, and stop adds whatever is still unread.
    QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(), [this] { m_output += m_process->readAll(); });
    m_devicesFile = devicesFile.isEmpty() ? defaultDevicesFile() : devicesFile;
    QStringList arguments{QStringLiteral("--devices"), m_devicesFile,
                          QStringLiteral("--config"), platform::Paths::configFile(), QStringLiteral("--ready-file"), ready};
    if (m_quiet)
        arguments << QStringLiteral("--quiet");
    m_process->start(program(), arguments);
    if (!m_process->waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("qb-devicesim did not start: ") + m_process->errorString();
        return false;
    }
    // Every account logs in over TLS, registering itself on a new server first.
    if (!waitUntil([&] { return QFile::exists(ready) || !isRunning(); }, 30000) || !QFile::exists(ready)) {
        if (error)
            *error = QStringLiteral("qb-devicesim is not ready: ") + output();
        // Stops a simulator that is still running but never became ready within the 30 seconds.
        stop();
        return false;
    }
    return true;
}

void DeviceSimFixture::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // Gives the simulator 10 seconds to exit after terminate before it is killed.
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Reads what is left before the process object goes away, for output() after stop.
    m_output += m_process->readAll();
    m_process.reset();
}

} // namespace qbtest
