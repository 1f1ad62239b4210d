#pragma once
// Measures and draws the text of labels, buttons and switch titles: runs of their own colour
// and font over a default style, wrapped at word boundaries into at most `maxLines` lines
// (0: as many as needed; a line break in the text starts a new line) and ended with an
// ellipsis when it does not fit. Main thread.

#include "platform/watchkit/WKAttributedString.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace platform {

class WKTextLayout {
public:
    struct Style {
        QFont font;
        QColor color;
        Qt::Alignment alignment = Qt::AlignLeft;
        int maxLines = 1;
    };

    // The size the text takes within `width` (its widest line, its lines' height).
    static QSizeF measure(const WKAttributedString& text, const Style& style, double width);
    // Draws the text in the rectangle, centred vertically, aligned horizontally.
    static void draw(QPainter& painter, const QRectF& rect, const WKAttributedString& text, const Style& style);
    // The text as drawn in that width, after truncation (tests).
    static QString displayedText(const WKAttributedString& text, const Style& style, double width);
};

} // namespace platform
