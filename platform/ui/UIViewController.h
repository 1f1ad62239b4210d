#pragma once
// UIViewController: a screen. It owns a root view, made on first use (loadView, then
// viewDidLoad), and goes through the platform's appearance life cycle: viewWillAppear,
// viewDidAppear, viewWillDisappear, viewDidDisappear (each pair exactly once per transition),
// and viewWillLayoutSubviews / viewDidLayoutSubviews around every layout of its root view.
//
// Controllers live in std::shared_ptr (make them with std::make_shared): a parent holds its
// children, a navigation controller its stack, a presenting controller the one it presents.
// Parents and presenters are known weakly.
//
// Presentation: presentViewController shows another controller over the whole window (sliding
// up, or fading with the cross-dissolve style) and dismissViewControllerAnimated takes it
// away; completions run when the transition is over. A full-screen presentation makes the
// screens below disappear; an over-full-screen one (alerts) leaves them in place. Presenting
// from a controller that already presents something presents from the top-most one.
//
// Containment: addChildViewController / removeFromParentViewController with
// willMove/didMoveToParentViewController. A container forwards its appearance calls to the
// children whose views are in its view; a child whose view enters or leaves the window while
// its parent is on screen appears or disappears by itself. Containers that manage their
// children's appearance themselves return false from shouldAutomaticallyForwardAppearanceMethods
// and call beginAppearanceTransition / endAppearanceTransition; such a container may also
// show a child anew that is already on screen (the same screen chosen again), and the child
// then runs viewWillAppear / viewDidAppear once more.
//
// Rotation: the window turns when the device orientation is set (UIDevice) and its top-most
// screen autorotates and supports the new orientation; that screen then hears the rotation
// notices. State restoration is a hook only: nothing restores state by itself.

#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIResponder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class UIView;
class UIWindow;
class UINavigationController;
class UIStateRestorationCoder;

enum class UIModalPresentationStyle { FullScreen, OverFullScreen };
enum class UIModalTransitionStyle { CoverVertical, CrossDissolve };

class UIViewController : public QObject, public UIResponder, public std::enable_shared_from_this<UIViewController> {
    Q_OBJECT

public:
    UIViewController();
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // ---- the view ------------------------------------------------------------------------
    UIView* view();
    UIView* viewIfLoaded() const;
    bool isViewLoaded() const;
    // Replaces the root view (null unloads it: the next view() loads it again). The old view
    // is deleted unless it is in a view hierarchy.
    void setView(UIView* view);
    void loadViewIfNeeded();
    // Makes the root view; the default is a white view of the screen's size.
    virtual void loadView();
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews();
    virtual void viewDidLayoutSubviews();
    virtual void didReceiveMemoryWarning();

    QString title() const { return m_title; }
    virtual void setTitle(const QString& title);

    // ---- appearance ----------------------------------------------------------------------
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
    AppearanceState appearanceState() const { return m_appearance; }
    // On screen, or on its way there.
    bool isAppearedOrAppearing() const;
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    // ---- containment ---------------------------------------------------------------------
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    void removeFromParentViewController();
    QList<std::shared_ptr<UIViewController>> childViewControllers() const { return m_children; }
    std::shared_ptr<UIViewController> parentViewController() const { return m_parent.lock(); }
    virtual void willMoveToParentViewController(UIViewController* parent);
    virtual void didMoveToParentViewController(UIViewController* parent);
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }
    // The nearest navigation controller among this controller and its ancestors' parents.
    UINavigationController* navigationController() const;

    // ---- presentation --------------------------------------------------------------------
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller (or its container) presents, or itself when it was
    // presented. With nothing to dismiss the completion still runs, on the main queue.
    virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    // Asked of a contained screen, these answer for the container that presents or is
    // presented (the whole container takes part in a presentation).
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const;
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    UIModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { m_presentationStyle = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { m_transitionStyle = style; }
    // Duration of the standard present and dismiss animations.
    static constexpr double kPresentationDuration = 0.35;

    // ---- status bar and orientation ------------------------------------------------------
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual bool shouldAutorotate() const { return true; }
    virtual UIInterfaceOrientationMask supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskPortrait; }
    virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const { return UIInterfaceOrientation::Portrait; }
    // Rotation notices (see the top of this file); the defaults do nothing.
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
    {
        return orientation == UIInterfaceOrientation::Portrait;
    }
    virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration);
    virtual void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration);
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation);

    // ---- state restoration ---------------------------------------------------------------
    // Saves and restores what the screen needs to come back as it was; the defaults do nothing.
    virtual void encodeRestorableStateWithCoder(UIStateRestorationCoder& coder) const;
    virtual void decodeRestorableStateWithCoder(const UIStateRestorationCoder& coder);

    UIResponder* nextResponder() const override;

    // ---- toolkit internals ---------------------------------------------------------------
    // The root view entered or left a window.
    void viewDidMoveToWindow(UIWindow* oldWindow, UIWindow* newWindow);
    void setMovingToParent(bool moving) { m_movingToParent = moving; }
    void setMovingFromParent(bool moving) { m_movingFromParent = moving; }
    // The controller at the top of the chain of parents.
    UIViewController* rootAncestor();

protected:
    // The children that receive this controller's appearance calls: by default those whose
    // views are inside this controller's view.
    virtual QList<std::shared_ptr<UIViewController>> childViewControllersForAppearanceForwarding() const;

private:
    bool parentForwardsAppearanceByHand() const;
    void presentInternal(const std::shared_ptr<UIViewController>& controller, bool animated, std::function<void()> completion);
    void dismissPresented(bool animated, std::function<void()> completion);

    QPointer<UIView> m_view;
    QString m_title;
    AppearanceState m_appearance = AppearanceState::Disappeared;
    bool m_lastAnimated = false;
    std::weak_ptr<UIViewController> m_parent;
    QList<std::shared_ptr<UIViewController>> m_children;
    std::shared_ptr<UIViewController> m_presented;
    std::weak_ptr<UIViewController> m_presenting;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    bool m_movingToParent = false;
    bool m_movingFromParent = false;
    UIModalPresentationStyle m_presentationStyle = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle m_transitionStyle = UIModalTransitionStyle::CoverVertical;
    bool m_loading = false;
};

} // namespace platform
