/*
 * Turns SIGTERM and SIGINT into a quit on the main thread by the self-pipe method. The handler
 * writes one byte into a socket pair. A QSocketNotifier on the other end wakes the event loop,
 * which reads the byte, disables the notifier and calls quit.
 */
#include "platform/foundation/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTerminationSignals, "qb.platform.signals")

namespace platform {

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only write is called here, because it is allowed inside a signal handler. A failed or short
    // write is ignored.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

void TerminationSignals::quitOnSignal(QObject* owner, std::function<void()> quit)
{
    // If the pair cannot be made, no handler is installed and both signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        qCWarning(lcTerminationSignals) << "no signal pipe: SIGTERM ends the program without its exit steps";
        return;
    }
    // The notifier is a child of owner, so it lives as long as owner does.
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, quit = std::move(quit)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        // A second signal while the exit runs changes nothing.
        notifier->setEnabled(false);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, a system call interrupted by the signal resumes instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace platform
