#pragma once
// A window one level above the alert level that holds one alert: the application delegate
// shows its own alerts (a notice, a push-service message, a local notification, the update
// prompt) on the root of such a window, so that they stand over whatever screen is open and
// leave that screen's presentations alone. The window is drawn over the application's window
// and takes its touches while the alert shows; it goes once the alert has gone, whether by
// one of its buttons or by close().
//
// Main thread. The window keeps itself until its alert has gone; callers may keep the handle
// to close it early.

#include "core/QNCompatibleAlert.h"

#include "platform/ui/UIWindow.h"

#include <QPointer>

#include <functional>
#include <memory>

class AlertWindow : public std::enable_shared_from_this<AlertWindow> {
public:
    // Shows the alert (its buttons added already) on the root of a new window.
    static std::shared_ptr<AlertWindow> showAlert(const std::shared_ptr<QNCompatibleAlert>& alert, bool animated = true);

    const std::shared_ptr<QNCompatibleAlert>& alert() const { return m_alert; }
    platform::UIWindow* window() const { return m_window.data(); }
    bool isShowing() const { return m_showing; }

    // Closes the alert (when it still shows) and lets the window go.
    void close(bool animated = true, std::function<void()> completion = {});

    // The alert windows that are open, oldest first (tests).
    static QList<std::shared_ptr<AlertWindow>> openWindows();

private:
    AlertWindow() = default;
    void wrapButtons();
    void release();

    std::shared_ptr<QNCompatibleAlert> m_alert;
    QPointer<platform::UIWindow> m_window;
    bool m_showing = false;
};
