#pragma once
// A network path monitor that the test drives: `setPath` changes the path, and the blocks
// run on the monitor's own queue as they do with the system monitor.

#include "platform/foundation/Reachability.h"

namespace qbtest {

class FakeReachability : public platform::Reachability {
public:
    explicit FakeReachability(platform::NetworkPath initial = platform::NetworkPath::Unknown)
        : Reachability(QStringLiteral("fake.host")), m_initial(initial)
    {
    }

    bool startNotifier() override
    {
        ++starts;
        setNotifying(true);
        const platform::NetworkPath now = currentPath() == platform::NetworkPath::Unknown ? m_initial : currentPath();
        report(now, true);
        return true;
    }
    void stopNotifier() override
    {
        ++stops;
        setNotifying(false);
    }
    void setPath(platform::NetworkPath path) { report(path); }

    int starts = 0;
    int stops = 0;

private:
    platform::NetworkPath m_initial;
};

} // namespace qbtest
