#pragma once
// SIGTERM and SIGINT (a desktop session ending the program, Ctrl-C, `kill`) end the program in
// order instead of killing it: the handler only writes a byte, which the main thread reads and
// answers by calling `quit` once, so the event loop ends normally and what runs at the exit
// (aboutToQuit, the user defaults' last write) runs. Main thread; once per process.

#include <functional>

class QObject;

namespace platform {

class TerminationSignals {
public:
    TerminationSignals() = delete;

    // `owner` keeps the listening side (the application object); `quit` ends the event loop.
    static void quitOnSignal(QObject* owner, std::function<void()> quit);
};

} // namespace platform
