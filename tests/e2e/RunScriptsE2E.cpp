// What `bash scripts/run` does around the application on a machine without a screen: the
// virtual display (scripts/virtual-display) and the stand-in cloud (devkit/cloud) as the script
// starts them. A terminal's Ctrl-C reaches every process of its foreground job at once; the
// display must outlive the command that draws on it. The terminal shows only what matters, the
// logs go to the run folder, and the watch's window opens beside the phone's.

#include "tests/support/ChildTest.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProcessGuard.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/RealWindowApp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XScreenDriver.h"
#include "tests/support/XvfbDisplay.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using qbtest::waitUntil;

namespace {

int g_interrupted[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_interrupted[1], &byte, 1);
}

// A job of its own, as a terminal starts a command line: its own session and process group
// (the group a terminal's Ctrl-C goes to), ended with this test program. The scripts stop
// what they started on SIGTERM, which a SIGKILL would not let them do.
void startAsTerminalJob(QProcess& process, const QString& program, const QStringList& arguments)
{
    qbtest::endWithTestProgram(process, SIGTERM, true);
    process.start(program, arguments);
}

// Ends a job as scripts/run is ended (SIGTERM, which the scripts pass on before they stop what
// they started) when a test leaves early; QProcess alone would SIGKILL the script and leave
// its children running.
struct JobEnd {
    QProcess& job;
    ~JobEnd()
    {
        if (job.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(job.processId()), SIGTERM);
        job.waitForFinished(30000);
    }
};

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Run by the test below on the virtual display: an X client that, once interrupted, takes a
// moment to end (as the application does) and then still asks the display for its pixels.
TEST(RunScriptsE2E, DISABLED_DrawUntilInterrupted)
{
    ASSERT_EQ(::pipe(g_interrupted), 0);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    qbtest::XScreenDriver screen;
    ASSERT_TRUE(screen.open(qEnvironmentVariable("DISPLAY")));
    printf("READY %s\n", qPrintable(qEnvironmentVariable("DISPLAY")));
    fflush(stdout);
    pollfd p{g_interrupted[0], POLLIN, 0};
    int ready = -1;
    do
        ready = ::poll(&p, 1, 60000);
    while (ready < 0 && errno == EINTR);
    ASSERT_EQ(ready, 1) << "not interrupted";
    QThread::msleep(500);
    // A display that went away ends this program here (Xlib's I/O error).
    const QImage image = screen.grabScreen();
    printf("DISPLAY %s\n", image.isNull() ? "EMPTY" : "ALIVE");
    fflush(stdout);
}

// Ctrl-C in the terminal of scripts/virtual-display: the command ends in order while the
// display is still there; then the display goes.
TEST(RunScriptsE2E, CtrlCEndsTheCommandBeforeTheVirtualDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QTemporaryDir logs;
    environment.insert(QStringLiteral("QB_DISPLAY_LOGS"), logs.path());
    environment.insert(QStringLiteral("QB_VNC_PORT"), QString::number(qbtest::ProsodyFixture::freePort()));
    QProcess job;
    job.setProcessEnvironment(environment);
    job.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    QObject::connect(&job, &QProcess::readyRead, [&] { output += job.readAll(); });
    startAsTerminalJob(job, qbtest::sourceDir() + QStringLiteral("/scripts/virtual-display"),
                       QStringList{qbtest::childTestProgram()} + qbtest::childTestArguments(QStringLiteral("RunScriptsE2E.DISABLED_DrawUntilInterrupted")));
    const JobEnd end{job};
    ASSERT_TRUE(job.waitForStarted(10000));
    static const QRegularExpression ready(QStringLiteral("READY :(\\d+)"));
    ASSERT_TRUE(waitUntil([&] { return ready.match(QString::fromUtf8(output)).hasMatch(); }, 30000)) << output.toStdString();
    const QString number = ready.match(QString::fromUtf8(output)).captured(1);

    ::kill(-pid_t(job.processId()), SIGINT);
    ASSERT_TRUE(job.waitForFinished(20000)) << output.toStdString();
    output += job.readAll();
    EXPECT_TRUE(output.contains("DISPLAY ALIVE")) << "the display went with the command\n" << output.toStdString();
    EXPECT_EQ(job.exitCode(), 0) << output.toStdString();
    // And then the display went: its socket is gone.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + number); }, 5000));
}

// The stand-in cloud as scripts/run starts it, with the watch: nothing on the terminal but a
// failure, the application's output in its log file, and the watch's window beside the phone's
// on a display without a window manager.
TEST(RunScriptsE2E, TheCloudOfTheRunScriptKeepsTheTerminalQuietAndPutsTheWatchBesideThePhone)
{
    qbtest::XvfbDisplay display;
    QString error;
    ASSERT_TRUE(display.start(&error)) << error.toStdString();
    qbtest::XScreenDriver screen;
    ASSERT_TRUE(screen.open(display.display(), &error)) << error.toStdString();
    QTemporaryDir run;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUELLBREEZE_CONFIG"));
    environment.insert(QStringLiteral("QB_BUILD_DIR"), qbtest::buildDir());
    environment.insert(QStringLiteral("QB_DEVKIT_RUN"), run.path());
    environment.insert(QStringLiteral("QB_CLOUD_NO_BUILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QB_WATCH"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUELLBREEZE_HOME"), home.filePath(QStringLiteral("phone")));
    environment.insert(QStringLiteral("QUELLBREEZE_WATCH_HOME"), home.filePath(QStringLiteral("watch")));
    environment.insert(QStringLiteral("QUELLBREEZE_GROUP_DIR"), home.filePath(QStringLiteral("group")));
    environment.insert(QStringLiteral("QUELLBREEZE_DEVKIT_DEVICES"), qbtest::DeviceSimFixture::defaultDevicesFile());
    // What scripts/run sets.
    const QString appLog = run.filePath(QStringLiteral("app.log"));
    environment.insert(QStringLiteral("QB_CLOUD_QUIET"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QB_COMMAND_LOG"), appLog);
    QProcess cloud;
    cloud.setProcessEnvironment(environment);
    QByteArray terminal;
    QObject::connect(&cloud, &QProcess::readyReadStandardOutput, [&] { terminal += cloud.readAllStandardOutput(); });
    QObject::connect(&cloud, &QProcess::readyReadStandardError, [&] { terminal += cloud.readAllStandardError(); });
    startAsTerminalJob(cloud, qbtest::sourceDir() + QStringLiteral("/devkit/cloud/cloud"),
                       {QStringLiteral("--"), qbtest::buildDir() + QStringLiteral("/Quellbreeze")});
    const JobEnd end{cloud};
    ASSERT_TRUE(cloud.waitForStarted(10000));

    // Both windows come up; the cloud tells the watch's pid.
    static const QRegularExpression watchStarted(QStringLiteral("watch program started, pid (\\d+)"));
    const QString cloudLog = run.filePath(QStringLiteral("cloud.log"));
    const auto said = [&] { return readFile(cloudLog) + QString::fromUtf8(terminal); };
    ASSERT_TRUE(waitUntil([&] { return watchStarted.match(said()).hasMatch(); }, 60000)) << said().toStdString();
    const qint64 watchPid = watchStarted.match(said()).captured(1).toLongLong();
    // The phone's window is the other process's, drawn once its top bar has its colour.
    QRect watch;
    QRect phone;
    const bool shown = waitUntil(
        [&] {
            for (const auto& [owner, frame] : screen.topLevelWindows()) {
                if (frame.width() <= 1)
                    continue;
                if (owner == watchPid)
                    watch = frame;
                else
                    phone = frame;
            }
            if (watch.isEmpty() || phone.isEmpty())
                return false;
            return qbtest::isColourful(screen.grabScreen(QRect(phone.center().x(), phone.top() + 8, 1, 1)).pixel(0, 0));
        },
        60000);
    ASSERT_TRUE(shown) << "watch window " << watch.x() << "," << watch.y() << ", phone window " << phone.x() << "," << phone.y()
                       << "\n" << readFile(appLog).right(3000).toStdString();
    EXPECT_FALSE(watch.intersects(phone)) << "the watch's window at " << watch.x() << "," << watch.y() << " is under the phone's at "
                                          << phone.x() << "," << phone.y();
    qbtest::RealWindowApp::saveScreenshot(screen.grabScreen(QRect(0, 0, 600, 700)), QStringLiteral("RunScriptsE2E-phone-and-watch"));

    // Stopped as scripts/run stops it (SIGTERM to the job): everything ends, in order.
    ::kill(pid_t(cloud.processId()), SIGTERM);
    ASSERT_TRUE(cloud.waitForFinished(30000));
    terminal += cloud.readAllStandardOutput() + cloud.readAllStandardError();
    EXPECT_EQ(cloud.exitCode(), 0) << terminal.toStdString() << readFile(appLog).right(3000).toStdString();
    EXPECT_TRUE(terminal.trimmed().isEmpty()) << "the terminal shows:\n" << terminal.toStdString();
    const QString log = readFile(appLog);
    EXPECT_TRUE(log.contains(QStringLiteral("qb.xmpp.stanza"))) << "the application's output is not in its log";
    EXPECT_TRUE(readFile(cloudLog).contains(QStringLiteral("API stand-in on https://127.0.0.1:")));
}
