#pragma once
// A gradient layer as a view: a linear gradient of colours at locations (0 to 1, evenly spread
// when none are given) from a start to an end point in the unit square of its bounds (0, 0
// top left, 1, 1 bottom right), not extended past the end points' colours. It takes no
// touches.

#include "platform/ui/UIView.h"

namespace platform {

class UIGradientView : public UIView {
    Q_OBJECT

public:
    explicit UIGradientView(const QRectF& frame = QRectF());

    QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor>& colors);
    QList<double> locations() const { return m_locations; }
    void setLocations(const QList<double>& locations);
    // The platform's defaults: (0.5, 0) to (0.5, 1), top to bottom.
    QPointF startPoint() const { return m_start; }
    void setStartPoint(const QPointF& point);
    QPointF endPoint() const { return m_end; }
    void setEndPoint(const QPointF& point);

    // The gradient as a brush over a rectangle (for drawing it elsewhere).
    static QBrush brush(const QList<QColor>& colors, const QList<double>& locations, const QPointF& start,
                        const QPointF& end, const QRectF& rect);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QList<QColor> m_colors;
    QList<double> m_locations;
    QPointF m_start = QPointF(0.5, 0);
    QPointF m_end = QPointF(0.5, 1);
};

} // namespace platform
