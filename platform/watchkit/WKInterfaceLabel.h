#pragma once
// A label: plain text in one colour or attributed text in runs of their own colours, white
// on the watch's black by default, in one line unless told otherwise (0 lines: as many as
// the text needs), ending in an ellipsis when it does not fit. A label is as wide as its
// text (up to its container) unless given a width.

#include "platform/watchkit/WKAttributedString.h"
#include "platform/watchkit/WKInterfaceObject.h"

#include <QColor>
#include <QFont>

#include <optional>

namespace platform {

class WKInterfaceLabel : public WKInterfaceObject {
    Q_OBJECT

public:
    explicit WKInterfaceLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // Plain text replaces attributed text and the other way round.
    void setText(const QString& text);
    // The text shown (the string of attributed text).
    QString text() const;
    void setTextColor(const QColor& color);
    QColor textColor() const { return m_textColor; }
    void setAttributedText(const WKAttributedString& text);
    // The attributed text, or the plain text in the label's colour.
    WKAttributedString attributedText() const;
    bool hasAttributedText() const { return m_attributed.has_value(); }
    // The colour the character at `index` is drawn in.
    QColor colorAtIndex(int index) const;

    void setFont(const QFont& font);
    QFont font() const { return m_font; }
    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_lines; }
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }

    // The text as drawn at the label's width, after truncation.
    QString displayedText() const;

    QSizeF sizeThatFits(const QSizeF& available) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<WKAttributedString> m_attributed;
    QColor m_textColor = QColor(255, 255, 255);
    QFont m_font;
    int m_lines = 1;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace platform
