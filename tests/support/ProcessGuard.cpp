#include "tests/support/ProcessGuard.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace qbtest {

void endWithTestProgram(QProcess& process, int signal, bool ownSession)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent, signal, ownSession] {
        if (ownSession)
            setsid();
        prctl(PR_SET_PDEATHSIG, signal);
        // The test program may have gone between the fork and the line above.
        if (getppid() != parent)
            _exit(1);
    });
}

} // namespace qbtest
