/*
 * Implements a view controller whose root view is loaded lazily and owned by the controller until
 * it joins a widget hierarchy. Its appearance state moves through Appearing, Appeared,
 * Disappearing and Disappeared in begin/end pairs, forwarded to children whose views lie inside
 * its view. Children are held by shared pointer and point back weakly. Modal presentation runs
 * from the root container: the presenter holds the presented controller strongly, the latter
 * points back weakly, and its view is added to the window and animated in. Presenting needs
 * controllers owned by std::shared_ptr, since weak_from_this provides the back links.
 */
#include "platform/ui/UIViewController.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/DispatchQueue.h"

#include <QDebug>

namespace platform {

UIViewController::UIViewController() = default;

UIViewController::~UIViewController()
{
    // A view still inside a parent widget is left to that parent; an orphaned view is deleted.
    if (m_view) {
        m_view->setViewController(nullptr);
        if (!m_view->parentWidget())
            delete m_view.data();
    }
}

// ---- the view -------------------------------------------------------------------------------

UIView* UIViewController::view()
{
    loadViewIfNeeded();
    return m_view.data();
}

UIView* UIViewController::viewIfLoaded() const
{
    return m_view.data();
}

bool UIViewController::isViewLoaded() const
{
    return !m_view.isNull();
}

void UIViewController::setView(UIView* view)
{
    if (view == m_view.data())
        return;
    if (UIView* old = m_view.data()) {
        old->setViewController(nullptr);
        // An orphaned old view is deleted on a later main-queue turn, unless by then it joined a
        // hierarchy or another controller took it.
        if (!old->parentWidget()) {
            QPointer<UIView> doomed(old);
            DispatchQueue::main()->async([doomed] {
                if (doomed && !doomed->parentWidget() && !doomed->viewController())
                    delete doomed.data();
            });
        }
    }
    m_view = view;
    if (view) {
        // The former owner just forgets the view, without the deletion path above.
        if (UIViewController* other = view->viewController(); other && other != this)
            other->m_view = nullptr;
        view->setViewController(this);
    }
}

void UIViewController::loadViewIfNeeded()
{
    // m_loading stops recursion when loadView calls view(); that call returns whatever has been
    // set so far.
    if (m_view || m_loading)
        return;
    m_loading = true;
    loadView();
    // An override of loadView that set no view still gets a screen-sized one.
    if (!m_view)
        setView(new UIView(QRectF(QPointF(0, 0), DeviceInfo::screenSize())));
    m_loading = false;
    // Runs after m_loading is cleared, so view() inside it returns the loaded view.
    viewDidLoad();
}

void UIViewController::loadView()
{
    // The default view is white, screen-sized and stretches in both directions.
    auto* view = new UIView(QRectF(QPointF(0, 0), DeviceInfo::screenSize()));
    view->setBackgroundColor(QColor(255, 255, 255));
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(view);
}

// Empty hooks for subclasses; the appearance hooks are called from begin/endAppearanceTransition.
void UIViewController::viewDidLoad() {}
void UIViewController::viewWillAppear(bool) {}
void UIViewController::viewDidAppear(bool) {}
void UIViewController::viewWillDisappear(bool) {}
void UIViewController::viewDidDisappear(bool) {}
void UIViewController::viewWillLayoutSubviews() {}
void UIViewController::viewDidLayoutSubviews() {}
void UIViewController::didReceiveMemoryWarning() {}

void UIViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation, double) {}
void UIViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double) {}
void UIViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation) {}
void UIViewController::encodeRestorableStateWithCoder(UIStateRestorationCoder&) const {}
void UIViewController::decodeRestorableStateWithCoder(const UIStateRestorationCoder&) {}

void UIViewController::setTitle(const QString& title)
{
    m_title = title;
    if (auto* nav = navigationController())
        nav->titleDidChange(this);
}

// ---- appearance -----------------------------------------------------------------------------

bool UIViewController::isAppearedOrAppearing() const
{
    return m_appearance == AppearanceState::Appeared || m_appearance == AppearanceState::Appearing;
}

QList<std::shared_ptr<UIViewController>> UIViewController::childViewControllersForAppearanceForwarding() const
{
    QList<std::shared_ptr<UIViewController>> list;
    // No forwarding when automatic forwarding is off or no view is loaded. The list is a copy, so
    // callbacks changing m_children do not disturb the caller's loop.
    if (!shouldAutomaticallyForwardAppearanceMethods() || !m_view)
        return list;
    for (const auto& child : m_children)
        if (child->isViewLoaded() && child->viewIfLoaded()->isDescendantOfView(m_view.data()))
            list.append(child);
    return list;
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    // Keeps this controller alive through the callbacks if one drops its last owner; null for a
    // controller not in a shared_ptr.
    auto keepAlive = weak_from_this().lock();
    if (isAppearing) {
        // While appearing, a repeated appear is ignored; once appeared, it repeats only if the
        // parent forwards appearance by hand.
        if (m_appearance == AppearanceState::Appearing)
            return;
        if (m_appearance == AppearanceState::Appeared && !parentForwardsAppearanceByHand())
            return;
        // The view exists before viewWillAppear runs.
        loadViewIfNeeded();
        m_appearance = AppearanceState::Appearing;
        // Kept so endAppearanceTransition can pass it to the did-callbacks.
        m_lastAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == AppearanceState::Disappeared || m_appearance == AppearanceState::Disappearing)
            return;
        m_appearance = AppearanceState::Disappearing;
        m_lastAnimated = animated;
        viewWillDisappear(animated);
    }
    // Children follow after this controller's own callback.
    for (const auto& child : childViewControllersForAppearanceForwarding())
        child->beginAppearanceTransition(isAppearing, animated);
}

bool UIViewController::parentForwardsAppearanceByHand() const
{
    auto parent = m_parent.lock();
    return parent && !parent->shouldAutomaticallyForwardAppearanceMethods();
}

void UIViewController::endAppearanceTransition()
{
    auto keepAlive = weak_from_this().lock();
    if (m_appearance == AppearanceState::Appearing) {
        m_appearance = AppearanceState::Appeared;
        viewDidAppear(m_lastAnimated);
    } else if (m_appearance == AppearanceState::Disappearing) {
        m_appearance = AppearanceState::Disappeared;
        viewDidDisappear(m_lastAnimated);
    } else {
        // With no transition in progress, nothing happens and children are not visited.
        return;
    }
    for (const auto& child : childViewControllersForAppearanceForwarding())
        child->endAppearanceTransition();
}

void UIViewController::viewDidMoveToWindow(UIWindow* oldWindow, UIWindow* newWindow)
{
    Q_UNUSED(oldWindow);
    auto parent = m_parent.lock();
    // Only children of an automatically forwarding parent that has fully appeared react to window
    // moves.
    if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods())
        return;
    if (parent->appearanceState() != AppearanceState::Appeared)
        return;
    // Entering a window runs a complete unanimated appear, leaving one a disappear; a matching
    // state is left alone.
    if (newWindow && !isAppearedOrAppearing()) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!newWindow && isAppearedOrAppearing()) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// ---- containment ----------------------------------------------------------------------------

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child)
{
    // Null, self and an existing child are ignored.
    if (!child || child.get() == this)
        return;
    if (child->parentViewController().get() == this)
        return;
    // Leaving another parent calls didMoveToParentViewController(nullptr) on the child.
    if (child->parentViewController())
        child->removeFromParentViewController();
    // willMove runs before the child is listed and linked; this method neither calls didMove nor
    // adds the child's view.
    child->willMoveToParentViewController(this);
    m_children.append(child);
    child->m_parent = weak_from_this();
}

void UIViewController::removeFromParentViewController()
{
    auto parent = m_parent.lock();
    if (!parent)
        return;
    // The parent's list may hold the last strong reference, so this keeps the controller alive
    // until return.
    auto keepAlive = weak_from_this().lock();
    for (int i = 0; i < parent->m_children.size(); ++i)
        if (parent->m_children[i].get() == this) {
            parent->m_children.removeAt(i);
            break;
        }
    // m_parent is cleared before the callback runs.
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

void UIViewController::willMoveToParentViewController(UIViewController*) {}
void UIViewController::didMoveToParentViewController(UIViewController*) {}

UINavigationController* UIViewController::navigationController() const
{
    // The nearest navigation controller among the ancestors, this controller excluded.
    for (auto p = m_parent.lock(); p; p = p->m_parent.lock())
        if (auto* nav = dynamic_cast<UINavigationController*>(p.get()))
            return nav;
    return nullptr;
}

UIViewController* UIViewController::rootAncestor()
{
    UIViewController* top = this;
    // A controller with no parent is its own root.
    while (auto p = top->m_parent.lock())
        top = p.get();
    return top;
}

UIResponder* UIViewController::nextResponder() const
{
    // The superview comes first, then the presenting controller; otherwise the chain ends.
    if (m_view && m_view->superview())
        return m_view->superview();
    if (auto presenting = m_presenting.lock())
        return presenting.get();
    return nullptr;
}

// ---- presentation ---------------------------------------------------------------------------

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const
{
    // Presentation is stored on the root container, so every controller inside it reports the
    // container's links; rootAncestor is non-const, hence the cast.
    const UIViewController* top = const_cast<UIViewController*>(this)->rootAncestor();
    return top->m_presented;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const
{
    const UIViewController* top = const_cast<UIViewController*>(this)->rootAncestor();
    return top->m_presenting.lock();
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion)
{
    if (!controller)
        return;
    // A controller already presented or contained is refused with a warning.
    if (controller->presentingViewController() || controller->parentViewController()) {
        qWarning() << "UIViewController: refusing to present a controller that is already presented or contained";
        return;
    }
    // The whole container presents; a presenter already presenting hands over to the top.
    UIViewController* presenter = rootAncestor();
    // Example: A presents B, then A presents C: the walk reaches B, so B presents C on top.
    while (presenter->m_presented)
        presenter = presenter->m_presented.get();
    presenter->presentInternal(controller, animated, std::move(completion));
}

void UIViewController::presentInternal(const std::shared_ptr<UIViewController>& controller, bool animated,
                                       std::function<void()> completion)
{
    // The window supplies the target bounds and the superview.
    UIWindow* window = isViewLoaded() ? m_view->window() : nullptr;
    if (!window) {
        qWarning() << "UIViewController: cannot present from a controller whose view is not in a window";
        return;
    }
    // A controller not owned by a shared_ptr gets nothing here and cannot be the back link.
    auto self = weak_from_this().lock();
    if (!self) {
        qWarning() << "UIViewController: a controller presents only when it lives in a std::shared_ptr";
        return;
    }
    // Linked before the appearance callbacks, so presentingViewController already answers inside
    // them.
    m_presented = controller;
    controller->m_presenting = self;
    controller->m_beingPresented = true;
    // Only full-screen presentation makes the presenter disappear; other styles leave its state
    // alone.
    const bool fullScreen = controller->m_presentationStyle == UIModalPresentationStyle::FullScreen;
    UIView* view = controller->view();
    const QRectF bounds = window->bounds();
    if (fullScreen)
        beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    const bool slide = animated && controller->m_transitionStyle == UIModalTransitionStyle::CoverVertical;
    const bool fade = animated && controller->m_transitionStyle == UIModalTransitionStyle::CrossDissolve;
    // Start position without animation: one window height below for a cover, alpha 0 for a
    // cross-dissolve, otherwise the final frame.
    UIView::performWithoutAnimation([&] {
        view->setFrame(slide ? bounds.translated(0, bounds.height()) : bounds);
        if (fade)
            view->setAlpha(0);
    });
    window->addSubview(view);
    // Laid out at its starting frame, which already has the window's size.
    view->layoutIfNeeded();
    std::weak_ptr<UIViewController> weakSelf = self;
    std::weak_ptr<UIViewController> weakPresented = controller;
    // Weak captures skip a controller released meanwhile; the completion runs after both end
    // transitions, and the animator's flag is ignored.
    auto finish = [weakSelf, weakPresented, fullScreen, completion](bool) {
        auto presented = weakPresented.lock();
        if (presented) {
            presented->m_beingPresented = false;
            presented->endAppearanceTransition();
        }
        if (auto me = weakSelf.lock(); me && fullScreen)
            me->endAppearanceTransition();
        if (completion)
            completion();
    };
    // Without animation, everything completes before this returns.
    if (!animated) {
        finish(true);
        return;
    }
    UIView::animateWithDuration(kPresentationDuration, 0, UIViewAnimationOptionCurveEaseOut, [&] {
        view->setFrame(bounds);
        view->setAlpha(1);
    }, finish);
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    // On a presenter this dismisses what it presents; on a presented controller or its child, it
    // asks the presenter to dismiss it.
    UIViewController* top = rootAncestor();
    if (top->m_presented) {
        top->dismissPresented(animated, std::move(completion));
        return;
    }
    if (auto presenting = top->m_presenting.lock()) {
        presenting->dismissPresented(animated, std::move(completion));
        return;
    }
    // With nothing to dismiss, the completion still runs later on the main queue.
    if (completion)
        DispatchQueue::main()->async(completion);
}

void UIViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    auto presented = m_presented;
    // A dismissal already under way is not started twice.
    if (!presented || presented->m_beingDismissed)
        return;
    // Null for a controller not in a shared_ptr; finish then skips the presenter's part.
    auto self = weak_from_this().lock();
    // Whatever the presented controller presents goes first, without animation.
    if (presented->m_presented)
        presented->dismissPresented(false, {});
    presented->m_beingDismissed = true;
    const bool fullScreen = presented->m_presentationStyle == UIModalPresentationStyle::FullScreen;
    presented->beginAppearanceTransition(false, animated);
    if (fullScreen)
        beginAppearanceTransition(true, animated);
    // Guarded, since the view may be destroyed before the animation ends.
    QPointer<UIView> view = presented->viewIfLoaded();
    std::weak_ptr<UIViewController> weakSelf = self;
    // presented is held strongly until finish. Order: detach the view, end its transition, drop
    // its back link, forget it, then end the presenter's reappearance.
    auto finish = [weakSelf, presented, view, fullScreen, completion](bool) {
        if (view)
            view->detachFromSuperview();
        presented->m_beingDismissed = false;
        presented->endAppearanceTransition();
        presented->m_presenting.reset();
        auto me = weakSelf.lock();
        if (me) {
            // Reset only while it still points at the dismissed controller.
            if (me->m_presented == presented)
                me->m_presented.reset();
            if (fullScreen)
                me->endAppearanceTransition();
        }
        // Opacity is restored without animation, so a faded-out view can be shown again.
        if (view)
            UIView::performWithoutAnimation([&] { view->setAlpha(1); });
        if (completion)
            completion();
    };
    // Without a view in a superview there is nothing to animate, so these cases finish at once.
    if (!animated || !view || !view->superview()) {
        finish(true);
        return;
    }
    const QRectF bounds = view->superview()->bounds();
    const bool slide = presented->m_transitionStyle == UIModalTransitionStyle::CoverVertical;
    // A cover slides down by the superview's height; other styles fade out, both with an ease-in
    // curve.
    UIView::animateWithDuration(kPresentationDuration, 0, UIViewAnimationOptionCurveEaseIn, [&] {
        if (slide)
            view->setFrame(bounds.translated(0, bounds.height()));
        else
            view->setAlpha(0);
    }, finish);
}

} // namespace platform
