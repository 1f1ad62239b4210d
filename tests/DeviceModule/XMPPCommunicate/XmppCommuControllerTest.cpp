// The XMPP client without a server: what it makes of the stanzas the library hands it, its
// timers on the virtual clock, and its refusals while not logged in. The same paths against
// prosody are in XmppCommuControllerIntegrationTest.cpp.
#include "tests/DeviceModule/XMPPCommunicate/XmppEventRecorder.h"

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "core/XMPPUDIDStore.h"

#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/xmpp/XmppStanza.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

// Device id used throughout, in lower case; some cases feed its upper-case form and still expect
// events to name it in this form.
const QString kPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
// The client's own account name; OfflineClient puts it on the stream's JID, so stanzas from it
// count as the client's own.
const QString kOwnUser = QStringLiteral("client_iosvqb_0c6f8a1e-2b47-4d09-9e35-7a1b2c3d4e5f");

// In-memory account-name store. A null name passed to SaveUDIDForXMPP leaves the kept name
// unchanged, while DeleteLocalXMPPUDID sets it to null, which tests check with isNull().
class MemoryAccountStore : public XmppAccountNameStore {
public:
    QString GetLocalXMPPUDID() override { return name; }
    void SaveUDIDForXMPP(const QString& udid) override
    {
        if (!udid.isNull())
            name = udid;
    }
    void DeleteLocalXMPPUDID() override { name = QString(); }
    QString name;
};

// A client whose stream exists but cannot connect (no host), with a recorder subscribed.
struct OfflineClient {
    // Order matters: the host is blanked before the controller is built so its stream has nowhere
    // to connect; the store and recorder are attached before initXMPPCommunicate so anything init
    // reports reaches them. After the own JID is set, settle() runs the pending work and clear()
    // drops those start-up events, so each test sees only its own.
    OfflineClient()
    {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        controller = std::make_shared<XmppCommuController>();
        controller->setAccountNameStore(store);
        subscribe(*controller, recorder);
        inited = controller->initXMPPCommunicate();
        stream = controller->xmppStream();
        stream->setMyJID(XmppCommuController::vextoraJIDWithName(kOwnUser));
        settle();
        recorder->clear();
    }
    // Each fixture uninitialises its controller when the test scope ends.
    ~OfflineClient() { controller->uninitXMPPCommunicate(); }

    std::shared_ptr<MemoryAccountStore> store = std::make_shared<MemoryAccountStore>();
    std::shared_ptr<XmppEventRecorder> recorder = std::make_shared<XmppEventRecorder>();
    std::shared_ptr<XmppCommuController> controller;
    std::shared_ptr<XmppStream> stream;
    // Overwritten in the constructor with initXMPPCommunicate's result; the tests expect false
    // there.
    bool inited = true;
};

// A null sender leaves the stanza without a "from" attribute, which the roster cases use for a
// result sent by the server itself.
template <class Stanza>
Stanza from(Stanza stanza, const QString& sender)
{
    if (!sender.isNull())
        stanza.setAttribute(QStringLiteral("from"), sender);
    return stanza;
}

// Builds an IQ result with id "r1" whose query, in `ns` (roster by default), holds one item per
// entry; a null entry gives an item with no jid. For example, three entries with the last one null
// yield a roster event naming only two ids, the first with its "@localhost" gone.
XmppIQ rosterResult(const QString& sender, const QStringList& jids, const QString& ns = XmppNs::kRoster)
{
    XmlElement query(QStringLiteral("query"), ns);
    for (const QString& jid : jids) {
        XmlElement item(QStringLiteral("item"));
        if (!jid.isNull())
            item.setAttribute(QStringLiteral("jid"), jid);
        query.addChild(item);
    }
    return from(XmppIQ(QStringLiteral("result"), {}, QStringLiteral("r1"), query), sender);
}

// Produces the command text "vextora-command:cleanerState:" followed by JSON carrying kPurifier,
// the given power and localAQI 41; the message test later reads PowerState and LocalAQI 41 back
// from the record.
QString cleanerState(int power)
{
    return QStringLiteral("vextora-command:cleanerState:{\"productID\":\"%1\",\"powerState\":%2,\"localAQI\":41}")
        .arg(kPurifier)
        .arg(power);
}

} // namespace

TEST(XmppCommuController, RefusesEveryCommandWhileNotLoggedIn)
{
    // Each expectation carries `when`, so a failure names the stage at which a command was
    // accepted.
    auto check = [](XmppCommuController& c, const char* when) {
        _usercontrolinfo purifier{};
        _ventilationusercontrolinfo ventilation{};
        EXPECT_FALSE(c.AddAttentionDeviceID(kPurifier)) << when;
        EXPECT_FALSE(c.AddAttentionDeviceID(kPurifier, 1001)) << when;
        EXPECT_FALSE(c.DeleteAttentionDeviceID(kPurifier)) << when;
        EXPECT_FALSE(c.addFriend(kPurifier, kPurifier)) << when;
        EXPECT_FALSE(c.removeFriend(kPurifier)) << when;
        EXPECT_FALSE(c.sendPurifyUserControl(&purifier, kPurifier)) << when;
        EXPECT_FALSE(c.sendVentilationUserControl(&ventilation, kPurifier)) << when;
        EXPECT_FALSE(c.sendFilterForceState(1, 0, 0, kPurifier)) << when;
        EXPECT_FALSE(c.sendQueryRealtimeInfoforDeviceID(kPurifier)) << when;
        EXPECT_FALSE(c.sendQueryRealtimeInfoforVentilationID(kPurifier)) << when;
        EXPECT_FALSE(c.sendQueryFactoryConfigurationForVentilationID(kPurifier)) << when;
        EXPECT_FALSE(c.sendQueryProductInfoToDevice(QStringLiteral("100116050001"))) << when;
        EXPECT_FALSE(c.sendQueryLiveStateForDeviceID(kPurifier)) << when;
        EXPECT_FALSE(c.isLogin()) << when;
        EXPECT_FALSE(c.checkServerConnectedState()) << when;
    };

    // A new client: every flag clear, no stream, nothing to connect.
    auto fresh = std::make_shared<XmppCommuController>();
    EXPECT_FALSE(fresh->isXmppConnected());
    EXPECT_FALSE(fresh->isControllerInited());
    EXPECT_FALSE(fresh->isConnectedServer());
    EXPECT_EQ(fresh->connectErrCount(), 0);
    EXPECT_TRUE(fresh->getAttentionDeviceIDArray().isEmpty());
    // With no stream set up, connect() fails and reports nothing to any listener.
    EXPECT_FALSE(fresh->connect());
    check(*fresh, "before set-up");

    // A connection that cannot start reports connectServer: 1 at once.
    OfflineClient client;
    // Initialisation without a host fails, yet custom certificate evaluation is still reported on.
    EXPECT_FALSE(client.inited);
    EXPECT_FALSE(client.controller->isControllerInited());
    EXPECT_TRUE(client.controller->customCertEvaluation());
    check(*client.controller, "without a server");
    // The recorder was cleared in the constructor, so the single connectServer:1 comes from this
    // connect() alone.
    EXPECT_FALSE(client.controller->connect());
    settle();
    EXPECT_EQ(client.recorder->events, QStringList{"connectServer:1"});
}

TEST(XmppCommuController, AddressesAccountNamesAndDeviceClasses)
{
    // The JID's user comes back in lower case, with domain localhost and resource
    // VextoraQuellbreeze4iOS, even though the name was upper-cased.
    const XmppJID device = XmppCommuController::vextoraJIDWithName(kPurifier.toUpper());
    EXPECT_EQ(device.full(), kPurifier + "@localhost/VextoraQuellbreeze4iOS");
    EXPECT_EQ(XmppCommuController::vextoraJIDWithName("admin_robot").bare(), "admin_robot@localhost");

    // A new account name is client_iosvqb_ followed by an upper-case UUID; two calls must give
    // different names.
    static const QRegularExpression name(QStringLiteral("^client_iosvqb_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString first = XmppCommuController::getNewUDID();
    EXPECT_TRUE(name.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, XmppCommuController::getNewUDID());

    // The resource alone sets the device class, ignoring case: vextora 1001, vextora_fas 1201,
    // Vextora_Hum 1101; any other resource, a bare JID or an empty JID gives 0.
    struct Case {
        QString jid;
        int64_t type;
    } cases[] = {
        {kPurifier + "@localhost/vextora", 1001},      {kPurifier + "@localhost/VEXTORA", 1001},
        {kPurifier + "@localhost/vextora_fas", 1201},  {kPurifier + "@localhost/Vextora_Hum", 1101},
        {kPurifier + "@localhost/phone", 0},           {kPurifier + "@localhost", 0},
        {QString(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmppCommuController::deviceTypeJudgeByJID(XmppJID::jidWithString(c.jid)), c.type) << c.jid.toStdString();
    // Only a productInfoRes command, in any case, with a string productSN yields a class; here the
    // expected class equals the serial's first four digits (120116050001 gives 1201). Another
    // command or a numeric productSN gives 0.
    EXPECT_EQ(XmppCommuController::deviceTypeJudgeByCmdName("productInfoRes", QJsonObject{{"productSN", "120116050001"}}), 1201);
    EXPECT_EQ(XmppCommuController::deviceTypeJudgeByCmdName("PRODUCTINFORES", QJsonObject{{"productSN", "100216050002"}}), 1002);
    EXPECT_EQ(XmppCommuController::deviceTypeJudgeByCmdName("cleanerState", QJsonObject{{"productSN", "100216050002"}}), 0);
    EXPECT_EQ(XmppCommuController::deviceTypeJudgeByCmdName("productInfoRes", QJsonObject{{"productSN", 1001}}), 0);

    // The account name goes through the keeper while it exists, then through the store.
    XMPPUDIDStore::SaveUDIDForXMPP(QStringLiteral("client_iosvqb_stored"));
    auto controller = std::make_shared<XmppCommuController>();
    EXPECT_EQ(controller->getLocalJID().user(), "client_iosvqb_stored");
    {
        auto keeper = std::make_shared<MemoryAccountStore>();
        // Once a keeper is set, reads, saves and deletes go through it: its empty name makes the
        // JID invalid, and the global store's name is left alone.
        controller->setAccountNameStore(keeper);
        EXPECT_FALSE(controller->getLocalJID().isValid());
        controller->saveLocalJIDUser(QStringLiteral("client_iosvqb_kept"));
        EXPECT_EQ(keeper->name, "client_iosvqb_kept");
        EXPECT_EQ(controller->getLocalJID().full(), "client_iosvqb_kept@localhost/VextoraQuellbreeze4iOS");
        controller->deleteLocalJID();
        EXPECT_TRUE(keeper->name.isNull());
    }
    // The block's only strong reference to the keeper is gone, and the test expects the controller
    // to read the global store again.
    EXPECT_EQ(controller->getLocalJID().user(), "client_iosvqb_stored");
    // Without a keeper, deleteLocalJID clears the global store itself.
    controller->deleteLocalJID();
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());
}

// Roster results name the followed devices, but only when our own server sends them.
TEST(XmppCommuController, RosterResultsCountOnlyFromTheServer)
{
    OfflineClient client;
    auto& c = *client.controller;
    XmppStream& s = *client.stream;
    const QString device = kPurifier + "@localhost";

    struct Case {
        const char* what;
        XmppIQ iq;
        // Each accepted result adds its entries to the followed list and reports the whole list,
        // so later cases expect the earlier ids too.
        QString event; // null: none
    } cases[] = {
        {"the server, without a sender", rosterResult({}, {device, "0123456789abcdef01234567", QString()}),
         "roster:" + kPurifier + ",0123456789abcdef01234567"},
        {"our bare address", rosterResult(kOwnUser + "@localhost", {device}),
         "roster:" + kPurifier + ",0123456789abcdef01234567," + kPurifier},
        {"our domain", rosterResult("localhost", {}), "roster:" + kPurifier + ",0123456789abcdef01234567," + kPurifier},
        {"another account", rosterResult("intruder@localhost/x", {"planted@localhost"}), QString()},
        {"our address with another resource", rosterResult(kOwnUser + "@localhost/other", {"planted@localhost"}), QString()},
        {"another server", rosterResult("example.org", {"planted@localhost"}), QString()},
        {"a query that is not a roster", rosterResult({}, {"planted@localhost"}, XmppNs::kDiscoInfo), QString()},
        {"a get", from(XmppIQ("get", {}, "g1", XmlElement("query", XmppNs::kRoster)), QString()), QString()},
    };
    for (Case& k : cases) {
        client.recorder->clear();
        EXPECT_FALSE(c.xmppStreamDidReceiveIQ(s, k.iq)) << k.what; // the library carries on with it
        settle();
        if (k.event.isNull())
            EXPECT_TRUE(client.recorder->events.isEmpty()) << k.what << ": " << client.recorder->events.join(" ").toStdString();
        else
            EXPECT_EQ(client.recorder->events, QStringList{k.event}) << k.what;
    }
    // Entries are appended, never merged, so kPurifier appears twice.
    const QStringList expected{kPurifier, "0123456789abcdef01234567", kPurifier};
    EXPECT_EQ(c.getAttentionDeviceIDArray(), expected);

    // While the server is out of reach, each 10 s tick tries again and reports every entry
    // (duplicates too) off line.
    VirtualClock clock;
    // The clock is created before the check starts, so its first tick falls exactly 10 s later:
    // 9.9 s gives nothing and the next 0.1 s gives the tick.
    c.StartCircleConnectCheck();
    client.recorder->clear();
    clock.advance(9.9);
    EXPECT_TRUE(client.recorder->events.isEmpty());
    clock.advance(0.1);
    // One tick is a failed connection followed by one NO presence per list entry in list order;
    // the second tick at 20 s brings the total to 8, and after StopCircleConnectCheck another 30 s
    // adds none.
    const QStringList tick{"connectServer:1", "presence:" + kPurifier + ":NO", "presence:0123456789abcdef01234567:NO",
                           "presence:" + kPurifier + ":NO"};
    EXPECT_EQ(client.recorder->events, tick);
    clock.advance(10);
    EXPECT_EQ(client.recorder->events.size(), 8);
    c.StopCircleConnectCheck();
    clock.advance(30);
    EXPECT_EQ(client.recorder->events.size(), 8);
}

TEST(XmppCommuController, PresenceOfOtherAccountsOnly)
{
    OfflineClient client;
    auto& c = *client.controller;
    XmppStream& s = *client.stream;
    struct Case {
        QString sender;
        QString type; // null: no type attribute
        QString event;
    } cases[] = {
        {kPurifier + "@localhost/vextora", QString(), "presence:" + kPurifier + ":YES"},
        {kPurifier + "@localhost/vextora", "unavailable", "presence:" + kPurifier + ":NO"},
        {kPurifier.toUpper() + "@LOCALHOST/vextora", QString(), "presence:" + kPurifier + ":YES"},
        {kPurifier + "@localhost", "subscribe", QString()},
        {kPurifier + "@localhost", "subscribed", QString()},
        {kPurifier + "@localhost", "probe", QString()},
        {kPurifier + "@localhost/vextora", "error", QString()},
        {kOwnUser + "@localhost/VextoraQuellbreeze4iOS", QString(), QString()},
        {kOwnUser.toUpper() + "@localhost/other", QString(), QString()},
        {kOwnUser.toUpper() + "@localhost/other", "unavailable", QString()},
    };
    for (const Case& k : cases) {
        client.recorder->clear();
        XmppPresence p;
        if (!k.type.isNull())
            p.setAttribute("type", k.type);
        c.xmppStreamDidReceivePresence(s, from(p, k.sender));
        settle();
        const QStringList expected = k.event.isNull() ? QStringList() : QStringList{k.event};
        EXPECT_EQ(client.recorder->events, expected) << k.sender.toStdString() << " " << k.type.toStdString();
    }
}

// Chat bodies go to the codec; stored messages, other message types and product information
// from anyone but the server robot do not count.
TEST(XmppCommuController, ChatMessagesReachTheCodecAndProductInformationOnlyFromTheRobot)
{
    OfflineClient client;
    auto& c = *client.controller;
    XmppStream& s = *client.stream;
    const QString device = kPurifier + "@localhost/vextora";
    // Envelope with ver 2 and command productInfoRes whose details is a JSON string escaped a
    // second time, carrying productID kPurifier, productSN and pocalFwVer_c1 105; the test reads
    // LocalFwVer 105 back.
    const QString productInfo = QStringLiteral("{\"ver\":2,\"command\":\"productInfoRes\",\"details\":"
                                               "\"{\\\"productID\\\":\\\"%1\\\",\\\"productSN\\\":\\\"100116050001\\\","
                                               "\\\"pocalFwVer_c1\\\":105}\"}")
                                    .arg(kPurifier);
    // Every message goes to the own bare JID; only its type, sender and body differ between cases.
    auto chat = [](const QString& type, const QString& sender, const QString& body) {
        return from(XmppMessage(type, XmppJID::jidWithString(kOwnUser + "@localhost"), body), sender);
    };
    XmppMessage delayed = chat("chat", device, cleanerState(1));
    // The delay element, or the x element in the legacy delay namespace, marks a message as
    // stored; the test expects both to be dropped.
    XmlElement delay("delay", XmppNs::kDelay);
    delay.setAttribute("stamp", "2026-06-01T07:59:00Z");
    delayed.addChild(delay);
    XmppMessage legacyDelayed = chat("chat", device, cleanerState(1));
    legacyDelayed.addChild(XmlElement("x", XmppNs::kLegacyDelay));
    // With its type attribute removed, a message yields no event, just as normal and groupchat
    // messages do.
    XmppMessage untyped = chat("chat", device, cleanerState(1));
    untyped.removeAttribute("type");

    struct Case {
        const char* what;
        XmppMessage message;
        QString event;
    } cases[] = {
        {"a state report", chat("chat", device, cleanerState(0)), "realtime:" + kPurifier + ":1"},
        {"a stored state report", delayed, QString()},
        {"an old-style stored state report", legacyDelayed, QString()},
        {"a normal message", chat("normal", device, cleanerState(1)), QString()},
        {"a message without type", untyped, QString()},
        {"a groupchat message", chat("groupchat", device, cleanerState(1)), QString()},
        {"a chat message without body", from(XmppMessage("chat", XmppJID::jidWithString("a@localhost")), device), QString()},
        {"product information from the robot", chat("chat", "admin_robot@localhost/robot", productInfo),
         "product:admin_robot:1"},
        {"product information from the robot's other resource", chat("chat", "ADMIN_ROBOT@localhost/vextora", productInfo),
         "product:admin_robot:1"},
        {"product information from a device", chat("chat", device, productInfo), QString()},
        {"product information from a robot elsewhere", chat("chat", "admin_robot@example.org/robot", productInfo), QString()},
        {"product information from a look-alike", chat("chat", "admin_robot2@localhost/robot", productInfo), QString()},
        {"factory configuration", chat("chat", kPurifier + "@localhost/vextora_fas",
                                       "vextora-command:factoryConfigRes:{\"maxAirQuantity\":333,\"turboAirQuantity\":444}"),
         "factory:" + kPurifier + ":1"},
    };
    for (Case& k : cases) {
        client.recorder->clear();
        c.xmppStreamDidReceiveMessage(s, k.message);
        settle();
        const QStringList expected = k.event.isNull() ? QStringList() : QStringList{k.event};
        EXPECT_EQ(client.recorder->events, expected) << k.what;
    }

    // A second pass checks the records themselves: the state becomes a PurifyRealtimeInfo and the
    // product a VXCPurifyAndControllerAnd9331Info holding the purifier's id and firmware 105.
    client.recorder->clear();
    c.xmppStreamDidReceiveMessage(s, chat("chat", device, cleanerState(1)));
    c.xmppStreamDidReceiveMessage(s, chat("chat", "admin_robot@localhost/robot", productInfo));
    settle();
    ASSERT_EQ(client.recorder->realtime.size(), 1u);
    auto state = std::dynamic_pointer_cast<PurifyRealtimeInfo>(client.recorder->realtime.front());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->PowerState(), 1);
    EXPECT_EQ(state->LocalAQI(), 41);
    ASSERT_EQ(client.recorder->products.size(), 1u);
    auto product = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(client.recorder->products.front());
    ASSERT_TRUE(product);
    EXPECT_EQ(product->purifyProductInfo()->ProductID(), kPurifier);
    EXPECT_EQ(product->purifyProductInfo()->LocalFwVer(), 105);
}

// Authentication failures: a new attempt 7 s after each of the first four, and on the fifth
// (within the life of the client, successes in between or not) a new account.
TEST(XmppCommuController, LoginFailuresRetrySevenSecondsApartAndTheFifthDropsTheAccount)
{
    VirtualClock clock;
    OfflineClient client;
    auto& c = *client.controller;
    XmppStream& s = *client.stream;
    client.store->name = QStringLiteral("client_iosvqb_rejected");
    const XmlElement failure("failure", XmppNs::kSasl);
    c.StopCircleConnectCheck(); // its 10 s ticks would also connect

    // With the stream down, each check-in starts a connection (which fails at once here).
    auto attempts = [&] { return client.recorder->count("connectServer:1"); };
    // After each of the first four failures the error count equals the failure number and one more
    // loginResult:1 is reported; the retry comes exactly 7 s later, with none at 6.9 s.
    for (int failure_ = 1; failure_ <= 4; ++failure_) {
        const int before = attempts();
        c.xmppStreamDidNotAuthenticate(s, failure);
        settle();
        EXPECT_EQ(c.connectErrCount(), failure_);
        EXPECT_EQ(client.recorder->count("loginResult:1"), failure_);
        clock.advance(6.9);
        EXPECT_EQ(attempts(), before) << "failure " << failure_;
        clock.advance(0.1);
        EXPECT_EQ(attempts(), before + 1) << "failure " << failure_;
        // A success after the second failure reports loginResult:0 but leaves the error count at
        // 2, so the fifth failure still comes on the fifth rejection.
        if (failure_ == 2) {
            c.xmppStreamDidAuthenticate(s);
            settle();
            EXPECT_TRUE(c.isLogin());
            EXPECT_EQ(client.recorder->count("loginResult:0"), 1);
            EXPECT_EQ(c.connectErrCount(), 2);
        }
    }
    // Four failures are not enough to drop the stored name.
    EXPECT_EQ(client.store->name, "client_iosvqb_rejected");
    const int before = attempts();
    // The fifth failure clears the login, resets the count to 0, deletes the name and starts one
    // attempt at once; 30 s later no further attempt has been made.
    c.xmppStreamDidNotAuthenticate(s, failure);
    settle();
    EXPECT_FALSE(c.isLogin());
    EXPECT_EQ(c.connectErrCount(), 0);
    EXPECT_TRUE(client.store->name.isNull());
    EXPECT_EQ(attempts(), before + 1); // the check-in ran at once
    clock.advance(30);
    EXPECT_EQ(attempts(), before + 1); // no retry pending

    // A registration the server refuses is tried again (with a new name) after 7 s.
    c.xmppStreamDidNotRegister(s, XmlElement("error"));
    clock.advance(6.9);
    EXPECT_EQ(attempts(), before + 1);
    clock.advance(0.1);
    EXPECT_EQ(attempts(), before + 2);

    // A dropped stream takes the login with it.
    c.xmppStreamDidConnect(s);
    c.xmppStreamDidAuthenticate(s);
    settle();
    ASSERT_TRUE(c.isLogin());
    EXPECT_TRUE(c.isXmppConnected());
    c.xmppStreamDidDisconnectWithError(s, QStringLiteral("Connection reset"));
    EXPECT_FALSE(c.isLogin());
    EXPECT_FALSE(c.isConnectedServer());
    EXPECT_TRUE(c.isXmppConnected());
    EXPECT_FALSE(c.sendQueryRealtimeInfoforDeviceID(kPurifier));
}
