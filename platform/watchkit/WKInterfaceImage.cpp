/*
 * Holds a picture and its name and draws it in the object's frame according to the content mode,
 * clipped to the frame. Setters repaint, and they ask for a page layout only when the picture's
 * natural size changes. sizeThatFits reports the natural size, shrunk proportionally to the
 * available width. When a tint colour is set, painting goes through an offscreen layer so that
 * only the picture's shape is drawn, in that colour.
 */
#include "platform/watchkit/WKInterfaceImage.h"

#include <QPainter>

#include <algorithm>

namespace platform {

WKInterfaceImage::WKInterfaceImage(QWidget* parent) : WKInterfaceObject(parent) {}

void WKInterfaceImage::setImage(const WKImage& image)
{
    // The size is compared before m_image is replaced, so a new picture of the same natural size
    // only repaints and does not ask for a page layout.
    const bool sizeChanged = image.size() != m_image.size();
    m_image = image;
    m_name = image.source();
    contentChanged(sizeChanged);
}

void WKInterfaceImage::setImageNamed(const QString& name)
{
    const WKImage image = WKImage::imageNamed(name);
    const bool sizeChanged = image.size() != m_image.size();
    m_image = image;
    // A name the bundle lacks gives a null image, so the stored name is cleared to match what is
    // shown.
    m_name = image.isNull() ? QString() : name;
    contentChanged(sizeChanged);
}

void WKInterfaceImage::setTintColor(const QColor& color)
{
    m_tint = color;
    contentChanged(false);
}

void WKInterfaceImage::setContentMode(WKImageContentMode mode)
{
    m_mode = mode;
    contentChanged(false);
}

QSizeF WKInterfaceImage::sizeThatFits(const QSizeF& available) const
{
    QSizeF size = m_image.size();
    // No picture, or a picture with a zero side, takes no room at all.
    if (size.isEmpty())
        return QSizeF(0, 0);
    // Only a positive available width limits the size, and the height keeps the aspect ratio. For
    // example, a 200×100 picture with 150 available becomes 150×75. A picture narrower than the
    // container is never enlarged.
    if (available.width() > 0 && size.width() > available.width())
        size = QSizeF(available.width(), size.height() * available.width() / size.width());
    return size;
}

void WKInterfaceImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    const QRectF bounds = QRectF(rect());
    const QSizeF natural = m_image.size();
    QRectF target = bounds;
    switch (m_mode) {
    case WKImageContentMode::ScaleToFill:
        break;
    case WKImageContentMode::ScaleAspectFit:
    // For example, with 100×50 bounds and a 200×200 picture, sx is 0.5 and sy is 0.25. Aspect fit
    // takes 0.25 and draws 50×50 centred; aspect fill takes 0.5 and draws 100×100 centred, cut to
    // the bounds by the clip below.
    case WKImageContentMode::ScaleAspectFill: {
        const double sx = bounds.width() / natural.width();
        const double sy = bounds.height() / natural.height();
        const double s = m_mode == WKImageContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const QSizeF scaled(natural.width() * s, natural.height() * s);
        target = QRectF(bounds.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        break;
    }
    case WKImageContentMode::Center:
        target = QRectF(bounds.center() - QPointF(natural.width() / 2, natural.height() / 2), natural);
        break;
    }
    QPainter painter(this);
    // The clip keeps aspect fill and centre mode, whose targets can be larger than the frame,
    // inside the object.
    painter.setClipRect(bounds);
    if (!m_tint.isValid()) {
        m_image.drawInRect(painter, target);
        return;
    }
    // A template: the picture's shape in the tint colour.
    const double scale = devicePixelRatioF();
    // The layer is sized in device pixels, with at least 1×1 pixel, so that the tinted result
    // stays sharp on high-density screens and a tiny target still gives a valid image.
    QImage layer(QSize(std::max(1, int(target.width() * scale)), std::max(1, int(target.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        m_image.drawInRect(p, QRectF(QPointF(0, 0), QSizeF(layer.size())));
        // SourceIn keeps the picture's alpha and replaces its colours with the tint, so
        // transparent parts stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(layer.rect(), m_tint);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, layer);
}

} // namespace platform
