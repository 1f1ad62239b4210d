// The stand-ins a test fixture starts go with the test process however it ends: a test that
// crashes leaves no server behind to hold ctest's output open until its time limit.
#include "tests/support/ApiStubFixture.h"
#include "tests/support/BleSimProcess.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char* const kPidFile = "QB_FIXTURE_CHILDREN_FILE";

// The process's state letter from /proc ('Z' for a zombie), or 0 when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

// The processes whose parent is this one.
QList<qint64> childrenOfThisProcess()
{
    QList<qint64> children;
    const QString self = QString::number(getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            children.append(pid);
    }
    return children;
}

} // namespace

// Run in a child: starts every fixture's server, writes their process ids and crashes.
TEST(FixtureChildrenChild, DISABLED_StartEverythingAndCrash)
{
    qbtest::ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    qbtest::DeviceSimFixture devices;
    ASSERT_TRUE(devices.start({}, &error)) << error.toStdString();
    qbtest::ApiStubFixture api;
    ASSERT_TRUE(api.start());
    const QJsonObject stranger{{"name", "HRM@777"}, {"id", "4B0C1D2E-3F40-4152-8364-000000000002"}};
    qbtest::BleSimProcess ble(QJsonObject{{"radio", "poweredOn"}, {"devices", QJsonArray{stranger}}});
    ASSERT_TRUE(ble.isRunning());

    QFile out(QString::fromLocal8Bit(qgetenv(kPidFile)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (qint64 pid : childrenOfThisProcess())
        out.write(QByteArray::number(pid) + '\n');
    out.close();
    std::fflush(nullptr);
    std::abort();
}

TEST(FixtureChildrenIntegration, TheServersOfATestThatCrashesGoWithIt)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("children"));
    qbtest::ChildTestOptions options;
    options.environment.insert(QString::fromLatin1(kPidFile), pidFile);
    options.timeoutMs = 120000;
    options.mergeErrors = true;
    const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("FixtureChildrenChild.DISABLED_StartEverythingAndCrash"), options);
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_NE(child.exitCode, 0) << "it crashed";

    QFile in(pidFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << child.output.toStdString();
    QList<qint64> pids;
    for (const QByteArray& line : in.readAll().split('\n'))
        if (!line.isEmpty())
            pids.append(line.toLongLong());
    EXPECT_GE(pids.size(), 4) << "prosody, the device simulator, the API stand-in, the Bluetooth simulator";
    // The signal is sent as the test process dies; the servers need a moment to go.
    const bool gone = qbtest::waitUntil([&] {
        for (qint64 pid : pids) {
            const char state = processState(pid);
            if (state != 0 && state != 'Z')
                return false;
        }
        return true;
    }, 10000);
    EXPECT_TRUE(gone);
    for (qint64 pid : pids) {
        const char state = processState(pid);
        if (state != 0 && state != 'Z')
            kill(pid, SIGKILL); // not left behind for the next test run
    }
}
