/*
 * Implements the state and drawing the controls share: the enabled flag, whose change also clears
 * the pressed state, and two helpers a subclass's paintEvent calls in order. beginControlPaint
 * sets up the faded, antialiased painter and returns the rounded outline; paintPressedVeil then
 * covers it while pressed. The titled control keeps a plain title and an optional attributed title
 * side by side, and setting either one replaces the other.
 */
#include "platform/watchkit/WKInterfaceControl.h"

#include <QPainter>

namespace platform {

// ---- WKInterfaceControl ---------------------------------------------------------------------

WKInterfaceControl::WKInterfaceControl(QWidget* parent) : WKInterfaceObject(parent)
{
    // Controls span their container's width unless given a size.
    setRelativeWidth(1.0);
}

void WKInterfaceControl::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // A control disabled while it is held stops showing as pressed.
    if (!enabled)
        setPressed(false);
    contentChanged(false);
}

QPainterPath WKInterfaceControl::beginControlPaint(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The opacity stays on the painter for everything drawn after this call.
    painter.setOpacity(m_enabled ? 1.0 : 0.4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    return shape;
}

void WKInterfaceControl::paintPressedVeil(QPainter& painter, const QPainterPath& shape) const
{
    if (isPressed())
        painter.fillPath(shape, QColor(255, 255, 255, 50));
}

// ---- WKInterfaceTitledControl ---------------------------------------------------------------

WKInterfaceTitledControl::WKInterfaceTitledControl(const QString& title, QWidget* parent)
    : WKInterfaceControl(parent), m_title(title), m_font(WKSystemFont(15))
{
}

void WKInterfaceTitledControl::setTitle(const QString& title)
{
    // Setting the same plain text is ignored only while no attributed title is set. Otherwise the
    // call still drops the attributed title.
    if (m_title == title && !m_attributed)
        return;
    m_title = title;
    m_attributed.reset();
    contentChanged(true);
}

QString WKInterfaceTitledControl::title() const
{
    return m_attributed ? m_attributed->string() : m_title;
}

void WKInterfaceTitledControl::setAttributedTitle(const WKAttributedString& title)
{
    m_attributed = title;
    // m_title keeps the attributed text as well, but title() reads the attributed string while one
    // is set.
    m_title = title.string();
    contentChanged(true);
}

WKAttributedString WKInterfaceTitledControl::attributedTitle() const
{
    // A plain title becomes a single white run; an empty title gives no runs at all.
    return m_attributed ? *m_attributed : WKAttributedString(m_title, defaultTitleColor());
}

void WKInterfaceTitledControl::setFont(const QFont& font)
{
    m_font = font;
    contentChanged(true);
}

WKTextLayout::Style WKInterfaceTitledControl::titleStyle(Qt::Alignment alignment) const
{
    return WKTextLayout::Style{m_font, defaultTitleColor(), alignment, 1};
}

} // namespace platform
