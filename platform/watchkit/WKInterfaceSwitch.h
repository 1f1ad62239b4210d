#pragma once
// A switch: a row with a title on the left and an on/off toggle on the right. A tap anywhere
// on an enabled switch flips it and runs its action with the new state; setOn from the
// program runs nothing. A disabled switch is drawn faded and ignores touches. As wide as
// its container unless given a width.

#include "platform/watchkit/WKAttributedString.h"
#include "platform/watchkit/WKInterfaceObject.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <optional>

namespace platform {

class WKInterfaceSwitch : public WKInterfaceObject {
    Q_OBJECT

public:
    using Action = std::function<void(bool on)>;

    explicit WKInterfaceSwitch(const QString& title = QString(), QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setAttributedTitle(const WKAttributedString& title);
    WKAttributedString attributedTitle() const;
    void setFont(const QFont& font);
    QFont font() const { return m_font; }

    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // The toggle's colour when on.
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // What a tap runs, with the state the tap gave.
    void setAction(Action action) { m_action = std::move(action); }

    static constexpr double kMinimumHeight = 36;
    static QColor defaultColor() { return QColor(0x4c, 0xd9, 0x64); }

    QSizeF sizeThatFits(const QSizeF& available) const override;
    bool acceptsTouches() const override { return m_enabled; }
    bool tapAt(const QPointF& point) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF toggleRect() const;

    QString m_title;
    std::optional<WKAttributedString> m_attributed;
    QFont m_font;
    bool m_on = false;
    bool m_enabled = true;
    QColor m_color = defaultColor();
    Action m_action;
};

} // namespace platform
