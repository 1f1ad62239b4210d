#pragma once
// A one-shot timer whose block runs whenever it ends: at expiry, at an explicit stopTimer and
// at teardown, after isRunning has turned false.
//
// Make it with std::make_shared: while scheduled, the run-loop timer holds it. As with
// VXLockTimer, a block must be safe to run while its owner is being torn down. Main thread
// only.

#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>

class VXTimingTimer : public std::enable_shared_from_this<VXTimingTimer> {
public:
    using Block = std::function<void()>;

    VXTimingTimer();
    ~VXTimingTimer();
    VXTimingTimer(const VXTimingTimer&) = delete;
    VXTimingTimer& operator=(const VXTimingTimer&) = delete;

    // Drops a pending expiry without running the block, stores the block (replacing the
    // stored one) and runs it `seconds` from now.
    void startTimerTimingSecond(uint32_t seconds, Block timeOverBlock);
    // Unschedules, clears isRunning, then runs the stored block (every call).
    void stopTimer();

    bool isRunning() const { return m_isRunning; }
    void setIsRunning(bool isRunning) { m_isRunning = isRunning; }

private:
    platform::RunLoopTimerPtr timer;
    Block mfunc;
    bool m_isRunning = false;
    bool m_tearingDown = false;
};
