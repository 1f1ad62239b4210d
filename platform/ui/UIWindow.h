#pragma once
// The window: an outermost view of the phone's logical size (375x667 points, 375x812 on an
// iPhone X), shown as a fixed-size desktop window (QT_SCALE_FACTOR scales it). It holds the
// root view controller's view; presented screens and alerts are drawn inside it, above.

#include "platform/ui/UIView.h"

#include <memory>

namespace platform {

class UIViewController;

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

    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    static UIWindow* keyWindow();
    static QList<UIWindow*> windows();

protected:
    void boundsSizeDidChange(const QSizeF& oldSize) override;
    bool event(QEvent* event) override;

private:
    std::shared_ptr<UIViewController> m_root;
};

} // namespace platform
