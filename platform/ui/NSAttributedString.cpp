/*
 * Keeps the text in one QString and its attributes as a list of runs ordered by start. Each
 * mutator that changes attributes clips the range to the text, splits runs at both ends so the
 * range covers whole runs, changes those runs, and then merges neighbours whose attributes are
 * equal. That order of splitAt, change and mergeAdjacent is what the containment tests rely on.
 * Text edits are built from substring copies joined by append.
 */
#include "platform/ui/NSAttributedString.h"

#include <algorithm>

namespace platform {

// Only values that are set in the other overwrite these, so a merge never clears a value.
void NSTextAttributes::merge(const NSTextAttributes& o)
{
    if (o.font)
        font = o.font;
    if (o.foregroundColor)
        foregroundColor = o.foregroundColor;
    if (o.backgroundColor)
        backgroundColor = o.backgroundColor;
    if (o.underline)
        underline = o.underline;
    if (o.underlineColor)
        underlineColor = o.underlineColor;
    if (o.strikethrough)
        strikethrough = o.strikethrough;
    if (o.kern)
        kern = o.kern;
    if (o.baselineOffset)
        baselineOffset = o.baselineOffset;
}

// This is optional equality: two unset values are equal, and a set value never equals an unset
// one.
bool NSTextAttributes::operator==(const NSTextAttributes& o) const
{
    return font == o.font && foregroundColor == o.foregroundColor && backgroundColor == o.backgroundColor
        && underline == o.underline && underlineColor == o.underlineColor && strikethrough == o.strikethrough
        && kern == o.kern && baselineOffset == o.baselineOffset;
}

NSAttributedString::NSAttributedString(const QString& string, const NSTextAttributes& attributes) : m_string(string)
{
    // An empty string gets no runs, so any attributes given with it are dropped.
    if (!string.isEmpty())
        m_runs.append(Run{0, int(string.size()), attributes});
}

// A negative location or length becomes 0, and the end stays between start and the text size. For
// text of length 5, {3, 10} gives {3, 2} and {-2, 4} gives {0, 2}.
NSRange NSAttributedString::clip(NSRange range) const
{
    const int64_t start = std::clamp<int64_t>(range.location, 0, m_string.size());
    const int64_t end = std::clamp<int64_t>(range.location + std::max<int64_t>(0, range.length), start, m_string.size());
    return NSRange{start, end - start};
}

// Cuts only a run that strictly contains the index; an index at a boundary or outside the text
// changes nothing. For example, run {2, 5} split at 4 becomes {2, 2} and {4, 3}.
void NSAttributedString::splitAt(int index)
{
    for (int i = 0; i < m_runs.size(); ++i) {
        Run& r = m_runs[i];
        if (index > r.start && index < r.start + r.length) {
            Run tail{index, r.start + r.length - index, r.attributes};
            r.length = index - r.start;
            m_runs.insert(i + 1, tail);
            return;
        }
    }
}

// The index stays put after a removal, so a chain of three equal runs collapses into one.
void NSAttributedString::mergeAdjacent()
{
    for (int i = 1; i < m_runs.size();) {
        if (m_runs[i - 1].attributes == m_runs[i].attributes) {
            m_runs[i - 1].length += m_runs[i].length;
            m_runs.removeAt(i);
        } else {
            ++i;
        }
    }
}

void NSAttributedString::addAttributes(const NSTextAttributes& attributes, NSRange range)
{
    range = clip(range);
    if (range.length == 0)
        return;
    splitAt(int(range.location));
    splitAt(int(range.end()));
    // After both splits each run lies wholly inside or outside the range, so this test selects
    // exactly the range.
    for (Run& r : m_runs)
        if (r.start >= range.location && r.start + r.length <= range.end())
            r.attributes.merge(attributes);
    mergeAdjacent();
}

void NSAttributedString::setAttributes(const NSTextAttributes& attributes, NSRange range)
{
    range = clip(range);
    if (range.length == 0)
        return;
    splitAt(int(range.location));
    splitAt(int(range.end()));
    for (Run& r : m_runs)
        if (r.start >= range.location && r.start + r.length <= range.end())
            r.attributes = attributes;
    mergeAdjacent();
}

void NSAttributedString::append(const NSAttributedString& other)
{
    // The other's runs are shifted by this text's old length; mergeAdjacent then joins the seam if
    // attributes match.
    const int offset = int(m_string.size());
    m_string += other.m_string;
    for (Run r : other.m_runs) {
        r.start += offset;
        m_runs.append(r);
    }
    mergeAdjacent();
}

void NSAttributedString::append(const QString& text, const NSTextAttributes& attributes)
{
    append(NSAttributedString(text, attributes));
}

void NSAttributedString::replaceCharactersInRange(NSRange range, const QString& text)
{
    range = clip(range);
    // The new text takes the attributes of the first replaced character (or the one before).
    NSTextAttributes attrs;
    // An empty text gives the new text no attributes. An insertion takes the character before it,
    // or the first character when the insertion is at index 0.
    if (!m_string.isEmpty())
        attrs = attributesAtIndex(range.length > 0 ? range.location : std::max<int64_t>(0, range.location - 1));
    // The text is rebuilt as head, then new text, then tail; each append merges with its neighbour
    // when attributes agree.
    NSAttributedString head = attributedSubstringFromRange(NSRange{0, range.location});
    NSAttributedString tail = attributedSubstringFromRange(NSRange{range.end(), int64_t(m_string.size()) - range.end()});
    head.append(text, attrs);
    head.append(tail);
    *this = head;
}

NSTextAttributes NSAttributedString::attributesAtIndex(int64_t index) const
{
    for (const Run& r : m_runs)
        if (index >= r.start && index < r.start + r.length)
            return r.attributes;
    // An index outside every run gives empty attributes.
    return {};
}

NSAttributedString NSAttributedString::attributedSubstringFromRange(NSRange range) const
{
    range = clip(range);
    NSAttributedString out;
    // Each run is cut to the range and shifted so its start is relative to the substring.
    out.m_string = m_string.mid(int(range.location), int(range.length));
    for (const Run& r : m_runs) {
        const int s = std::max<int>(r.start, int(range.location));
        const int e = std::min<int>(r.start + r.length, int(range.end()));
        if (e > s)
            out.m_runs.append(Run{s - int(range.location), e - s, r.attributes});
    }
    return out;
}

bool NSAttributedString::operator==(const NSAttributedString& other) const
{
    if (m_string != other.m_string || m_runs.size() != other.m_runs.size())
        return false;
    for (int i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].start != other.m_runs[i].start || m_runs[i].length != other.m_runs[i].length
            || !(m_runs[i].attributes == other.m_runs[i].attributes))
            return false;
    return true;
}

} // namespace platform
