#pragma once
// A switch: a row with a title on the left and an on/off toggle on the right. A tap anywhere
// on an enabled switch flips it and runs its action with the new state; setOn from the
// program runs nothing. A disabled switch is drawn faded and ignores touches. As wide as
// its container unless given a width.

#include "platform/watchkit/WKInterfaceControl.h"

#include <QColor>

#include <functional>

namespace platform {

// The title, the font and the enabled state are WKInterfaceTitledControl's.
class WKInterfaceSwitch : public WKInterfaceTitledControl {
    Q_OBJECT

public:
    using Action = std::function<void(bool on)>;

    explicit WKInterfaceSwitch(const QString& title = QString(), QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    // The toggle's colour when on.
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // What a tap runs, with the state the tap gave.
    void setAction(Action action) { m_action = std::move(action); }

    static constexpr double kMinimumHeight = 36;
    static QColor defaultColor() { return QColor(0x4c, 0xd9, 0x64); }

    QSizeF sizeThatFits(const QSizeF& available) const override;
    bool tapAt(const QPointF& point) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF toggleRect() const;

    bool m_on = false;
    QColor m_color = defaultColor();
    Action m_action;
};

} // namespace platform
