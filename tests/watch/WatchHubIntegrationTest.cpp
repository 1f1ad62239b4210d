// The watch's hub and XMPP client against a real prosody and the device simulator: the
// first start registers an account of the watch's own and keeps its name in the shared
// folder, the followed purifiers end up in the server-side roster one second apart, a
// realtime query and a fan-speed command reach a simulated purifier and its answers reach
// the model, a chat from an account that is no followed device is dropped, and without the
// server nothing is sent. Timers run on the virtual clock; the network on real time with
// bounded waits. The models' HTTP questions are answered in process.

#include "watch/extenCoreData.h"

#include "core/AppGroupDataWormhole.h"
#include "registry/AppUser.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Settings.h"
#include "platform/xmpp/XmppLog.h"

#include "tests/support/ChildTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmppPeer.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>


using namespace platform;
using namespace qbtest;
using watch::extenCoreData;

namespace {

const QString kPurifierA = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
const QString kPurifierB = QStringLiteral("5a3f0c2e7b9d41e8a6c2f014");
const QString kPurifierC = QStringLiteral("5a3f0c2e7b9d41e8a6c2f015");

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 3, "localAirQuantity": 45, "localAQI": 38, "localTemp": 235}},
  {"id": "5a3f0c2e7b9d41e8a6c2f014", "serial": "100216050002", "type": "purifier",
   "state": {"powerState": 0, "runMode": 0, "localAirQuantity": 0}},
  {"id": "5a3f0c2e7b9d41e8a6c2f015", "serial": "100216050003", "type": "purifier",
   "state": {"powerState": 1, "runMode": 1, "localAirQuantity": 20}}
]})";


// Every state report the client hands on, by device id.
class ClientRecorder : public XmppDeviceRealtimeInfoListener {
public:
    void getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>&, int32_t result, const QString& deviceID) override
    {
        events << QStringLiteral("%1:%2").arg(deviceID).arg(result);
    }
    QStringList events;
};

class PageRecorder : public watch::extenCoreDataRealtimeListener {
public:
    void CleanerRealtimeInfoChange(const std::shared_ptr<watch::extenVextoraDevice>& device) override
    {
        events << device->DeviceID()->devID();
    }
    QStringList events;
};


// The phone saves its purifier list with its own user lists store.
void phoneFollows(const QStringList& ids)
{
    QList<std::shared_ptr<VXDevID>> devices;
    for (const QString& id : ids) {
        auto device = std::make_shared<VXDevID>();
        device->setDevID(id);
        device->setDevName(QStringLiteral("房间 ") + id.right(2));
        devices << device;
    }
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray(devices);
    settle();
}

// The roster sets the watch sent, in order, as (virtual time, device id).
QList<QPair<double, QString>> rosterAdds()
{
    QList<QPair<double, QString>> adds;
    static const QRegularExpression item(QStringLiteral("<item[^>]*jid=\"([0-9a-f]{24})@localhost\""));
    for (const auto& line : LogCapture::lines({QStringLiteral("SEND"), QStringLiteral("jabber:iq:roster"), QStringLiteral("type=\"set\"")})) {
        const auto m = item.match(line.second);
        if (m.hasMatch())
            adds.append({line.first, m.captured(1)});
    }
    return adds;
}

} // namespace

TEST(WatchHubIntegration, FirstStartFollowsCommandsAndRefusesWithoutTheServer)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    auto api = FakeUrlTransport::install();
    api->setUnmatchedReply(FakeUrlReply::json(QJsonObject{{"result", 0}}));
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    DeviceSimFixture sim;
    ASSERT_TRUE(sim.startWithDevices(kDevices, &error)) << error.toStdString();
    XmppLogCapture log(false); // the clients switch the stanza log on

    // The phone follows A and B; the watch has never written its account name.
    phoneFollows({kPurifierA, kPurifierB});
    auto hub = extenCoreData::create();
    ASSERT_TRUE(hub->GetLocalXMPPUDID().isNull());
    auto page = std::make_shared<PageRecorder>();
    hub->addDelegateInMainQueue(page);

    // ---- the client starts after 2 s, registers "client_iWatchvqb_<uuid>" and logs in ----
    clock.advance(1.9);
    EXPECT_FALSE(hub->xmppController());
    clock.advance(0.1);
    const auto client = hub->xmppController();
    ASSERT_TRUE(client);
    auto clientRecorder = std::make_shared<ClientRecorder>();
    client->addDelegateInMainQueue(clientRecorder);
    ASSERT_TRUE(waitUntil([&] { return client->isLogin(); }, 15000)) << prosody.log().toStdString();
    const QString name = hub->GetLocalXMPPUDID();
    static const QRegularExpression accountName(
        QStringLiteral("^client_iWatchvqb_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(accountName.match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(client->xmppStream()->myJID().full().toLower(),
              (name + QStringLiteral("@localhost/VextoraQuellbreeze4iWatch")).toLower());
    EXPECT_EQ(AppGroupDataWormhole::sharedAppGroupDataWormhole()->wormhole()->messageWithIdentifier("extPhoneXMPPID").toString(),
              name);

    // ---- every followed purifier in the server's roster, one roster add a second ----
    auto serverRoster = [&]() {
        QStringList ids;
        for (const auto& item : client->xmppRosterStorage()->items(client->xmppStream()->myJID().bareJID())) {
            if (item.groups == QStringList{QStringLiteral("VXCleanerDevice")} && item.name == item.jid.user())
                ids << item.jid.user();
        }
        ids.sort();
        return ids;
    };
    ASSERT_TRUE(stepUntil(clock, [&] { return serverRoster() == QStringList{kPurifierA, kPurifierB}; }, 10.0))
        << serverRoster().join(' ').toStdString();
    ASSERT_TRUE(stepUntil(clock, [&] { return !hub->isRosterPassRunning(); }, 10.0));
    // Asked anew from the server: the items are there.
    client->sendQueryLiveStateForDeviceID(kPurifierA);
    ASSERT_TRUE(waitUntil([&] { return client->getAttentionDeviceIDArray().size() == 2; }, 10000));
    EXPECT_EQ(serverRoster(), (QStringList{kPurifierA, kPurifierB}));
    const auto adds = rosterAdds();
    ASSERT_GE(adds.size(), 2);
    for (qsizetype i = 1; i < adds.size(); ++i) {
        if (adds.at(i).second == kPurifierB && adds.at(i - 1).second == kPurifierA) {
            EXPECT_NEAR(adds.at(i).first - adds.at(i - 1).first, 1.0, 1e-6);
        }
    }

    // A new list with three purifiers while logged in: three adds a second apart, and a
    // second list during that pass gives exactly one more pass after it.
    const qsizetype before = rosterAdds().size();
    phoneFollows({kPurifierA, kPurifierB, kPurifierC});
    ASSERT_TRUE(waitUntil([&] { return hub->getDeviceIDArray().size() == 3; }));
    settle();
    EXPECT_TRUE(hub->isRosterPassRunning());
    clock.advance(0.5);
    phoneFollows({kPurifierC, kPurifierA, kPurifierB});
    ASSERT_TRUE(waitUntil([&] { return hub->getDeviceIDArray().first()->devID() == kPurifierC; }));
    ASSERT_TRUE(stepUntil(clock, [&] { return !hub->isRosterPassRunning(); }, 10.0));
    const auto pass = rosterAdds().mid(before);
    QStringList order;
    for (const auto& add : pass)
        order << add.second;
    EXPECT_EQ(order, (QStringList{kPurifierA, kPurifierB, kPurifierC, kPurifierC, kPurifierA, kPurifierB}));
    for (qsizetype i = 1; i < pass.size(); ++i)
        EXPECT_NEAR(pass.at(i).first - pass.at(i - 1).first, 1.0, 1e-6) << i;
    ASSERT_TRUE(waitUntil([&] { return serverRoster().size() == 3; }, 10000));

    // ---- a realtime query answered with the purifier's state ----
    const auto modelA = hub->checkoutVXPurifyDeviceByIDstr(kPurifierA);
    ASSERT_TRUE(modelA);
    ASSERT_TRUE(hub->sendQueryRealtimeInfoforDeviceID(hub->checkoutVXPurifyDeviceIDByIDstr(kPurifierA)));
    ASSERT_TRUE(waitUntil([&] { return modelA->hadGetRealtimeInfo(); }, 10000)) << sim.output().toStdString();
    EXPECT_EQ(modelA->PowerState(), 1);
    EXPECT_EQ(modelA->RunMode(), 3);
    EXPECT_EQ(modelA->LocalAirQuantity(), 45);
    EXPECT_EQ(modelA->DeviceState(), 1);
    EXPECT_FLOAT_EQ(modelA->DeviceWeather()->AQI(), 38);
    EXPECT_FLOAT_EQ(modelA->DeviceWeather()->temperatureNow(), 23.5f);
    ASSERT_TRUE(waitUntil([&] { return page->events.contains(kPurifierA); }));
    EXPECT_TRUE(LogCapture::lines({"RECV", "cleanerState"}).size() >= 1);

    // ---- the page sets fan speed 57: "windSpeed":57 goes out and the device runs at 57 ----
    clientRecorder->events.clear();
    EXPECT_EQ(modelA->UserSetDeviceFanSpeed(57), 0);
    EXPECT_EQ(LogCapture::lines({"SEND", "userOption", "&quot;windSpeed&quot;:57"}).size()
                  + LogCapture::lines({"SEND", "userOption", "\"windSpeed\":57"}).size(),
              1);
    ASSERT_TRUE(waitUntil([&] { return clientRecorder->events.contains(kPurifierA + ":1"); }, 10000));
    clock.advance(3.1); // the fan lock ends
    clientRecorder->events.clear();
    ASSERT_TRUE(hub->sendQueryRealtimeInfoforDeviceID(hub->checkoutVXPurifyDeviceIDByIDstr(kPurifierA)));
    ASSERT_TRUE(waitUntil([&] { return clientRecorder->events.contains(kPurifierA + ":1"); }, 10000));
    settle();
    EXPECT_EQ(modelA->LocalAirQuantity(), 57);
    EXPECT_EQ(modelA->RunMode(), 3);

    // ---- a chat from an account that is no followed device is dropped ----
    const QString strangerID = QStringLiteral("f00dfeed0000000000000001");
    auto stranger = XmppPeer::make(strangerID); // an account that says it is a purifier
    ASSERT_TRUE(stranger->logIn(QStringLiteral("stranger-pw")));
    clientRecorder->events.clear();
    XmppMessage fake(QStringLiteral("chat"), client->xmppStream()->myJID(),
                     QStringLiteral("vextora-command:cleanerState:{\"productID\":\"%1\",\"localAQI\":499}").arg(kPurifierA));
    stranger->stream->sendElement(fake);
    // Then an answer from a followed device, which arrives after the stranger's chat.
    ASSERT_TRUE(hub->sendQueryRealtimeInfoforDeviceID(hub->checkoutVXPurifyDeviceIDByIDstr(kPurifierA)));
    ASSERT_TRUE(waitUntil([&] { return clientRecorder->events.contains(kPurifierA + ":1"); }, 10000));
    settle();
    EXPECT_EQ(clientRecorder->events, QStringList{kPurifierA + ":1"});
    EXPECT_FALSE(clientRecorder->events.contains(strangerID + ":1"));
    EXPECT_NE(modelA->DeviceWeather()->AQI(), 499);
    EXPECT_FALSE(LogCapture::lines({"dropped a chat message from", strangerID}).isEmpty());
    stranger.reset();

    // ---- the server goes away: nothing is sent, and the senders say so ----
    prosody.stop();
    ASSERT_TRUE(waitUntil([&] { return !client->isLogin(); }, 15000));
    EXPECT_FALSE(hub->sendQueryRealtimeInfoforDeviceID(hub->checkoutVXPurifyDeviceIDByIDstr(kPurifierA)));
    EXPECT_FALSE(hub->DeviceUserCtrlChange(modelA, modelA->getDeviceUserControlState().get()));
    EXPECT_FALSE(client->sendPurifyUserControl(modelA->getDeviceUserControlState().get(), kPurifierA));
    EXPECT_FALSE(client->addFriend(kPurifierA, kPurifierA));
    client->uninitXMPPCommunicate();
}

namespace {

class LoginRecorder : public XmppLoginResultListener {
public:
    void loginResult(int32_t result) override
    {
        results << QStringLiteral("%1@%2").arg(result).arg(Clock::monotonicSeconds(), 0, 'f', 1);
        (result == 0 ? successes : failures)++;
    }
    QStringList results;
    int successes = 0;
    int failures = 0;
};

} // namespace

// A kept name the server does not know: tried again 7 s apart, and the fifth failure drops it
// from the shared folder and registers a new account. A later start logs in with that name.
TEST(WatchHubIntegration, AnUnknownKeptNameIsReplacedAtTheFifthFailureAndKeptForTheNextStart)
{
    VirtualClock clock;
    auto api = FakeUrlTransport::install();
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    XmppLogCapture log(false); // the clients switch the stanza log on
    const QString unknown = QStringLiteral("client_iWatchvqb_00000000-0000-4000-8000-000000000000");
    AppGroupDataWormhole::sharedAppGroupDataWormhole()->wormhole()->passMessageObject(unknown, QStringLiteral("extPhoneXMPPID"));

    QString replacement;
    {
        auto hub = extenCoreData::create();
        EXPECT_EQ(hub->GetLocalXMPPUDID(), unknown);
        clock.advance(2.0);
        const auto client = hub->xmppController();
        ASSERT_TRUE(client);
        auto logins = std::make_shared<LoginRecorder>();
        client->addDelegateInMainQueue(logins);
        client->moduleQueue()->sync([] {});
        ASSERT_TRUE(waitUntil([&] { return logins->failures == 1; }, 15000)) << prosody.log().toStdString();
        EXPECT_EQ(client->xmppStream()->myJID().user(), unknown.toLower());
        for (int failure = 2; failure <= 5; ++failure) {
            clock.advance(6.9);
            EXPECT_FALSE(client->xmppStream()->isAuthenticating()) << failure;
            clock.advance(0.1);
            ASSERT_TRUE(waitUntil([&] { return logins->failures == failure; }, 15000)) << logins->results.join(' ').toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return logins->successes == 1; }, 15000)) << logins->results.join(' ').toStdString();
        replacement = hub->GetLocalXMPPUDID();
        EXPECT_TRUE(replacement.startsWith(QStringLiteral("client_iWatchvqb_"), Qt::CaseInsensitive)) << replacement.toStdString();
        EXPECT_NE(replacement.toLower(), unknown.toLower());
        EXPECT_EQ(client->xmppStream()->myJID().user(), replacement);
        EXPECT_EQ(client->connectErrCount(), 0);
        client->uninitXMPPCommunicate();
    }

    // The next start: the kept name logs in; nothing is registered.
    const qsizetype registrations = LogCapture::lines({"SEND", "jabber:iq:register"}).size();
    auto hub = extenCoreData::create();
    clock.advance(2.0);
    const auto client = hub->xmppController();
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitUntil([&] { return client->isLogin(); }, 15000));
    EXPECT_EQ(client->xmppStream()->myJID().user(), replacement);
    EXPECT_EQ(hub->GetLocalXMPPUDID(), replacement);
    EXPECT_EQ(LogCapture::lines({"SEND", "jabber:iq:register"}).size(), registrations);
    // The stanza log never shows the password.
    EXPECT_TRUE(LogCapture::lines({"59035182"}).isEmpty());
    client->uninitXMPPCommunicate();
}
