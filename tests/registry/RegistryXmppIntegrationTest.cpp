// The registry over a real prosody with the device simulator: a first start that registers
// an account and follows the user's devices once it has logged in (also when the connection
// drops on the way), presence turned into
// device states, a fan speed reaching the device, the lock window against the device's
// reports, product information from another account ignored and the robot's accepted, and
// the ventilation unit's air-volume query. Timers on the virtual clock, the network in real
// time with bounded waits.

#include "tests/registry/RegistryTestSupport.h"
#include "tests/DeviceModule/XMPPCommunicate/XmppEventRecorder.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "core/VextoraSystem.h"
#include "core/XMPPUDIDStore.h"
#include "DeviceModule/ServerJsonTranslator.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/xmpp/XmppStream.h"

#include "tests/support/XmppPeer.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace registrytest;
using namespace platform;
using qbtest::DeviceSimFixture;
using qbtest::ProsodyFixture;
using qbtest::XmppEventRecorder;
using qbtest::waitUntil;

namespace {

const QString kDuplicateSN = QStringLiteral("100199999999");

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 3, "localAirQuantity": 45},
   "product": {"pocalFwVer_c1": 117}},
  {"id": "7c1e4b90d2a84f63b5e0a921", "serial": "120116050001", "type": "ventilation",
   "state": {"airQuantity": 240, "CO2Conc": 720},
   "factory": {"maxAirQuantity": 320, "turboAirQuantity": 480},
   "product": {"firmwareID_c1": 21}}
]})";


struct OnlineRecorder : AppCoreDataDeviceOnlineListener {
    void OnDeviceOnlineStateChanged(const std::shared_ptr<VXDevice>& d) override
    {
        events << QStringLiteral("%1:%2").arg(d->DeviceID()->devID()).arg(d->DeviceState());
    }
    QStringList events;
};

// The lists a returning user's phone holds: these purifiers and the ventilation unit.
void storeFollowedDevices(std::initializer_list<std::shared_ptr<VXDevID>> purifiers)
{
    QVariantList archived;
    for (const auto& d : purifiers)
        archived << KeyedArchiver::archivedDataWithRootObject(d);
    UserDefaults::standard().setObject(archived, QString::fromLatin1(AppUser::UserDeviceDefault));
    UserDefaults::standard().setObject(
        QVariantList{KeyedArchiver::archivedDataWithRootObject(identity(kUnit, kUnitSN, QStringLiteral("新风")))},
        QString::fromLatin1(AppUser::UserVentilationDefault));
}

QStringList followedPurifiers()
{
    QStringList list;
    for (const auto& d : AppUser::sharedAppUser()->attentionCleaners())
        list << d->devID() + QLatin1Char('/') + d->devSN();
    return list;
}

} // namespace

TEST(RegistryXmppIntegration, FollowsControlsAndKeepsTheListsOverTheServer)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    Settings::write("xmpp/accountPassword", QStringLiteral("47110815"));
    Settings::write("api/baseURL", QStringLiteral("https://127.0.0.1:9/"));
    DeviceSimFixture sim;
    ASSERT_TRUE(sim.startWithDevices(kDevices, &error)) << error.toStdString();
    XMPPUDIDStore::DeleteLocalXMPPUDID(); // a first start: the registry's client registers an account
    storeFollowedDevices({identity(kPurifierA, kPurifierSNA, QStringLiteral("客厅")),
                          identity(kPurifierA, kDuplicateSN, QStringLiteral("旧的"))});

    const auto xmppEvents = std::make_shared<XmppEventRecorder>();
    subscribe(XmppCommuController::sharedXmppCommuController(), xmppEvents);
    const auto core = AppCoreData::sharedAppCoreData();
    const auto online = std::make_shared<OnlineRecorder>();
    subscribe(core, online);
    const auto xmpp = core->xmppController();
    const auto purifier = core->allCleaners().value(kPurifierA);
    const auto unit = core->allVentilations().value(kUnit);
    ASSERT_TRUE(purifier && unit);
    const auto describe = [&] { return (xmppEvents->events.join(' ') + '\n' + sim.output()).toStdString(); };

    // ---- a new account follows the devices after its login; presence sets their states ----
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("loginResult:0") == 1; }, 15000)) << describe();
    EXPECT_LT(xmppEvents->events.indexOf("RegisterNewLOCALXMPPUDID"), xmppEvents->events.indexOf("loginResult:0"));
    // One device a second: the purifier at the login, the ventilation unit a second later.
    qbtest::settle();
    clock.advance(AppCoreData::RefollowSpacingSeconds);
    // Each presence sets its device on line (state 0) as it is told; the state report each
    // device sends a new follower changes it again soon after, so the states are read as
    // the presence left them.
    ASSERT_TRUE(waitUntil([&] { return online->events.contains(kPurifierA + ":0") && online->events.contains(kUnit + ":0"); },
                          20000))
        << describe();
    const XmppJID me = xmpp->xmppStream()->myJID();

    // ---- a fan speed set on the registry's purifier reaches the device as "windSpeed" ----
    EXPECT_EQ(purifier->UserSetDeviceFanSpeed(70), 0);
    ASSERT_TRUE(waitUntil([&] { return sim.output().contains(QStringLiteral("\"windSpeed\":70")); }, 10000)) << describe();
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("realtime:" + kPurifierA + ":1") >= 1; }, 10000)) << describe();
    EXPECT_EQ(purifier->LocalAirQuantity(), 70);
    EXPECT_TRUE(purifier->isFanSpeedLocked());

    // ---- inside the lock window a report with another speed leaves the user's value ----
    // A stranger that pretends to be the server robot and also sends commands to the devices.
    auto stranger = qbtest::XmppPeer::make(QStringLiteral("f00dfeed0000000000000001"));
    ASSERT_TRUE(stranger->logIn(QStringLiteral("stranger-pass")));
    _usercontrolinfo other{};
    VextoraSystem::translatHexString(kPurifierA, other.ProductID, sizeof(other.ProductID));
    other.PowerState = 1;
    other.RunMode = 3;
    other.LocalAirQuantity = 20;
    stranger->chat(ServerJsonTranslator::serialCMDSendCleanerUserCtrl(&other), XmppJID::jidWithUser(kPurifierA, "localhost", {}));
    ASSERT_TRUE(waitUntil([&] { return sim.output().contains(QStringLiteral("\"windSpeed\":20")); }, 10000)) << describe();
    int reports = xmppEvents->count("realtime:" + kPurifierA + ":1");
    core->SetDefaultSelectedIndex(AppCoreData::SelectPurifier, 0); // asks the selected purifier for its state
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("realtime:" + kPurifierA + ":1") > reports; }, 10000)) << describe();
    qbtest::settle();
    EXPECT_EQ(purifier->LocalAirQuantity(), 70) << "the field is locked for 3 s";
    // After the lock the next report applies.
    clock.advance(3.1);
    EXPECT_FALSE(purifier->isFanSpeedLocked());
    reports = xmppEvents->count("realtime:" + kPurifierA + ":1");
    ASSERT_TRUE(xmpp->sendQueryRealtimeInfoforDeviceID(kPurifierA));
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("realtime:" + kPurifierA + ":1") > reports; }, 10000)) << describe();
    qbtest::settle();
    EXPECT_EQ(purifier->LocalAirQuantity(), 20);

    // ---- product information from another account changes nothing ----
    ASSERT_EQ(followedPurifiers().size(), 2);
    stranger->chat(ServerJsonTranslator::combinServerCmdV2StringUseCmdtype(
                       QStringLiteral("productInfoRes"),
                       QStringLiteral("{\"productID\":\"%1\",\"productSN\":\"100177777777\"}").arg(kPurifierA)),
                   me);
    // A report from the stranger after it: once that has arrived, the claim was handled.
    stranger->chat(ServerJsonTranslator::combinServerCmdStringUseCmdtype(
                       QStringLiteral("cleanerState"), QStringLiteral("{\"productID\":\"f00dfeed0000000000000001\"}")),
                   me);
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->events.contains("realtime:f00dfeed0000000000000001:1"); }, 10000)) << describe();
    qbtest::settle();
    EXPECT_EQ(followedPurifiers(), (QStringList{kPurifierA + "/" + kPurifierSNA, kPurifierA + "/" + kDuplicateSN}));
    EXPECT_EQ(xmppEvents->countPrefix("product:"), 0);

    // ---- the version refresh: device n asks the robot n seconds after the round starts ----
    core->startCycleUpdateDeviceVersino();
    clock.advance(0.9);
    qbtest::settle();
    EXPECT_FALSE(waitUntil([&] { return xmppEvents->countPrefix("product:") > 0; }, 300));
    clock.advance(0.1); // device 1: the purifier's first entry
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("product:admin_robot:1") == 1; }, 10000)) << describe();
    qbtest::settle();
    // The robot's reply removes the entry with the other serial and saves the versions.
    EXPECT_EQ(followedPurifiers(), QStringList{kPurifierA + "/" + kPurifierSNA});
    EXPECT_EQ(UserDefaults::standard().arrayForKey(QString::fromLatin1(AppUser::UserDeviceDefault)).size(), 1);
    const QVariantMap versions = UserDefaults::standard().dictionaryForKey(QString::fromLatin1(AppCoreData::CleanerVersionDicKey));
    ASSERT_TRUE(versions.contains(kPurifierA)) << describe();
    const auto saved = KeyedUnarchiver::unarchive<VXCleanerHardwareParameters>(versions.value(kPurifierA).toByteArray(),
                                                                                {VXCleanerHardwareParameters::kClassName});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->C1FwVer(), 117);
    // Device 2 (the removed entry, read at the start of the round) gets no answer; device 3, the
    // ventilation unit, is asked at 3 s.
    clock.advance(2.0);
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("product:admin_robot:1") == 2; }, 10000)) << describe();
    qbtest::settle();
    EXPECT_TRUE(UserDefaults::standard().dictionaryForKey(QString::fromLatin1(AppCoreData::VentilationVersionDicKey)).contains(kUnit));
    core->stopCycleUpdateVersion();

    // ---- the ventilation unit's air-volume query goes to the device itself ----
    unit->GetVentilationAirVolumeDefine();
    clock.advance(VXAirVentilationer::AirVolumeQueryInterval);
    ASSERT_TRUE(waitUntil([&] { return unit->MaxVentilationAirVolume() == 320; }, 10000)) << describe();
    EXPECT_EQ(unit->HighSpeedVentilationAirVolume(), 480u);

    // ---- the devices go off line ----
    sim.stop();
    ASSERT_TRUE(waitUntil([&] { return purifier->DeviceState() == -1 && unit->DeviceState() == -1; }, 15000)) << describe();
    EXPECT_TRUE(online->events.contains(kPurifierA + ":-1"));
}

// The connection drops while the new account follows the devices one a second: the devices
// the client refused are followed at the next login, and only those.
TEST(RegistryXmppIntegration, AReFollowingCutShortByALostConnectionEndsAtTheNextLogin)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    const QString password = QStringLiteral("47110815");
    Settings::write("xmpp/accountPassword", password);
    Settings::write("api/baseURL", QStringLiteral("https://127.0.0.1:9/"));
    XMPPUDIDStore::DeleteLocalXMPPUDID();
    storeFollowedDevices({identity(kPurifierA, kPurifierSNA), identity(kPurifierB, kPurifierSNB)});

    const auto xmppEvents = std::make_shared<XmppEventRecorder>();
    subscribe(XmppCommuController::sharedXmppCommuController(), xmppEvents);
    const auto core = AppCoreData::sharedAppCoreData();
    const auto xmpp = core->xmppController();
    const auto describe = [&] { return (xmppEvents->events.join(' ') + '\n' + prosody.log()).toStdString(); };
    const auto onClientRoster = [&](const QString& id) {
        const auto roster = xmpp->xmppRoster();
        if (!roster)
            return false;
        for (const auto& item : roster->items())
            if (item.jid.user() == id)
                return true;
        return false;
    };

    // The new account logs in and the first device is followed at once.
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("loginResult:0") == 1; }, 15000)) << describe();
    qbtest::settle();
    ASSERT_TRUE(waitUntil([&] { return onClientRoster(kPurifierA); }, 10000)) << describe();
    EXPECT_EQ(core->pendingRefollowDeviceIDs(), (QStringList{kPurifierB, kUnit}));

    // The server goes away before the second device's turn: its add is refused, and so would
    // the third's be; both stay waiting, also after the pass's time is over.
    prosody.stop();
    ASSERT_TRUE(waitUntil([&] { return !xmpp->isLogin(); }, 10000)) << describe();
    clock.advance(3 * AppCoreData::RefollowSpacingSeconds);
    qbtest::settle();
    EXPECT_EQ(core->pendingRefollowDeviceIDs(), (QStringList{kPurifierB, kUnit}));

    // The server is back: the connection check brings the client in again, and the login
    // follows the two devices left, one a second.
    ASSERT_TRUE(prosody.restart(&error)) << error.toStdString();
    clock.advance(XmppCommuController::ConnectCheckInterval);
    ASSERT_TRUE(waitUntil([&] { return xmppEvents->count("loginResult:0") == 2; }, 15000)) << describe();
    qbtest::settle();
    ASSERT_TRUE(waitUntil([&] { return onClientRoster(kPurifierB); }, 10000)) << describe();
    EXPECT_EQ(core->pendingRefollowDeviceIDs(), QStringList{kUnit});
    clock.advance(AppCoreData::RefollowSpacingSeconds);
    ASSERT_TRUE(waitUntil([&] { return onClientRoster(kUnit); }, 10000)) << describe();
    EXPECT_FALSE(core->isRefollowPending());
    EXPECT_FALSE(UserDefaults::standard().objectForKey(QString::fromLatin1(AppCoreData::PendingRefollowKey)).isValid());

    // The server holds all three for the account, as another client of it sees.
    auto sameAccount = qbtest::XmppPeer::make(XMPPUDIDStore::GetLocalXMPPUDID(), QStringLiteral("check"));
    ASSERT_TRUE(sameAccount->logIn(password, false)) << describe();
    QStringList onServer = sameAccount->roster();
    onServer.sort();
    QStringList expected{kPurifierA + "@localhost", kPurifierB + "@localhost", kUnit + "@localhost"};
    expected.sort();
    EXPECT_EQ(onServer, expected);
}
