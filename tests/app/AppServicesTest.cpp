// The delegate's service calls without a window: the push client's start-up (registration,
// device id, the notice-service sign-in 2 s later, nothing after a failed start), the push
// token's text, the URLs the application is opened with, the command line's launch options,
// the followed-record lookups and the local notifications' schedule. In-process fakes, virtual
// time, no network.

#include "tests/app/AppTestSupport.h"

#include "app/MyLocalNotification.h"

#include "core/AppParameter.h"
#include "core/XMPPUDIDStore.h"

#include "platform/foundation/Clock.h"
#include "platform/services/ShareService.h"
#include "platform/ui/AudioServices.h"

#include "tests/support/FakePushService.h"
#include "tests/support/FakeUrlTransport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace apptest;
using namespace platform;

namespace {

// Path of the sign-in request that the fake transport answers and counts.
const QString kSignIn = QStringLiteral("user/sign_in");

// Members are built in declaration order: the host is blanked before the transport is installed,
// and the delegate is made last, after the fake push service exists. The destructor closes any
// alert windows a test leaves open.
struct PushWorld {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> transport = [] {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        return qbtest::FakeUrlTransport::install();
    }();
    std::shared_ptr<qbtest::FakePushService> push = qbtest::FakePushService::install();
    std::shared_ptr<QuellbreezeAppDelegate> delegate = std::make_shared<QuellbreezeAppDelegate>();
    ~PushWorld() { closeAlertWindows(); }
};

} // namespace

// The sign-in reply is code 500; the test checks only when the request is sent and with which id.
TEST(AppPushStartUp, ASuccessfulStartRegistersStoresTheDeviceIdAndSignsIn2sLater)
{
    PushWorld w;
    XMPPUDIDStore::SaveUDIDForXMPP(QStringLiteral("client_iosvqb_0a1b2c3d"));
    w.transport->on(QStringLiteral("POST"), kSignIn, qbtest::FakeUrlReply::json(QJsonObject{{QStringLiteral("code"), 500}}));
    w.delegate->initAliYunCloudPush();
    EXPECT_EQ(w.push->appKey, QStringLiteral("48062913")) << "the feedback service's key";
    EXPECT_TRUE(w.push->registrations.isEmpty()) << "nothing before the completion";
    // Registration and the stored device id both wait for the start's completion, which runs with
    // the pending work.
    w.clock.runPending();
    EXPECT_EQ(w.push->registrations, QList<uint32_t>{7u});
    EXPECT_EQ(AppParameter::sharedAppParameter()->aliyunPushToken(), w.push->m_deviceId);

    // The sign-in is sent exactly 2 s after the completion: none at 1.9 s, one at 2.0 s, carrying
    // the stored XMPP account name as id.
    w.clock.advance(1.9);
    EXPECT_EQ(w.transport->count(kSignIn), 0);
    w.clock.advance(0.1);
    ASSERT_EQ(w.transport->count(kSignIn), 1);
    EXPECT_EQ(w.transport->requests(kSignIn).first().param(QStringLiteral("id")), QStringLiteral("client_iosvqb_0a1b2c3d"));

    // In-app messages of the push service are observed once.
    w.delegate->registerAliYunPushMessageReceive();
    w.push->postMessage(QStringLiteral("标题"), QStringLiteral("正文"));
    w.clock.runPending();
    EXPECT_EQ(openAlertTitles(), QStringList{QStringLiteral("标题")});
}

// With the start failing, nothing follows in 30 s: no registration, a null push token, no sign-in,
// and a posted message opens no alert.
TEST(AppPushStartUp, AFailedStartLeavesTheRunWithoutRegistrationMessagesOrSignIn)
{
    PushWorld w;
    XMPPUDIDStore::SaveUDIDForXMPP(QStringLiteral("client_iosvqb_0a1b2c3d"));
    w.push->startSucceeds = false;
    w.delegate->initAliYunCloudPush();
    w.clock.advance(30);
    EXPECT_TRUE(w.push->registrations.isEmpty());
    EXPECT_TRUE(AppParameter::sharedAppParameter()->aliyunPushToken().isNull());
    EXPECT_EQ(w.transport->count(kSignIn), 0);
    w.push->postMessage(QStringLiteral("标题"), QStringLiteral("正文"));
    w.clock.runPending();
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty());
}

// The token's bytes are stored as their lower-case hex text, the same text the bytes were made
// from, while the push client receives the bytes unchanged.
TEST(AppPushStartUp, ThePushTokenIsStoredAsItsHexDigitsAlone)
{
    PushWorld w;
    const QByteArray token = QByteArray::fromHex("8a1f22c0ff00017e9b3d");
    w.delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
    EXPECT_EQ(AppParameter::sharedAppParameter()->applePushToken(), QStringLiteral("8a1f22c0ff00017e9b3d"));
    EXPECT_EQ(w.push->tokens, QByteArrayList{token}) << "the raw token goes to the push client";
}

// `answer` is the handler's return value and `taken` whether the share client's handled list grew
// by one. The scheme is the app id upper-cased and one source is upper-cased, so both matches
// ignore case. A URL from another application is answered true but not taken; an unknown source
// answers false for other URLs.
TEST(AppUrls, OnlyTheChatPlatformsURLsGoToTheShareClient)
{
    const auto share = ShareService::shared();
    share->setChatPlatform(QuellbreezeAppDelegate::chatPlatformAppID(), QuellbreezeAppDelegate::chatPlatformAppSecret(),
                           ShareService::appStoreLink());
    auto delegate = std::make_shared<QuellbreezeAppDelegate>();
    UIApplication application(delegate);
    const QUrl chatURL(QuellbreezeAppDelegate::chatPlatformAppID().toUpper() + QStringLiteral("://oauth?code=4711"));
    const QUrl otherURL(QStringLiteral("https://example.com/page"));
    const QString chat = QuellbreezeAppDelegate::chatPlatformBundleID();

    const struct {
        const char* what;
        QUrl url;
        QString source; // null: the handler without a source
        bool answer;
        bool taken;
    } cases[] = {
        {"the chat platform's URL from the chat platform", chatURL, chat.toUpper(), true, true},
        {"another URL from the chat platform", otherURL, chat, false, false},
        {"the chat platform's URL from another application", chatURL, QStringLiteral("com.example.browser"), true, false},
        {"any URL from another application", otherURL, QStringLiteral("com.example.browser"), true, false},
        {"the chat platform's URL, source unknown", chatURL, QString(), true, true},
        {"another URL, source unknown", otherURL, QString(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = share->handledURLs().size();
        const bool answer = c.source.isNull()
                                ? delegate->applicationHandleOpenURL(application, c.url)
                                : delegate->applicationOpenURLSourceApplicationAnnotation(application, c.url, c.source, {});
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(share->handledURLs().size() - before, c.taken ? 1 : 0);
    }
}

// The program name is prepended to each case's arguments. A source may come as two arguments or
// joined with "="; the notification must be a JSON object. Unknown options, non-URL text, a second
// URL or a missing value set an error; with two URLs the first is still kept.
TEST(AppUrls, TheCommandLineGivesTheLaunchOptions)
{
    const QString payload = QStringLiteral(R"({"noticeID": 7, "aps": {"alert": {"title": "T"}}})");
    const struct {
        const char* what;
        QStringList arguments;
        QString url;
        QString source;
        bool notified;
        bool error;
    } cases[] = {
        {"nothing", {}, {}, {}, false, false},
        {"a URL", {QStringLiteral("cp6e2b9d4f1a7c3e05://pay?result=ok")}, QStringLiteral("cp6e2b9d4f1a7c3e05://pay?result=ok"), {}, false, false},
        {"a URL and its source", {QStringLiteral("--source-application"), QStringLiteral("com.example.app"), QStringLiteral("https://a.example/x")},
         QStringLiteral("https://a.example/x"), QStringLiteral("com.example.app"), false, false},
        {"the source in one argument", {QStringLiteral("--source-application=com.example.app")}, {}, QStringLiteral("com.example.app"), false, false},
        {"a remote notification", {QStringLiteral("--remote-notification"), payload}, {}, {}, true, false},
        {"a notification that is no object", {QStringLiteral("--remote-notification"), QStringLiteral("[1]")}, {}, {}, false, true},
        {"an unknown option", {QStringLiteral("--fly")}, {}, {}, false, true},
        {"text that is no URL", {QStringLiteral("hello")}, {}, {}, false, true},
        {"two URLs", {QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/")}, QStringLiteral("https://a.example/"), {}, false, true},
        {"an option without its value", {QStringLiteral("--source-application")}, {}, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const UIApplicationLaunchOptions options =
            UIApplication::launchOptionsFromArguments(QStringList{QStringLiteral("Quellbreeze")} + c.arguments, &error);
        EXPECT_EQ(options.url.toString(), c.url);
        EXPECT_EQ(options.sourceApplication, c.source);
        EXPECT_EQ(options.remoteNotification.has_value(), c.notified);
        EXPECT_EQ(!error.isEmpty(), c.error) << error.toStdString();
    }
    // Parsing without an error pointer still yields the notification object, from which noticeID 7
    // is read.
    const auto notified = UIApplication::launchOptionsFromArguments({QStringLiteral("Quellbreeze"), QStringLiteral("--remote-notification"), payload});
    ASSERT_TRUE(notified.remoteNotification);
    EXPECT_EQ(notified.remoteNotification->value(QStringLiteral("noticeID")).toInt(), 7);
}

TEST(AppLookups, FollowedDevicesAndCitiesAreFoundIgnoringCase)
{
    if (qbtest::ranInFreshProcess())
        return;
    Settings::write(QStringLiteral("xmpp/host"), QString());
    const auto transport = qbtest::FakeUrlTransport::install();
    VirtualClock clock;
    // Saves one purifier, one ventilation unit and one city through the shared user object.
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray({identity(kPurifier, kPurifierSN, QStringLiteral("净化器"))});
    AppUser::sharedAppUser()->SaveVentilationDeviceIDArray({identity(kUnit, kUnitSN, QStringLiteral("新风"))});
    AppUser::sharedAppUser()->SaveUserCityIDArray({city(1, QStringLiteral("CN110000"), QStringLiteral("北京"))});
    // Runs the clock until idle so the saves have finished before any lookup.
    clock.runUntilIdle();

    // Device ids match ignoring case; an id not saved or a null id finds nothing.
    const auto purifier = QuellbreezeAppDelegate::deviceIDCheckOutFromUserDefaultByIDString(kPurifier.toUpper());
    ASSERT_TRUE(purifier);
    EXPECT_EQ(purifier->devSN(), kPurifierSN);
    const auto unit = QuellbreezeAppDelegate::deviceIDCheckOutFromUserDefaultByIDString(kUnit);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->devSN(), kUnitSN);
    EXPECT_FALSE(QuellbreezeAppDelegate::deviceIDCheckOutFromUserDefaultByIDString(kPurifierB));
    EXPECT_FALSE(QuellbreezeAppDelegate::deviceIDCheckOutFromUserDefaultByIDString(QString()));
    // City ids also match ignoring case, so "cn110000" finds the city saved as "CN110000", with
    // integer id 1.
    const auto beijing = QuellbreezeAppDelegate::cityIDCheckOutFromeUserDefaultByIDString(QStringLiteral("cn110000"));
    ASSERT_TRUE(beijing);
    EXPECT_EQ(beijing->integerID(), 1);
    EXPECT_FALSE(QuellbreezeAppDelegate::cityIDCheckOutFromeUserDefaultByIDString(QStringLiteral("CN310000")));
    EXPECT_FALSE(QuellbreezeAppDelegate::cityIDCheckOutFromeUserDefaultByIDString(QString()));
}

TEST(AppLocalNotifications, OneIsScheduledAtATimeAndCancelledByItsName)
{
    VirtualClock clock;
    auto delegate = std::make_shared<QuellbreezeAppDelegate>();
    UIApplication application(delegate);
    QList<uint32_t> sounds;
    AudioServices::setPlayer([&](uint32_t id) { sounds << id; });

    // Scheduling a second notification removes the first, so only "power" remains, with badge 1,
    // its name under notificationNameKey and a fire date 90 s after now.
    MyLocalNotification::creatLocalNotification(60, QStringLiteral("Filter"), QStringLiteral("View"), QStringLiteral("ding.caf"),
                                                QStringLiteral("filter"));
    MyLocalNotification::creatLocalNotification(90, QStringLiteral("Power"), QStringLiteral("Open"), QString(),
                                                QStringLiteral("power"));
    auto scheduled = application.scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1) << "a new one replaces every other";
    const auto power = scheduled.first();
    EXPECT_EQ(power->alertBody, QStringLiteral("Power"));
    EXPECT_EQ(power->alertAction, QStringLiteral("Open"));
    EXPECT_EQ(power->applicationIconBadgeNumber, 1);
    EXPECT_EQ(power->userInfo, (QVariantMap{{QStringLiteral("notificationNameKey"), QStringLiteral("power")}}));
    EXPECT_EQ(power->fireDate, Clock::now().addSecs(90));

    // Cancelling by a name no scheduled notification has leaves the schedule as it was; names
    // match ignoring case, so "POWER" cancels "power".
    MyLocalNotification::DestoryNotificationWithName(QStringLiteral("filter"));
    EXPECT_EQ(application.scheduledLocalNotifications().size(), 1) << "no such name";
    MyLocalNotification::DestoryNotificationWithName(QStringLiteral("POWER"));
    EXPECT_TRUE(application.scheduledLocalNotifications().isEmpty());

    // Fired while the application is not active: nothing shows and nothing sounds.
    MyLocalNotification::creatLocalNotification(5, QStringLiteral("Later"), QString(), QString(), QStringLiteral("later"));
    clock.advance(4.9);
    EXPECT_EQ(application.scheduledLocalNotifications().size(), 1);
    clock.advance(0.1);
    EXPECT_TRUE(application.scheduledLocalNotifications().isEmpty()) << "fired";
    clock.advance(3);
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty());
    EXPECT_TRUE(sounds.isEmpty());

    MyLocalNotification::creatLocalNotification(5, QStringLiteral("A"), QString(), QString(), QStringLiteral("a"));
    // Cancelling all empties the schedule; the test then requires only that a null notification
    // and the work it leaves run through.
    MyLocalNotification::DestoryAllNotifications();
    EXPECT_TRUE(application.scheduledLocalNotifications().isEmpty());
    MyLocalNotification::didReceiveLocalNotification(nullptr);
    clock.runPending();
    AudioServices::setPlayer({});
}
