// The camera, motion and GL backends come from the plugin "media": a process that links every
// library of the application maps none of Qt Multimedia and Qt Sensors until the first camera
// session is made.
#include "tests/support/ChildTest.h"

#include "platform/foundation/Plugins.h"
#include "platform/media/CameraSession.h"
#include "platform/media/MotionSource.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The mapped libraries whose file name starts with one of the prefixes.
QStringList librariesLoaded(const QStringList& prefixes)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        const QString file = QString::fromUtf8(slash >= 0 ? line.mid(slash + 1) : QByteArray());
        for (const QString& prefix : prefixes) {
            if (file.startsWith(prefix) && !found.contains(file))
                found.append(file);
        }
    }
    found.sort();
    return found;
}

const QStringList kMediaLibraries{QStringLiteral("libQt6Multimedia"), QStringLiteral("libQt6Sensors")};

} // namespace

// Run by the test below in a fresh process.
TEST(MediaPluginChildProcess, DISABLED_LoadsTheBackendsOnFirstUse)
{
    printf("BEFORE [%s]\n", qPrintable(librariesLoaded(kMediaLibraries).join(u' ')));
    auto session = CameraSession::create();
    auto motion = MotionSource::create();
    printf("AFTER [%s]\n", qPrintable(librariesLoaded(kMediaLibraries).join(u' ')));
    fflush(stdout);
}

TEST(MediaPlugin, QtMultimediaAndSensorsAreLoadedOnlyWhenACameraSessionIsMade)
{
    if (!Plugins::isInstalled(QStringLiteral("media")))
        GTEST_SKIP() << "built without the media plugin";
    const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("MediaPluginChildProcess.DISABLED_LoadsTheBackendsOnFirstUse"));
    ASSERT_TRUE(child.finished);
    QString before = QStringLiteral("(missing)");
    QString after = QStringLiteral("(missing)");
    for (const QString& line : child.output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("BEFORE ")))
            before = line.mid(7);
        else if (line.startsWith(QStringLiteral("AFTER ")))
            after = line.mid(6);
    }
    EXPECT_EQ(before, QStringLiteral("[]")) << child.output.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("libQt6Multimedia.so"))) << child.output.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("libQt6Sensors.so"))) << child.output.toStdString();
}
