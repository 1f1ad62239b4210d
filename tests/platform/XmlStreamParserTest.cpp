/*
 * Tests XmlStreamParser, which is fed raw bytes in chunks of any size and queues events for the
 * stream header, each complete top-level element, the stream's end, or an error, which takeEvents
 * then drains. parseInChunks feeds a recorded server stream split at the given offsets and collect
 * sorts the events into a Collected record, so trees from different splits can be compared. The
 * tests cover the content of that stream, results that do not depend on where the bytes are split,
 * each element being reported as soon as it closes, refusal of document types, entities,
 * processing instructions, comments, bad nesting, a wrong root and bad UTF-8, nothing reported
 * after an error, and reset starting a new stream.
 */
#include "platform/xmpp/XmlStreamParser.h"
#include "platform/xmpp/XmppStanza.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A server's side of a client session as prosody writes it: the stream header, features,
// an IQ result, presence, messages with escaped text, multi-byte UTF-8, attribute values
// with entities and character references, nested namespaces, a whitespace keep-alive, and
// the closing tag.
const QByteArray kServerStream = QByteArrayLiteral(
    "<?xml version='1.0'?>"
    "<stream:stream xmlns='jabber:client' xml:lang='en' id='3c1a9f2e-7b55-4e3b-bc4b-2f6d3a8c1e90' "
    "from='localhost' version='1.0' xmlns:stream='http://etherx.jabber.org/streams'>"
    "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><required/></bind>"
    "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'><optional/></session>"
    "<c hash='sha-1' ver='bqNDmhpYx9AMCSUqBBgmvuyBUfU=' xmlns='http://jabber.org/protocol/caps' "
    "node='http://prosody.im'/></stream:features>"
    "<iq type='result' id='bind_1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
    "<jid>client_iosvqb_a@localhost/VextoraQuellbreeze4iOS</jid></bind></iq>"
    "<iq type='result' id='roster-1' to='client_iosvqb_a@localhost/VextoraQuellbreeze4iOS'>"
    "<query ver='2' xmlns='jabber:iq:roster'><item jid='00a1b2c3d4e5f6a7b8c9d0e1@localhost' "
    "subscription='both' name='Living &amp; dining &quot;room&quot; &#x41;&#66;'>"
    "<group>VXCleanerDevice</group></item></query></iq>"
    " \n "
    "<presence from='00a1b2c3d4e5f6a7b8c9d0e1@localhost/vextora' "
    "to='client_iosvqb_a@localhost/VextoraQuellbreeze4iOS'><priority>0</priority>"
    "<c xmlns='http://jabber.org/protocol/caps' hash='sha-1' node='urn:quellbreeze' ver='x+y/z='/></presence>"
    "<message type='chat' from='00a1b2c3d4e5f6a7b8c9d0e1@localhost/vextora' "
    "to='client_iosvqb_a@localhost/VextoraQuellbreeze4iOS' id='m1'>"
    "<body>vextora-command:cleanerState:{\"a\":1,\"b\":\"&lt;&gt;&amp;\"} \xE7\xA9\xBA\xE6\xB0\x94 \xF0\x9F\x8C\xAC</body>"
    "</message>"
    "<message from='localhost' to='client_iosvqb_a@localhost'><body>hello</body>"
    "<delay xmlns='urn:xmpp:delay' from='localhost' stamp='2026-05-31T23:59:58.123Z'/></message>"
    "</stream:stream>");

// header holds the StreamStart element, elements keep the top-level elements in arrival order, and
// error keeps the text of the last Error event.
struct Collected {
    XmlElement header;
    std::vector<XmlElement> elements;
    bool ended = false;
    QString error;
};

// takeEvents empties the parser's queue, so calling this after each feed collects every event
// exactly once.
void collect(XmlStreamParser& parser, Collected& out)
{
    for (auto& e : parser.takeEvents()) {
        switch (e.kind) {
        case XmlStreamParser::Event::StreamStart: out.header = e.element; break;
        case XmlStreamParser::Event::Element: out.elements.push_back(e.element); break;
        case XmlStreamParser::Event::StreamEnd: out.ended = true; break;
        case XmlStreamParser::Event::Error: out.error = e.error; break;
        }
    }
}

// cuts are ascending offsets into data: cuts {3, 5} on 10 bytes feed [0, 3), [3, 5) and then [5,
// 10).
Collected parseInChunks(const QByteArray& data, const std::vector<int>& cuts)
{
    XmlStreamParser parser;
    Collected out;
    int start = 0;
    for (int cut : cuts) {
        parser.feed(data.constData() + start, cut - start);
        collect(parser, out);
        start = cut;
    }
    // The last feed sends whatever lies after the final cut, or all of data when there are no
    // cuts.
    parser.feed(data.constData() + start, static_cast<int>(data.size()) - start);
    collect(parser, out);
    return out;
}

Collected parseOne(const QByteArray& data)
{
    return parseInChunks(data, {});
}

} // namespace

TEST(XmlStreamParser, ReadsTheRecordedServerStream)
{
    Collected c = parseOne(kServerStream);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_TRUE(c.ended);
    EXPECT_EQ(c.header.name(), "stream");
    // The stream prefix is resolved through its xmlns:stream declaration, so the header carries
    // the stream namespace, not the prefix.
    EXPECT_EQ(c.header.xmlns(), XmppNs::kStream);
    EXPECT_EQ(c.header.attribute("id"), "3c1a9f2e-7b55-4e3b-bc4b-2f6d3a8c1e90");
    // xml:lang is kept under its prefixed name.
    EXPECT_EQ(c.header.attribute("xml:lang"), "en");
    // Six top-level elements: features, the bind result, the roster, the presence and the two
    // messages; the whitespace between the roster and the presence adds none.
    ASSERT_EQ(c.elements.size(), 6u);

    const XmlElement& features = c.elements[0];
    EXPECT_EQ(features.name(), "features");
    EXPECT_EQ(features.xmlns(), XmppNs::kStream);
    ASSERT_NE(features.firstChild("bind", XmppNs::kBind), nullptr);
    EXPECT_NE(features.firstChild("bind")->firstChild("required"), nullptr);
    EXPECT_EQ(features.firstChild("bind")->firstChild("required")->xmlns(), XmppNs::kBind); // inherited

    // The third element is the roster result; it has no xmlns of its own and takes jabber:client
    // from the stream.
    XmppIQ roster(c.elements[2]);
    EXPECT_EQ(roster.xmlns(), XmppNs::kClient);
    const XmlElement* item = roster.childElement()->firstChild("item");
    ASSERT_NE(item, nullptr);
    // &amp; and &quot; decode, and the character references &#x41; and &#66; become A and B.
    EXPECT_EQ(item->attribute("name"), "Living & dining \"room\" AB");
    EXPECT_EQ(item->childText("group"), "VXCleanerDevice");

    XmppPresence presence(c.elements[3]);
    // A presence without a type attribute reads as available.
    EXPECT_EQ(presence.type(), "available");
    EXPECT_EQ(presence.firstChild("c", XmppNs::kCaps)->attribute("ver"), "x+y/z=");

    XmppMessage chat(c.elements[4]);
    EXPECT_TRUE(chat.isChatMessageWithBody());
    // The escaped &lt;&gt;&amp; come back as <>& and the multi-byte characters stay intact.
    EXPECT_EQ(chat.body(), QString::fromUtf8("vextora-command:cleanerState:{\"a\":1,\"b\":\"<>&\"} \xE7\xA9\xBA\xE6\xB0\x94 \xF0\x9F\x8C\xAC"));
    EXPECT_FALSE(chat.wasDelayed());
    // The last message carries a delay child in the urn:xmpp:delay namespace, which marks it as
    // delayed, unlike the chat message before it.
    EXPECT_TRUE(XmppMessage(c.elements[5]).wasDelayed());
}

TEST(XmlStreamParser, SameTreesWhereverTheBytesAreSplit)
{
    const Collected whole = parseOne(kServerStream);
    ASSERT_TRUE(whole.error.isEmpty());
    const int n = static_cast<int>(kServerStream.size());
    // Every split point is tried, including those inside tags, entity references and multi-byte
    // UTF-8 sequences, and each must give the same trees as the whole stream.
    for (int cut = 1; cut < n; ++cut) {
        Collected c = parseInChunks(kServerStream, {cut});
        ASSERT_TRUE(c.error.isEmpty()) << "split at " << cut << ": " << c.error.toStdString();
        ASSERT_EQ(c.header, whole.header) << "split at " << cut;
        ASSERT_EQ(c.elements, whole.elements) << "split at " << cut;
        ASSERT_TRUE(c.ended) << "split at " << cut;
    }
    // Three pieces around every pair of neighbouring boundaries, and one byte at a time.
    for (int cut = 1; cut + 7 < n; cut += 7) {
        // Cuts at cut, cut + 1 and cut + 7 give a one-byte middle piece; the loop bound keeps
        // every cut inside the data.
        Collected c = parseInChunks(kServerStream, {cut, cut + 1, cut + 7});
        ASSERT_EQ(c.elements, whole.elements) << "split at " << cut;
    }
    std::vector<int> everyByte;
    for (int i = 1; i < n; ++i)
        everyByte.push_back(i);
    // n - 1 cuts give n feeds of one byte each.
    Collected bytewise = parseInChunks(kServerStream, everyByte);
    EXPECT_EQ(bytewise.elements, whole.elements);
    EXPECT_TRUE(bytewise.ended);
}

TEST(XmlStreamParser, ElementIsReportedAsSoonAsItCloses)
{
    XmlStreamParser parser;
    Collected c;
    parser.feed(QByteArrayLiteral("<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>"));
    collect(parser, c);
    EXPECT_EQ(c.header.name(), "stream");
    parser.feed(QByteArrayLiteral("<message><body>a</body></message>"));
    // The message is reported right after this feed, while the stream is still open.
    collect(parser, c);
    ASSERT_EQ(c.elements.size(), 1u);
    // A self-closing element is complete as soon as its tag ends.
    parser.feed(QByteArrayLiteral("<presence/>"));
    collect(parser, c);
    EXPECT_EQ(c.elements.size(), 2u);
}

TEST(XmlStreamParser, RestrictedXmlIsRefused)
{
    // The same stream header opens most cases, so the refusal comes from what follows it.
    const QByteArray open = "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
    struct Case {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"document type with entities (billion laughs)",
         "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;&lol;'>]>" + open
             + "<message><body>&lol2;</body></message>"},
        {"external entity",
         "<!DOCTYPE x [<!ENTITY xxe SYSTEM 'file:///etc/passwd'>]>" + open + "<message><body>&xxe;</body></message>"},
        {"undeclared entity", open + "<message><body>&nbsp;</body></message>"},
        {"processing instruction", open + "<?evil data?><message/>"},
        {"comment", open + "<message><!-- hidden --></message>"},
        {"mismatched tags", open + "<message><body></message>"},
        {"wrong root", QByteArray("<html xmlns='http://www.w3.org/1999/xhtml'><message/></html>")},
        {"bad UTF-8", open + "<message><body>\xC3\x28</body></message>"},
    };
    for (const Case& c : cases) {
        Collected out = parseOne(c.data);
        // Every case must end in an error, and any element reported before that error must not
        // hold expanded entity text.
        EXPECT_FALSE(out.error.isEmpty()) << c.what;
        for (const XmlElement& e : out.elements)
            EXPECT_FALSE(e.stringValue().contains("lol")) << c.what;
    }
}

TEST(XmlStreamParser, NothingFollowsAnError)
{
    XmlStreamParser parser;
    Collected c;
    // </iq> does not match <message>, so the presence after it in the same chunk must not be
    // reported.
    parser.feed(QByteArrayLiteral("<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>"
                                  "<message></iq><presence/>"));
    collect(parser, c);
    EXPECT_FALSE(c.error.isEmpty());
    parser.feed(QByteArrayLiteral("<presence/><presence/>"));
    collect(parser, c);
    // Neither the presence in the failed chunk nor those fed afterwards are reported.
    EXPECT_TRUE(c.elements.empty());
    EXPECT_TRUE(parser.hasError());
}

TEST(XmlStreamParser, ResetStartsANewStream)
{
    XmlStreamParser parser;
    Collected first;
    parser.feed(QByteArrayLiteral("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                  "xmlns:stream='http://etherx.jabber.org/streams' id='one'><stream:features/>"));
    collect(parser, first);
    EXPECT_EQ(first.header.attribute("id"), "one");
    // reset lets a second XML declaration and stream header parse cleanly on the same parser.
    parser.reset();
    Collected second;
    parser.feed(QByteArrayLiteral("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                  "xmlns:stream='http://etherx.jabber.org/streams' id='two'><stream:features/>"));
    collect(parser, second);
    EXPECT_TRUE(second.error.isEmpty());
    EXPECT_EQ(second.header.attribute("id"), "two");
    // Only the second stream's features element is collected, so nothing from the first stream
    // carries over.
    EXPECT_EQ(second.elements.size(), 1u);
}

TEST(XmlElement, ParseSingleDocument)
{
    QString error;
    // parse reads one whole document and resolves the default namespace of the root.
    XmlElement e = XmlElement::parse("<query xmlns='jabber:iq:roster'><item jid='a@b'/></query>", &error);
    ASSERT_FALSE(e.isNull()) << error.toStdString();
    EXPECT_EQ(e.xmlns(), XmppNs::kRoster);
    EXPECT_EQ(e.firstChild("item")->attribute("jid"), "a@b");
    // Mismatched tags give a null element and fill in the error text.
    EXPECT_TRUE(XmlElement::parse("<query><item></query>", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // An element that is never closed also gives a null element.
    EXPECT_TRUE(XmlElement::parse("<query>", &error).isNull());
}
