/*
 * Keeps an attributed string as a list of runs, each a piece of text with one set of attributes.
 * Every way of building one goes through append, which drops empty text and merges a piece into
 * the last run when their attributes are equal. The plain string is the runs joined, and
 * attributesAtIndex walks the runs, adding up their lengths.
 */
#include "platform/watchkit/WKAttributedString.h"

namespace platform {

// Two attribute sets are equal only when colour and font both agree, including which of them are
// unset.
bool WKTextAttributes::operator==(const WKTextAttributes& other) const
{
    return foregroundColor == other.foregroundColor && font == other.font;
}

WKAttributedString::WKAttributedString(const QString& text, const WKTextAttributes& attributes)
{
    append(text, attributes);
}

WKAttributedString::WKAttributedString(const QString& text, const QColor& color)
{
    append(text, WKTextAttributes{color, std::nullopt});
}

void WKAttributedString::append(const QString& text, const WKTextAttributes& attributes)
{
    if (text.isEmpty())
        return;
    // Neighbours with equal attributes are one run, so equal texts compare equal however
    // they were put together.
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes)
        m_runs.last().text += text;
    else
        m_runs.append(Run{text, attributes});
}

void WKAttributedString::append(const WKAttributedString& other)
{
    for (const Run& run : other.m_runs)
        append(run.text, run.attributes);
}

QString WKAttributedString::string() const
{
    QString s;
    for (const Run& run : m_runs)
        s += run.text;
    return s;
}

WKTextAttributes WKAttributedString::attributesAtIndex(int index) const
{
    if (index < 0)
        return {};
    // With runs "ab" and "cd", index 3 is not below 0 + 2, so start becomes 2, and it is below 2 +
    // 2, so the second run answers. Index 4 passes both runs and gets the empty attributes.
    int start = 0;
    for (const Run& run : m_runs) {
        if (index < start + run.text.size())
            return run.attributes;
        start += run.text.size();
    }
    return {};
}

} // namespace platform
