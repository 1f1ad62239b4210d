#pragma once
// One stretch of a chart line between two points: drawn straight, or as a smooth curve
// whose tangents follow the neighbouring points, with round caps, and with fills above and
// below the stretch. Points are in the view's own coordinates. The line graph makes one per
// stretch and per line and owns it through the line's content layer; main thread.

#include "platform/ui/UIView.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class PDQBLineSegmentView : public platform::UIView {
    Q_OBJECT

public:
    explicit PDQBLineSegmentView(const QRectF& frame = QRectF());

    QPointF startPoint() const { return m_startPoint; }
    void setStartPoint(const QPointF& point);
    QPointF endPoint() const { return m_endPoint; }
    void setEndPoint(const QPointF& point);
    // The neighbours that shape the curved form; unused by the straight form.
    QPointF previousPoint() const { return m_previousPoint; }
    void setPreviousPoint(const QPointF& point);
    QPointF nextPoint() const { return m_nextPoint; }
    void setNextPoint(const QPointF& point);
    bool bezierCurveIsEnabled() const { return m_bezierCurveIsEnabled; }
    void setBezierCurveIsEnabled(bool on);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Applies over the stroke colour's own alpha.
    double lineAlpha() const { return m_lineAlpha; }
    void setLineAlpha(double alpha);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    QColor topColor() const { return m_topColor; }
    void setTopColor(const QColor& color);
    double topAlpha() const { return m_topAlpha; }
    void setTopAlpha(double alpha);
    QColor bottomColor() const { return m_bottomColor; }
    void setBottomColor(const QColor& color);
    double bottomAlpha() const { return m_bottomAlpha; }
    void setBottomAlpha(double alpha);

    // The stretch as drawn (tests, and the fills).
    QPainterPath strokePath() const;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPointF m_startPoint;
    QPointF m_endPoint;
    QPointF m_previousPoint;
    QPointF m_nextPoint;
    bool m_bezierCurveIsEnabled = false;
    QColor m_color = QColor(255, 255, 255);
    double m_lineAlpha = 1.0;
    double m_lineWidth = 1.0;
    QColor m_topColor = QColor(0, 0, 0, 0);
    double m_topAlpha = 1.0;
    QColor m_bottomColor = QColor(0, 0, 0, 0);
    double m_bottomAlpha = 1.0;
};
