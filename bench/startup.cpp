// Start-up and memory of the application beside a bare Qt Widgets window:
//   start to first painted frame   time from starting the program to its first painted frame
//   peak memory at the first frame  the process's peak resident size (VmHWM) at that moment
// Both programs print one line at their first frame and end (bench/startup/FirstFrameProbe.h):
// bench_app_window is the application's own main() linked like the application,
// bench_bare_window a window of the same size with a label on Qt Widgets alone.
//
// The application is measured twice: with an empty home and no servers (the first launch),
// and as a returning user's launch on the stand-in cloud (API stand-in, prosody and device
// simulator on loopback, bench/BenchCloud.h): two followed cities and two followed devices (a
// purifier and a ventilation unit) on line, and the XMPP account that an earlier run of the
// application registered. Rounds run the three programs in turn, each round in another
// order; the first rounds only warm the file cache and are left out.
//
//   bench/bench_startup [--rounds=N] [--warmup=N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include "bench/BenchCloud.h"
#include "bench/SideBySide.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Frame {
    double seconds = 0;
    double peakMiB = 0;
    double residentMiB = 0;
    int libraries = 0;
};

bool runToFirstFrame(const QString& program, const QProcessEnvironment& env, Frame* frame, QString* error)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    child.start(program, {});
    QByteArray out;
    while (!out.contains('\n')) {
        if (!child.waitForReadyRead(30000)) {
            *error = program + QStringLiteral(": no first frame: ") + QString::fromLocal8Bit(child.readAllStandardError());
            child.kill();
            child.waitForFinished();
            return false;
        }
        out += child.readAllStandardOutput();
    }
    frame->seconds = double(timer.nsecsElapsed()) / 1e9;
    child.waitForFinished(10000);
    const QList<QByteArray> fields = out.left(out.indexOf('\n')).split(' ');
    if (fields.size() < 4 || fields[0] != "frame") {
        *error = program + QStringLiteral(": unexpected output ") + QString::fromUtf8(out);
        return false;
    }
    frame->peakMiB = fields[1].toDouble() / 1024.0;
    frame->residentMiB = fields[2].toDouble() / 1024.0;
    frame->libraries = fields[3].toInt();
    return true;
}

int option(int argc, char** argv, const char* name, int fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix))
            return QByteArray(argv[i]).mid(prefix.size()).toInt();
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = option(argc, argv, "rounds", 20);
    const int warmup = option(argc, argv, "warmup", 3);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qbbench-XXXXXX"));
    // This process prepares the returning user's home and runs the servers for it.
    qbbench::BenchCloud::prepare(home.path() + QStringLiteral("/returning"));
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString appProgram = dir + QStringLiteral("/bench_app_window");
    const QString bareProgram = dir + QStringLiteral("/bench_bare_window");

    QProcessEnvironment returningEnv = QProcessEnvironment::systemEnvironment();
    if (!returningEnv.contains(QStringLiteral("QT_QPA_PLATFORM")))
        returningEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcessEnvironment env = returningEnv;
    env.insert(QStringLiteral("QUELLBREEZE_HOME"), home.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("QUELLBREEZE_GROUP_DIR"), home.path() + QStringLiteral("/group"));
    env.insert(QStringLiteral("QUELLBREEZE_CONFIG"), home.path() + QStringLiteral("/quellbreeze.conf"));

    qbbench::BenchCloud cloud;
    QString error;
    if (!cloud.start(1, 1, 2, &error)
        || !cloud.registerAccount(QStringLiteral(QB_BENCH_BUILD_DIR "/Quellbreeze"), home.path() + QStringLiteral("/first-run.log"), &error)) {
        fprintf(stderr, "startup: %s\n", qPrintable(error));
        return 1;
    }

    struct Subject {
        QString program;
        QProcessEnvironment env;
        qbbench::Samples start, peak;
        Frame last;
    };
    Subject subjects[] = {{appProgram, env, {}, {}, {}}, {appProgram, returningEnv, {}, {}, {}}, {bareProgram, env, {}, {}, {}}};
    constexpr int kSubjects = 3;
    for (int round = 0; round < warmup + rounds; ++round) {
        // Each round starts with another of the three, so that none always follows another.
        for (int k = 0; k < kSubjects; ++k) {
            Subject& subject = subjects[(round + k) % kSubjects];
            Frame frame;
            if (!runToFirstFrame(subject.program, subject.env, &frame, &error)) {
                fprintf(stderr, "startup: %s\n", qPrintable(error));
                return 1;
            }
            if (round < warmup)
                continue;
            subject.start.add(frame.seconds * 1000);
            subject.peak.add(frame.peakMiB);
            subject.last = frame;
        }
    }
    const Subject& first = subjects[0];
    const Subject& returning = subjects[1];
    const Subject& bare = subjects[2];
    printf("%d rounds (after %d warm-up rounds); shared libraries mapped at the first frame: application %d (returning user %d), "
           "bare window %d\n",
           rounds, warmup, first.last.libraries, returning.last.libraries, bare.last.libraries);
    qbbench::report("start to first painted frame", first.start, bare.start, "ms", 1.5);
    qbbench::report("peak memory at the first frame", first.peak, bare.peak, "MiB", 1.5);
    qbbench::report("returning user: start to first frame", returning.start, bare.start, "ms", 1.5);
    qbbench::report("returning user: peak memory", returning.peak, bare.peak, "MiB", 1.5);
    return 0;
}
