/*
 * Keeps the application's in-background flag and passes each background or foreground change to
 * every listener through the multi-delegate. It also walks the view-controller tree from the key
 * window down to the screen the user sees.
 */
#include "core/AppViewsManager.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

using platform::UINavigationController;
using platform::UIViewController;
using platform::UIWindow;

std::shared_ptr<AppViewsManager> AppViewsManager::sharedAppViewsManager()
{
    // Made once, even when first asked for from several threads; lives for the process.
    static const auto* instance = new std::shared_ptr<AppViewsManager>(std::make_shared<AppViewsManager>());
    return *instance;
}

AppViewsManager::AppViewsManager() : QNMultiDelegateObject(QStringLiteral("AppViewsManager")) {}

void AppViewsManager::OnAppDidEnterBackground()
{
    // The flag changes before the listeners run, so a listener that calls isAppInBackground
    // already sees the new state.
    m_inBackground = true;
    multiDelegate()->invoke(&AppViewsManagerListener::AppDidEnterBackground);
}

void AppViewsManager::OnAppWillEnterForeground()
{
    m_inBackground = false;
    multiDelegate()->invoke(&AppViewsManagerListener::AppWillEnterForeground);
}

std::shared_ptr<UIViewController> AppViewsManager::topViewController()
{
    UIWindow* window = UIWindow::keyWindow();
    if (!window)
        return nullptr;
    std::shared_ptr<UIViewController> result = _topViewController(window->rootViewController());
    // Each presented screen goes through its own navigation stack. For example, a root navigation
    // whose top screen presents a modal navigation gives the modal navigation's top screen.
    while (result && result->presentedViewController())
        result = _topViewController(result->presentedViewController());
    return result;
}

std::shared_ptr<UIViewController> AppViewsManager::_topViewController(const std::shared_ptr<UIViewController>& controller)
{
    // Nested navigation controllers unwrap through recursion; a navigation controller with no top
    // screen yields null.
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller))
        return _topViewController(nav->topViewController());
    return controller;
}
