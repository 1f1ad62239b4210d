#pragma once
// What the watch's controls (buttons, switches, sliders) share: the enabled state (a disabled
// control is drawn faded and takes no touches) and the rounded dark plate they are drawn on,
// with its veil while pressed. WKInterfaceTitledControl adds the title of buttons and
// switches: plain, or attributed in runs of their own colours, in a font of its own.
// Main thread; owned as every interface object is.

#include "platform/watchkit/WKAttributedString.h"
#include "platform/watchkit/WKInterfaceObject.h"
#include "platform/watchkit/WKTextLayout.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>

#include <optional>

class QPainter;

namespace platform {

class WKInterfaceControl : public WKInterfaceObject {
    Q_OBJECT

public:
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool acceptsTouches() const override { return m_enabled; }

    static constexpr double kCornerRadius = 6;
    static QColor defaultBackgroundColor() { return QColor(0x2e, 0x2e, 0x30); }

protected:
    explicit WKInterfaceControl(QWidget* parent);

    // Antialiased, and faded when disabled; returns the control's rounded outline.
    QPainterPath beginControlPaint(QPainter& painter) const;
    // The white veil of a pressed control over the outline; nothing when not pressed.
    void paintPressedVeil(QPainter& painter, const QPainterPath& shape) const;

private:
    bool m_enabled = true;
};

class WKInterfaceTitledControl : public WKInterfaceControl {
    Q_OBJECT

public:
    void setTitle(const QString& title);
    // The title shown (the string of an attributed title).
    QString title() const;
    void setAttributedTitle(const WKAttributedString& title);
    // The attributed title, or the plain title in white.
    WKAttributedString attributedTitle() const;
    bool hasAttributedTitle() const { return m_attributed.has_value(); }
    void setFont(const QFont& font);
    QFont font() const { return m_font; }

protected:
    WKInterfaceTitledControl(const QString& title, QWidget* parent);

    // The title's colour where its runs give none.
    static QColor defaultTitleColor() { return QColor(255, 255, 255); }
    // How the title is laid out: the control's font, white, on one line.
    WKTextLayout::Style titleStyle(Qt::Alignment alignment) const;
    const std::optional<WKAttributedString>& attributed() const { return m_attributed; }

private:
    QString m_title;
    std::optional<WKAttributedString> m_attributed;
    QFont m_font;
};

} // namespace platform
