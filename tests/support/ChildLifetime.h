#pragma once
// Ties a fixture's child process (a stand-in server, a simulator) to the test process that
// starts it: the child is killed when the test process ends in any way, a crash or a kill
// included, so that no server outlives its test and keeps ctest's output open.

#include <QProcess>

namespace qbtest {

// Call before start(). Linux only (the parent-death signal); the QProcess's own thread must
// live as long as the process does, which the main thread does.
void endWithThisProcess(QProcess& process);

} // namespace qbtest
