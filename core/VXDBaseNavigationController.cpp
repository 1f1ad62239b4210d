/*
 * Turns the interactive pop gesture off while an animated push or a pop runs, and back on when the
 * did-show callback reports that a screen was shown. It also refuses the gesture when fewer than
 * two controllers are stacked or when the root is visible.
 */
#include "core/VXDBaseNavigationController.h"

using namespace platform;

VXDBaseNavigationController::VXDBaseNavigationController(std::shared_ptr<UIViewController> rootViewController)
    : UINavigationController(std::move(rootViewController))
{
}

void VXDBaseNavigationController::viewDidLoad()
{
    UINavigationController::viewDidLoad();
    // The controller becomes its own navigation delegate only when a pop gesture exists. Without
    // one, the did-show callback is not connected and never re-enables anything.
    if (auto gesture = interactivePopGestureRecognizer()) {
        gesture->setDelegate(this);
        setDelegate(this);
    }
}

void VXDBaseNavigationController::setPopGestureEnabled(bool enabled)
{
    if (auto gesture = interactivePopGestureRecognizer())
        gesture->setEnabled(enabled);
}

void VXDBaseNavigationController::pushViewController(const std::shared_ptr<UIViewController>& viewController, bool animated)
{
    if (animated)
        setPopGestureEnabled(false);
    UINavigationController::pushViewController(viewController, animated);
}

QList<std::shared_ptr<UIViewController>> VXDBaseNavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (animated)
        setPopGestureEnabled(false);
    auto popped = UINavigationController::popToRootViewControllerAnimated(animated);
    // Nothing popped means no screen will be shown to turn the gesture back on.
    if (popped.isEmpty())
        setPopGestureEnabled(true);
    return popped;
}

QList<std::shared_ptr<UIViewController>> VXDBaseNavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& viewController, bool animated)
{
    // Unlike push and popToRoot, this turns the gesture off even for a pop that is not animated.
    setPopGestureEnabled(false);
    auto popped = UINavigationController::popToViewController(viewController, animated);
    if (popped.isEmpty())
        setPopGestureEnabled(true);
    return popped;
}

void VXDBaseNavigationController::navigationControllerDidShowViewControllerAnimated(UINavigationController*, UIViewController*, bool)
{
    setPopGestureEnabled(true);
}

bool VXDBaseNavigationController::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    // Other recognizers that use this controller as their delegate are never held back.
    if (!recognizer || recognizer != interactivePopGestureRecognizer().get())
        return true;
    const auto stack = viewControllers();
    if (stack.size() < 2)
        return false;
    if (visibleViewController() == stack.first())
        return false;
    return true;
}
