#pragma once
// Text with attributes on ranges of it: font, colours, underline, strike-through, kerning
// and a baseline offset. A value type; NSMutableAttributedString is the same class, since
// every value here can be changed.

#include "platform/ui/UIGeometry.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

struct NSTextAttributes {
    std::optional<QFont> font;
    std::optional<QColor> foregroundColor;
    std::optional<QColor> backgroundColor;
    std::optional<bool> underline;
    std::optional<QColor> underlineColor;
    std::optional<bool> strikethrough;
    std::optional<double> kern;           // extra points after each character
    std::optional<double> baselineOffset; // points up

    // Values set in `other` replace these.
    void merge(const NSTextAttributes& other);
    bool operator==(const NSTextAttributes& other) const;
};

class NSAttributedString {
public:
    struct Run {
        int start = 0;
        int length = 0;
        NSTextAttributes attributes;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(const QString& string, const NSTextAttributes& attributes = {});

    const QString& string() const { return m_string; }
    int64_t length() const { return m_string.size(); }
    bool isEmpty() const { return m_string.isEmpty(); }

    // Adds (merges) attributes on a range; a range outside the text is clipped to it.
    void addAttributes(const NSTextAttributes& attributes, NSRange range);
    // Replaces the attributes of a range.
    void setAttributes(const NSTextAttributes& attributes, NSRange range);
    void append(const NSAttributedString& other);
    void append(const QString& text, const NSTextAttributes& attributes = {});
    void replaceCharactersInRange(NSRange range, const QString& text);

    NSTextAttributes attributesAtIndex(int64_t index) const;
    // Runs of equal attributes covering the whole text, in order.
    const QList<Run>& runs() const { return m_runs; }

    NSAttributedString attributedSubstringFromRange(NSRange range) const;

    bool operator==(const NSAttributedString& other) const;
    bool operator!=(const NSAttributedString& other) const { return !(*this == other); }

private:
    void splitAt(int index);
    void mergeAdjacent();
    NSRange clip(NSRange range) const;

    QString m_string;
    QList<Run> m_runs;
};

using NSMutableAttributedString = NSAttributedString;

} // namespace platform
