/*
 * Draws the graph dot. With no rings it fills the bounds with the point colour; otherwise it draws
 * each ring, in list order, as a centred disc whose colour alpha is scaled by the ring's alpha.
 * Both setters store the value and request a redraw.
 */
#include "screens/ZRCCircle.h"

#include "platform/ui/UIColor.h"

#include <QPainter>

#include <algorithm>

ZRCCircle::ZRCCircle(const QRectF& frame) : UIView(frame)
{
    setBackgroundColor(platform::UIColor::clearColor());
}

void ZRCCircle::setPointcolor(const QColor& color)
{
    m_Pointcolor = color;
    setNeedsDisplay();
}

void ZRCCircle::setConcentCircles(const QList<ConcentricCircles>& circles)
{
    m_concentCircles = circles;
    setNeedsDisplay();
}

void ZRCCircle::drawRect(QPainter& painter, const QRectF&)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    if (!m_concentCircles.isEmpty()) {
        // Centred on the width, as a square dot is.
        const double width = bounds().width();
        for (const ConcentricCircles& ring : m_concentCircles) {
            const double r = ring.radius();
            // The ring's alpha applies over the colour's own.
            QColor fill = ring.color();
            // Example: a colour at alpha 0.8 with ring alpha 0.5 fills at 0.4. A ring alpha
            // outside 0..1 is clamped first, so it never raises the colour's alpha.
            fill.setAlphaF(float(fill.alphaF() * std::clamp(ring.alpha(), 0.0, 1.0)));
            painter.setBrush(fill);
            // The radius is the disc's full width and height. In a 30-point-wide dot, radius 10
            // draws in (10, 10, 10, 10); the bounds' width sets both offsets.
            painter.drawEllipse(QRectF((width - r) / 2, (width - r) / 2, r, r));
        }
        return;
    }
    painter.setBrush(m_Pointcolor);
    painter.drawEllipse(QRectF(QPointF(0, 0), bounds().size()));
}
