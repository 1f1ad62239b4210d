#include "controls/QNView.h"

#include "platform/ui/UIColor.h"

using namespace platform;

QNView::QNView(const QRectF& frame) : UIView(frame) {}

void QNView::initParameters()
{
    m_gradientColors.clear();
    m_gradientLocations.clear();
    m_gradientStartPoint = QPointF(0, 0.5);
    m_gradientEndPoint = QPointF(1, 0.5);
}

void QNView::setGradientColors(const QList<QColor>& colors)
{
    if (colors.isEmpty()) {
        m_gradientColors.clear();
        return;
    }
    m_gradientColors = colors;
    setBackgroundColor(UIColor::clearColor());
}

void QNView::layoutSubviews()
{
    UIView::layoutSubviews();
    if (!m_gradientColors.isEmpty())
        drawGradientColor();
}

void QNView::drawGradientColor()
{
    if (m_gradientColors.isEmpty())
        return;
    // One gradient view behind the subviews, refreshed in place: adding a view during layout
    // would ask for another layout, and so on without end.
    UIGradientView* gradient = m_gradientLayer;
    if (!gradient || gradient->superview() != this) {
        gradient = new UIGradientView(bounds());
        insertSubview(gradient, 0);
        m_gradientLayer = gradient;
    } else if (subviews().value(0) != gradient) {
        sendSubviewToBack(gradient);
    }
    gradient->setFrame(bounds());
    gradient->setBorderWidth(0);
    gradient->setColors(m_gradientColors);
    gradient->setLocations(m_gradientLocations);
    gradient->setStartPoint(m_gradientStartPoint);
    gradient->setEndPoint(m_gradientEndPoint);
}

UIShapeView* QNView::drawDashLine(UIView* lineView, int32_t lineLength, int32_t lineSpacing, const QColor& lineColor)
{
    if (!lineView)
        return nullptr;
    const QSizeF size = lineView->frame().size();
    // A line as thick as the view, through its middle; it covers the view from top to bottom.
    auto* shape = new UIShapeView(QRectF(QPointF(0, 0), size));
    shape->setFillColor(UIColor::clearColor());
    shape->setStrokeColor(lineColor);
    shape->setLineWidth(size.height());
    shape->setLineJoin(Qt::RoundJoin);
    shape->setLineDashPattern({double(lineLength), double(lineSpacing)});
    QPainterPath path;
    path.moveTo(0, size.height() / 2);
    path.lineTo(size.width(), size.height() / 2);
    shape->setPath(path);
    lineView->addSubview(shape);
    return shape;
}
