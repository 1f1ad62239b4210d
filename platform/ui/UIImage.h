#pragma once
// An immutable image with a size in points: a raster image with its scale (a "@2x" file has
// two pixels per point) or an SVG drawing, rendered sharp at whatever size it is drawn.
// Copies share their data. Images by name come from the bundle (Paths::bundle()).

#include "platform/ui/UIGeometry.h"

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace platform {

class UIImage {
public:
    UIImage();
    explicit UIImage(const QImage& image, double scale = 1.0);

    // A bundle image by name: "OrlFire", "OrlFire.png" or "icons/OrlFire". Looked up in the
    // bundle folder and its "images" folder, as "<name>@3x.png" (on 3x screens),
    // "<name>@2x.png", "<name>.png", "<name>.jpg" and "<name>.svg"; a name with a raster type
    // ("Dot.png") falls back to the SVG drawing of the same name. Cached; a null image when
    // nothing is found.
    static UIImage imageNamed(const QString& name);
    static UIImage imageWithContentsOfFile(const QString& path);
    // A new image of that size in points, filled with the colour.
    static UIImage imageWithColor(const QColor& color, const QSizeF& size, double scale = 1.0);
    static void clearCache();

    bool isNull() const;
    QSizeF size() const;
    double scale() const;
    bool isVector() const;
    // The bundle name or file the image came from (empty for drawn images).
    QString source() const;

    void drawInRect(QPainter& painter, const QRectF& rect) const;
    void drawInRect(QPainter& painter, const QRectF& rect, UIViewContentMode mode) const;
    // Rendered to pixels at `scale` pixels per point (0: the image's own scale).
    QImage toImage(double scale = 0) const;
    // The image with every pixel's colour replaced by `color`, keeping its alpha (template
    // images drawn in a tint colour).
    UIImage imageWithTintColor(const QColor& color) const;
    // The image darkened as a pressed button shows it.
    UIImage darkenedImage() const;
    // Stretches only the middle when drawn bigger; the insets (in points) keep their size.
    UIImage resizableImageWithCapInsets(const UIEdgeInsets& insets) const;
    UIEdgeInsets capInsets() const;

    bool operator==(const UIImage& other) const { return d == other.d; }
    bool operator!=(const UIImage& other) const { return d != other.d; }

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace platform
