#pragma once
// Runs one test of this very test program in a child process: for the cases a process must
// start afresh (a restart, another language, another bundle, the watch's side of a shared
// folder). The child is the same binary with the disabled tests allowed and a filter naming
// the test; by default it inherits this process's environment, so it shares the private home
// the test main gave this process.
//
// A test whose body needs a process of its own (what process-wide instances load on first
// use, a launch, a life cycle) starts with
//     if (qbtest::ranInFreshProcess()) return;
// so that the program passes run whole as well as one test per process.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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

// For the running test: false when this process is fresh for it (it is the first test the
// process runs, as under ctest or in the child below), and the body goes on here. Otherwise
// the test runs again in a child with a private home, settings file and app-group folder of
// its own, as a process of its own would have; its failures are reported as this test's, and
// true tells the caller to return. The fixture's SetUp and TearDown still run here as well; a
// fixture whose SetUp must not may ask first (the child runs once for the test).
bool ranInFreshProcess(int timeoutMs = 180000);

// The test main's part: counts the tests this process starts (installed before the listeners
// that ask), and lists the environment variables it set itself (the private home and the
// like), which a fresh child makes anew.
std::unique_ptr<::testing::TestEventListener> makeFreshProcessCounter();
int testsStartedInThisProcess();
void setPrivateEnvironmentVariables(const QStringList& names);
QStringList privateEnvironmentVariables();

} // namespace qbtest
