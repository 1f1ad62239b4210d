/*
 * Implements the element tree. Lookups scan the attributes and children in their stored order, and
 * edits change them in place. write walks the tree recursively, passing each child the namespace
 * in scope, so that xmlns appears only where it changes. parse runs the stream parser in document
 * mode over the whole input and returns its first element or its first error. escape maps
 * characters for text or for attributes and replaces any that XML 1.0 cannot carry.
 */
#include "platform/xmpp/XmlElement.h"

#include "platform/xmpp/XmlStreamParser.h"

namespace platform {

XmlElement::XmlElement(const QString& name, const QString& xmlns) : m_name(name), m_xmlns(xmlns) {}

XmlElement XmlElement::withText(const QString& name, const QString& text, const QString& xmlns)
{
    XmlElement e(name, xmlns);
    e.m_text = text;
    return e;
}

// The whole input is fed and finished in one go, and the events are read in order. An element
// completed before a later error is still returned; an error first fills *error and gives a null
// element.
XmlElement XmlElement::parse(const QByteArray& xml, QString* error)
{
    XmlStreamParser parser(XmlStreamParser::Mode::Document);
    parser.feed(xml);
    parser.finish();
    for (XmlStreamParser::Event& event : parser.takeEvents()) {
        if (event.kind == XmlStreamParser::Event::Element)
            return std::move(event.element);
        if (event.kind == XmlStreamParser::Event::Error) {
            if (error)
                *error = event.error;
            return {};
        }
    }
    if (error)
        *error = QStringLiteral("no element");
    return {};
}

QString XmlElement::attribute(const QString& name) const
{
    for (const auto& a : m_attributes) {
        if (a.first == name)
            return a.second;
    }
    return {};
}

bool XmlElement::hasAttribute(const QString& name) const
{
    for (const auto& a : m_attributes) {
        if (a.first == name)
            return true;
    }
    return false;
}

// An existing name keeps its position and takes the new value; a new name is appended, so
// attributes keep the order in which they were first set.
void XmlElement::setAttribute(const QString& name, const QString& value)
{
    for (auto& a : m_attributes) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    m_attributes.append({name, value});
}

void XmlElement::removeAttribute(const QString& name)
{
    m_attributes.removeIf([&](const QPair<QString, QString>& a) { return a.first == name; });
}

// The reference points into the vector; a later push_back may reallocate it, which ends its
// validity.
XmlElement& XmlElement::addChild(const XmlElement& child)
{
    m_children.push_back(child);
    return m_children.back();
}

XmlElement& XmlElement::addChild(XmlElement&& child)
{
    m_children.push_back(std::move(child));
    return m_children.back();
}

// An empty xmlns matches a child of any namespace.
const XmlElement* XmlElement::firstChild(const QString& name, const QString& xmlns) const
{
    for (const XmlElement& c : m_children) {
        if (c.m_name == name && (xmlns.isEmpty() || c.m_xmlns == xmlns))
            return &c;
    }
    return nullptr;
}

// Reuses the const lookup; since this object is not const, the cast gives a pointer into its own
// children.
XmlElement* XmlElement::firstChild(const QString& name, const QString& xmlns)
{
    return const_cast<XmlElement*>(static_cast<const XmlElement*>(this)->firstChild(name, xmlns));
}

const XmlElement* XmlElement::firstChildElement() const
{
    return m_children.empty() ? nullptr : &m_children.front();
}

QList<const XmlElement*> XmlElement::childrenNamed(const QString& name, const QString& xmlns) const
{
    QList<const XmlElement*> out;
    for (const XmlElement& c : m_children) {
        if (c.m_name == name && (xmlns.isEmpty() || c.m_xmlns == xmlns))
            out.append(&c);
    }
    return out;
}

// The count is the difference in size before and after erasing.
int XmlElement::removeChildren(const QString& name, const QString& xmlns)
{
    auto before = m_children.size();
    std::erase_if(m_children, [&](const XmlElement& c) { return c.m_name == name && (xmlns.isEmpty() || c.m_xmlns == xmlns); });
    return static_cast<int>(before - m_children.size());
}

QString XmlElement::stringValue() const
{
    QString out;
    collectText(out);
    return out;
}

// Depth first, each element's own text before its children's, the same order write uses.
void XmlElement::collectText(QString& out) const
{
    out += m_text;
    for (const XmlElement& c : m_children)
        c.collectText(out);
}

// An element present but without text yields an empty, non-null string, while a missing one yields
// null, so callers can tell the two apart with isNull.
QString XmlElement::childText(const QString& name, const QString& xmlns) const
{
    const XmlElement* c = firstChild(name, xmlns);
    if (!c)
        return {};
    QString s = c->stringValue();
    if (s.isNull())
        s = QLatin1String(""); // present but empty differs from missing
    return s;
}

namespace {

// The Char ranges of XML 1.0: they exclude the other C0 controls, the surrogate code units and
// U+FFFE/U+FFFF.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString escape(const QString& in, bool attribute)
{
    QString out;
    out.reserve(in.size() + 8);
    const int n = in.size();
    for (int i = 0; i < n; ++i) {
        QChar ch = in.at(i);
        char32_t code = ch.unicode();
        // A surrogate pair is copied as a unit. It must be handled before the range check, because
        // each half on its own lies outside the allowed ranges.
        if (ch.isHighSurrogate() && i + 1 < n && in.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += in.at(++i);
            continue;
        }
        // A lone surrogate or a disallowed character such as U+0001 becomes U+FFFD.
        if (ch.isSurrogate() || !isXmlChar(code)) {
            out += QChar(0xFFFD);
            continue;
        }
        switch (code) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // Quotes are escaped only in attribute values, which write puts in double quotes; in text
        // they stay as they are.
        case '"':
            if (attribute)
                out += QLatin1String("&quot;");
            else
                out += ch;
            break;
        case '\'':
            if (attribute)
                out += QLatin1String("&apos;");
            else
                out += ch;
            break;
        // Attribute values are normalised by the reader: keep these as references.
        case '\t': out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        case '\n': out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        // A raw CR is folded into LF by every reader, in text as in attributes.
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += ch;
        }
    }
    return out;
}

} // namespace

QString XmlElement::escapeText(const QString& text)
{
    return escape(text, false);
}

QString XmlElement::escapeAttribute(const QString& value)
{
    return escape(value, true);
}

QByteArray XmlElement::toXml(const QString& parentXmlns) const
{
    QString out;
    write(out, parentXmlns);
    return out.toUtf8();
}

void XmlElement::write(QString& out, const QString& parentXmlns) const
{
    out += QLatin1Char('<');
    out += m_name;
    // The namespace in scope for the children: the element's own one, or its parent's when it has
    // none.
    const QString& scope = m_xmlns.isEmpty() ? parentXmlns : m_xmlns;
    // A child in the same namespace as its parent writes no xmlns, and neither does a child with
    // an empty namespace, which inherits its parent's when read back.
    if (!m_xmlns.isEmpty() && m_xmlns != parentXmlns) {
        out += QLatin1String(" xmlns=\"");
        out += escapeAttribute(m_xmlns);
        out += QLatin1Char('"');
    }
    for (const auto& a : m_attributes) {
        if (a.first == QLatin1String("xmlns"))
            continue; // the namespace is the element's own field
        out += QLatin1Char(' ');
        out += a.first;
        out += QLatin1String("=\"");
        out += escapeAttribute(a.second);
        out += QLatin1Char('"');
    }
    // An element without text and without children is written self-closed, as <x/>.
    if (m_text.isEmpty() && m_children.empty()) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    // All the text comes before the children, so interleaved text and elements are not reproduced.
    out += escapeText(m_text);
    for (const XmlElement& c : m_children)
        c.write(out, scope);
    out += QLatin1String("</");
    out += m_name;
    out += QLatin1Char('>');
}

// The attribute lists are compared in order, so the same attributes set in a different order
// compare unequal.
bool XmlElement::operator==(const XmlElement& other) const
{
    return m_name == other.m_name && m_xmlns == other.m_xmlns && m_attributes == other.m_attributes
        && m_text == other.m_text && m_children == other.m_children;
}

} // namespace platform
