/*
 * Checks XmlElement's escaping, serialisation and child queries: text and attribute escaping,
 * replacement of characters XML cannot carry, a round trip through XmppMessage of a body and id
 * that try to break out of their markup, namespace declarations written only where they differ
 * from the enclosing one, and child lookup with a null result for a missing child but an empty one
 * for a present empty child.
 */
#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppStanza.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(XmlElement, EscapesTextAndAttributes)
{
    // Text escapes only &, <, > and carriage return, while attributes also escape both quote kinds
    // and write tab and newline as character references, which XML attribute-value normalisation
    // would otherwise turn into spaces.
    struct Case {
        QString in;
        QString text;
        QString attribute;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"a & b", "a &amp; b", "a &amp; b"},
        {"<tag>", "&lt;tag&gt;", "&lt;tag&gt;"},
        {"]]>", "]]&gt;", "]]&gt;"},
        {"say \"hi\" 'there'", "say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;"},
        {"tab\there\nline\rcr", "tab\there\nline&#13;cr", "tab&#9;here&#10;line&#13;cr"},
        {QString::fromUtf8("\xE7\xA9\xBA\xE6\xB0\x94 \xF0\x9F\x8C\xAC"), QString::fromUtf8("\xE7\xA9\xBA\xE6\xB0\x94 \xF0\x9F\x8C\xAC"),
         QString::fromUtf8("\xE7\xA9\xBA\xE6\xB0\x94 \xF0\x9F\x8C\xAC")},
        // Characters XML cannot carry at all are replaced, never passed on.
        {QString("nul") + QChar(0) + "bell" + QChar(7) + QChar(0xFFFE), QString("nul\uFFFDbell\uFFFD\uFFFD"),
         QString("nul\uFFFDbell\uFFFD\uFFFD")},
        {QString("lone") + QChar(0xD800) + "x", QString("lone\uFFFDx"), QString("lone\uFFFDx")},
    };
    // The same input is passed through both escapers, so each row compares them side by side.
    for (const Case& c : cases) {
        EXPECT_EQ(XmlElement::escapeText(c.in), c.text) << c.in.toStdString();
        EXPECT_EQ(XmlElement::escapeAttribute(c.in), c.attribute) << c.in.toStdString();
    }
}

TEST(XmlElement, SerialisedStanzaParsesBackToTheSameValues)
{
    // The text closes a body tag, opens another element and already holds an entity, so it would
    // break the markup if it were written unescaped.
    const QString nasty = QString::fromUtf8("</body><evil attr='x'>&amp; \"q\" 'a' \t\n \xE7\xA9\xBA");
    XmppMessage message(QStringLiteral("chat"), XmppJID::jidWithString("dev@localhost"), nasty);
    message.setAttribute("id", nasty);
    XmlElement& x = message.addChild(XmlElement("x", "urn:example:x"));
    x.addChild(XmlElement::withText("inner", "deep"));

    const QByteArray xml = message.toXml();
    // The injected element must appear only as escaped text, never as markup.
    EXPECT_FALSE(xml.contains("<evil"));
    QString error;
    XmlElement back = XmlElement::parse(xml, &error);
    ASSERT_FALSE(back.isNull()) << error.toStdString() << " in " << xml.toStdString();
    XmppMessage parsed(back);
    // Body and id come back exactly as set, the entity text and whitespace included.
    EXPECT_EQ(parsed.body(), nasty);
    EXPECT_EQ(parsed.attribute("id"), nasty);
    EXPECT_EQ(parsed.to().bare(), "dev@localhost");
    ASSERT_NE(parsed.firstChild("x", "urn:example:x"), nullptr);
    EXPECT_EQ(parsed.firstChild("x")->childText("inner"), "deep");
    // inner was created without a namespace and takes urn:example:x from its parent.
    EXPECT_EQ(parsed.firstChild("x")->firstChild("inner")->xmlns(), "urn:example:x");
}

TEST(XmlElement, WritesNamespacesOnlyWhereTheyChange)
{
    XmlElement iq("iq");
    iq.setAttribute("type", "get");
    XmlElement& query = iq.addChild(XmlElement("query", XmppNs::kRoster));
    query.addChild(XmlElement("item", XmppNs::kRoster));
    // iq is written without a namespace; query declares the roster namespace because it changes
    // there, and item, already in it, declares none.
    EXPECT_EQ(iq.toXml(XmppNs::kClient), "<iq type=\"get\"><query xmlns=\"jabber:iq:roster\"><item/></query></iq>");
    XmlElement received("presence", XmppNs::kClient);
    // toXml is given the namespace already in force around the element, so a matching one is left
    // out and the default call writes it.
    EXPECT_EQ(received.toXml(XmppNs::kClient), "<presence/>");
    EXPECT_EQ(received.toXml(), "<presence xmlns=\"jabber:client\"/>");
}

TEST(XmlElement, ChildLookupAndText)
{
    XmlElement e("message");
    e.addChild(XmlElement::withText("body", "one"));
    e.addChild(XmlElement("delay", XmppNs::kDelay));
    e.addChild(XmlElement::withText("body", "two"));
    // childText gives the first match when two children share a name.
    EXPECT_EQ(e.childText("body"), "one");
    EXPECT_TRUE(e.childText("subject").isNull());
    EXPECT_EQ(e.childrenNamed("body").size(), 2);
    // A namespace that does not match finds nothing even though the name does.
    EXPECT_EQ(e.firstChild("delay", "other"), nullptr);
    // removeChildren returns how many it removed; delay is left as the only child.
    EXPECT_EQ(e.removeChildren("body"), 2);
    EXPECT_EQ(e.childCount(), 1);
    EXPECT_EQ(XmlElement::withText("b", "").childText("x"), QString());
    XmlElement empty("body");
    XmlElement holder("m");
    holder.addChild(empty);
    // A present but empty child gives an empty string, unlike the null string for a missing one
    // above.
    EXPECT_FALSE(holder.childText("body").isNull()); // present but empty
}
