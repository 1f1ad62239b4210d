// The local notice store and the notice client without a server: expiry at load, sticky read
// marks, deletion, push payload decoding, and requests that wait for the sign-in. The client
// against the notice service stand-in is in NoticeServiceIntegrationTest.cpp.

#include "tests/registry/RegistryTestSupport.h"
#include "tests/support/FakePushService.h"

#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace registrytest;
using platform::KeyedArchiver;
using platform::UserDefaults;
using platform::VirtualClock;

namespace {

// Builds a notice with only its id, a title made from the id (so a round trip can be checked
// against it), a publish date and a read flag; every other field keeps what a default
// RemoteMessage holds.
RemoteMessagePtr notice(const QString& id, const QDateTime& published, bool read)
{
    auto m = std::make_shared<RemoteMessage>();
    m->setMID(id);
    m->setTitle(QStringLiteral("滤网提醒 ") + id);
    m->setPublishDate(published);
    m->setHasBeenRead(read);
    return m;
}

// Writes the archives under the manager's key as a previous launch would have left them, bypassing
// the manager, so its next load sees them. A repeated id would overwrite the earlier entry, since
// QVariantMap::insert replaces.
void storeDirectly(const QList<RemoteMessagePtr>& notices)
{
    QVariantMap stored;
    for (const auto& m : notices)
        stored.insert(m->MID(), KeyedArchiver::archivedDataWithRootObject(m));
    UserDefaults::standard().setObject(stored, QString::fromLatin1(RemoteMessageMgr::LocalSavedMessageDicKey));
}

// Sorted, because QHash key order is arbitrary and the tests compare against fixed lists.
QStringList ids(const QHash<QString, RemoteMessagePtr>& notices)
{
    QStringList list = notices.keys();
    list.sort();
    return list;
}

// Hands the client a reply to the request of that tag, as the service would answer it.
void answer(RemotePushNoticeCommunicatMgr& client, int64_t tag, const QByteArray& body)
{
    // The request's URL is never fetched here. The tag tells the client which of its requests the
    // reply answers. The body is filled in directly and the finish callback called, so the reply
    // arrives without any transport.
    const auto connection = platform::URLConnection::connectionWithRequest(
        platform::URLRequest(QUrl(QStringLiteral("https://127.0.0.1:9/user"))), nullptr, false);
    connection->setTag(tag);
    connection->receiveData() = body;
    client.connectionDidFinishLoading(*connection);
}

// A notice list of the service naming these ids.
QByteArray noticeList(const QList<int>& listed)
{
    // For {11, 12} this gives {"code": 200, "data": [{"id": 11, "title": "通知", "mark": 0},{"id":
    // 12, ...}]}. The comma is only added from the second entry on, and an empty list yields
    // "data": [].
    QByteArray body = R"({"code": 200, "data": [)";
    for (int i = 0; i < listed.size(); ++i)
        body += (i ? "," : "") + QByteArray(R"({"id": )") + QByteArray::number(listed[i]) + R"(, "title": "通知", "mark": 0})";
    return body + "]}";
}

} // namespace

TEST(RemoteMessageMgr, ExpiredNoticesAreDroppedAtLoadAndUnreadOnesReportedOnceSignedIn)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    const QDateTime now = platform::Clock::now();
    // 604800 s is seven days. Notice 3 sits exactly on that boundary and is expected to survive,
    // so only notices strictly older than seven days expire.
    storeDirectly({
        notice(QStringLiteral("1"), now.addDays(-8), false),   // expired, unread: reported
        notice(QStringLiteral("2"), now.addDays(-8), true),    // expired, read: dropped quietly
        notice(QStringLiteral("3"), now.addSecs(-604800), false), // exactly seven days: kept
        notice(QStringLiteral("4"), QDateTime(), false),        // no date: never expires
        notice(QStringLiteral("5"), now.addSecs(-60), true),
    });
    // The shared manager is first reached here, after the defaults were written, so this load is
    // the one that applies the expiry.
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    EXPECT_EQ(ids(store->savedMessages()), (QStringList{"3", "4", "5"}));
    // The two unread survivors are notices 3 and 4. Notice 5 is read and the expired ones are
    // gone.
    EXPECT_EQ(store->numberOfMessagesNotRead(), 2u);
    // The read mark waits for the sign-in: it is never sent without an account and token.
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    // The one waiting request is the read report for expired unread notice 1. Expired notice 2 was
    // already read, so it adds none.
    EXPECT_EQ(client->pendingRequestCount(), 1);
    // No connection is opened while there is no signed-in account.
    EXPECT_EQ(platform::URLConnection::activeCount(), 0);
    // Loading writes nothing back.
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(QString::fromLatin1(RemoteMessageMgr::LocalSavedMessageDicKey)).size(), 5);

    // The round trip keeps every field.
    const auto back = store->readOneRemoteMessageWithID(QStringLiteral("3"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Title(), QStringLiteral("滤网提醒 3"));
    EXPECT_EQ(back->PublishDate(), now.addSecs(-604800));
    // An empty id finds nothing rather than matching a stored entry.
    EXPECT_FALSE(store->readOneRemoteMessageWithID(QString()));
}

TEST(RemoteMessageMgr, ReadMarksAreStickyAndDeletingAnUnreadNoticeReportsItRead)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    EXPECT_TRUE(store->savedMessages().isEmpty());
    EXPECT_EQ(store->numberOfMessagesNotRead(), 0u);
    const QDateTime now = platform::Clock::now();

    // Saving an unread copy over a read one keeps the stored notice read.
    store->saveOneRemoteMessageToLocal(notice(QStringLiteral("17"), now, true));
    store->saveOneRemoteMessageToLocal(notice(QStringLiteral("17"), now, false));
    EXPECT_TRUE(store->readOneRemoteMessageWithID(QStringLiteral("17"))->hasBeenRead()) << "read stays read";
    store->saveOneRemoteMessageToLocal(notice(QStringLiteral("18"), now, false));
    auto again = notice(QStringLiteral("18"), now, true);
    again->setTitle(QStringLiteral("新标题"));
    // A read copy replaces both the mark and the other fields, as the new title shows.
    store->saveOneRemoteMessageToLocal(again);
    EXPECT_TRUE(store->readOneRemoteMessageWithID(QStringLiteral("18"))->hasBeenRead());
    EXPECT_EQ(store->readOneRemoteMessageWithID(QStringLiteral("18"))->Title(), QStringLiteral("新标题"));
    // A notice without an id and a null pointer are both ignored, so only 17 and 18 remain.
    store->saveOneRemoteMessageToLocal(notice(QString(), now, false));
    store->saveOneRemoteMessageToLocal(nullptr);
    EXPECT_EQ(store->savedMessages().size(), 2);

    // Marking: only a stored notice, and only with the flag does the service hear of it.
    store->saveOneRemoteMessageToLocal(notice(QStringLiteral("19"), now, false));
    store->saveOneRemoteMessageToLocal(notice(QStringLiteral("20"), now, false));
    EXPECT_EQ(store->numberOfMessagesNotRead(), 2u);
    // Id 99 was never stored, so nothing is marked and no request is queued.
    store->markReadflagForNotice(notice(QStringLiteral("99"), now, false), true);
    EXPECT_EQ(client->pendingRequestCount(), 0);
    store->markReadflagForNotice(notice(QStringLiteral("19"), now, false), false);
    EXPECT_EQ(client->pendingRequestCount(), 0);
    // The unread count falls from 2 to 0, so notice 19 was marked read locally as well. The flag
    // only decides whether a request to the service is queued.
    store->markReadflagForNotice(notice(QStringLiteral("20"), now, false), true);
    EXPECT_EQ(client->pendingRequestCount(), 1);
    EXPECT_EQ(store->numberOfMessagesNotRead(), 0u);

    // Deleting: an unread notice is reported read first; a read one is not.
    store->saveOneRemoteMessageToLocal(notice(QStringLiteral("21"), now, false));
    // Deleting the unread notice 21 queues a read report first, raising the count from 1 to 2.
    store->deleteOneRemoteMessageFromLocal(store->readOneRemoteMessageWithID(QStringLiteral("21")));
    EXPECT_EQ(client->pendingRequestCount(), 2);
    // Notice 17 was already read, so deleting it queues nothing.
    store->deleteOneRemoteMessageFromLocal(store->readOneRemoteMessageWithID(QStringLiteral("17")));
    EXPECT_EQ(client->pendingRequestCount(), 2);
    EXPECT_EQ(ids(store->savedMessages()), (QStringList{"18", "19", "20"}));
    // Every change is written at once.
    const QVariantMap stored =
        UserDefaults::standard().dictionaryForKey(QString::fromLatin1(RemoteMessageMgr::LocalSavedMessageDicKey));
    // QVariantMap keeps its keys sorted, so this compares in a fixed order.
    EXPECT_EQ(QStringList(stored.keys()), (QStringList{"18", "19", "20"}));
    const QByteArray archive = stored.value(QStringLiteral("18")).toByteArray();
    // The raw archive bytes are searched for each field key and the class name, checking that
    // every field is written.
    for (const char* key : {"RMSG_messageID", "RMSG_title", "RMSG_subtitle", "RMSG_message", "RMSG_publishDate",
                            "RMSG_messageType", "RMSG_contentData", "RMSG_hasBeenRead", "RemoteMessage"})
        EXPECT_TRUE(archive.contains(key)) << key;
}

TEST(RemoteMessageMgr, ADeletedNoticeStaysDeletedUntilTheServiceNoLongerListsIt)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    // Feeds the client a notice-list reply naming these ids and returns the sorted ids the store
    // then holds.
    const auto download = [&](const QList<int>& listed) {
        answer(*client, RemotePushNoticeCommunicatMgr::TagNotices, noticeList(listed));
        return ids(store->savedMessages());
    };
    // The deleted ids as kept in the user defaults, where a later launch reads them.
    const auto deleted = [] {
        return UserDefaults::standard().stringArrayForKey(QString::fromLatin1(RemoteMessageMgr::DeletedMessageIDsKey));
    };
    ASSERT_EQ(download({11, 12, 13}), (QStringList{"11", "12", "13"}));

    store->deleteOneRemoteMessageFromLocal(store->readOneRemoteMessageWithID(QStringLiteral("11")));
    store->deleteOneRemoteMessageFromLocal(store->readOneRemoteMessageWithID(QStringLiteral("12")));
    EXPECT_EQ(deleted(), (QStringList{"11", "12"}));
    // The same list again, and a new notice beside it.
    EXPECT_EQ(download({11, 12, 13}), (QStringList{"13"}));
    EXPECT_EQ(download({11, 12, 13, 14}), (QStringList{"13", "14"}));
    // Nor does a push of a deleted notice bring it back; a new one is stored.
    EXPECT_TRUE(client->decodeAPNServerNotification(QVariantMap{{"noticeID", 12}}));
    EXPECT_TRUE(client->decodeAPNServerNotification(QVariantMap{{"noticeID", 15}}));
    EXPECT_EQ(ids(store->savedMessages()), (QStringList{"13", "14", "15"}));

    // A list without "data" says nothing of what the service let go.
    answer(*client, RemotePushNoticeCommunicatMgr::TagNotices, R"({"code": 200})");
    EXPECT_EQ(deleted(), (QStringList{"11", "12"}));
    // The service let 11 go: it is forgotten, and would be a new notice were it listed again.
    EXPECT_EQ(download({12, 13, 14}), (QStringList{"13", "14", "15"}));
    EXPECT_EQ(deleted(), QStringList{"12"});
    // Now that 11 is no longer marked deleted, listing it again stores it as a new notice.
    EXPECT_EQ(download({11, 12}), (QStringList{"11", "13", "14", "15"}));

    // A store made afresh, as at the next launch, reads what was deleted from the defaults.
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    // A separate manager, not the shared one, reads both the deleted ids and the saved notices
    // from the defaults.
    const auto relaunched = std::make_shared<RemoteMessageMgr>();
    EXPECT_TRUE(relaunched->isDeletedMessageID(QStringLiteral("12")));
    EXPECT_FALSE(relaunched->isDeletedMessageID(QStringLiteral("11")));
    EXPECT_EQ(ids(relaunched->savedMessages()), (QStringList{"11", "13", "14", "15"}));
}

TEST(RemotePushNoticeCommunicatMgr, PushPayloadsBecomeStoredNotices)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    const QVariantMap alert{{QStringLiteral("title"), QStringLiteral("滤网提醒")},
                            {QStringLiteral("subtitle"), QStringLiteral("客厅")},
                            {QStringLiteral("body"), QStringLiteral("请更换滤网")}};
    const QVariantMap aps{{QStringLiteral("alert"), alert}};
    // Each case gives a payload and the expected id, message type and content. A null mid means
    // the decode must return nothing.
    struct Case {
        const char* name;
        QVariantMap payload;
        QString mid;
        int32_t type;
        QString content;
    } cases[] = {
        {"a device notice",
         {{"aps", aps}, {"noticeID", 42.0}, {"type", 0.0}, {"data", QVariantMap{{"deviceID", kPurifierA}}}},
         QStringLiteral("42"), 1, kPurifierA},
        {"a city notice",
         {{"aps", aps}, {"noticeID", qint64(43)}, {"type", 1}, {"data", QVariantMap{{"cityID", QStringLiteral("101010100")}}}},
         QStringLiteral("43"), 3, QStringLiteral("101010100")},
        {"another type names nothing",
         {{"aps", aps}, {"noticeID", 44}, {"type", 2}, {"data", QVariantMap{{"deviceID", kPurifierA}}}},
         QStringLiteral("44"), 0, QString()},
        {"an alert that is only a text", {{"aps", QVariantMap{{"alert", QStringLiteral("hi")}}}, {"noticeID", 45}},
         QStringLiteral("45"), 0, QString()},
        {"no notice id", {{"aps", aps}, {"type", 0}, {"data", QVariantMap{{"deviceID", kPurifierA}}}}, QString(), 0, QString()},
        {"a notice id that is text", {{"aps", aps}, {"noticeID", QStringLiteral("46")}}, QString(), 0, QString()},
        // Numbers past the 64-bit range are no ids and no types.
        {"a notice id beyond the integers", {{"aps", aps}, {"noticeID", 1e300}}, QString(), 0, QString()},
        {"a device id beyond the integers",
         {{"aps", aps}, {"noticeID", 47}, {"type", 0}, {"data", QVariantMap{{"deviceID", -1e300}}}},
         QStringLiteral("47"), 1, QString()},
        {"a type beyond the integers",
         {{"aps", aps}, {"noticeID", 48}, {"type", 1e300}, {"data", QVariantMap{{"deviceID", kPurifierA}}}},
         QStringLiteral("48"), 0, QString()},
    };
    // Case 1: service type 0 maps to message type 1 with the device id as content. Case 2: type 1
    // maps to 3 with the city id. Any other type gives 0 and no content.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is accepted as a double (42.0), a qint64 or an int, but not as text ("46") or as
        // a number beyond 64 bits.
        const RemoteMessagePtr m = client->decodeAPNServerNotification(c.payload);
        if (c.mid.isNull()) {
            EXPECT_FALSE(m);
            continue;
        }
        ASSERT_TRUE(m);
        EXPECT_EQ(m->MID(), c.mid);
        EXPECT_EQ(m->MsgType(), c.type);
        EXPECT_EQ(m->ContentData(), c.content);
        EXPECT_FALSE(m->hasBeenRead());
        // The virtual clock does not move during the loop, so every decoded notice carries the
        // same publish date.
        EXPECT_EQ(m->PublishDate(), platform::Clock::now());
        EXPECT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->readOneRemoteMessageWithID(c.mid), m);
        // Only an alert given as a map supplies title, subtitle and body. An alert that is plain
        // text leaves the title null.
        if (c.payload.value("aps").toMap().value("alert").typeId() == QMetaType::QVariantMap) {
            EXPECT_EQ(m->Title(), QStringLiteral("滤网提醒"));
            EXPECT_EQ(m->SubTitle(), QStringLiteral("客厅"));
            EXPECT_EQ(m->Message(), QStringLiteral("请更换滤网"));
        } else {
            EXPECT_TRUE(m->Title().isNull());
        }
    }
    EXPECT_FALSE(client->decodeAPNServerNotification(std::nullopt));
    // Six cases carry an id (42, 43, 44, 45, 47, 48), and each of them was stored.
    EXPECT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().size(), 6);
}

// This test has no fresh-process guard and uses a client of its own, so the shared client keeps
// its state.
TEST(RemotePushNoticeCommunicatMgr, ReplyNumbersBeyondTheIntegerRangeAreRefused)
{
    VirtualClock clock;
    const auto http = useOfflineServices();
    // A client of its own, answered directly: the shared one stays as the other tests of the
    // process expect it.
    const auto client = std::make_shared<RemotePushNoticeCommunicatMgr>();
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    // Empties the shared store so the ids checked below come only from this reply.
    store->setLocalSavedMessageDic(QHash<QString, RemoteMessagePtr>());
    const auto reply = [&client](int64_t tag, const QByteArray& body) { answer(*client, tag, body); };

    // A code that no integer holds is no code of the table.
    reply(RemotePushNoticeCommunicatMgr::TagSignUp, R"({"code": 1e300})");
    EXPECT_FALSE(client->isSignedUp());

    // 1e300, -1e300 and 1.5e19 exceed the int64 range (about 9.22e18) and are dropped. Text "A1"
    // is kept as it is, 17 becomes "17", and the int64 minimum is kept.
    reply(RemotePushNoticeCommunicatMgr::TagSubscribedDevices,
          R"({"code": 200, "data": [1e300, -1e300, 1.5e19, "A1", 17, -9223372036854775808]})");
    ASSERT_TRUE(client->serverSavedDeviceList());
    EXPECT_EQ(*client->serverSavedDeviceList(), (QStringList{"A1", "17", "-9223372036854775808"}));

    // Entry 1e300 has no usable id and is dropped. Entry 18 keeps its place, with the oversized
    // mark read as read and the oversized type and forward id emptied. Entry 19's type 4294967299
    // (2^32 + 3) does not fit the 32-bit type, so it becomes 0.
    reply(RemotePushNoticeCommunicatMgr::TagNotices, R"({"code": 200, "data": [
        {"id": 1e300, "title": "too large"},
        {"id": 18, "title": "kept", "mark": 1e300, "type": 1e300, "forwardID": 1e300},
        {"id": 19, "title": "kept too", "mark": 0, "type": 4294967299, "forwardID": "101010100"}]})");
    const auto notices = store->savedMessages();
    EXPECT_EQ(ids(notices), (QStringList{"18", "19"}));
    if (const RemoteMessagePtr kept = notices.value(QStringLiteral("18"))) {
        EXPECT_TRUE(kept->hasBeenRead()) << "a mark is read as any number other than 0";
        EXPECT_EQ(kept->MsgType(), 0);
        EXPECT_TRUE(kept->ContentData().isNull());
    }
    if (const RemoteMessagePtr kept = notices.value(QStringLiteral("19"))) {
        EXPECT_FALSE(kept->hasBeenRead());
        EXPECT_EQ(kept->MsgType(), 0) << "a type the record cannot hold";
        EXPECT_EQ(kept->ContentData(), QStringLiteral("101010100"));
    }
    // The subscription sync that the list started ends here, its requests kept for a sign-in.
    clock.advanceUntilIdle(60);
    // Clears the shared store again so later tests in the same process start empty.
    store->setLocalSavedMessageDic(QHash<QString, RemoteMessagePtr>());
}

TEST(RemotePushNoticeCommunicatMgr, RequestsThatNeedASessionWaitForTheSignIn)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    const auto http = useOfflineServices();
    const auto push = qbtest::FakePushService::install();
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    // The name contains "&id=x", which a request that builds its parameters carelessly could split
    // into an extra field.
    auto device = identity(kPurifierA, kPurifierSNA, QStringLiteral("客厅&id=x"));
    client->bindDeviceOnServer(device);
    // An identical request already waiting is not queued a second time. The same holds for the
    // repeated notice-list download.
    client->bindDeviceOnServer(device); // the same request waits once
    client->unbindDeviceOnServerWithDeviceIDString(kPurifierB);
    client->bindCityOnServer(city(110000, QStringLiteral("101010100")));
    client->downloadNoticeList();
    client->downloadNoticeList();
    client->markReadflagForNotice(notice(QStringLiteral("7"), QDateTime(), false));
    // Nothing to send for missing values.
    client->bindDeviceOnServer(nullptr);
    client->bindDeviceOnServer(std::make_shared<VXDevID>());
    client->unbindDeviceOnServerWithDeviceIDString(QString());
    client->markReadflagForNotice(notice(QString(), QDateTime(), false));
    // The five are: bind A, unbind B, bind the city, download the list, and mark notice 7. The
    // null and empty inputs add none.
    EXPECT_EQ(client->pendingRequestCount(), 5);
    EXPECT_EQ(platform::URLConnection::activeCount(), 0) << "nothing goes out before the sign-in";
    EXPECT_FALSE(client->isConnected());

    // Push token: without the push service's device id the phone asks for remote
    // notifications (badge, sound, alert) and tries again every 10 s; nothing is sent.
    client->uploadPushToken();
    // One registration is recorded at once, with the value the fake push service saw.
    EXPECT_EQ(push->registrations, QList<uint32_t>{7});
    // The retry comes at exactly 10 s: none at 9.9 s, one more at 10.0 s.
    clock.advance(9.9);
    EXPECT_EQ(push->registrations.size(), 1);
    clock.advance(0.1);
    EXPECT_EQ(push->registrations.size(), 2);
    EXPECT_EQ(platform::URLConnection::activeCount(), 0);

    // Device ids match regardless of case, and an empty id matches nothing.
    EXPECT_TRUE(RemotePushNoticeCommunicatMgr::isDeviceIDStringInDeviceArray(kPurifierA.toUpper(), {device}));
    EXPECT_FALSE(RemotePushNoticeCommunicatMgr::isDeviceIDStringInDeviceArray(QString(), {device}));
    // City notice ids also match regardless of case ("ABC" against "abc"). A null city never
    // matches.
    EXPECT_TRUE(RemotePushNoticeCommunicatMgr::isCityInCityIDStringArray(city(1, QStringLiteral("ABC")), {QStringLiteral("abc")}));
    EXPECT_FALSE(RemotePushNoticeCommunicatMgr::isCityInCityIDStringArray(nullptr, {QStringLiteral("abc")}));
}
