#pragma once
// A label: plain or attributed text in one or more lines, centred vertically in its bounds,
// aligned, wrapped and truncated as the platform does (numberOfLines 1 by default, 0 for as
// many as needed; the last line ends in an ellipsis when the text does not fit). It takes no
// touches by default.

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIView.h"

#include <QFont>

#include <optional>

class QTextLayout;

namespace platform {

class UILabel : public UIView {
    Q_OBJECT

public:
    explicit UILabel(const QRectF& frame = QRectF());
    ~UILabel() override;

    QString text() const;
    void setText(const QString& text);
    // Attributed text overrides font and colour where its runs set them.
    NSAttributedString attributedText() const;
    void setAttributedText(const NSAttributedString& text);
    bool hasAttributedText() const { return m_attributed.has_value(); }

    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const QColor& color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double width) { m_preferredMaxLayoutWidth = width; }
    QColor shadowColor() const { return m_textShadowColor; }
    void setShadowColor(const QColor& color);
    QPointF shadowOffset() const { return m_textShadowOffset; }
    void setShadowOffset(const QPointF& offset);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;
    // Where the text is drawn inside the bounds (lines used, after truncation).
    QRectF textRectForBounds(const QRectF& bounds, int numberOfLines) const;
    // The text as drawn, after truncation (tests).
    QString displayedText() const;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    virtual void drawTextInRect(QPainter& painter, const QRectF& rect);

private:
    struct Layout;
    std::unique_ptr<Layout> buildLayout(double width, int maxLines) const;
    NSAttributedString effectiveText() const;
    QColor currentColor() const;
    void textChanged();

    QString m_text;
    std::optional<NSAttributedString> m_attributed;
    QFont m_font;
    QColor m_textColor = QColor(0, 0, 0);
    QColor m_highlightedTextColor;
    QColor m_textShadowColor;
    QPointF m_textShadowOffset = QPointF(0, -1);
    bool m_highlighted = false;
    bool m_enabled = true;
    NSTextAlignment m_alignment = NSTextAlignment::Natural;
    int m_numberOfLines = 1;
    NSLineBreakMode m_lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    bool m_adjustsFontSize = false;
    double m_minimumScaleFactor = 0;
    double m_preferredMaxLayoutWidth = 0;
};

} // namespace platform
