#pragma once
// A horizontal slider: a value between a minimum and a maximum, set by dragging the thumb
// (a touch must begin on the thumb). Sends value-changed while dragging (continuous) or once
// at the end. The thumb keeps a swipe or pan of a view around it from starting.

#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"

#include <QHash>

namespace platform {

class UISlider : public UIControl {
    Q_OBJECT

public:
    explicit UISlider(const QRectF& frame = QRectF());

    double value() const { return m_value; }
    void setValue(double value, bool animated = false);
    double minimumValue() const { return m_min; }
    void setMinimumValue(double value);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double value);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }

    QColor minimumTrackTintColor() const { return m_minTint; }
    void setMinimumTrackTintColor(const QColor& color);
    QColor maximumTrackTintColor() const { return m_maxTint; }
    void setMaximumTrackTintColor(const QColor& color);
    QColor thumbTintColor() const { return m_thumbTint; }
    void setThumbTintColor(const QColor& color);
    void setThumbImage(const UIImage& image, UIControlState state);
    UIImage thumbImageForState(UIControlState state) const;
    void setMinimumTrackImage(const UIImage& image, UIControlState state);
    void setMaximumTrackImage(const UIImage& image, UIControlState state);

    // Geometry the platform exposes for subclasses.
    virtual QRectF trackRectForBounds(const QRectF& bounds) const;
    virtual QRectF thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect, double value) const;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    bool beginTrackingWithTouch(const UITouch& touch) override;
    bool continueTrackingWithTouch(const UITouch& touch) override;
    void endTrackingWithTouch(const UITouch& touch) override;

private:
    QSizeF thumbSize() const;
    double valueForX(double x) const;

    double m_value = 0;
    double m_min = 0;
    double m_max = 1;
    bool m_continuous = true;
    QColor m_minTint;
    QColor m_maxTint = QColor(183, 183, 183);
    QColor m_thumbTint = QColor(255, 255, 255);
    QHash<UIControlState, UIImage> m_thumbImages;
    QHash<UIControlState, UIImage> m_minTrackImages;
    QHash<UIControlState, UIImage> m_maxTrackImages;
    double m_grabOffset = 0;
    double m_valueAtBegin = 0;
};

} // namespace platform
