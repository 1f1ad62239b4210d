#pragma once
// The curtain presentation: a screen is revealed as the screen below parts like a curtain, and
// when it goes the curtain closes over it again. Style 0 parts the picture of the screen below
// into an upper and a lower half that slide up and down; style 1 into a left and a right half
// that slide sideways (any other style counts as 0).
//
//     CurtainTransition::curtainRevealViewController(presenter, screen, 0);
//     ...
//     CurtainTransition::curtainCloseViewController(screen.get(), 0);
//
// The presentation itself is the toolkit's full-screen one, made without its own animation;
// the curtain is a picture above the window while it moves and takes no touches through.
// Main thread; the curtain is owned by the window while it moves.

#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>

namespace platform {

class UIView;

class CurtainTransition {
public:
    static constexpr double kDuration = 0.6;

    // Presents `controller` from `presenter` behind a parting curtain. Without a window the
    // screen is presented at once. The completion runs when the curtain has gone.
    static void curtainRevealViewController(UIViewController* presenter, const std::shared_ptr<UIViewController>& controller,
                                            int style, std::function<void()> completion = {});
    // Dismisses `presented` (a screen presented by someone) behind a closing curtain. The
    // completion runs when the curtain has closed and gone.
    static void curtainCloseViewController(UIViewController* presented, int style, std::function<void()> completion = {});

    // The curtain moving in a window now, or null (tests).
    static UIView* curtainInWindow(UIView* window);
};

} // namespace platform
