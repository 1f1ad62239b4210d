/*
 * Keeps a stack of child view controllers and shows the top one's view in a clipping container
 * below a UINavigationBar. The root given to the constructor waits in m_pendingRoot until
 * adoptPendingRoot can run, which needs a shared_ptr to own the controller, and most entry points
 * call it first. Push, the pop calls and setViewControllers change m_stack and then go through
 * transition, which either swaps views at once when off screen or slides them and stores the
 * ending in m_finishTransition. finishTransitionNow runs that ending early before the next stack
 * change, and the left-edge pan runs the same slide interactively through the same m_transitioning
 * and m_finishTransition state.
 */
#include "platform/ui/UINavigationController.h"

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/DeviceInfo.h"

#include <QDebug>

#include <algorithm>

namespace platform {

// The defaults do nothing, so a delegate overrides only the callbacks it needs.
void UINavigationControllerDelegate::navigationControllerWillShowViewControllerAnimated(UINavigationController*,
                                                                                        UIViewController*, bool)
{
}

void UINavigationControllerDelegate::navigationControllerDidShowViewControllerAnimated(UINavigationController*,
                                                                                       UIViewController*, bool)
{
}

// The controller's root view: lays out bar and content, and keeps the pop gesture from
// beginning when there is nothing to pop.
class UINavigationController::ContentView : public UIView {
public:
    ContentView(UINavigationController* nav, const QRectF& frame) : UIView(frame), m_nav(nav) {}

    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override
    {
        // The pop gesture may begin only with at least two controllers on the stack and no
        // transition running; other recognizers use the base rule.
        if (m_nav && recognizer == m_nav->m_popGesture.get())
            return m_nav->m_stack.size() >= 2 && !m_nav->m_transitioning;
        return UIView::gestureRecognizerShouldBegin(recognizer);
    }

    void layoutSubviews() override
    {
        UIView::layoutSubviews();
        // Each layout pass of the root view also re-lays the bar, the container and the top view.
        if (m_nav)
            m_nav->layoutContent();
    }

private:
    QPointer<UINavigationController> m_nav;
};

// The root is only held here, because weak_from_this is empty during construction;
// adoptPendingRoot adds it later.
UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : m_pendingRoot(std::move(rootViewController))
{
}

UINavigationController::~UINavigationController() = default;

void UINavigationController::adoptPendingRoot()
{
    // Returns while nothing owns this controller through a shared_ptr, as in the constructor, so
    // the root stays pending.
    if (!m_pendingRoot || weak_from_this().expired())
        return;
    auto root = std::move(m_pendingRoot);
    m_pendingRoot.reset();
    // The pending root is consumed either way; if the stack already has entries, it is dropped.
    if (!m_stack.isEmpty())
        return;
    addChildViewController(root);
    m_stack.append(root);
    root->didMoveToParentViewController(this);
    // Without a loaded view, viewDidLoad installs the top view later.
    if (isViewLoaded()) {
        UIView* v = root->view();
        m_container->addSubview(v);
        UIView::performWithoutAnimation([&] { v->setFrame(m_container->bounds()); });
        updateBar();
    }
}

void UINavigationController::loadView()
{
    const QRectF screen(QPointF(0, 0), DeviceInfo::screenSize());
    auto* root = new ContentView(this, screen);
    root->setBackgroundColor(QColor(255, 255, 255));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto* container = new UIView(screen);
    container->setClipsToBounds(true);
    root->addSubview(container);
    m_container = container;
    // The bar covers the status bar and the bar row, e.g. 20 + 44 = 64 or 44 + 44 = 88 points.
    auto* bar = new UINavigationBar(QRectF(0, 0, screen.width(), UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight));
    // The back callback holds a weak pointer, so the bar does not keep the controller alive, and
    // does nothing once it is gone.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    bar->setOnBack([weak] {
        if (auto self = std::dynamic_pointer_cast<UINavigationController>(weak.lock()))
            self->popViewControllerAnimated(true);
    });
    root->addSubview(bar);
    // m_barHidden may have been set before the view loaded.
    bar->setHidden(m_barHidden);
    m_bar = bar;
    // Every state of the left-edge pan goes to handlePopGesture.
    m_popGesture = std::make_shared<UIScreenEdgePanGestureRecognizer>(
        [this](UIGestureRecognizer* r) { handlePopGesture(r); }, this);
    m_popGesture->setEdges(UIRectEdgeLeft);
    root->addGestureRecognizer(m_popGesture);
    setView(root);
}

void UINavigationController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    adoptPendingRoot();
    // The root may have been adopted before the view existed, so its view is put in the container
    // here if it is not there yet.
    if (auto top = topViewController()) {
        UIView* v = top->view();
        if (v->superview() != m_container.data()) {
            m_container->addSubview(v);
            UIView::performWithoutAnimation([&] { v->setFrame(m_container->bounds()); });
        }
    }
    updateBar();
    layoutContent();
}

QList<std::shared_ptr<UIViewController>> UINavigationController::viewControllers() const
{
    // Readers adopt the pending root too, so the stack includes it even before the view loads.
    const_cast<UINavigationController*>(this)->adoptPendingRoot();
    return m_stack;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const
{
    const_cast<UINavigationController*>(this)->adoptPendingRoot();
    return m_stack.isEmpty() ? nullptr : m_stack.last();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const
{
    // A presented controller wins over the top of the stack.
    auto top = topViewController();
    if (auto presented = presentedViewController())
        return presented;
    return top;
}

std::shared_ptr<UIScreenEdgePanGestureRecognizer> UINavigationController::interactivePopGestureRecognizer()
{
    // The gesture is only created in loadView.
    loadViewIfNeeded();
    return m_popGesture;
}

UINavigationControllerDelegate* UINavigationController::delegate() const
{
    // A QObject delegate is returned only while m_delegateGuard still holds it; other delegates
    // are returned as stored.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void UINavigationController::setDelegate(UINavigationControllerDelegate* delegate)
{
    m_delegate = delegate;
    // The cast gives null for a null delegate and for one that is not a QObject.
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

UINavigationBar* UINavigationController::navigationBar()
{
    loadViewIfNeeded();
    return m_bar.data();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // The bar shows or hides at once; there is no animation.
    Q_UNUSED(animated);
    m_barHidden = hidden;
    if (m_bar)
        m_bar->setHidden(hidden);
    // The container grows into, or gives back, the bar's space.
    if (isViewLoaded())
        layoutContent();
}

QRectF UINavigationController::contentFrame() const
{
    // Before the view loads, the screen size stands in for the bounds. With the bar shown, a
    // 667-tall view and a 20-point status bar, the content starts at y = 64 and is 603 tall; the
    // height never goes below 0.
    const QRectF b = viewIfLoaded() ? viewIfLoaded()->bounds() : QRectF(QPointF(), DeviceInfo::screenSize());
    if (m_barHidden)
        return b;
    const double barHeight = UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight;
    return QRectF(b.left(), b.top() + barHeight, b.width(), std::max(0.0, b.height() - barHeight));
}

void UINavigationController::layoutContent()
{
    // Does nothing before loadView has created the container.
    if (!m_container)
        return;
    UIView* root = viewIfLoaded();
    UIView::performWithoutAnimation([&] {
        if (m_bar)
            m_bar->setFrame(QRectF(0, 0, root->bounds().width(), UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight));
        m_container->setFrame(contentFrame());
        // During a transition the sliding views' frames belong to the animation, so the top view
        // is not reset to fill the container.
        if (!m_transitioning)
            if (auto top = topViewController(); top && top->isViewLoaded() && top->viewIfLoaded()->superview() == m_container.data())
                top->viewIfLoaded()->setFrame(m_container->bounds());
    });
}

void UINavigationController::updateBar()
{
    if (!m_bar)
        return;
    // The bar follows m_stack directly, so during an interactive pop it shows the controller
    // underneath once the pop is committed.
    auto top = m_stack.isEmpty() ? nullptr : m_stack.last();
    m_bar->setTitle(top ? top->title() : QString());
    if (m_stack.size() >= 2) {
        // The back button shows the previous controller's title, or "Back" when that title is
        // empty.
        const QString previous = m_stack[m_stack.size() - 2]->title();
        m_bar->setBackButtonTitle(previous.isEmpty() ? QStringLiteral("Back") : previous);
    } else {
        m_bar->setBackButtonTitle(QString());
    }
}

void UINavigationController::titleDidChange(UIViewController* child)
{
    Q_UNUSED(child);
    updateBar();
}

bool UINavigationController::isOnScreen() const
{
    // transition animates only when this is true: the controller has appeared and its view is in a
    // window.
    return appearanceState() == AppearanceState::Appeared && viewIfLoaded() && viewIfLoaded()->window();
}

QList<std::shared_ptr<UIViewController>> UINavigationController::childViewControllersForAppearanceForwarding() const
{
    // Appearance is forwarded only to a top controller whose view is in the container.
    auto top = topViewController();
    if (!top || !top->isViewLoaded() || !m_container || top->viewIfLoaded()->superview() != m_container.data())
        return {};
    return {top};
}

// ---- stack operations -----------------------------------------------------------------------

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& viewController, bool animated)
{
    adoptPendingRoot();
    if (!viewController)
        return;
    // Refuses a controller that is already in the stack or has any parent, with a warning.
    if (m_stack.contains(viewController) || viewController->parentViewController()) {
        qWarning() << "UINavigationController: refusing to push a controller that is already in a container";
        return;
    }
    // Any running transition finishes first, so m_stack and the views agree before the push.
    finishTransitionNow();
    auto from = m_stack.isEmpty() ? nullptr : m_stack.last();
    addChildViewController(viewController);
    m_stack.append(viewController);
    // from is null when the stack was empty.
    transition(from, viewController, true, animated, {});
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    adoptPendingRoot();
    // With fewer than two controllers nothing is popped and the result is null.
    if (m_stack.size() < 2)
        return nullptr;
    finishTransitionNow();
    // Pops to the second-last controller; the last removed entry is the old top.
    auto popped = popToInternal(m_stack[m_stack.size() - 2], animated);
    return popped.isEmpty() ? nullptr : popped.last();
}

QList<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    adoptPendingRoot();
    if (m_stack.isEmpty())
        return {};
    // If the stack holds only the root, popToInternal finds it already on top and returns an empty
    // list.
    return popToInternal(m_stack.first(), animated);
}

QList<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& target, bool animated)
{
    return popToInternal(target, animated);
}

QList<std::shared_ptr<UIViewController>> UINavigationController::popToInternal(
    const std::shared_ptr<UIViewController>& target, bool animated)
{
    // The argument may refer into the stack, which changes below.
    const std::shared_ptr<UIViewController> viewController = target;
    adoptPendingRoot();
    finishTransitionNow();
    const int index = int(m_stack.indexOf(viewController));
    // A target that is not in the stack, or is already on top, pops nothing. For example, with [A,
    // B, C] and target A, the removed list is [B, C] and the stack becomes [A].
    if (index < 0 || index == m_stack.size() - 1)
        return {};
    auto from = m_stack.last();
    QList<std::shared_ptr<UIViewController>> removed = m_stack.mid(index + 1);
    m_stack = m_stack.mid(0, index + 1);
    // Each removed controller is told it is leaving now; it is removed from the parent later, in
    // completeStack.
    for (const auto& vc : removed)
        vc->willMoveToParentViewController(nullptr);
    transition(from, viewController, false, animated, removed);
    return removed;
}

void UINavigationController::setViewControllers(const QList<std::shared_ptr<UIViewController>>& viewControllers, bool animated)
{
    adoptPendingRoot();
    finishTransitionNow();
    QList<std::shared_ptr<UIViewController>> list;
    // Null entries and repeats are dropped, keeping the first occurrence, so [A, B, A] becomes [A,
    // B].
    for (const auto& vc : viewControllers)
        if (vc && !list.contains(vc))
            list.append(vc);
    auto from = m_stack.isEmpty() ? nullptr : m_stack.last();
    QList<std::shared_ptr<UIViewController>> removed;
    for (const auto& vc : m_stack)
        if (!list.contains(vc)) {
            vc->willMoveToParentViewController(nullptr);
            removed.append(vc);
        }
    QList<std::shared_ptr<UIViewController>> added;
    for (const auto& vc : list)
        if (!m_stack.contains(vc)) {
            // A new entry that belongs to another container is taken out of it first.
            if (vc->parentViewController() && vc->parentViewController().get() != this)
                vc->removeFromParentViewController();
            addChildViewController(vc);
            added.append(vc);
        }
    m_stack = list;
    auto to = m_stack.isEmpty() ? nullptr : m_stack.last();
    // With an unchanged top nothing slides: parent moves finish at once and only the bar is
    // refreshed.
    if (to == from) {
        for (const auto& vc : removed)
            vc->removeFromParentViewController();
        for (const auto& vc : added)
            vc->didMoveToParentViewController(this);
        updateBar();
        return;
    }
    // Slides as a push when the old top stays or the new top is new. [A, B] to [A, B, C] is a
    // push, [A, B, C] to [A] is a pop, and [A] to [D] is a push. The value passed to transition
    // equals whether the new top was added, because that alone already makes push true.
    const bool push = !removed.contains(from) || added.contains(to);
    for (const auto& vc : added)
        if (vc != to)
            vc->didMoveToParentViewController(this);
    transition(from, to, push && added.contains(to), animated, removed);
}

void UINavigationController::transition(const std::shared_ptr<UIViewController>& from,
                                        const std::shared_ptr<UIViewController>& to, bool push, bool animated,
                                        QList<std::shared_ptr<UIViewController>> removed)
{
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    if (auto* d = delegate(); d && to)
        d->navigationControllerWillShowViewControllerAnimated(this, to.get(), animated);

    // completeStack finishes the parent changes: removed controllers leave and lose their moving
    // flag, and a pushed controller is told it has moved in.
    auto completeStack = [this, from, to, push, removed]() {
        for (const auto& vc : removed) {
            vc->removeFromParentViewController();
            vc->setMovingFromParent(false);
        }
        if (push && to) {
            to->setMovingToParent(false);
            to->didMoveToParentViewController(this);
        }
    };

    // When the view is not loaded, not on screen, or there is no destination, the views are
    // swapped without animation.
    if (!isViewLoaded() || !isOnScreen() || !to) {
        // Off screen: swap the views; appearance follows when the controller appears.
        if (isViewLoaded() && to) {
            if (from && from->isViewLoaded() && from->viewIfLoaded()->superview() == m_container.data())
                from->viewIfLoaded()->detachFromSuperview();
            UIView* tv = to->view();
            m_container->addSubview(tv);
            UIView::performWithoutAnimation([&] { tv->setFrame(m_container->bounds()); });
            // While the controller itself is appearing, from disappears at once and to only begins
            // its appearance here.
            if (appearanceState() == AppearanceState::Appearing) {
                if (from) {
                    from->beginAppearanceTransition(false, false);
                    from->endAppearanceTransition();
                }
                to->beginAppearanceTransition(true, false);
            }
        }
        completeStack();
        updateBar();
        if (auto* d = delegate(); d && to)
            d->navigationControllerDidShowViewControllerAnimated(this, to.get(), animated);
        return;
    }

    // m_transitioning stops the pop gesture and keeps layoutContent from resetting the top view's
    // frame.
    m_transitioning = true;
    to->loadViewIfNeeded();
    if (push)
        to->setMovingToParent(true);
    for (const auto& vc : removed)
        vc->setMovingFromParent(true);
    if (from)
        from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
    const QRectF frame = m_container->bounds();
    const double w = frame.width();
    UIView* tv = to->view();
    QPointer<UIView> fv = from ? from->viewIfLoaded() : nullptr;
    // Start positions: a pushed view starts one width to the right and a popped-to view starts 30%
    // of a width to the left. With w = 375 these are x = 375 and x = -112.5.
    UIView::performWithoutAnimation([&] {
        if (!animated)
            tv->setFrame(frame);
        else
            tv->setFrame(push ? frame.translated(w, 0) : frame.translated(-0.3 * w, 0));
    });
    // A pushed view goes on top, and a popped-to view goes below the view leaving.
    if (push || !fv)
        m_container->addSubview(tv);
    else
        m_container->insertSubviewBelow(tv, fv);
    tv->layoutIfNeeded();
    updateBar();

    // The ending is stored so that either the animation's completion or finishTransitionNow runs
    // it, once, because each caller takes it with std::exchange first.
    m_finishTransition = [this, weakSelf, from, to, fv, frame, animated, completeStack]() {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // from's view is detached and reset to the full frame, so it fills the container when it
        // is shown again.
        if (fv) {
            fv->detachFromSuperview();
            UIView::performWithoutAnimation([&] { fv->setFrame(frame); });
        }
        if (to->isViewLoaded())
            UIView::performWithoutAnimation([&] { to->viewIfLoaded()->setFrame(m_container->bounds()); });
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
        completeStack();
        m_transitioning = false;
        if (auto* d = delegate())
            d->navigationControllerDidShowViewControllerAnimated(this, to.get(), animated);
    };
    // Without animation the ending runs at once.
    if (!animated) {
        auto finish = std::exchange(m_finishTransition, {});
        finish();
        return;
    }
    // to slides into place while from moves 30% to the left on a push, or one full width to the
    // right on a pop.
    UIView::animateWithDuration(kTransitionDuration, 0, UIViewAnimationOptionCurveEaseOut, [&] {
        tv->setFrame(frame);
        if (fv)
            fv->setFrame(push ? frame.translated(-0.3 * w, 0) : frame.translated(w, 0));
    }, [weakSelf](bool) {
        auto self = std::dynamic_pointer_cast<UINavigationController>(weakSelf.lock());
        if (self && self->m_finishTransition) {
            auto finish = std::exchange(self->m_finishTransition, {});
            finish();
        }
    });
}

void UINavigationController::finishTransitionNow()
{
    if (m_interactiveFrom && !m_finishTransition && m_popGesture) {
        // A finger is still dragging: the pop springs back.
        m_popGesture->setEnabled(false);
        m_popGesture->setEnabled(true);
    }
    // Clearing the member before the call keeps the ending from running twice if it leads back
    // here.
    if (m_finishTransition) {
        auto finish = std::exchange(m_finishTransition, {});
        finish();
    }
}

void UINavigationController::handlePopGesture(UIGestureRecognizer* recognizer)
{
    auto* pan = static_cast<UIPanGestureRecognizer*>(recognizer);
    const QRectF frame = m_container ? m_container->bounds() : QRectF();
    // Using at least 1 keeps the later divisions by w finite.
    const double w = std::max(1.0, frame.width());
    switch (recognizer->state()) {
    case UIGestureRecognizerState::Began: {
        // If Began is ignored, m_interactiveFrom stays null, so the later states return early.
        if (m_stack.size() < 2 || m_transitioning)
            return;
        m_transitioning = true;
        m_interactiveFrom = m_stack.last();
        m_interactiveTo = m_stack[m_stack.size() - 2];
        if (auto* d = delegate())
            d->navigationControllerWillShowViewControllerAnimated(this, m_interactiveTo.get(), true);
        m_interactiveFrom->beginAppearanceTransition(false, true);
        m_interactiveTo->beginAppearanceTransition(true, true);
        UIView* tv = m_interactiveTo->view();
        // The controller underneath starts 30% of a width to the left, behind the top view.
        UIView::performWithoutAnimation([&] { tv->setFrame(frame.translated(-0.3 * w, 0)); });
        m_container->insertSubviewBelow(tv, m_interactiveFrom->view());
        tv->layoutIfNeeded();
        break;
    }
    case UIGestureRecognizerState::Changed: {
        if (!m_interactiveFrom)
            return;
        // The translation is clamped to 0..w. With w = 375 and tx = 150, the top view sits at x =
        // 150 and the one underneath at -0.3·375·(1−0.4) = -67.5.
        const double tx = std::clamp(pan->translationInView(m_container).x(), 0.0, w);
        UIView::performWithoutAnimation([&] {
            m_interactiveFrom->view()->setFrame(frame.translated(tx, 0));
            m_interactiveTo->view()->setFrame(frame.translated(-0.3 * w * (1 - tx / w), 0));
        });
        break;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled: {
        if (!m_interactiveFrom)
            return;
        auto from = m_interactiveFrom;
        auto to = m_interactiveTo;
        const double tx = std::clamp(pan->translationInView(m_container).x(), 0.0, w);
        const double progress = tx / w;
        // Only Ended can complete the pop, when past halfway or moving right faster than 500;
        // Cancelled always springs back. With 150 of 375 (0.4), the pop completes only on speed.
        const bool complete = recognizer->state() == UIGestureRecognizerState::Ended
            && (progress > 0.5 || pan->velocityInView(m_container).x() > 500);
        std::weak_ptr<UIViewController> weakSelf = weak_from_this();
        QPointer<UIView> fv = from->view();
        QPointer<UIView> tv = to->view();
        if (complete) {
            // The stack shrinks now; from leaves the parent in the stored ending.
            from->willMoveToParentViewController(nullptr);
            from->setMovingFromParent(true);
            m_stack.removeAll(from);
            updateBar();
            m_finishTransition = [this, weakSelf, from, to, fv, frame]() {
                if (!weakSelf.lock())
                    return;
                if (fv) {
                    fv->detachFromSuperview();
                    UIView::performWithoutAnimation([&] { fv->setFrame(frame); });
                }
                if (to->isViewLoaded())
                    UIView::performWithoutAnimation([&] { to->viewIfLoaded()->setFrame(frame); });
                from->endAppearanceTransition();
                to->endAppearanceTransition();
                from->removeFromParentViewController();
                from->setMovingFromParent(false);
                m_interactiveFrom.reset();
                m_interactiveTo.reset();
                m_transitioning = false;
                if (auto* d = delegate())
                    d->navigationControllerDidShowViewControllerAnimated(this, to.get(), true);
            };
        } else {
            // The appearance transitions are turned around before they end: to goes back to
            // disappearing and from to appearing.
            to->beginAppearanceTransition(false, true);
            from->beginAppearanceTransition(true, true);
            m_finishTransition = [this, weakSelf, from, to, tv, frame]() {
                if (!weakSelf.lock())
                    return;
                if (tv) {
                    tv->detachFromSuperview();
                    UIView::performWithoutAnimation([&] { tv->setFrame(frame); });
                }
                UIView::performWithoutAnimation([&] { from->view()->setFrame(frame); });
                to->endAppearanceTransition();
                from->endAppearanceTransition();
                m_interactiveFrom.reset();
                m_interactiveTo.reset();
                m_transitioning = false;
                if (auto* d = delegate())
                    d->navigationControllerDidShowViewControllerAnimated(this, from.get(), true);
            };
        }
        // The duration scales with the distance left, with a 0.05 minimum. Completing from 0.4
        // takes 0.6 × kTransitionDuration.
        const double remaining = complete ? 1 - progress : progress;
        UIView::animateWithDuration(std::max(0.05, kTransitionDuration * remaining), 0, UIViewAnimationOptionCurveEaseOut, [&] {
            if (fv)
                fv->setFrame(complete ? frame.translated(w, 0) : frame);
            if (tv)
                tv->setFrame(complete ? frame : frame.translated(-0.3 * w, 0));
        }, [weakSelf](bool) {
            auto self = std::dynamic_pointer_cast<UINavigationController>(weakSelf.lock());
            if (self && self->m_finishTransition) {
                auto finish = std::exchange(self->m_finishTransition, {});
                finish();
            }
        });
        break;
    }
    default:
        break;
    }
}

} // namespace platform
