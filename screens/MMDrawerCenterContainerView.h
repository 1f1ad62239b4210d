#pragma once
// The view that carries the drawer container's centre screen and slides sideways to reveal a
// drawer. While a drawer is open it decides which touches the centre still gets (its
// interaction mode); the others fall through to the views behind it and to the container's
// own recognisers, whose tap closes the drawer. Owned by the container's child container
// view; main thread.

#include "platform/ui/UIView.h"

#include <cstdint>

namespace platform {
class UINavigationBar;
}

// The side of a drawer: 0 none, 1 left, 2 right.
using DrawerSide = int64_t;
enum : int64_t {
    DrawerSideNone = 0,
    DrawerSideLeft = 1,
    DrawerSideRight = 2,
};

// What the centre screen receives while a drawer is open.
using DrawerCenterInteractionMode = int64_t;
enum : int64_t {
    DrawerCenterInteractionModeNone = 0,              // no touch
    DrawerCenterInteractionModeFull = 1,              // every touch
    DrawerCenterInteractionModeNavigationBarOnly = 2, // touches inside its navigation bar
};

class MMDrawerCenterContainerView : public platform::UIView {
    Q_OBJECT

public:
    explicit MMDrawerCenterContainerView(const QRectF& frame = QRectF());

    // Kept in step with the container's own values.
    DrawerCenterInteractionMode centerInteractionMode() const { return m_centerInteractionMode; }
    void setCenterInteractionMode(DrawerCenterInteractionMode mode) { m_centerInteractionMode = mode; }
    DrawerSide openSide() const { return m_openSide; }
    void setOpenSide(DrawerSide side) { m_openSide = side; }

    platform::UIView* hitTest(const QPointF& point) override;

    // The first navigation bar in a depth-first walk of the view's subviews, in order; null
    // when there is none.
    static platform::UINavigationBar* navigationBarContainedWithinSubviewsOfView(platform::UIView* view);

private:
    DrawerCenterInteractionMode m_centerInteractionMode = DrawerCenterInteractionModeNone;
    DrawerSide m_openSide = DrawerSideNone;
};
