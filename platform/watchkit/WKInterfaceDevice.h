#pragma once
// The watch's screen as the pages see it: 156 x 195 points at two pixels per point (the
// larger of the two watch sizes). Pages size their objects in these points; the page host
// is a window of exactly this size.

#include <QFont>
#include <QRectF>

namespace platform {

class WKInterfaceDevice {
public:
    static QRectF screenBounds() { return QRectF(0, 0, 156, 195); }
    static double screenScale() { return 2.0; }
};

// The watch's system font at a size in points (pixel sizes: points are logical pixels), with
// Chinese glyphs from the CJK font.
QFont WKSystemFont(double size, QFont::Weight weight = QFont::Normal);

} // namespace platform
