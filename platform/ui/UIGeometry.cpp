/*
 * Places a content rectangle inside bounds for each UIViewContentMode, scaling only for the fill
 * and aspect modes.
 */
#include "platform/ui/UIGeometry.h"

#include <algorithm>

namespace platform {

QRectF UIContentRect(UIViewContentMode mode, const QSizeF& content, const QRectF& bounds)
{
    // An empty size means width or height is not positive, and returning early avoids dividing by
    // zero below.
    if (content.isEmpty())
        return bounds;
    const double w = content.width();
    const double h = content.height();
    switch (mode) {
    case UIViewContentMode::ScaleToFill:
    case UIViewContentMode::Redraw:
        return bounds;
    case UIViewContentMode::ScaleAspectFit:
    case UIViewContentMode::ScaleAspectFill: {
        const double sx = bounds.width() / w;
        const double sy = bounds.height() / h;
        // For 200x100 content in 100x100 bounds at the origin, sx is 0.5 and sy is 1. Fit takes
        // 0.5, giving 100x50 at y 25. Fill takes 1, giving 200x100 at x -50.
        const double s = mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        QSizeF size(w * s, h * s);
        return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(), size.height());
    }
    case UIViewContentMode::Center:
        // The unscaled modes keep the content size, so the result can overflow the bounds.
        return QRectF(bounds.center().x() - w / 2, bounds.center().y() - h / 2, w, h);
    case UIViewContentMode::Top:
        return QRectF(bounds.center().x() - w / 2, bounds.top(), w, h);
    case UIViewContentMode::Bottom:
        return QRectF(bounds.center().x() - w / 2, bounds.bottom() - h, w, h);
    case UIViewContentMode::Left:
        return QRectF(bounds.left(), bounds.center().y() - h / 2, w, h);
    case UIViewContentMode::Right:
        return QRectF(bounds.right() - w, bounds.center().y() - h / 2, w, h);
    case UIViewContentMode::TopLeft:
        return QRectF(bounds.left(), bounds.top(), w, h);
    case UIViewContentMode::TopRight:
        return QRectF(bounds.right() - w, bounds.top(), w, h);
    case UIViewContentMode::BottomLeft:
        return QRectF(bounds.left(), bounds.bottom() - h, w, h);
    case UIViewContentMode::BottomRight:
        return QRectF(bounds.right() - w, bounds.bottom() - h, w, h);
    }
    return bounds;
}

} // namespace platform
