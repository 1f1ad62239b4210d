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
    return {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test};
}

namespace {

// The child of a unit test is held to the unit tests' rules.
QProcessEnvironment childEnvironment(QProcessEnvironment environment)
{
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
    child.setProcessEnvironment(childEnvironment(options.environment));
    if (options.mergeErrors)
        child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(childTestProgram(), childTestArguments(test));
    ChildTestResult result;
    result.finished = child.waitForFinished(options.timeoutMs);
    if (!result.finished) {
        child.kill();
        child.waitForFinished();
    }
    result.output = QString::fromUtf8(child.readAllStandardOutput());
    if (!options.mergeErrors)
        result.errors = QString::fromUtf8(child.readAllStandardError());
    if (result.finished && child.exitStatus() == QProcess::NormalExit)
        result.exitCode = child.exitCode();
    return result;
}

} // namespace qbtest
