// The feedback manager over an in-process feedback service: the unread-reply count (at
// creation, every 300 s, kept when a fetch fails) in the application badge, the settings that
// hold the service's key and secret, and the feedback screen: opened with fresh extension
// information, sending a message, a failed send that keeps the text, and the fetch when the
// screen closes.
#include "tests/support/FakeFeedbackService.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "screens/UserFeedbackMgr.h"
#include "screens/UserFeedbackViewController.h"

#include "registry/RemoteMessageMgr.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/services/ApplicationBadge.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace platform;
using qbtest::FakeFeedbackService;
using qbtest::UiDriver;

namespace {

struct FeedbackScene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http;
    std::shared_ptr<FakeFeedbackService> service = FakeFeedbackService::install();
    UIWindow window;
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();

    FeedbackScene()
    {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        http = qbtest::FakeUrlTransport::install();
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
    std::shared_ptr<UserFeedbackViewController> screen() const
    {
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<UserFeedbackViewController>(navigation->topViewController()) : nullptr;
    }
    void settle()
    {
        clock.runUntilIdle();
        UiDriver::finishAnimations();
        clock.runUntilIdle();
    }
};

void storeUnreadNotice()
{
    auto m = std::make_shared<RemoteMessage>();
    m->setMID(QStringLiteral("1"));
    m->setTitle(QStringLiteral("通知"));
    m->setPublishDate(Clock::now());
    RemoteMessageMgr::sharedRemoteMessageMgr()->saveOneRemoteMessageToLocal(m);
}

} // namespace

TEST(UserFeedbackUi, TheUnreadCountIsFetchedAtOnceEveryFiveMinutesAndKeptOnFailure)
{
    if (qbtest::ranInFreshProcess())
        return;
    FeedbackScene s;
    storeUnreadNotice();
    s.service->unreadCount = 2;
    const auto manager = UserFeedbackMgr::sharedUserFeedbackMgr();
    EXPECT_EQ(s.service->createdWithKeys, QStringList{"48062913"});
    EXPECT_EQ(s.service->createdWithSecrets, QStringList{"b15e90a3c7d24f86e0b9a31d57c2f4e8"});
    // Asked at once; nothing is counted before the answer.
    EXPECT_EQ(s.service->countRequests, 1);
    EXPECT_EQ(manager->UnreadCount(), 0);
    s.clock.runUntilIdle();
    EXPECT_EQ(manager->UnreadCount(), 2);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 3);

    // A failed fetch keeps the count and the badge.
    s.service->unreadCount = 5;
    s.service->countError = FeedbackError{-1004, QStringLiteral("Could not connect to the server.")};
    s.clock.advance(299.9);
    EXPECT_EQ(s.service->countRequests, 1);
    s.clock.advanceUntilIdle(0.1);
    EXPECT_EQ(s.service->countRequests, 2);
    EXPECT_EQ(manager->UnreadCount(), 2);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 3);

    s.service->countError.reset();
    s.service->unreadCount = 0;
    s.clock.advanceUntilIdle(300);
    EXPECT_EQ(s.service->countRequests, 3);
    EXPECT_EQ(manager->UnreadCount(), 0);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 1);
}

TEST(UserFeedbackUi, TheKeyAndSecretComeFromTheSettings)
{
    if (qbtest::ranInFreshProcess())
        return;
    FeedbackScene s;
    Settings::write(QStringLiteral("feedback/appKey"), QStringLiteral("11112222"));
    Settings::write(QStringLiteral("feedback/appSecret"), QStringLiteral("00112233445566778899aabbccddeeff"));
    UserFeedbackMgr::sharedUserFeedbackMgr();
    EXPECT_EQ(s.service->createdWithKeys, QStringList{"11112222"});
    EXPECT_EQ(s.service->createdWithSecrets, QStringList{"00112233445566778899aabbccddeeff"});
}

TEST(UserFeedbackUi, TheScreenShowsTheConversationSendsAndFetchesTheCountWhenClosed)
{
    if (qbtest::ranInFreshProcess())
        return;
    FeedbackScene s;
    const QDateTime sent(QDate(2026, 5, 31), QTime(9, 30), Qt::LocalTime);
    s.service->messages = {
        {1, false, QStringLiteral("净化器的滤网多久换一次？"), sent},
        {2, true, QStringLiteral("您好，建议每六个月更换一次滤网。<b>谢谢</b>"), sent.addSecs(3600)},
    };
    s.service->unreadCount = 1;
    s.service->autoReply = QStringLiteral("感谢您的反馈！");
    const auto manager = UserFeedbackMgr::sharedUserFeedbackMgr();
    s.clock.runUntilIdle();
    ASSERT_EQ(manager->UnreadCount(), 1);

    manager->openFeedbackViewOnSuperViewController(s.root);
    s.settle();
    auto screen = s.screen();
    ASSERT_TRUE(screen);
    ASSERT_EQ(s.service->extInfos.size(), 1);
    const QVariantMap ext = s.service->extInfos.first();
    EXPECT_EQ(ext.value(QStringLiteral("visitPath")).toString(), QStringLiteral("登陆->关于->反馈"));
    EXPECT_EQ(ext.value(QStringLiteral("userid")).toString(), QStringLiteral("yourid"));
    EXPECT_TRUE(ext.contains(QStringLiteral("应用自定义扩展信息")));
    EXPECT_EQ(ext.value(QStringLiteral("loginTime")).toString(), QStringLiteral("2026-06-01 08:00:00 +0000"));
    EXPECT_EQ(screen->messageTable()->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(screen->emptyLabel()->isHidden());
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("feedback"));

    // A message goes out and the conversation is loaded again.
    screen->messageField()->becomeFirstResponder();
    screen->messageField()->insertText(QStringLiteral("  谢谢，明白了  "));
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    UiDriver::tap(screen->sendButton());
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    s.settle();
    EXPECT_EQ(s.service->sent, QStringList{"谢谢，明白了"});
    EXPECT_TRUE(screen->messageField()->text().isEmpty());
    EXPECT_EQ(screen->messageTable()->numberOfRowsInSection(0), 4);

    // A message that cannot go out stays in the field.
    s.service->sendError = FeedbackError{-1009, QStringLiteral("offline")};
    screen->messageField()->insertText(QStringLiteral("第二条"));
    screen->messageField()->pressReturn();
    s.settle();
    EXPECT_EQ(screen->messageField()->text(), QStringLiteral("第二条"));
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("The message could not be sent. Please try again later."));
    UiDriver::tapButton(alert->view(), QStringLiteral("OK"));
    s.settle();

    // Closing fetches the count at once: the replies were read on the screen.
    const int fetches = s.service->countRequests;
    UiDriver::tap(screen->closeButton());
    s.settle();
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
    EXPECT_EQ(s.service->countRequests, fetches + 1);
    EXPECT_EQ(manager->UnreadCount(), 0);

    // A second opening hands over a fresh login time.
    s.clock.advance(90);
    const QDateTime openedAt = Clock::now();
    manager->openFeedbackViewOnSuperViewController(s.root);
    s.settle();
    ASSERT_EQ(s.service->extInfos.size(), 2);
    EXPECT_EQ(s.service->extInfos[1].value(QStringLiteral("loginTime")).toString(),
              openedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000")));
    EXPECT_NE(s.service->extInfos[1].value(QStringLiteral("loginTime")), s.service->extInfos[0].value(QStringLiteral("loginTime")));
    EXPECT_TRUE(s.screen());
}

TEST(UserFeedbackUi, AFailureToLoadTheConversationShowsNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    FeedbackScene s;
    s.service->listError = FeedbackError{500, QStringLiteral("server error")};
    const auto manager = UserFeedbackMgr::sharedUserFeedbackMgr();
    manager->openFeedbackViewOnSuperViewController(s.root);
    s.settle();
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
    EXPECT_EQ(s.service->listRequests, 1);
}
