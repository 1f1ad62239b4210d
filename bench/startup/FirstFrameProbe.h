#pragma once
// Built into the start-up benchmark's child programs (Qt only): when the first frame of a
// window has been painted, prints one line and ends the process at once:
//   frame <peak resident KiB> <resident KiB> <shared libraries mapped>
// The parent (bench/startup.cpp) measures the time from starting the program to that line.
// The probe installs itself when the application object is made, so a program's main() runs
// unchanged.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace qbbench {

// "VmHWM" (peak) and "VmRSS" of this process, in KiB.
inline qint64 statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline int sharedLibrariesMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so"))
            files.insert(line.mid(slash));
    }
    return int(files.size());
}

class FirstFrameProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && qobject_cast<QWidget*>(watched)) {
            m_seen = true;
            // After this paint event and the flush that follows it.
            QTimer::singleShot(0, [] {
                printf("frame %lld %lld %d\n", statusKiB("VmHWM:"), statusKiB("VmRSS:"), sharedLibrariesMapped());
                fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace qbbench

static void qbbenchInstallFirstFrameProbe()
{
    QCoreApplication::instance()->installEventFilter(new qbbench::FirstFrameProbe(QCoreApplication::instance()));
}
Q_COREAPP_STARTUP_FUNCTION(qbbenchInstallFirstFrameProbe)
