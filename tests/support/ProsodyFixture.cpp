/*
 * Runs a prosody for one test out of a temporary folder. start() picks a free loopback port,
 * retrying up to three times, launches devkit/xmpp/run-prosody with the run folder, port and
 * certificate folder, and waits until the port accepts a TCP connection before writing the app's
 * settings. The port is kept across stop() and later starts, so a restart reuses it and does not
 * rewrite the settings. Everything prosody prints is collected in m_output and kept after it ends,
 * and log() appends it to the run folder's prosody.log.
 */
#include "tests/support/ProsodyFixture.h"

#include "tests/support/ChildLifetime.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace qbtest {

ProsodyFixture::ProsodyFixture() : m_dir(QDir::tempPath() + QStringLiteral("/qbprosody-XXXXXX")) {}

ProsodyFixture::~ProsodyFixture()
{
    stop();
}

void ProsodyFixture::setCertificateDir(const QString& dir)
{
    m_certDir = dir;
}

QString ProsodyFixture::runDir() const
{
    return m_dir.path() + QStringLiteral("/run");
}

QString ProsodyFixture::certificateDir() const
{
    return m_certDir.isEmpty() ? m_dir.path() + QStringLiteral("/certs") : m_certDir;
}

QString ProsodyFixture::log() const
{
    QFile f(runDir() + QStringLiteral("/prosody.log"));
    QString text;
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(f.readAll());
    return text + QString::fromUtf8(m_output);
}

bool ProsodyFixture::makeCertificates(const QString& dir, QString* error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(sourceDir() + QStringLiteral("/devkit/ca/make-certs"), {dir});
    // A time-out, a crash or a non-zero status counts as failure, with the script's merged output
    // as the reason.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("make-certs failed: ") + QString::fromUtf8(p.readAll());
        return false;
    }
    return true;
}

uint16_t ProsodyFixture::freePort()
{
    QTcpServer server;
    // Port 0 lets the system choose; the server closes on return, so the port is only known to be
    // free at this moment.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

bool ProsodyFixture::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool ProsodyFixture::start(QString* error)
{
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder");
        return false;
    }
    // A port kept from an earlier start means a restart: the same port is used, and the settings
    // are already written.
    if (m_port != 0)
        return launch(error);
    // A port that was free a moment ago may be taken by the time prosody binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        if (m_port != 0 && launch(error)) {
            writeSettings();
            return true;
        }
        // Ends a prosody that started but never listened, before the next port is tried.
        stop();
    }
    // After three failures no port is kept, so the next start() picks a new one.
    m_port = 0;
    return false;
}

bool ProsodyFixture::launch(QString* error)
{
    m_output.clear();
    m_process = std::make_unique<QProcess>();
    endWithThisProcess(*m_process);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(), [this] { m_output += m_process->readAll(); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A level set by whoever runs the tests wins over this default.
    if (!env.contains(QStringLiteral("PROSODY_LOG_LEVEL")))
        env.insert(QStringLiteral("PROSODY_LOG_LEVEL"), QStringLiteral("info"));
    m_process->setProcessEnvironment(env);
    m_process->start(sourceDir() + QStringLiteral("/devkit/xmpp/run-prosody"),
                     {runDir(), QString::number(m_port), certificateDir()});
    if (!m_process->waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("prosody did not start: ") + m_process->errorString();
        return false;
    }
    return waitUntilListening(20000, error);
}

bool ProsodyFixture::waitUntilListening(int timeoutMs, QString* error)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!isRunning()) {
            // Lets the exited process's last output be read into m_output for the error text.
            m_process->waitForFinished(100);
            m_output += m_process->readAll();
            if (error)
                *error = QStringLiteral("prosody exited: ") + log();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        // A connection within 200 ms means prosody is listening; abort() drops the probe at once.
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QThread::msleep(20);
    }
    if (error)
        *error = QStringLiteral("prosody does not listen on %1: %2").arg(m_port).arg(log());
    return false;
}

void ProsodyFixture::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // Gives it 10 s to end on SIGTERM, then kills it.
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Read before the process object is destroyed, so log() keeps the last output.
    m_output += m_process->readAll();
    m_process.reset();
}

bool ProsodyFixture::restart(QString* error)
{
    stop();
    return start(error);
}

void ProsodyFixture::writeSettings() const
{
    platform::Settings::write(QStringLiteral("xmpp/host"), host());
    platform::Settings::write(QStringLiteral("xmpp/port"), m_port);
    platform::Settings::write(QStringLiteral("tls/caFile"), caFile());
}

} // namespace qbtest
