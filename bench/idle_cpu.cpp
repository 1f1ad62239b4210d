// Processor time the application uses while nobody touches it: the real `Quellbreeze` program
// (offscreen) of a returning user who follows 20 devices (14 purifiers, 6 ventilation units,
// all on line in the device simulator) and 10 cities, on the stand-in cloud
// (bench/BenchCloud.h). An earlier run registered its XMPP account. Once it has logged in and
// fetched every city, the processor time of the process (user and system, all threads, from
// /proc) is read at the start and the end of each window of 60 s; its periodic work (XMPP
// connection check, realtime queries, main screen refresh, city refreshes, notices,
// reachability) all falls inside such a window. Reported: each window's share of one core,
// and the worst window against the goal (under 1 %).
//
//   bench/bench_idle_cpu [--seconds=N] [--windows=N] [--settle=N]
#include "bench/BenchCloud.h"
#include "bench/SideBySide.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

namespace {

int option(int argc, char** argv, const char* name, int fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix))
            return QByteArray(argv[i]).mid(prefix.size()).toInt();
    }
    return fallback;
}

// User and system processor time of a process so far, in seconds; negative when unknown.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = std::max(1, option(argc, argv, "seconds", 60));
    const int windows = std::max(1, option(argc, argv, "windows", 2));
    const int settle = std::max(0, option(argc, argv, "settle", 10));
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qbbench-XXXXXX"));
    qbbench::BenchCloud::prepare(home.path());
    QCoreApplication app(argc, argv);

    qbbench::BenchCloud cloud;
    QString error;
    const QString program = QStringLiteral(QB_BENCH_BUILD_DIR "/Quellbreeze");
    if (!cloud.start(14, 6, 10, &error) || !cloud.registerAccount(program, home.path() + QStringLiteral("/first-run.log"), &error)) {
        fprintf(stderr, "idle_cpu: %s\n", qPrintable(error));
        return 1;
    }

    // The measured run; its log goes to a file, as a terminal would take it.
    QProcess application;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    application.setProcessEnvironment(env);
    const QString log = home.path() + QStringLiteral("/idle-run.log");
    application.setStandardOutputFile(log);
    application.setStandardErrorFile(log, QIODevice::Append);
    const int signInsBefore = int(cloud.stub.requests(QStringLiteral("user/sign_in")).size());
    const int citiesBefore = int(cloud.stub.requests(QStringLiteral("weather/get")).size());
    application.start(program, {});
    if (!application.waitForStarted(10000)) {
        fprintf(stderr, "idle_cpu: %s did not start\n", qPrintable(program));
        return 1;
    }
    // Logged in (the notice service's sign-in follows the XMPP account), every city fetched
    // again, then a few seconds for the answers.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000
           && (int(cloud.stub.requests(QStringLiteral("user/sign_in")).size()) <= signInsBefore
               || int(cloud.stub.requests(QStringLiteral("weather/get")).size()) < citiesBefore + 10))
        qbbench::runFor(200);
    if (timer.elapsed() >= 60000 || application.state() != QProcess::Running) {
        fprintf(stderr, "idle_cpu: the application did not sign in and fetch its cities (see %s)\n", qPrintable(log));
        return 1;
    }
    qbbench::runFor(settle * 1000);

    qbbench::Samples shares;
    const qsizetype requestsBefore = cloud.stub.requests().size();
    for (int w = 0; w < windows; ++w) {
        const double before = processorSeconds(application.processId());
        QElapsedTimer window;
        window.start();
        qbbench::runFor(seconds * 1000);
        const double after = processorSeconds(application.processId());
        const double wall = double(window.nsecsElapsed()) / 1e9;
        if (before < 0 || after < 0 || application.state() != QProcess::Running) {
            fprintf(stderr, "idle_cpu: the application ended (see %s)\n", qPrintable(log));
            return 1;
        }
        const double share = 100.0 * (after - before) / wall;
        printf("window %d: %.3f s of processor time in %.1f s: %.3f %% of one core\n", w + 1, after - before, wall, share);
        shares.add(share);
    }
    const qsizetype requests = cloud.stub.requests().size() - requestsBefore;
    application.terminate();
    application.waitForFinished(20000);
    printf("20 followed devices, 10 followed cities; requests to the API stand-in in the %d windows: %lld\n", windows,
           static_cast<long long>(requests));
    const QByteArray what = QStringLiteral("idle processor share over %1 s (worst window)").arg(seconds).toUtf8();
    qbbench::reportBelow(what.constData(), shares.max(), "% of a core", 1.0);
    return 0;
}
