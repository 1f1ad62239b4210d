/*
 * Draws and runs a switch row: the title is laid out in the space left of a fixed-size rounded
 * toggle at the right edge, with padding around both. setOn and setColor only change state and
 * report a content change, while tapAt flips the state, repaints and runs the action. sizeThatFits
 * and paintEvent use the same padding and toggle measures, so the measured row matches the drawn
 * one.
 */
#include "platform/watchkit/WKInterfaceSwitch.h"

#include "platform/watchkit/WKTextLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform {

namespace {
constexpr double kPadding = 6;
constexpr double kToggleWidth = 36;
constexpr double kToggleHeight = 22;
} // namespace

WKInterfaceSwitch::WKInterfaceSwitch(const QString& title, QWidget* parent) : WKInterfaceTitledControl(title, parent) {}

void WKInterfaceSwitch::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    contentChanged(false);
}

void WKInterfaceSwitch::setColor(const QColor& color)
{
    // An invalid colour falls back to defaultColor() rather than being stored.
    m_color = color.isValid() ? color : defaultColor();
    contentChanged(false);
}

QSizeF WKInterfaceSwitch::sizeThatFits(const QSizeF& available) const
{
    // The title gets what is left after three paddings (left, between title and toggle, right) and
    // the toggle, e.g. 184 available gives 184 − 18 − 36 = 130; the floor of 1 keeps the measured
    // width positive on very narrow rows.
    const double textWidth = std::max(1.0, available.width() - 3 * kPadding - kToggleWidth);
    const QSizeF text = WKTextLayout::measure(attributedTitle(), titleStyle(Qt::AlignLeft), textWidth);
    return QSizeF(text.width() + 3 * kPadding + kToggleWidth, std::max(kMinimumHeight, text.height() + 2 * kPadding));
}

bool WKInterfaceSwitch::tapAt(const QPointF& point)
{
    // Any point inside the whole row counts, not only the toggle.
    if (!isEnabled() || !QRectF(rect()).contains(point))
        return false;
    m_on = !m_on;
    update();
    if (m_action) {
        // The action is copied before the call, so an action that calls setAction on this switch
        // does not destroy the function while it runs.
        Action action = m_action;
        action(m_on);
    }
    return true;
}

QRectF WKInterfaceSwitch::toggleRect() const
{
    return QRectF(width() - kPadding - kToggleWidth, (height() - kToggleHeight) / 2, kToggleWidth, kToggleHeight);
}

void WKInterfaceSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPainterPath shape = beginControlPaint(painter);
    const QRectF r = QRectF(rect());
    painter.fillPath(shape, defaultBackgroundColor());
    paintPressedVeil(painter, shape);

    const QRectF toggle = toggleRect();
    QPainterPath track;
    track.addRoundedRect(toggle, toggle.height() / 2, toggle.height() / 2);
    painter.fillPath(track, m_on ? m_color : QColor(0x5a, 0x5a, 0x5e));
    // The thumb is inset 2 points on every side of the track: with a track height of 22 it is 18
    // across.
    const double d = toggle.height() - 4;
    const QRectF thumb(m_on ? toggle.right() - 2 - d : toggle.left() + 2, toggle.top() + 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(thumb);

    // The title's box runs from the left padding to one padding before the toggle, and never below
    // zero width.
    WKTextLayout::draw(painter, QRectF(kPadding, 0, std::max(0.0, toggle.left() - 2 * kPadding), r.height()),
                       attributedTitle(), titleStyle(Qt::AlignLeft));
}

} // namespace platform
