#pragma once
// Children of a test program that must not outlive it: a test that fails an assertion, times
// out or crashes leaves no server, simulator or application behind.

class QProcess;

namespace qbtest {

// Before the process is started: the kernel kills the child (SIGKILL) when the thread that
// started it ends, however this test program ends.
void endWithTestProgram(QProcess& process);

} // namespace qbtest
