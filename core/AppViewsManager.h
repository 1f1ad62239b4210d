#pragma once
// Relays the application's background and foreground events to the screens that listen, and
// finds the screen the user sees, on which other parts present their alerts.

#include "core/QNMultiDelegateObject.h"

#include <atomic>
#include <memory>

namespace platform {
class UIViewController;
}

class AppViewsManagerListener : public virtual QNListener {
public:
    virtual void AppDidEnterBackground() = 0;
    virtual void AppWillEnterForeground() = 0;
};

class AppViewsManager : public QNMultiDelegateObject {
public:
    static std::shared_ptr<AppViewsManager> sharedAppViewsManager();
    AppViewsManager();

    // The application delegate calls these when the application goes to the background and
    // comes back.
    void OnAppDidEnterBackground();
    void OnAppWillEnterForeground();
    // The application's in-background flag: true from entering the background until the return
    // to the foreground, false at launch. Any thread.
    bool isAppInBackground() const { return m_inBackground.load(); }

    // The screen the user sees: from the key window's root down through navigation stacks
    // and presented screens. Null without a key window or root.
    std::shared_ptr<platform::UIViewController> topViewController();
    // For a navigation controller the answer for its top screen; any other screen itself.
    std::shared_ptr<platform::UIViewController> _topViewController(const std::shared_ptr<platform::UIViewController>& controller);

private:
    std::atomic<bool> m_inBackground{false};
};
