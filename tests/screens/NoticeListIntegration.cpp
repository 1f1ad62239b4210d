// The notice list against the notice service of the API stand-in: the notices the service
// holds, newest first; a tap on an unread one sends exactly one read mark and the badge drops
// by one; a swipe delete of an unread one marks it read on the service first; a deleted notice
// stays deleted through the service's later lists and a restart, while new ones arrive.
#include "tests/screens/NoticeListTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ApiStubFixture.h"

#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "core/AppParameter.h"
#include "core/QNDateHelper.h"
#include "core/XMPPUDIDStore.h"

#include "platform/foundation/URLConnection.h"
#include "platform/services/ApplicationBadge.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

using namespace platform;
using namespace noticetest;
using qbtest::ApiStubFixture;
using qbtest::UiDriver;

namespace {

const QString kAccount = QStringLiteral("client_iosvqb_6d1f0b9e-5c3a-4e2f-9b8d-1a2b3c4d5e6f");

void settleNetwork()
{
    qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000);
    qbtest::settle();
}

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

const QString kPushDevice = QStringLiteral("5f0e9c7a3b2d4e61a8f7c6b5d4e3f201");

// The ids of the stored notices, in order.
QString storedIDs()
{
    QList<int> ids;
    for (const QString& id : RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().keys())
        ids << id.toInt();
    std::sort(ids.begin(), ids.end());
    QStringList texts;
    for (int id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(' '));
}

// Signs in on the service with the account stored, and waits for the notice list that
// follows the sign-in 2 s later.
void signInAndDownload(platform::VirtualClock& clock)
{
    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    client->autoLoginRemoteAlertServer();
    for (int i = 0; i < 40 && !client->isConnected(); ++i) {
        settleNetwork();
        clock.advance(0.5);
    }
    ASSERT_TRUE(client->isConnected());
    clock.advance(2.5);
    settleNetwork();
    clock.runUntilIdle();
}

// A pull on the list: one more notice list from the service, shown.
void pullToRefresh(Scene& s, const ApiStubFixture& stub)
{
    const int lists = int(stub.requests(QStringLiteral("user/get_notice")).size());
    s.screen->refreshHeader()->endRefreshing();
    s.screen->refreshHeader()->beginRefreshing(true);
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("user/get_notice"), lists + 1));
    settleNetwork();
    s.clock.runUntilIdle();
}

QStringList markedNotices(const ApiStubFixture& stub)
{
    QStringList ids;
    for (const auto& r : stub.requests(QStringLiteral("user/mark_notice_read")))
        ids << r.param(QStringLiteral("noticeID"));
    return ids;
}

} // namespace

TEST(NoticeListIntegration, TheServicesNoticesNewestFirstAndOneReadMarkPerUnreadNotice)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s(false);
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    Settings::write(QStringLiteral("xmpp/host"), QString());
    followPurifierAndCity();
    stub.addNotice(kAccount, noticeJson(11, kNow.addSecs(-3 * 3600), 0, 1, kPurifier));
    stub.addNotice(kAccount, noticeJson(12, kNow.addSecs(-10 * 60), 0, 3, kCityNoticeID));
    stub.addNotice(kAccount, noticeJson(13, kNow.addDays(-2), 1, 5, QString()));
    XMPPUDIDStore::SaveUDIDForXMPP(kAccount);
    AppParameter::sharedAppParameter()->setAliyunPushToken(kPushDevice);

    // Sign up and in on the service; its first notice list follows 2 s after the sign-in.
    signInAndDownload(s.clock);
    ASSERT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().size(), 3);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 2);

    s.open();
    s.clock.runUntilIdle();
    settleNetwork();
    s.clock.runUntilIdle();
    ASSERT_EQ(s.table()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(s.titles(), (QStringList{"通知 12", "通知 11", "通知 13"}));
    const int listsBefore = int(stub.requests(QStringLiteral("user/get_notice")).size());
    EXPECT_GE(listsBefore, 2); // the client's own and the list's on opening

    // A tap on the unread city notice: one read mark, the badge one lower.
    s.tapRow(0);
    ASSERT_TRUE(s.alert());
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("user/mark_notice_read"), 1));
    settleNetwork();
    s.clock.runUntilIdle();
    EXPECT_EQ(markedNotices(stub), QStringList{"12"});
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 1);
    s.tapAlertButton(QStringLiteral("OK"));
    // Tapping it again marks nothing more.
    s.tapRow(0);
    s.tapAlertButton(QStringLiteral("OK"));
    settleNetwork();
    EXPECT_EQ(markedNotices(stub), QStringList{"12"});

    // Deleting the unread purifier notice by a swipe reports it read first.
    s.swipeRow(1);
    ASSERT_EQ(s.cell(1)->cellState(), SWCellState::Right);
    UiDriver::tap(s.cell(1)->rightUtilityButtons().first());
    UiDriver::finishAnimations();
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("user/mark_notice_read"), 2));
    EXPECT_EQ(markedNotices(stub), (QStringList{"12", "11"}));
    EXPECT_EQ(s.titles(), (QStringList{"通知 12", "通知 13"}));
    s.clock.runUntilIdle();
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 0);

    // A pull refreshes from the service, which still lists the deleted notice: it stays deleted.
    pullToRefresh(s, stub);
    EXPECT_EQ(s.titles(), (QStringList{"通知 12", "通知 13"}));
}

// The next launch of the application for the test below, at the same hour: what the notice
// store loads, and what it holds after the sign-in's notice list.
TEST(NoticeListIntegration, DISABLED_NextLaunch)
{
    platform::VirtualClock clock(kNow.addSecs(600));
    printf("LOADED %s\n", qPrintable(storedIDs()));
    XMPPUDIDStore::SaveUDIDForXMPP(kAccount);
    AppParameter::sharedAppParameter()->setAliyunPushToken(kPushDevice);
    signInAndDownload(clock);
    printf("STORED %s\n", qPrintable(storedIDs()));
    fflush(stdout);
}

TEST(NoticeListIntegration, DeletedNoticesStayDeletedAcrossDownloadsAndARestartWhileNewOnesArrive)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s(false);
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    Settings::write(QStringLiteral("xmpp/host"), QString());
    for (int id = 1; id <= 15; ++id)
        stub.addNotice(kAccount, noticeJson(id, kNow.addSecs(-60 * id), 0, 5, QString()));
    XMPPUDIDStore::SaveUDIDForXMPP(kAccount);
    AppParameter::sharedAppParameter()->setAliyunPushToken(kPushDevice);
    signInAndDownload(s.clock);
    ASSERT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().size(), 15);
    s.open();
    settleNetwork();
    s.clock.runUntilIdle();
    ASSERT_EQ(s.table()->numberOfRowsInSection(0), 15);

    // Two deleted in edit mode: the next download leaves them out.
    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    s.tapRow(0);
    s.tapRow(1);
    UiDriver::tap(s.screen->DeleteSingleMsgButton());
    UiDriver::finishAnimations();
    ASSERT_EQ(s.table()->numberOfRowsInSection(0), 13);
    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    pullToRefresh(s, stub);
    EXPECT_EQ(s.table()->numberOfRowsInSection(0), 13);
    EXPECT_FALSE(s.titles().contains(QStringLiteral("通知 1")));
    EXPECT_FALSE(s.titles().contains(QStringLiteral("通知 2")));

    // All deleted: the download brings only the notice the service has had since.
    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    UiDriver::tap(s.screen->DeleteAllMsgButton());
    UiDriver::finishAnimations();
    ASSERT_EQ(s.table()->numberOfRowsInSection(0), 0);
    stub.addNotice(kAccount, noticeJson(16, kNow, 0, 5, QString()));
    pullToRefresh(s, stub);
    EXPECT_EQ(s.titles(), QStringList{"通知 16"});
    EXPECT_EQ(storedIDs(), QStringLiteral("16"));

    // And after a restart, before and after the sign-in's download.
    const qbtest::ChildTestResult next = qbtest::runChildTest(QStringLiteral("NoticeListIntegration.DISABLED_NextLaunch"));
    ASSERT_TRUE(next.finished) << next.output.toStdString();
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString() << next.errors.toStdString();
    EXPECT_TRUE(next.output.contains(QStringLiteral("LOADED 16\n"))) << next.output.toStdString();
    EXPECT_TRUE(next.output.contains(QStringLiteral("STORED 16\n"))) << next.output.toStdString();
}
