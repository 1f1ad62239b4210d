#include "platform/watchkit/WKInterfaceButton.h"

#include "platform/watchkit/WKTextLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform {

namespace {
constexpr double kPadding = 6;
const QColor kTitleColor(255, 255, 255);
} // namespace

WKInterfaceButton::WKInterfaceButton(const QString& title, QWidget* parent)
    : WKInterfaceObject(parent), m_title(title), m_font(WKSystemFont(15))
{
    setRelativeWidth(1.0);
}

void WKInterfaceButton::setTitle(const QString& title)
{
    if (m_title == title && !m_attributed)
        return;
    m_title = title;
    m_attributed.reset();
    contentChanged(true);
}

QString WKInterfaceButton::title() const
{
    return m_attributed ? m_attributed->string() : m_title;
}

void WKInterfaceButton::setAttributedTitle(const WKAttributedString& title)
{
    m_attributed = title;
    m_title = title.string();
    contentChanged(true);
}

WKAttributedString WKInterfaceButton::attributedTitle() const
{
    return m_attributed ? *m_attributed : WKAttributedString(m_title, kTitleColor);
}

QColor WKInterfaceButton::titleColorAtIndex(int index) const
{
    if (!m_attributed)
        return kTitleColor;
    return m_attributed->attributesAtIndex(index).foregroundColor.value_or(kTitleColor);
}

void WKInterfaceButton::setFont(const QFont& font)
{
    m_font = font;
    contentChanged(true);
}

void WKInterfaceButton::setBackgroundColor(const QColor& color)
{
    m_background = color.isValid() ? color : QColor(0, 0, 0, 0);
    contentChanged(false);
}

void WKInterfaceButton::setBackgroundImage(const WKImage& image)
{
    m_backgroundImage = image;
    m_backgroundImageName = image.source();
    contentChanged(false);
}

void WKInterfaceButton::setBackgroundImageNamed(const QString& name)
{
    m_backgroundImage = WKImage::imageNamed(name);
    m_backgroundImageName = m_backgroundImage.isNull() ? QString() : name;
    contentChanged(false);
}

void WKInterfaceButton::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        setPressed(false);
    contentChanged(false);
}

QSizeF WKInterfaceButton::sizeThatFits(const QSizeF& available) const
{
    const QSizeF text = WKTextLayout::measure(attributedTitle(), WKTextLayout::Style{m_font, kTitleColor, Qt::AlignHCenter, 1},
                                              std::max(1.0, available.width() - 2 * kPadding));
    return QSizeF(text.width() + 2 * kPadding, std::max(kMinimumHeight, text.height() + 2 * kPadding));
}

bool WKInterfaceButton::tapAt(const QPointF& point)
{
    if (!m_enabled || !QRectF(rect()).contains(point))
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
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(m_enabled ? 1.0 : 0.4);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, kCornerRadius, kCornerRadius);
    painter.save();
    painter.setClipPath(shape);
    if (m_background.alpha() > 0)
        painter.fillPath(shape, m_background);
    if (!m_backgroundImage.isNull())
        m_backgroundImage.drawInRect(painter, r);
    if (isPressed())
        painter.fillPath(shape, QColor(255, 255, 255, 50));
    painter.restore();
    WKTextLayout::draw(painter, r.adjusted(kPadding, 0, -kPadding, 0), attributedTitle(),
                       WKTextLayout::Style{m_font, kTitleColor, Qt::AlignHCenter, 1});
}

} // namespace platform
