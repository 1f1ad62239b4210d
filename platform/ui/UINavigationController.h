#pragma once
// A stack of screens: push slides the new one in from the right, pop slides the top one out;
// an edge swipe from the left (interactivePopGestureRecognizer) pops interactively and
// either completes or springs back. The stack (viewControllers) changes at the call; the
// appearance calls and the delegate's didShow come when the transition is over.
//
// The pop gesture never begins with fewer than two screens or during a transition; beyond
// that its delegate (settable, as on the platform) decides. A push or pop during a running
// transition first brings that transition to its end.

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIViewController.h"

#include <QPointer>

#include <memory>

namespace platform {

class UINavigationBar;
class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(UINavigationController* navigationController,
                                                                    UIViewController* viewController, bool animated);
    virtual void navigationControllerDidShowViewControllerAnimated(UINavigationController* navigationController,
                                                                   UIViewController* viewController, bool animated);
};

class UINavigationController : public UIViewController {
    Q_OBJECT

public:
    // The root is installed on first use (a controller cannot hold itself during construction).
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController = nullptr);
    ~UINavigationController() override;

    virtual void pushViewController(const std::shared_ptr<UIViewController>& viewController, bool animated);
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    virtual QList<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    virtual QList<std::shared_ptr<UIViewController>> popToViewController(const std::shared_ptr<UIViewController>& viewController,
                                                                          bool animated);
    void setViewControllers(const QList<std::shared_ptr<UIViewController>>& viewControllers, bool animated);
    QList<std::shared_ptr<UIViewController>> viewControllers() const;
    std::shared_ptr<UIViewController> topViewController() const;
    // The top screen, or what it presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    std::shared_ptr<UIScreenEdgePanGestureRecognizer> interactivePopGestureRecognizer();
    UINavigationControllerDelegate* delegate() const;
    void setDelegate(UINavigationControllerDelegate* delegate);

    UINavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // A push, pop or interactive pop is running.
    bool isTransitioning() const { return m_transitioning; }
    // Brings a running push or pop to its end at once (an interactive pop springs back).
    void finishTransitionNow();

    static constexpr double kTransitionDuration = 0.35;

    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    void loadView() override;
    void viewDidLoad() override;
    // A child's title changed.
    void titleDidChange(UIViewController* child);

protected:
    QList<std::shared_ptr<UIViewController>> childViewControllersForAppearanceForwarding() const override;

private:
    class ContentView;
    void adoptPendingRoot();
    QList<std::shared_ptr<UIViewController>> popToInternal(const std::shared_ptr<UIViewController>& target, bool animated);
    void transition(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to, bool push,
                     bool animated, QList<std::shared_ptr<UIViewController>> removed);
    void handlePopGesture(UIGestureRecognizer* recognizer);
    void layoutContent();
    QRectF contentFrame() const;
    void updateBar();
    bool isOnScreen() const;

    std::shared_ptr<UIViewController> m_pendingRoot;
    QList<std::shared_ptr<UIViewController>> m_stack;
    std::shared_ptr<UIScreenEdgePanGestureRecognizer> m_popGesture;
    UINavigationControllerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    QPointer<UINavigationBar> m_bar;
    QPointer<UIView> m_container;
    bool m_barHidden = false;
    bool m_transitioning = false;
    std::function<void()> m_finishTransition;
    // Interactive pop.
    std::shared_ptr<UIViewController> m_interactiveFrom;
    std::shared_ptr<UIViewController> m_interactiveTo;
};

} // namespace platform
