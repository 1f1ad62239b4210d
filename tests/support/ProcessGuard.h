#pragma once
#include <csignal>

// Children of a test program that must not outlive it: a test that fails an assertion, times
// out or crashes leaves no server, simulator or application behind.

class QProcess;

namespace qbtest {

// Before the process is started: the kernel sends the child `signal` when the thread that
// started it ends, however this test program ends. A script that stops what it started on
// SIGTERM is given SIGTERM; with `ownSession` the child leads a session and process group of
// its own, as a terminal's job does.
void endWithTestProgram(QProcess& process, int signal = SIGKILL, bool ownSession = false);

} // namespace qbtest
