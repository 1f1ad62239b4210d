#pragma once
// Text in runs with their own colour and font, for labels, buttons and switch titles whose
// text changes colour by state (a highlighted mode, a band colour). A value type.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

struct WKTextAttributes {
    std::optional<QColor> foregroundColor;
    std::optional<QFont> font;

    bool operator==(const WKTextAttributes& other) const;
    bool operator!=(const WKTextAttributes& other) const { return !(*this == other); }
};

class WKAttributedString {
public:
    struct Run {
        QString text;
        WKTextAttributes attributes;
        bool operator==(const Run& other) const { return text == other.text && attributes == other.attributes; }
    };

    WKAttributedString() = default;
    explicit WKAttributedString(const QString& text, const WKTextAttributes& attributes = {});
    // The whole text in one colour.
    WKAttributedString(const QString& text, const QColor& color);

    void append(const QString& text, const WKTextAttributes& attributes = {});
    void append(const WKAttributedString& other);

    QString string() const;
    bool isEmpty() const { return string().isEmpty(); }
    const QList<Run>& runs() const { return m_runs; }
    // The attributes of the character at `index`; none outside the text.
    WKTextAttributes attributesAtIndex(int index) const;

    bool operator==(const WKAttributedString& other) const { return m_runs == other.m_runs; }
    bool operator!=(const WKAttributedString& other) const { return !(*this == other); }

private:
    QList<Run> m_runs;
};

} // namespace platform
