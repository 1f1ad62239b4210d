#pragma once
// The window's root screen: one centre screen and up to one drawer screen on each side. A
// drawer is revealed by sliding the centre sideways over it, animated from code (open, close,
// toggle) or dragged by a pan; a tap on the uncovered strip of the centre closes it. The
// container forwards the appearance calls of its children by hand: the centre appears and
// disappears with the container, a drawer when it is revealed and covered again.
//
// Made once at launch and kept for the life of the process (std::shared_ptr; make it with
// initWithCenterViewController). Screens inside it find it with mm_drawerController().
// Main thread: user actions, gestures and animation completions all run there.

#include "screens/MMDrawerCenterContainerView.h"
#include "screens/MMDrawerGestureFilter.h"

#include "core/VXDBaseViewController.h"

#include "platform/ui/UIGestureRecognizer.h"

#include <QColor>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class UIStateRestorationCoder;
}

class MMDrawerController;

// Bits of openDrawerGestureModeMask: the gestures that may open a drawer.
using OpenDrawerGestureMode = int64_t;
enum : int64_t {
    OpenDrawerGestureModeNone = 0,
    OpenDrawerGestureModePanningNavigationBar = 2,   // a pan that starts on the centre's navigation bar
    OpenDrawerGestureModePanningCenterView = 4,      // a pan that starts on the centre's content
    OpenDrawerGestureModeBezelPanningCenterView = 8, // a pan from the 20-point edge of a side with a drawer
    OpenDrawerGestureModeCustom = 16,                // the gestureShouldRecognizeTouch block says yes
};

// Bits of closeDrawerGestureModeMask: the gestures that may close the open drawer.
using CloseDrawerGestureMode = int64_t;
enum : int64_t {
    CloseDrawerGestureModeNone = 0,
    CloseDrawerGestureModePanningNavigationBar = 2,   // a pan that starts on the centre's navigation bar
    CloseDrawerGestureModePanningCenterView = 4,      // a pan that starts on the centre's content
    CloseDrawerGestureModeBezelPanningCenterView = 8, // a pan from the 20-point edge away from the open drawer
    CloseDrawerGestureModeTapNavigationBar = 16,      // a tap on the centre's navigation bar
    CloseDrawerGestureModeTapCenterView = 32,         // a tap on the centre's content
    CloseDrawerGestureModePanningDrawerView = 64,     // a pan that starts on neither (on the open drawer)
    CloseDrawerGestureModeCustom = 128,               // the gestureShouldRecognizeTouch block says yes
};

// Runs instead of the built-in overshoot stretch while a drawer is revealed: (container,
// side, share visible, 1.0 = fully open).
using DrawerVisualStateBlock = std::function<void(MMDrawerController* drawerController, DrawerSide side,
                                                  double percentVisible)>;
// The custom gesture test (bits 16 and 128).
using DrawerGestureShouldRecognizeTouchBlock = std::function<bool(
    MMDrawerController* drawerController, platform::UIGestureRecognizer* gesture, const platform::UITouch& touch)>;
// Runs after every pan that ends and every tap that closes.
using DrawerGestureCompletionBlock = std::function<void(MMDrawerController* drawerController,
                                                        platform::UIGestureRecognizer* gesture)>;
// Completions of the container's operations get the animation's finished flag.
using DrawerCompletion = std::function<void(bool finished)>;

class MMDrawerController : public VXDBaseViewController, public platform::UIGestureRecognizerDelegate {
    Q_OBJECT

public:
    // Use the initWith... factories: the children can only be added once the container lives
    // in its shared pointer. The constructor makes the defaults alone.
    MMDrawerController();
    ~MMDrawerController() override;

    static constexpr double kDefaultMaximumDrawerWidth = 280;
    static constexpr double kDefaultAnimationVelocity = 840;  // points per second
    static constexpr double kMinimumAnimationDuration = 0.15; // seconds
    static constexpr double kBezelRange = 20;                 // points from the edge
    static constexpr double kPanVelocityXAnimationThreshold = 200; // a release faster than this is a flick
    static constexpr double kMinimumPanAnimationVelocity = 400;    // a flick's animation at least this fast
    static constexpr double kDefaultBounceDistance = 50;
    static constexpr double kBounceDuration = 0.8;
    static constexpr double kStatusBarHeight = 20;

    // Centre, left and right screens, each may be null (set in that order).
    static std::shared_ptr<MMDrawerController> initWithCenterViewController(
        const std::shared_ptr<platform::UIViewController>& center,
        const std::shared_ptr<platform::UIViewController>& leftDrawer,
        const std::shared_ptr<platform::UIViewController>& rightDrawer);
    static std::shared_ptr<MMDrawerController> initWithCenterViewControllerLeftDrawerViewController(
        const std::shared_ptr<platform::UIViewController>& center,
        const std::shared_ptr<platform::UIViewController>& leftDrawer);
    static std::shared_ptr<MMDrawerController> initWithCenterViewControllerRightDrawerViewController(
        const std::shared_ptr<platform::UIViewController>& center,
        const std::shared_ptr<platform::UIViewController>& rightDrawer);

    // ---- children ------------------------------------------------------------------------
    std::shared_ptr<platform::UIViewController> centerViewController() const { return m_center; }
    std::shared_ptr<platform::UIViewController> leftDrawerViewController() const { return m_leftDrawer; }
    std::shared_ptr<platform::UIViewController> rightDrawerViewController() const { return m_rightDrawer; }
    // Replaces the centre screen without animation; an open drawer stays open.
    void setCenterViewController(const std::shared_ptr<platform::UIViewController>& center);
    // Animated, the new centre's appearance calls are left to the caller (the two forms below
    // make them). The centre that is already there is only brought to the front.
    void setCenterViewController(const std::shared_ptr<platform::UIViewController>& center, bool animated);
    // Replaces the centre and closes the open drawer; with nothing open the new centre
    // appears at once and the completion gets false.
    void setCenterViewControllerWithCloseAnimationCompletion(const std::shared_ptr<platform::UIViewController>& center,
                                                             bool animated, DrawerCompletion completion);
    // Slides the old centre fully off screen, swaps in the new one and slides it back,
    // 0.1 s later. Without animation or with nothing open it is the form above.
    void setCenterViewControllerWithFullCloseAnimationCompletion(const std::shared_ptr<platform::UIViewController>& center,
                                                                 bool animated, DrawerCompletion completion);
    void setLeftDrawerViewController(const std::shared_ptr<platform::UIViewController>& drawer);
    void setRightDrawerViewController(const std::shared_ptr<platform::UIViewController>& drawer);

    // ---- opening and closing -------------------------------------------------------------
    // An open or close asked for while an animated one runs is refused: its completion gets
    // false at once and nothing moves. So is an open of a side without a drawer.
    void openDrawerSide(DrawerSide side, bool animated, DrawerCompletion completion);
    // At `velocity` points per second (at least 0.15 s); options 0 is the ease-in-ease-out curve.
    void openDrawerSide(DrawerSide side, bool animated, double velocity, platform::UIViewAnimationOptions options,
                        DrawerCompletion completion);
    void closeDrawerAnimated(bool animated, DrawerCompletion completion);
    void closeDrawerAnimated(bool animated, double velocity, platform::UIViewAnimationOptions options,
                             DrawerCompletion completion);
    // Nothing open: opens the side; that side open: closes; the other side open: the
    // completion gets false and nothing moves.
    void toggleDrawerSide(DrawerSide side, bool animated, DrawerCompletion completion);
    // Moves the centre towards the side and back (0.8 s) to show that a drawer lies there;
    // the completion gets false for a side without a drawer or while a drawer is open.
    void bouncePreviewForDrawerSide(DrawerSide side, DrawerCompletion completion);
    void bouncePreviewForDrawerSide(DrawerSide side, double distance, DrawerCompletion completion);

    // ---- widths --------------------------------------------------------------------------
    // The open width of a drawer; 0 while the side has no drawer (280 by default).
    double maximumLeftDrawerWidth() const;
    double maximumRightDrawerWidth() const;
    void setMaximumLeftDrawerWidth(double width);
    void setMaximumRightDrawerWidth(double width);
    // An open drawer follows the new width (animated or at once).
    void setMaximumLeftDrawerWidth(double width, bool animated, DrawerCompletion completion);
    void setMaximumRightDrawerWidth(double width, bool animated, DrawerCompletion completion);
    // How much of a drawer the centre uncovers now.
    double visibleLeftDrawerWidth() const;
    double visibleRightDrawerWidth() const;

    // ---- settings ------------------------------------------------------------------------
    double animationVelocity() const { return m_animationVelocity; }
    void setAnimationVelocity(double velocity) { m_animationVelocity = velocity; }
    bool shouldStretchDrawer() const { return m_shouldStretchDrawer; }
    void setShouldStretchDrawer(bool stretch) { m_shouldStretchDrawer = stretch; }
    // The side whose drawer is open; during a pan, the side being revealed.
    DrawerSide openSide() const { return m_openSide; }
    int64_t openDrawerGestureModeMask() const { return m_openDrawerGestureModeMask; }
    void setOpenDrawerGestureModeMask(int64_t mask) { m_openDrawerGestureModeMask = mask; }
    int64_t closeDrawerGestureModeMask() const { return m_closeDrawerGestureModeMask; }
    void setCloseDrawerGestureModeMask(int64_t mask) { m_closeDrawerGestureModeMask = mask; }
    DrawerCenterInteractionMode centerHiddenInteractionMode() const { return m_centerHiddenInteractionMode; }
    void setCenterHiddenInteractionMode(DrawerCenterInteractionMode mode);
    bool showsShadow() const { return m_showsShadow; }
    void setShowsShadow(bool shows);
    // A 20-point bar above the screens (the child container moves down under it).
    bool showsStatusBarBackgroundView() const { return m_showsStatusBarBackgroundView; }
    void setShowsStatusBarBackgroundView(bool shows);
    QColor statusBarViewBackgroundColor();
    void setStatusBarViewBackgroundColor(const QColor& color);
    bool isAnimatingDrawer() const { return m_animatingDrawer; }

    void setDrawerVisualStateBlock(DrawerVisualStateBlock block) { m_drawerVisualState = std::move(block); }
    void setGestureShouldRecognizeTouchBlock(DrawerGestureShouldRecognizeTouchBlock block)
    {
        m_gestureShouldRecognizeTouch = std::move(block);
    }
    void setGestureCompletionBlock(DrawerGestureCompletionBlock block) { m_gestureCompletion = std::move(block); }

    // ---- views ---------------------------------------------------------------------------
    // Holds the drawer views (at the back) and the centre container; made on first use.
    platform::UIView* childControllerContainerView();
    // Carries the centre screen's view; made when a centre is first set.
    MMDrawerCenterContainerView* centerContainerView() const { return m_centerContainerView.data(); }
    // The status-bar background view; made on first use.
    platform::UIView* dummyStatusBarView();
    // The centre container's frame when the current pan began; none while no pan is tracked.
    std::optional<QRectF> startingPanRect() const { return m_startingPanRect; }
    std::shared_ptr<platform::UIPanGestureRecognizer> panGestureRecognizer() const { return m_pan; }
    std::shared_ptr<platform::UITapGestureRecognizer> tapGestureRecognizer() const { return m_tap; }

    // ---- helpers -------------------------------------------------------------------------
    // 0 the centre, 1 the left drawer, 2 the right drawer, anything else null.
    std::shared_ptr<platform::UIViewController> childViewControllerForSide(DrawerSide side) const;
    // Null for side 0, else childViewControllerForSide.
    std::shared_ptr<platform::UIViewController> sideDrawerViewControllerForSide(DrawerSide side) const;
    // distance / animationVelocity, at least 0.15 s.
    double animationDurationForAnimationDistance(double distance) const;
    // The centre position a pan may reach: free up to the drawer's width plus a margin, then
    // ever more slowly towards twice that margin (with stretching on).
    double roundedOriginXForDrawerConstriants(double originX) const;
    // Finishes a released pan: a flick (beyond 200 points per second) opens or closes at the
    // flick's speed (at least 400), a slow release goes to the nearer end.
    void finishAnimationForPanGestureWithXVelocity(double xVelocity, DrawerCompletion completion);
    // The gesture bits a touch would satisfy for the recogniser.
    int64_t possibleOpenGestureModesForGestureRecognizer(platform::UIGestureRecognizer* gesture,
                                                         const platform::UITouch& touch) const;
    int64_t possibleCloseGestureModesForGestureRecognizer(platform::UIGestureRecognizer* gesture,
                                                          const platform::UITouch& touch) const;

    // ---- status bar ----------------------------------------------------------------------
    // The centre while nothing is open, else the open drawer.
    std::shared_ptr<platform::UIViewController> childViewControllerForStatusBarStyle() const;
    std::shared_ptr<platform::UIViewController> childViewControllerForStatusBarHidden() const;

    // ---- platform ------------------------------------------------------------------------
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    // Rotation notices are forwarded by hand as well.
    bool shouldAutomaticallyForwardRotationMethods() const { return false; }
    bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const { return false; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation fromOrientation) override;
    // Saves the screens under "MMDrawerLeftDrawer", "MMDrawerRightDrawer", "MMDrawerCenter"
    // and the open side under "MMDrawerOpenSide"; restoring reopens that side at once.
    void encodeRestorableStateWithCoder(platform::UIStateRestorationCoder& coder) const override;
    void decodeRestorableStateWithCoder(const platform::UIStateRestorationCoder& coder) override;

    // The touch filter of both recognisers.
    bool gestureRecognizerShouldReceiveTouch(platform::UIGestureRecognizer* gesture, const platform::UITouch& touch) override;

private:
    void setDrawerViewController(const std::shared_ptr<platform::UIViewController>& drawer, DrawerSide side);
    void setMaximumDrawerWidth(double width, DrawerSide side, bool animated, DrawerCompletion completion);
    void setOpenSide(DrawerSide side);
    void prepareToPresentDrawer(DrawerSide side, bool animated);
    void updateDrawerVisualState(DrawerSide side, double percentVisible);
    void applyOvershootScaleTransformForDrawerSide(DrawerSide side, double percentVisible);
    void resetDrawerVisualStateForDrawerSide(DrawerSide side);
    void updateShadowForCenterView();
    void setNeedsStatusBarAppearanceUpdateIfSupported();
    void setupGestureRecognizers();
    void panGestureCallback(platform::UIPanGestureRecognizer* pan);
    void tapGestureCallback(platform::UITapGestureRecognizer* tap);
    void runGestureCompletion(platform::UIGestureRecognizer* gesture);
    platform::UIView* drawerView(DrawerSide side) const;
    std::optional<QRectF> navigationRect() const;
    bool isPointContainedWithinNavigationRect(const QPointF& point) const;
    bool isPointContainedWithinCenterViewContentRect(const QPointF& point) const;
    bool isPointContainedWithinLeftBezelRect(const QPointF& point) const;
    bool isPointContainedWithRightBezelRect(const QPointF& point) const;
    std::shared_ptr<MMDrawerController> self();

    std::shared_ptr<platform::UIViewController> m_center;
    std::shared_ptr<platform::UIViewController> m_leftDrawer;
    std::shared_ptr<platform::UIViewController> m_rightDrawer;
    double m_maximumLeftDrawerWidth = kDefaultMaximumDrawerWidth;
    double m_maximumRightDrawerWidth = kDefaultMaximumDrawerWidth;
    double m_animationVelocity = kDefaultAnimationVelocity;
    bool m_shouldStretchDrawer = true;
    DrawerSide m_openSide = DrawerSideNone;
    int64_t m_openDrawerGestureModeMask = OpenDrawerGestureModeNone;
    int64_t m_closeDrawerGestureModeMask = CloseDrawerGestureModeNone;
    DrawerCenterInteractionMode m_centerHiddenInteractionMode = DrawerCenterInteractionModeNavigationBarOnly;
    bool m_showsShadow = true;
    bool m_showsStatusBarBackgroundView = false;
    std::optional<QColor> m_statusBarViewBackgroundColor;
    QPointer<platform::UIView> m_childControllerContainerView;
    QPointer<MMDrawerCenterContainerView> m_centerContainerView;
    QPointer<platform::UIView> m_dummyStatusBarView;
    std::optional<QRectF> m_startingPanRect;
    DrawerVisualStateBlock m_drawerVisualState;
    DrawerGestureShouldRecognizeTouchBlock m_gestureShouldRecognizeTouch;
    DrawerGestureCompletionBlock m_gestureCompletion;
    bool m_animatingDrawer = false;
    std::shared_ptr<platform::UIPanGestureRecognizer> m_pan;
    std::shared_ptr<platform::UITapGestureRecognizer> m_tap;
};

// The nearest drawer container above the screen (its parent, the parent's parent...; not
// the screen itself); null when there is none.
std::shared_ptr<MMDrawerController> mm_drawerController(const platform::UIViewController* controller);
// Where a drawer screen lies in its container: the left drawer's width at the left edge, the
// right drawer's at the right edge (a navigation controller that holds the screen counts as
// the screen); a null rectangle for any other screen.
QRectF mm_visibleDrawerFrame(const platform::UIViewController* controller);
