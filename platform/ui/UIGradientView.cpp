/*
 * Draws a linear gradient that fills the view's bounds. The setters store colours, stops and
 * unit-square end points and request a redraw. drawRect passes them to the static brush builder,
 * which other drawing code can also call with its own rectangle.
 */
#include "platform/ui/UIGradientView.h"

#include <QLinearGradient>
#include <QPainter>

namespace platform {

UIGradientView::UIGradientView(const QRectF& frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

void UIGradientView::setColors(const QList<QColor>& colors)
{
    m_colors = colors;
    update();
}

void UIGradientView::setLocations(const QList<double>& locations)
{
    m_locations = locations;
    update();
}

void UIGradientView::setStartPoint(const QPointF& point)
{
    m_start = point;
    update();
}

void UIGradientView::setEndPoint(const QPointF& point)
{
    m_end = point;
    update();
}

QBrush UIGradientView::brush(const QList<QColor>& colors, const QList<double>& locations, const QPointF& start,
                             const QPointF& end, const QRectF& rect)
{
    if (colors.isEmpty())
        return QBrush();
    // With one colour, or with end points that coincide, the gradient has no direction to spread
    // along, so the last colour fills the rectangle.
    if (colors.size() == 1 || start == end)
        return QBrush(colors.last());
    // Maps a unit-square point into rect: (0.5, 1) in a 200 by 100 rect at (10, 20) gives (110,
    // 120).
    auto at = [&](const QPointF& unit) {
        return QPointF(rect.left() + unit.x() * rect.width(), rect.top() + unit.y() * rect.height());
    };
    QLinearGradient gradient(at(start), at(end));
    gradient.setSpread(QGradient::PadSpread);
    // Stops beyond the colours (or colours beyond the stops) are left out, as the platform does.
    const bool even = locations.isEmpty();
    const qsizetype n = even ? colors.size() : std::min(colors.size(), locations.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Even spreading puts stop i at i/(count-1), so three colours land at 0, 0.5 and 1. Given
        // locations are clamped into 0..1 instead.
        const double t = even ? double(i) / double(colors.size() - 1) : std::clamp(locations[i], 0.0, 1.0);
        gradient.setColorAt(t, colors[i]);
    }
    return QBrush(gradient);
}

void UIGradientView::drawRect(QPainter& painter, const QRectF&)
{
    if (m_colors.isEmpty())
        return;
    painter.fillRect(bounds(), brush(m_colors, m_locations, m_start, m_end, bounds()));
}

} // namespace platform
