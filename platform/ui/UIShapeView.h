#pragma once
// A shape layer as a view: a path in the view's own coordinates, filled and stroked with the
// platform's defaults (black fill, no stroke, 1 point lines, butt caps, miter joins), an
// optional dash pattern in points, and a stroke end (0 to 1) that draws only the first part
// of the path. It takes no touches.

#include "platform/ui/UIView.h"

#include <QPainterPath>

namespace platform {

class UIShapeView : public UIView {
    Q_OBJECT

public:
    explicit UIShapeView(const QRectF& frame = QRectF());

    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath& path);
    // An invalid or transparent colour draws nothing.
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor& color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    Qt::PenCapStyle lineCap() const { return m_cap; }
    void setLineCap(Qt::PenCapStyle cap);
    Qt::PenJoinStyle lineJoin() const { return m_join; }
    void setLineJoin(Qt::PenJoinStyle join);
    // Lengths of dashes and gaps, in points; empty: a solid line.
    QList<double> lineDashPattern() const { return m_dashes; }
    void setLineDashPattern(const QList<double>& pattern);
    double strokeEnd() const { return m_strokeEnd; }
    void setStrokeEnd(double end);

    // The pen these settings stroke with.
    QPen pen() const;
    // The first `fraction` of a path, by length.
    static QPainterPath partialPath(const QPainterPath& path, double fraction);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPainterPath m_path;
    QColor m_fill = QColor(0, 0, 0);
    QColor m_stroke;
    double m_lineWidth = 1;
    Qt::PenCapStyle m_cap = Qt::FlatCap;
    Qt::PenJoinStyle m_join = Qt::MiterJoin;
    QList<double> m_dashes;
    double m_strokeEnd = 1;
};

} // namespace platform
