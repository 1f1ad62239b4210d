#pragma once
// A small XML element tree for XMPP stanzas: a name, a namespace, attributes in order,
// child elements and character data. It is a value type: copies are deep and independent.
//
// Character data is kept per element and written before the children. XMPP stanzas carry
// either text (a body) or child elements, so the mixed-content order is not kept.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace platform {

class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(const QString& name, const QString& xmlns = {});
    // An element holding only text: <name>text</name>.
    static XmlElement withText(const QString& name, const QString& text, const QString& xmlns = {});
    // Parses one complete XML element (the first of the text) with the same rules as the
    // stream parser. Returns a null element on malformed input, a DTD or an unknown entity.
    static XmlElement parse(const QByteArray& xml, QString* error = nullptr);

    bool isNull() const { return m_name.isEmpty(); }

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // The namespace URI of the element (an empty one inherits its parent's when written).
    const QString& xmlns() const { return m_xmlns; }
    void setXmlns(const QString& xmlns) { m_xmlns = xmlns; }

    // Attributes. A missing attribute reads as a null QString.
    QString attribute(const QString& name) const;
    bool hasAttribute(const QString& name) const;
    void setAttribute(const QString& name, const QString& value);
    void removeAttribute(const QString& name);
    const QList<QPair<QString, QString>>& attributes() const { return m_attributes; }

    // Child elements.
    const std::vector<XmlElement>& children() const { return m_children; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    // Appends a copy and returns a reference to it (valid until the next change of children).
    XmlElement& addChild(const XmlElement& child);
    XmlElement& addChild(XmlElement&& child);
    // The first child with that name (and namespace, when one is given), or null.
    const XmlElement* firstChild(const QString& name, const QString& xmlns = {}) const;
    XmlElement* firstChild(const QString& name, const QString& xmlns = {});
    // The first child element of any name, or null.
    const XmlElement* firstChildElement() const;
    QList<const XmlElement*> childrenNamed(const QString& name, const QString& xmlns = {}) const;
    // Removes every child with that name (and namespace, when given); returns how many.
    int removeChildren(const QString& name, const QString& xmlns = {});
    void removeAllChildren() { m_children.clear(); }

    // Character data directly inside this element.
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    void appendText(const QString& text) { m_text += text; }
    // The text of this element and of all its descendants, in document order.
    QString stringValue() const;
    // Text of the first child with that name, or a null QString.
    QString childText(const QString& name, const QString& xmlns = {}) const;

    // Serialises compactly as UTF-8. `parentXmlns` is the namespace in scope: an xmlns
    // attribute is written only where the element's namespace differs from it.
    QByteArray toXml(const QString& parentXmlns = {}) const;
    QString toString(const QString& parentXmlns = {}) const { return QString::fromUtf8(toXml(parentXmlns)); }

    // Escaping for character data and for attribute values (double quotes). Characters that
    // XML 1.0 cannot carry (controls, unpaired surrogates, U+FFFE/U+FFFF) become U+FFFD.
    static QString escapeText(const QString& text);
    static QString escapeAttribute(const QString& value);

    // Structural equality: names, namespaces, attributes in order, text and children.
    bool operator==(const XmlElement& other) const;
    bool operator!=(const XmlElement& other) const { return !(*this == other); }

private:
    void write(QString& out, const QString& parentXmlns) const;
    void collectText(QString& out) const;

    QString m_name;
    QString m_xmlns;
    QList<QPair<QString, QString>> m_attributes;
    std::vector<XmlElement> m_children;
    QString m_text;
};

} // namespace platform
