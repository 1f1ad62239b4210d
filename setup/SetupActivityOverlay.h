#pragma once
// The progress overlay of a set-up screen and the screen's delayed performs. Each set-up
// screen carries one: a text shown over the screen after a delay (a bezel in the middle, or a
// plain box), the text changed while it is up or still waits (which brings it up at once), and
// its removal, which also cancels every delayed perform of the screen that has not run yet (a
// pending overlay among them), as cancelling a screen's perform requests does on the phone.
//
// A member of its screen, made with the screen's address; the screen's view hosts the
// overlay. Main thread.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActivityOverlayView.h"
#include "platform/ui/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class SetupActivityOverlay {
public:
    explicit SetupActivityOverlay(platform::UIViewController* screen);
    ~SetupActivityOverlay();
    SetupActivityOverlay(const SetupActivityOverlay&) = delete;
    SetupActivityOverlay& operator=(const SetupActivityOverlay&) = delete;

    // The settings of the overlay that is requested or up.
    bool useBezelStyle = false;
    bool coverNavBar = false;
    bool useNetworkActivity = false;
    QString labelText1;
    QString labelText2;
    uint32_t labelWidth = 0;

    // Stores the settings (labelText1 = text, labelText2 cleared) and shows the overlay
    // `delay` seconds from now, as a delayed perform.
    void displayActivityViewWithText(const QString& text, bool useBezelStyle, bool coverNavBar, bool netActive,
                                     uint32_t labelWidth, double delay);
    // Shows the overlay with the stored settings now, replacing one that is up.
    void displayActivityView();
    // The overlay that is up takes the text. One that is requested but still waits for its
    // delay comes up now with the text instead of later with its own: news that arrives before
    // the overlay meant to carry it is on screen all the same, from now on. Nothing when none
    // is up or requested.
    void changeActivityViewWithText(const QString& text);
    // Takes this screen's overlay down (fading when it is a bezel) and cancels every delayed
    // perform of the screen.
    void removeActivityView();

    // Runs the block `seconds` from now unless removeActivityView or cancelDelayedPerforms
    // comes first.
    void performAfterDelay(double seconds, std::function<void()> block);
    void cancelDelayedPerforms();
    int pendingPerforms() const;

    // This screen's overlay while it is up, else null.
    platform::UIActivityOverlayView* overlay() const;
    QString overlayText() const;

private:
    platform::RunLoopTimerPtr schedule(double seconds, std::function<void()> block);

    platform::UIViewController* m_screen;
    QPointer<platform::UIActivityOverlayView> m_overlay;
    QList<platform::RunLoopTimerPtr> m_performs;
    // The delayed show last requested, while it waits.
    std::weak_ptr<platform::RunLoopTimer> m_pendingDisplay;
};
