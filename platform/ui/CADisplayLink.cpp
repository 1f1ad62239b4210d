/*
 * Drives a per-frame block from a repeating run-loop timer whose period is the primary screen's
 * refresh interval times the frame interval. The timer holds the link only weakly, so dropping the
 * last reference stops the callbacks.
 */
#include "platform/ui/CADisplayLink.h"

#include "platform/foundation/Clock.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

CADisplayLink::CADisplayLink(Block block) : m_block(std::move(block)) {}

CADisplayLink::~CADisplayLink()
{
    if (m_timer)
        m_timer->invalidate();
}

std::shared_ptr<CADisplayLink> CADisplayLink::displayLinkWithBlock(Block block)
{
    return std::shared_ptr<CADisplayLink>(new CADisplayLink(std::move(block)));
}

double CADisplayLink::refreshInterval()
{
    double rate = 0;
    if (QGuiApplication::instance())
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            rate = screen->refreshRate();
    // A missing screen, a rate of 0 or NaN (which fails both comparisons) falls back to 60 Hz, an
    // interval of about 0.0167 s.
    if (!(rate >= 1.0 && rate <= 1000.0))
        rate = 60.0;
    return 1.0 / rate;
}

double CADisplayLink::duration() const
{
    return refreshInterval() * m_frameInterval;
}

void CADisplayLink::addToMainRunLoop()
{
    // Does nothing after invalidate or when already scheduled, so adding the link twice still
    // makes one timer.
    if (!m_valid || m_timer)
        return;
    // weak_from_this needs the link to be owned by a shared_ptr, which displayLinkWithBlock
    // provides.
    std::weak_ptr<CADisplayLink> weak = weak_from_this();
    m_timer = RunLoopTimer::schedule(duration(), true, [weak] {
        if (auto link = weak.lock())
            link->fire();
    });
}

void CADisplayLink::invalidate()
{
    m_valid = false;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void CADisplayLink::fire()
{
    if (!m_valid)
        return;
    // Set before the block runs, so the block reads this frame's time.
    m_timestamp = Clock::monotonicSeconds();
    // The block may drop the last reference to this link.
    auto keep = shared_from_this();
    if (m_block)
        m_block(this);
}

} // namespace platform
