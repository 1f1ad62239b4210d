#pragma once
// A picture for the watch's image objects, buttons and groups: a raster image with its scale
// (a "@2x" file has two pixels per point) or an SVG drawing, sharp at any size. Copies share
// their data. Main thread.
//
// Images by name come from the bundle (Paths::bundle()): its "watch" folder, the bundle
// folder itself and its "images" folder, as "<name>@2x.png" (the watch's scale), "<name>.png",
// "<name>@3x.png", the same for ".jpg", and "<name>.svg". A name may carry its extension
// ("32晴朗.png"). Names that climb out of the bundle ("..") find nothing.

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace platform {

class WKImage {
public:
    WKImage();
    explicit WKImage(const QImage& image, double scale = 1.0);

    // Null when nothing of that name is in the bundle. Found images are cached.
    static WKImage imageNamed(const QString& name);
    static WKImage imageWithContentsOfFile(const QString& path);
    // The file an image name resolves to; empty when there is none.
    static QString pathForImageNamed(const QString& name);

    bool isNull() const { return !d; }
    QSizeF size() const;
    bool isVector() const;
    // The bundle name or file it came from (empty for images made from pixels).
    QString source() const;

    // Stretched to fill the rectangle.
    void drawInRect(QPainter& painter, const QRectF& rect) const;
    // Pixels at `scale` pixels per point.
    QImage toImage(double scale) const;

    bool operator==(const WKImage& other) const { return d == other.d; }
    bool operator!=(const WKImage& other) const { return d != other.d; }

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace platform
