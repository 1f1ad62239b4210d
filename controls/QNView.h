#pragma once
// QNView: a view whose background is a gradient (redrawn at every layout while colours are
// set), and the dashed-line drawing helper. Main thread; owned by its superview.

#include "platform/ui/UIGradientView.h"
#include "platform/ui/UIShapeView.h"
#include "platform/ui/UIView.h"

#include <QPointer>

class QNView : public platform::UIView {
    Q_OBJECT

public:
    explicit QNView(const QRectF& frame = QRectF());

    // No colours (an empty list) and no locations; a left-to-right gradient.
    void initParameters();

    QList<QColor> gradientColors() const { return m_gradientColors; }
    // An empty list clears the colours; otherwise they are kept and the background turns clear.
    void setGradientColors(const QList<QColor>& colors);
    // Empty: evenly spread.
    QList<double> gradientLocations() const { return m_gradientLocations; }
    void setGradientLocations(const QList<double>& locations) { m_gradientLocations = locations; }
    // (0, 0) in a new view; initParameters makes them (0, 0.5) and (1, 0.5).
    QPointF gradientStartPoint() const { return m_gradientStartPoint; }
    void setGradientStartPoint(const QPointF& point) { m_gradientStartPoint = point; }
    QPointF gradientEndPoint() const { return m_gradientEndPoint; }
    void setGradientEndPoint(const QPointF& point) { m_gradientEndPoint = point; }

    // The gradient behind the subviews, or null.
    platform::UIGradientView* gradientLayer() const { return m_gradientLayer.data(); }
    // Spreads the gradient over the bounds, behind every subview (only with colours set).
    void drawGradientColor();
    void layoutSubviews() override;

    // A dashed line as thick as the view is tall, across the view, on top of it.
    static platform::UIShapeView* drawDashLine(platform::UIView* lineView, int32_t lineLength, int32_t lineSpacing,
                                               const QColor& lineColor);

private:
    QPointer<platform::UIGradientView> m_gradientLayer;
    QList<QColor> m_gradientColors;
    QList<double> m_gradientLocations;
    QPointF m_gradientStartPoint;
    QPointF m_gradientEndPoint;
};
