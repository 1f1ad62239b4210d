// The push stand-in end to end: the application's push socket, payloads sent by the devkit's
// qb-push (and by a raw local socket), decoded by the notice client into stored notices.

#include "tests/registry/RegistryTestSupport.h"

#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "platform/services/LocalPushService.h"

#include <QFile>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace registrytest;

namespace {

// Hands each delivered payload to the notice client, as the application delegate does.
struct PushReceiver : platform::PushServiceDelegate {
    void pushServiceDidReceiveRemoteNotification(const QVariantMap& payload) override
    {
        ++payloads;
        last = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->decodeAPNServerNotification(payload);
    }
    int payloads = 0;
    RemoteMessagePtr last;
};

int socketMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

TEST(PushServiceIntegration, APayloadSentWithQbPushBecomesAStoredNotice)
{
    if (qbtest::ranInFreshProcess())
        return;
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    auto service = std::make_shared<platform::LocalPushService>();
    auto receiver = std::make_shared<PushReceiver>();
    service->setDelegate(receiver);
    std::optional<bool> started;
    service->start(QStringLiteral("24681357"), QStringLiteral("0123456789abcdef0123456789abcdef"), [&](bool ok) { started = ok; });
    ASSERT_TRUE(qbtest::waitUntil([&] { return started.has_value(); }));
    ASSERT_TRUE(*started);
    EXPECT_EQ(service->deviceId().size(), 32);
    const QString path = platform::LocalPushService::socketPath();
    EXPECT_EQ(socketMode(path) & 077, 0) << "only the user's own processes may push";

    const auto push = [](const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(childEnvironment());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(qbtest::buildDir() + QStringLiteral("/qb-push"), arguments);
        if (!tool.waitForFinished(15000))
            tool.kill();
        return std::make_pair(tool.exitCode(), QString::fromLocal8Bit(tool.readAll()));
    };
    // Refused by the command itself: nothing reaches the application.
    const auto refused = push({QStringLiteral("[1, 2]")});
    EXPECT_EQ(refused.first, 2) << refused.second.toStdString();

    const QString payload = QStringLiteral(
        R"({"aps": {"alert": {"title": "滤网提醒", "subtitle": "客厅", "body": "请更换滤网"}, "badge": 1},)"
        R"( "noticeID": 42, "type": 0, "data": {"deviceID": "%1"}})").arg(kPurifierA);
    const auto sent = push({payload});
    ASSERT_EQ(sent.first, 0) << sent.second.toStdString();
    ASSERT_TRUE(qbtest::waitUntil([&] { return receiver->payloads == 1; })) << sent.second.toStdString();
    ASSERT_TRUE(receiver->last);
    EXPECT_EQ(receiver->last->MID(), QStringLiteral("42"));
    EXPECT_EQ(receiver->last->Title(), QStringLiteral("滤网提醒"));
    EXPECT_EQ(receiver->last->SubTitle(), QStringLiteral("客厅"));
    EXPECT_EQ(receiver->last->Message(), QStringLiteral("请更换滤网"));
    EXPECT_EQ(receiver->last->MsgType(), 1);
    EXPECT_EQ(receiver->last->ContentData(), kPurifierA);
    EXPECT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->readOneRemoteMessageWithID(QStringLiteral("42")), receiver->last);
    EXPECT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->numberOfMessagesNotRead(), 1u);

    // A line that is not a JSON object is dropped; the next line of the same connection counts.
    QLocalSocket raw;
    raw.connectToServer(path);
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write("not json\n{\"noticeID\": 43}\n");
    raw.flush();
    ASSERT_TRUE(qbtest::waitUntil([&] { return receiver->payloads == 2; }));
    EXPECT_EQ(service->deliveredCount(), 2);
    EXPECT_EQ(receiver->last->MID(), QStringLiteral("43"));
    // A last line without its newline counts when the sender closes.
    raw.write("{\"noticeID\": 44}");
    raw.flush();
    raw.disconnectFromServer();
    ASSERT_TRUE(qbtest::waitUntil([&] { return receiver->payloads == 3; }));
    EXPECT_EQ(receiver->last->MID(), QStringLiteral("44"));

    // The installation keeps its device id.
    const QString firstId = service->deviceId();
    service.reset();
    auto again = std::make_shared<platform::LocalPushService>();
    std::optional<bool> restarted;
    const QString id = [&] {
        again->start({}, {}, [&](bool ok) { restarted = ok; });
        qbtest::waitUntil([&] { return restarted.has_value(); });
        return again->deviceId();
    }();
    EXPECT_TRUE(restarted.value_or(false));
    EXPECT_EQ(id, firstId);
}
