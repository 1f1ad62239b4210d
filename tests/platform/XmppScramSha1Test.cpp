/*
 * Tests the SCRAM-SHA-1 client exchange. Each object is built from a user name, a password and an
 * optional fixed nonce. It produces the client-first message, then turns the server's challenge
 * into the client-final message, and only after that checks the server's final signature. A
 * failing step returns an empty or false result and can report its reason through an optional
 * error string.
 */
#include "platform/xmpp/XmppScramSha1.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

// The exchange of RFC 5802, section 5.
TEST(XmppScramSha1, MatchesTheRfc5802Exchange)
{
    // The third argument fixes the client nonce, so every message is deterministic and the
    // server's nonce in the challenge must begin with it.
    XmppScramSha1 scram("user", "pencil", "fyko+d2lbbFgONRv9qkxdawL");
    ASSERT_TRUE(scram.isValid());
    EXPECT_EQ(scram.clientFirstMessage(), "n,,n=user,r=fyko+d2lbbFgONRv9qkxdawL");
    QString error;
    // The challenge carries the extended nonce, the base64 salt and an iteration count of 4096;
    // these, with the password, yield the proof in the expected output.
    QByteArray final = scram.clientFinalMessage("r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,s=QSXCR+Q6sek8bf92,i=4096", &error);
    EXPECT_EQ(final, "c=biws,r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,p=v0X8v3Bz2T0CJGbJQyF0X+HI4Ts=") << error.toStdString();
    EXPECT_TRUE(scram.verifyServerFinalMessage("v=rmF9pqV8S7suAoZWja4dJRkFsKQ=", &error)) << error.toStdString();
}

TEST(XmppScramSha1, RefusesAServerThatDoesNotKnowThePassword)
{
    XmppScramSha1 scram("user", "pencil", "fyko+d2lbbFgONRv9qkxdawL");
    // The error pointer is optional; this call must come first so that a server signature exists
    // to compare against.
    scram.clientFinalMessage("r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,s=QSXCR+Q6sek8bf92,i=4096");
    const QByteArray refused[] = {
        "v=smF9pqV8S7suAoZWja4dJRkFsKQ=", // one bit off
        "v=",
        "",
        "e=invalid-proof",
        "v=rmF9pqV8S7suAoZWja4dJRkFsKQ=,v=rmF9pqV8S7suAoZWja4dJRkFsKQ=",
        "x=rmF9pqV8S7suAoZWja4dJRkFsKQ=",
    };
    // A corrupted signature, an empty value, a server error attribute, a repeated attribute and an
    // unknown attribute all fail verification.
    for (const QByteArray& m : refused)
        EXPECT_FALSE(scram.verifyServerFinalMessage(m)) << m.toStdString();
    // Before any challenge there is nothing to verify.
    EXPECT_FALSE(XmppScramSha1("user", "pencil").verifyServerFinalMessage("v=rmF9pqV8S7suAoZWja4dJRkFsKQ="));
}

TEST(XmppScramSha1, RefusesMalformedChallenges)
{
    const QByteArray refused[] = {
        "r=someoneelsesnonce,s=QSXCR+Q6sek8bf92,i=4096",       // does not extend our nonce
        "r=fyko+d2lbbFgONRv9qkxdawL,s=QSXCR+Q6sek8bf92,i=4096", // adds nothing to it
        "r=fyko+d2lbbFgONRv9qkxdawLabc,i=4096",                 // no salt
        "r=fyko+d2lbbFgONRv9qkxdawLabc,s=!!!,i=4096",           // bad base64
        "r=fyko+d2lbbFgONRv9qkxdawLabc,s=QSXCR+Q6sek8bf92",     // no iteration count
        "r=fyko+d2lbbFgONRv9qkxdawLabc,s=QSXCR+Q6sek8bf92,i=0",
        "r=fyko+d2lbbFgONRv9qkxdawLabc,s=QSXCR+Q6sek8bf92,i=99999999",
        "m=ext,r=fyko+d2lbbFgONRv9qkxdawLabc,s=QSXCR+Q6sek8bf92,i=4096",
        "garbage",
    };
    // Each challenge gets a fresh object so that one refusal cannot leave state behind for the
    // next case.
    for (const QByteArray& challenge : refused) {
        XmppScramSha1 scram("user", "pencil", "fyko+d2lbbFgONRv9qkxdawL");
        QString error;
        // A refused challenge is signalled by an empty final message together with a non-empty
        // error text.
        EXPECT_TRUE(scram.clientFinalMessage(challenge, &error).isEmpty()) << challenge.toStdString();
        EXPECT_FALSE(error.isEmpty()) << challenge.toStdString();
    }
}

TEST(XmppScramSha1, EscapesAndPreparesTheUserName)
{
    XmppScramSha1 scram("a=b,c", "pw", "nonce");
    // In the user name, '=' becomes "=3D" and ',' becomes "=2C", so it cannot break the
    // comma-separated attribute list.
    EXPECT_EQ(scram.clientFirstMessage(), "n,,n=a=3Db=2Cc,r=nonce");
    XmppScramSha1 fresh("user", "pw");
    EXPECT_TRUE(fresh.isValid());
    // Without a fixed nonce each object draws its own, so two first messages for the same user
    // differ.
    EXPECT_NE(fresh.clientFirstMessage(), XmppScramSha1("user", "pw").clientFirstMessage()); // random nonces
    // An empty user name leaves the object invalid.
    EXPECT_FALSE(XmppScramSha1("", "pw").isValid());
    EXPECT_FALSE(XmppScramSha1(QString("a") + QChar(0x0007), "pw").isValid()); // SASLprep prohibits controls
}
