#include "tests/platform/XmppTestClient.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/xmpp/XmppLog.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>


using namespace platform;
using namespace qbtest;

namespace {

QString newUser(const char* prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString describe(const TestClient& c)
{
    return c.recorder->events().join(QStringLiteral(" | "));
}


} // namespace

// One account from registration to a message, with the stanza log on: the log shows the
// session, and never the password or the SASL exchange.
TEST(XmppStreamIntegration, SessionFromRegistrationToMessageWithRedactedLog)
{
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    qbtest::XmppLogCapture log(true);

    const QString password = QStringLiteral("24681357");
    const QString user = newUser("client_iosvqb_");
    TestClient client(user, "VextoraQuellbreeze4iOS");
    ASSERT_TRUE(client.connect()) << describe(client).toStdString();
    EXPECT_TRUE(client.stream->isSecure());
    EXPECT_TRUE(client.stream->isConnected());
    EXPECT_FALSE(client.stream->isAuthenticated());
    EXPECT_TRUE(client.stream->supportsInBandRegistration());
    EXPECT_TRUE(client.stream->supportedAuthenticationMechanisms().contains("SCRAM-SHA-1"));
    // The trust question is asked on the delegate's queue and answered off the main thread.
    EXPECT_TRUE(client.recorder->has("trust"));
    EXPECT_TRUE(client.recorder->trustAskedOnMainThread);
    EXPECT_FALSE(client.recorder->trustEvaluatedOnMainThread);

    // Authentication before the account exists fails and leaves the stream usable.
    EXPECT_FALSE(client.login(password));
    EXPECT_TRUE(client.recorder->has("notAuthenticate:not-authorized")) << describe(client).toStdString();
    EXPECT_TRUE(client.stream->isConnected());

    ASSERT_TRUE(client.registerAccount(password)) << describe(client).toStdString();
    ASSERT_TRUE(client.login(password)) << describe(client).toStdString() << prosody.log().toStdString();
    EXPECT_TRUE(client.stream->isAuthenticated());
    EXPECT_EQ(client.stream->myJID().full(), user.toLower() + "@localhost/VextoraQuellbreeze4iOS");
    EXPECT_FALSE(client.stream->registerWithPassword(password)); // not once authenticated

    // The same name cannot be registered twice; a wrong password does not log in.
    TestClient second(user, "other");
    ASSERT_TRUE(second.connect());
    EXPECT_FALSE(second.registerAccount("13572468"));
    EXPECT_TRUE(second.recorder->has("notRegister:conflict")) << describe(second).toStdString();
    EXPECT_FALSE(second.login("13572468"));
    EXPECT_TRUE(second.recorder->has("notAuthenticate:not-authorized")) << describe(second).toStdString();
    ASSERT_TRUE(second.login(password)) << describe(second).toStdString();

    // A message to ourselves (the other resource) comes back through the server.
    const QString body = QString::fromUtf8("vextora-command:userOption:{\"on\":1} <&> \xE7\xA9\xBA\xE6\xB0\x94");
    client.stream->sendElement(XmppMessage("chat", second.stream->myJID(), body));
    ASSERT_TRUE(waitUntil([&] { return !second.recorder->messages.empty(); }, 5000));
    const XmppMessage& received = second.recorder->messages.front();
    EXPECT_TRUE(received.isChatMessageWithBody());
    EXPECT_EQ(received.body(), body);
    EXPECT_EQ(received.from(), client.stream->myJID());
    EXPECT_FALSE(received.wasDelayed());

    // Client-initiated disconnection reports no error.
    client.stream->disconnect();
    ASSERT_TRUE(waitUntil([&] { return client.recorder->hasPrefix("disconnect:"); }));
    EXPECT_TRUE(client.recorder->has("disconnect:-"));
    second.stream->disconnect();
    ASSERT_TRUE(waitUntil([&] { return second.recorder->hasPrefix("disconnect:"); }));

    const QString text = qbtest::LogCapture::text();
    EXPECT_TRUE(text.contains("SEND: <message")) << text.toStdString();
    EXPECT_TRUE(text.contains("RECV: <message")) << text.toStdString();
    EXPECT_TRUE(text.contains("jabber:iq:register")) << text.toStdString();
    EXPECT_TRUE(text.contains("<auth ")) << text.toStdString();
    EXPECT_FALSE(text.contains(password)) << text.toStdString();
    EXPECT_FALSE(text.contains(password.toUtf8().toBase64())) << text.toStdString();
    EXPECT_FALSE(text.contains("13572468")) << text.toStdString();
    EXPECT_FALSE(text.contains(QByteArray("n,,n=").toBase64().left(6))) << text.toStdString(); // SCRAM client-first
    // Every SASL element carries nothing but the redaction mark.
    static const QRegularExpression sasl(QStringLiteral("<(auth|challenge|response|success)\\b[^>]*>([^<]*)</\\1>"));
    int saslLines = 0;
    for (auto it = sasl.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        EXPECT_EQ(m.captured(2), XmppLog::kRedacted) << m.captured(0).toStdString();
        ++saslLines;
    }
    EXPECT_GE(saslLines, 6); // auth, challenge, response, success, for each login
    static const QRegularExpression passwordField(QStringLiteral("<password>([^<]*)</password>"));
    int passwordLines = 0;
    for (auto it = passwordField.globalMatch(text); it.hasNext(); ++passwordLines)
        EXPECT_EQ(it.next().captured(1), XmppLog::kRedacted);
    EXPECT_GE(passwordLines, 2);
}

// Two accounts: roster add and push, presence subscription both ways, presence with
// capabilities, messages, pings, vCard and avatar, offline delivery with delay, and the
// refusal of a roster push and of an IQ nobody handles.
TEST(XmppStreamIntegration, RosterPresenceMessagesPingCapabilitiesAndAvatars)
{
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    QTemporaryDir stores;
    const QString password = QStringLiteral("24681357");

    TestClient alice(newUser("alice_"), "phone");
    TestClient bob(newUser("bob_"), "vextora");
    alice.activateModules(stores.path() + "/alice");
    bob.activateModules(stores.path() + "/bob");
    ASSERT_TRUE(alice.connectAndLogin(password, true)) << describe(alice).toStdString();
    ASSERT_TRUE(bob.connectAndLogin(password, true)) << describe(bob).toStdString();
    ASSERT_TRUE(waitUntil([&] { return alice.modules->rosterPopulated == 1 && bob.modules->rosterPopulated == 1; }));
    EXPECT_TRUE(alice.roster->hasRoster());
    EXPECT_TRUE(alice.roster->items().isEmpty());
    const XmppJID aliceBare = alice.stream->myJID().bareJID();
    const XmppJID bobBare = bob.stream->myJID().bareJID();

    // Both go online; a subscription request reaches only an available client.
    alice.stream->sendElement(XmppPresence());
    bob.stream->sendElement(XmppPresence());

    // Alice follows Bob: the server pushes the new item, the store keeps it, and Bob is asked.
    alice.roster->addUser(bobBare, "Bob's purifier", {"VXCleanerDevice"});
    ASSERT_TRUE(waitUntil([&] { return !alice.modules->pushes.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !bob.modules->buddyRequests.empty(); }));
    EXPECT_EQ(bob.modules->buddyRequests.front().from().bareJID(), aliceBare);
    // Bob accepts and follows back; Alice knows Bob, so she accepts his request on her own.
    ASSERT_TRUE(waitUntil([&] {
        auto a = alice.rosterStorage->item(bobBare, aliceBare);
        auto b = bob.rosterStorage->item(aliceBare, bobBare);
        return a && b && a->subscription == "both" && b->subscription == "both";
    }, 10000));
    EXPECT_TRUE(alice.modules->buddyRequests.empty());
    const auto item = alice.rosterStorage->item(bobBare, aliceBare);
    EXPECT_EQ(item->name, "Bob's purifier");
    EXPECT_EQ(item->groups, QStringList{"VXCleanerDevice"});
    // The store is on disk for the next start.
    EXPECT_TRUE(XmppRosterStorage(stores.path() + "/alice").userExists(bobBare, aliceBare));

    // Presence both ways now that they follow each other; each carries capabilities that the
    // other verifies and caches, and an avatar marker.
    auto availableFrom = [](const TestClient& c, const XmppJID& who) {
        for (const XmppPresence& p : c.recorder->presences) {
            if (p.isAvailable() && p.from() == who)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return availableFrom(alice, bob.stream->myJID()) && availableFrom(bob, alice.stream->myJID()); }));
    for (const XmppPresence& p : alice.recorder->presences) {
        if (p.from() == bob.stream->myJID()) {
            ASSERT_NE(p.firstChild("c", XmppNs::kCaps), nullptr);
            EXPECT_EQ(p.firstChild("c")->attribute("ver"), bob.capabilities->myCapabilitiesVer());
            EXPECT_NE(p.firstChild("x", XmppNs::kVCardUpdate), nullptr);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !alice.modules->capabilities.empty(); }));
    EXPECT_EQ(alice.modules->capabilities.front().first, bob.stream->myJID());
    const auto bobCaps = alice.capsStorage->capabilitiesForJID(bob.stream->myJID(), aliceBare);
    ASSERT_TRUE(bobCaps.has_value());
    QStringList features;
    for (const XmlElement* f : bobCaps->childrenNamed("feature"))
        features << f->attribute("var");
    EXPECT_TRUE(features.contains(XmppNs::kPing));
    EXPECT_TRUE(alice.capsStorage->areCapabilitiesKnownForVer(bob.capabilities->myCapabilitiesVer(), "sha-1"));

    // A client whose answer does not hash to what it advertised is not cached.
    TestClient carol(newUser("carol_"), "desk");
    ASSERT_TRUE(carol.connectAndLogin(password, true)) << describe(carol).toStdString();
    const QString fakeVer = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    bool carolAsked = false;
    carol.recorder->iqResponder = [&](XmppStream& stream, const XmppIQ& iq) {
        const XmlElement* q = iq.firstChild("query", XmppNs::kDiscoInfo);
        if (!q || !iq.isGetIQ())
            return false;
        carolAsked = q->attribute("node") == "urn:example:carol#" + fakeVer;
        XmppIQ result = XmppIQ::resultFor(iq);
        XmlElement answer("query", XmppNs::kDiscoInfo);
        XmlElement feature("feature");
        feature.setAttribute("var", XmppNs::kPing);
        answer.addChild(feature);
        result.addChild(answer);
        stream.sendElement(result);
        return true;
    };
    XmppPresence directed(QString(), alice.stream->myJID());
    XmlElement c("c", XmppNs::kCaps);
    c.setAttribute("hash", "sha-1");
    c.setAttribute("node", "urn:example:carol");
    c.setAttribute("ver", fakeVer);
    directed.addChild(c);
    carol.stream->sendElement(directed);
    ASSERT_TRUE(waitUntil([&] { return carolAsked; }));
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(alice.capsStorage->areCapabilitiesKnownForVer(fakeVer, "sha-1"));
    EXPECT_FALSE(alice.capsStorage->capabilitiesForJID(carol.stream->myJID(), aliceBare).has_value());
    EXPECT_EQ(alice.modules->capabilities.size(), 1u); // Bob's only

    // A reply counts only from the addressee: Carol's forged result for Alice's question to
    // Bob is not taken as Bob's answer.
    std::optional<XmppIQ> heldQuestion;
    bob.recorder->iqResponder = [&](XmppStream&, const XmppIQ& iq) {
        if (!iq.firstChild("query", "urn:example:question"))
            return false;
        heldQuestion = iq;
        return true;
    };
    std::optional<XmppIQ> answer;
    int answers = 0;
    alice.stream->sendIQ(XmppIQ("get", bob.stream->myJID(), "question-1", XmlElement("query", "urn:example:question")),
                         [&](const std::optional<XmppIQ>& r) {
                             answer = r;
                             ++answers;
                         }, 10.0);
    ASSERT_TRUE(waitUntil([&] { return heldQuestion.has_value(); }));
    carol.stream->sendElement(XmppIQ("result", alice.stream->myJID(), "question-1"));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(answers, 0);
    bob.stream->sendElement(XmppIQ::resultFor(*heldQuestion));
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->from(), bob.stream->myJID());

    // Messages both ways.
    alice.stream->sendElement(XmppMessage("chat", bobBare, "vextora-command:realtimeInfoReq:{}"));
    bob.stream->sendElement(XmppMessage("chat", aliceBare, "vextora-command:cleanerState:{\"ver\":2}"));
    ASSERT_TRUE(waitUntil([&] { return !alice.recorder->messages.empty() && !bob.recorder->messages.empty(); }));
    EXPECT_EQ(bob.recorder->messages.front().body(), "vextora-command:realtimeInfoReq:{}");
    EXPECT_EQ(alice.recorder->messages.front().body(), "vextora-command:cleanerState:{\"ver\":2}");
    EXPECT_EQ(alice.recorder->messages.front().from(), bob.stream->myJID());

    // Pings: to the server, and to Bob's client, which answers.
    int pongs = 0;
    bool allPonged = true;
    alice.ping->sendPingToServer(5.0, [&](bool pong, double) { allPonged &= pong; ++pongs; });
    alice.ping->sendPingToJID(bob.stream->myJID(), 5.0, [&](bool pong, double) { allPonged &= pong; ++pongs; });
    ASSERT_TRUE(waitUntil([&] { return pongs == 2; }));
    EXPECT_TRUE(allPonged);

    // Bob pretends to be Alice's server: the roster push is refused and changes nothing.
    std::optional<XmppIQ> pushReply;
    bool pushAnswered = false;
    XmlElement forged("query", XmppNs::kRoster);
    XmlElement forgedItem("item");
    forgedItem.setAttribute("jid", "intruder@localhost");
    forgedItem.setAttribute("subscription", "both");
    forged.addChild(forgedItem);
    bob.stream->sendIQ(XmppIQ("set", alice.stream->myJID(), {}, forged), [&](const std::optional<XmppIQ>& r) {
        pushReply = r;
        pushAnswered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return pushAnswered; }));
    ASSERT_TRUE(pushReply.has_value());
    EXPECT_EQ(pushReply->errorCondition(), "service-unavailable");
    EXPECT_FALSE(alice.rosterStorage->userExists(XmppJID::jidWithString("intruder@localhost"), aliceBare));

    // An IQ no module or delegate handles is answered "service-unavailable".
    std::optional<XmppIQ> unknownReply;
    bool unknownAnswered = false;
    bob.stream->sendIQ(XmppIQ("get", alice.stream->myJID(), {}, XmlElement("query", "urn:example:unknown")),
                       [&](const std::optional<XmppIQ>& r) {
                           unknownReply = r;
                           unknownAnswered = true;
                       });
    ASSERT_TRUE(waitUntil([&] { return unknownAnswered; }));
    ASSERT_TRUE(unknownReply.has_value());
    EXPECT_EQ(unknownReply->errorCondition(), "service-unavailable");

    // Alice publishes a photo; her next presence announces its hash and Bob fetches it.
    XmlElement vCard("vCard", XmppNs::kVCardTemp);
    vCard.addChild(XmlElement::withText("FN", "Alice"));
    XmlElement& photo = vCard.addChild(XmlElement("PHOTO"));
    photo.addChild(XmlElement::withText("TYPE", "image/png"));
    photo.addChild(XmlElement::withText("BINVAL", QString::fromLatin1(QByteArray("\x89PNG avatar").toBase64())));
    alice.vCardTemp->updateMyvCardTemp(vCard);
    ASSERT_TRUE(waitUntil([&] { return alice.vCardTemp->myvCardTemp().has_value() && alice.vCardTemp->myvCardTemp()->firstChild("PHOTO"); }));
    alice.stream->sendElement(XmppPresence());
    ASSERT_TRUE(waitUntil([&] { return !bob.modules->photos.empty(); }));
    EXPECT_EQ(bob.modules->photos.front().first, aliceBare);
    EXPECT_EQ(bob.modules->photos.front().second, QByteArray("\x89PNG avatar"));
    EXPECT_EQ(bob.avatar->photoDataForJID(aliceBare), QByteArray("\x89PNG avatar"));

    // A message to Bob while he is away is stored and delivered later, marked as delayed.
    bob.stream->disconnect();
    ASSERT_TRUE(waitUntil([&] { return bob.recorder->has("disconnect:-"); }));
    ASSERT_TRUE(waitUntil([&] { return availableFrom(alice, bob.stream->myJID()) && !alice.recorder->presences.back().isAvailable(); }));
    bob.recorder->messages.clear();
    alice.stream->sendElement(XmppMessage("chat", bobBare, "sent while away"));
    settle();
    waitUntil([] { return false; }, 200);
    ASSERT_TRUE(bob.connectAndLogin(password, false)) << describe(bob).toStdString();
    bob.stream->sendElement(XmppPresence());
    ASSERT_TRUE(waitUntil([&] { return !bob.recorder->messages.empty(); }));
    const XmppMessage& offline = bob.recorder->messages.front();
    EXPECT_EQ(offline.body(), "sent while away");
    EXPECT_TRUE(offline.wasDelayed());
    EXPECT_TRUE(offline.delayedDeliveryDate().isValid());
    EXPECT_EQ(bob.modules->rosterPopulated, 2); // fetched again after the new login
}

// Certificates: only a chain to a trusted CA that names the expected host is accepted; a
// delegate can refuse a good certificate but cannot let a bad one through.
TEST(XmppStreamIntegration, RefusesCertificatesThatDoNotVerify)
{
    QTemporaryDir other;
    QString error;
    const QString otherCa = other.path() + "/other-ca";
    ASSERT_TRUE(ProsodyFixture::makeCertificates(otherCa, &error)) << error.toStdString();
    ProsodyFixture prosody;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();

    struct Case {
        const char* what;
        QString caFile;
        QString peerName;
        bool manual;
        bool answer;
        bool answerWithoutEvaluating;
        bool accepted;
    } cases[] = {
        {"the devkit CA, judged by the stream", prosody.caFile(), {}, false, true, false, true},
        {"the devkit CA, judged by the delegate", prosody.caFile(), {}, true, true, false, true},
        {"the devkit CA, refused by the delegate", prosody.caFile(), {}, true, false, false, false},
        {"another CA", otherCa + "/ca.pem", {}, false, true, false, false},
        {"another CA, judged by the delegate", otherCa + "/ca.pem", {}, true, true, false, false},
        {"another CA, waved through by a careless delegate", otherCa + "/ca.pem", {}, true, true, true, false},
        {"no CA file (system CAs only)", {}, {}, false, true, false, false},
        {"the devkit CA for another host name", prosody.caFile(), "quellbreeze.example", true, true, true, false},
    };
    for (const Case& c : cases) {
        Settings::write("tls/caFile", c.caFile);
        TestClient client(newUser("cert_"));
        client.recorder->evaluateTrustManually = c.manual;
        client.recorder->answerTrust = c.answer;
        client.recorder->answerWithoutEvaluating = c.answerWithoutEvaluating;
        client.recorder->peerNameOverride = c.peerName;
        const bool connected = client.connect();
        EXPECT_EQ(connected, c.accepted) << c.what << ": " << describe(client).toStdString();
        EXPECT_EQ(client.stream->isSecure(), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_TRUE(client.recorder->hasPrefix("disconnect:The server's certificate was not accepted")) << c.what << ": "
                                                                                                             << describe(client).toStdString();
            EXPECT_FALSE(client.recorder->has("secure")) << c.what;
        }
        EXPECT_EQ(client.recorder->has("trust"), c.manual) << c.what;
    }
}

// prosody stops under a logged-in client and comes back: the reconnect module retries with
// a growing wait (on the virtual clock) and the stream connects again on its own.
TEST(XmppStreamIntegration, ReconnectsWithBackOffWhenTheServerComesBack)
{
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    const QString password = QStringLiteral("24681357");
    TestClient client(newUser("client_iosvqb_"));
    auto reconnect = std::make_shared<XmppReconnect>();
    ASSERT_TRUE(reconnect->activate(client.stream));
    ASSERT_TRUE(client.connectAndLogin(password, true)) << describe(client).toStdString();

    VirtualClock clock;
    prosody.stop();
    ASSERT_TRUE(waitUntil([&] { return client.recorder->hasPrefix("disconnect:"); }, 10000));
    EXPECT_FALSE(client.recorder->has("disconnect:-"));
    EXPECT_TRUE(client.stream->isDisconnected());
    ASSERT_TRUE(reconnect->isReconnectScheduled());
    EXPECT_EQ(reconnect->attempts(), 0);

    // Nothing happens until the wait is over; each refused attempt doubles the next wait.
    clock.advance(1.9);
    EXPECT_EQ(reconnect->attempts(), 0);
    const int disconnectsBefore = static_cast<int>(client.recorder->events().filter(QRegularExpression("^disconnect:")).size());
    clock.advance(0.1);
    EXPECT_EQ(reconnect->attempts(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return client.recorder->events().filter(QRegularExpression("^disconnect:")).size() > disconnectsBefore
            && reconnect->isReconnectScheduled();
    }, 10000));
    EXPECT_DOUBLE_EQ(reconnect->nextDelay(), 4.0);
    clock.advance(4.0);
    EXPECT_EQ(reconnect->attempts(), 2);
    ASSERT_TRUE(waitUntil([&] { return reconnect->isReconnectScheduled(); }, 10000));
    EXPECT_DOUBLE_EQ(reconnect->nextDelay(), 8.0);

    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    const int connectsBefore = client.recorder->count("connect");
    clock.advance(8.0);
    ASSERT_TRUE(waitUntil([&] { return client.recorder->count("connect") > connectsBefore; }, 10000)) << describe(client).toStdString();
    EXPECT_EQ(reconnect->attempts(), 0);
    ASSERT_TRUE(client.login(password)) << describe(client).toStdString();

    // A disconnection asked for by the client is not undone.
    client.stream->disconnect();
    ASSERT_TRUE(waitUntil([&] { return client.recorder->has("disconnect:-"); }));
    EXPECT_FALSE(reconnect->isReconnectScheduled());
    clock.advance(120.0);
    EXPECT_TRUE(client.stream->isDisconnected());
    reconnect->deactivate();
}
