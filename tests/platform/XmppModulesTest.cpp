/*
 * Exercises four XMPP helpers on small XML literals and temporary directories: capability hashing
 * and its persistent cache, the check of who may push roster changes, per-account roster files,
 * and vCard photo hashing. The storage tests write through one instance and destroy it at the end
 * of a block. They then read through a fresh instance on the same path, so they check what reached
 * the file rather than what is held in memory. The roster tests also cover a file copied between
 * accounts, a damaged file and file permissions.
 */
#include "platform/xmpp/XmppCapabilities.h"
#include "platform/xmpp/XmppRoster.h"
#include "platform/xmpp/XmppRosterStorage.h"
#include "platform/xmpp/XmppvCardStorage.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {
// Parses a literal into an element. Malformed text is recorded as a non-fatal test failure, and
// the null element is still returned.
XmlElement xml(const char* text)
{
    XmlElement e = XmlElement::parse(QByteArray(text));
    EXPECT_FALSE(e.isNull()) << text;
    return e;
}
} // namespace

// The two worked examples of XEP-0115 (sections 5.2 and 5.3).
TEST(XmppCapabilities, HashesMatchThePublishedExamples)
{
    XmlElement simple = xml("<query xmlns='http://jabber.org/protocol/disco#info'>"
                            "<identity category='client' name='Exodus 0.9.1' type='pc'/>"
                            "<feature var='http://jabber.org/protocol/caps'/>"
                            "<feature var='http://jabber.org/protocol/disco#items'/>"
                            "<feature var='http://jabber.org/protocol/disco#info'/>"
                            "<feature var='http://jabber.org/protocol/muc'/></query>");
    // Identities and features come out sorted ("disco#info" before "disco#items", though the query
    // lists them the other way round), and each ends with '<'.
    EXPECT_EQ(XmppCapabilities::verificationString(simple),
              "client/pc//Exodus 0.9.1<http://jabber.org/protocol/caps<http://jabber.org/protocol/disco#info<"
              "http://jabber.org/protocol/disco#items<http://jabber.org/protocol/muc<");
    // The expected value is the base64 form of the SHA-1 digest of that string.
    EXPECT_EQ(XmppCapabilities::hashCapabilitiesFromQuery(simple, "sha-1"), "QgayPKawpkPSDYmwT/WM94uAlu0=");

    XmlElement complex = xml(
        "<query xmlns='http://jabber.org/protocol/disco#info' node='http://psi-im.org#q07IKJEyjvHSyhy//CH0CxmKi8w='>"
        "<identity xml:lang='en' category='client' name='Psi 0.11' type='pc'/>"
        "<identity xml:lang='el' category='client' name='\xCE\xA8 0.11' type='pc'/>"
        "<feature var='http://jabber.org/protocol/caps'/>"
        "<feature var='http://jabber.org/protocol/disco#info'/>"
        "<feature var='http://jabber.org/protocol/disco#items'/>"
        "<feature var='http://jabber.org/protocol/muc'/>"
        "<x xmlns='jabber:x:data' type='result'>"
        "<field var='FORM_TYPE' type='hidden'><value>urn:xmpp:dataforms:softwareinfo</value></field>"
        "<field var='ip_version'><value>ipv4</value><value>ipv6</value></field>"
        "<field var='os'><value>Mac</value></field>"
        "<field var='os_version'><value>10.5.1</value></field>"
        "<field var='software'><value>Psi</value></field>"
        "<field var='software_version'><value>0.11</value></field></x></query>");
    // With forms included, the hash must equal the value the query already carries after '#' in
    // its node attribute.
    EXPECT_EQ(XmppCapabilities::hashCapabilitiesFromQuery(complex, "sha-1"), "q07IKJEyjvHSyhy//CH0CxmKi8w=");
    // An unsupported hash name gives an empty result, not a hash made with another algorithm.
    EXPECT_TRUE(XmppCapabilities::hashCapabilitiesFromQuery(complex, "md5").isEmpty());
}

TEST(XmppCapabilities, AnswersThatCannotBeCachedAreRefused)
{
    // Each answer breaks a uniqueness or form rule and must hash to an empty string.
    const char* refused[] = {
        // duplicate identity
        "<query xmlns='http://jabber.org/protocol/disco#info'><identity category='client' type='pc' name='a'/>"
        "<identity category='client' type='pc' name='a'/></query>",
        // duplicate feature
        "<query xmlns='http://jabber.org/protocol/disco#info'><feature var='a'/><feature var='a'/></query>",
        // FORM_TYPE not hidden
        "<query xmlns='http://jabber.org/protocol/disco#info'><x xmlns='jabber:x:data' type='result'>"
        "<field var='FORM_TYPE'><value>urn:x</value></field></x></query>",
        // FORM_TYPE with two values
        "<query xmlns='http://jabber.org/protocol/disco#info'><x xmlns='jabber:x:data' type='result'>"
        "<field var='FORM_TYPE' type='hidden'><value>urn:x</value><value>urn:y</value></field></x></query>",
        // two forms of one type
        "<query xmlns='http://jabber.org/protocol/disco#info'>"
        "<x xmlns='jabber:x:data' type='result'><field var='FORM_TYPE' type='hidden'><value>urn:x</value></field></x>"
        "<x xmlns='jabber:x:data' type='result'><field var='FORM_TYPE' type='hidden'><value>urn:x</value></field></x></query>",
    };
    for (const char* q : refused)
        EXPECT_TRUE(XmppCapabilities::hashCapabilitiesFromQuery(xml(q), "sha-1").isEmpty()) << q;
    // A form without FORM_TYPE does not count at all.
    XmlElement plain = xml("<query xmlns='http://jabber.org/protocol/disco#info'><feature var='a'/></query>");
    XmlElement withStray = xml("<query xmlns='http://jabber.org/protocol/disco#info'><feature var='a'/>"
                               "<x xmlns='jabber:x:data' type='result'><field var='os'><value>Mac</value></field></x></query>");
    // Equal hashes show that a form with no FORM_TYPE field is skipped entirely rather than
    // hashed.
    EXPECT_EQ(XmppCapabilities::hashCapabilitiesFromQuery(plain, "sha-1"), XmppCapabilities::hashCapabilitiesFromQuery(withStray, "sha-1"));
}

TEST(XmppCapabilities, CacheKeepsVerifiedAnswersAcrossInstances)
{
    // The cache file lives in a temporary directory that is removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.path() + "/caps.json";
    XmlElement query = xml("<query xmlns='http://jabber.org/protocol/disco#info'><feature var='urn:xmpp:ping'/></query>");
    const QString ver = XmppCapabilities::hashCapabilitiesFromQuery(query, "sha-1");
    {
        // The inner block destroys this storage before the second one opens the same file, so the
        // checks after it read what was written to disk.
        XmppCapabilitiesStorage storage(file);
        storage.setCapabilitiesForVer(query, ver, "sha-1");
        const XmppJID account = XmppJID::jidWithString("me@localhost");
        const XmppJID peer = XmppJID::jidWithString("dev@localhost/vextora");
        // Links the peer, as seen from this account, to the verified answer. The lookup below goes
        // from peer to ver to query.
        storage.setVerForJID(ver, "sha-1", peer, account);
        EXPECT_EQ(storage.capabilitiesForJID(peer, account), query);
        // Clearing forgets only the peer's link; the ver and its query stay cached, as the
        // reopened storage shows.
        storage.clearCapabilitiesForJID(peer, account);
        EXPECT_FALSE(storage.capabilitiesForJID(peer, account));
    }
    XmppCapabilitiesStorage again(file);
    EXPECT_TRUE(again.areCapabilitiesKnownForVer(ver, "sha-1"));
    EXPECT_EQ(again.capabilitiesForVer(ver, "sha-1"), query);
}

TEST(XmppRoster, PushesAreTrustedOnlyFromTheOwnServerOrAccount)
{
    // The own address is full and mixed-case. Trusted senders are compared in prepared form, so
    // the upper-case variants below still match.
    const XmppJID me = XmppJID::jidWithString("Client_A@localhost/VextoraQuellbreeze4iOS");
    struct Case {
        QString from;
        bool trusted;
    } cases[] = {
        {"", true},
        {"client_a@localhost", true},
        {"CLIENT_A@LocalHost", true},
        {"localhost", true},
        {"client_a@localhost/other", false}, // a full address is another client
        {"client_b@localhost", false},
        {"evil.example", false},
        {"client_a@evil.example", false},
        {"not a jid@@", false},
    };
    // An empty sender, the own bare account and the own server are trusted. A full address of the
    // own account, another account, another server and an unparsable string are refused.
    for (const Case& c : cases)
        EXPECT_EQ(XmppRoster::isTrustedRosterSender(c.from, me), c.trusted) << c.from.toStdString();
}

TEST(XmppRosterStorage, KeepsEachAccountsRosterOnDisk)
{
    QTemporaryDir dir;
    const XmppJID alice = XmppJID::jidWithString("alice@localhost/phone");
    const XmppJID bob = XmppJID::jidWithString("bob@localhost");
    const XmppJID device = XmppJID::jidWithString("00A1B2C3D4E5F6A7B8C9D0E1@localhost/vextora");
    {
        // Each account gets its own file under one directory, which a fresh storage reads back
        // below.
        XmppRosterStorage storage(dir.path());
        storage.replaceRoster({XmppRosterItem{device.bareJID(), "Purifier", "both", {}, {"VXCleanerDevice"}}}, alice);
        // The repeated group must be stored once and ask='subscribe' kept, as the checks after
        // reloading show.
        storage.handleRosterItem(xml("<item jid='x@localhost' subscription='none' ask='subscribe'><group>G</group><group>G</group></item>"), alice);
        storage.handleRosterItem(xml("<item jid='y@localhost'/>"), bob);
        // An item whose jid does not parse is dropped without touching the items already stored.
        storage.handleRosterItem(xml("<item jid='bad jid@@'/>"), alice); // ignored
    }
    XmppRosterStorage storage(dir.path());
    // The items replaced in first come first, then the pushed one.
    QList<XmppRosterItem> items = storage.items(alice.bareJID());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].jid.bare(), "00a1b2c3d4e5f6a7b8c9d0e1@localhost");
    EXPECT_EQ(items[0].groups, QStringList{"VXCleanerDevice"});
    EXPECT_EQ(items[1].ask, "subscribe");
    EXPECT_EQ(items[1].groups, QStringList{"G"});
    EXPECT_EQ(storage.items(bob).size(), 1);
    // Contact lookup ignores the case and the resource of the address asked about.
    EXPECT_TRUE(storage.userExists(XmppJID::jidWithString("X@LOCALHOST/any"), alice));

    // subscription='remove' deletes the item rather than storing it with that subscription.
    storage.handleRosterItem(xml("<item jid='x@localhost' subscription='remove'/>"), alice);
    EXPECT_FALSE(storage.userExists(XmppJID::jidWithString("x@localhost"), alice));
    // The full account address reaches the same roster as the bare one, and a fresh storage sees
    // the removal, so it reached the file.
    EXPECT_EQ(XmppRosterStorage(dir.path()).items(alice).size(), 1);

    // The file of one account, copied over another's, is not taken for it.
    QFile::remove(storage.fileForAccount(bob));
    // The copy puts alice's content under bob's file name, and reloading must not accept it as
    // bob's roster.
    ASSERT_TRUE(QFile::copy(storage.fileForAccount(alice), storage.fileForAccount(bob)));
    EXPECT_TRUE(XmppRosterStorage(dir.path()).items(bob).isEmpty());
    // A damaged file reads as an empty roster.
    QFile f(storage.fileForAccount(alice));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{not json");
    f.close();
    // Unparsable JSON reads as an empty roster rather than a failure.
    EXPECT_TRUE(XmppRosterStorage(dir.path()).items(alice).isEmpty());
    // Each account file sits directly in the directory given to the constructor.
    EXPECT_EQ(QFileInfo(dir.path()).absoluteFilePath(), QFileInfo(storage.fileForAccount(alice)).absolutePath());
}

TEST(XmppvCardStorage, PhotoHashIsTheSha1OfTheDecodedPhoto)
{
    // BINVAL is base64 with a line break inside, which photoData must get past before decoding.
    XmlElement vCard = xml("<vCard xmlns='vcard-temp'><PHOTO><TYPE>image/png</TYPE><BINVAL>aGVs\nbG8=</BINVAL></PHOTO></vCard>");
    EXPECT_EQ(XmppvCardStorage::photoData(vCard), "hello");
    // photoHash gives the SHA-1 of the raw photo bytes as lower-case hex.
    EXPECT_EQ(XmppvCardStorage::photoHash("hello"), "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d");
    XmppvCardStorage storage;
    const XmppJID me = XmppJID::jidWithString("me@localhost");
    const XmppJID peer = XmppJID::jidWithString("peer@localhost");
    // With no vCard stored the hash is null. A stored vCard with no photo gives an empty string,
    // so "unknown" and "no photo" stay distinct.
    EXPECT_TRUE(storage.photoHashForJID(peer, me).isNull());
    storage.setvCardTemp(xml("<vCard xmlns='vcard-temp'/>"), peer, me);
    EXPECT_EQ(storage.photoHashForJID(peer, me), "");
    storage.setvCardTemp(vCard, peer, me);
    EXPECT_EQ(storage.photoHashForJID(peer, me), "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d");
}

TEST(XmppRosterStorage, FilesArePrivate)
{
    QTemporaryDir dir;
    // The roster directory does not exist yet; it is created on the first write.
    XmppRosterStorage storage(dir.path() + "/roster");
    const XmppJID me = XmppJID::jidWithString("me@localhost");
    storage.handleRosterItem(xml("<item jid='x@localhost'/>"), me);
    const QFileInfo info(storage.fileForAccount(me));
    ASSERT_TRUE(info.exists());
    // Neither the group nor others may read or write the roster file.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther), QFileDevice::Permissions());
    // Others may not list or enter the created directory.
    EXPECT_EQ(QFileInfo(dir.path() + "/roster").permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther), QFileDevice::Permissions());
}
