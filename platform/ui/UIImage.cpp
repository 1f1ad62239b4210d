/*
 * Keeps images as shared, immutable Data: either premultiplied pixels with a scale, or an SVG
 * renderer, plus a size in points. imageNamed turns a bundle name into a file path, then returns
 * the cached image for that path or loads it through imageWithContentsOfFile and caches it.
 * Derived images (tinted, darkened, resizable) copy the Data and change the copy, so the shared
 * original stays as it was. drawInRect renders SVG directly; it draws rasters in nine parts when
 * cap insets are set, or stretches them whole over the rectangle otherwise.
 */
#include "platform/ui/UIImage.h"

#include "platform/foundation/BundleImageFiles.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Paths.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <mutex>

namespace platform {

// A non-null image carries its picture in either raster or svg. size is in points, and caps are
// the resizable insets in points.
struct UIImage::Data {
    QImage raster;
    std::shared_ptr<QSvgRenderer> svg;
    double scale = 1.0;
    QSizeF size;
    QString source;
    UIEdgeInsets caps;
};

namespace {
// Guards the cache, which is read and filled from imageNamed and emptied by clearCache.
std::mutex g_cacheMutex;
QHash<QString, UIImage>& cache()
{
    // Allocated on first use and never freed, so no destructor runs for it at exit.
    static auto* c = new QHash<QString, UIImage>();
    return *c;
}

QString findImage(const QString& name)
{
    const QString bundle = Paths::bundle();
    BundleImageFiles::Lookup lookup;
    // On screens of scale 3 or more, "@3x" files are preferred.
    lookup.preferThreeX = DeviceInfo::screenScale() >= 3.0;
    // A picture named with a raster type may be drawn as SVG: the drawing stands in for it.
    lookup.svgStandsInForRaster = true;
    return BundleImageFiles::pathForImageNamed(name, {bundle, bundle + QStringLiteral("/images")}, lookup);
}

} // namespace

UIImage::UIImage() = default;

UIImage::UIImage(const QImage& image, double scale)
{
    if (image.isNull())
        return;
    auto data = std::make_shared<Data>();
    data->raster = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A scale of zero or less counts as 1. A 300-pixel-wide image at scale 3 is 100 points wide.
    data->scale = scale > 0 ? scale : 1.0;
    data->size = QSizeF(image.width() / data->scale, image.height() / data->scale);
    d = data;
}

// The cache is keyed by the resolved path, so "Dot" and "Dot.png" that resolve to the same file
// share one entry. The entry's source is the name used by whichever call loaded it. The lock is
// not held while loading, so two threads may load the same file; the later insert replaces the
// earlier one.
UIImage UIImage::imageNamed(const QString& name)
{
    const QString path = findImage(name);
    if (path.isEmpty())
        return UIImage();
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = cache().constFind(path);
        if (it != cache().constEnd())
            return *it;
    }
    UIImage image = imageWithContentsOfFile(path);
    if (!image.isNull()) {
        // d points to const shared Data, so a new copy is made to set source to the name rather
        // than the path.
        auto data = std::make_shared<Data>(*image.d);
        data->source = name;
        image.d = data;
        std::lock_guard lock(g_cacheMutex);
        cache().insert(path, image);
    }
    return image;
}

UIImage UIImage::imageWithContentsOfFile(const QString& path)
{
    // Only the extension, in any case, decides that a file is read as SVG.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid())
            return UIImage();
        auto data = std::make_shared<Data>();
        data->svg = renderer;
        QSizeF size = renderer->viewBoxF().size();
        // A drawing without a usable viewBox falls back to the renderer's default size.
        if (size.isEmpty())
            size = renderer->defaultSize();
        data->size = size;
        data->source = path;
        UIImage image;
        image.d = data;
        return image;
    }
    QImage raster(path);
    if (raster.isNull())
        return UIImage();
    // The scale comes from the file name, so a 200-pixel "@2x" file is 100 points wide.
    UIImage image(raster, BundleImageFiles::scaleFromFileName(path));
    auto data = std::make_shared<Data>(*image.d);
    data->source = path;
    image.d = data;
    return image;
}

UIImage UIImage::imageWithColor(const QColor& color, const QSizeF& size, double scale)
{
    // Pixels are rounded up with a minimum of 1. For example, 10.5 points at scale 2 gives 21
    // pixels, and a zero size gives 1 pixel.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return UIImage(image, scale);
}

void UIImage::clearCache()
{
    std::lock_guard lock(g_cacheMutex);
    cache().clear();
}

bool UIImage::isNull() const { return !d; }
QSizeF UIImage::size() const { return d ? d->size : QSizeF(); }
double UIImage::scale() const { return d ? d->scale : 1.0; }
bool UIImage::isVector() const { return d && d->svg; }
QString UIImage::source() const { return d ? d->source : QString(); }
UIEdgeInsets UIImage::capInsets() const { return d ? d->caps : UIEdgeInsets(); }

void UIImage::drawInRect(QPainter& painter, const QRectF& rect) const
{
    if (!d || rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (d->svg) {
        d->svg->render(&painter, rect);
    } else if (!d->caps.isZero()) {
        // Nine parts: corners keep their size, edges stretch one way, the middle both ways.
        const UIEdgeInsets& c = d->caps;
        const double s = d->scale;
        // Source edges are in pixels (insets times scale), and target edges are in points. For a
        // 30-pixel-wide image at scale 2 with 5-point side caps drawn 100 wide from 0, xs is 0,
        // 10, 20, 30 and dx is 0, 5, 95, 100. The 10-pixel middle column stretches over 90 points.
        const double xs[4] = {0, c.left * s, d->raster.width() - c.right * s, double(d->raster.width())};
        const double ys[4] = {0, c.top * s, d->raster.height() - c.bottom * s, double(d->raster.height())};
        const double dx[4] = {rect.left(), rect.left() + c.left, rect.right() - c.right, rect.right()};
        const double dy[4] = {rect.top(), rect.top() + c.top, rect.bottom() - c.bottom, rect.bottom()};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                QRectF source(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
                QRectF target(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
                // Empty cells are skipped, for example when the caps cover the whole image or the
                // rect is narrower than the caps.
                if (source.width() > 0 && source.height() > 0 && target.width() > 0 && target.height() > 0)
                    painter.drawImage(target, d->raster, source);
            }
    } else {
        painter.drawImage(rect, d->raster);
    }
    painter.restore();
}

void UIImage::drawInRect(QPainter& painter, const QRectF& rect, UIViewContentMode mode) const
{
    if (!d)
        return;
    painter.save();
    // The clip cuts off any part of the rectangle chosen by the content mode that reaches beyond
    // rect.
    painter.setClipRect(rect, Qt::IntersectClip);
    drawInRect(painter, UIContentRect(mode, d->size, rect));
    painter.restore();
}

QImage UIImage::toImage(double scale) const
{
    if (!d)
        return QImage();
    // The image is rendered again when there are no pixels (SVG) or another scale is asked for.
    // With scale 0, an SVG renders at 1 pixel per point, and a raster returns its stored pixels. A
    // 24 by 24 drawing at scale 2 becomes 48 by 48 pixels.
    if (d->raster.isNull() || (scale > 0 && scale != d->scale)) {
        const double s = scale > 0 ? scale : (d->svg ? 1.0 : d->scale);
        QImage out(QSize(std::max(1, int(std::ceil(d->size.width() * s))), std::max(1, int(std::ceil(d->size.height() * s)))),
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        drawInRect(p, QRectF(QPointF(0, 0), QSizeF(out.size())));
        return out;
    }
    return d->raster;
}

UIImage UIImage::imageWithTintColor(const QColor& color) const
{
    if (!d)
        return UIImage();
    // SVG is rendered at the screen scale so the tinted copy stays sharp. A raster keeps its own
    // scale, and because QImage is copy-on-write, painting leaves the shared pixels unchanged.
    const double s = d->svg ? DeviceInfo::screenScale() : d->scale;
    QImage image = toImage(s);
    QPainter p(&image);
    // SourceIn keeps each pixel's alpha and takes its colour from the fill.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    UIImage out(image, s);
    auto data = std::make_shared<Data>(*out.d);
    data->caps = d->caps;
    data->source = d->source;
    out.d = data;
    return out;
}

UIImage UIImage::darkenedImage() const
{
    if (!d)
        return UIImage();
    const double s = d->svg ? DeviceInfo::screenScale() : d->scale;
    QImage image = toImage(s);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // SourceAtop lays the translucent black only over existing pixels, so transparent areas stay
    // transparent. The result keeps the caps, but its source is empty.
    p.fillRect(image.rect(), QColor(0, 0, 0, 90));
    p.end();
    UIImage out(image, s);
    auto data = std::make_shared<Data>(*out.d);
    data->caps = d->caps;
    out.d = data;
    return out;
}

UIImage UIImage::resizableImageWithCapInsets(const UIEdgeInsets& insets) const
{
    if (!d)
        return UIImage();
    auto data = std::make_shared<Data>(*d);
    if (data->svg) {
        // Stretching parts of a drawing needs pixels.
        const double s = DeviceInfo::screenScale();
        data->raster = toImage(s);
        data->svg.reset();
        data->scale = s;
    }
    data->caps = insets;
    UIImage out;
    out.d = data;
    return out;
}

} // namespace platform
