#pragma once
// Images drawn from images, widgets and colours. Sizes are in points; images made "at scale 1"
// have one pixel per point, images "at the screen's scale" carry the primary screen's device
// pixel ratio. Call on the main thread (widgets render only there).

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <cstddef>

class QWidget;

class QNImageHelper {
public:
    QNImageHelper() = delete;

    // The image drawn scaled into a new transparent image of that size (scale 1); null for an
    // empty size.
    static QImage resizeImage(const QImage& image, const QSizeF& size);
    // The same with the image's size (in points) multiplied by the factor.
    static QImage resizeImage(const QImage& image, float scale);
    // The widget and its children rendered into an image of its size (scale 1); null without one.
    static QImage imageWithUIView(QWidget* view);
    // The widget rendered from its own top-left corner into an image of the rectangle's size.
    static QImage imageWithUIView(QWidget* view, const QRectF& rect);
    // A transparent image at the screen's scale filled with a left-to-right linear gradient of
    // count stops: positions from locations (evenly spaced when empty), colours from components
    // (red, green, blue, alpha per stop). Only the stops both lists hold are used.
    static QImage gradientImageWithSize(const QSizeF& size, const QList<double>& locations,
                                        const QList<double>& components, size_t count);
    // An image at the screen's scale filled with the colour (transparent for an invalid one).
    static QImage imageWithSize(const QSizeF& size, const QColor& pureColor);
};
