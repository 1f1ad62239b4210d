// The notice client against the notice service of the API stand-in (qb-apistub), with its
// timers on the virtual clock and the network in real time: the sign-in chain and the
// subscription sync, the wishes that wait for the sign-in, and notices across a restart with
// the seven-day expiry.

#include "tests/registry/RegistryTestSupport.h"

#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "core/AppParameter.h"
#include "core/QNDateHelper.h"
#include "core/XMPPUDIDStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ApplicationBadge.h"

#include "tests/support/ApiStubFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace registrytest;
using platform::KeyedArchiver;
using platform::UserDefaults;
using platform::VirtualClock;
using qbtest::ApiStubFixture;
using qbtest::LoggedRequest;

namespace {

const QString kAccount = QStringLiteral("client_iosvqb_0c6f8a1e-2b47-4d09-9e35-7a1b2c3d4e5f");
const QString kPushDevice = QStringLiteral("5f0e9c7a3b2d4e61a8f7c6b5d4e3f201");
const QString kServerA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaa01");
const QString kServerB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBB02");
const QString kFollowedB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbb02");
const QString kFollowedC = QStringLiteral("cccccccccccccccccccccc03");
const QString kCityX = QStringLiteral("101010100");
const QString kCityY = QStringLiteral("101020100");
const QDateTime kStart(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);

// Waits (real time) until nothing but the `held` requests the stand-in never answers is in
// flight, and every reply has been handled.
void settleNetwork(int held = 0)
{
    qbtest::waitUntil([held] { return platform::URLConnection::activeCount() <= held; }, 15000);
    qbtest::settle();
}

// The user/* requests in the order the service saw them, as "operation" names.
QStringList userRequests(const ApiStubFixture& stub)
{
    QStringList list;
    for (const LoggedRequest& r : stub.requests())
        if (r.path.startsWith(QLatin1String("user/")))
            list << r.path.mid(5);
    return list;
}

// Moves the clock to just before `seconds` from now and checks that nothing new went out, then
// to the moment itself, and returns what went out then.
QStringList sentAt(VirtualClock& clock, const ApiStubFixture& stub, double seconds, int held = 0)
{
    const QStringList before = userRequests(stub);
    clock.advance(seconds - 0.05);
    settleNetwork(held);
    EXPECT_EQ(userRequests(stub), before) << "early, " << seconds << " s";
    clock.advance(0.05);
    settleNetwork(held);
    return userRequests(stub).mid(before.size());
}

// Signs the client in (the account is new: sign-in, sign-up, sign-in 2 s later), with `held`
// requests the stand-in never answers under way.
void signIn(VirtualClock& clock, const ApiStubFixture& stub, int held = 0)
{
    XMPPUDIDStore::SaveUDIDForXMPP(kAccount);
    AppParameter::sharedAppParameter()->setAliyunPushToken(kPushDevice);
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    client->autoLoginRemoteAlertServer();
    settleNetwork();
    ASSERT_EQ(userRequests(stub), (QStringList{"sign_in", "sign_up"}));
    clock.advance(2.0);
    // Signed in, the requests that waited for it are under way.
    ASSERT_TRUE(qbtest::waitUntil([&] { return client->isConnected(); }, 15000));
    settleNetwork(held);
}

// The subscription requests for the device in the order the service saw them.
QStringList requestsForDevice(const ApiStubFixture& stub, const QString& deviceID)
{
    QStringList list;
    for (const LoggedRequest& r : stub.requests())
        if ((r.path == QLatin1String("user/subscribe_device") || r.path == QLatin1String("user/un_subscribe_device"))
            && r.param("deviceID").compare(deviceID, Qt::CaseInsensitive) == 0)
            list << r.path.mid(5);
    return list;
}

struct NoticeListener : RemotePushNoticeCommunicatMgrDelegate {
    void downloadNewNoticeFinished(const QHash<QString, RemoteMessagePtr>& notices) override { lists << notices.size(); }
    QList<qsizetype> lists;
};

QJsonObject noticeJson(int id, const QDateTime& created, int mark, int type, const QString& forward)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), QStringLiteral("通知 %1").arg(id)},
        {QStringLiteral("notice"), QStringLiteral("内容 %1").arg(id)},
        {QStringLiteral("mark"), mark},
        {QStringLiteral("creationDate"), QNDateHelper::stringFromDate(created, QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("type"), type},
        {QStringLiteral("forwardID"), forward},
    };
}

} // namespace

TEST(NoticeServiceIntegration, TheSignInChainAndTheSubscriptionSyncKeepTheirTimes)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock(kStart);
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    // The service lists devices A and B and city X; the phone follows purifier b (B in other
    // letter case), ventilation unit C and city Y.
    stub.setReply(QStringLiteral("user/get_subscribed_device"), {}, 200,
                  QJsonObject{{"code", 200}, {"data", QJsonArray{kServerA, kServerB}}});
    stub.setReply(QStringLiteral("user/get_subscribed_city"), {}, 200, QJsonObject{{"code", 200}, {"data", QJsonArray{kCityX}}});
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(QVariantList{KeyedArchiver::archivedDataWithRootObject(identity(kFollowedB, kPurifierSNB))},
                       QString::fromLatin1(AppUser::UserDeviceDefault));
    defaults.setObject(QVariantList{KeyedArchiver::archivedDataWithRootObject(identity(kFollowedC, kUnitSN, QStringLiteral("客厅&id=x#1")))},
                       QString::fromLatin1(AppUser::UserVentilationDefault));
    defaults.setObject(QVariantList{KeyedArchiver::archivedDataWithRootObject(city(310000, kCityY, QStringLiteral("上海")))},
                       QString::fromLatin1(AppUser::UserCityDefault));
    AppParameter::sharedAppParameter()->setAliyunPushToken(kPushDevice);
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    const auto listener = std::make_shared<NoticeListener>();
    subscribe(client, listener);
    stub.addNotice(kAccount, noticeJson(5, kStart.addSecs(-3600), 0, 1, kFollowedB));

    // No XMPP account yet: the sign-in is tried again every 10 s, asking nothing meanwhile.
    client->autoLoginRemoteAlertServer();
    settleNetwork();
    EXPECT_TRUE(userRequests(stub).isEmpty());
    clock.advance(9.9);
    settleNetwork();
    EXPECT_TRUE(userRequests(stub).isEmpty());
    XMPPUDIDStore::SaveUDIDForXMPP(kAccount);
    // The first sign-in finds no account (122): the sign-up goes out at once.
    EXPECT_EQ(sentAt(clock, stub, 0.1), (QStringList{"sign_in", "sign_up"}));
    EXPECT_TRUE(client->isSignedUp());
    EXPECT_FALSE(client->isConnected());
    // 2 s after the sign-up: the sign-in, now with a session.
    EXPECT_EQ(sentAt(clock, stub, 2.0), QStringList{"sign_in"});
    EXPECT_TRUE(client->isConnected());
    EXPECT_FALSE(client->PushCommuServerToken().isEmpty());
    // 2 s later: the push token and the notice list; 1 s after the token, the device list.
    EXPECT_EQ(sentAt(clock, stub, 2.0), (QStringList{"push_token", "get_notice"}));
    EXPECT_EQ(sentAt(clock, stub, 1.0), QStringList{"get_subscribed_device"});
    // The notice list was stored and announced.
    EXPECT_EQ(listener->lists, QList<qsizetype>{1});
    EXPECT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->numberOfMessagesNotRead(), 1u);
    EXPECT_EQ(platform::ApplicationBadge::applicationIconBadgeNumber(), 1);
    // 0.2 s later the city list, and the device sync starts (its first request 1 s later).
    EXPECT_EQ(sentAt(clock, stub, 0.2), QStringList{"get_subscribed_city"});
    // Unsubscriptions first, one request every 3 s; B matches b ignoring case.
    EXPECT_EQ(sentAt(clock, stub, 1.0), QStringList{"un_subscribe_device"});
    // The city sync started 0.5 s after the city list.
    EXPECT_EQ(sentAt(clock, stub, 0.5), QStringList{"un_subscribe_city"});
    EXPECT_EQ(sentAt(clock, stub, 2.5), QStringList{"subscribe_device"});
    EXPECT_EQ(sentAt(clock, stub, 0.5), QStringList{"subscribe_city"});
    clock.advance(10.0);
    settleNetwork();
    EXPECT_EQ(userRequests(stub).size(), 11) << userRequests(stub).join(' ').toStdString();

    // What went out, parameter by parameter.
    const auto one = [&](const QString& path) { return stub.requests(path).value(0); };
    const LoggedRequest signIn = stub.requests(QStringLiteral("user/sign_in")).value(1);
    EXPECT_EQ(signIn.method, QStringLiteral("POST"));
    EXPECT_EQ(signIn.param("id"), kAccount);
    EXPECT_FALSE(signIn.hasParam("token"));
    EXPECT_EQ(signIn.body, QString());
    const LoggedRequest token = one(QStringLiteral("user/push_token"));
    EXPECT_EQ(token.param("token"), client->PushCommuServerToken());
    EXPECT_EQ(token.param("mobileType"), QStringLiteral("0"));
    EXPECT_EQ(token.param("pushToken"), kPushDevice);
    EXPECT_EQ(token.param("timestamp"), QString::number(kStart.toMSecsSinceEpoch() + 14000));
    EXPECT_EQ(one(QStringLiteral("user/un_subscribe_device")).param("deviceID"), kServerA);
    const LoggedRequest subscribe = one(QStringLiteral("user/subscribe_device"));
    EXPECT_EQ(subscribe.param("deviceID"), kFollowedC);
    // The user's own text arrives as that very text and adds no parameter.
    EXPECT_EQ(subscribe.param("friendlyName"), QStringLiteral("客厅&id=x#1"));
    EXPECT_EQ(subscribe.param("id"), kAccount);
    EXPECT_EQ(subscribe.params.size(), 5);
    EXPECT_EQ(one(QStringLiteral("user/un_subscribe_city")).param("cityID"), kCityX);
    EXPECT_EQ(one(QStringLiteral("user/subscribe_city")).param("cityID"), kCityY);
    for (const LoggedRequest& r : stub.requests()) {
        if (!r.path.startsWith(QLatin1String("user/")) || r.path.endsWith(QLatin1String("sign_up")) || r.path.endsWith(QLatin1String("sign_in")))
            continue;
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_EQ(r.param("id"), kAccount);
        EXPECT_EQ(r.param("token"), client->PushCommuServerToken());
    }
}

// Follow, drop and follow again before the notice service has signed in: for each device and
// city only the last wish waits, and what waits reaches the service one request after the
// other, in the order the wishes were made; the service ends with the user's own lists.
TEST(NoticeServiceIntegration, OnlyTheLastWishForEachDeviceOrCityWaitsAndTheWaitingGoOutInOrder)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock(kStart);
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    const auto user = AppUser::sharedAppUser();
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    const auto cityX = city(110000, kCityX);

    user->addAttentionCleanerID(identity(kPurifierA, kPurifierSNA));
    user->removeAttentionCleanerID(kPurifierA, kPurifierSNA);
    user->addAttentionCleanerID(identity(kPurifierA, kPurifierSNA)); // A is followed
    user->addAttentionCityID(cityX);
    user->addAttentionCleanerID(identity(kPurifierB, kPurifierSNB));
    user->removeAttentionCleanerID(kPurifierB.toUpper(), kPurifierSNB); // B is not
    user->removeAttentionCityID(cityX);
    user->addAttentionCityID(cityX); // X is followed
    EXPECT_EQ(client->pendingRequestCount(), 3);
    settleNetwork();
    EXPECT_TRUE(userRequests(stub).isEmpty());

    XMPPUDIDStore::SaveUDIDForXMPP(kAccount);
    AppParameter::sharedAppParameter()->setAliyunPushToken(kPushDevice);
    client->autoLoginRemoteAlertServer();
    settleNetwork();
    EXPECT_EQ(userRequests(stub), (QStringList{"sign_in", "sign_up"}));
    const int signedUp = userRequests(stub).size();
    // The sign-in 2 s after the sign-up lets the waiting requests go.
    EXPECT_EQ(sentAt(clock, stub, 2.0), (QStringList{"sign_in", "subscribe_device", "un_subscribe_device", "subscribe_city"}));
    EXPECT_EQ(client->pendingRequestCount(), 0);
    QList<LoggedRequest> waited;
    for (const LoggedRequest& r : stub.requests())
        if (r.path.startsWith(QLatin1String("user/")))
            waited << r;
    waited = waited.mid(signedUp + 1);
    ASSERT_EQ(waited.size(), 3);
    EXPECT_EQ(waited[0].param("deviceID"), kPurifierA);
    EXPECT_EQ(waited[1].param("deviceID"), kPurifierB);
    EXPECT_EQ(waited[2].param("cityID"), kCityX);
    for (const LoggedRequest& r : waited)
        EXPECT_EQ(r.param("token"), client->PushCommuServerToken()) << r.path.toStdString();

    // The service's lists, as the sign-in chain downloads them, are the user's; the syncs find
    // nothing to change.
    EXPECT_EQ(sentAt(clock, stub, 2.0), (QStringList{"push_token", "get_notice"}));
    EXPECT_EQ(sentAt(clock, stub, 1.0), QStringList{"get_subscribed_device"});
    EXPECT_EQ(client->serverSavedDeviceList(), QStringList{kPurifierA});
    EXPECT_EQ(sentAt(clock, stub, 0.2), QStringList{"get_subscribed_city"});
    EXPECT_EQ(client->serverSavedCityList(), QStringList{kCityX});
    const int synced = userRequests(stub).size();
    clock.advance(10.0);
    settleNetwork();
    EXPECT_EQ(userRequests(stub).mid(synced), QStringList()) << "nothing to subscribe or unsubscribe";
}

// The user follows or drops device A just after the service's device list has arrived, when
// the sync planned from that list (and the user's list of that moment) is still to come; with
// the subscription queue idle, or busy with a subscription the service is slow to answer.
namespace {

struct LateChange {
    const char* name;
    bool serviceListsA;   // in the service's device list
    bool followedAtFirst; // in the user's list when the sync is planned
    bool queueBusy;
};

void PrintTo(const LateChange& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class NoticeSubscriptionSyncIntegration : public ::testing::TestWithParam<LateChange> {};

TEST_P(NoticeSubscriptionSyncIntegration, TheServiceEndsWithTheUsersLastWishForTheDevice)
{
    if (qbtest::ranInFreshProcess())
        return;
    const LateChange c = GetParam();
    VirtualClock clock(kStart);
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    stub.setReply(QStringLiteral("user/get_subscribed_device"), {}, 200,
                  QJsonObject{{"code", 200}, {"data", c.serviceListsA ? QJsonArray{kPurifierA} : QJsonArray{}}});
    if (c.followedAtFirst)
        UserDefaults::standard().setObject(QVariantList{KeyedArchiver::archivedDataWithRootObject(identity(kPurifierA, kPurifierSNA))},
                                           QString::fromLatin1(AppUser::UserDeviceDefault));
    const auto user = AppUser::sharedAppUser();
    signIn(clock, stub);
    EXPECT_EQ(sentAt(clock, stub, 2.0), (QStringList{"push_token", "get_notice"}));
    EXPECT_EQ(sentAt(clock, stub, 1.0), QStringList{"get_subscribed_device"});
    // The device sync is planned now; its first step is due 1 s later.
    EXPECT_EQ(sentAt(clock, stub, 0.2), QStringList{"get_subscribed_city"});
    const int held = c.queueBusy ? 1 : 0;
    if (c.queueBusy) {
        stub.holdReplies(QStringLiteral("user/subscribe_city"));
        user->addAttentionCityID(city(110000, kCityX));
        ASSERT_TRUE(stub.waitForRequests(QStringLiteral("user/subscribe_city"), 1));
        settleNetwork(held);
    }

    if (c.followedAtFirst)
        user->removeAttentionCleanerID(kPurifierA, kPurifierSNA);
    else
        user->addAttentionCleanerID(identity(kPurifierA, kPurifierSNA));
    settleNetwork(held);
    const bool followed = !c.followedAtFirst;
    EXPECT_EQ(requestsForDevice(stub, kPurifierA).size(), c.queueBusy ? 0 : 1) << "the user's wish goes at once when nothing waits";

    // The step planned for A comes due; then the slow subscription gives up (15 s) and the
    // queue goes on.
    clock.advance(1.0);
    settleNetwork(held);
    stub.clearReplies();
    clock.advance(15.0);
    settleNetwork();
    clock.advance(10.0);
    settleNetwork();
    const QStringList forA = requestsForDevice(stub, kPurifierA);
    ASSERT_FALSE(forA.isEmpty());
    EXPECT_EQ(forA.constLast(), followed ? QStringLiteral("subscribe_device") : QStringLiteral("un_subscribe_device"))
        << forA.join(' ').toStdString();
    EXPECT_EQ(RemotePushNoticeCommunicatMgr::isDeviceIDStringInDeviceArray(kPurifierA, user->attentionCleaners()), followed);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeSubscriptionSyncIntegration,
                         ::testing::Values(LateChange{"FollowWithTheQueueIdle", true, false, false},
                                           LateChange{"FollowWithTheQueueBusy", true, false, true},
                                           LateChange{"DropWithTheQueueIdle", false, true, false},
                                           LateChange{"DropWithTheQueueBusy", false, true, true}),
                         [](const ::testing::TestParamInfo<LateChange>& info) { return std::string(info.param.name); });

// A subscription the service is slow to answer holds up only the subscriptions behind it:
// the notice list of the sign-in chain goes at its time and arrives while it still hangs.
TEST(NoticeServiceIntegration, TheNoticeListDoesNotWaitForASlowSubscription)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock(kStart);
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    stub.holdReplies(QStringLiteral("user/subscribe_device"));
    stub.addNotice(kAccount, noticeJson(5, kStart.addSecs(-3600), 0, 1, kPurifierA));
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    const auto listener = std::make_shared<NoticeListener>();
    subscribe(client, listener);
    AppUser::sharedAppUser()->addAttentionCleanerID(identity(kPurifierA, kPurifierSNA));

    // The followed device's subscription waited for the sign-in and now hangs.
    signIn(clock, stub, 1);
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("user/subscribe_device"), 1));
    EXPECT_EQ(userRequests(stub).constLast(), QStringLiteral("subscribe_device"));
    EXPECT_EQ(sentAt(clock, stub, 2.0, 1), (QStringList{"push_token", "get_notice"}));
    EXPECT_EQ(listener->lists, QList<qsizetype>{1});
    EXPECT_EQ(platform::URLConnection::activeCount(), 1) << "the subscription is still under way";

    // So does the list the main screen asks for every minute.
    client->downloadNoticeList();
    settleNetwork(1);
    EXPECT_EQ(userRequests(stub).constLast(), QStringLiteral("get_notice"));
    EXPECT_EQ(listener->lists, (QList<qsizetype>{1, 1}));
}

// One launch of the application for the restart test, run as a child process; its clock
// starts at QB_CLOCK_START.
TEST(NoticeLaunch, DISABLED_SignInAndDownload)
{
    VirtualClock clock(QDateTime::fromString(qEnvironmentVariable("QB_CLOCK_START"), Qt::ISODate));
    platform::Settings::reload();
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    QStringList loaded;
    for (const auto& m : store->savedMessages())
        loaded << m->MID() + (m->hasBeenRead() ? QStringLiteral(":read") : QStringLiteral(":unread"));
    loaded.sort();
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    printf("LOADED %s\nPENDING %d\n", qPrintable(loaded.join(QLatin1Char(' '))), client->pendingRequestCount());

    XMPPUDIDStore::SaveUDIDForXMPP(kAccount);
    AppParameter::sharedAppParameter()->setAliyunPushToken(kPushDevice);
    client->autoLoginRemoteAlertServer();
    for (int step = 0; step < 100 && !(client->isConnected() && store->savedMessages().size() >= 3); ++step) {
        settleNetwork();
        clock.advance(0.5);
    }
    settleNetwork();
    QStringList stored;
    for (const auto& m : store->savedMessages())
        stored << QStringLiteral("%1:%2:%3:%4").arg(m->MID(), m->hasBeenRead() ? QStringLiteral("read") : QStringLiteral("unread"))
                      .arg(m->MsgType()).arg(m->ContentData());
    stored.sort();
    printf("STORED %s\n", qPrintable(stored.join(QLatin1Char(' '))));
    fflush(stdout);
}

TEST(NoticeServiceIntegration, NoticesSurviveARestartAndExpireAfterSevenDaysWithOneReadMarkAfterSignIn)
{
    if (qbtest::ranInFreshProcess())
        return;
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    stub.addNotice(kAccount, noticeJson(17, kStart.addDays(-6), 0, 1, kPurifierA));
    stub.addNotice(kAccount, noticeJson(18, kStart.addDays(-1), 1, 3, kCityX));
    stub.addNotice(kAccount, noticeJson(19, kStart.addDays(-6), 1, 4, kCityY));

    // First launch: signs up, signs in and stores the three notices as the service lists them.
    const ChildResult first = runChild(QStringLiteral("NoticeLaunch.DISABLED_SignInAndDownload"),
                                       {QStringLiteral("QB_CLOCK_START=") + kStart.toString(Qt::ISODate)});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_EQ(first.lines("LOADED "), QStringList{QStringLiteral("LOADED ")});
    EXPECT_EQ(first.lines("STORED "),
              QStringList{QStringLiteral("STORED 17:unread:1:%1 18:read:3:%2 19:read:4:%3").arg(kPurifierA, kCityX, kCityY)})
        << first.output.toStdString();
    EXPECT_TRUE(stub.requests(QStringLiteral("user/mark_notice_read")).isEmpty());
    const int firstLaunchRequests = stub.requests().size();

    // Two days later: 17 and 19 are more than seven days old. 18 survived the restart, read;
    // the unread 17 is reported read once, and only after the sign-in.
    const ChildResult second = runChild(QStringLiteral("NoticeLaunch.DISABLED_SignInAndDownload"),
                                        {QStringLiteral("QB_CLOCK_START=") + kStart.addDays(2).toString(Qt::ISODate)});
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(second.lines("LOADED "), QStringList{QStringLiteral("LOADED 18:read")}) << second.output.toStdString();
    EXPECT_EQ(second.lines("PENDING "), QStringList{QStringLiteral("PENDING 1")});
    const QList<LoggedRequest> secondLaunch = stub.requests().mid(firstLaunchRequests);
    int signIn = -1;
    int marks = 0;
    for (int i = 0; i < secondLaunch.size(); ++i) {
        const LoggedRequest& r = secondLaunch[i];
        if (r.path == QLatin1String("user/sign_in") && signIn < 0)
            signIn = i;
        if (r.path == QLatin1String("user/mark_notice_read")) {
            ++marks;
            EXPECT_GT(i, signIn) << "sent after the sign-in";
            EXPECT_GE(signIn, 0);
            EXPECT_EQ(r.param("noticeID"), QStringLiteral("17"));
            EXPECT_FALSE(r.param("token").isEmpty());
        }
    }
    EXPECT_EQ(marks, 1);
    // The service now lists 17 as read.
    EXPECT_TRUE(second.lines("STORED ").value(0).contains(QStringLiteral("17:read")));
}
