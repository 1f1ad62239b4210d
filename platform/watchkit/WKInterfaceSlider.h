#pragma once
// A slider: a value between a minimum and a maximum in a number of steps, shown as a bar of
// step segments (or one continuous bar) between a "−" and a "+" key. A tap on "−" or "+"
// moves the value one step ((maximum − minimum) / steps) down or up, within the limits; a tap
// on the bar puts the value where the finger is (on a step unless the slider is continuous).
// A change a tap makes runs the action with the new value; setValue from the program runs
// nothing and keeps the value within the limits. A disabled slider is drawn faded and
// ignores touches. As wide as its container unless given a width.

#include "platform/watchkit/WKInterfaceControl.h"

#include <QColor>

#include <functional>

namespace platform {

// The enabled state is WKInterfaceControl's.
class WKInterfaceSlider : public WKInterfaceControl {
    Q_OBJECT

public:
    using Action = std::function<void(float value)>;

    explicit WKInterfaceSlider(QWidget* parent = nullptr);

    void setValue(float value);
    float value() const { return m_value; }
    void setMinimum(float minimum);
    float minimum() const { return m_min; }
    void setMaximum(float maximum);
    float maximum() const { return m_max; }
    // At least 1.
    void setNumberOfSteps(int steps);
    int numberOfSteps() const { return m_steps; }
    float stepSize() const { return (m_max - m_min) / float(m_steps); }
    void setContinuous(bool continuous);
    bool isContinuous() const { return m_continuous; }

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // What a tap that changed the value runs.
    void setAction(Action action) { m_action = std::move(action); }

    // Where the keys and the bar are, in the slider's coordinates (tests tap them).
    QRectF decrementRect() const;
    QRectF incrementRect() const;
    QRectF barRect() const;

    static constexpr double kHeight = 36;
    static QColor defaultColor() { return QColor(0x4c, 0xd9, 0x64); }

    QSizeF sizeThatFits(const QSizeF& available) const override;
    bool tapAt(const QPointF& point) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changeByTap(float value);

    float m_value = 0;
    float m_min = 0;
    float m_max = 1;
    int m_steps = 3;
    bool m_continuous = false;
    QColor m_color = defaultColor();
    Action m_action;
};

} // namespace platform
