/*
 * Draws a button and handles its taps on top of the titled control. The plate is clipped to the
 * rounded outline and painted in order: the background colour, then the background picture, then
 * the pressed veil. The title is then laid out over it inside a horizontal padding. Background
 * changes call contentChanged with false, while title and font changes in the base class pass
 * true.
 */
#include "platform/watchkit/WKInterfaceButton.h"

#include "platform/watchkit/WKTextLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform {

namespace {
// The points between each side of the plate and the title. sizeThatFits also adds it above and
// below.
constexpr double kPadding = 6;
} // namespace

WKInterfaceButton::WKInterfaceButton(const QString& title, QWidget* parent) : WKInterfaceTitledControl(title, parent) {}

QColor WKInterfaceButton::titleColorAtIndex(int index) const
{
    // Without an attributed title, every character is drawn in the default white.
    if (!attributed())
        return defaultTitleColor();
    return attributed()->attributesAtIndex(index).foregroundColor.value_or(defaultTitleColor());
}

void WKInterfaceButton::setBackgroundColor(const QColor& color)
{
    // An invalid colour becomes fully transparent, and paintEvent then skips the fill.
    m_background = color.isValid() ? color : QColor(0, 0, 0, 0);
    contentChanged(false);
}

void WKInterfaceButton::setBackgroundImage(const WKImage& image)
{
    m_backgroundImage = image;
    // The name recorded is the picture's source: the bundle name or file path, empty for images
    // made from pixels.
    m_backgroundImageName = image.source();
    contentChanged(false);
}

void WKInterfaceButton::setBackgroundImageNamed(const QString& name)
{
    m_backgroundImage = WKImage::imageNamed(name);
    m_backgroundImageName = m_backgroundImage.isNull() ? QString() : name;
    contentChanged(false);
}

QSizeF WKInterfaceButton::sizeThatFits(const QSizeF& available) const
{
    // The title is measured in the available width less both paddings, never under 1 point. With
    // 156 points available the text gets 144; a title 16 points tall gives 28 in height, which is
    // raised to the 32-point minimum.
    const QSizeF text = WKTextLayout::measure(attributedTitle(), titleStyle(Qt::AlignHCenter),
                                              std::max(1.0, available.width() - 2 * kPadding));
    return QSizeF(text.width() + 2 * kPadding, std::max(kMinimumHeight, text.height() + 2 * kPadding));
}

bool WKInterfaceButton::tapAt(const QPointF& point)
{
    // A tap outside the widget's rectangle, or on a disabled button, returns false. Any tap inside
    // an enabled button counts as handled, even when no action is set.
    if (!isEnabled() || !QRectF(rect()).contains(point))
        return false;
    if (m_action) {
        // The action may rebuild the page and delete this button: call a copy.
        Action action = m_action;
        action();
    }
    return true;
}

void WKInterfaceButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPainterPath shape = beginControlPaint(painter);
    const QRectF r = QRectF(rect());
    painter.save();
    painter.setClipPath(shape);
    if (m_background.alpha() > 0)
        painter.fillPath(shape, m_background);
    if (!m_backgroundImage.isNull())
        m_backgroundImage.drawInRect(painter, r);
    paintPressedVeil(painter, shape);
    painter.restore();
    // The title is drawn after the restore but still at the opacity set by beginControlPaint
    // before the save, so a disabled button's title fades too.
    WKTextLayout::draw(painter, r.adjusted(kPadding, 0, -kPadding, 0), attributedTitle(), titleStyle(Qt::AlignHCenter));
}

} // namespace platform
