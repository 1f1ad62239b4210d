#pragma once
// EFCircularSlider: a value shown as the filled part of a 270-degree ring (from 6 o'clock
// clockwise round to 3 o'clock) painted with a three-colour gradient, changed by dragging a
// finger round the ring. The value moves in whole degrees; a finger in the open quarter
// snaps it to the nearer end. Sends value-changed on every move of a drag, never when set
// from code. The fan and air-volume rings of the device pads. Main thread; owned by its
// superview.

#include "platform/ui/UIControl.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QStringList>

class EFCircularSlider : public platform::UIControl {
    Q_OBJECT

public:
    explicit EFCircularSlider(const QRectF& frame = QRectF());

    float minimumValue() const { return m_minimumValue; }
    void setMinimumValue(float value) { m_minimumValue = value; }
    float maximumValue() const { return m_maximumValue; }
    void setMaximumValue(float value) { m_maximumValue = value; }
    float currentValue() const { return m_currentValue; }
    // Clamped to the range; sends no event.
    void setCurrentValue(float value);
    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int width);
    QColor filledColor() const { return m_filledColor; }
    void setFilledColor(const QColor& color) { m_filledColor = color; }
    QColor unfilledColor() const { return m_unfilledColor; }
    void setUnfilledColor(const QColor& color);
    QColor handleColor() const { return m_handleColor; }
    void setHandleColor(const QColor& color) { m_handleColor = color; }
    int handleType() const { return m_handleType; }
    void setHandleType(int type) { m_handleType = type; }
    int handleDiameter() const { return m_handleDiameter; }
    void setHandleDiameter(int diameter) { m_handleDiameter = diameter; }
    QFont labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont& font) { m_labelFont = font; }
    QColor labelColor() const { return m_labelColor; }
    void setLabelColor(const QColor& color) { m_labelColor = color; }
    bool snapToLabels() const { return m_snapToLabels; }
    void setSnapToLabels(bool snap) { m_snapToLabels = snap; }
    QStringList innerMarkingLabels() const { return m_labelsEvenSpacing; }
    void setInnerMarkingLabels(const QStringList& labels);

    // The value's place on the arc in whole degrees (0 to 270), stored as RelativeAngle.
    float angleFromValue();
    // The value of the last touch direction (see AbsoluteAngle), snapping in the gap.
    float valueFromAngle();

    // ---- state the drawing and touch handling work from ----------------------------------
    double radius() const { return m_radius; }
    QPointF circleCenterPoint() const { return m_circleCenterPoint; }
    int RelativeAngle() const { return m_relativeAngle; }
    int AbsoluteAngle() const { return m_absoluteAngle; }
    int fixedAngle() const { return m_fixedAngle; }
    // How much of the ring is filled (0 to 1) as drawn last.
    double progressStrokeEnd() const { return m_strokeEnd; }
    // Times the ring and its gradient were built; a redraw at an unchanged size reuses them.
    int drawingBuildCount() const { return m_buildCount; }
    // The 270-degree arc of the last build, in the control's coordinates.
    QPainterPath fullpath() const { return m_fullpath; }

protected:
    bool beginTrackingWithTouch(const platform::UITouch& touch) override;
    bool continueTrackingWithTouch(const platform::UITouch& touch) override;
    void endTrackingWithTouch(const platform::UITouch& touch) override;
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void boundsSizeDidChange(const QSizeF& oldSize) override;

private:
    void applyDefaults();
    void frameChanged();
    void rebuildDrawing(const QSizeF& size);
    void moveHandle(const QPointF& location);

    float m_minimumValue = 0;
    float m_maximumValue = 100;
    float m_currentValue = 0;
    int m_lineWidth = 8;
    QColor m_filledColor;
    QColor m_unfilledColor;
    QColor m_handleColor;
    int m_handleType = 4;
    int m_handleDiameter = 8;
    QFont m_labelFont;
    QColor m_labelColor;
    bool m_snapToLabels = false;
    QStringList m_labelsEvenSpacing;

    double m_radius = 0;
    QPointF m_circleCenterPoint;
    int m_relativeAngle = 0;
    int m_absoluteAngle = 0;
    int m_fixedAngle = 0;
    float m_orgSizeW = -1;
    float m_orgSizeH = -1;
    double m_strokeEnd = 0;
    int m_buildCount = 0;
    QPainterPath m_fullpath;
    QImage m_gradient; // the three gradient layers flattened, at the built size
};
