// Start-up and memory of the application beside a bare Qt Widgets window:
//   start to first painted frame   time from starting the program to its first painted frame
//   peak memory at the first frame  the process's peak resident size (VmHWM) at that moment
// Both programs print one line at their first frame and end (bench/startup/FirstFrameProbe.h):
// bench_app_window is the application's own main() linked like the application,
// bench_bare_window a window of the same size with a label on Qt Widgets alone. Rounds
// alternate between the two; the first rounds only warm the file cache and are left out.
//
//   bench/bench_startup [--rounds=N] [--warmup=N]
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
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
    QCoreApplication app(argc, argv);
    const int rounds = option(argc, argv, "rounds", 20);
    const int warmup = option(argc, argv, "warmup", 3);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString appProgram = dir + QStringLiteral("/bench_app_window");
    const QString bareProgram = dir + QStringLiteral("/bench_bare_window");

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qbbench-XXXXXX"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUELLBREEZE_HOME"), home.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("QUELLBREEZE_GROUP_DIR"), home.path() + QStringLiteral("/group"));
    env.insert(QStringLiteral("QUELLBREEZE_CONFIG"), home.path() + QStringLiteral("/quellbreeze.conf"));
    env.insert(QStringLiteral("QUELLBREEZE_BUNDLE"), QStringLiteral(QB_BENCH_BUILD_DIR "/resources"));
    env.insert(QStringLiteral("QUELLBREEZE_PLUGINS"), QStringLiteral(QB_BENCH_BUILD_DIR "/plugins"));

    qbbench::Samples appStart, bareStart, appPeak, barePeak;
    Frame lastApp, lastBare;
    for (int round = 0; round < warmup + rounds; ++round) {
        Frame a, b;
        QString error;
        // Alternate which one goes first, so that neither always follows the other.
        const bool appFirst = round % 2 == 0;
        if (!runToFirstFrame(appFirst ? appProgram : bareProgram, env, appFirst ? &a : &b, &error)
            || !runToFirstFrame(appFirst ? bareProgram : appProgram, env, appFirst ? &b : &a, &error)) {
            fprintf(stderr, "startup: %s\n", qPrintable(error));
            return 1;
        }
        if (round < warmup)
            continue;
        appStart.add(a.seconds * 1000);
        bareStart.add(b.seconds * 1000);
        appPeak.add(a.peakMiB);
        barePeak.add(b.peakMiB);
        lastApp = a;
        lastBare = b;
    }
    printf("%d rounds (after %d warm-up rounds); shared libraries mapped at the first frame: application %d, bare window %d\n",
           rounds, warmup, lastApp.libraries, lastBare.libraries);
    qbbench::report("start to first painted frame", appStart, bareStart, "ms", 1.5);
    qbbench::report("peak memory at the first frame", appPeak, barePeak, "MiB", 1.5);
    return 0;
}
