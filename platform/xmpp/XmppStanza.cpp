/*
 * Builds and reads the XMPP stanzas iq, message and presence on top of XmlElement. Constructors
 * add "type", "to" and "id" only when they are given, and the iq reply factories copy the
 * request's id and address the reply to its sender. Delay stamps go through parseXmppDateTime,
 * which converts them to UTC.
 */
#include "platform/xmpp/XmppStanza.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>

namespace platform {

// An empty type, an invalid "to" or an empty id leaves that attribute out.
XmppStanza::XmppStanza(const QString& name, const QString& type, const XmppJID& to, const QString& elementID)
    : XmlElement(name)
{
    if (!type.isEmpty())
        setAttribute(QStringLiteral("type"), type);
    if (to.isValid())
        setAttribute(QStringLiteral("to"), to.full());
    if (!elementID.isEmpty())
        setAttribute(QStringLiteral("id"), elementID);
}

// For <error><item-not-found xmlns='…stanzas'/><text/></error> this returns "item-not-found";
// <text/> is skipped even though it shares the namespace.
QString XmppStanza::errorCondition() const
{
    const XmlElement* error = errorElement();
    if (!error)
        return {};
    for (const XmlElement& c : error->children()) {
        if (c.xmlns() == XmppNs::kStanzas && c.name() != QLatin1String("text"))
            return c.name();
    }
    return {};
}

// The random part is written as 16 zero-padded hex digits, followed by "-" and the atomic counter,
// e.g. "00000000000000ff-3". The counter keeps ids from one process distinct even if the random
// parts repeat.
QString XmppStanza::generateID()
{
    static std::atomic<quint64> counter{0};
    const quint64 n = ++counter;
    const quint64 r = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1-%2").arg(r, 16, 16, QLatin1Char('0')).arg(n);
}

// An empty id is replaced by generateID, and a null child is not added.
XmppIQ::XmppIQ(const QString& type, const XmppJID& to, const QString& elementID, const XmlElement& child)
    : XmppStanza(QStringLiteral("iq"), type, to, elementID.isEmpty() ? generateID() : elementID)
{
    if (!child.isNull())
        addChild(child);
}

const XmlElement* XmppIQ::childElement() const
{
    for (const XmlElement& c : children()) {
        if (c.name() != QLatin1String("error"))
            return &c;
    }
    return nullptr;
}

// The reply keeps the request's id; if the request had no "from", the reply gets no "to".
XmppIQ XmppIQ::resultFor(const XmppIQ& request)
{
    XmppIQ iq(QStringLiteral("result"), XmppJID(), request.elementID());
    if (request.hasAttribute(QStringLiteral("from")))
        iq.setAttribute(QStringLiteral("to"), request.fromStr());
    return iq;
}

// For example, errorFor(req, "cancel", "service-unavailable") gives <iq type='error'> with the
// request's id and an <error type='cancel'> holding <service-unavailable/> in the stanzas
// namespace.
XmppIQ XmppIQ::errorFor(const XmppIQ& request, const QString& errorType, const QString& condition)
{
    XmppIQ iq(QStringLiteral("error"), XmppJID(), request.elementID());
    if (request.hasAttribute(QStringLiteral("from")))
        iq.setAttribute(QStringLiteral("to"), request.fromStr());
    XmlElement error(QStringLiteral("error"));
    error.setAttribute(QStringLiteral("type"), errorType);
    error.addChild(XmlElement(condition, XmppNs::kStanzas));
    iq.addChild(std::move(error));
    return iq;
}

// A null body adds no <body/>, but an empty non-null body adds an empty one.
XmppMessage::XmppMessage(const QString& type, const XmppJID& to, const QString& body)
    : XmppStanza(QStringLiteral("message"), type, to)
{
    if (!body.isNull())
        addChild(XmlElement::withText(QStringLiteral("body"), body));
}

bool XmppMessage::wasDelayed() const
{
    return firstChild(QStringLiteral("delay"), XmppNs::kDelay) || firstChild(QStringLiteral("x"), XmppNs::kLegacyDelay);
}

QDateTime XmppMessage::delayedDeliveryDate() const
{
    // The urn:xmpp:delay form is preferred when both kinds of delay child are present.
    if (const XmlElement* delay = firstChild(QStringLiteral("delay"), XmppNs::kDelay))
        return parseXmppDateTime(delay->attribute(QStringLiteral("stamp")));
    if (const XmlElement* x = firstChild(QStringLiteral("x"), XmppNs::kLegacyDelay)) {
        // The older form: CCYYMMDDThh:mm:ss in UTC.
        QDateTime d = QDateTime::fromString(x->attribute(QStringLiteral("stamp")), QStringLiteral("yyyyMMdd'T'HH:mm:ss"));
        // setTimeSpec marks the parsed clock time as UTC instead of converting it from local time.
        if (d.isValid())
            d.setTimeSpec(Qt::UTC);
        return d;
    }
    return {};
}

XmppPresence::XmppPresence(const QString& type, const XmppJID& to) : XmppStanza(QStringLiteral("presence"), type, to) {}

QString XmppPresence::type() const
{
    QString t = attribute(QStringLiteral("type"));
    return t.isNull() ? QStringLiteral("available") : t;
}

// For example, "2002-09-10T23:08:25.1234-05:00" keeps the fraction's first three digits (123 ms)
// and gets offset -18000 s, giving 2002-09-11T04:08:25.123 UTC. A fraction ".5" is padded to
// "500", i.e. 500 ms.
QDateTime parseXmppDateTime(const QString& stamp)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)"));
    QRegularExpressionMatch m = re.match(stamp.trimmed());
    if (!m.hasMatch())
        return {};
    QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return {};
    int offset = 0;
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // Characters 1–2 are the hours and 4–5 the minutes, and the sign applies to both.
        offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
    }
    QDateTime d(date, time, Qt::OffsetFromUTC, offset);
    return d.toUTC();
}

} // namespace platform
