/*
 * Tests the stanza wrappers and log redaction. Messages are checked for delayed-delivery markers
 * and the chat-with-body test. Presences are checked for type and sender, and IQs for how replies
 * are built. XmppLog::redacted is checked for hiding SASL payloads and passwords while leaving
 * other stanzas unchanged. A local helper parses XML text into an XmppMessage.
 */
#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppStanza.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// The helper flags a null parse as a failure but still wraps the element, so a bad fixture reports
// its XML text.
XmppMessage message(const char* xml)
{
    XmlElement e = XmlElement::parse(QByteArray(xml));
    EXPECT_FALSE(e.isNull()) << xml;
    return XmppMessage(e);
}
} // namespace

TEST(XmppMessage, DetectsDelayedDelivery)
{
    // The delayed field says whether a delay marker is present; stamp is the expected UTC time,
    // left null when there is no marker or the stamp cannot be read.
    struct Case {
        const char* xml;
        bool delayed;
        QDateTime stamp;
    } cases[] = {
        {"<message type='chat'><body>x</body><delay xmlns='urn:xmpp:delay' from='localhost' stamp='2026-05-31T23:59:58Z'/></message>",
         true, QDateTime(QDate(2026, 5, 31), QTime(23, 59, 58), Qt::UTC)},
        {"<message type='chat'><body>x</body><delay xmlns='urn:xmpp:delay' stamp='2026-06-01T01:00:00.250+02:00'/></message>",
         true, QDateTime(QDate(2026, 5, 31), QTime(23, 0, 0, 250), Qt::UTC)},
        {"<message><body>x</body><x xmlns='jabber:x:delay' stamp='20260531T23:59:58'/></message>", true,
         QDateTime(QDate(2026, 5, 31), QTime(23, 59, 58), Qt::UTC)},
        {"<message type='chat'><body>x</body></message>", false, {}},
        // A "delay" of another namespace is not the delayed-delivery marker.
        {"<message type='chat'><body>x</body><delay xmlns='urn:example:other'/></message>", false, {}},
        {"<message type='chat'><body>x</body><delay xmlns='urn:xmpp:delay' stamp='yesterday'/></message>", true, {}},
    };
    // In the second case, 01:00:00.250 at +02:00 becomes 23:00:00.250 UTC on the previous day. The
    // legacy jabber:x:delay form has no date separators and is read as UTC. The last case shows a
    // marker still counts as delayed when its stamp cannot be parsed.
    for (const Case& c : cases) {
        XmppMessage m = message(c.xml);
        EXPECT_EQ(m.wasDelayed(), c.delayed) << c.xml;
        EXPECT_EQ(m.delayedDeliveryDate(), c.stamp) << c.xml;
    }
}

TEST(XmppMessage, KindsAndBodies)
{
    // Only type 'chat' with a body element qualifies; an empty body still counts, while a subject
    // alone or another type does not.
    EXPECT_TRUE(message("<message type='chat'><body>x</body></message>").isChatMessageWithBody());
    EXPECT_FALSE(message("<message type='normal'><body>x</body></message>").isChatMessageWithBody());
    EXPECT_FALSE(message("<message><body>x</body></message>").isChatMessageWithBody());
    EXPECT_FALSE(message("<message type='chat'><subject>x</subject></message>").isChatMessageWithBody());
    EXPECT_TRUE(message("<message type='chat'><body/></message>").isChatMessageWithBody());

    // A presence without a type attribute reports "available", and from() yields the part before
    // '@' as the user.
    XmppPresence none(XmlElement::parse("<presence from='a@b/c'/>"));
    EXPECT_EQ(none.type(), "available");
    EXPECT_EQ(none.from().user(), "a");
    XmppPresence sub(XmlElement::parse("<presence type='subscribe'/>"));
    EXPECT_EQ(sub.type(), "subscribe");
}

TEST(XmppIQ, RepliesGoBackToTheSender)
{
    XmppIQ get(XmlElement::parse("<iq type='get' id='p1' from='a@localhost/r' to='b@localhost/s'><ping xmlns='urn:xmpp:ping'/></iq>"));
    // The reply keeps the request's id, is addressed to the request's sender and carries no child,
    // so the ping payload is not echoed.
    XmppIQ result = XmppIQ::resultFor(get);
    EXPECT_EQ(result.type(), "result");
    EXPECT_EQ(result.elementID(), "p1");
    EXPECT_EQ(result.toStr(), "a@localhost/r");
    EXPECT_EQ(result.childCount(), 0);
    // errorFor takes the error type and the condition, and errorCondition reads the condition
    // back.
    XmppIQ error = XmppIQ::errorFor(get, "cancel", "service-unavailable");
    EXPECT_EQ(error.errorCondition(), "service-unavailable");
    EXPECT_EQ(error.toStr(), "a@localhost/r");
    // A request with no from attribute, as in a server roster push, gets a reply with no to
    // attribute.
    XmppIQ fromServer(XmlElement::parse("<iq type='set' id='push'><query xmlns='jabber:iq:roster'/></iq>"));
    EXPECT_FALSE(XmppIQ::resultFor(fromServer).hasAttribute("to"));
    EXPECT_EQ(fromServer.childElement()->name(), "query");
}

TEST(XmppLog, RedactsSaslAndPasswords)
{
    // The fixtures are SASL elements, a registration password, an error reply that echoes the
    // password, and a data-form field named password. In each, the secret text must vanish and the
    // redaction mark must appear.
    const char* secrets[] = {
        "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='SCRAM-SHA-1'>biwsbj11c2VyLHI9bm9uY2U=</auth>",
        "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>cj1ub25jZQ==</challenge>",
        "<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>Yz1iaXdzLHI9bm9uY2U=</response>",
        "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>dj1zaWduYXR1cmU=</success>",
        "<iq type='set' id='r'><query xmlns='jabber:iq:register'><username>u</username><password>biwsbj11c2VyLHI9bm9uY2U=</password></query></iq>",
        "<iq type='error' id='r'><query xmlns='jabber:iq:register'><password>biwsbj11c2VyLHI9bm9uY2U=</password></query>"
        "<error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
        "<iq type='set' id='r'><query xmlns='jabber:iq:register'><x xmlns='jabber:x:data' type='submit'>"
        "<field var='password'><value>biwsbj11c2VyLHI9bm9uY2U=</value></field></x></query></iq>",
    };
    for (const char* xml : secrets) {
        XmlElement e = XmlElement::parse(QByteArray(xml));
        ASSERT_FALSE(e.isNull()) << xml;
        const QString redacted = XmppLog::redacted(e).toString();
        EXPECT_FALSE(redacted.contains("biwsbj11c2VyLHI9bm9uY2U=")) << redacted.toStdString();
        EXPECT_FALSE(redacted.contains("cj1ub25jZQ==")) << redacted.toStdString();
        EXPECT_FALSE(redacted.contains("Yz1iaXdzLHI9bm9uY2U=")) << redacted.toStdString();
        EXPECT_FALSE(redacted.contains("dj1zaWduYXR1cmU=")) << redacted.toStdString();
        EXPECT_TRUE(redacted.contains(XmppLog::kRedacted)) << redacted.toStdString();
    }
    // Everything else is logged as it is.
    XmlElement chat = XmlElement::parse("<message type='chat'><body>vextora-command:userOption:{}</body></message>");
    // A stanza with nothing to hide comes back equal to the input.
    EXPECT_EQ(XmppLog::redacted(chat), chat);
    XmlElement username = XmlElement::parse("<query xmlns='jabber:iq:register'><username>client_1</username></query>");
    // The registration username is not treated as secret and survives redaction.
    EXPECT_TRUE(XmppLog::redacted(username).toString().contains("client_1"));
}
