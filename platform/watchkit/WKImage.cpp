/*
 * Holds an image as shared, immutable data: either a premultiplied raster with its
 * pixels-per-point scale, or an SVG renderer, plus its size in points and where it came from. A
 * name resolves through the bundle's folders to a file, which imageWithContentsOfFile loads by its
 * extension. Images loaded by name are cached by path and carry the name as their source.
 * drawInRect stretches the raster or renders the SVG into a rectangle, and toImage rasterises
 * again when the scale differs or the image is vector.
 */
#include "platform/watchkit/WKImage.h"

#include "platform/foundation/BundleImageFiles.h"
#include "platform/foundation/Paths.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace platform {

struct WKImage::Data {
    QImage raster;
    std::shared_ptr<QSvgRenderer> svg;
    double scale = 1.0;
    QSizeF size;
    QString source;
};

namespace {

// Maps resolved file paths to loaded images. It is allocated once and never deleted, and this file
// never removes an entry.
QHash<QString, WKImage>& cache()
{
    static auto* c = new QHash<QString, WKImage>();
    return *c;
}

} // namespace

WKImage::WKImage() = default;

WKImage::WKImage(const QImage& image, double scale)
{
    if (image.isNull())
        return;
    auto data = std::make_shared<Data>();
    data->raster = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A scale of zero or below counts as 1. The size is in points: a 200 x 100 pixel image at
    // scale 2 is 100 x 50 points.
    data->scale = scale > 0 ? scale : 1.0;
    data->size = QSizeF(image.width() / data->scale, image.height() / data->scale);
    d = data;
}

QString WKImage::pathForImageNamed(const QString& name)
{
    // Names are bundle-relative: an absolute path finds nothing.
    if (name.startsWith(QLatin1Char('/')))
        return {};
    const QString bundle = Paths::bundle();
    return BundleImageFiles::pathForImageNamed(
        name, {bundle + QStringLiteral("/watch"), bundle, bundle + QStringLiteral("/images")}, BundleImageFiles::Lookup());
}

WKImage WKImage::imageNamed(const QString& name)
{
    const QString path = pathForImageNamed(name);
    if (path.isEmpty())
        return WKImage();
    // Lookups go by path, so two names that resolve to the same file share one image. Its source
    // stays the name it was first loaded under.
    auto it = cache().constFind(path);
    if (it != cache().constEnd())
        return *it;
    WKImage image = imageWithContentsOfFile(path);
    if (!image.isNull()) {
        // The data is const and may be shared, so it is copied before its source is changed from
        // the path to the bundle name.
        auto data = std::make_shared<Data>(*image.d);
        data->source = name;
        image.d = data;
        cache().insert(path, image);
    }
    return image;
}

WKImage WKImage::imageWithContentsOfFile(const QString& path)
{
    // The extension alone decides the loader: ".svg" in any letter case goes to the SVG renderer,
    // and everything else to QImage.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid())
            return WKImage();
        auto data = std::make_shared<Data>();
        data->svg = renderer;
        // The size in points is the drawing's view box, or its default size when the view box is
        // empty.
        data->size = renderer->viewBoxF().size();
        if (data->size.isEmpty())
            data->size = renderer->defaultSize();
        data->source = path;
        WKImage image;
        image.d = data;
        return image;
    }
    QImage raster(path);
    if (raster.isNull())
        return WKImage();
    // The raster's scale is read from the file name. The data is then copied again so the source
    // can be set to the path.
    WKImage image(raster, BundleImageFiles::scaleFromFileName(path));
    auto data = std::make_shared<Data>(*image.d);
    data->source = path;
    image.d = data;
    return image;
}

QSizeF WKImage::size() const { return d ? d->size : QSizeF(); }
bool WKImage::isVector() const { return d && d->svg; }
QString WKImage::source() const { return d ? d->source : QString(); }

void WKImage::drawInRect(QPainter& painter, const QRectF& rect) const
{
    if (!d || rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (d->svg)
        d->svg->render(&painter, rect);
    else
        painter.drawImage(rect, d->raster);
    painter.restore();
}

QImage WKImage::toImage(double scale) const
{
    if (!d)
        return QImage();
    // A raster asked for at its own scale is returned unchanged. Otherwise the pixel size rounds
    // up and is at least 1: 10.3 x 5 points at scale 2 gives ceil(20.6) x 10, which is 21 x 10
    // pixels.
    if (!d->svg && scale == d->scale)
        return d->raster;
    const QSize pixels(std::max(1, int(std::ceil(d->size.width() * scale))), std::max(1, int(std::ceil(d->size.height() * scale))));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The painter has no transform, so the whole image is drawn stretched over the full pixel
    // rectangle.
    drawInRect(p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return out;
}

} // namespace platform
