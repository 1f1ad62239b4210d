/*
 * Draws one stretch of a chart line between a start and an end point, either straight or as a
 * cubic whose control points come from the neighbouring points, with optional fills from the
 * stretch up to the view's top edge and down to its bottom edge. Every setter stores its value and
 * asks for a redraw, so properties can be set in any order. strokePath builds the geometry, and
 * drawRect reuses it for both fills and the stroke. Each part's opacity is its colour's own alpha
 * times a separate alpha value clamped to 0..1.
 */
#include "screens/PDQBLineSegmentView.h"

#include "platform/ui/UIColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor faded(const QColor& color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(c.alphaF() * std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Rejects NaN and infinite coordinates; a default-constructed QPointF is (0,0) and so counts as
// finite.
bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

PDQBLineSegmentView::PDQBLineSegmentView(const QRectF& frame) : UIView(frame)
{
    setBackgroundColor(platform::UIColor::clearColor());
}

// Each setter only stores and schedules a redraw; the path is rebuilt at draw time from whatever
// values are current then.
void PDQBLineSegmentView::setStartPoint(const QPointF& point) { m_startPoint = point; setNeedsDisplay(); }
void PDQBLineSegmentView::setEndPoint(const QPointF& point) { m_endPoint = point; setNeedsDisplay(); }
void PDQBLineSegmentView::setPreviousPoint(const QPointF& point) { m_previousPoint = point; setNeedsDisplay(); }
void PDQBLineSegmentView::setNextPoint(const QPointF& point) { m_nextPoint = point; setNeedsDisplay(); }
void PDQBLineSegmentView::setBezierCurveIsEnabled(bool on) { m_bezierCurveIsEnabled = on; setNeedsDisplay(); }
void PDQBLineSegmentView::setColor(const QColor& color) { m_color = color; setNeedsDisplay(); }
void PDQBLineSegmentView::setLineAlpha(double alpha) { m_lineAlpha = alpha; setNeedsDisplay(); }
void PDQBLineSegmentView::setLineWidth(double width) { m_lineWidth = width; setNeedsDisplay(); }
void PDQBLineSegmentView::setTopColor(const QColor& color) { m_topColor = color; setNeedsDisplay(); }
void PDQBLineSegmentView::setTopAlpha(double alpha) { m_topAlpha = alpha; setNeedsDisplay(); }
void PDQBLineSegmentView::setBottomColor(const QColor& color) { m_bottomColor = color; setNeedsDisplay(); }
void PDQBLineSegmentView::setBottomAlpha(double alpha) { m_bottomAlpha = alpha; setNeedsDisplay(); }

QPainterPath PDQBLineSegmentView::strokePath() const
{
    QPainterPath path;
    // An empty path makes drawRect return before drawing anything, fills included.
    if (!finite(m_startPoint) || !finite(m_endPoint))
        return path;
    path.moveTo(m_startPoint);
    if (!m_bezierCurveIsEnabled) {
        path.lineTo(m_endPoint);
        return path;
    }
    // Catmull-Rom through the four points, as a cubic: the tangent at each end runs parallel
    // to the chord between that end's neighbours, so neighbouring stretches join smoothly.
    const QPointF previous = finite(m_previousPoint) ? m_previousPoint : m_startPoint;
    const QPointF next = finite(m_nextPoint) ? m_nextPoint : m_endPoint;
    // A missing neighbour falls back to the end itself, which turns that tangent into the
    // start-to-end chord; e.g. start (0,0), end (60,30), previous (-60,0) gives c1 = (0,0) +
    // (120,30)/6 = (20,5).
    const QPointF c1 = m_startPoint + (m_endPoint - previous) / 6.0;
    // Mirrors c1 from the other end; e.g. next (120,60), start (0,0), end (60,30) gives c2 =
    // (60,30) - (120,60)/6 = (40,20).
    const QPointF c2 = m_endPoint - (next - m_startPoint) / 6.0;
    path.cubicTo(c1, c2, m_endPoint);
    return path;
}

void PDQBLineSegmentView::drawRect(QPainter& painter, const QRectF&)
{
    const QPainterPath line = strokePath();
    // Empty only when strokePath gave up on a non-finite end point.
    if (line.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Built from the bounds size at the origin, so the fills reach local y = 0 and y = height
    // whatever the bounds origin is.
    const QRectF area(QPointF(0, 0), bounds().size());

    // The fills close the stretch against the top and the bottom edge of the view.
    const QColor top = faded(m_topColor, m_topAlpha);
    // Both fill colours default to fully transparent, so the fills are skipped until a visible
    // colour is set.
    if (top.alpha() > 0) {
        // Closes a copy of the stretch with vertical sides: start (0,50), end (100,80) gives
        // (0,50) → (100,80) → (100,0) → (0,0) → back to (0,50).
        QPainterPath above = line;
        above.lineTo(m_endPoint.x(), area.top());
        above.lineTo(m_startPoint.x(), area.top());
        above.closeSubpath();
        painter.fillPath(above, top);
    }
    const QColor bottom = faded(m_bottomColor, m_bottomAlpha);
    if (bottom.alpha() > 0) {
        // Same shape against the bottom edge; with a height of 200 the closing corners are
        // (100,200) and (0,200).
        QPainterPath below = line;
        below.lineTo(m_endPoint.x(), area.bottom());
        below.lineTo(m_startPoint.x(), area.bottom());
        below.closeSubpath();
        painter.fillPath(below, bottom);
    }

    const QColor stroke = faded(m_color, m_lineAlpha);
    // A QPen of width 0 would be drawn as a one-pixel cosmetic line, so widths of zero or less
    // skip the stroke entirely.
    if (stroke.alpha() == 0 || m_lineWidth <= 0)
        return;
    QPen pen(stroke, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without clearing the brush, drawPath would also fill the open curve with any brush left on
    // the painter.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
}
