/*
 * Lays out attributed text with QTextLayout and reports its size, its shown text or its painted
 * lines. formatsOf turns the runs into format ranges over the joined string, and layOut breaks
 * that string into at most maxLines lines. When text is left over, or the last line is wider than
 * the width, layOut also builds a one-line layout of the last line's kept prefix plus an ellipsis.
 * measure, displayedText and draw each run a fresh layOut and read a different part of the result;
 * draw takes the last line from the ellipsized layout when there is one.
 */
#include "platform/watchkit/WKTextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace platform {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Runs lie end to end, so each range starts where the previous one ended: runs "Hi" and "there"
// give ranges (0, 2) and (2, 5). A run without its own font or colour takes the style's.
QList<QTextLayout::FormatRange> formatsOf(const WKAttributedString& text, const WKTextLayout::Style& style)
{
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const WKAttributedString::Run& run : text.runs()) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = int(run.text.size());
        range.format.setFont(run.attributes.font.value_or(style.font));
        range.format.setForeground(run.attributes.foregroundColor.value_or(style.color));
        formats.append(range);
        start += range.length;
    }
    return formats;
}

// The result of one pass: `layout` owns the lines that draw paints, `lines` counts the lines
// placed, `size` is rounded up and `shown` uses '\n' for line breaks.
struct Laid {
    std::unique_ptr<QTextLayout> layout;
    // The last line shown, redone with an ellipsis when the text does not fit.
    std::unique_ptr<QTextLayout> ellipsized;
    int lines = 0;
    QSizeF size;
    QString shown;
};

// Wrapping breaks at word boundaries and falls back to breaking anywhere when one word is wider
// than the line; without wrapping a single line holds the whole text.
std::unique_ptr<QTextLayout> makeLayout(const QString& string, const QList<QTextLayout::FormatRange>& formats,
                                        const QFont& font, bool wrap)
{
    auto layout = std::make_unique<QTextLayout>(string, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setFormats(formats);
    return layout;
}

Laid layOut(const WKAttributedString& text, const WKTextLayout::Style& style, double width)
{
    Laid laid;
    // Line breaks in the text start new lines (the layout knows only the line separator).
    QString string = text.string();
    // The replacement is one character for one, so the offsets of the format ranges still match
    // the string.
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const auto formats = formatsOf(text, style);
    // A maxLines of 1 lays out one unwrapped line; 0 or more than 1 wraps.
    const bool wrap = style.maxLines != 1;
    laid.layout = makeLayout(string, formats, style.font, wrap);
    QTextLayout& layout = *laid.layout;
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    bool truncated = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // An unwrapped line gets a width of 1e6 so that it never breaks. A wrapped line gets at
        // least 1 point, so a zero or negative width still yields lines.
        line.setLineWidth(wrap ? std::max(1.0, width) : 1e6);
        // A valid line beyond the limit means text is left over: with maxLines 2 and a third line,
        // the text is truncated and only two lines are placed.
        if (style.maxLines > 0 && laid.lines == style.maxLines) {
            truncated = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++laid.lines;
    }
    layout.endLayout();
    // When no line was placed, the size is one line of the style font, or zero for an empty
    // string.
    if (laid.lines == 0) {
        laid.size = QSizeF(0, string.isEmpty() ? 0 : QFontMetricsF(style.font).height());
        return laid;
    }
    QTextLine last = layout.lineAt(laid.lines - 1);
    // Half a point of slack. An unwrapped line, or a single wrapped word, can still be wider than
    // the width.
    if (last.naturalTextWidth() > width + 0.5)
        truncated = true;
    laid.shown = string.left(last.textStart() + last.textLength());
    if (truncated) {
        // Cut the last line where the ellipsis still fits and put the ellipsis after it.
        const QFontMetricsF metrics(style.font);
        // The last line keeps what fits before the ellipsis: with a width of 100 and an ellipsis 8
        // wide, the kept text must end by x 92.
        const double room = std::max(0.0, width - metrics.horizontalAdvance(kEllipsis));
        // xToCursor only gives a position near `room`. The cut is clamped to the last line, then
        // stepped back until its x is within room.
        int cut = last.xToCursor(room, QTextLine::CursorOnCharacter);
        cut = std::clamp(cut, last.textStart(), last.textStart() + last.textLength());
        while (cut > last.textStart() && last.cursorToX(cut) > room)
            --cut;
        QString tail = string.mid(last.textStart(), cut - last.textStart());
        // Trailing spaces and line breaks are dropped so that the ellipsis follows the last
        // visible character.
        while (tail.endsWith(QLatin1Char(' ')) || tail.endsWith(QChar::LineSeparator))
            tail.chop(1);
        QList<QTextLayout::FormatRange> tailFormats;
        // Ranges are clipped to the kept tail and rebased to 0, because the tail layout's text
        // starts at the last line's start.
        for (QTextLayout::FormatRange f : formats) {
            const int s = std::max(f.start, last.textStart());
            const int e = std::min(f.start + f.length, last.textStart() + int(tail.size()));
            if (e > s) {
                f.start = s - last.textStart();
                f.length = e - s;
                tailFormats.append(f);
            }
        }
        QTextLayout::FormatRange ellipsisFormat;
        ellipsisFormat.start = int(tail.size());
        ellipsisFormat.length = 1;
        // The ellipsis takes the attributes of the last kept character, or of the line's first
        // character when nothing is kept.
        const WKTextAttributes lastAttributes = text.attributesAtIndex(std::max(last.textStart(), last.textStart() + int(tail.size()) - 1));
        ellipsisFormat.format.setFont(lastAttributes.font.value_or(style.font));
        ellipsisFormat.format.setForeground(lastAttributes.foregroundColor.value_or(style.color));
        tailFormats.append(ellipsisFormat);
        laid.ellipsized = makeLayout(tail + kEllipsis, tailFormats, style.font, false);
        laid.ellipsized->beginLayout();
        QTextLine l = laid.ellipsized->createLine();
        l.setLineWidth(1e6);
        // The tail layout is placed at the last line's y, so draw positions it like the line it
        // replaces.
        l.setPosition(QPointF(0, last.position().y()));
        laid.ellipsized->endLayout();
        laid.shown = string.left(last.textStart()) + tail + kEllipsis;
        // A truncated text is reported as filling the whole width.
        widest = std::max(0.0, width);
    }
    // Both sides are rounded up, and the width never exceeds the width given.
    laid.size = QSizeF(std::ceil(std::min(widest, std::max(0.0, width))), std::ceil(y));
    laid.shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return laid;
}

} // namespace

QSizeF WKTextLayout::measure(const WKAttributedString& text, const Style& style, double width)
{
    // Empty text measures zero without a layout pass.
    if (text.isEmpty())
        return QSizeF(0, 0);
    return layOut(text, style, width).size;
}

QString WKTextLayout::displayedText(const WKAttributedString& text, const Style& style, double width)
{
    return layOut(text, style, width).shown;
}

void WKTextLayout::draw(QPainter& painter, const QRectF& rect, const WKAttributedString& text, const Style& style)
{
    if (text.isEmpty() || rect.isEmpty())
        return;
    const Laid laid = layOut(text, style, rect.width());
    // The block is centred vertically: text 30 high in a rect 40 high starts 5 below the rect's
    // top.
    const double top = rect.top() + (rect.height() - laid.size.height()) / 2;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // Each line is aligned by its own natural width; subtracting line.x() cancels the x the layout
    // gave the line.
    auto drawLine = [&](QTextLayout& layout, int index) {
        QTextLine line = layout.lineAt(index);
        const double w = line.naturalTextWidth();
        double x = rect.left();
        if (style.alignment & Qt::AlignHCenter)
            x += (rect.width() - w) / 2;
        else if (style.alignment & Qt::AlignRight)
            x += rect.width() - w;
        line.draw(&painter, QPointF(x - line.x(), top));
    };
    for (int i = 0; i < laid.lines; ++i) {
        if (i == laid.lines - 1 && laid.ellipsized)
            drawLine(*laid.ellipsized, 0);
        else
            drawLine(*laid.layout, i);
    }
    painter.restore();
}

} // namespace platform
