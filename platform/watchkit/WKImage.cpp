#include "platform/watchkit/WKImage.h"

#include "platform/foundation/Paths.h"

#include <QFileInfo>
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

QHash<QString, WKImage>& cache()
{
    static auto* c = new QHash<QString, WKImage>();
    return *c;
}

double scaleFromFileName(const QString& path)
{
    const QString base = QFileInfo(path).completeBaseName();
    if (base.endsWith(QLatin1String("@3x")))
        return 3.0;
    if (base.endsWith(QLatin1String("@2x")))
        return 2.0;
    return 1.0;
}

} // namespace

WKImage::WKImage() = default;

WKImage::WKImage(const QImage& image, double scale)
{
    if (image.isNull())
        return;
    auto data = std::make_shared<Data>();
    data->raster = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    data->scale = scale > 0 ? scale : 1.0;
    data->size = QSizeF(image.width() / data->scale, image.height() / data->scale);
    d = data;
}

QString WKImage::pathForImageNamed(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.startsWith(QLatin1Char('/')))
        return {};
    QString base = name;
    QStringList exts = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("svg")};
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (exts.contains(suffix) || suffix == QLatin1String("jpeg")) {
        base = name.left(name.size() - suffix.size() - 1);
        exts = {name.mid(name.size() - suffix.size())};
    }
    QStringList candidates;
    for (const QString& e : exts) {
        if (e.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
            candidates << base + QLatin1Char('.') + e;
            continue;
        }
        candidates << base + QStringLiteral("@2x.") + e << base + QLatin1Char('.') + e << base + QStringLiteral("@3x.") + e;
    }
    const QString bundle = Paths::bundle();
    for (const QString& dir : {bundle + QStringLiteral("/watch"), bundle, bundle + QStringLiteral("/images")}) {
        for (const QString& c : candidates) {
            const QString path = dir + QLatin1Char('/') + c;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

WKImage WKImage::imageNamed(const QString& name)
{
    const QString path = pathForImageNamed(name);
    if (path.isEmpty())
        return WKImage();
    auto it = cache().constFind(path);
    if (it != cache().constEnd())
        return *it;
    WKImage image = imageWithContentsOfFile(path);
    if (!image.isNull()) {
        auto data = std::make_shared<Data>(*image.d);
        data->source = name;
        image.d = data;
        cache().insert(path, image);
    }
    return image;
}

WKImage WKImage::imageWithContentsOfFile(const QString& path)
{
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        auto renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid())
            return WKImage();
        auto data = std::make_shared<Data>();
        data->svg = renderer;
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
    WKImage image(raster, scaleFromFileName(path));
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
    if (!d->svg && scale == d->scale)
        return d->raster;
    const QSize pixels(std::max(1, int(std::ceil(d->size.width() * scale))), std::max(1, int(std::ceil(d->size.height() * scale))));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    drawInRect(p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return out;
}

} // namespace platform
