/*
 * Runs single tests of this same binary as child processes, either waiting for them or handing
 * back the running QProcess. A gtest listener counts the tests this process starts.
 * ranInFreshProcess() compares that count against a static marker, so each test spawns at most one
 * child. The variables named by setPrivateEnvironmentVariables() are removed from the child's
 * environment so it creates its own.
 */
#include "tests/support/ChildTest.h"

#include "tests/support/ProcessGuard.h"
#include "tests/support/UnitNetworkGuard.h"

#include <QCoreApplication>

namespace qbtest {

QString childTestProgram()
{
    return QCoreApplication::applicationFilePath();
}

QStringList childTestArguments(const QString& test)
{
    // The filter names one test, and the flag lets it run even when its name marks it disabled.
    return {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test};
}

namespace {

int g_testsStarted = 0;
QStringList g_privateVariables;

class FreshProcessCounter final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { ++g_testsStarted; }
};

// The child of a unit test is held to the unit tests' rules.
QProcessEnvironment childEnvironment(QProcessEnvironment environment)
{
    // Whatever the caller's environment says, the guard variable follows this process's guard
    // state.
    if (unitNetworkGuardActive())
        environment.insert(QString::fromLatin1(kUnitNetworkGuardVariable), QStringLiteral("1"));
    else
        environment.remove(QString::fromLatin1(kUnitNetworkGuardVariable));
    return environment;
}

} // namespace

std::unique_ptr<QProcess> startChildTest(const QString& test, const QProcessEnvironment& environment)
{
    auto child = std::make_unique<QProcess>();
    endWithTestProgram(*child);
    child->setProcessEnvironment(childEnvironment(environment));
    child->start(childTestProgram(), childTestArguments(test));
    return child;
}

ChildTestResult runChildTest(const QString& test, const ChildTestOptions& options)
{
    QProcess child;
    endWithTestProgram(child);
    child.setProcessEnvironment(childEnvironment(options.environment));
    if (options.mergeErrors)
        child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(childTestProgram(), childTestArguments(test));
    ChildTestResult result;
    // False on a timeout; the child is then killed and reaped below.
    result.finished = child.waitForFinished(options.timeoutMs);
    if (!result.finished) {
        child.kill();
        child.waitForFinished();
    }
    result.output = QString::fromUtf8(child.readAllStandardOutput());
    if (!options.mergeErrors)
        result.errors = QString::fromUtf8(child.readAllStandardError());
    // exitCode stays -1 for a child that was killed or crashed.
    if (result.finished && child.exitStatus() == QProcess::NormalExit)
        result.exitCode = child.exitCode();
    return result;
}

std::unique_ptr<::testing::TestEventListener> makeFreshProcessCounter()
{
    return std::make_unique<FreshProcessCounter>();
}

int testsStartedInThisProcess()
{
    return g_testsStarted;
}

void setPrivateEnvironmentVariables(const QStringList& names)
{
    g_privateVariables = names;
}

QStringList privateEnvironmentVariables()
{
    return g_privateVariables;
}

bool ranInFreshProcess(int timeoutMs)
{
    // The first test of a process runs its body here (returning false); only later tests need a
    // child.
    if (testsStartedInThisProcess() <= 1)
        return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) {
        ADD_FAILURE() << "ranInFreshProcess() is called outside a test";
        // Returning true makes the caller return after the recorded failure.
        return true;
    }
    const QString test = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    // A fixture's SetUp and the body may both ask: the child runs once per test.
    static int ranForTest = 0;
    if (ranForTest == testsStartedInThisProcess())
        return true;
    ranForTest = testsStartedInThisProcess();
    ChildTestOptions options;
    // Without these variables the child makes its own private home and folders.
    for (const QString& name : g_privateVariables)
        options.environment.remove(name);
    options.timeoutMs = timeoutMs;
    options.mergeErrors = true;
    const ChildTestResult child = runChildTest(test, options);
    if (!child.finished)
        ADD_FAILURE() << "the test did not end in its own process within " << timeoutMs << " ms:\n" << child.output.toStdString();
    else if (child.exitCode != 0
             || !(child.output.contains(QStringLiteral("[  PASSED  ] 1 test")) || child.output.contains(QStringLiteral("[  SKIPPED ] 1 test"))))
        ADD_FAILURE() << "the test failed in its own process (exit code " << child.exitCode << "):\n" << child.output.toStdString();
    return true;
}

} // namespace qbtest
