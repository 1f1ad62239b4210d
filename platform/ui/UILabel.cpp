/*
 * Lays out and draws a label's text with QTextLayout. effectiveText merges the plain text, font
 * and state colour with any attributed runs. buildLayout first shrinks the fonts of a one-line
 * label that adjusts its size, then lays the text out at a given width. When the text has too many
 * lines or is too wide, buildLayout lays it out again from a truncated string that ends in an
 * ellipsis. Sizing, the text rect, displayedText and drawing each rebuild the layout from scratch
 * with nothing cached, so setters only schedule a redraw and, where the size can change, ask the
 * superview to lay out again.
 */
#include "platform/ui/UILabel.h"

#include "platform/ui/UIFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace platform {

// One layout result: the QTextLayout with its line positions set, the string actually laid out
// (after any truncation), and the size its lines take.
struct UILabel::Layout {
    QTextLayout text;
    QString displayed;
    double width = 0;  // widest line
    double height = 0; // all lines
};

namespace {

// Stands for "no width limit" when sizing; buildLayout never shrinks fonts at this width.
constexpr double kUnbounded = 1e7;

QFont scaledFont(const QFont& font, double factor)
{
    // Never below one point, so even a tiny factor yields a usable font.
    return UIFont::fontWithSize(font, std::max(1.0, UIFont::pointSize(font) * factor));
}

NSAttributedString scaled(const NSAttributedString& s, double factor)
{
    // Factors of 1 or more return the text unchanged; scaling here only shrinks.
    if (factor >= 1.0)
        return s;
    NSAttributedString out = s;
    for (const auto& run : s.runs()) {
        // Runs without a font of their own get none here; the caller scales the base font
        // separately.
        if (!run.attributes.font)
            continue;
        NSTextAttributes a;
        a.font = scaledFont(*run.attributes.font, factor);
        out.addAttributes(a, NSRange{run.start, run.length});
    }
    return out;
}

QList<QTextLayout::FormatRange> formatsFor(const NSAttributedString& s, const QFont& baseFont)
{
    QList<QTextLayout::FormatRange> formats;
    for (const auto& run : s.runs()) {
        QTextCharFormat f;
        // Each run gets a complete font, the base font where the run sets none, so no run falls
        // back to Qt's defaults.
        const QFont font = run.attributes.font.value_or(baseFont);
        f.setFont(font, QTextCharFormat::FontPropertiesAll);
        if (run.attributes.foregroundColor)
            f.setForeground(*run.attributes.foregroundColor);
        if (run.attributes.backgroundColor)
            f.setBackground(*run.attributes.backgroundColor);
        if (run.attributes.underline && *run.attributes.underline) {
            f.setFontUnderline(true);
            if (run.attributes.underlineColor)
                f.setUnderlineColor(*run.attributes.underlineColor);
        }
        if (run.attributes.strikethrough && *run.attributes.strikethrough)
            f.setFontStrikeOut(true);
        if (run.attributes.kern) {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(*run.attributes.kern);
        }
        if (run.attributes.baselineOffset) {
            // Qt takes the baseline offset as a percentage of the font height. For example, a
            // 4-point offset with a 20-point height becomes 20. A zero height is skipped so
            // nothing is divided by it.
            const double h = QFontMetricsF(font).height();
            if (h > 0)
                f.setBaselineOffset(float(*run.attributes.baselineOffset / h * 100.0));
        }
        formats.append(QTextLayout::FormatRange{run.start, run.length, f});
    }
    return formats;
}

} // namespace

UILabel::UILabel(const QRectF& frame) : UIView(frame), m_font(UIFont::systemFontOfSize(17))
{
    // Labels take no touches by default, so taps reach the views beneath them.
    setUserInteractionEnabled(false);
}

UILabel::~UILabel() = default;

QString UILabel::text() const
{
    return m_attributed ? m_attributed->string() : m_text;
}

void UILabel::setText(const QString& text)
{
    // Setting the same plain text again does nothing. Any setText on an attributed label drops the
    // attributes, even when the string is the same.
    if (!m_attributed && text == m_text)
        return;
    m_attributed.reset();
    m_text = text;
    textChanged();
}

NSAttributedString UILabel::attributedText() const
{
    if (m_attributed)
        return *m_attributed;
    NSTextAttributes attributes;
    attributes.font = m_font;
    attributes.foregroundColor = m_textColor;
    return NSAttributedString(m_text, attributes);
}

void UILabel::setAttributedText(const NSAttributedString& text)
{
    m_attributed = text;
    m_text = text.string();
    textChanged();
}

void UILabel::textChanged()
{
    // Redraws and, since the text's size may have changed, asks the superview to lay out again.
    // The colour and style setters below only redraw.
    update();
    if (UIView* sup = superview())
        sup->setNeedsLayout();
}

void UILabel::setFont(const QFont& font)
{
    m_font = font;
    textChanged();
}

void UILabel::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void UILabel::setHighlightedTextColor(const QColor& color)
{
    m_highlightedTextColor = color;
    update();
}

void UILabel::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void UILabel::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void UILabel::setTextAlignment(NSTextAlignment alignment)
{
    m_alignment = alignment;
    update();
}

void UILabel::setNumberOfLines(int lines)
{
    // Negative counts become 0, which means no line limit.
    m_numberOfLines = std::max(0, lines);
    textChanged();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode)
{
    m_lineBreakMode = mode;
    update();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    update();
}

void UILabel::setMinimumScaleFactor(double factor)
{
    // Kept within 0 to 1; 0 lets the font shrink as far as needed.
    m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0);
    update();
}

void UILabel::setShadowColor(const QColor& color)
{
    m_textShadowColor = color;
    update();
}

void UILabel::setShadowOffset(const QPointF& offset)
{
    m_textShadowOffset = offset;
    update();
}

QColor UILabel::currentColor() const
{
    // Disabled takes precedence over highlighted: translucent black, whatever colours are set.
    if (!m_enabled)
        return QColor(0, 0, 0, 90);
    // The highlighted colour applies only when one has been set.
    if (m_highlighted && m_highlightedTextColor.isValid())
        return m_highlightedTextColor;
    return m_textColor;
}

NSAttributedString UILabel::effectiveText() const
{
    NSTextAttributes base;
    base.font = m_font;
    base.foregroundColor = currentColor();
    // Base attributes cover the whole string first; the attributed runs then override them where
    // they set values.
    NSAttributedString s(text(), base);
    if (m_attributed) {
        for (const auto& run : m_attributed->runs()) {
            NSTextAttributes a = run.attributes;
            // A highlighted or disabled label shows one colour throughout.
            if ((m_highlighted && m_highlightedTextColor.isValid()) || !m_enabled)
                a.foregroundColor.reset();
            s.addAttributes(a, NSRange{run.start, run.length});
        }
    }
    return s;
}

std::unique_ptr<UILabel::Layout> UILabel::buildLayout(double width, int maxLines) const
{
    NSAttributedString s = effectiveText();
    QFont baseFont = m_font;
    const bool singleLine = maxLines == 1;
    // Shrinking applies only to one-line labels with a real width limit.
    if (singleLine && m_adjustsFontSize && width < kUnbounded) {
        const QString oneLine = QString(s.string()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const auto naturalWidth = [&](const NSAttributedString& text, const QFont& font) {
            QTextLayout probe(oneLine, font);
            probe.setFormats(formatsFor(text, font));
            probe.beginLayout();
            QTextLine line = probe.createLine();
            if (line.isValid())
                line.setNumColumns(int(text.length()) + 1);
            probe.endLayout();
            return line.isValid() ? line.naturalTextWidth() : 0.0;
        };
        const double natural = naturalWidth(s, baseFont);
        if (natural > width && natural > 0) {
            const double smallest = m_minimumScaleFactor > 0 ? m_minimumScaleFactor : 0.0;
            // The first guess scales by the overflow but stays at or above the minimum. For
            // example, 300 points of text in 200 gives 0.667, raised to 0.75 if that is the
            // minimum.
            double factor = std::max(smallest, width / natural);
            NSAttributedString fitted = scaled(s, factor);
            QFont fittedFont = scaledFont(baseFont, factor);
            // Glyph advances do not shrink in exact proportion to the font size: measure again
            // and shrink a little more until the line fits (or the smallest scale is reached).
            for (int i = 0; i < 8 && factor > smallest; ++i) {
                const double now = naturalWidth(fitted, fittedFont);
                if (now <= width || now <= 0)
                    break;
                // Each pass shrinks by the remaining overflow and by at least 0.01, for eight
                // passes at most.
                factor = std::max(smallest, std::min(factor * width / now, factor - 0.01));
                fitted = scaled(s, factor);
                fittedFont = scaledFont(baseFont, factor);
            }
            s = fitted;
            baseFont = fittedFont;
        }
    }

    // Lays text out at the fixed width, wrapping only when asked, and reports the widest line,
    // total height and line count. Newlines become spaces on one line and line separators
    // otherwise, so they break lines within a single paragraph.
    auto layOut = [&](const NSAttributedString& text, QTextLayout& layout, double& widest, double& height, int& lines,
                      bool wrap) {
        QString str = text.string();
        str.replace(QLatin1Char('\n'), singleLine ? QChar(QLatin1Char(' ')) : QChar::LineSeparator);
        layout.setText(str);
        layout.setFont(baseFont);
        layout.setFormats(formatsFor(text, baseFont));
        QTextOption option;
        // Character wrapping breaks anywhere. Every other mode wraps at word boundaries and breaks
        // inside a word only when that word alone is too wide.
        option.setWrapMode(wrap ? (m_lineBreakMode == NSLineBreakMode::ByCharWrapping ? QTextOption::WrapAnywhere
                                                                                      : QTextOption::WrapAtWordBoundaryOrAnywhere)
                                : QTextOption::NoWrap);
        Qt::Alignment align = Qt::AlignLeft;
        if (m_alignment == NSTextAlignment::Center)
            align = Qt::AlignHCenter;
        else if (m_alignment == NSTextAlignment::Right)
            align = Qt::AlignRight;
        else if (m_alignment == NSTextAlignment::Justified)
            align = Qt::AlignJustify;
        option.setAlignment(align);
        layout.setTextOption(option);
        layout.beginLayout();
        widest = 0;
        height = 0;
        lines = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // Every line gets the full width, so alignment has room to act; lines stack down from
            // the top.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
            widest = std::max(widest, line.naturalTextWidth());
            ++lines;
        }
        layout.endLayout();
    };

    auto result = std::make_unique<Layout>();
    double widest = 0, height = 0;
    int lines = 0;
    layOut(s, result->text, widest, height, lines, !singleLine);
    // Truncation is needed when there are more lines than allowed, or when one line is wider than
    // the width by more than half a point.
    const bool tooManyLines = maxLines > 0 && lines > maxLines;
    const bool tooWide = singleLine && widest > width + 0.5;
    // Clipping mode keeps this layout unchanged; every other mode truncates.
    if ((tooManyLines || tooWide) && m_lineBreakMode != NSLineBreakMode::ByClipping) {
        int lastStart = 0;
        // With several lines, truncation starts at the last line allowed; for example, a limit of
        // 3 starts at line index 2. With one line it starts at the beginning.
        if (maxLines > 1)
            lastStart = result->text.lineAt(maxLines - 1).textStart();
        const QString rest = s.string().mid(lastStart);
        const QFont fontAtLast = s.attributesAtIndex(lastStart).font.value_or(baseFont);
        QFontMetricsF metrics(fontAtLast);
        Qt::TextElideMode mode = Qt::ElideRight;
        if (singleLine && m_lineBreakMode == NSLineBreakMode::ByTruncatingHead)
            mode = Qt::ElideLeft;
        else if (singleLine && m_lineBreakMode == NSLineBreakMode::ByTruncatingMiddle)
            mode = Qt::ElideMiddle;
        QString flatRest = rest;
        flatRest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        NSAttributedString truncated;
        if (mode == Qt::ElideRight) {
            // Elides the rest using the font at that line's start, leaving one point spare.
            const QString elided = metrics.elidedText(flatRest, Qt::ElideRight, std::max(0.0, width - 1));
            int keep = int(elided.size());
            // Counts the characters Qt kept before its ellipsis, then cuts the attributed string
            // there so the kept part keeps its attributes.
            if (elided.endsWith(QChar(0x2026)))
                --keep;
            truncated = s.attributedSubstringFromRange(NSRange{0, lastStart + keep});
            NSTextAttributes ellipsisAttrs = s.attributesAtIndex(std::max(0, lastStart + keep - 1));
            // The ellipsis takes the attributes of the last character kept.
            truncated.append(QString(QChar(0x2026)), ellipsisAttrs);
        } else {
            // Head and middle truncation apply to one line only. The whole line is rebuilt with
            // the first character's attributes.
            truncated = NSAttributedString(metrics.elidedText(flatRest, mode, std::max(0.0, width - 1)),
                                           s.attributesAtIndex(0));
        }
        result = std::make_unique<Layout>();
        // Laid out again from the truncated string, and the earlier layout is discarded.
        layOut(truncated, result->text, widest, height, lines, !singleLine);
        result->displayed = truncated.string();
    } else {
        result->displayed = s.string();
    }
    // For example, five lines of 20 points with a limit of 3 give a height of 60.
    if (maxLines > 0 && lines > maxLines) {
        // Clipping mode: only the lines allowed count.
        height = 0;
        for (int i = 0; i < maxLines; ++i)
            height += result->text.lineAt(i).height();
    }
    result->width = widest;
    result->height = height;
    return result;
}

QSizeF UILabel::sizeThatFits(const QSizeF& size) const
{
    if (text().isEmpty())
        return QSizeF(0, 0);
    // A width of zero or less means unlimited.
    const double width = size.width() > 0 ? size.width() : kUnbounded;
    auto layout = buildLayout(width, m_numberOfLines);
    // The width is capped at the width given, and both sides are rounded up to whole points. For
    // example, text 120.3 wide and 20.4 high gives 121 by 21.
    return QSizeF(std::ceil(std::min(layout->width, width)), std::ceil(layout->height));
}

QSizeF UILabel::intrinsicContentSize() const
{
    // With no preferred width, kUnbounded is passed on as 0, which sizeThatFits also reads as
    // unlimited. Otherwise the text wraps at the preferred width.
    const double width = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : kUnbounded;
    return sizeThatFits(QSizeF(width == kUnbounded ? 0 : width, 0));
}

QRectF UILabel::textRectForBounds(const QRectF& bounds, int numberOfLines) const
{
    // At least one point wide, so bounds with zero width still produce a layout.
    auto layout = buildLayout(std::max(1.0, bounds.width()), numberOfLines);
    const double h = std::min(layout->height, bounds.height());
    const double w = std::min(layout->width, bounds.width());
    double x = bounds.left();
    if (m_alignment == NSTextAlignment::Center)
        x += (bounds.width() - w) / 2;
    else if (m_alignment == NSTextAlignment::Right)
        x += bounds.width() - w;
    // Centred vertically, as in drawing. The horizontal place follows the alignment, with Natural
    // and Justified at the left.
    return QRectF(x, bounds.top() + (bounds.height() - h) / 2, w, h);
}

QString UILabel::displayedText() const
{
    return buildLayout(std::max(1.0, bounds().width()), m_numberOfLines)->displayed;
}

void UILabel::drawRect(QPainter& painter, const QRectF& rect)
{
    drawTextInRect(painter, rect);
}

void UILabel::drawTextInRect(QPainter& painter, const QRectF& rect)
{
    // Nothing is drawn for empty text or a rect with no width.
    if (text().isEmpty() || rect.width() <= 0)
        return;
    auto layout = buildLayout(rect.width(), m_numberOfLines);
    // Centred vertically; lines beyond the bounds are cut.
    const double top = rect.top() + (rect.height() - layout->height) / 2;
    painter.save();
    // The clip is two points larger on each side, so glyphs that overhang the rect slightly still
    // show.
    painter.setClipRect(rect.adjusted(-2, -2, 2, 2), Qt::IntersectClip);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(currentColor());
    const QPointF origin(rect.left(), top);
    if (m_textShadowColor.isValid() && m_textShadowColor.alpha() > 0) {
        // The shadow is a second full layout with every run's colour replaced. It is drawn first,
        // at the offset, so the text covers it.
        auto shadow = buildLayout(rect.width(), m_numberOfLines);
        QList<QTextLayout::FormatRange> formats = shadow->text.formats();
        for (auto& f : formats)
            f.format.setForeground(m_textShadowColor);
        shadow->text.setFormats(formats);
        painter.setPen(m_textShadowColor);
        shadow->text.draw(&painter, origin + m_textShadowOffset);
        painter.setPen(currentColor());
    }
    const int maxLines = m_numberOfLines;
    // When the layout holds more lines than allowed (clipping mode), only the allowed lines are
    // drawn.
    if (maxLines > 0 && layout->text.lineCount() > maxLines) {
        for (int i = 0; i < maxLines; ++i)
            layout->text.lineAt(i).draw(&painter, origin);
    } else {
        layout->text.draw(&painter, origin);
    }
    painter.restore();
}

} // namespace platform
