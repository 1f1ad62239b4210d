/*
 * Runs an Xvfb child process and points this process's environment at it. start() forks, and the
 * child execs Xvfb with -displayfd writing to a pipe; the parent reads the display number from
 * that pipe, then saves and overrides DISPLAY and the Qt and Mesa variables. stop() restores those
 * variables in every case and ends the server if one was started, escalating from SIGTERM to
 * SIGKILL. keepOpenGLDriversLoaded() does not touch the server.
 */
#include "tests/support/XvfbDisplay.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qbtest {

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

bool XvfbDisplay::start(QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    int fds[2];
    if (pipe(fds) != 0)
        return fail(QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    // Taken before fork so the child can tell whether its parent died before the death signal was
    // set up.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return fail(QStringLiteral("cannot fork"));
    }
    if (pid == 0) {
        // The server goes when the test program goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, the death signal would never come, so the child ends
        // instead of leaving a stray server.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        // The server's input and output go to /dev/null, so its messages stay out of the test
        // output.
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        const QByteArray fd = QByteArray::number(fds[1]);
        // With -displayfd the server picks a free display number and writes it to the pipe. The
        // screen is 1024×1024 at depth 24, and TCP listening is off.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1024x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // This line is reached only if exec fails, for example when Xvfb is not on the PATH. The
        // parent then reads end of file with no digits.
        _exit(127);
    }
    // Once the parent's write end is closed, a child that exits makes read() return end of file
    // instead of blocking.
    close(fds[1]);
    m_pid = pid;

    // The server writes its display number, then a line break, once it listens.
    QByteArray number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most 15 seconds for each byte; a timeout or error ends the loop.
        const int ready = poll(&p, 1, 15000);
        if (ready <= 0)
            break;
        char c = 0;
        const ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number.append(c);
    }
    close(fds[0]);
    // An empty number means the server never reported; stop() still ends the child.
    if (number.isEmpty()) {
        stop();
        return fail(QStringLiteral("Xvfb did not start (bash scripts/deps installs it)"));
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "LIBGL_ALWAYS_SOFTWARE", "WAYLAND_DISPLAY"})
        m_savedEnvironment.append({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    qunsetenv("WAYLAND_DISPLAY");
    return true;
}

void XvfbDisplay::stop()
{
    // Variables are restored before the pid check, so they come back even after a failed start().
    for (const auto& [name, value] : std::as_const(m_savedEnvironment)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    m_savedEnvironment.clear();
    m_display.clear();
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Up to 100 polls of 20 ms, about two seconds, before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        // Any nonzero return, either the reaped pid or an error, ends the wait.
        if (waitpid(m_pid, &status, WNOHANG) != 0) {
            m_pid = -1;
            return;
        }
        usleep(20000);
    }
    kill(m_pid, SIGKILL);
    // A blocking wait reaps the killed server so no zombie is left.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void XvfbDisplay::keepOpenGLDriversLoaded()
{
    QStringList drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The main program's entry has an empty name and never matches.
            const QString path = QString::fromLocal8Bit(info->dlpi_name ? info->dlpi_name : "");
            if (path.endsWith(QLatin1String("_dri.so")))
                static_cast<QStringList*>(out)->append(path);
            return 0;
        },
        &drivers);
    // A second reference that is never given back, and no unloading even when the others are.
    for (const QString& path : drivers)
        dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace qbtest
