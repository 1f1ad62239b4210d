/*
 * Draws a capsule-shaped badge with centred text, optionally with a frame and a glossy upper half,
 * each size being a base constant times the scale. Setting the text resizes the view to
 * sizeThatFits before repainting, so the capsule follows the text. The view takes no touches and
 * has a transparent background, so only the capsule shows.
 */
#include "platform/ui/UIBadgeView.h"

#include "platform/ui/UIFont.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace platform {

namespace {
constexpr double kHeight = 25;      // at scale 1
constexpr double kFontSize = 13;    // at scale 1
constexpr double kFrameWidth = 2;   // at scale 1
} // namespace

UIBadgeView::UIBadgeView() : UIView()
{
    setUserInteractionEnabled(false);
    setBackgroundColor(QColor(0, 0, 0, 0));
}

UIBadgeView* UIBadgeView::customBadgeWithString(const QString& text, const QColor& textColor, const QColor& insetColor,
                                                bool badgeFrame, const QColor& frameColor, double scale, bool shining)
{
    auto* badge = new UIBadgeView();
    badge->m_textColor = textColor;
    badge->m_insetColor = insetColor;
    badge->m_frame = badgeFrame;
    badge->m_frameColor = frameColor;
    // A non-positive scale falls back to 1, keeping every size positive.
    badge->m_scale = scale > 0 ? scale : 1.0;
    badge->m_shining = shining;
    badge->setBadgeText(text);
    return badge;
}

void UIBadgeView::setBadgeText(const QString& text)
{
    m_text = text;
    setFrameSize(sizeThatFits(QSizeF()));
    update();
}

QFont UIBadgeView::badgeFont() const
{
    return UIFont::boldSystemFontOfSize(kFontSize * m_scale);
}

QSizeF UIBadgeView::sizeThatFits(const QSizeF&) const
{
    const double h = std::round(kHeight * m_scale);
    const double textWidth = QFontMetricsF(badgeFont()).horizontalAdvance(m_text);
    // One or two characters make a circle; longer texts stretch it into a capsule.
    const double w = std::max(h, std::ceil(textWidth + h * 0.6));
    return QSizeF(w, h);
}

void UIBadgeView::drawRect(QPainter& painter, const QRectF&)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF all = bounds();
    const double line = m_frame ? kFrameWidth * m_scale : 0;
    // Inset by half the frame line plus half a pixel so the stroked frame and its antialiased edge
    // stay within the bounds.
    const QRectF body = all.adjusted(line / 2 + 0.5, line / 2 + 0.5, -line / 2 - 0.5, -line / 2 - 0.5);
    const double r = body.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(body, r, r);
    painter.fillPath(capsule, m_insetColor);
    if (m_shining) {
        // White fading to clear from the top to the vertical centre, clipped to the capsule,
        // lights only the upper half.
        QLinearGradient shine(body.topLeft(), QPointF(body.left(), body.center().y()));
        shine.setColorAt(0, QColor(255, 255, 255, 140));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        painter.save();
        painter.setClipPath(capsule);
        painter.fillRect(QRectF(body.topLeft(), QSizeF(body.width(), body.height() / 2)), shine);
        painter.restore();
    }
    if (m_frame) {
        painter.setPen(QPen(m_frameColor, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule);
    }
    painter.setPen(m_textColor);
    painter.setFont(badgeFont());
    painter.drawText(body, Qt::AlignCenter, m_text);
    painter.restore();
}

} // namespace platform
