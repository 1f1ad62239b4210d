/*
 * Draws images: scaled copies, widget snapshots, horizontal gradients and solid fills, each into a
 * transparent premultiplied ARGB bitmap from newImage. Resizing and snapshots use scale 1.
 * Gradient and solid images use the primary screen's device pixel ratio, or 1 when there is no
 * application. An invalid or empty size, or one over 32767 pixels a side, gives a null image.
 */
#include "core/QNImageHelper.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

qreal screenScale()
{
    // primaryScreen needs a QGuiApplication, so without an instance the scale is 1.
    if (QGuiApplication::instance()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->devicePixelRatio();
    }
    return 1.0;
}

// A transparent bitmap for a size in points at a scale; null when it would hold no pixel.
QImage newImage(const QSizeF& size, qreal scale)
{
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 || !(scale > 0))
        return {};
    // Rounded up so partial pixels are kept: 10.3 points at scale 2 becomes 21 pixels.
    const double w = std::ceil(size.width() * scale);
    const double h = std::ceil(size.height() * scale);
    // Refuse sizes no image can have rather than overflowing the pixel count.
    if (w > 32767 || h > 32767)
        return {};
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage QNImageHelper::resizeImage(const QImage& image, const QSizeF& size)
{
    // Scale 1, so the bitmap's pixels equal the points asked for.
    QImage out = newImage(size, 1.0);
    if (out.isNull() || image.isNull())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched to fill the whole size; the aspect ratio is not kept.
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return out;
}

QImage QNImageHelper::resizeImage(const QImage& image, float scale)
{
    // deviceIndependentSize divides by the image's pixel ratio: 200×100 pixels at ratio 2 is
    // 100×50 points, and scale 1.5 gives 150×75.
    const QSizeF points = image.deviceIndependentSize();
    return resizeImage(image, QSizeF(points.width() * scale, points.height() * scale));
}

QImage QNImageHelper::imageWithUIView(QWidget* view)
{
    if (!view)
        return {};
    return imageWithUIView(view, QRectF(QPointF(0, 0), QSizeF(view->size())));
}

QImage QNImageHelper::imageWithUIView(QWidget* view, const QRectF& rect)
{
    if (!view)
        return {};
    QImage out = newImage(rect.size(), 1.0);
    if (out.isNull())
        return out;
    QPainter painter(&out);
    // Rendering starts at the widget's top-left; only the rect's size is used, not its origin.
    view->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return out;
}

QImage QNImageHelper::gradientImageWithSize(const QSizeF& size, const QList<double>& locations,
                                            const QList<double>& components, size_t count)
{
    QImage out = newImage(size, screenScale());
    if (out.isNull())
        return out;
    // Stops are limited by count, by whole RGBA groups and by locations: count 3 with 10
    // components gives 2 stops.
    size_t stops = std::min<size_t>(count, static_cast<size_t>(components.size() / 4));
    if (!locations.isEmpty())
        stops = std::min<size_t>(stops, static_cast<size_t>(locations.size()));
    if (stops == 0)
        return out;

    // The gradient runs left to right across the width; PadSpread fills the areas beyond the first
    // and last stop with their colours.
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), 0));
    gradient.setSpread(QGradient::PadSpread);
    for (size_t i = 0; i < stops; ++i) {
        // Without locations the stops are evenly spaced: 3 stops sit at 0, 0.5 and 1.
        double at = locations.isEmpty() ? (stops == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(stops - 1))
                                        : locations.at(static_cast<qsizetype>(i));
        // A non-finite location drops that stop; non-finite components become 0.
        if (!std::isfinite(at))
            continue;
        at = std::clamp(at, 0.0, 1.0);
        auto c = [&](size_t k) {
            const double v = components.at(static_cast<qsizetype>(4 * i + k));
            return static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0);
        };
        gradient.setColorAt(at, QColor::fromRgbF(c(0), c(1), c(2), c(3)));
    }
    QPainter painter(&out);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
    return out;
}

QImage QNImageHelper::imageWithSize(const QSizeF& size, const QColor& pureColor)
{
    QImage out = newImage(size, screenScale());
    if (out.isNull() || !pureColor.isValid())
        return out;
    // An invalid colour leaves the image transparent.
    out.fill(pureColor);
    return out;
}
