/*
 * Defines the two logging categories and writes stanza lines after passing each element through a
 * copy-and-redact step. redactInPlace walks the element tree. SASL exchange elements and password
 * or digest elements lose their whole text. Password fields of data forms keep their structure,
 * with each value hidden. Every other child is redacted recursively. logElement and logText check
 * the debug level first, so nothing is copied or serialized while the stanza log is off.
 */
#include "platform/xmpp/XmppLog.h"

#include "platform/xmpp/XmppStanza.h"

namespace platform {

// Both categories are enabled from info upward, so the debug-level stanza lines stay off until
// setStanzaLoggingEnabled turns them on.
Q_LOGGING_CATEGORY(lcXmpp, "qb.xmpp", QtInfoMsg)
Q_LOGGING_CATEGORY(lcXmppStanza, "qb.xmpp.stanza", QtInfoMsg)

void XmppLog::setStanzaLoggingEnabled(bool enabled)
{
    // The category is reached through a const accessor. The cast changes that single shared
    // object, so the switch applies to the whole process.
    const_cast<QLoggingCategory&>(lcXmppStanza()).setEnabled(QtDebugMsg, enabled);
}

bool XmppLog::isStanzaLoggingEnabled()
{
    return lcXmppStanza().isDebugEnabled();
}

namespace {

void redactText(XmlElement& e)
{
    // An element without text is left untouched, so an empty <success/> stays readable in the log.
    if (!e.stringValue().isEmpty()) {
        e.removeAllChildren();
        e.setText(XmppLog::kRedacted);
    }
}

void redactInPlace(XmlElement& e)
{
    const QString& name = e.name();
    if (e.xmlns() == XmppNs::kSasl
        && (name == QLatin1String("auth") || name == QLatin1String("response") || name == QLatin1String("challenge")
            || name == QLatin1String("success"))) {
        redactText(e);
        return;
    }
    if (name == QLatin1String("password") || name == QLatin1String("digest")) {
        redactText(e);
        return;
    }
    // A data-form field of a password keeps its structure with the values hidden.
    std::vector<XmlElement> children = e.children();
    e.removeAllChildren();
    for (XmlElement& c : children) {
        bool secretField = c.name() == QLatin1String("field") && c.xmlns() == XmppNs::kDataForms
            && (c.attribute(QStringLiteral("var")).contains(QLatin1String("password"), Qt::CaseInsensitive)
                || c.attribute(QStringLiteral("type")) == QLatin1String("text-private"));
        if (secretField) {
            std::vector<XmlElement> fieldChildren = c.children();
            c.removeAllChildren();
            for (XmlElement& v : fieldChildren) {
                if (v.name() == QLatin1String("value"))
                    redactText(v);
                c.addChild(std::move(v));
            }
        } else {
            redactInPlace(c);
        }
        e.addChild(std::move(c));
    }
}

} // namespace

XmlElement XmppLog::redacted(const XmlElement& element)
{
    XmlElement copy = element;
    redactInPlace(copy);
    return copy;
}

void XmppLog::logElement(bool outgoing, const XmlElement& element)
{
    if (!lcXmppStanza().isDebugEnabled())
        return;
    const QString text = redacted(element).toString(XmppNs::kClient);
    qCDebug(lcXmppStanza).noquote() << (outgoing ? "SEND:" : "RECV:") << text;
}

void XmppLog::logText(bool outgoing, const QString& text)
{
    if (!lcXmppStanza().isDebugEnabled())
        return;
    qCDebug(lcXmppStanza).noquote() << (outgoing ? "SEND:" : "RECV:") << text;
}

} // namespace platform
