/*
 * Draws a painter path as a view: it fills the path first, then strokes it with a pen built from
 * the width, cap, join and dash settings. Every setter stores its value and schedules a repaint.
 * strokeEnd draws only a leading fraction of the path's length, approximated by a polyline. The
 * view ignores touches.
 */
#include "platform/ui/UIShapeView.h"

#include <QPainter>

namespace platform {

UIShapeView::UIShapeView(const QRectF& frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

void UIShapeView::setPath(const QPainterPath& path)
{
    m_path = path;
    update();
}

void UIShapeView::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

void UIShapeView::setStrokeColor(const QColor& color)
{
    m_stroke = color;
    update();
}

void UIShapeView::setLineWidth(double width)
{
    // Negative widths are stored as 0, and a width of 0 means no stroke is drawn.
    m_lineWidth = std::max(0.0, width);
    update();
}

void UIShapeView::setLineCap(Qt::PenCapStyle cap)
{
    m_cap = cap;
    update();
}

void UIShapeView::setLineJoin(Qt::PenJoinStyle join)
{
    m_join = join;
    update();
}

void UIShapeView::setLineDashPattern(const QList<double>& pattern)
{
    m_dashes = pattern;
    update();
}

void UIShapeView::setStrokeEnd(double end)
{
    m_strokeEnd = std::clamp(end, 0.0, 1.0);
    update();
}

QPen UIShapeView::pen() const
{
    // An invalid stroke colour becomes transparent rather than Qt's default.
    QPen pen(m_stroke.isValid() ? m_stroke : QColor(0, 0, 0, 0), m_lineWidth, Qt::SolidLine, m_cap, m_join);
    if (!m_dashes.isEmpty() && m_lineWidth > 0) {
        // Qt measures dashes in line widths; the platform in points.
        QList<qreal> pattern;
        for (double d : m_dashes)
            pattern << std::max(0.0, d) / m_lineWidth;
        // For example, the single-entry pattern {4} becomes {4, 4}, which is one dash and one
        // equal gap.
        if (pattern.size() % 2) {
            const QList<qreal> once = pattern; // an odd pattern repeats to make dash-gap pairs
            pattern += once;
        }
        pen.setDashPattern(pattern);
    }
    return pen;
}

QPainterPath UIShapeView::partialPath(const QPainterPath& path, double fraction)
{
    if (fraction >= 1)
        return path;
    QPainterPath part;
    if (fraction <= 0 || path.isEmpty())
        return part;
    const double length = path.length();
    // The partial path uses at least 8 segments, or about one segment per 2 points of drawn
    // length. A path 100 long drawn to 0.5 gets 25 segments.
    const int steps = std::max(8, int(std::ceil(length * fraction / 2)));
    // This converts the drawn length into the path's percent parameter, where curves make length
    // and percent differ.
    const double end = path.percentAtLength(length * fraction);
    part.moveTo(path.pointAtPercent(0));
    for (int i = 1; i <= steps; ++i)
        part.lineTo(path.pointAtPercent(end * i / steps));
    return part;
}

void UIShapeView::drawRect(QPainter& painter, const QRectF&)
{
    if (m_path.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The fill is painted before the stroke so the outline lies on top of it. A fully transparent
    // fill is skipped.
    if (m_fill.isValid() && m_fill.alpha() > 0)
        painter.fillPath(m_path, m_fill);
    if (m_stroke.isValid() && m_stroke.alpha() > 0 && m_lineWidth > 0 && m_strokeEnd > 0) {
        painter.setPen(pen());
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(partialPath(m_path, m_strokeEnd));
    }
    painter.restore();
}

} // namespace platform
