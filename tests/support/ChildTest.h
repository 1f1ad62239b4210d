#pragma once
// Runs one test of this very test program in a child process: for the cases a process must
// start afresh (a restart, another language, another bundle, the watch's side of a shared
// folder). The child is the same binary with the disabled tests allowed and a filter naming
// the test; by default it inherits this process's environment, so it shares the private home
// the test main gave this process.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace qbtest {

// This test program, and the arguments that run `test` ("Suite.Name", a disabled one too)
// in it: for tests that put the child under another command.
QString childTestProgram();
QStringList childTestArguments(const QString& test);

struct ChildTestResult {
    bool finished = false; // ended by itself within the time (else it was killed)
    int exitCode = -1;     // when it ended normally
    QString output;        // standard output (with standard error when merged)
    QString errors;        // standard error, unless merged
};

struct ChildTestOptions {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 30000;
    bool mergeErrors = false; // standard error into `output`
};

// Runs the test in a child and waits for it.
ChildTestResult runChildTest(const QString& test, const ChildTestOptions& options = {});
// Starts the test in a child and returns at once, for tests that talk to it while it runs.
std::unique_ptr<QProcess> startChildTest(const QString& test,
                                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace qbtest
