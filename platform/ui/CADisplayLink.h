#pragma once
// A timer in step with the display: it calls its block once per refresh of the screen (every
// `frameInterval` refreshes) while it is added to the main run loop, until invalidated. The
// refresh comes from a run-loop timer at the primary screen's refresh rate (60 Hz when the
// screen does not tell), so the virtual clock of the tests drives it like any other timer.
//
// Main thread. Held by its owner with std::shared_ptr; the run loop does not keep it alive.

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace platform {

class CADisplayLink : public std::enable_shared_from_this<CADisplayLink> {
public:
    using Block = std::function<void(CADisplayLink* link)>;

    static std::shared_ptr<CADisplayLink> displayLinkWithBlock(Block block);
    ~CADisplayLink();
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    // Refreshes between calls (1: every refresh); values below 1 count as 1. Takes effect at
    // the next addToMainRunLoop.
    int frameInterval() const { return m_frameInterval; }
    void setFrameInterval(int interval) { m_frameInterval = interval < 1 ? 1 : interval; }

    // Starts the calls (the default mode of the main run loop); a second add does nothing.
    void addToMainRunLoop();
    // Stops the calls for good.
    void invalidate();
    bool isValid() const { return m_valid; }
    bool isRunning() const { return m_timer != nullptr; }

    // The time of the last call (Clock::monotonicSeconds) and the time between calls.
    double timestamp() const { return m_timestamp; }
    double duration() const;

    // Seconds between two refreshes of the primary screen.
    static double refreshInterval();

private:
    explicit CADisplayLink(Block block);
    void fire();

    Block m_block;
    int m_frameInterval = 1;
    bool m_valid = true;
    double m_timestamp = 0;
    RunLoopTimerPtr m_timer;
};

} // namespace platform
