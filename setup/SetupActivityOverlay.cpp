/*
 * Shows an activity overlay on a screen after an optional delay, and tracks each delayed block it
 * schedules in m_performs so that removeActivityView and the destructor can cancel them all.
 * displayActivityViewWithText records the style and text, then schedules the showing.
 * changeActivityViewWithText either updates a shown overlay or shows a still-pending one at once
 * with the new text.
 */
#include "setup/SetupActivityOverlay.h"

#include "platform/ui/UIView.h"

#include <utility>

using namespace platform;

// m_screen is checked before use, so the delayed display tolerates a screen that is gone.
SetupActivityOverlay::SetupActivityOverlay(UIViewController* screen) : m_screen(screen) {}

SetupActivityOverlay::~SetupActivityOverlay()
{
    cancelDelayedPerforms();
}

void SetupActivityOverlay::displayActivityViewWithText(const QString& text, bool bezel, bool coverNav, bool netActive,
                                                       uint32_t width, double delay)
{
    useBezelStyle = bezel;
    coverNavBar = coverNav;
    useNetworkActivity = netActive;
    labelText1 = text;
    labelText2.clear();
    labelWidth = width;
    // Only a weak handle to the pending display is kept; the list owns the timer.
    m_pendingDisplay = schedule(delay, [this] { displayActivityView(); });
}

void SetupActivityOverlay::displayActivityView()
{
    if (!m_screen)
        return;
    UIView* host = m_screen->view();
    // Over the navigation bar: its container's view, when the screen sits in one.
    if (coverNavBar && host->superview())
        host = host->superview();
    const auto style = useBezelStyle ? UIActivityOverlayView::Style::Bezel : UIActivityOverlayView::Style::Plain;
    // A null text shows no label and gets width 0.
    m_overlay = UIActivityOverlayView::showInView(host, labelText1.isNull() ? QString() : labelText1, style,
                                                  labelText1.isNull() ? 0 : labelWidth);
}

void SetupActivityOverlay::changeActivityViewWithText(const QString& text)
{
    if (m_overlay) {
        m_overlay->setText(text);
        return;
    }
    // A display still waiting is cut short: its timer is cancelled and the overlay is shown now
    // with the new text; with nothing shown or pending the call does nothing.
    const auto pending = m_pendingDisplay.lock();
    if (!pending || !m_performs.contains(pending))
        return;
    m_performs.removeAll(pending);
    pending->invalidate();
    m_pendingDisplay.reset();
    labelText1 = text;
    displayActivityView();
}

void SetupActivityOverlay::removeActivityView()
{
    if (m_overlay)
        m_overlay->removeAnimated(useBezelStyle);
    m_overlay = nullptr;
    cancelDelayedPerforms();
}

void SetupActivityOverlay::performAfterDelay(double seconds, std::function<void()> block)
{
    schedule(seconds, std::move(block));
}

RunLoopTimerPtr SetupActivityOverlay::schedule(double seconds, std::function<void()> block)
{
    // The timer is found again by its address to drop it from the list once it has run.
    auto holder = std::make_shared<std::weak_ptr<RunLoopTimer>>();
    // The holder is weak, so the timer does not own itself through its own block; a timer that has
    // run removes itself from the list before its block.
    auto timer = RunLoopTimer::schedule(seconds, false, [this, holder, block = std::move(block)] {
        if (auto self = holder->lock())
            m_performs.removeAll(self);
        block();
    });
    *holder = timer;
    m_performs.append(timer);
    return timer;
}

void SetupActivityOverlay::cancelDelayedPerforms()
{
    // The list is swapped out first, so it is already empty while the timers are invalidated.
    const auto performs = std::exchange(m_performs, {});
    for (const auto& timer : performs)
        timer->invalidate();
}

int SetupActivityOverlay::pendingPerforms() const
{
    return int(m_performs.size());
}

UIActivityOverlayView* SetupActivityOverlay::overlay() const
{
    return m_overlay.data();
}

QString SetupActivityOverlay::overlayText() const
{
    return m_overlay ? m_overlay->text() : QString();
}
