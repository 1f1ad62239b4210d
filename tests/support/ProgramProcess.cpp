/*
 * Wraps one QProcess running the build's Quellbreeze binary. The constructor ties the child's life
 * to the test program and merges its two output channels, and a readyRead handler appends
 * everything printed to m_output. start() empties m_output, and output() and terminate() top it up
 * with whatever is still unread.
 */
#include "tests/support/ProgramProcess.h"

#include "tests/support/ProcessGuard.h"
#include "tests/support/TestSupport.h"

namespace qbtest {

ProgramProcess::ProgramProcess()
{
    endWithTestProgram(m_process);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { m_output += m_process.readAll(); });
}

ProgramProcess::~ProgramProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waits at most 5 s, so teardown cannot hang on the child.
        m_process.waitForFinished(5000);
    }
}

bool ProgramProcess::start(const QProcessEnvironment& environment, const QStringList& arguments, QString* error)
{
    m_output.clear();
    m_process.setProcessEnvironment(environment);
    m_process.start(buildDir() + QStringLiteral("/Quellbreeze"), arguments);
    if (m_process.waitForStarted(10000))
        return true;
    if (error)
        *error = QStringLiteral("Quellbreeze did not start: ") + m_process.errorString();
    return false;
}

std::optional<int> ProgramProcess::terminate()
{
    if (m_process.state() == QProcess::NotRunning)
        return std::nullopt;
    m_process.terminate();
    // Gives the program 20 s to end on SIGTERM before killing it; a killed program yields nullopt,
    // not an exit status.
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return std::nullopt;
    }
    m_output += m_process.readAll();
    // A crash exit is reported negated, so a child ended by SIGKILL (9) yields -9 and cannot be
    // mistaken for an exit status.
    if (m_process.exitStatus() == QProcess::CrashExit)
        return -m_process.exitCode();
    return m_process.exitCode();
}

bool ProgramProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 ProgramProcess::pid() const
{
    return m_process.processId();
}

QString ProgramProcess::output()
{
    if (m_process.state() == QProcess::Running)
        m_output += m_process.readAll();
    return QString::fromUtf8(m_output);
}

} // namespace qbtest
