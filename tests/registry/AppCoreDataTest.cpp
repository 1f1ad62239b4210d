// The central registry without a server: routing of decoded records, product information
// and who may send it, presence, the default selection, version records, the badge, the
// account name and the re-following after a new account. The same paths over prosody and
// the device simulator are in RegistryXmppIntegrationTest.cpp.

#include "tests/registry/RegistryTestSupport.h"

#include "registry/AppCoreData.h"
#include "registry/AppDeviceRegister.h"
#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"

#include "weather/AppCache.h"

#include "core/XMPPUDIDStore.h"
#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/SaveDetectorInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ApplicationBadge.h"

#include <gtest/gtest.h>

using namespace registrytest;
using platform::KeyedUnarchiver;
using platform::UserDefaults;
using platform::VirtualClock;

namespace {

// Answers every registry event and records it as text.
struct RegistryRecorder : AppCoreDataCleanerInfoListener,
                          AppCoreDataVentilationInfoListener,
                          AppCoreDataDeviceOnlineListener {
    // Each callback appends one text entry, so a test can compare the whole ordered list and see
    // both which event came and how many times. The id in the entry is the one the live device
    // holds, so it shows the followed spelling even when the sender used other letter case.
    void AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& d) override
    {
        events << QStringLiteral("cleaner:") + d->DeviceID()->devID();
    }
    void AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& d) override
    {
        events << QStringLiteral("ventilation:") + d->DeviceID()->devID();
    }
    void OnDeviceOnlineStateChanged(const std::shared_ptr<VXDevice>& d) override
    {
        // Appends the device's state with its id: the presence test expects 0 after the device is
        // reported online and -1 after it is reported offline.
        events << QStringLiteral("online:%1:%2").arg(d->DeviceID()->devID()).arg(d->DeviceState());
    }
    QStringList events;
};

// Follows two purifiers and one ventilation unit on the shared user, then creates the shared
// registry from those lists. Each test therefore starts with three live devices and an empty event
// record.
class AppCoreDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When this check is true, the fixture sets nothing up. Each test body repeats the same
        // check and returns, so no test reaches the members left unset.
        if (qbtest::ranInFreshProcess())
            return;
        http = useOfflineServices();
        user = AppUser::sharedAppUser();
        // The devices are followed before the registry is created, so the registry builds its live
        // objects from lists that already hold them.
        user->addAttentionCleanerID(identity(kPurifierA, kPurifierSNA, QStringLiteral("客厅")));
        user->addAttentionCleanerID(identity(kPurifierB, kPurifierSNB, QStringLiteral("卧室")));
        user->addAttentionVentilationID(identity(kUnit, kUnitSN, QStringLiteral("新风")));
        core = AppCoreData::sharedAppCoreData();
        // Subscribing before the first run means whatever the creation queued on the virtual clock
        // is delivered to the recorder. The failed fetches are then drained, and the record is
        // cleared so each test sees only its own events.
        subscribe(core, recorder);
        clock.runPending();
        letFetchesFail();
        clock.runPending();
        recorder->events.clear();
    }

    // The re-following step as the user defaults hold it.
    static QVariant storedRefollow()
    {
        // Returns an invalid QVariant when the key is absent. The tests compare the result with
        // true, with a list of ids, or check that it is invalid.
        return UserDefaults::standard().objectForKey(QString::fromLatin1(AppCoreData::PendingRefollowKey));
    }

    // Each case passes a distinct fan value (61 to 64), so a record that reaches the wrong
    // purifier shows exactly which case leaked through LocalAirQuantity.
    std::shared_ptr<PurifyRealtimeInfo> purifierReport(const QString& id, int32_t fan) const
    {
        auto r = std::make_shared<PurifyRealtimeInfo>();
        r->setProductID(id);
        r->setPowerState(1);
        r->setRunMode(3);
        r->setLocalAirQuantity(fan);
        return r;
    }

    // Queued work runs only when a test calls runPending or advance, which lets a test check state
    // before and after the main-thread work.
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http;
    std::shared_ptr<AppUser> user;
    std::shared_ptr<AppCoreData> core;
    std::shared_ptr<RegistryRecorder> recorder = std::make_shared<RegistryRecorder>();
};

} // namespace

// Only the first case applies. The others are a failed reply, an unfollowed sender, and a purifier
// record sent by a ventilation unit.
TEST_F(AppCoreDataTest, LiveStateReachesTheFollowedDeviceOfItsKindIgnoringCase)
{
    if (qbtest::ranInFreshProcess())
        return;
    struct Case {
        const char* name;
        QString sender;
        std::shared_ptr<DeviceRecord> record;
        int32_t result;
        bool applied;
    } cases[] = {
        {"sender in other letter case", kPurifierA.toUpper(), purifierReport(kPurifierA, 61), 1, true},
        {"a failed reply", kPurifierA, purifierReport(kPurifierA, 62), 0, false},
        {"a device that is not followed", QStringLiteral("0123456789abcdef01234567"),
         purifierReport(QStringLiteral("0123456789abcdef01234567"), 63), 1, false},
        // The record's class picks the list: a purifier record never reaches a ventilation unit.
        {"a purifier record from a ventilation unit", kUnit, purifierReport(kUnit, 64), 1, false},
    };
    // The same live purifier is checked in every case, so any record applied by a later case would
    // change its value.
    const auto purifier = core->allCleaners().value(kPurifierA);
    ASSERT_TRUE(purifier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read per case because the first case already moves the value to 61, and later cases must
        // leave it there.
        const int32_t before = purifier->LocalAirQuantity();
        recorder->events.clear();
        // A result of 1 is a successful reply and 0 a failed one; the sender id is matched against
        // the followed ids ignoring letter case.
        core->getDeviceRealtimeInfo(c.record, c.result, c.sender);
        clock.runPending();
        if (c.applied) {
            // Still 61 after every case, because only the first one is applied.
            EXPECT_EQ(purifier->LocalAirQuantity(), 61);
            EXPECT_EQ(recorder->events, QStringList{QStringLiteral("cleaner:") + kPurifierA});
        } else {
            EXPECT_EQ(purifier->LocalAirQuantity(), before);
            EXPECT_TRUE(recorder->events.isEmpty()) << recorder->events.join(' ').toStdString();
        }
    }
    // The unit stays at 0, which proves the purifier record sent from its id did not reach it.
    EXPECT_EQ(core->allVentilations().value(kUnit)->LocalAirQuantity(), 0);
    EXPECT_EQ(core->allCleaners().size(), 2) << "no live object is made for an id that is not followed";
}

// Uses no fixture, because the stored device list must be written to the defaults before the
// shared user reads it.
TEST(AppCoreData, OnlyTheServerRobotsProductInformationChangesTheFollowedLists)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    // Stored lists may hold a device id twice, with two serials.
    QVariantList stored;
    // kPurifierA appears twice, in lower and upper case with two different serials. The user
    // therefore starts with three followed purifiers.
    for (const auto& d : {identity(kPurifierA, kPurifierSNA), identity(kPurifierA.toUpper(), QStringLiteral("100199999999")),
                          identity(kPurifierB, kPurifierSNB)})
        stored << platform::KeyedArchiver::archivedDataWithRootObject(d);
    UserDefaults::standard().setObject(stored, QString::fromLatin1(AppUser::UserDeviceDefault));
    const auto user = AppUser::sharedAppUser();
    const auto core = AppCoreData::sharedAppCoreData();
    letFetchesFail();
    const auto recorder = std::make_shared<RegistryRecorder>();
    subscribe(core, recorder);
    clock.runPending();
    // Wraps a purifier product record carrying id, serial and firmware version in the combined
    // record that getDeviceProductInfo takes.
    const auto info = [](const QString& id, const QString& sn, int32_t fw) {
        auto c1 = std::make_shared<VXCPurifyProductInfo>();
        c1->setProductID(id);
        c1->setProductSN(sn);
        c1->setLocalFwVer(fw);
        auto record = std::make_shared<VXCPurifyAndControllerAnd9331Info>();
        record->setPurifyProductInfo(c1);
        return record;
    };
    // Reads the version dictionary afresh on each call, so every check sees what is stored at that
    // moment.
    const auto versions = [] {
        return UserDefaults::standard().dictionaryForKey(QString::fromLatin1(AppCoreData::CleanerVersionDicKey));
    };

    // From any account but the robot (another device included), or a failed reply: nothing.
    core->getDeviceProductInfo(info(kPurifierA, kPurifierSNA, 33), 1, QStringLiteral("0123456789abcdef01234567"));
    // The device itself as sender is refused just like a foreign id, and the robot account is
    // refused too when the reply failed.
    core->getDeviceProductInfo(info(kPurifierA, kPurifierSNA, 33), 1, kPurifierA);
    core->getDeviceProductInfo(info(kPurifierA, kPurifierSNA, 33), 0, QStringLiteral("admin_robot"));
    clock.runPending();
    // After the three refusals, the lists, the firmware, the stored versions and the event record
    // are all unchanged.
    EXPECT_EQ(user->attentionCleaners().size(), 3);
    EXPECT_EQ(core->allCleaners().value(kPurifierA)->HwParameters()->C1FwVer(), 0);
    EXPECT_TRUE(versions().isEmpty());
    EXPECT_TRUE(recorder->events.isEmpty());

    // The robot: the entry with the other serial goes, the live purifier takes the record and
    // its versions are saved under its id.
    core->getDeviceProductInfo(info(kPurifierA, kPurifierSNA, 33), 1, QStringLiteral("admin_robot"));
    // The robot's record for kPurifierA with serial kPurifierSNA removes the duplicate entry
    // carrying the other serial. The stored array shrinks from 3 to 2, firmware 33 reaches the
    // live purifier, and exactly one cleaner event follows.
    clock.runPending();
    QStringList left;
    for (const auto& d : user->attentionCleaners())
        left << d->devID() + QLatin1Char('/') + d->devSN();
    EXPECT_EQ(left, (QStringList{kPurifierA + QLatin1Char('/') + kPurifierSNA, kPurifierB + QLatin1Char('/') + kPurifierSNB}));
    EXPECT_EQ(UserDefaults::standard().arrayForKey(QString::fromLatin1(AppUser::UserDeviceDefault)).size(), 2);
    EXPECT_EQ(core->allCleaners().value(kPurifierA)->HwParameters()->C1FwVer(), 33);
    ASSERT_TRUE(versions().contains(kPurifierA));
    // Decoding is limited to the listed class name. A null result fails the ASSERT_TRUE on the
    // next line.
    const auto saved = KeyedUnarchiver::unarchive<VXCleanerHardwareParameters>(versions().value(kPurifierA).toByteArray(),
                                                                                {VXCleanerHardwareParameters::kClassName});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->C1FwVer(), 33);
    EXPECT_EQ(recorder->events, QStringList{QStringLiteral("cleaner:") + kPurifierA});

    // The saved record is what a new live object of that device starts with.
    EXPECT_EQ(core->createNewSuperCleanerDeviceWithDeviceID(identity(kPurifierA, kPurifierSNA))->HwParameters()->C1FwVer(), 33);
}

// A null record with result 0 must leave the preset value. A real record sent with the id in upper
// case must be applied.
TEST_F(AppCoreDataTest, AnAbsentFactoryConfigurationIsIgnored)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto unit = core->allVentilations().value(kUnit);
    ASSERT_TRUE(unit);
    // Preset so that any change made by the null record would show.
    unit->setMaxVentilationAirVolume(300);
    core->getVentilationFactoryConfigInfo(nullptr, 0, kUnit);
    EXPECT_EQ(unit->MaxVentilationAirVolume(), 300u);
    auto record = std::make_shared<VentilationFactoryConfigrationInfo>();
    record->setMaxVentilationAirVolume(320);
    record->setHighSpeedVentilationAirVolume(480);
    core->getVentilationFactoryConfigInfo(record, 1, kUnit.toUpper());
    EXPECT_EQ(unit->MaxVentilationAirVolume(), 320u);
    EXPECT_EQ(unit->HighSpeedVentilationAirVolume(), 480u);
}

TEST_F(AppCoreDataTest, PresenceSetsTheDeviceStateAndIsBroadcast)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Reported online gives state 0 and offline gives -1. The unknown id produces no event, and
    // the two events come in call order.
    core->DeviceID(kPurifierB, true);
    core->DeviceID(kUnit.toUpper(), false);
    core->DeviceID(QStringLiteral("0123456789abcdef01234567"), true);
    clock.runPending();
    EXPECT_EQ(core->allCleaners().value(kPurifierB)->DeviceState(), 0);
    EXPECT_EQ(core->allVentilations().value(kUnit)->DeviceState(), -1);
    EXPECT_EQ(recorder->events, (QStringList{QStringLiteral("online:%1:0").arg(kPurifierB), QStringLiteral("online:%1:-1").arg(kUnit)}));
    // A second report for the same purifier flips it back to offline.
    core->DeviceID(kPurifierB, false);
    clock.runPending();
    EXPECT_EQ(core->allCleaners().value(kPurifierB)->DeviceState(), -1);
}

// The index counts within the list of the given kind. Selecting clears every other flag and saves
// the lists to the defaults.
TEST_F(AppCoreDataTest, TheDefaultSelectionMarksOnePageAndSavesEveryList)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Preset on the first purifier, so the check below proves that selecting the second one clears
    // it.
    user->attentionCleaners()[0]->setIsDefaultSelected(true);
    core->SetDefaultSelectedIndex(AppCoreData::SelectPurifier, 1);
    clock.runPending();
    EXPECT_FALSE(user->attentionCleaners()[0]->isDefaultSelected());
    EXPECT_TRUE(user->attentionCleaners()[1]->isDefaultSelected());
    // The flag is also visible through the live object's id, not only in the user's list.
    EXPECT_TRUE(core->allCleaners().value(kPurifierB)->DeviceID()->isDefaultSelected());
    const QVariantList stored = UserDefaults::standard().arrayForKey(QString::fromLatin1(AppUser::UserDeviceDefault));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(KeyedUnarchiver::unarchive<VXDevID>(stored[1].toByteArray(), {VXDevID::kClassName})->isDefaultSelected());

    // Another kind, or an index outside its list, only clears (and saves).
    for (auto [kind, index] : {std::pair<int64_t, int64_t>{5, 0}, {AppCoreData::SelectPurifier, 2}, {AppCoreData::SelectVentilation, -1}}) {
        SCOPED_TRACE(testing::Message() << kind << "/" << index);
        // Reselecting the first purifier before each case makes the clearing observable in every
        // iteration.
        core->SetDefaultSelectedIndex(AppCoreData::SelectPurifier, 0);
        core->SetDefaultSelectedIndex(kind, index);
        clock.runPending();
        for (const auto& d : user->attentionCleaners())
            EXPECT_FALSE(d->isDefaultSelected());
        const QVariantList again = UserDefaults::standard().arrayForKey(QString::fromLatin1(AppUser::UserDeviceDefault));
        // The stored first entry is unflagged as well, so the clearing is saved, not only held in
        // memory.
        EXPECT_FALSE(KeyedUnarchiver::unarchive<VXDevID>(again[0].toByteArray(), {VXDevID::kClassName})->isDefaultSelected());
    }
    // Checked without running the clock, so the flag is set during the call itself.
    core->SetDefaultSelectedIndex(AppCoreData::SelectVentilation, 0);
    EXPECT_TRUE(user->attentionVentilations()[0]->isDefaultSelected());
}

// The detector pages are the user's known detectors, stored under "ConnectedDetectorList":
// choosing a page of any kind moves only their selection flags and keeps every record.
TEST_F(AppCoreDataTest, ThePageSelectionKeepsTheStoredDetectors)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QString first = QStringLiteral("AAAAAAAA-0000-0000-0000-0000000000D1");
    const QString second = QStringLiteral("AAAAAAAA-0000-0000-0000-0000000000D2");
    // Both detectors keep the same alarm value, and only the first starts selected. Each case must
    // change only the flags.
    for (const QString& sn : {first, second}) {
        auto saved = std::make_shared<SaveDetectorInfo>();
        saved->setDetectorSN(sn);
        saved->setName(QStringLiteral("检测仪 ") + sn.right(2));
        saved->setAlarmValue(12000);
        saved->setIsDefaultSelected(sn == first);
        user->SaveDetectorInfo(saved, sn);
    }
    // Decodes each stored entry into "serial name alarm flag". The map iterates in key order, so
    // D1 comes before D2. An undecodable entry makes the whole result a single marker, so the
    // comparison fails.
    const auto storedSelection = [] {
        QStringList selection;
        const QVariantMap stored = UserDefaults::standard().dictionaryForKey(QString::fromLatin1(AppUser::ConnectedDetectorList));
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            const auto info = KeyedUnarchiver::unarchive<SaveDetectorInfo>(it.value().toByteArray(), {SaveDetectorInfo::kClassName});
            if (!info)
                return QStringList{QStringLiteral("undecodable")};
            selection << QStringLiteral("%1 %2 %3 %4").arg(it.key(), info->name()).arg(info->alarmValue()).arg(int(info->isDefaultSelected()));
        }
        return selection;
    };
    struct Case {
        const char* name;
        int64_t kind;
        int64_t index;
        bool firstSelected;
        bool secondSelected;
    } cases[] = {
        {"a purifier page", AppCoreData::SelectPurifier, 1, false, false},
        {"the second detector", AppCoreData::SelectDetector, 1, false, true},
        {"a city page", AppCoreData::SelectCity, 0, false, false},
        {"the first detector", AppCoreData::SelectDetector, 0, true, false},
        {"a detector outside the list", AppCoreData::SelectDetector, 2, false, false},
    };
    // The cases run in order on the same stored detectors. Pages of other kinds and an index
    // outside the list clear both flags, while a detector index selects exactly one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core->SetDefaultSelectedIndex(c.kind, c.index);
        clock.runPending();
        EXPECT_EQ(storedSelection(), (QStringList{QStringLiteral("%1 检测仪 D1 12000 %2").arg(first).arg(int(c.firstSelected)),
                                                  QStringLiteral("%1 检测仪 D2 12000 %2").arg(second).arg(int(c.secondSelected))}));
    }
}

TEST_F(AppCoreDataTest, LookupsRenameAndCreateOnDemand)
{
    if (qbtest::ranInFreshProcess())
        return;
    // An id that is already followed, given with a new name, returns the existing live object and
    // renames it; no new object is made.
    const auto live = core->getVXSuperCleanerByDeviceID(identity(kPurifierA, kPurifierSNA, QStringLiteral("书房")));
    EXPECT_EQ(live, core->allCleaners().value(kPurifierA));
    EXPECT_EQ(live->Name(), QStringLiteral("书房"));
    // The upper-case id is matched ignoring case and returns the very id object held in the user's
    // list.
    EXPECT_EQ(core->checkoutVXDeviceIDByIDstr(kUnit.toUpper()), user->attentionVentilations()[0]);
    EXPECT_EQ(core->checkoutVXDeviceByIDstr(kUnit.toUpper()), core->allVentilations().value(kUnit));
    // The purifier lookup refuses a ventilation unit's id, so lookups are specific to the device
    // kind.
    EXPECT_FALSE(core->checkoutVXPurifyDeviceByIDstr(kUnit));
    EXPECT_FALSE(core->getVXSuperCleanerByDeviceID(nullptr));
    // Every live device has the registry as its delegate.
    EXPECT_EQ(std::dynamic_pointer_cast<AppCoreData>(live->infoDelegate()), core);
}

TEST_F(AppCoreDataTest, TheBadgeCountsUnreadNoticesAndFeedbackOnTheMainThread)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Three messages are stored and only the third is read, so two are unread.
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    for (int n = 1; n <= 3; ++n) {
        auto m = std::make_shared<RemoteMessage>();
        m->setMID(QString::number(n));
        m->setHasBeenRead(n == 3);
        store->saveOneRemoteMessageToLocal(m);
    }
    EXPECT_EQ(core->numberNotReadMessages(), 2);
    // The badge is the unread message count plus the provider's count, here 2 + 4 = 6.
    AppCoreData::setFeedbackUnreadCountProvider([] { return int64_t(4); });
    // From another thread: the number is made and set on the main thread.
    bool called = false;
    // The synchronous call returns from the global queue, but the badge is set only on the main
    // thread, which the virtual clock has not run yet.
    platform::DispatchQueue::global()->sync([&] {
        core->updateAppBadgeNumberWithNotReadMessage();
        called = true;
    });
    ASSERT_TRUE(called);
    EXPECT_EQ(platform::ApplicationBadge::applicationIconBadgeNumber(), 0) << "not before the main thread ran it";
    clock.runPending();
    EXPECT_EQ(platform::ApplicationBadge::applicationIconBadgeNumber(), 6);
    // With the provider cleared, only the two unread messages are counted.
    AppCoreData::setFeedbackUnreadCountProvider({});
    core->updateAppBadgeNumberWithNotReadMessage();
    clock.runPending();
    EXPECT_EQ(platform::ApplicationBadge::applicationIconBadgeNumber(), 2);
}

TEST_F(AppCoreDataTest, TheAccountNameAndTheReFollowingWaitForTheLogin)
{
    if (qbtest::ranInFreshProcess())
        return;
    // No account name is stored at the start of the test.
    EXPECT_TRUE(core->GetLocalXMPPUDID().isNull());
    // An empty name is not stored, and the store's static reader agrees with the registry.
    core->SaveUDIDForXMPP(QString());
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());
    core->SaveUDIDForXMPP(QStringLiteral("client_iosvqb_0c6f8a1e-2b47-4d09-9e35-7a1b2c3d4e5f"));
    EXPECT_EQ(core->GetLocalXMPPUDID(), QStringLiteral("client_iosvqb_0c6f8a1e-2b47-4d09-9e35-7a1b2c3d4e5f"));
    core->DeleteLocalXMPPUDID();
    EXPECT_TRUE(core->GetLocalXMPPUDID().isNull());

    // A new account follows nothing yet; the adds would be refused before its login.
    core->RegisterNewLOCALXMPPUDID();
    EXPECT_TRUE(core->isRefollowPending());
    // The next test calls this same result a failed login, so the step stays pending.
    core->loginResult(1);
    EXPECT_TRUE(core->isRefollowPending());
    // A login the client does not stand behind (it refuses every add): nothing was followed,
    // so every device still waits, also a pass later.
    core->loginResult(0);
    // Three spacings of virtual time give any pass room to run. Still nothing was followed, so the
    // stored value stays true and all three ids wait.
    clock.advance(3 * AppCoreData::RefollowSpacingSeconds);
    EXPECT_TRUE(core->isRefollowPending());
    EXPECT_EQ(storedRefollow(), QVariant(true));
    // The pending ids list the two purifiers first, then the ventilation unit.
    EXPECT_EQ(core->pendingRefollowDeviceIDs(), (QStringList{kPurifierA, kPurifierB, kUnit}));

    // The binding operations refuse without an id or a logged-in client.
    const auto reg = AppDeviceRegister::sharedAppDeviceRegister();
    // Each call returns false, both for an empty id and for a real id while no client is logged
    // in.
    EXPECT_FALSE(reg->ServerRegistDeviceID(QString()));
    EXPECT_FALSE(reg->ServerRemoveDeviceID(QString()));
    EXPECT_FALSE(reg->ServerRegistDeviceID(kPurifierA));
    EXPECT_FALSE(core->isConnectedVextoraServer());
}

// The application can end between registering a new account and that account's first
// login, or during the pass that follows the devices again: the next launch, a new registry
// over the same stored defaults, still has what is left to follow. The stored form of older
// runs (true) stands for every followed device; a pass cut short leaves the ids still to
// follow, of which those the user no longer follows are left out.
TEST_F(AppCoreDataTest, TheReFollowingAfterANewAccountOutlivesARestart)
{
    if (qbtest::ranInFreshProcess())
        return;
    core->RegisterNewLOCALXMPPUDID();
    ASSERT_TRUE(core->isRefollowPending());

    // A second registry over the same defaults, with its own controller, stands for the next
    // launch of the application.
    const auto nextLaunch = std::make_shared<AppCoreData>(std::make_shared<XmppCommuController>());
    EXPECT_EQ(nextLaunch->pendingRefollowDeviceIDs(), (QStringList{kPurifierA, kPurifierB, kUnit}));
    nextLaunch->loginResult(1);
    EXPECT_TRUE(nextLaunch->isRefollowPending()) << "a failed login follows nothing";

    // Each case writes the stored form before constructing, because the pending ids are read when
    // the registry is created.
    const QString key = QString::fromLatin1(AppCoreData::PendingRefollowKey);
    struct Case {
        const char* name;
        QVariant stored;
        QStringList pending;
    } cases[] = {
        {"an older run's step", true, {kPurifierA, kPurifierB, kUnit}},
        {"nothing to do", false, {}},
        {"what a cut pass left, one id no longer followed, one in another case",
         QStringList{kUnit.toUpper(), QStringLiteral("0123456789abcdef01234567"), kPurifierB}, {kPurifierB, kUnit}},
        {"a cut pass whose devices are all gone", QStringList{QStringLiteral("0123456789abcdef01234567")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setObject(c.stored, key);
        const auto launch = std::make_shared<AppCoreData>(std::make_shared<XmppCommuController>());
        EXPECT_EQ(launch->pendingRefollowDeviceIDs(), c.pending);
        EXPECT_EQ(launch->isRefollowPending(), !c.pending.isEmpty());
    }

    // A login with nothing left to follow drops the step.
    core->loginResult(0);
    EXPECT_FALSE(UserDefaults::standard().objectForKey(key).isValid());
    EXPECT_FALSE(std::make_shared<AppCoreData>(std::make_shared<XmppCommuController>())->isRefollowPending());
}

namespace {

struct CityRecorder : AppCoreDataCityInfoListener {
    // Keeps the broadcast objects in order, so the test can check for pointer identity and count.
    void AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city) override { cities << city; }
    QList<std::shared_ptr<CityInfo>> cities;
};

} // namespace

TEST(AppCoreData, CitiesStartFromTheWeatherCacheAndTheirReloadsAreBroadcast)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    // Last launch's weather of Beijing.
    auto weather = std::make_shared<WeatherParameters>();
    weather->setTemperatureNow(21.5f);
    UserDefaults::standard().setObject(QVariantMap{{QStringLiteral("110000"), platform::KeyedArchiver::archivedDataWithRootObject(weather)}},
                                       QString::fromLatin1(AppCache::CityWeatherCacheKey));
    UserDefaults::standard().setObject(
        QVariantList{platform::KeyedArchiver::archivedDataWithRootObject(city(110000, QStringLiteral("101010100")))},
        QString::fromLatin1(AppUser::UserCityDefault));
    const auto core = AppCoreData::sharedAppCoreData();
    const auto beijing = core->allCities().value(110000);
    ASSERT_TRUE(beijing);
    EXPECT_FLOAT_EQ(beijing->Weather()->temperatureNow(), 21.5f);
    EXPECT_EQ(std::dynamic_pointer_cast<AppCoreData>(beijing->delegate()), core);
    // The same city asked for again is the same live object; a new one is made and kept.
    EXPECT_EQ(core->getVXDCityByCityID(city(110000, {})), beijing);
    // Shanghai is unknown, so it is created, kept in allCities, and starts with no cached weather
    // (0.0).
    const auto shanghai = core->getVXDCityByCityID(city(310000, QStringLiteral("101020100")));
    EXPECT_EQ(core->allCities().value(310000), shanghai);
    EXPECT_FLOAT_EQ(shanghai->Weather()->temperatureNow(), 0.0f);

    const auto recorder = std::make_shared<CityRecorder>();
    // Subscribing and running the clock before the refresh means only the refresh's broadcast is
    // recorded.
    subscribe(core, recorder);
    clock.runPending();
    // The refresh broadcasts exactly once, with the live Shanghai object.
    core->RefreshDataOfCity(shanghai);
    clock.runPending();
    EXPECT_EQ(recorder->cities, QList<std::shared_ptr<CityInfo>>{shanghai});

    // The background save writes every city that has weather.
    shanghai->Weather()->setTemperatureNow(30.0f);
    // Both cities have weather by now, so the cache dictionary holds two entries.
    core->SaveCityWeatherCache();
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(QString::fromLatin1(AppCache::CityWeatherCacheKey)).size(), 2);
    letFetchesFail();
}

TEST_F(AppCoreDataTest, TheDetectorOperationsOfThisSystemFindNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The interval starts at 6. Zero and negative values are ignored, and 2 is accepted.
    EXPECT_EQ(core->QueryIntervalSecond(), 6);
    core->setQueryIntervalSecond(0);
    core->setQueryIntervalSecond(-3);
    EXPECT_EQ(core->QueryIntervalSecond(), 6);
    core->setQueryIntervalSecond(2);
    EXPECT_EQ(core->QueryIntervalSecond(), 2);
    // Adding a serial creates no detector, and the lookup for that serial finds no peripheral.
    core->AddDetectorSN(QStringLiteral("DD-1"), QStringLiteral("检测仪"));
    EXPECT_TRUE(core->getVXDetectorListArray().isEmpty());
    EXPECT_FALSE(core->getPeripheralAndConnectWithBleSN(QStringLiteral("DD-1")));
    core->StartScrollQueryDustDetectorInfo();
    core->StopQueryDustDetectorInfo();

    // Readings move between two detectors of the same serial only.
    auto source = std::make_shared<VXDustDetector>();
    source->setSNString(QStringLiteral("dd-1"));
    // The reading only has to give the source a nonzero dust value; the ASSERT_NE below checks
    // that before the comparisons.
    const VXDetectorVariableInfo reading = *VXDetectorVariableInfo::fromBytes(QByteArray::fromHex("0102030401000000"));
    source->updateDetectorVariableInfo(&reading);
    auto same = std::make_shared<VXDustDetector>();
    same->setSNString(QStringLiteral("DD-1"));
    auto other = std::make_shared<VXDustDetector>();
    other->setSNString(QStringLiteral("DD-2"));
    // The source's serial "dd-1" matches "DD-1" ignoring case, so only that detector takes the
    // reading. A different serial or a null source leaves the target unchanged.
    core->updateInfoFormSourceVXdetector(source, same);
    core->updateInfoFormSourceVXdetector(source, other);
    core->updateInfoFormSourceVXdetector(nullptr, other);
    ASSERT_NE(source->dustValue(), 0u);
    EXPECT_EQ(same->workState(), source->workState());
    EXPECT_EQ(same->dustValue(), source->dustValue());
    EXPECT_EQ(other->dustValue(), 0u);
}
