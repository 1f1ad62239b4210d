// The XMPP client against a real prosody (and the device simulator): accounts, certificates,
// the stanza log, following and commanding devices, what it ignores, and a server restart.
// Timers run on the virtual clock; network I/O in real time with bounded waits.
#include "tests/DeviceModule/XMPPCommunicate/XmppEventRecorder.h"

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "core/VextoraSystem.h"
#include "core/XMPPUDIDStore.h"

#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Uuid.h"
#include "platform/xmpp/XmppLog.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace platform;
using namespace qbtest;

namespace {

const QString kPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
const QString kPurifierSN = QStringLiteral("100116050001");
const QString kVentilation = QStringLiteral("7c1e4b90d2a84f63b5e0a921");
const QString kVentilationSN = QStringLiteral("120116050001");
const QString kOffline = QStringLiteral("9d0b2f6e13c54a7e8f1d3b02");
const QString kOfflineSN = QStringLiteral("100316050003");

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 3, "localAirQuantity": 45, "filter1State": 3, "filter1Display": 1}},
  {"id": "7c1e4b90d2a84f63b5e0a921", "serial": "120116050001", "type": "ventilation",
   "state": {"airQuantity": 240, "CO2Conc": 720},
   "factory": {"maxAirQuantity": 333, "turboAirQuantity": 444},
   "product": {"firmwareID_c1": 21}},
  {"id": "9d0b2f6e13c54a7e8f1d3b02", "serial": "100316050003", "type": "purifier", "online": false,
   "product": {"pocalFwVer_c1": 117}}
]})";

// Collects every line the XMPP log categories (library and client) write while it exists.
class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        XmppLog::setStanzaLoggingEnabled(false);
    }
    static QString text()
    {
        std::lock_guard lock(s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (QByteArray(context.category).startsWith("qb.xmpp")) {
            std::lock_guard lock(s_mutex);
            s_lines << message;
        }
        if (s_previous && qEnvironmentVariableIsSet("QB_XMPP_TEST_LOG"))
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

// Another XMPP account: a fake device, or our own account on another resource.
class Peer : public XmppStreamDelegate {
public:
    static std::shared_ptr<Peer> make(const QString& user, const QString& resource)
    {
        auto peer = std::make_shared<Peer>();
        peer->stream->setHostName(Settings::string("xmpp/host"));
        peer->stream->setHostPort(static_cast<uint16_t>(Settings::integer("xmpp/port")));
        peer->stream->setDomain("localhost");
        peer->stream->setMyJID(XmppJID::jidWithUser(user, "localhost", resource));
        peer->stream->addDelegate(peer, DispatchQueue::main());
        return peer;
    }
    ~Peer() override
    {
        stream->removeDelegate(this);
        stream->disconnect();
    }

    // Connects and logs in, registering the account first when it does not exist.
    bool logIn(const QString& password)
    {
        if (!stream->connectWithTimeout(10.0) || !waitUntil([&] { return connected || failed; }, 10000) || failed)
            return false;
        const XmppJID me = stream->myJID();
        if (!stream->authenticateWithPassword(password) || !waitUntil([&] { return authenticated || rejected; }, 10000))
            return false;
        if (authenticated)
            return true;
        if (!stream->registerWithPassword(password) || !waitUntil([&] { return registered; }, 10000))
            return false;
        stream->setMyJID(me);
        return stream->authenticateWithPassword(password) && waitUntil([&] { return authenticated; }, 10000);
    }
    void send(XmppStanza stanza, const XmppJID& to)
    {
        stanza.setAttribute("to", to.full());
        stream->sendElement(stanza);
    }

    void xmppStreamDidConnect(XmppStream&) override { connected = true; }
    void xmppStreamDidRegister(XmppStream&) override { registered = true; }
    void xmppStreamDidAuthenticate(XmppStream&) override { authenticated = true; }
    void xmppStreamDidNotAuthenticate(XmppStream&, const XmlElement&) override { rejected = true; }
    void xmppStreamDidDisconnectWithError(XmppStream&, const QString&) override { failed = true; }

    std::shared_ptr<XmppStream> stream = std::make_shared<XmppStream>();
    bool connected = false, registered = false, authenticated = false, rejected = false, failed = false;
};

// Lets virtual time pass step by step until `done` holds. After each step the network gets
// real time to settle: a connection that a timer started either fails or ends logged in.
bool stepUntil(VirtualClock& clock, XmppCommuController& c, const std::function<bool()>& done, double maxSeconds,
               double step = 0.5)
{
    for (double t = 0; t < maxSeconds && !done(); t += step) {
        clock.advance(step);
        const auto s = c.xmppStream();
        waitUntil([&] { return done() || s->isDisconnected() || (s->isAuthenticated() && c.isLogin()); }, 15000);
        settle();
    }
    return done();
}

QString describe(const XmppEventRecorder& r)
{
    return r.events.join(QStringLiteral(" | "));
}

// The latest state report of the device that shows what a command set, or null. A device also
// tells a follower's client that comes on line its state, whenever the server lets it see that
// client: such a report, made before the command was handled, may arrive after the command
// was sent, and it shows the old state.
template <class Info>
std::shared_ptr<Info> reportShowing(const XmppEventRecorder& r, const QString& id, const std::function<bool(const Info&)>& shows)
{
    for (auto it = r.realtime.crbegin(); it != r.realtime.crend(); ++it) {
        const auto state = std::dynamic_pointer_cast<Info>(*it);
        if (state && state->ProductID().compare(id, Qt::CaseInsensitive) == 0 && shows(*state))
            return state;
    }
    return nullptr;
}

} // namespace

// First start behind a certificate from another CA (refused), then with the server's CA (a new
// account registered, stored and logged in), then a stored name the server rejects (retried
// 7 s apart, replaced by a new account at the fifth failure), all with the stanza log on.
TEST(XmppCommuControllerIntegration, FirstStartCertificatesRejectedAccountAndRedactedLog)
{
    VirtualClock clock;
    QTemporaryDir other;
    QString error;
    ASSERT_TRUE(ProsodyFixture::makeCertificates(other.path() + "/ca", &error)) << error.toStdString();
    ProsodyFixture prosody;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    const QString password = QStringLiteral("53197264");
    Settings::write("xmpp/accountPassword", password);
    Settings::write("tls/caFile", other.path() + "/ca/ca.pem");
    XMPPUDIDStore::DeleteLocalXMPPUDID(); // a first start
    LogCapture log;

    auto recorder = std::make_shared<XmppEventRecorder>();
    auto c = std::make_shared<XmppCommuController>();
    subscribe(*c, recorder);

    // A server whose certificate does not lead to a trusted CA is never talked to.
    EXPECT_TRUE(c->initXMPPCommunicate());
    EXPECT_TRUE(c->isControllerInited());
    const auto stream = c->xmppStream();
    ASSERT_TRUE(waitUntil([&] { return stream->isDisconnected(); }, 15000));
    settle();
    EXPECT_FALSE(recorder->events.contains("connectServer:0")) << describe(*recorder).toStdString();
    EXPECT_FALSE(c->isConnectedServer());
    EXPECT_FALSE(c->isXmppConnected());
    EXPECT_FALSE(c->isLogin());
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());
    EXPECT_TRUE(LogCapture::text().contains("Unable to connect to server. Check xmppStream.hostName")) << LogCapture::text().toStdString();

    // First start: the next 10 s tick connects, registers "client_iosvqb_" + UUID, stores it
    // and logs in with it.
    Settings::write("tls/caFile", prosody.caFile());
    clock.advance(10.0);
    ASSERT_TRUE(waitUntil([&] { return recorder->count("loginResult:0") == 1; }, 15000))
        << describe(*recorder).toStdString() << prosody.log().toStdString();
    QStringList account = recorder->events.filter(QRegularExpression("^(connectServer|RegisterNew|loginResult)"));
    EXPECT_EQ(account, (QStringList{"connectServer:0", "RegisterNewLOCALXMPPUDID", "loginResult:0"}));
    const QString firstName = XMPPUDIDStore::GetLocalXMPPUDID();
    static const QRegularExpression accountName(
        QStringLiteral("^client_iosvqb_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(accountName.match(firstName).hasMatch()) << firstName.toStdString();
    EXPECT_EQ(stream->myJID().full(), firstName + "@localhost/VextoraQuellbreeze4iOS");
    EXPECT_TRUE(c->isLogin());
    EXPECT_TRUE(c->isConnectedServer());
    EXPECT_TRUE(c->isXmppConnected());
    EXPECT_TRUE(c->checkServerConnectedState());

    // A stored name the server does not know: each failure is retried 7 s later; the fifth
    // drops it and registers a new account at once.
    const QString rejected = QStringLiteral("client_iosvqb_") + Uuid::newString();
    XMPPUDIDStore::SaveUDIDForXMPP(rejected);
    c->disconnect();
    ASSERT_TRUE(waitUntil([&] { return stream->isDisconnected(); }));
    settle();
    EXPECT_TRUE(recorder->events.contains("disconnectServer"));
    EXPECT_FALSE(c->isLogin());
    recorder->clear();
    clock.advance(10.0); // the tick reconnects; the check-in logs in as the rejected name
    ASSERT_TRUE(waitUntil([&] { return recorder->count("loginResult:1") == 1; }, 15000)) << describe(*recorder).toStdString();
    EXPECT_EQ(c->connectErrCount(), 1);
    for (int failure = 2; failure <= 5; ++failure) {
        clock.advance(6.9);
        EXPECT_FALSE(stream->isAuthenticating()) << "failure " << failure;
        clock.advance(0.1);
        EXPECT_TRUE(stream->isAuthenticating()) << "failure " << failure;
        EXPECT_EQ(stream->myJID().user(), rejected.toLower());
        ASSERT_TRUE(waitUntil([&] { return recorder->count("loginResult:1") == failure; }, 15000))
            << describe(*recorder).toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return recorder->count("loginResult:0") == 1; }, 15000)) << describe(*recorder).toStdString();
    EXPECT_EQ(recorder->count("RegisterNewLOCALXMPPUDID"), 1);
    EXPECT_EQ(c->connectErrCount(), 0);
    const QString secondName = XMPPUDIDStore::GetLocalXMPPUDID();
    EXPECT_TRUE(accountName.match(secondName).hasMatch()) << secondName.toStdString();
    EXPECT_NE(secondName.toLower(), firstName.toLower());
    EXPECT_NE(secondName.toLower(), rejected.toLower());
    EXPECT_EQ(stream->myJID().user(), secondName);
    EXPECT_TRUE(c->isLogin());

    // The stanza log shows the session, never the password or the SASL exchange.
    c->uninitXMPPCommunicate();
    const QString text = LogCapture::text();
    EXPECT_TRUE(text.contains("SEND: <presence")) << text.toStdString();
    EXPECT_TRUE(text.contains("jabber:iq:register")) << text.toStdString();
    EXPECT_TRUE(text.contains("RECV: <iq")) << text.toStdString();
    EXPECT_FALSE(text.contains(password)) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromLatin1(password.toUtf8().toBase64()))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromLatin1(QByteArray("n,,n=").toBase64().left(6)))) << text.toStdString();
    static const QRegularExpression sasl(QStringLiteral("<(auth|challenge|response|success)\\b[^>]*>([^<]*)</\\1>"));
    int saslElements = 0;
    for (auto it = sasl.globalMatch(text); it.hasNext(); ++saslElements) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(2), XmppLog::kRedacted) << m.captured(0).toStdString();
    }
    EXPECT_GE(saslElements, 8); // two successful logins at least
    static const QRegularExpression passwordField(QStringLiteral("<password>([^<]*)</password>"));
    int passwordFields = 0;
    for (auto it = passwordField.globalMatch(text); it.hasNext(); ++passwordFields)
        EXPECT_EQ(it.next().captured(1), XmppLog::kRedacted);
    EXPECT_GE(passwordFields, 2); // two registrations
}

// Following simulated devices, commanding them and reading their answers, what the client
// ignores, and the server going away and coming back.
TEST(XmppCommuControllerIntegration, FollowsAndCommandsSimulatedDevicesAcrossAServerRestart)
{
    VirtualClock clock;
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    const QString password = QStringLiteral("47110815");
    Settings::write("xmpp/accountPassword", password);
    DeviceSimFixture sim;
    ASSERT_TRUE(sim.startWithDevices(kDevices, &error)) << error.toStdString();
    XMPPUDIDStore::DeleteLocalXMPPUDID(); // a new account on this server

    auto recorder = std::make_shared<XmppEventRecorder>();
    auto c = std::make_shared<XmppCommuController>();
    subscribe(*c, recorder);
    ASSERT_TRUE(c->initXMPPCommunicate());
    ASSERT_TRUE(waitUntil([&] { return recorder->count("loginResult:0") == 1; }, 15000)) << describe(*recorder).toStdString();
    const auto stream = c->xmppStream();
    const XmppJID me = stream->myJID();
    const QString accountName = XMPPUDIDStore::GetLocalXMPPUDID();

    // ---- following: a roster item in "VXCleanerDevice", then the device's presence ----
    EXPECT_TRUE(c->AddAttentionDeviceID(kPurifier));
    // The registry re-follows devices from a background queue.
    std::atomic<int> followed{-1};
    DispatchQueue::global()->async([&] { followed = c->AddAttentionDeviceID(kVentilation, 1201) ? 1 : 0; });
    ASSERT_TRUE(waitUntil([&] { return followed >= 0; }));
    EXPECT_EQ(followed, 1);
    ASSERT_TRUE(waitUntil([&] {
        return recorder->count("presence:" + kPurifier + ":YES") && recorder->count("presence:" + kVentilation + ":YES");
    }, 15000)) << describe(*recorder).toStdString() << sim.output().toStdString();
    for (const QString& id : {kPurifier, kVentilation}) {
        const auto item = c->xmppRosterStorage()->item(XmppJID::jidWithUser(id, "localhost", {}), me.bareJID());
        ASSERT_TRUE(item.has_value()) << id.toStdString();
        EXPECT_EQ(item->groups, QStringList{"VXCleanerDevice"});
        EXPECT_EQ(item->name, id);
        EXPECT_TRUE(item->subscription == "to" || item->subscription == "both") << item->subscription.toStdString();
    }
    // Each roster result adds its contacts to the list again.
    recorder->clear();
    EXPECT_FALSE(c->sendQueryLiveStateForDeviceID(kPurifier));
    ASSERT_TRUE(waitUntil([&] { return recorder->countPrefix("roster:") == 1; }, 10000));
    QStringList once = recorder->withPrefix("roster:").front().mid(7).split(',');
    once.sort();
    EXPECT_EQ(once, (QStringList{kPurifier, kVentilation}));
    EXPECT_FALSE(c->sendQueryLiveStateForDeviceID(kPurifier));
    ASSERT_TRUE(waitUntil([&] { return recorder->countPrefix("roster:") == 2; }, 10000));
    const QStringList contacts = c->getAttentionDeviceIDArray();
    EXPECT_EQ(contacts.size(), 4);
    EXPECT_EQ(contacts.count(kPurifier), 2);
    EXPECT_EQ(contacts.count(kVentilation), 2);

    // ---- commands and their answers ----
    auto waitFor = [&](const QString& event) {
        return waitUntil([&] { return recorder->events.contains(event); }, 10000);
    };
    recorder->clear();
    _usercontrolinfo purifier{};
    VextoraSystem::translatHexString(kPurifier, purifier.ProductID, sizeof(purifier.ProductID));
    purifier.PowerState = 1;
    purifier.LockState = 1;
    purifier.RunMode = 3;
    purifier.LocalAirQuantity = 77;
    ASSERT_TRUE(c->sendPurifyUserControl(&purifier, kPurifier));
    // The fan level (45 before) tells the command's report; the rest is checked on that report.
    std::shared_ptr<PurifyRealtimeInfo> purifierState;
    ASSERT_TRUE(waitUntil([&] {
        purifierState = reportShowing<PurifyRealtimeInfo>(*recorder, kPurifier, [](const auto& s) { return s.LocalAirQuantity() == 77; });
        return purifierState != nullptr;
    }, 10000)) << describe(*recorder).toStdString() << sim.output().toStdString();
    EXPECT_TRUE(recorder->events.contains("realtime:" + kPurifier + ":1"));
    EXPECT_EQ(purifierState->ProductID(), kPurifier);
    EXPECT_EQ(purifierState->PowerState(), 1);
    EXPECT_EQ(purifierState->LockState(), 1);
    EXPECT_EQ(purifierState->RunMode(), 3);
    EXPECT_EQ(purifierState->LocalAirQuantity(), 77);
    EXPECT_EQ(purifierState->Filter1State(), 3);

    recorder->clear();
    ASSERT_TRUE(c->sendFilterForceState(5, 0, 0, kPurifier));
    ASSERT_TRUE(waitUntil([&] {
        purifierState = reportShowing<PurifyRealtimeInfo>(*recorder, kPurifier, [](const auto& s) { return s.Filter1State() == 0; });
        return purifierState != nullptr;
    }, 10000)) << describe(*recorder).toStdString();
    EXPECT_TRUE(recorder->events.contains("realtime:" + kPurifier + ":1"));
    EXPECT_EQ(purifierState->Filter1ShowState(), 0);
    EXPECT_EQ(purifierState->LocalAirQuantity(), 77);

    recorder->clear();
    _ventilationusercontrolinfo ventilation{};
    VextoraSystem::translatHexString(kVentilation, ventilation.ProductID, sizeof(ventilation.ProductID));
    ventilation.PowerState = 1;
    ventilation.RunMode = 3;
    ventilation.HeaterState = 1;
    ventilation.CirculationMod = 2;
    ventilation.LocalAirQuantity = 300;
    ASSERT_TRUE(c->sendVentilationUserControl(&ventilation, kVentilation));
    // The air volume was 240.
    std::shared_ptr<VentilationRealtimeInfo> ventilationState;
    ASSERT_TRUE(waitUntil([&] {
        ventilationState = reportShowing<VentilationRealtimeInfo>(*recorder, kVentilation,
                                                                  [](const auto& s) { return s.LocalAirQuantity() == 300; });
        return ventilationState != nullptr;
    }, 10000)) << describe(*recorder).toStdString();
    EXPECT_TRUE(recorder->events.contains("realtime:" + kVentilation + ":1"));
    EXPECT_EQ(ventilationState->HeaterState(), 1);
    EXPECT_EQ(ventilationState->CirculationMod(), 2);
    EXPECT_EQ(ventilationState->CO2Concentration(), 720);

    recorder->clear();
    ASSERT_TRUE(c->sendQueryRealtimeInfoforVentilationID(kVentilation));
    ASSERT_TRUE(c->sendQueryFactoryConfigurationForVentilationID(kVentilation));
    ASSERT_TRUE(waitFor("factory:" + kVentilation + ":1")) << describe(*recorder).toStdString();
    EXPECT_EQ(recorder->events, (QStringList{"realtime:" + kVentilation + ":1", "factory:" + kVentilation + ":1"}));
    EXPECT_EQ(recorder->factory.back()->MaxVentilationAirVolume(), 333u);
    EXPECT_EQ(recorder->factory.back()->HighSpeedVentilationAirVolume(), 444u);

    // The device answers an XMPP ping to its full address itself (the round-trip benchmark's
    // baseline crosses the server twice, as a command does).
    const XmppJID purifierJID = XmppJID::jidWithUser(kPurifier, QStringLiteral("localhost"), QStringLiteral("vextora"));
    std::optional<XmppIQ> pong;
    bool answered = false;
    stream->sendIQ(XmppIQ(QStringLiteral("get"), purifierJID, {}, XmlElement(QStringLiteral("ping"), QStringLiteral("urn:xmpp:ping"))),
                   [&](const std::optional<XmppIQ>& response) {
                       pong = response;
                       answered = true;
                   });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 10000));
    ASSERT_TRUE(pong.has_value());
    EXPECT_TRUE(pong->isResultIQ()) << pong->toString().toStdString();
    EXPECT_EQ(pong->from().full(), purifierJID.full());

    // The server robot answers from its table, the device off line included.
    recorder->clear();
    ASSERT_TRUE(c->sendQueryProductInfoToDevice(kPurifierSN));
    ASSERT_TRUE(c->sendQueryProductInfoToDevice(kVentilationSN, 1201));
    ASSERT_TRUE(c->sendQueryProductInfoToDevice(kOfflineSN));
    ASSERT_TRUE(waitUntil([&] { return recorder->count("product:admin_robot:1") == 3; }, 10000)) << describe(*recorder).toStdString();
    auto purifierProduct = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(recorder->products.at(0));
    ASSERT_TRUE(purifierProduct);
    EXPECT_EQ(purifierProduct->purifyProductInfo()->ProductID(), kPurifier);
    EXPECT_EQ(purifierProduct->purifyProductInfo()->ProductSN(), kPurifierSN);
    auto ventilationProduct = std::dynamic_pointer_cast<VXVentilationAndControllerAnd9331Info>(recorder->products.at(1));
    ASSERT_TRUE(ventilationProduct);
    EXPECT_EQ(ventilationProduct->ventilationProductInfo()->ProductID(), kVentilation);
    EXPECT_EQ(ventilationProduct->ventilationProductInfo()->LocalFwID(), 21);
    auto offlineProduct = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(recorder->products.at(2));
    ASSERT_TRUE(offlineProduct);
    EXPECT_EQ(offlineProduct->purifyProductInfo()->ProductID(), kOffline);
    EXPECT_EQ(offlineProduct->purifyProductInfo()->LocalFwVer(), 117);

    // ---- what is ignored: stored and non-chat messages, product information from a device,
    // a roster from another account, our own account's presence. Each sender ends with a state
    // report that does count, so that everything before it has been handled.
    const QString fakeID = QStringLiteral("f00dfeed0000000000000001");
    auto fake = Peer::make(fakeID, "vextora");
    ASSERT_TRUE(fake->logIn(QStringLiteral("fake-device")));
    auto self = Peer::make(me.user().toUpper(), "vextora");
    ASSERT_TRUE(self->logIn(password));
    recorder->clear();
    const QString report = QStringLiteral("vextora-command:cleanerState:{\"productID\":\"%1\",\"localAQI\":%2}");
    XmppMessage delayed("chat", {}, report.arg(fakeID).arg(501));
    XmlElement delay("delay", XmppNs::kDelay);
    delay.setAttribute("stamp", "2026-06-01T07:00:00Z");
    delayed.addChild(delay);
    fake->send(delayed, me);
    fake->send(XmppMessage("normal", {}, report.arg(fakeID).arg(502)), me);
    fake->send(XmppMessage("chat", {}, QStringLiteral("{\"ver\":2,\"command\":\"productInfoRes\",\"details\":"
                                                      "\"{\\\"productID\\\":\\\"%1\\\",\\\"productSN\\\":\\\"%2\\\"}\"}")
                                           .arg(kPurifier, kPurifierSN)),
               me);
    XmlElement query("query", XmppNs::kRoster);
    XmlElement planted("item");
    planted.setAttribute("jid", "planted@localhost");
    query.addChild(planted);
    fake->send(XmppIQ("result", {}, "roster-1", query), me);
    fake->send(XmppMessage("chat", {}, report.arg(fakeID).arg(42)), me);
    self->stream->sendElement(XmppPresence());
    self->send(XmppMessage("chat", {}, report.arg(me.user()).arg(43)), me);
    ASSERT_TRUE(waitUntil([&] { return recorder->events.contains("realtime:" + fakeID + ":1")
                                       && recorder->events.contains("realtime:" + me.user() + ":1"); }, 10000))
        << describe(*recorder).toStdString();
    settle();
    EXPECT_EQ(recorder->events.size(), 2) << describe(*recorder).toStdString();
    for (const auto& record : recorder->realtime) {
        auto state = std::dynamic_pointer_cast<PurifyRealtimeInfo>(record);
        ASSERT_TRUE(state);
        EXPECT_LT(state->LocalAQI(), 500);
    }
    EXPECT_EQ(c->getAttentionDeviceIDArray(), contacts);
    fake.reset();
    self.reset();

    // ---- the server goes away: sends are refused, each 10 s tick reconnects and reports
    // every contact off line ----
    prosody.stop();
    ASSERT_TRUE(waitUntil([&] { return stream->isDisconnected() && !c->isLogin(); }, 15000));
    EXPECT_FALSE(c->isConnectedServer());
    EXPECT_FALSE(c->sendPurifyUserControl(&purifier, kPurifier));
    EXPECT_FALSE(c->sendQueryRealtimeInfoforDeviceID(kPurifier));
    EXPECT_FALSE(c->sendQueryProductInfoToDevice(kPurifierSN));
    EXPECT_FALSE(c->AddAttentionDeviceID(kPurifier));
    settle();
    recorder->clear();
    QStringList offline;
    for (const QString& id : contacts)
        offline << "presence:" + id + ":NO";
    ASSERT_TRUE(stepUntil(clock, *c, [&] { return !recorder->withPrefix("presence:").isEmpty(); }, 30.0))
        << describe(*recorder).toStdString();
    EXPECT_EQ(recorder->withPrefix("presence:"), offline) << describe(*recorder).toStdString();
    EXPECT_FALSE(c->isLogin());

    // ---- the server comes back: the client logs in again with the same account ----
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    recorder->clear();
    ASSERT_TRUE(stepUntil(clock, *c, [&] { return c->isLogin(); }, 90.0, 1.0)) << describe(*recorder).toStdString();
    EXPECT_EQ(recorder->count("loginResult:0"), 1);
    EXPECT_EQ(recorder->count("RegisterNewLOCALXMPPUDID"), 0);
    EXPECT_EQ(XMPPUDIDStore::GetLocalXMPPUDID(), accountName);
    EXPECT_EQ(stream->myJID(), me);
    ASSERT_TRUE(waitUntil([&] { return recorder->count("presence:" + kPurifier + ":YES") > 0; }, 15000))
        << describe(*recorder).toStdString() << sim.output().toStdString();
    recorder->clear();
    purifier.LocalAirQuantity = 12;
    ASSERT_TRUE(c->sendPurifyUserControl(&purifier, kPurifier));
    // The purifier's report on coming back on line (77 still) may arrive after the command.
    ASSERT_TRUE(waitUntil([&] {
        return reportShowing<PurifyRealtimeInfo>(*recorder, kPurifier, [](const auto& s) { return s.LocalAirQuantity() == 12; }) != nullptr;
    }, 10000)) << describe(*recorder).toStdString();
    c->uninitXMPPCommunicate();
}
