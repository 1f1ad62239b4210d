/*
 * Keeps every live window in a process-wide list, and the order in which windows were made key in
 * a second list, so keyWindow falls back to an earlier key window once the newest one is
 * destroyed. Show and hide events and root swaps become appearance transitions on the root
 * controller. A window above the normal level is embedded as a subview of a visible normal window
 * instead of being shown on the desktop. Rotation resizes the window from a remembered portrait
 * size, refits presented screens and brackets the change with notices to the top-most presented
 * controller.
 */
#include "platform/ui/UIWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

namespace {
// The windows made key, oldest first; a window leaves the list when it goes.
QList<QPointer<UIWindow>> g_keyHistory;
// Every window built and not yet destroyed, in creation order; keyWindow falls back to its first
// entry and makeKeyAndVisible searches it for a host.
QList<UIWindow*> g_windows;
} // namespace

UIWindow::UIWindow(const QRectF& frame) : UIView(frame.isEmpty() ? UIScreen::bounds() : frame)
{
    g_windows.append(this);
    setBackgroundColor(QColor(0, 0, 0));
    setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Quellbreeze")
                                                                 : QCoreApplication::applicationName());
    // The desktop widget takes the frame rounded to whole pixels and at least 1x1, so a zero-sized
    // frame still gives a valid widget; a 374.6-point width becomes 375.
    setFixedSize(std::max(1, int(std::lround(frameWidth()))), std::max(1, int(std::lround(frameHeight()))));
    // Windows start in portrait, so the initial size is the one rotation swaps from.
    m_portraitSize = bounds().size();
}

UIWindow::~UIWindow()
{
    // Dropping this window from both lists stops keyWindow and windows from handing it out once it
    // is gone.
    g_windows.removeAll(this);
    g_keyHistory.removeAll(QPointer<UIWindow>(this));
    if (m_root && m_root->viewIfLoaded())
        m_root->viewIfLoaded()->detachFromSuperview();
}

void UIWindow::boundsSizeDidChange(const QSizeF& oldSize)
{
    // Same rounding as the constructor, keeping the desktop widget in step when the bounds change,
    // as they do on rotation.
    setFixedSize(std::max(1, int(std::lround(frameWidth()))), std::max(1, int(std::lround(frameHeight()))));
    UIView::boundsSizeDidChange(oldSize);
}

void UIWindow::didAddSubview(UIView* subview)
{
    UIView::didAddSubview(subview);
    // The keyboard stays in front of the screens, alerts and windows drawn in this one.
    if (UIView* keyboard = UIKeyboard::standInView(); keyboard && keyboard != subview && keyboard->superview() == this)
        bringSubviewToFront(keyboard);
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller)
{
    // Setting the same controller again does nothing, so no appearance calls are repeated.
    if (controller == m_root)
        return;
    auto old = m_root;
    // Appearance calls are made only on a shown window; on a hidden one the root appears later,
    // from the Show event.
    const bool visible = isVisible();
    if (old && visible)
        old->beginAppearanceTransition(false, false);
    m_root = controller;
    if (controller) {
        UIView* view = controller->view();
        // Without animation the view takes the window's bounds at once instead of animating from
        // its old frame.
        UIView::performWithoutAnimation([&] { view->setFrame(bounds()); });
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        if (visible)
            controller->beginAppearanceTransition(true, false);
        // Index 0 puts the root's view beneath presented screens, alerts and embedded windows
        // already in the window.
        insertSubview(view, 0);
    }
    // The old view is detached only if it is still in this window.
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview() == this)
        old->viewIfLoaded()->detachFromSuperview();
    // The end calls come after the swap, old root first, so its viewDidDisappear precedes the new
    // root's viewDidAppear.
    if (old && visible)
        old->endAppearanceTransition();
    if (controller && visible)
        controller->endAppearanceTransition();
}

bool UIWindow::event(QEvent* event)
{
    const bool result = UIView::event(event);
    // The isAppearedOrAppearing checks stop a root that already appeared through
    // setRootViewController or showOverHost from running the transition twice.
    if (event->type() == QEvent::Show && m_root && !m_root->isAppearedOrAppearing()) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    } else if (event->type() == QEvent::Hide && m_root && m_root->isAppearedOrAppearing()) {
        m_root->beginAppearanceTransition(false, false);
        m_root->endAppearanceTransition();
    }
    return result;
}

void UIWindow::makeKeyWindow()
{
    g_keyHistory.removeAll(QPointer<UIWindow>(this));
    // Null entries left by destroyed windows are pruned as well; appending last makes this the
    // newest key window.
    g_keyHistory.removeAll(QPointer<UIWindow>());
    g_keyHistory.append(QPointer<UIWindow>(this));
}

void UIWindow::makeKeyAndVisible()
{
    makeKeyWindow();
    UIWindow* host = nullptr;
    // Only an above-normal window that is not already inside another view looks for a host: the
    // first visible top-level window at normal level or below, in creation order.
    if (m_windowLevel > UIWindowLevelNormal && !superview()) {
        for (UIWindow* candidate : std::as_const(g_windows)) {
            if (candidate != this && !candidate->superview() && candidate->m_windowLevel <= UIWindowLevelNormal
                && candidate->isVisible()) {
                host = candidate;
                break;
            }
        }
    }
    if (host)
        showOverHost(host);
    else
        show();
    layoutIfNeeded();
}

void UIWindow::showOverHost(UIWindow* host)
{
    // Above every window of a lower level already drawn in the host, below higher ones.
    UIView* above = nullptr;
    // Stops at the first sibling window of a higher level; a status-bar-level window shown into a
    // host that already holds an alert-level one goes below it.
    for (UIView* sibling : host->subviews()) {
        auto* window = qobject_cast<UIWindow*>(sibling);
        if (window && window != this && window->m_windowLevel > m_windowLevel) {
            above = window;
            break;
        }
    }
    UIView::performWithoutAnimation([&] { setFrame(host->bounds()); });
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (above)
        host->insertSubviewBelow(this, above);
    else
        host->addSubview(this);
    // The root appears here on embedding unless it has already appeared or is appearing.
    if (m_root && !m_root->isAppearedOrAppearing()) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
}

UIWindow* UIWindow::hostWindow() const
{
    // Only an embedded window has a host; the cast yields null when the outermost ancestor is not
    // a window.
    return superview() ? qobject_cast<UIWindow*>(rootView()) : nullptr;
}

bool UIWindow::isKeyWindow() const
{
    return keyWindow() == this;
}

UIWindow* UIWindow::keyWindow()
{
    // Newest first, skipping entries whose window has been destroyed.
    for (auto it = g_keyHistory.crbegin(); it != g_keyHistory.crend(); ++it) {
        if (*it)
            return it->data();
    }
    return g_windows.isEmpty() ? nullptr : g_windows.first();
}

QList<UIWindow*> UIWindow::windows()
{
    return g_windows;
}

std::shared_ptr<UIViewController> UIWindow::topViewController() const
{
    std::shared_ptr<UIViewController> top = m_root;
    while (top) {
        std::shared_ptr<UIViewController> presented = top->presentedViewController();
        // A controller reporting itself as presented would loop forever, so the walk stops there.
        if (!presented || presented == top)
            break;
        top = presented;
    }
    return top;
}

bool UIWindow::attemptRotationToInterfaceOrientation(UIInterfaceOrientation orientation)
{
    if (orientation == m_interfaceOrientation || orientation == UIInterfaceOrientation::Unknown)
        return false;
    const std::shared_ptr<UIViewController> top = topViewController();
    if (!top || !(top->supportedInterfaceOrientations() & UIDevice::maskOf(orientation)))
        return false;
    // Not autorotating keeps a screen where it is, except that it is brought back to its
    // preferred orientation when the window shows one it cannot show (a portrait screen
    // under a landscape one that was just dismissed).
    const bool showsSupported = top->supportedInterfaceOrientations() & UIDevice::maskOf(m_interfaceOrientation);
    // Traced: a portrait-only screen that does not autorotate, left with the window in landscape,
    // gets showsSupported false, so a request for its preferred portrait passes; with the window
    // already portrait it is refused.
    if (!top->shouldAutorotate() && (showsSupported || orientation != top->preferredInterfaceOrientationForPresentation()))
        return false;

    const UIInterfaceOrientation from = m_interfaceOrientation;
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(UIApplicationWillChangeStatusBarOrientationNotification), nullptr,
        {{QStringLiteral("UIApplicationStatusBarOrientationUserInfoKey"), int(orientation)}});
    top->willRotateToInterfaceOrientation(orientation, 0);
    // The portrait size is retaken only when leaving portrait; 375x667 turns to 667x375 and comes
    // back to the stored 375x667.
    if (!UIDevice::isLandscape(from))
        m_portraitSize = bounds().size();
    m_interfaceOrientation = orientation;
    const QSizeF size = UIDevice::isLandscape(orientation) ? m_portraitSize.transposed() : m_portraitSize;
    UIView::performWithoutAnimation([&] {
        setFrame(QRectF(frame().topLeft(), size));
        // The root's view follows by its autoresizing; presented screens cover the window.
        for (std::shared_ptr<UIViewController> c = m_root; c; c = c->presentedViewController()) {
            if (c != m_root && c->viewIfLoaded() && c->viewIfLoaded()->superview() == this)
                c->viewIfLoaded()->setFrame(bounds());
            if (c->presentedViewController() == c)
                break;
        }
    });
    // The notices come in order: will-rotate before the frame changes, will-animate after it, and
    // did-rotate, with the old orientation, after layout.
    top->willAnimateRotationToInterfaceOrientation(orientation, 0);
    layoutIfNeeded();
    top->didRotateFromInterfaceOrientation(from);
    return true;
}

} // namespace platform
