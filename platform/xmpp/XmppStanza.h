#pragma once
// The three XMPP stanza kinds as thin views over an element tree, with the accessors that
// clients read (addresses, type, id, body, error, delayed delivery).

#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppJID.h"

#include <QDateTime>

namespace platform {

namespace XmppNs {
inline const QString kClient = QStringLiteral("jabber:client");
inline const QString kStream = QStringLiteral("http://etherx.jabber.org/streams");
inline const QString kTls = QStringLiteral("urn:ietf:params:xml:ns:xmpp-tls");
inline const QString kSasl = QStringLiteral("urn:ietf:params:xml:ns:xmpp-sasl");
inline const QString kBind = QStringLiteral("urn:ietf:params:xml:ns:xmpp-bind");
inline const QString kSession = QStringLiteral("urn:ietf:params:xml:ns:xmpp-session");
inline const QString kStanzas = QStringLiteral("urn:ietf:params:xml:ns:xmpp-stanzas");
inline const QString kStreams = QStringLiteral("urn:ietf:params:xml:ns:xmpp-streams");
inline const QString kRegisterFeature = QStringLiteral("http://jabber.org/features/iq-register");
inline const QString kRegister = QStringLiteral("jabber:iq:register");
inline const QString kRoster = QStringLiteral("jabber:iq:roster");
inline const QString kDelay = QStringLiteral("urn:xmpp:delay");
inline const QString kLegacyDelay = QStringLiteral("jabber:x:delay");
inline const QString kPing = QStringLiteral("urn:xmpp:ping");
inline const QString kVCardTemp = QStringLiteral("vcard-temp");
inline const QString kVCardUpdate = QStringLiteral("vcard-temp:x:update");
inline const QString kCaps = QStringLiteral("http://jabber.org/protocol/caps");
inline const QString kDiscoInfo = QStringLiteral("http://jabber.org/protocol/disco#info");
inline const QString kDataForms = QStringLiteral("jabber:x:data");
} // namespace XmppNs

// Common accessors of iq, message and presence.
class XmppStanza : public XmlElement {
public:
    XmppStanza() = default;
    explicit XmppStanza(const XmlElement& element) : XmlElement(element) {}
    XmppStanza(const QString& name, const QString& type, const XmppJID& to, const QString& elementID = {});

    XmppJID from() const { return XmppJID::jidWithString(attribute(QStringLiteral("from"))); }
    XmppJID to() const { return XmppJID::jidWithString(attribute(QStringLiteral("to"))); }
    QString fromStr() const { return attribute(QStringLiteral("from")); }
    QString toStr() const { return attribute(QStringLiteral("to")); }
    QString type() const { return attribute(QStringLiteral("type")); }
    QString elementID() const { return attribute(QStringLiteral("id")); }
    void setElementID(const QString& id) { setAttribute(QStringLiteral("id"), id); }

    bool isErrorStanza() const { return type() == QLatin1String("error"); }
    // The <error/> child, or null.
    const XmlElement* errorElement() const { return firstChild(QStringLiteral("error")); }
    // The defined condition of the error ("item-not-found"), or a null QString.
    QString errorCondition() const;

    // A new unique stanza id.
    static QString generateID();
};

class XmppIQ : public XmppStanza {
public:
    XmppIQ() : XmppStanza(QStringLiteral("iq"), {}, {}) {}
    explicit XmppIQ(const XmlElement& element) : XmppStanza(element) {}
    // type: "get", "set", "result" or "error". A new id is made when none is given.
    XmppIQ(const QString& type, const XmppJID& to = {}, const QString& elementID = {}, const XmlElement& child = {});

    bool isGetIQ() const { return type() == QLatin1String("get"); }
    bool isSetIQ() const { return type() == QLatin1String("set"); }
    bool isResultIQ() const { return type() == QLatin1String("result"); }
    bool isErrorIQ() const { return type() == QLatin1String("error"); }
    bool requiresResponse() const { return isGetIQ() || isSetIQ(); }
    // The payload: the first child element that is not <error/>.
    const XmlElement* childElement() const;

    // The empty result of a get or set.
    static XmppIQ resultFor(const XmppIQ& request);
    // An error reply of the given type and defined condition ("cancel", "service-unavailable").
    static XmppIQ errorFor(const XmppIQ& request, const QString& errorType, const QString& condition);
};

class XmppMessage : public XmppStanza {
public:
    XmppMessage() : XmppStanza(QStringLiteral("message"), {}, {}) {}
    explicit XmppMessage(const XmlElement& element) : XmppStanza(element) {}
    XmppMessage(const QString& type, const XmppJID& to, const QString& body = {});

    // A missing type means "normal".
    bool isChatMessage() const { return type() == QLatin1String("chat"); }
    bool isChatMessageWithBody() const { return isChatMessage() && hasBody(); }
    bool hasBody() const { return firstChild(QStringLiteral("body")) != nullptr; }
    QString body() const { return childText(QStringLiteral("body")); }

    // Delayed delivery: the message carries <delay xmlns='urn:xmpp:delay'/> (or the older
    // <x xmlns='jabber:x:delay'/>): it was stored and is delivered later.
    bool wasDelayed() const;
    // The stamp of the delay child in UTC, or an invalid date.
    QDateTime delayedDeliveryDate() const;
};

class XmppPresence : public XmppStanza {
public:
    // An available presence (no type attribute).
    XmppPresence() : XmppStanza(QStringLiteral("presence"), {}, {}) {}
    explicit XmppPresence(const XmlElement& element) : XmppStanza(element) {}
    // An empty type makes an available presence.
    explicit XmppPresence(const QString& type, const XmppJID& to = {});

    // The type, with a missing attribute read as "available".
    QString type() const;
    bool isAvailable() const { return type() == QLatin1String("available"); }
    QString show() const { return childText(QStringLiteral("show")); }
    QString status() const { return childText(QStringLiteral("status")); }
    int priority() const { return childText(QStringLiteral("priority")).toInt(); }
};

// XEP-0082 date-time ("2002-09-10T23:08:25Z", fractions and offsets allowed) in UTC.
QDateTime parseXmppDateTime(const QString& stamp);

} // namespace platform
