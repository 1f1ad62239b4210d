#include "tests/support/ChildLifetime.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace qbtest {

void endWithThisProcess(QProcess& process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test process may have gone between fork and prctl.
        if (getppid() != parent)
            _exit(1);
    });
}

} // namespace qbtest
