/*
 * Runs a container that shows a centre screen and up to two side drawers, and that slides the
 * centre sideways to reveal a drawer. Children are attached through the setters, which load the
 * root view and lazily build the child container, the centre container and the status-bar strip.
 * Opening and closing animate the centre container's frame and forward appearance transitions to
 * the drawer. The pan and tap recognisers are filtered by the gesture-mode masks and feed into the
 * same open and close calls. m_openSide, m_animatingDrawer and the centre container's frame are
 * the shared state that every path reads and updates, and the free functions find a screen's
 * drawer controller and the frame its drawer occupies.
 */
#include "screens/MMDrawerController.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStateRestorationCoder.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Keys for state restoration: encodeRestorableStateWithCoder writes them and
// decodeRestorableStateWithCoder reads them back.
const QString kLeftDrawerKey = QStringLiteral("MMDrawerLeftDrawer");
const QString kRightDrawerKey = QStringLiteral("MMDrawerRightDrawer");
const QString kCenterKey = QStringLiteral("MMDrawerCenter");
const QString kOpenSideKey = QStringLiteral("MMDrawerOpenSide");

// The bounce preview's path, in 128ths of its distance: out, back, and two smaller echoes.
constexpr int kBounceKeyframes[32] = {0,   32,  60,  83,  100, 114, 124, 128, 128, 124, 114, 100, 83, 60, 32, 0,
                                      24,  42,  54,  62,  64,  62,  54,  42,  24,  0,   18,  28,  32, 28, 18, 0};

// The platform's containment: the far edges are outside.
bool containsPoint(const QRectF& rect, const QPointF& p)
{
    // Half-open, as in the centre container view: a point on the right or bottom edge counts as
    // outside.
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}

bool containsRect(const QRectF& outer, const QRectF& inner)
{
    // Closed on every edge, so a rectangle equal to the outer one counts as contained.
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
        && inner.bottom() <= outer.bottom();
}

// Rounded outwards to whole points.
QRectF integralRect(const QRectF& r)
{
    // Example: (10.4, 2.6) sized 100.2 by 50 has its right edge at 110.6 and its bottom at 52.6.
    // The result starts at (10, 2) and is 101 wide and 51 high.
    const double left = std::floor(r.left());
    const double top = std::floor(r.top());
    return QRectF(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
}

void beginAppearance(const std::shared_ptr<UIViewController>& controller, bool appearing, bool animated)
{
    // These two helpers let callers pass a null controller (a missing drawer or centre) without
    // checking.
    if (controller)
        controller->beginAppearanceTransition(appearing, animated);
}

void endAppearance(const std::shared_ptr<UIViewController>& controller)
{
    if (controller)
        controller->endAppearanceTransition();
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MMDrawerController::MMDrawerController() = default;

MMDrawerController::~MMDrawerController() = default;

std::shared_ptr<MMDrawerController> MMDrawerController::initWithCenterViewController(
    const std::shared_ptr<UIViewController>& center, const std::shared_ptr<UIViewController>& leftDrawer,
    const std::shared_ptr<UIViewController>& rightDrawer)
{
    // The view is loaded in the setters, because each one calls childControllerContainerView;
    // viewDidLoad and the gesture setup therefore run before this returns.
    auto drawer = std::make_shared<MMDrawerController>();
    drawer->setCenterViewController(center);
    drawer->setLeftDrawerViewController(leftDrawer);
    drawer->setRightDrawerViewController(rightDrawer);
    return drawer;
}

std::shared_ptr<MMDrawerController> MMDrawerController::initWithCenterViewControllerLeftDrawerViewController(
    const std::shared_ptr<UIViewController>& center, const std::shared_ptr<UIViewController>& leftDrawer)
{
    return initWithCenterViewController(center, leftDrawer, nullptr);
}

std::shared_ptr<MMDrawerController> MMDrawerController::initWithCenterViewControllerRightDrawerViewController(
    const std::shared_ptr<UIViewController>& center, const std::shared_ptr<UIViewController>& rightDrawer)
{
    return initWithCenterViewController(center, nullptr, rightDrawer);
}

std::shared_ptr<MMDrawerController> MMDrawerController::self()
{
    // Null when no shared pointer owns this controller; setCenterViewController then records a new
    // centre without attaching it.
    return std::static_pointer_cast<MMDrawerController>(weak_from_this().lock());
}

// ---- views ----------------------------------------------------------------------------------

UIView* MMDrawerController::childControllerContainerView()
{
    // Loading the view comes first: viewDidLoad asks for this view itself.
    UIView* root = view();
    // Built once. It is sent to the back of the root so that the status-bar strip added later
    // stays above it.
    if (!m_childControllerContainerView) {
        auto* container = new UIView(root->bounds());
        container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->setBackgroundColor(QColor(0, 0, 0, 0));
        root->addSubview(container);
        root->sendSubviewToBack(container);
        m_childControllerContainerView = container;
    }
    return m_childControllerContainerView.data();
}

UIView* MMDrawerController::dummyStatusBarView()
{
    UIView* root = view();
    if (!m_dummyStatusBarView) {
        // A full-width strip as tall as kStatusBarHeight at the top of the root. It starts hidden
        // unless the background view is already switched on.
        auto* bar = new UIView(QRectF(0, 0, root->bounds().width(), kStatusBarHeight));
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        bar->setBackgroundColor(statusBarViewBackgroundColor());
        bar->setHidden(!m_showsStatusBarBackgroundView);
        root->addSubview(bar);
        m_dummyStatusBarView = bar;
    }
    return m_dummyStatusBarView.data();
}

QColor MMDrawerController::statusBarViewBackgroundColor()
{
    // The default black is stored on first read, so later reads and the strip agree.
    if (!m_statusBarViewBackgroundColor)
        m_statusBarViewBackgroundColor = QColor(0, 0, 0);
    return *m_statusBarViewBackgroundColor;
}

void MMDrawerController::setStatusBarViewBackgroundColor(const QColor& color)
{
    m_statusBarViewBackgroundColor = color;
    // This also creates the strip if it does not exist yet.
    dummyStatusBarView()->setBackgroundColor(color);
}

void MMDrawerController::setShowsStatusBarBackgroundView(bool shows)
{
    // Systems before 7 draw the status bar over nothing of ours.
    const int major = DeviceInfo::systemVersion().section(QLatin1Char('.'), 0, 0).toInt();
    if (major < 7) {
        m_showsStatusBarBackgroundView = false;
        return;
    }
    // The comparison comes after the version check, so an old system always forces the flag to
    // false.
    if (shows == m_showsStatusBarBackgroundView)
        return;
    m_showsStatusBarBackgroundView = shows;
    UIView* container = childControllerContainerView();
    const QRectF frame = container->frame();
    const double height = view()->bounds().height();
    // Showing the strip pushes the child container down by the strip's height and shortens it by
    // the same amount, so the two do not overlap; hiding it restores the full height.
    if (shows)
        container->setFrame(QRectF(frame.x(), kStatusBarHeight, frame.width(), height - kStatusBarHeight));
    else
        container->setFrame(QRectF(frame.x(), 0, frame.width(), height));
    dummyStatusBarView()->setHidden(!shows);
}

UIView* MMDrawerController::drawerView(DrawerSide side) const
{
    auto drawer = sideDrawerViewControllerForSide(side);
    // viewIfLoaded keeps this from loading a drawer's view just to ask about it, so an unloaded
    // drawer gives null here.
    return drawer ? drawer->viewIfLoaded() : nullptr;
}

// ---- children -------------------------------------------------------------------------------

void MMDrawerController::setCenterViewController(const std::shared_ptr<UIViewController>& center)
{
    setCenterViewController(center, false);
}

void MMDrawerController::setCenterViewController(const std::shared_ptr<UIViewController>& center, bool animated)
{
    // Fetching the child container first ensures that the root view is loaded before the centre
    // container is built inside it.
    UIView* children = childControllerContainerView();
    if (!m_centerContainerView) {
        auto* container = new MMDrawerCenterContainerView(children->bounds());
        container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->setBackgroundColor(QColor(0, 0, 0, 0));
        // The new centre container copies the controller's current open side and interaction mode,
        // because hitTest reads only its own copies.
        container->setOpenSide(m_openSide);
        container->setCenterInteractionMode(m_centerHiddenInteractionMode);
        children->addSubview(container);
        m_centerContainerView = container;
    }

    auto self = this->self();
    if (center == m_center) {
        // The same screen chosen again: it stays where it is.
        children->bringSubviewToFront(m_centerContainerView);
        // The view is re-fetched here, which loads it if needed.
        if (center)
            center->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        updateShadowForCenterView();
        // Animated callers handle the appearance calls themselves in their completion blocks.
        if (!animated && center) {
            center->beginAppearanceTransition(true, false);
            center->endAppearanceTransition();
            center->didMoveToParentViewController(this);
        }
        return;
    }

    if (auto old = m_center) {
        // An animated swap detaches the old centre with no appearance calls; the calling method
        // brackets its disappearance around the animation.
        if (animated) {
            old->removeFromParentViewController();
            if (old->isViewLoaded())
                old->viewIfLoaded()->removeFromSuperview();
        } else {
            old->beginAppearanceTransition(false, false);
            old->removeFromParentViewController();
            if (old->isViewLoaded())
                old->viewIfLoaded()->removeFromSuperview();
            old->endAppearanceTransition();
        }
    }

    m_center = center;
    // The new view is sized to the child container without animation, so that an animation already
    // running cannot make it grow in from its old frame.
    if (center && self) {
        addChildViewController(center);
        UIView* centerView = center->view();
        UIView::performWithoutAnimation([&] { centerView->setFrame(children->bounds()); });
        m_centerContainerView->addSubview(centerView);
    }
    // The centre container stays above the drawer views, so the drawers show only where the centre
    // has slid away.
    children->bringSubviewToFront(m_centerContainerView);
    if (center)
        center->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    updateShadowForCenterView();

    if (!animated && center) {
        center->beginAppearanceTransition(true, false);
        center->endAppearanceTransition();
        center->didMoveToParentViewController(this);
    }
}

void MMDrawerController::setCenterViewControllerWithCloseAnimationCompletion(
    const std::shared_ptr<UIViewController>& center, bool animated, DrawerCompletion completion)
{
    setCenterViewController(center, animated);
    // With a drawer open, the drawer is first put into its fully visible state. The new centre's
    // appearance is then kept open across the close animation and finished in its completion.
    if (m_openSide != DrawerSideNone) {
        updateDrawerVisualState(m_openSide, 1.0);
        beginAppearance(center, true, animated);
        // The QPointer lets the completion skip didMoveToParentViewController if the controller
        // has been destroyed by then.
        QPointer<MMDrawerController> me(this);
        closeDrawerAnimated(animated, [me, center, completion](bool finished) {
            endAppearance(center);
            if (center && me)
                center->didMoveToParentViewController(me.data());
            if (completion)
                completion(finished);
        });
        return;
    }
    if (center) {
        center->beginAppearanceTransition(true, false);
        center->endAppearanceTransition();
        center->didMoveToParentViewController(this);
    }
    // The completion reports false when no drawer had to close.
    if (completion)
        completion(false);
}

void MMDrawerController::setCenterViewControllerWithFullCloseAnimationCompletion(
    const std::shared_ptr<UIViewController>& center, bool animated, DrawerCompletion completion)
{
    // Any case without both an open drawer and animation is handled by the plain swap plus a
    // normal close.
    if (m_openSide == DrawerSideNone || !animated) {
        setCenterViewController(center, animated);
        if (m_openSide != DrawerSideNone) {
            closeDrawerAnimated(animated, std::move(completion));
            return;
        }
        // Animated with nothing open, nothing else would make the new centre appear.
        if (animated && center) {
            center->beginAppearanceTransition(true, false);
            center->endAppearanceTransition();
            center->didMoveToParentViewController(this);
        }
        if (completion)
            completion(false);
        return;
    }

    const DrawerSide side = m_openSide;
    auto drawer = sideDrawerViewControllerForSide(side);
    auto old = m_center;
    UIView* children = childControllerContainerView();
    const double width = children->bounds().width();
    // The centre is pushed off screen on the side of the open drawer. Example: with a left drawer
    // open and width 320, it moves to x = 320; with a right drawer open, it moves to x = -320.
    const double targetX = side == DrawerSideLeft ? width : -width;
    QRectF offScreen = m_centerContainerView->frame();
    // The duration is taken from the distance still to travel, measured before the target is
    // applied to the frame.
    const double duration = animationDurationForAnimationDistance(std::abs(offScreen.x() - targetX));
    offScreen.moveLeft(targetX);
    // The old centre starts disappearing here; the matching end comes once the first animation has
    // finished.
    beginAppearance(old, false, animated);

    QPointer<MMDrawerController> me(this);
    UIView::animateWithDuration(duration, 0, 0, [&] {
        m_centerContainerView->setFrame(offScreen);
        // During the push the drawer widens to the full bounds, so it covers the area the centre
        // leaves.
        if (drawer)
            drawer->view()->setFrame(children->bounds());
    }, [me, side, drawer, old, center, animated, completion](bool) {
        if (!me)
            return;
        // The swap lays the new centre out at the container's bounds. The frame saved here is put
        // back at once, so the slide-in starts from off screen.
        const QRectF remembered = me->m_centerContainerView->frame();
        me->setCenterViewController(center, animated);
        endAppearance(old);
        UIView::performWithoutAnimation([&] { me->m_centerContainerView->setFrame(remembered); });
        me->updateDrawerVisualState(side, 1.0);
        beginAppearance(center, true, animated);
        // The drawer's disappearance and the new centre's appearance run across the slide-in and
        // are both finished in the inner completion.
        beginAppearance(drawer, false, animated);
        const double slideIn = me->animationDurationForAnimationDistance(me->childControllerContainerView()->bounds().width());
        // The slide-in covers the full container width and starts after a 0.1 delay.
        UIView::animateWithDuration(slideIn, 0.1, 0, [&] {
            me->m_centerContainerView->setFrame(me->childControllerContainerView()->bounds());
            me->updateDrawerVisualState(side, 0.0);
        }, [me, side, drawer, center, completion](bool finished) {
            endAppearance(center);
            if (center && me)
                center->didMoveToParentViewController(me.data());
            endAppearance(drawer);
            if (me) {
                me->resetDrawerVisualStateForDrawerSide(side);
                if (drawer)
                    drawer->view()->setFrame(mm_visibleDrawerFrame(drawer.get()));
                me->setOpenSide(DrawerSideNone);
            }
            if (completion)
                completion(finished);
        });
    });
}

void MMDrawerController::setLeftDrawerViewController(const std::shared_ptr<UIViewController>& drawer)
{
    setDrawerViewController(drawer, DrawerSideLeft);
}

void MMDrawerController::setRightDrawerViewController(const std::shared_ptr<UIViewController>& drawer)
{
    setDrawerViewController(drawer, DrawerSideRight);
}

void MMDrawerController::setDrawerViewController(const std::shared_ptr<UIViewController>& drawer, DrawerSide side)
{
    // slot is a reference to the member, so assigning drawer below replaces the stored drawer for
    // that side.
    std::shared_ptr<UIViewController>& slot = side == DrawerSideLeft ? m_leftDrawer : m_rightDrawer;
    if (auto current = slot) {
        // The previous drawer gets a complete, non-animated disappearance before it leaves the
        // hierarchy.
        current->beginAppearanceTransition(false, false);
        if (current->isViewLoaded())
            current->viewIfLoaded()->removeFromSuperview();
        current->endAppearanceTransition();
        current->removeFromParentViewController();
    }
    slot = drawer;
    if (!drawer)
        return;

    // A right drawer keeps a flexible left margin and a left drawer a flexible right margin, so
    // each stays pinned to its own outer edge when the container resizes.
    const UIViewAutoresizing mask = side == DrawerSideRight
        ? (UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight)
        : (UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleHeight);
    UIView* children = childControllerContainerView();
    // This must come before mm_visibleDrawerFrame is used below: that function finds this
    // controller through the drawer's parent, and without a parent it returns an empty rectangle.
    addChildViewController(drawer);
    UIView* drawerView = drawer->view();
    // A drawer set for the side that is already open goes straight under the centre and appears at
    // once; any other drawer waits hidden at the back.
    if (side == m_openSide && m_centerContainerView && m_centerContainerView->superview() == children) {
        children->insertSubviewBelow(drawerView, m_centerContainerView);
        drawer->beginAppearanceTransition(true, false);
        drawer->endAppearanceTransition();
    } else {
        children->addSubview(drawerView);
        children->sendSubviewToBack(drawerView);
        drawerView->setHidden(true);
    }
    drawer->didMoveToParentViewController(this);
    drawerView->setAutoresizingMask(mask);
    UIView::performWithoutAnimation([&] { drawerView->setFrame(mm_visibleDrawerFrame(drawer.get())); });
}

std::shared_ptr<UIViewController> MMDrawerController::childViewControllerForSide(DrawerSide side) const
{
    switch (side) {
    case DrawerSideNone:
        // DrawerSideNone maps to the centre, so the status-bar queries below follow the centre
        // whenever no drawer is open.
        return m_center;
    case DrawerSideLeft:
        return m_leftDrawer;
    case DrawerSideRight:
        return m_rightDrawer;
    default:
        return nullptr;
    }
}

std::shared_ptr<UIViewController> MMDrawerController::sideDrawerViewControllerForSide(DrawerSide side) const
{
    // Unlike childViewControllerForSide, this never returns the centre.
    return side == DrawerSideNone ? nullptr : childViewControllerForSide(side);
}

std::shared_ptr<UIViewController> MMDrawerController::childViewControllerForStatusBarStyle() const
{
    return childViewControllerForSide(m_openSide);
}

std::shared_ptr<UIViewController> MMDrawerController::childViewControllerForStatusBarHidden() const
{
    return childViewControllerForSide(m_openSide);
}

void MMDrawerController::setNeedsStatusBarAppearanceUpdateIfSupported()
{
    // The toolkit draws no status bar of its own, so there is nothing to bring up to date.
}

// ---- state ----------------------------------------------------------------------------------

void MMDrawerController::setOpenSide(DrawerSide side)
{
    // Setting the same side again is ignored, so views are not hidden again and the status bar is
    // not asked twice.
    if (side == m_openSide)
        return;
    m_openSide = side;
    if (m_centerContainerView)
        m_centerContainerView->setOpenSide(side);
    // Closing hides both drawer views, so a drawer left at the back cannot show through a
    // transparent centre.
    if (side == DrawerSideNone) {
        if (UIView* left = drawerView(DrawerSideLeft))
            left->setHidden(true);
        if (UIView* right = drawerView(DrawerSideRight))
            right->setHidden(true);
    }
    setNeedsStatusBarAppearanceUpdateIfSupported();
}

void MMDrawerController::setCenterHiddenInteractionMode(DrawerCenterInteractionMode mode)
{
    // The centre container keeps its own copy of the mode for hitTest, so every change is passed
    // on to it.
    if (mode == m_centerHiddenInteractionMode)
        return;
    m_centerHiddenInteractionMode = mode;
    if (m_centerContainerView)
        m_centerContainerView->setCenterInteractionMode(mode);
}

void MMDrawerController::setShowsShadow(bool shows)
{
    m_showsShadow = shows;
    updateShadowForCenterView();
}

void MMDrawerController::updateShadowForCenterView()
{
    MMDrawerCenterContainerView* center = m_centerContainerView.data();
    if (!center)
        return;
    if (m_showsShadow) {
        center->setClipsToBounds(false);
        center->setShadowRadius(10);
        center->setShadowOpacity(0.8);
        QPainterPath path;
        // The shadow path is the centre's current bounds, so it has to be rebuilt whenever the
        // bounds change, as the rotation and appearance handlers do.
        path.addRect(center->bounds());
        center->setShadowPath(path);
    } else {
        center->setShadowPath(QPainterPath());
        // Without a shadow, the centre clips its content to its bounds.
        center->setClipsToBounds(true);
    }
}

// ---- widths ---------------------------------------------------------------------------------

double MMDrawerController::maximumLeftDrawerWidth() const
{
    // A side with no drawer reports 0 whatever width was set for it.
    return m_leftDrawer ? m_maximumLeftDrawerWidth : 0;
}

double MMDrawerController::maximumRightDrawerWidth() const
{
    return m_rightDrawer ? m_maximumRightDrawerWidth : 0;
}

double MMDrawerController::visibleLeftDrawerWidth() const
{
    if (!m_centerContainerView)
        return 0;
    // The centre's x position is the uncovered width, clamped so that a slide to the left reads as
    // 0.
    return std::max(m_centerContainerView->frame().x(), 0.0);
}

double MMDrawerController::visibleRightDrawerWidth() const
{
    if (!m_centerContainerView || !m_childControllerContainerView)
        return 0;
    const QRectF frame = m_centerContainerView->frame();
    if (frame.x() < 0)
        return m_childControllerContainerView->bounds().width() - frame.right();
    return 0;
}

void MMDrawerController::setMaximumLeftDrawerWidth(double width)
{
    setMaximumLeftDrawerWidth(width, false, nullptr);
}

void MMDrawerController::setMaximumRightDrawerWidth(double width)
{
    setMaximumRightDrawerWidth(width, false, nullptr);
}

void MMDrawerController::setMaximumLeftDrawerWidth(double width, bool animated, DrawerCompletion completion)
{
    setMaximumDrawerWidth(width, DrawerSideLeft, animated, std::move(completion));
}

void MMDrawerController::setMaximumRightDrawerWidth(double width, bool animated, DrawerCompletion completion)
{
    setMaximumDrawerWidth(width, DrawerSideRight, animated, std::move(completion));
}

void MMDrawerController::setMaximumDrawerWidth(double width, DrawerSide side, bool animated, DrawerCompletion completion)
{
    double oldWidth = 0;
    double sign = 1;
    if (side == DrawerSideLeft) {
        // The old width is read through the getter, so with no drawer on that side it counts as 0
        // and the whole new width sets the duration.
        oldWidth = maximumLeftDrawerWidth();
        m_maximumLeftDrawerWidth = width;
    } else if (side == DrawerSideRight) {
        oldWidth = maximumRightDrawerWidth();
        m_maximumRightDrawerWidth = width;
        sign = -1;
    }
    const double distance = std::abs(width - oldWidth);
    const double duration = animationDurationForAnimationDistance(distance);
    auto drawer = sideDrawerViewControllerForSide(side);
    // Only an open side animates: the centre moves to the new width (negated for the right side)
    // while the drawer's frame follows.
    if (side == m_openSide && m_centerContainerView) {
        QRectF frame = m_centerContainerView->frame();
        frame.moveLeft(sign * width);
        UIView::animateWithDuration(animated ? duration : 0, 0, 0, [&] {
            m_centerContainerView->setFrame(frame);
            if (drawer)
                drawer->view()->setFrame(mm_visibleDrawerFrame(drawer.get()));
        }, [completion](bool finished) {
            if (completion)
                completion(finished);
        });
        return;
    }
    if (drawer)
        UIView::performWithoutAnimation([&] { drawer->view()->setFrame(mm_visibleDrawerFrame(drawer.get())); });
    if (completion)
        completion(true);
}

double MMDrawerController::animationDurationForAnimationDistance(double distance) const
{
    // Example: a distance of 280 at a velocity of 840 gives about 0.33, unless
    // kMinimumAnimationDuration is larger.
    return std::max(distance / m_animationVelocity, kMinimumAnimationDuration);
}

// ---- visual state ---------------------------------------------------------------------------

void MMDrawerController::updateDrawerVisualState(DrawerSide side, double percentVisible)
{
    // A custom visual-state block takes precedence; the built-in stretch applies only when there
    // is no such block.
    if (m_drawerVisualState)
        m_drawerVisualState(this, side, percentVisible);
    else if (m_shouldStretchDrawer)
        applyOvershootScaleTransformForDrawerSide(side, percentVisible);
}

void MMDrawerController::applyOvershootScaleTransformForDrawerSide(DrawerSide side, double percentVisible)
{
    // Only a pull beyond full width (values of 1 or more, which the stretched pan produces)
    // changes the drawer; smaller values leave its transform as it is.
    if (percentVisible < 1.0)
        return;
    UIView* view = drawerView(side);
    if (!view)
        return;
    // Scaled about the drawer's centre, then shifted so that its outer edge stays put while
    // its inner edge follows the centre screen.
    QTransform transform;
    transform.scale(percentVisible, 1.0);
    if (side == DrawerSideLeft)
        transform.translate((percentVisible - 1.0) * maximumLeftDrawerWidth() * 0.5, 0);
    else if (side == DrawerSideRight)
        transform.translate((percentVisible - 1.0) * maximumRightDrawerWidth() * -0.5, 0);
    view->setTransform(transform);
}

void MMDrawerController::resetDrawerVisualStateForDrawerSide(DrawerSide side)
{
    UIView* view = drawerView(side);
    if (!view)
        return;
    // This also clears any transform or alpha that a custom visual-state block set.
    view->setTransform(QTransform());
    view->setAlpha(1.0);
}

// ---- opening and closing --------------------------------------------------------------------

void MMDrawerController::prepareToPresentDrawer(DrawerSide side, bool animated)
{
    DrawerSide other = DrawerSideNone;
    if (side == DrawerSideLeft)
        other = DrawerSideRight;
    else if (side == DrawerSideRight)
        other = DrawerSideLeft;
    UIView* children = childControllerContainerView();
    // The opposite drawer is hidden and sent to the back, so only one drawer is ever visible under
    // the centre.
    if (UIView* otherView = drawerView(other)) {
        children->sendSubviewToBack(otherView);
        otherView->setHidden(true);
    }
    auto drawer = sideDrawerViewControllerForSide(side);
    if (!drawer)
        return;
    UIView* view = drawer->view();
    view->setHidden(false);
    resetDrawerVisualStateForDrawerSide(side);
    UIView::performWithoutAnimation([&] { view->setFrame(mm_visibleDrawerFrame(drawer.get())); });
    // The drawer starts from its zero-visibility state and begins appearing. The matching end
    // comes in the open completion, the pan handler or the bounce completion.
    updateDrawerVisualState(side, 0.0);
    drawer->beginAppearanceTransition(true, animated);
}

void MMDrawerController::openDrawerSide(DrawerSide side, bool animated, DrawerCompletion completion)
{
    openDrawerSide(side, animated, m_animationVelocity, 0, std::move(completion));
}

void MMDrawerController::openDrawerSide(DrawerSide side, bool animated, double velocity, UIViewAnimationOptions options,
                                        DrawerCompletion completion)
{
    auto drawer = sideDrawerViewControllerForSide(side);
    // A side without a drawer has nothing to open.
    if (m_animatingDrawer || !drawer || !m_centerContainerView) {
        if (completion)
            completion(false);
        return;
    }
    // Only animated opens set the busy flag, so a non-animated call never blocks the calls that
    // follow.
    m_animatingDrawer = animated;

    UIView* children = childControllerContainerView();
    UIView* view = drawer->view();
    const QRectF uncovered = children->bounds().intersected(view->frame());
    const QRectF centerFrame = m_centerContainerView->frame();
    // The drawer is prepared only when it is not yet revealed, that is, when its visible part lies
    // wholly under the centre. A drawer already partly uncovered by a pan is left as it is.
    if (!children->bounds().intersects(view->frame()) || containsRect(centerFrame, uncovered))
        prepareToPresentDrawer(side, animated);

    QRectF target = centerFrame;
    // Example: a left width of 280 moves the centre to x = 280; a right width of 260 moves it to x
    // = -260.
    target.moveLeft(side == DrawerSideLeft ? maximumLeftDrawerWidth() : -maximumRightDrawerWidth());
    const double distance = std::abs(centerFrame.x() - target.x());
    // A velocity of 0 would never arrive: take the shortest animation instead.
    const double speed = std::abs(velocity);
    const double duration = animated ? std::max(speed > 0 ? distance / speed : 0.0, kMinimumAnimationDuration) : 0.0;

    QPointer<MMDrawerController> me(this);
    UIView::animateWithDuration(duration, 0, options, [&] {
        setNeedsStatusBarAppearanceUpdateIfSupported();
        m_centerContainerView->setFrame(target);
        updateDrawerVisualState(side, 1.0);
    }, [me, side, drawer, completion](bool finished) {
        if (me) {
            // A drawer revealed by a pan has already appeared.
            if (side != me->m_openSide)
                drawer->endAppearanceTransition();
            // The open side is recorded only when the animation finishes, so during the slide
            // m_openSide still holds the old value.
            me->setOpenSide(side);
            me->resetDrawerVisualStateForDrawerSide(side);
            me->m_animatingDrawer = false;
        }
        if (completion)
            completion(finished);
    });
}

void MMDrawerController::closeDrawerAnimated(bool animated, DrawerCompletion completion)
{
    closeDrawerAnimated(animated, m_animationVelocity, 0, std::move(completion));
}

void MMDrawerController::closeDrawerAnimated(bool animated, double velocity, UIViewAnimationOptions options,
                                             DrawerCompletion completion)
{
    if (m_animatingDrawer || !m_centerContainerView) {
        if (completion)
            completion(false);
        return;
    }
    m_animatingDrawer = animated;

    UIView* children = childControllerContainerView();
    // Closing always returns the centre to the full bounds of the child container.
    const QRectF target = children->bounds();
    const QRectF centerFrame = m_centerContainerView->frame();
    const double distance = std::abs(centerFrame.x());
    const double speed = std::abs(velocity);
    const double duration = animated ? std::max(speed > 0 ? distance / speed : 0.0, kMinimumAnimationDuration) : 0.0;

    DrawerSide side = DrawerSideNone;
    double percentVisible = 0;
    // The side is worked out from where the centre sits now, not from m_openSide. Example: at x =
    // -130 with a right width of 260, the right drawer is half visible.
    if (centerFrame.x() > 0) {
        side = DrawerSideLeft;
        percentVisible = std::max(centerFrame.x() / maximumLeftDrawerWidth(), 0.0);
    } else if (centerFrame.x() < 0) {
        side = DrawerSideRight;
        percentVisible = std::max((centerFrame.width() - centerFrame.right()) / maximumRightDrawerWidth(), 0.0);
    }
    auto drawer = sideDrawerViewControllerForSide(side);
    updateDrawerVisualState(side, percentVisible);
    // The drawer starts disappearing before the slide and finishes in the completion, after which
    // both drawers are hidden by setOpenSide.
    beginAppearance(drawer, false, animated);

    QPointer<MMDrawerController> me(this);
    UIView::animateWithDuration(duration, 0, options, [&] {
        setNeedsStatusBarAppearanceUpdateIfSupported();
        m_centerContainerView->setFrame(target);
        updateDrawerVisualState(side, 0.0);
    }, [me, side, drawer, completion](bool finished) {
        endAppearance(drawer);
        if (me) {
            me->setOpenSide(DrawerSideNone);
            me->resetDrawerVisualStateForDrawerSide(side);
            me->m_animatingDrawer = false;
        }
        if (completion)
            completion(finished);
    });
}

void MMDrawerController::toggleDrawerSide(DrawerSide side, bool animated, DrawerCompletion completion)
{
    if (m_openSide == DrawerSideNone) {
        openDrawerSide(side, animated, std::move(completion));
        return;
    }
    // When a different side is open, or DrawerSideNone is asked for while a drawer is open,
    // nothing moves and the completion gets false.
    if (side == m_openSide && (side == DrawerSideLeft || side == DrawerSideRight)) {
        closeDrawerAnimated(animated, std::move(completion));
        return;
    }
    if (completion)
        completion(false);
}

void MMDrawerController::bouncePreviewForDrawerSide(DrawerSide side, DrawerCompletion completion)
{
    bouncePreviewForDrawerSide(side, kDefaultBounceDistance, std::move(completion));
}

void MMDrawerController::bouncePreviewForDrawerSide(DrawerSide side, double distance, DrawerCompletion completion)
{
    auto drawer = sideDrawerViewControllerForSide(side);
    // A bounce is refused while any drawer is open, because the preview starts from the closed
    // position.
    if (!drawer || m_openSide != DrawerSideNone || !m_centerContainerView) {
        if (completion)
            completion(false);
        return;
    }
    prepareToPresentDrawer(side, true);
    // The drawer is shown at full visibility for the whole bounce.
    updateDrawerVisualState(side, 1.0);

    const double sign = side == DrawerSideLeft ? 1.0 : -1.0;
    const double midX = m_centerContainerView->bounds().center().x();
    const double y = m_centerContainerView->center().y();
    QList<QVariant> values;
    for (int t : kBounceKeyframes)
        values.append(QPointF(midX + sign * distance * t / 128.0, y));
    m_centerContainerView->addKeyframeAnimation(UIView::AnimatableProperty::Center, values, kBounceDuration,
                                                [drawer, completion](bool) {
                                                    // This ends the appearance begun by
                                                    // prepareToPresentDrawer, then runs a complete
                                                    // disappearance, because the centre is back over the
                                                    // drawer.
                                                    drawer->endAppearanceTransition();
                                                    drawer->beginAppearanceTransition(false, false);
                                                    drawer->endAppearanceTransition();
                                                    if (completion)
                                                        completion(true);
                                                });
}

// ---- appearance and the platform ------------------------------------------------------------

void MMDrawerController::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // Once loaded, the child container turns black, so any area left uncovered by the centre and
    // the drawers shows black.
    childControllerContainerView()->setBackgroundColor(QColor(0, 0, 0));
    setupGestureRecognizers();
}

void MMDrawerController::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // Only the centre gets the container's appearance calls; the drawers get theirs from the open
    // and close paths.
    beginAppearance(m_center, true, animated);
}

void MMDrawerController::viewDidAppear(bool animated)
{
    VXDBaseViewController::viewDidAppear(animated);
    updateShadowForCenterView();
    endAppearance(m_center);
}

void MMDrawerController::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    beginAppearance(m_center, false, animated);
}

void MMDrawerController::viewDidDisappear(bool animated)
{
    VXDBaseViewController::viewDidDisappear(animated);
    endAppearance(m_center);
}

bool MMDrawerController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const
{
    return true;
}

void MMDrawerController::willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration)
{
    VXDBaseViewController::willRotateToInterfaceOrientation(orientation, duration);
    // A drag in progress would leave the centre where the old layout had it.
    for (const std::shared_ptr<UIGestureRecognizer>& recognizer : {std::static_pointer_cast<UIGestureRecognizer>(m_pan),
                                                                  std::static_pointer_cast<UIGestureRecognizer>(m_tap)}) {
        // Only a recogniser in the Changed state is toggled off and on, and the open side's
        // stretch or custom transform is then cleared.
        if (recognizer && recognizer->state() == UIGestureRecognizerState::Changed) {
            recognizer->setEnabled(false);
            recognizer->setEnabled(true);
            resetDrawerVisualStateForDrawerSide(m_openSide);
        }
    }
    // Rotation calls go on to every child, drawers included.
    for (const auto& child : childViewControllers())
        child->willRotateToInterfaceOrientation(orientation, duration);
}

void MMDrawerController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration)
{
    VXDBaseViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    // The shadow follows the new bounds (the toolkit moves it there at once).
    updateShadowForCenterView();
    for (const auto& child : childViewControllers())
        child->willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void MMDrawerController::didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation)
{
    VXDBaseViewController::didRotateFromInterfaceOrientation(fromOrientation);
    for (const auto& child : childViewControllers())
        child->didRotateFromInterfaceOrientation(fromOrientation);
}

void MMDrawerController::encodeRestorableStateWithCoder(UIStateRestorationCoder& coder) const
{
    VXDBaseViewController::encodeRestorableStateWithCoder(coder);
    if (m_leftDrawer)
        coder.encodeObject(m_leftDrawer, kLeftDrawerKey);
    if (m_rightDrawer)
        coder.encodeObject(m_rightDrawer, kRightDrawerKey);
    if (m_center)
        coder.encodeObject(m_center, kCenterKey);
    // The open side is always written, even when it is DrawerSideNone.
    coder.encodeInteger(m_openSide, kOpenSideKey);
}

void MMDrawerController::decodeRestorableStateWithCoder(const UIStateRestorationCoder& coder)
{
    VXDBaseViewController::decodeRestorableStateWithCoder(coder);
    // The drawers are restored before the centre, and the open side last. openDrawerSide needs the
    // centre container, and it exists only once a centre has been set.
    if (auto left = coder.decodeObjectForKey(kLeftDrawerKey))
        setLeftDrawerViewController(left);
    if (auto right = coder.decodeObjectForKey(kRightDrawerKey))
        setRightDrawerViewController(right);
    if (auto center = coder.decodeObjectForKey(kCenterKey))
        setCenterViewController(center);
    const DrawerSide side = coder.decodeIntegerForKey(kOpenSideKey);
    // The saved side is reopened without animation and with no completion.
    if (side != DrawerSideNone)
        openDrawerSide(side, false, nullptr);
}

// ---- gestures ------------------------------------------------------------------------------

void MMDrawerController::setupGestureRecognizers()
{
    // Both recognisers sit on the root view and have this controller as delegate, so
    // gestureRecognizerShouldReceiveTouch decides which touches they see.
    m_pan = std::make_shared<UIPanGestureRecognizer>(
        [this](UIGestureRecognizer* recognizer) { panGestureCallback(static_cast<UIPanGestureRecognizer*>(recognizer)); },
        this);
    m_pan->setDelegate(this);
    view()->addGestureRecognizer(m_pan);
    m_tap = std::make_shared<UITapGestureRecognizer>(
        [this](UIGestureRecognizer* recognizer) { tapGestureCallback(static_cast<UITapGestureRecognizer*>(recognizer)); },
        this);
    m_tap->setDelegate(this);
    view()->addGestureRecognizer(m_tap);
}

bool MMDrawerController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* gesture, const UITouch& touch)
{
    // The filter is asked first, so views it blocks never start a drawer gesture, whatever the
    // masks allow.
    if (MMDrawerGestureFilter::blocksDrawerGestures(touch.view(), touch.locationInView(touch.view())))
        return false;
    if (isShareViewShowing)
        return false;
    // A touch is accepted only if at least one of its possible modes is in the mask for the
    // current state: the open mask while closed, the close mask while open.
    if (m_openSide == DrawerSideNone)
        return (possibleOpenGestureModesForGestureRecognizer(gesture, touch) & m_openDrawerGestureModeMask) > 0;
    return (possibleCloseGestureModesForGestureRecognizer(gesture, touch) & m_closeDrawerGestureModeMask) > 0;
}

int64_t MMDrawerController::possibleOpenGestureModesForGestureRecognizer(UIGestureRecognizer* gesture,
                                                                         const UITouch& touch) const
{
    const QPointF point = touch.locationInView(m_childControllerContainerView.data());
    int64_t modes = OpenDrawerGestureModeNone;
    // Only the pan can produce the built-in open modes, so a tap can open a drawer only through
    // the custom test.
    if (dynamic_cast<UIPanGestureRecognizer*>(gesture)) {
        if (isPointContainedWithinNavigationRect(point))
            modes |= OpenDrawerGestureModePanningNavigationBar;
        if (isPointContainedWithinCenterViewContentRect(point))
            modes |= OpenDrawerGestureModePanningCenterView;
        // A bezel counts only when that edge has a drawer to reveal.
        if (isPointContainedWithinLeftBezelRect(point) && m_leftDrawer)
            modes |= OpenDrawerGestureModeBezelPanningCenterView;
        if (isPointContainedWithRightBezelRect(point) && m_rightDrawer)
            modes |= OpenDrawerGestureModeBezelPanningCenterView;
    }
    if ((m_openDrawerGestureModeMask & OpenDrawerGestureModeCustom) && m_gestureShouldRecognizeTouch
        && m_gestureShouldRecognizeTouch(const_cast<MMDrawerController*>(this), gesture, touch))
        modes |= OpenDrawerGestureModeCustom;
    return modes;
}

int64_t MMDrawerController::possibleCloseGestureModesForGestureRecognizer(UIGestureRecognizer* gesture,
                                                                          const UITouch& touch) const
{
    const QPointF point = touch.locationInView(m_childControllerContainerView.data());
    int64_t modes = CloseDrawerGestureModeNone;
    // A tap on the bar or on the centre's content can close; a tap over the uncovered drawer
    // matches no built-in mode.
    if (dynamic_cast<UITapGestureRecognizer*>(gesture)) {
        if (isPointContainedWithinNavigationRect(point))
            modes |= CloseDrawerGestureModeTapNavigationBar;
        if (isPointContainedWithinCenterViewContentRect(point))
            modes |= CloseDrawerGestureModeTapCenterView;
    } else if (dynamic_cast<UIPanGestureRecognizer*>(gesture)) {
        const bool onBar = isPointContainedWithinNavigationRect(point);
        const bool onContent = isPointContainedWithinCenterViewContentRect(point);
        if (onBar)
            modes |= CloseDrawerGestureModePanningNavigationBar;
        if (onContent)
            modes |= CloseDrawerGestureModePanningCenterView;
        // The bezel that closes is on the edge where the slid centre now begins: the right bezel
        // for an open left drawer, and the left bezel for an open right drawer.
        if (isPointContainedWithRightBezelRect(point) && m_openSide == DrawerSideLeft)
            modes |= CloseDrawerGestureModeBezelPanningCenterView;
        if (isPointContainedWithinLeftBezelRect(point) && m_openSide == DrawerSideRight)
            modes |= CloseDrawerGestureModeBezelPanningCenterView;
        // A pan on neither the bar nor the centre's content is taken to be over the uncovered
        // drawer.
        if (!onBar && !onContent)
            modes |= CloseDrawerGestureModePanningDrawerView;
    }
    if ((m_closeDrawerGestureModeMask & CloseDrawerGestureModeCustom) && m_gestureShouldRecognizeTouch
        && m_gestureShouldRecognizeTouch(const_cast<MMDrawerController*>(this), gesture, touch))
        modes |= CloseDrawerGestureModeCustom;
    return modes;
}

std::optional<QRectF> MMDrawerController::navigationRect() const
{
    // Only a centre that is itself a navigation controller has a navigation rectangle; any other
    // centre yields none.
    auto* navigation = dynamic_cast<UINavigationController*>(m_center.get());
    UIView* children = m_childControllerContainerView.data();
    if (!navigation || !children)
        return std::nullopt;
    UINavigationBar* bar = navigation->navigationBar();
    if (!bar)
        return std::nullopt;
    // The bar's own area, wherever it sits in the centre screen.
    return bar->convertRectToView(bar->bounds(), children).intersected(children->bounds());
}

bool MMDrawerController::isPointContainedWithinNavigationRect(const QPointF& point) const
{
    const auto rect = navigationRect();
    return rect && containsPoint(*rect, point);
}

bool MMDrawerController::isPointContainedWithinCenterViewContentRect(const QPointF& point) const
{
    if (!m_centerContainerView || !m_childControllerContainerView)
        return false;
    const QRectF content = m_centerContainerView->frame().intersected(m_childControllerContainerView->bounds());
    // The content rectangle leaves out the navigation rectangle, so the centre-view and
    // navigation-bar modes never both match one point.
    return containsPoint(content, point) && !isPointContainedWithinNavigationRect(point);
}

bool MMDrawerController::isPointContainedWithinLeftBezelRect(const QPointF& point) const
{
    if (!m_childControllerContainerView)
        return false;
    const QRectF bounds = m_childControllerContainerView->bounds();
    // A strip kBezelRange wide along the container's left edge; the point must also lie on the
    // centre's content.
    const QRectF bezel(bounds.x(), bounds.y(), kBezelRange, bounds.height());
    return containsPoint(bezel, point) && isPointContainedWithinCenterViewContentRect(point);
}

bool MMDrawerController::isPointContainedWithRightBezelRect(const QPointF& point) const
{
    if (!m_childControllerContainerView)
        return false;
    const QRectF bounds = m_childControllerContainerView->bounds();
    const QRectF bezel(bounds.right() - kBezelRange, bounds.y(), kBezelRange, bounds.height());
    return containsPoint(bezel, point) && isPointContainedWithinCenterViewContentRect(point);
}

void MMDrawerController::panGestureCallback(UIPanGestureRecognizer* pan)
{
    switch (pan->state()) {
    case UIGestureRecognizerState::Began:
        // The pan's starting frame is saved once at Began, and every Changed step adds the full
        // translation to it.
        if (m_centerContainerView)
            m_startingPanRect = m_centerContainerView->frame();
        [[fallthrough]];
    case UIGestureRecognizerState::Changed: {
        if (!m_startingPanRect || !m_centerContainerView)
            return;
        QRectF frame = *m_startingPanRect;
        const QPointF translation = pan->translationInView(m_centerContainerView.data());
        // The new x is clamped or rubber-banded, then rounded out to whole points.
        frame.moveLeft(roundedOriginXForDrawerConstriants(m_startingPanRect->x() + translation.x()));
        frame = integralRect(frame);
        const double x = frame.x();

        DrawerSide side = DrawerSideNone;
        double percentVisible = 0;
        if (x > 0) {
            side = DrawerSideLeft;
            percentVisible = x / maximumLeftDrawerWidth();
        } else if (x < 0) {
            side = DrawerSideRight;
            percentVisible = -x / maximumRightDrawerWidth();
        }
        // Crossing the centre line ends the covered drawer's appearance and shows the other drawer
        // at once. A pan back to 0 sets DrawerSideNone, which hides both drawers.
        if (side != m_openSide) {
            auto covered = sideDrawerViewControllerForSide(m_openSide);
            if (covered) {
                covered->beginAppearanceTransition(false, false);
                covered->endAppearanceTransition();
            }
            prepareToPresentDrawer(side, false);
            endAppearance(sideDrawerViewControllerForSide(side));
            setOpenSide(side);
        }
        updateDrawerVisualState(side, percentVisible);
        // The centre is moved by setting its centre point, which keeps the size it had at Began.
        m_centerContainerView->setCenter(frame.center());
        break;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled: {
        // Clearing the start makes any late Changed call return early.
        m_startingPanRect.reset();
        const QPointF velocity = pan->velocityInView(m_childControllerContainerView.data());
        QPointer<MMDrawerController> me(this);
        // The pan that finished is passed to the completion callback once the settling animation
        // ends.
        finishAnimationForPanGestureWithXVelocity(velocity.x(), [me, pan](bool) {
            if (me)
                me->runGestureCompletion(pan);
        });
        break;
    }
    default:
        break;
    }
}

void MMDrawerController::tapGestureCallback(UITapGestureRecognizer* tap)
{
    // A tap with no drawer open does nothing, and no completion callback runs.
    if (m_openSide == DrawerSideNone)
        return;
    QPointer<MMDrawerController> me(this);
    closeDrawerAnimated(true, [me, tap](bool) {
        if (me)
            me->runGestureCompletion(tap);
    });
}

void MMDrawerController::runGestureCompletion(UIGestureRecognizer* gesture)
{
    if (m_gestureCompletion)
        m_gestureCompletion(this, gesture);
}

double MMDrawerController::roundedOriginXForDrawerConstriants(double originX) const
{
    const double width = m_centerContainerView ? m_centerContainerView->frame().width() : 0;
    // Free for a margin past the drawer's width, then ever more slowly towards twice it.
    auto overshoot = [&](double drawerWidth, double excess) {
        // Example: centre width 320 with a drawer width of 280 gives a margin of 3. An excess of
        // 103 leaves 100 beyond the margin, giving 3 + 3 × 100 / √25000 ≈ 4.9, which rounds to 5.
        // The fraction stays below 1, so the pull never reaches twice the margin.
        const double margin = (width - drawerWidth) * 0.1 * 0.75;
        if (excess < margin)
            return std::optional<double>();
        const double beyond = excess - margin;
        return std::optional<double>(std::round(margin + margin * beyond / std::sqrt(beyond * beyond + 15000)));
    };
    const double right = maximumRightDrawerWidth();
    const double left = maximumLeftDrawerWidth();
    // Without stretching, or with no drawer on that side, the origin is clamped to the drawer's
    // width.
    if (originX < -right) {
        if (m_shouldStretchDrawer && m_rightDrawer) {
            const auto o = overshoot(right, std::abs(originX + right));
            return o ? -right - *o : originX;
        }
        return -right;
    }
    if (originX > left) {
        if (m_shouldStretchDrawer && m_leftDrawer) {
            const auto o = overshoot(left, std::abs(originX - left));
            return o ? left + *o : originX;
        }
        return left;
    }
    return originX;
}

void MMDrawerController::finishAnimationForPanGestureWithXVelocity(double xVelocity, DrawerCompletion completion)
{
    const double currentX = m_centerContainerView ? m_centerContainerView->frame().x() : 0;
    // A flick always settles at least as fast as kMinimumPanAnimationVelocity, however slow the
    // release.
    const double flickVelocity = std::max(std::abs(xVelocity), kMinimumPanAnimationVelocity);
    if (m_openSide == DrawerSideLeft) {
        const double midPoint = maximumLeftDrawerWidth() / 2.0;
        // A fast flick decides the direction. Otherwise position decides: with a width of 280, the
        // drawer closes below x = 140 and opens from there on.
        if (xVelocity > kPanVelocityXAnimationThreshold)
            openDrawerSide(DrawerSideLeft, true, flickVelocity, UIViewAnimationOptionCurveEaseOut, std::move(completion));
        else if (xVelocity < -kPanVelocityXAnimationThreshold)
            closeDrawerAnimated(true, flickVelocity, UIViewAnimationOptionCurveEaseOut, std::move(completion));
        else if (currentX < midPoint)
            closeDrawerAnimated(true, std::move(completion));
        else
            openDrawerSide(DrawerSideLeft, true, std::move(completion));
        return;
    }
    if (m_openSide == DrawerSideRight) {
        const double width = m_childControllerContainerView ? m_childControllerContainerView->bounds().width() : 0;
        const double right = maximumRightDrawerWidth();
        // Example: width 320 and a right width of 260 give a limit of 190. A release with the
        // centre's right edge beyond 190 closes the drawer.
        const double limit = width - right + right * 0.5;
        const double currentMaxX = m_centerContainerView ? m_centerContainerView->frame().right() : 0;
        if (xVelocity > kPanVelocityXAnimationThreshold)
            closeDrawerAnimated(true, flickVelocity, UIViewAnimationOptionCurveEaseOut, std::move(completion));
        else if (xVelocity < -kPanVelocityXAnimationThreshold)
            openDrawerSide(DrawerSideRight, true, flickVelocity, UIViewAnimationOptionCurveEaseOut, std::move(completion));
        else if (currentMaxX > limit)
            closeDrawerAnimated(true, std::move(completion));
        else
            openDrawerSide(DrawerSideRight, true, std::move(completion));
        return;
    }
    // A pan that ends with no drawer open reports false and starts no animation.
    if (completion)
        completion(false);
}

// ---- the extension of every screen ----------------------------------------------------------

std::shared_ptr<MMDrawerController> mm_drawerController(const UIViewController* controller)
{
    if (!controller)
        return nullptr;
    // The search starts at the parent, so a drawer controller passed in is not found as its own
    // drawer controller.
    for (auto parent = controller->parentViewController(); parent; parent = parent->parentViewController())
        if (auto drawer = std::dynamic_pointer_cast<MMDrawerController>(parent))
            return drawer;
    return nullptr;
}

QRectF mm_visibleDrawerFrame(const UIViewController* controller)
{
    auto drawer = mm_drawerController(controller);
    if (!drawer)
        return QRectF();
    const QRectF bounds = drawer->view()->bounds();
    const UIViewController* navigation = controller->navigationController();
    auto is = [&](const std::shared_ptr<UIViewController>& side) {
        // The controller matches a drawer slot either directly or through its navigation
        // controller, so a screen inside a drawer's navigation stack gets the drawer's frame.
        return side && (side.get() == controller || side.get() == navigation);
    };
    if (is(drawer->leftDrawerViewController()))
        return QRectF(bounds.x(), bounds.y(), drawer->maximumLeftDrawerWidth(), bounds.height());
    if (is(drawer->rightDrawerViewController()))
        return QRectF(bounds.width() - drawer->maximumRightDrawerWidth(), bounds.y(), drawer->maximumRightDrawerWidth(),
                      bounds.height());
    // The centre and any unrelated screen get an empty rectangle.
    return QRectF();
}
