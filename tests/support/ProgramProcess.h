#pragma once
// The `Quellbreeze` program of the build run as a process of a test, its output (standard
// output and errors together) kept. It ends with the test program, and it is killed when this
// object goes while it runs.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace qbtest {

class ProgramProcess {
public:
    ProgramProcess();
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Starts it (waiting, bounded, until it runs); false with the reason otherwise.
    bool start(const QProcessEnvironment& environment, const QStringList& arguments, QString* error = nullptr);
    // Sends SIGTERM, as a desktop session or scripts/run ends it, and waits (bounded) for the
    // end. The exit status when it ended normally; -(signal) when a signal ended it; nullopt
    // when it did not end in time (it is killed then) or did not run.
    std::optional<int> terminate();
    bool isRunning() const;
    qint64 pid() const;
    // What it has printed so far.
    QString output();

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace qbtest
