#pragma once
// Where the image of a name lies in the bundle, for both toolkits (the phone's UIImage and the
// watch's WKImage): a name with or without its type (png, jpg, jpeg, svg; without one, png,
// jpg and svg are tried in that order; with a raster type, the SVG drawing of the same name
// after it when the lookup says so), each raster type tried at "@2x", plain and "@3x" (the
// "@3x" first when the lookup prefers it), in each given folder in order. A name that climbs
// out of the bundle ("..") finds nothing. Class operations only; any thread.

#include <QString>
#include <QStringList>

namespace platform {

class BundleImageFiles {
public:
    BundleImageFiles() = delete;

    struct Lookup {
        // "@3x" before "@2x" (a screen of scale 3).
        bool preferThreeX = false;
        // A name with a raster type finds the SVG drawing of the same name when no raster is there.
        bool svgStandsInForRaster = false;
    };

    // The first existing file for the name; a null text when there is none.
    static QString pathForImageNamed(const QString& name, const QStringList& folders, const Lookup& lookup);
    // The scale a file's name gives: 3 for "…@3x.png", 2 for "…@2x.png", else 1.
    static double scaleFromFileName(const QString& path);
};

} // namespace platform
