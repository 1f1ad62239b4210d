// Remote notices through the push stand-in's local socket (sent with the devkit's qb-push), as
// the launched application handles them: a notice that launched it turns the main screen to
// its device or city and is read at once, with no alert; a notice while it runs shows an alert
// on its own window that its own 20 s timer closes (the notice stays unread), that a newer
// notice replaces, and that leaves other alerts alone; "确定" marks the notice read. The push
// service's own in-app messages show as alerts too. No server is reached; time is virtual.

#include "tests/app/AppTestSupport.h"

#include "registry/AppCoreData.h"
#include "registry/RemoteMessageMgr.h"
#include "core/AppViewsManager.h"

#include "platform/foundation/Clock.h"
#include "platform/services/ApplicationBadge.h"
#include "platform/services/LocalPushService.h"

#include "tests/support/FakeUrlTransport.h"
#include "tests/support/UiDriver.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace apptest;
using namespace platform;
using qbtest::UiDriver;

namespace {

const QString kCityID = QStringLiteral("CN110000");

// Sends one line through the application's push socket with qb-push.
void sendPush(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(qbtest::buildDir() + QStringLiteral("/qb-push"), arguments);
    ASSERT_TRUE(tool.waitForFinished(15000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
}

QString devicePayload(int noticeID, const QString& deviceID, const QString& title)
{
    return QStringLiteral(R"({"aps": {"alert": {"title": "%1", "body": "请更换滤网"}}, "noticeID": %2,)"
                          R"( "type": 0, "data": {"deviceID": "%3"}})")
        .arg(title)
        .arg(noticeID)
        .arg(deviceID);
}

QString cityPayload(int noticeID, const QString& cityID)
{
    return QStringLiteral(R"({"aps": {"alert": {"title": "空气提醒", "body": "今天有雾霾"}}, "noticeID": %1,)"
                          R"( "type": 1, "data": {"cityID": "%2"}})")
        .arg(noticeID)
        .arg(cityID);
}

RemoteMessagePtr storedNotice(int noticeID)
{
    return RemoteMessageMgr::sharedRemoteMessageMgr()->readOneRemoteMessageWithID(QString::number(noticeID));
}

// The application, launched with nothing reached over the network, on the virtual clock.
struct Scene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> transport = [] {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        return qbtest::FakeUrlTransport::install();
    }();
    App app;

    explicit Scene(const UIApplicationLaunchOptions& options = {})
    {
        AppUser::sharedAppUser()->SaveCleanerDeviceIDArray({identity(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"))});
        AppUser::sharedAppUser()->SaveUserCityIDArray({city(1, kCityID, QStringLiteral("北京"))});
        clock.runUntilIdle();
        app.launch(options);
        settle();
    }
    void settle()
    {
        clock.runPending();
        UiDriver::grab(app.window());
        clock.runPending();
    }
    // Waits (real time) until the socket has handed the notice over and it is stored.
    bool waitForNotice(int noticeID)
    {
        return qbtest::waitUntil([&] {
            clock.runPending();
            return storedNotice(noticeID) != nullptr;
        }, 10000);
    }
    // Lets alerts slide in and out and released windows go.
    void finish(double seconds = 1.0)
    {
        clock.advance(seconds);
        settle();
    }
};

} // namespace

TEST(NoticePushIntegration, ANoticeThatLaunchedTheApplicationIsReadWhenItsTargetIsFollowedAndShowsNoAlert)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QVariantMap launchPayload{{QStringLiteral("noticeID"), 41}};
    UIApplicationLaunchOptions options;
    options.remoteNotification = launchPayload;
    Scene scene(options);
    ASSERT_TRUE(scene.app.delegate->isLaunchedByNotification());
    ASSERT_TRUE(std::dynamic_pointer_cast<LocalPushService>(PushService::shared())) << "the socket stand-in";

    const auto core = AppCoreData::sharedAppCoreData();
    const auto page = scene.app.delegate->infoPage();
    ASSERT_TRUE(page);
    const auto purifier = core->allCleaners().value(kPurifier);
    const auto beijing = core->allCities().value(1);
    ASSERT_TRUE(purifier && beijing);
    // The main screen opens on the city.
    ASSERT_EQ(page->city(), beijing);

    const struct {
        const char* what;
        QString payload;
        int noticeID;
        bool read;
        bool onPurifier; // the page shown afterwards: the purifier's, or the city's
    } cases[] = {
        {"a followed device", devicePayload(41, kPurifier.toUpper(), QStringLiteral("滤网提醒")), 41, true, true},
        {"a followed city", cityPayload(42, kCityID.toLower()), 42, true, false},
        {"a device no longer followed", devicePayload(43, kPurifierB, QStringLiteral("滤网提醒")), 43, false, false},
        {"a city not followed", cityPayload(44, QStringLiteral("CN310000")), 44, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene.app.delegate->setIsLaunchedByNotification(true);
        sendPush({c.payload});
        ASSERT_TRUE(scene.waitForNotice(c.noticeID));
        scene.finish();
        EXPECT_EQ(storedNotice(c.noticeID)->hasBeenRead(), c.read);
        if (c.onPurifier) {
            EXPECT_EQ(page->cleaner(), purifier);
        } else {
            EXPECT_EQ(page->city(), beijing);
        }
        EXPECT_FALSE(scene.app.delegate->isLaunchedByNotification());
        EXPECT_TRUE(AlertWindow::openWindows().isEmpty()) << openAlertTitles().join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(scene.app.delegate->remotePushAlert());
    }
    scene.clock.runUntilIdle();
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 2) << "the two notices left unread";

    // A payload that is no notice does not end the launch state: the next notice still counts
    // as the one that launched the application.
    scene.app.delegate->setIsLaunchedByNotification(true);
    sendPush({QStringLiteral(R"({"aps": {"alert": {"title": "无编号"}}})")});
    sendPush({devicePayload(45, kPurifier, QStringLiteral("滤网提醒"))});
    ASSERT_TRUE(scene.waitForNotice(45));
    scene.finish();
    EXPECT_TRUE(storedNotice(45)->hasBeenRead());
    EXPECT_EQ(page->cleaner(), purifier);
    UiDriver::saveScreenshot(scene.app.window(), QStringLiteral("app-launched-by-notice"));
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty());
}

TEST(NoticePushIntegration, ANoticeWhileRunningShowsAnAlertThatOnlyItsOwnTimerCloses)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene scene;
    // Another part of the application has an alert of its own on screen.
    auto other = std::make_shared<QNCompatibleAlert>(QStringLiteral("Other"), QStringLiteral("not a notice"), 1);
    other->addCancelButtonTitle(QStringLiteral("Later"), {});
    other->showOnViewController(AppViewsManager::sharedAppViewsManager()->topViewController(), false);
    scene.settle();
    ASSERT_TRUE(other->alertcontroller()->presentingViewController());

    // ---- one notice: its alert, closed by its timer after 20 s, the notice unread ----
    sendPush({devicePayload(51, kPurifier, QStringLiteral("提醒一"))});
    ASSERT_TRUE(scene.waitForNotice(51));
    scene.settle();
    EXPECT_EQ(openAlertTitles(), QStringList{QStringLiteral("提醒一")});
    ASSERT_TRUE(scene.app.delegate->remotePushAlert());
    EXPECT_EQ(scene.app.delegate->remotePushAlert()->mMessage, QStringLiteral("请更换滤网"));
    const auto window = scene.app.delegate->remotePushAlertWindow();
    EXPECT_EQ(UIWindow::keyWindow(), window->window());
    EXPECT_EQ(window->window()->hostWindow(), scene.app.window()) << "drawn over the application's window";
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(scene.app.window(), QStringLiteral("app-notice-alert"));
    scene.finish(18.0); // 20 s after the notice, counting the animations
    EXPECT_EQ(openAlertTitles(), QStringList{QStringLiteral("提醒一")});
    scene.finish(1.0);
    EXPECT_TRUE(openAlertTitles().isEmpty());
    EXPECT_FALSE(scene.app.delegate->remotePushAlert());
    EXPECT_FALSE(storedNotice(51)->hasBeenRead());
    EXPECT_TRUE(other->alertcontroller()->presentingViewController()) << "the other alert stays";
    EXPECT_EQ(UIWindow::keyWindow(), scene.app.window()) << "the application's window is key again";

    // ---- a second notice 10 s after a first: it replaces the first, and the first's timer
    // leaves it alone ----
    sendPush({devicePayload(52, kPurifier, QStringLiteral("提醒二"))});
    ASSERT_TRUE(scene.waitForNotice(52));
    scene.finish(10.0);
    EXPECT_EQ(openAlertTitles(), QStringList{QStringLiteral("提醒二")});
    sendPush({devicePayload(53, kPurifier, QStringLiteral("提醒三"))});
    ASSERT_TRUE(scene.waitForNotice(53));
    scene.finish(1.0);
    EXPECT_EQ(openAlertTitles(), QStringList{QStringLiteral("提醒三")});
    scene.finish(10.0); // the second notice's 20 s are over
    EXPECT_EQ(openAlertTitles(), QStringList{QStringLiteral("提醒三")});
    scene.finish(9.5); // and now the third's
    EXPECT_TRUE(openAlertTitles().isEmpty());
    EXPECT_FALSE(storedNotice(52)->hasBeenRead());
    EXPECT_FALSE(storedNotice(53)->hasBeenRead());

    // ---- "确定" marks the notice read ----
    sendPush({devicePayload(54, kPurifier, QStringLiteral("提醒四"))});
    ASSERT_TRUE(scene.waitForNotice(54));
    scene.finish(1.0);
    ASSERT_EQ(openAlertTitles(), QStringList{QStringLiteral("提醒四")});
    ASSERT_TRUE(UiDriver::tapButton(scene.app.delegate->remotePushAlertWindow()->window(), QStringLiteral("确定")));
    scene.finish(1.0);
    EXPECT_TRUE(storedNotice(54)->hasBeenRead());
    EXPECT_FALSE(scene.app.delegate->remotePushAlert());
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty());
    scene.finish(20.0);
    EXPECT_TRUE(other->alertcontroller()->presentingViewController()) << "no timer touched the other alert";
    // Reading a notice on its alert changes the badge only with the next badge update.
    scene.clock.runUntilIdle();
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 4);
    sendPush({QStringLiteral(R"({"aps": {"alert": {"title": "无编号"}}})")});
    ASSERT_TRUE(qbtest::waitUntil([&] {
        scene.clock.runUntilIdle();
        return ApplicationBadge::applicationIconBadgeNumber() == 3;
    }, 10000)) << "a payload that is no notice still updates the badge";
    EXPECT_TRUE(openAlertTitles().isEmpty());
}

TEST(NoticePushIntegration, APushServiceMessageShowsItsTitleAndBody)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene scene;
    sendPush({QStringLiteral("--message-title"), QStringLiteral("新功能"), QStringLiteral("--message-body"),
              QStringLiteral("滤网寿命提醒已上线")});
    ASSERT_TRUE(qbtest::waitUntil([&] {
        scene.clock.runPending();
        return !AlertWindow::openWindows().isEmpty();
    }, 10000));
    scene.finish(1.0);
    const auto alert = shownAlert(AlertWindow::openWindows().first());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("新功能"));
    EXPECT_EQ(alert->message(), QStringLiteral("滤网寿命提醒已上线"));
    EXPECT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().size(), 0) << "a message is no notice";
    ASSERT_TRUE(UiDriver::tapButton(AlertWindow::openWindows().first()->window(), QStringLiteral("确定")));
    scene.finish(1.0);
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty());
}
