/*
 * Keeps either plain text with one colour or an attributed string, never both in use. It hands the
 * text, font, colour, alignment and line limit to WKTextLayout to measure, truncate and draw.
 * Setters that can change the text's size ask for a page layout, and colour or alignment changes
 * only repaint.
 */
#include "platform/watchkit/WKInterfaceLabel.h"

#include "platform/watchkit/WKTextLayout.h"

#include <QPainter>

namespace platform {

WKInterfaceLabel::WKInterfaceLabel(const QString& text, QWidget* parent)
    : WKInterfaceObject(parent), m_text(text), m_font(WKSystemFont(15))
{
}

void WKInterfaceLabel::setText(const QString& text)
{
    // The early return applies only when nothing would change. Setting the same string while
    // attributed text is shown still drops the attributes.
    if (m_text == text && !m_attributed)
        return;
    m_text = text;
    m_attributed.reset();
    contentChanged(true);
}

QString WKInterfaceLabel::text() const
{
    return m_attributed ? m_attributed->string() : m_text;
}

void WKInterfaceLabel::setTextColor(const QColor& color)
{
    // An invalid colour falls back to the default white instead of being stored.
    m_textColor = color.isValid() ? color : QColor(255, 255, 255);
    contentChanged(false);
}

void WKInterfaceLabel::setAttributedText(const WKAttributedString& text)
{
    m_attributed = text;
    m_text = text.string();
    contentChanged(true);
}

WKAttributedString WKInterfaceLabel::attributedText() const
{
    // Plain text is wrapped in a one-colour attributed string, so measuring, truncating and
    // drawing all take a single path.
    return m_attributed ? *m_attributed : WKAttributedString(m_text, m_textColor);
}

QColor WKInterfaceLabel::colorAtIndex(int index) const
{
    if (!m_attributed)
        return m_textColor;
    // Runs without a foreground colour of their own are drawn in the label's text colour.
    return m_attributed->attributesAtIndex(index).foregroundColor.value_or(m_textColor);
}

void WKInterfaceLabel::setFont(const QFont& font)
{
    m_font = font;
    contentChanged(true);
}

void WKInterfaceLabel::setNumberOfLines(int lines)
{
    // Negative counts become 0, which means as many lines as the text needs.
    m_lines = std::max(0, lines);
    contentChanged(true);
}

void WKInterfaceLabel::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    contentChanged(false);
}

QString WKInterfaceLabel::displayedText() const
{
    // Uses the current widget width, so the result reflects the last layout, not any pending one.
    return WKTextLayout::displayedText(attributedText(), WKTextLayout::Style{m_font, m_textColor, m_alignment, m_lines},
                                       width());
}

QSizeF WKInterfaceLabel::sizeThatFits(const QSizeF& available) const
{
    const WKAttributedString text = attributedText();
    if (text.isEmpty())
        return QSizeF(0, 0);
    // The width is raised to at least 1, so an available width of 0 or a negative one still gives
    // the layout a positive width to wrap against.
    return WKTextLayout::measure(text, WKTextLayout::Style{m_font, m_textColor, m_alignment, m_lines},
                                 std::max(1.0, available.width()));
}

void WKInterfaceLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    WKTextLayout::draw(painter, QRectF(rect()), attributedText(),
                       WKTextLayout::Style{m_font, m_textColor, m_alignment, m_lines});
}

} // namespace platform
