#pragma once
// Where the image of a name lies in the bundle, for both toolkits (the phone's UIImage and the
// watch's WKImage): a name with or without its type (png, jpg, jpeg, svg; without one, png,
// jpg and svg are tried in that order), each raster type tried at "@2x", plain and "@3x" (the
// "@3x" first on a screen of scale 3), in each given folder in order. A name that climbs out of
// the bundle ("..") finds nothing. Class operations only; any thread.

#include <QString>
#include <QStringList>

namespace platform {

class BundleImageFiles {
public:
    BundleImageFiles() = delete;

    // The first existing file for the name; a null text when there is none.
    static QString pathForImageNamed(const QString& name, const QStringList& folders, bool preferThreeX);
    // The scale a file's name gives: 3 for "…@3x.png", 2 for "…@2x.png", else 1.
    static double scaleFromFileName(const QString& path);
};

} // namespace platform
