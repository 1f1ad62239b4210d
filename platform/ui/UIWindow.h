#pragma once
// The window: an outermost view of the phone's logical size (375x667 points, 375x812 on an
// iPhone X), shown as a fixed-size desktop window (QT_SCALE_FACTOR scales it). It holds the
// root view controller's view; presented screens and alerts are drawn inside it, above.
//
// The interface turns when the device orientation is set (UIDevice) and the top-most screen
// (the last one presented, else the root) autorotates and supports the interface orientation
// it asks for: in landscape the window takes the screen's size with width and height swapped
// (667x375, 812x375 on an iPhone X), in portrait its own size back. The root's view and the
// presented screens' views fill it again, and the top screen hears the rotation notices
// (with no duration: the turn is not animated). A top screen that does not autorotate is
// still turned to its preferred orientation when the window shows one it does not support
// (a portrait screen under a landscape one that was just dismissed).
//
// Window levels: a window above the normal level (an alert window, made to show one alert over
// everything) that is made visible while a normal window shows is drawn inside that window, over
// all of its content and over lower levels, and takes every touch there, as on the phone; it
// follows the host's size. When the key window goes away, the window that was key before it
// is key again. The keyboard's stand-in (UIKeyboard) stays in front of whatever is added to
// the window while it is up.

#include "platform/ui/UIView.h"

#include <memory>

namespace platform {

class UIViewController;

// Window levels.
inline constexpr double UIWindowLevelNormal = 0;
inline constexpr double UIWindowLevelStatusBar = 1000;
inline constexpr double UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
    Q_OBJECT

public:
    // The screen's bounds by default.
    explicit UIWindow(const QRectF& frame = QRectF());
    ~UIWindow() override;

    std::shared_ptr<UIViewController> rootViewController() const { return m_root; }
    // Installs the controller's view filling the window; on a visible window the old root
    // disappears and the new one appears.
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    // UIWindowLevelNormal by default. Set it before the window is made visible.
    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { m_windowLevel = level; }

    void makeKeyWindow();
    // Shows the window: on the desktop for a window of the normal level (or with no normal
    // window on screen), otherwise over the normal window that shows (see above).
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // The key window: the last one made key that still exists, else the first window made.
    static UIWindow* keyWindow();
    static QList<UIWindow*> windows();
    // The normal window this window is drawn in, or null for a window of its own.
    UIWindow* hostWindow() const;

    // The orientation the interface is shown in (portrait at first).
    UIInterfaceOrientation interfaceOrientation() const { return m_interfaceOrientation; }
    // The screen the interface is turned for: the last one presented, else the root.
    std::shared_ptr<UIViewController> topViewController() const;
    // Turns to the orientation when it differs from the current one and the top screen
    // supports it and autorotates (or, not supporting the current one, prefers it); true
    // when the window turned.
    bool attemptRotationToInterfaceOrientation(UIInterfaceOrientation orientation);

protected:
    void didAddSubview(UIView* subview) override;
    void boundsSizeDidChange(const QSizeF& oldSize) override;
    bool event(QEvent* event) override;

private:
    std::shared_ptr<UIViewController> m_root;
    void showOverHost(UIWindow* host);

    UIInterfaceOrientation m_interfaceOrientation = UIInterfaceOrientation::Portrait;
    double m_windowLevel = UIWindowLevelNormal;
    // The size in portrait, kept while the window is turned.
    QSizeF m_portraitSize;
};

} // namespace platform
