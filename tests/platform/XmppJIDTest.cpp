/*
 * Checks that XmppJID parsing and construction prepare each part of an address. The user and
 * domain are case-folded and normalised, the resource keeps its case, and a trailing dot on the
 * domain is dropped. Inputs with empty parts, overlong parts, prohibited characters or a malformed
 * domain must give an invalid JID. JIDs built from parts must compare through their prepared full
 * and bare forms.
 */
#include "platform/xmpp/XmppJID.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(XmppJID, PreparesEveryPart)
{
    // A null user or resource in a case means the parsed JID must have no such part at all; the
    // loop checks that separately from the text.
    struct Case {
        QString in;
        QString user, domain, resource;
    } cases[] = {
        {"client_iosvqb_5A1B@localhost/VextoraQuellbreeze4iOS", "client_iosvqb_5a1b", "localhost", "VextoraQuellbreeze4iOS"},
        {"00A1B2C3D4E5F6A7B8C9D0E1@LocalHost", "00a1b2c3d4e5f6a7b8c9d0e1", "localhost", {}},
        {"localhost", {}, "localhost", {}},
        {"localhost.", {}, "localhost", {}},
        {"localhost/res/with/slashes@and@ats", {}, "localhost", "res/with/slashes@and@ats"},
        // Case folding, including the German sharp s which folds to "ss" in nodeprep.
        {QString::fromUtf8("Stra\xC3\x9F" "e@Example.COM"), "strasse", "example.com", {}},
        {QString::fromUtf8("\xC3\x84rger@\xC3\x9C" "ber.de/R\xC3\xA9sum\xC3\xA9"), QString::fromUtf8("\xC3\xA4rger"),
         QString::fromUtf8("\xC3\xBC" "ber.de"), QString::fromUtf8("R\xC3\xA9sum\xC3\xA9")},
        // Resources keep their case; NFKC maps the fullwidth letters.
        {QString::fromUtf8("a@b/\xEF\xBC\xA1\xEF\xBC\xA2"), "a", "b", "AB"},
        {"user@127.0.0.1", "user", "127.0.0.1", {}},
        {"user@[::1]/r", "user", "[::1]", "r"},
    };
    // Every case must parse as valid. Each failure prints the input so the case can be found.
    for (const Case& c : cases) {
        XmppJID jid = XmppJID::jidWithString(c.in);
        ASSERT_TRUE(jid.isValid()) << c.in.toStdString();
        EXPECT_EQ(jid.user(), c.user) << c.in.toStdString();
        EXPECT_EQ(jid.domain(), c.domain) << c.in.toStdString();
        EXPECT_EQ(jid.resource(), c.resource) << c.in.toStdString();
        // Tells a missing user from an empty one: a domain-only address must report a null user,
        // not just an empty string.
        EXPECT_EQ(c.user.isNull(), jid.user().isNull()) << c.in.toStdString();
    }
}

TEST(XmppJID, RefusesInvalidAddresses)
{
    // A part of 1024 characters is placed as the user, the domain and the resource in turn, and
    // each placement must be refused.
    const QString tooLong = QString(1024, 'a');
    const QString invalid[] = {
        "",
        "@localhost",                     // empty user
        "user@",                          // empty domain
        "user@localhost/",                // empty resource
        "us er@localhost",                // space in the user
        "us\"er@localhost",               // nodeprep prohibits " & ' / : < > @
        "a:b@localhost",
        "a<b@localhost",
        "user@local host",
        "user@exa_mple..com",
        "a@b@c",
        tooLong + "@localhost",
        "a@" + tooLong,
        "a@b/" + tooLong,
        QString("a") + QChar(0x0000) + "@b",
        QString::fromUtf8("a\xE2\x80\x8E" "b@localhost"), // bidi control (prohibited)
        QString("a@b/") + QChar(0xFFFE),
        "user@[not:an:address]",
    };
    // Each string must give an invalid JID. A failure prints the string.
    for (const QString& s : invalid)
        EXPECT_FALSE(XmppJID::jidWithString(s).isValid()) << s.toStdString();
}

TEST(XmppJID, BuildsFromPartsAndCompares)
{
    // The upper-case hex in the user is folded, so the full and bare forms below are lower case,
    // while the resource keeps its capitals.
    XmppJID jid = XmppJID::jidWithUser("00A1B2C3D4E5F6A7B8C9D0E1", "localhost", "VextoraQuellbreeze4iOS");
    ASSERT_TRUE(jid.isValid());
    EXPECT_EQ(jid.full(), "00a1b2c3d4e5f6a7b8c9d0e1@localhost/VextoraQuellbreeze4iOS");
    EXPECT_EQ(jid.bare(), "00a1b2c3d4e5f6a7b8c9d0e1@localhost");
    EXPECT_TRUE(jid.isFull());
    EXPECT_TRUE(jid.bareJID().isBare());
    // A bare comparison ignores case in the domain and ignores the resource entirely.
    EXPECT_TRUE(jid.isEqualBare(XmppJID::jidWithString("00a1b2c3d4e5f6a7b8c9d0e1@LOCALHOST/other")));
    EXPECT_EQ(jid, XmppJID::jidWithString("00a1b2c3d4e5f6a7b8c9d0e1@localhost/VextoraQuellbreeze4iOS"));
    // Resources compare case-sensitively, so lower-casing only the resource gives a different JID.
    EXPECT_NE(jid, XmppJID::jidWithString("00a1b2c3d4e5f6a7b8c9d0e1@localhost/vextoraquellbreeze4ios"));
    EXPECT_TRUE(XmppJID::jidWithString("localhost").isServer());
    EXPECT_EQ(jid.jidWithNewResource("vextora").resource(), "vextora");
    // An '@' inside a user given as a separate part is refused, not reparsed as a separator.
    EXPECT_FALSE(XmppJID::jidWithUser("a@b", "localhost", {}).isValid());
    // A default-constructed JID is invalid, and its full form is a null string rather than an
    // empty one.
    EXPECT_FALSE(XmppJID().isValid());
    EXPECT_TRUE(XmppJID().full().isNull());
}
