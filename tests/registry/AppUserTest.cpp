// The user lists store: tags across a restart, the legacy purifier list, elements that do not
// decode, the watch's copies, the add / update / remove / exchange rules and the detector
// records. No server is reached (see useOfflineServices).

#include "tests/registry/RegistryTestSupport.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "core/AppGroupDataWormhole.h"
#include "DeviceModule/SaveDetectorInfo.h"

#include "platform/foundation/AppGroupMessageChannel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace registrytest;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::UserDefaults;
using platform::VirtualClock;

namespace {

// Each test gets offline services in SetUp and a virtual clock, so the user's queued saves run
// only when the test calls save(); this lets a test inspect the store both before and after a
// write. TearDown calls letFetchesFail as the last step of every test.
class AppUserTest : public ::testing::Test {
protected:
    // The transport returned by useOfflineServices is kept in http, so the fixture holds a
    // reference to it for the whole test rather than letting it go at the end of SetUp.
    void SetUp() override { http = useOfflineServices(); }
    void TearDown() override { letFetchesFail(); }

    // Lets the queued saves run.
    void save() { clock.runPending(); }

    // The saves that AppUser queues wait on this clock until runPending. For example, the legacy
    // list test relies on this to see the old strings still stored after loading.
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http;
};

// Returns the raw array the user defaults hold under key, exactly as the last save wrote it.
// Nothing is decoded, so tests can check whether elements are strings or archive bytes.
QVariantList storedList(const char* key)
{
    return UserDefaults::standard().arrayForKey(QString::fromLatin1(key));
}

// Gives the permission bits of the file at path, or -1 when stat fails, for example when the file
// does not exist. encodeName converts the path to the file system's encoding first.
int fileMode(const QString& path)
{
    struct stat st {};
    // A failed stat returns -1, which can never equal a mode such as 0600, so a missing file fails
    // the mode check.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The 0777 mask keeps only the nine read/write/execute bits and drops the file type and the
    // special bits. A regular file whose st_mode is 0100600 therefore yields 0600.
    return int(st.st_mode & 0777);
}

// Opens a channel on the app group identifier and message directory and reads the message stored
// under identifier. If that message is absent or is not a list, toList returns an empty list.
QVariantList groupMessage(const char* identifier)
{
    platform::AppGroupMessageChannel channel(QString::fromLatin1(AppGroupDataWormhole::ApplicationGroupIdentifier),
                                             QString::fromLatin1(AppGroupDataWormhole::MessageDirectory));
    return channel.messageWithIdentifier(QString::fromLatin1(identifier)).toList();
}

// Builds groupContainer/MessageDirectory/identifier.archive, the path where the tests expect the
// channel to keep a message. The watch tests use it to check file modes and existence and to find
// the shared folder.
QString groupFile(const char* identifier)
{
    return platform::Paths::groupContainer() + QStringLiteral("/") + QString::fromLatin1(AppGroupDataWormhole::MessageDirectory)
        + QStringLiteral("/") + QString::fromLatin1(identifier) + QStringLiteral(".archive");
}

} // namespace

// Run by the restart test in a child process: the next launch, listing the purifiers loaded.
TEST(AppUserNextLaunch, DISABLED_PrintPurifiers)
{
    // The child also runs offline, so loading the stored list reaches no server.
    const auto http = useOfflineServices();
    // Each purifier becomes one line of the form "PURIFIER id serial tag name", in list order,
    // with the name in UTF-8. The parent compares these lines exactly, so their format and order
    // are part of the test.
    for (const auto& d : AppUser::sharedAppUser()->attentionCleaners())
        printf("PURIFIER %s %s %lld %s\n", qPrintable(d->devID()), qPrintable(d->devSN()), static_cast<long long>(d->tag()),
               d->devName().toUtf8().constData());
    // Flushes stdout so every line reaches the parent before the child exits.
    fflush(stdout);
}

TEST_F(AppUserTest, PurifiersAreNumberedFrom20000AndAgainInListOrderAfterARestart)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto user = AppUser::sharedAppUser();
    EXPECT_TRUE(user->attentionCleaners().isEmpty());
    // B is added first and gets index 0 and tag 20000. A comes next and gets index 1 and tag
    // 20001.
    EXPECT_EQ(user->addAttentionCleanerID(identity(kPurifierB, kPurifierSNB, QStringLiteral("卧室"))), 0);
    EXPECT_EQ(user->addAttentionCleanerID(identity(kPurifierA, kPurifierSNA, QStringLiteral("客厅"))), 1);
    ASSERT_EQ(user->attentionCleaners().size(), 2);
    EXPECT_EQ(user->attentionCleaners()[0]->tag(), 20000);
    EXPECT_EQ(user->attentionCleaners()[1]->tag(), 20001);
    // A removed entry's tag is not handed out again.
    EXPECT_EQ(user->removeAttentionCleanerID(kPurifierB, kPurifierSNB), 0);
    // After B is removed the list is [A], so B is added back at the end, at index 1. It gets tag
    // 20002, which shows that the tag keeps counting up within this process and does not reuse
    // 20000.
    EXPECT_EQ(user->addAttentionCleanerID(identity(kPurifierB, kPurifierSNB, QStringLiteral("卧室"))), 1);
    EXPECT_EQ(user->attentionCleaners()[1]->tag(), 20002);
    // The child loads from the stored defaults, so the queued save must run before the child
    // starts. Without this call the child would not see the list [A, B].
    save();

    // The next launch numbers the stored list afresh, in list order.
    const ChildResult next = runChild(QStringLiteral("AppUserNextLaunch.DISABLED_PrintPurifiers"));
    // The exit code is checked first, so a child that crashed reports its output instead of a
    // misleading line mismatch.
    ASSERT_EQ(next.exitCode, 0) << next.output.toStdString();
    // The stored order is [A, B]. The child numbers that list by position from 20000: A gets 20000
    // and B gets 20001, and B's 20002 from this process does not carry over.
    EXPECT_EQ(next.lines(QStringLiteral("PURIFIER ")),
              (QStringList{QStringLiteral("PURIFIER %1 %2 20000 客厅").arg(kPurifierA, kPurifierSNA),
                           QStringLiteral("PURIFIER %1 %2 20001 卧室").arg(kPurifierB, kPurifierSNB)}))
        << next.output.toStdString();
}

TEST_F(AppUserTest, ALegacyPurifierListLoadsWithItsNamesAndIsSavedBackAsArchives)
{
    if (qbtest::ranInFreshProcess())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    // This is the legacy form: the list holds plain id strings, and the names sit in a separate
    // dictionary that covers only A.
    const QVariantList legacy{kPurifierA, kPurifierB};
    const QVariantMap names{{kPurifierA, QStringLiteral("书房")}};
    // Both keys are written before the user is fetched below, so loading finds the legacy data.
    defaults.setObject(legacy, QString::fromLatin1(AppUser::UserDeviceDefault));
    defaults.setObject(names, QString::fromLatin1(AppUser::UserDeviceNameDefault));

    const auto user = AppUser::sharedAppUser();
    const auto& list = user->attentionCleaners();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->devID(), kPurifierA);
    EXPECT_EQ(list[0]->devName(), QStringLiteral("书房"));
    // B has no entry in the names dictionary, so its name is null rather than an empty string.
    EXPECT_TRUE(list[1]->devName().isNull());
    EXPECT_FALSE(list[0]->isDefaultSelected());
    EXPECT_EQ(list[0]->tag(), 20000);
    EXPECT_EQ(list[1]->tag(), 20001);
    // Untouched until the next save.
    EXPECT_EQ(storedList(AppUser::UserDeviceDefault), legacy);

    // The exchange is a change that queues a save. save() runs it, so the list [B, A] is written
    // back in the new format.
    user->exchangeAttentionDeviceIDAtIndex(0, 1);
    save();
    const QVariantList stored = storedList(AppUser::UserDeviceDefault);
    ASSERT_EQ(stored.size(), 2);
    QStringList ids;
    for (const QVariant& element : stored) {
        // After the save, each element must be archive bytes; a plain id string means the list was
        // not converted.
        ASSERT_EQ(element.typeId(), QMetaType::QByteArray);
        const auto d = KeyedUnarchiver::unarchive<VXDevID>(element.toByteArray(), {VXDevID::kClassName});
        ASSERT_TRUE(d);
        ids << d->devID() + QLatin1Char('=') + d->devName();
    }
    // B's entry ends at '=' because its null name turns into empty text. A keeps the name it took
    // from the legacy dictionary.
    EXPECT_EQ(ids, (QStringList{kPurifierB + QLatin1Char('='), kPurifierA + QStringLiteral("=书房")}));
    // The names stay where they were; nothing removes them.
    EXPECT_EQ(defaults.dictionaryForKey(QString::fromLatin1(AppUser::UserDeviceNameDefault)), names);
}

TEST_F(AppUserTest, ElementsThatDoNotDecodeAreSkippedAndTheRestLoads)
{
    if (qbtest::ranInFreshProcess())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    // These bytes do not form a valid archive, so decoding them must fail rather than produce a
    // record.
    const QByteArray garbage("bplist00 not an archive");
    // All three archives are made with the same archiver, so within each list the elements differ
    // only in their class or in being damaged.
    const QByteArray cityA = KeyedArchiver::archivedDataWithRootObject(city(110000, QStringLiteral("101010100")));
    const QByteArray purifierA = KeyedArchiver::archivedDataWithRootObject(identity(kPurifierA, kPurifierSNA));
    const QByteArray unitA = KeyedArchiver::archivedDataWithRootObject(identity(kUnit, kUnitSN));
    // DD-1 is the only entry in the detector map below that holds a real detector record.
    auto detector = std::make_shared<SaveDetectorInfo>();
    detector->setDetectorSN(QStringLiteral("DD-1"));
    detector->setName(QStringLiteral("卧室检测仪"));

    // Each list: a damaged archive, an archive of a class the list does not hold, a good one.
    defaults.setObject(QVariantList{garbage, purifierA, cityA}, QString::fromLatin1(AppUser::UserCityDefault));
    // Besides the other cases, the purifier list also holds a plain string, which is neither
    // archive bytes nor a device.
    defaults.setObject(QVariantList{purifierA, garbage, cityA, QStringLiteral("stray")}, QString::fromLatin1(AppUser::UserDeviceDefault));
    // A city archive in the ventilation list is of the wrong class, so only the unit may load from
    // it.
    defaults.setObject(QVariantList{cityA, garbage, unitA}, QString::fromLatin1(AppUser::UserVentilationDefault));
    // The detector map is keyed by serial and holds three values: garbage bytes, the good record,
    // and a device archive of the wrong class.
    defaults.setObject(QVariantMap{{QStringLiteral("DD-0"), garbage},
                                   {QStringLiteral("DD-1"), KeyedArchiver::archivedDataWithRootObject(detector)},
                                   {QStringLiteral("DD-2"), purifierA}},
                       QString::fromLatin1(AppUser::ConnectedDetectorList));

    const auto user = AppUser::sharedAppUser();
    // Only the city archive survives, and as the first city it gets tag 10000.
    ASSERT_EQ(user->attentionCityids().size(), 1);
    EXPECT_EQ(user->attentionCityids()[0]->integerID(), 110000);
    EXPECT_EQ(user->attentionCityids()[0]->tag(), 10000);
    ASSERT_EQ(user->attentionCleaners().size(), 1);
    // From the purifier list only purifierA loads; the garbage bytes, the city archive and the
    // string are all dropped.
    EXPECT_EQ(user->attentionCleaners()[0]->devID(), kPurifierA);
    ASSERT_EQ(user->attentionVentilations().size(), 1);
    EXPECT_EQ(user->attentionVentilations()[0]->devID(), kUnit);
    // Ventilation units are numbered from 40000 and detectors from 30000, just as cities start at
    // 10000 and purifiers at 20000.
    EXPECT_EQ(user->attentionVentilations()[0]->tag(), 40000);
    ASSERT_EQ(user->attentionDetector().size(), 1);
    EXPECT_EQ(user->attentionDetector()[0]->SNString(), QStringLiteral("DD-1"));
    EXPECT_EQ(user->attentionDetector()[0]->tag(), 30000);
    // The entries that do not decode load nothing, so looking them up by serial returns null.
    EXPECT_FALSE(user->GetSavedDetectorWithSN(QStringLiteral("DD-0")));
    EXPECT_FALSE(user->GetSavedDetectorWithSN(QStringLiteral("DD-2")));

    // A ventilation list that is not made of archives is an empty list.
    defaults.setObject(QVariantList{kUnit}, QString::fromLatin1(AppUser::UserVentilationDefault));
    // This is a static call that reads the defaults written just above; it does not go through the
    // user loaded earlier.
    EXPECT_FALSE(AppUser::GetVentilationDeviceIDArray().has_value());
    // A list whose only element is an integer gives no value for purifiers either.
    defaults.setObject(QVariantList{qint64(7)}, QString::fromLatin1(AppUser::UserDeviceDefault));
    EXPECT_FALSE(AppUser::GetCleanersDeviceIDArray().has_value());
}

TEST_F(AppUserTest, TheWatchGetsCitiesAndPurifiersWithoutPasswordsAndNeverVentilationUnits)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto user = AppUser::sharedAppUser();
    auto purifier = identity(kPurifierA, kPurifierSNA);
    // The purifier and the unit get different passwords, so a search through raw bytes can tell
    // which password ended up where.
    purifier->setBlePassword(QStringLiteral("482915"));
    purifier->setDevBleUUID(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001"));
    auto unit = identity(kUnit, kUnitSN);
    unit->setBlePassword(QStringLiteral("731925"));
    // Each add queues a save, and save() then writes both the defaults and the watch's copies.
    user->addAttentionCleanerID(purifier);
    user->addAttentionVentilationID(unit);
    user->addAttentionCityID(city(110000, QStringLiteral("101010100")));
    save();

    // The phone keeps the password in its own store.
    const QVariantList phone = storedList(AppUser::UserDeviceDefault);
    ASSERT_EQ(phone.size(), 1);
    // The phone's own store keeps the purifier's password in its archive.
    EXPECT_EQ(KeyedUnarchiver::unarchive<VXDevID>(phone[0].toByteArray(), {VXDevID::kClassName})->blePassword(),
              QStringLiteral("482915"));

    // The watch's copies decode with the classes it allows and carry no password.
    const QVariantList watchPurifiers = groupMessage(AppGroupDataWormhole::UserPurifyIDArray);
    ASSERT_EQ(watchPurifiers.size(), 1);
    const auto copy = KeyedUnarchiver::unarchive<VXDevID>(watchPurifiers[0].toByteArray(), {VXDevID::kClassName});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->devID(), kPurifierA);
    EXPECT_EQ(copy->devSN(), kPurifierSNA);
    EXPECT_EQ(copy->devBleUUID(), QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001"));
    EXPECT_TRUE(copy->blePassword().isEmpty());
    // The raw bytes are searched as well, not just the decoded field, so the password cannot be
    // hiding in some other part of the archive.
    EXPECT_FALSE(watchPurifiers[0].toByteArray().contains("482915"));
    // Decoding the purifier copy with the city classes must fail, which shows that each copy holds
    // records of its own class only.
    EXPECT_FALSE(KeyedUnarchiver::unarchive<CityWoeID>(watchPurifiers[0].toByteArray(), CityWoeID::archiveClasses()));

    const QVariantList watchCities = groupMessage(AppGroupDataWormhole::UserCityIDArray);
    ASSERT_EQ(watchCities.size(), 1);
    const auto cityCopy = KeyedUnarchiver::unarchive<CityWoeID>(watchCities[0].toByteArray(), CityWoeID::archiveClasses());
    ASSERT_TRUE(cityCopy);
    EXPECT_EQ(cityCopy->integerID(), 110000);

    for (const char* id : {AppGroupDataWormhole::UserPurifyIDArray, AppGroupDataWormhole::UserCityIDArray}) {
        SCOPED_TRACE(id);
        // 0600 means only the owner may read and write each of the copies.
        EXPECT_EQ(fileMode(groupFile(id)), 0600);
    }
    // Nothing of the ventilation unit reaches the shared folder.
    const QDir folder(QFileInfo(groupFile(AppGroupDataWormhole::UserCityIDArray)).absolutePath());
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(kUnit.toLatin1())) << name.toStdString();
        EXPECT_FALSE(bytes.contains("731925")) << name.toStdString();
    }

    // An empty city list reaches the watch as an empty list.
    EXPECT_EQ(user->removeAttentionCityID(city(110000, {})), 0);
    save();
    // When the last city is removed, the file stays and holds an empty list; it is not deleted.
    // The phone's store also holds an empty list.
    EXPECT_EQ(QFileInfo::exists(groupFile(AppGroupDataWormhole::UserCityIDArray)), true);
    EXPECT_TRUE(groupMessage(AppGroupDataWormhole::UserCityIDArray).isEmpty());
    EXPECT_EQ(storedList(AppUser::UserCityDefault), QVariantList());
}

TEST_F(AppUserTest, AddingAFollowedPurifierAgainUpdatesItWithoutSubscribingAndRenamesTheLiveOne)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto user = AppUser::sharedAppUser();
    // The notice manager counts the requests it is holding, which lets the test see whether an add
    // sent a subscription.
    const auto notices = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    auto first = identity(kPurifierA, kPurifierSNA, QStringLiteral("客厅"));
    first->setAQIListType(1);
    EXPECT_EQ(user->addAttentionCleanerID(first), 0);
    // Not signed in at the notice service: the subscription waits for the sign-in.
    EXPECT_EQ(notices->pendingRequestCount(), 1);

    // This record has the same id in upper case, a different serial and a new name, and changes
    // every Bluetooth and chart field. It matches the followed entry by id, ignoring case.
    auto again = identity(kPurifierA.toUpper(), QStringLiteral("100199999999"), QStringLiteral("主卧"));
    again->setDevBleUUID(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000009"));
    again->setDevBleName(QStringLiteral("AIR@100116050001"));
    again->setBlePassword(QStringLiteral("246810"));
    again->setIsDefaultSelected(true);
    again->setAQIListType(2);
    again->setAQILineType(4);
    // The call returns the existing index 0 rather than appending a new entry.
    EXPECT_EQ(user->addAttentionCleanerID(again), 0);
    EXPECT_EQ(notices->pendingRequestCount(), 1) << "an update sends no subscription";
    ASSERT_EQ(user->attentionCleaners().size(), 1);
    const auto entry = user->attentionCleaners()[0];
    EXPECT_EQ(entry->devID(), kPurifierA);
    // The id stays in lower case, and the serial and tag keep the values from the first add. Every
    // other field shown is taken from the new record.
    EXPECT_EQ(entry->devSN(), kPurifierSNA);
    EXPECT_EQ(entry->tag(), 20000);
    EXPECT_EQ(entry->devName(), QStringLiteral("主卧"));
    EXPECT_EQ(entry->devBleUUID(), QStringLiteral("BBBBBBBB-0000-0000-0000-000000000009"));
    EXPECT_EQ(entry->devBleName(), QStringLiteral("AIR@100116050001"));
    EXPECT_EQ(entry->blePassword(), QStringLiteral("246810"));
    EXPECT_TRUE(entry->isDefaultSelected());
    EXPECT_EQ(entry->AQIListType(), 2);
    EXPECT_EQ(entry->AQILineType(), 4);
    // The live purifier in the core data, found by its lower-case id, takes the new name as well.
    const auto live = AppCoreData::sharedAppCoreData()->allCleaners().value(kPurifierA);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->Name(), QStringLiteral("主卧"));

    // Removing needs the id and the serial, both ignoring case.
    EXPECT_EQ(user->removeAttentionCleanerID(kPurifierA, QStringLiteral("100199999999")), -1);
    EXPECT_EQ(user->removeAttentionCleanerID(QString(), kPurifierSNA), -1);
    EXPECT_EQ(user->attentionCleaners().size(), 1);
    EXPECT_EQ(user->removeAttentionCleanerID(kPurifierA.toUpper(), kPurifierSNA), 0);
    EXPECT_TRUE(user->attentionCleaners().isEmpty());
    EXPECT_EQ(notices->pendingRequestCount(), 1) << "the unsubscription waits, in place of the subscription";
    // A null record is rejected with -1.
    EXPECT_EQ(user->addAttentionCleanerID(nullptr), -1);
}

// A list imported from another phone brings serial, id, name and Bluetooth password. Of a
// device followed already only the name and the password change: its Bluetooth identity on
// this phone, the default selection and the chart choices stay, in memory and stored.
TEST_F(AppUserTest, ImportingAFollowedDeviceKeepsWhatThisPhoneKnowsOfIt)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto user = AppUser::sharedAppUser();
    using Add = int64_t (AppUser::*)(const std::shared_ptr<VXDevID>&);
    using List = const QList<std::shared_ptr<VXDevID>>& (AppUser::*)();
    // Both kinds of device go through the same steps using member pointers: add, import, the list
    // getter and the defaults key that the list is saved under.
    struct Case {
        const char* name;
        QString id;
        QString sn;
        Add add;
        Add import;
        List list;
        const char* storeKey;
    } cases[] = {
        {"purifier", QStringLiteral("5a3f0c2e7b9d41e8a6c2f0a1"), kPurifierSNA, &AppUser::addAttentionCleanerID,
         &AppUser::importAttentionCleanerID, &AppUser::attentionCleaners, AppUser::UserDeviceDefault},
        {"ventilation unit", QStringLiteral("7c1e4b90d2a84f63b5e0a9a1"), kUnitSN, &AppUser::addAttentionVentilationID,
         &AppUser::importAttentionVentilationID, &AppUser::attentionVentilations, AppUser::UserVentilationDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list size before the add is the index the new entry takes, and the import is
        // expected to return that same index.
        const auto count = static_cast<int64_t>(((*user).*c.list)().size());
        auto followed = identity(c.id, c.sn, QStringLiteral("客厅"));
        followed->setDevBleUUID(QStringLiteral("AAAAAAAA-0000-0000-0000-00000000000A"));
        followed->setDevBleName(QStringLiteral("AIR@") + c.sn);
        followed->setBlePassword(QStringLiteral("135790"));
        followed->setIsDefaultSelected(true);
        followed->setAQIListType(2);
        followed->setAQILineType(3);
        ASSERT_EQ(((*user).*c.add)(followed), count);
        // The tag is kept so the test can check later that the import leaves it unchanged.
        const int64_t tag = ((*user).*c.list)()[count]->tag();

        // As the import screen hands it over: a new record of the four members, its name merged.
        auto imported = identity(c.id.toUpper(), c.sn, QStringLiteral("客厅 & Hall"));
        // The imported record carries a different password; it sets no Bluetooth identity and no
        // chart fields.
        imported->setBlePassword(QStringLiteral("246810"));
        // The import matches the followed entry by id, ignoring case, and returns its index
        // instead of appending.
        EXPECT_EQ(((*user).*c.import)(imported), count);
        save();
        ASSERT_EQ(((*user).*c.list)().size(), count + 1);
        const auto entry = ((*user).*c.list)()[count];
        const auto stored =
            KeyedUnarchiver::unarchive<VXDevID>(storedList(c.storeKey).value(count).toByteArray(), {VXDevID::kClassName});
        ASSERT_TRUE(stored);
        // The same checks run on the entry in memory and on the stored archive, so the phone-side
        // fields must survive both.
        for (const auto& record : {entry, stored}) {
            EXPECT_EQ(record->devID(), c.id);
            EXPECT_EQ(record->devSN(), c.sn);
            EXPECT_EQ(record->devName(), QStringLiteral("客厅 & Hall"));
            EXPECT_EQ(record->blePassword(), QStringLiteral("246810"));
            EXPECT_EQ(record->devBleUUID(), QStringLiteral("AAAAAAAA-0000-0000-0000-00000000000A"));
            EXPECT_EQ(record->devBleName(), QStringLiteral("AIR@") + c.sn);
            EXPECT_TRUE(record->isDefaultSelected());
            EXPECT_EQ(record->AQIListType(), 2);
            EXPECT_EQ(record->AQILineType(), 3);
        }
        EXPECT_EQ(entry->tag(), tag);

        // The default password is what the list of a phone that never set one carries: the
        // one set here stays.
        auto fromDefault = identity(c.id, c.sn, QStringLiteral("客厅 & Hall"));
        // A record carrying the default password must not overwrite the password this phone set.
        fromDefault->setBlePassword(VXDevID::defaultBlePassword());
        EXPECT_EQ(((*user).*c.import)(fromDefault), count);
        EXPECT_EQ(entry->blePassword(), QStringLiteral("246810"));

        // A device not followed yet is added as the list carries it.
        auto other = identity(c.id.left(23) + QStringLiteral("f"), c.sn, QStringLiteral("Hall"));
        other->setBlePassword(QStringLiteral("112233"));
        EXPECT_EQ(((*user).*c.import)(other), count + 1);
        ASSERT_EQ(((*user).*c.list)().size(), count + 2);
        EXPECT_EQ(((*user).*c.list)()[count + 1]->devName(), QStringLiteral("Hall"));
        EXPECT_EQ(((*user).*c.list)()[count + 1]->blePassword(), QStringLiteral("112233"));
    }
    // Importing a null record returns -1.
    EXPECT_EQ(user->importAttentionCleanerID(nullptr), -1);
    // The live purifier in the core data also takes the imported name.
    const auto live = AppCoreData::sharedAppCoreData()->allCleaners().value(cases[0].id);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->Name(), QStringLiteral("客厅 & Hall"));
}

TEST_F(AppUserTest, CitiesUpdateInPlaceAndExchangesOutsideTheListChangeNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto user = AppUser::sharedAppUser();
    EXPECT_EQ(user->addAttentionCityID(city(110000, QStringLiteral("101010100"), QStringLiteral("北京"))), 0);
    EXPECT_EQ(user->addAttentionCityID(city(310000, QStringLiteral("101020100"), QStringLiteral("上海"))), 1);
    EXPECT_EQ(user->attentionCityids()[1]->tag(), 10001);
    // Adding a city also registers it in the core data, keyed by its integer id.
    EXPECT_TRUE(AppCoreData::sharedAppCoreData()->allCities().contains(310000));

    // The same integer id: the fields are taken, the tag stays, and it is subscribed again.
    const int before = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->pendingRequestCount();
    // The city with the same integer id, 310000, is updated in place and keeps index 1.
    EXPECT_EQ(user->addAttentionCityID(city(310000, QStringLiteral("101020199"), QStringLiteral("上海市"))), 1);
    EXPECT_EQ(user->attentionCityids()[1]->name(), QStringLiteral("上海市"));
    EXPECT_EQ(user->attentionCityids()[1]->tag(), 10001);
    // Unlike a repeat purifier add, updating a city queues one more subscription request.
    EXPECT_EQ(RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->pendingRequestCount(), before + 1);
    save();

    const QVariantList stored = storedList(AppUser::UserCityDefault);
    // The write count is taken after the save, so any write made by the exchanges below would show
    // up as a difference.
    const uint64_t writes = UserDefaults::standard().writeCount();
    // Index 2 and index 5 both lie past the end of the two-city list, so each of these exchanges
    // must leave both the list and the store untouched.
    for (auto [a, b] : {std::pair<uint64_t, uint64_t>{0, 2}, {2, 0}, {5, 1}}) {
        SCOPED_TRACE(testing::Message() << a << "," << b);
        user->exchangeAttentionCityIDAtIndex(a, b);
        save();
    }
    EXPECT_EQ(UserDefaults::standard().writeCount(), writes) << "nothing is saved";
    EXPECT_EQ(storedList(AppUser::UserCityDefault), stored);

    // Swapping the valid indices 0 and 1 moves Shanghai, 310000, to the front, and the store
    // follows.
    user->exchangeAttentionCityIDAtIndex(0, 1);
    save();
    EXPECT_EQ(user->attentionCityids()[0]->integerID(), 310000);
    const QVariantList swapped = storedList(AppUser::UserCityDefault);
    ASSERT_EQ(swapped.size(), 2);
    EXPECT_EQ(KeyedUnarchiver::unarchive<CityWoeID>(swapped[0].toByteArray(), CityWoeID::archiveClasses())->integerID(), 310000);

    // An unknown city id returns -1, and so does a null record for either removing or adding.
    EXPECT_EQ(user->removeAttentionCityID(city(999999, {})), -1);
    EXPECT_EQ(user->removeAttentionCityID(nullptr), -1);
    EXPECT_EQ(user->addAttentionCityID(nullptr), -1);
}

TEST_F(AppUserTest, DetectorRecordsAndTheLastBluetoothDevice)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto user = AppUser::sharedAppUser();
    // The user object is the one that the detector model reaches as its store.
    EXPECT_EQ(ConnectedDetectorStore::shared(), user) << "the detector model reaches the store";
    auto one = std::make_shared<SaveDetectorInfo>();
    one->setDetectorSN(QStringLiteral("DD-1"));
    one->setName(QStringLiteral("卧室"));
    one->setAlarmValue(12000);
    auto two = std::make_shared<SaveDetectorInfo>();
    two->setDetectorSN(QStringLiteral("DD-2"));
    user->SaveDetectorInfo(one, QStringLiteral("DD-1"));
    user->SaveDetectorInfo(two, QStringLiteral("DD-2"));
    // Neither the null record nor the empty serial is stored, so the dictionary ends up with two
    // entries, DD-1 and DD-2.
    user->SaveDetectorInfo(nullptr, QStringLiteral("DD-3"));
    user->SaveDetectorInfo(two, QString());
    const auto back = user->GetSavedDetectorWithSN(QStringLiteral("DD-1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), QStringLiteral("卧室"));
    EXPECT_EQ(back->alarmValue(), 12000);
    EXPECT_FALSE(user->GetSavedDetectorWithSN(QStringLiteral("DD-3")));
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(QString::fromLatin1(AppUser::ConnectedDetectorList)).size(), 2);

    // The list replaces the records; a later detector with the same serial wins.
    const auto a = VXDustDetector::initDetectorWithSavedInfo(one);
    auto renamed = std::make_shared<SaveDetectorInfo>();
    renamed->setDetectorSN(QStringLiteral("DD-1"));
    renamed->setName(QStringLiteral("书房"));
    const auto b = VXDustDetector::initDetectorWithSavedInfo(renamed);
    // The array replaces the whole dictionary, so DD-2 disappears. Because b comes after a, its
    // name is the one stored.
    user->SaveDetectorArray({a, b});
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(QString::fromLatin1(AppUser::ConnectedDetectorList));
    EXPECT_EQ(stored.keys(), QStringList{QStringLiteral("DD-1")});
    EXPECT_EQ(user->GetSavedDetectorWithSN(QStringLiteral("DD-1"))->name(), QStringLiteral("书房"));

    // Before anything is saved, the last detector serial is a null string.
    EXPECT_TRUE(user->GetLastConnectedDetectorSN().isNull());
    user->SaveSNForLastConnectedDDSN(QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
    // An empty serial is ignored, so the value saved just before remains.
    user->SaveSNForLastConnectedDDSN(QString());
    EXPECT_EQ(user->GetLastConnectedDetectorSN(), QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
}
