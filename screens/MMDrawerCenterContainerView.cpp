/*
 * Carries the centre screen inside the drawer container and filters which touches reach it while a
 * drawer is open. hitTest first runs the normal search, then keeps or drops the result according
 * to the open side and the interaction mode that the controller keeps in step with its own values.
 */
#include "screens/MMDrawerCenterContainerView.h"

#include "platform/ui/UINavigationBar.h"

using namespace platform;

namespace {
// The platform's containment: the far edges are outside.
bool containsPoint(const QRectF& rect, const QPointF& p)
{
    // Half-open test: a point exactly on the right or bottom edge is outside.
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}
} // namespace

MMDrawerCenterContainerView::MMDrawerCenterContainerView(const QRectF& frame) : UIView(frame) {}

UIView* MMDrawerCenterContainerView::hitTest(const QPointF& point)
{
    UIView* hit = UIView::hitTest(point);
    // With no drawer open, every touch passes as normal.
    if (!hit || m_openSide == DrawerSideNone)
        return hit;
    switch (m_centerInteractionMode) {
    case DrawerCenterInteractionModeFull:
        return hit;
    case DrawerCenterInteractionModeNavigationBarOnly: {
        // The bar's own area, wherever it sits in the centre screen.
        UINavigationBar* bar = navigationBarContainedWithinSubviewsOfView(this);
        // The bar's frame is converted into this view's coordinates so that it can be compared
        // with the point, which is in those coordinates.
        const QRectF barFrame = bar ? bar->convertRectToView(bar->bounds(), this) : QRectF();
        return bar && containsPoint(barFrame, point) ? hit : nullptr;
    }
    default:
        // Covers DrawerCenterInteractionModeNone and any unknown value: the touch falls through to
        // the views behind.
        return nullptr;
    }
}

UINavigationBar* MMDrawerCenterContainerView::navigationBarContainedWithinSubviewsOfView(UIView* view)
{
    if (!view)
        return nullptr;
    for (UIView* subview : view->subviews()) {
        if (auto* bar = qobject_cast<UINavigationBar*>(subview))
            return bar;
        // The search goes depth first, so a bar nested in an earlier subview wins over one in a
        // later sibling.
        if (UINavigationBar* bar = navigationBarContainedWithinSubviewsOfView(subview))
            return bar;
    }
    return nullptr;
}
