#pragma once
// The dot of the line graph: a filled circle, or (when it carries rings) a stack of
// concentric translucent discs, the ring dot that the graph's touch read-out lights up.
// Owned by the line's content layer of PDQBLineGraphView; main thread.

#include "platform/ui/UIView.h"

#include <QColor>
#include <QList>

// One ring of a ring dot: a disc of `radius` points across (the ring's diameter), centred in
// the dot, filled in `color` at `alpha`.
class ConcentricCircles {
public:
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }

private:
    double m_radius = 0;
    double m_alpha = 0;
    QColor m_color;
};

class ZRCCircle : public platform::UIView {
    Q_OBJECT

public:
    // A clear background and no rings.
    explicit ZRCCircle(const QRectF& frame = QRectF());

    QColor Pointcolor() const { return m_Pointcolor; }
    void setPointcolor(const QColor& color);
    // With at least one ring, the rings are drawn (in list order) instead of the filled dot.
    QList<ConcentricCircles> concentCircles() const { return m_concentCircles; }
    void setConcentCircles(const QList<ConcentricCircles>& circles);
    bool shouldDisplayConstantly() const { return m_shouldDisplayConstantly; }
    void setShouldDisplayConstantly(bool on) { m_shouldDisplayConstantly = on; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QColor m_Pointcolor;
    QList<ConcentricCircles> m_concentCircles;
    bool m_shouldDisplayConstantly = false;
};
