#include "platform/ui/UIWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

namespace {
QPointer<UIWindow> g_keyWindow;
QList<UIWindow*> g_windows;
} // namespace

UIWindow::UIWindow(const QRectF& frame) : UIView(frame.isEmpty() ? UIScreen::bounds() : frame)
{
    g_windows.append(this);
    setBackgroundColor(QColor(0, 0, 0));
    setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Quellbreeze")
                                                                 : QCoreApplication::applicationName());
    setFixedSize(std::max(1, int(std::lround(frameWidth()))), std::max(1, int(std::lround(frameHeight()))));
    m_portraitSize = bounds().size();
}

UIWindow::~UIWindow()
{
    g_windows.removeAll(this);
    if (m_root && m_root->viewIfLoaded())
        m_root->viewIfLoaded()->detachFromSuperview();
}

void UIWindow::boundsSizeDidChange(const QSizeF& oldSize)
{
    setFixedSize(std::max(1, int(std::lround(frameWidth()))), std::max(1, int(std::lround(frameHeight()))));
    UIView::boundsSizeDidChange(oldSize);
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller)
{
    if (controller == m_root)
        return;
    auto old = m_root;
    const bool visible = isVisible();
    if (old && visible)
        old->beginAppearanceTransition(false, false);
    m_root = controller;
    if (controller) {
        UIView* view = controller->view();
        UIView::performWithoutAnimation([&] { view->setFrame(bounds()); });
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        if (visible)
            controller->beginAppearanceTransition(true, false);
        insertSubview(view, 0);
    }
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview() == this)
        old->viewIfLoaded()->detachFromSuperview();
    if (old && visible)
        old->endAppearanceTransition();
    if (controller && visible)
        controller->endAppearanceTransition();
}

bool UIWindow::event(QEvent* event)
{
    const bool result = UIView::event(event);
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
    g_keyWindow = this;
}

void UIWindow::makeKeyAndVisible()
{
    makeKeyWindow();
    show();
    layoutIfNeeded();
}

bool UIWindow::isKeyWindow() const
{
    return g_keyWindow == this;
}

UIWindow* UIWindow::keyWindow()
{
    if (g_keyWindow)
        return g_keyWindow.data();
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
    if (!top->shouldAutorotate() && (showsSupported || orientation != top->preferredInterfaceOrientationForPresentation()))
        return false;

    const UIInterfaceOrientation from = m_interfaceOrientation;
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(UIApplicationWillChangeStatusBarOrientationNotification), nullptr,
        {{QStringLiteral("UIApplicationStatusBarOrientationUserInfoKey"), int(orientation)}});
    top->willRotateToInterfaceOrientation(orientation, 0);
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
    top->willAnimateRotationToInterfaceOrientation(orientation, 0);
    layoutIfNeeded();
    top->didRotateFromInterfaceOrientation(from);
    return true;
}

} // namespace platform
