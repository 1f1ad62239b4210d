#pragma once
// A virtual X display of this test program's own: an Xvfb server that picks a free display
// number itself (so parallel test programs never collide), with OpenGL through Mesa's software
// renderer. start() points DISPLAY at it and makes Qt use the xcb platform, for this process
// (and the children it starts) only, until stop() puts the variables back; the server stops
// with the object, or with the process if that dies first.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include <sys/types.h>

namespace qbtest {

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False, with the reason, when Xvfb cannot be started.
    bool start(QString* error = nullptr);
    void stop();
    // ":<number>", empty before start().
    QString display() const { return m_display; }

    // Keeps the OpenGL drivers loaded now (Mesa's "*_dri.so") loaded until the process ends.
    // For the sanitizer build: closing the display unloads the driver before the leak checker
    // reports at exit, and a report about code no longer loaded names no library a
    // suppression could match.
    static void keepOpenGLDriversLoaded();

private:
    pid_t m_pid = -1;
    QString m_display;
    // The variables start() changed, as they were before.
    QList<std::pair<const char*, std::optional<QByteArray>>> m_savedEnvironment;
};

} // namespace qbtest
