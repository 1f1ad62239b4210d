// The feedback manager with its HTTPS client against the feedback service of the API
// stand-in: a reply to a message raises the unread count and the badge, reading the
// conversation on the feedback screen clears it when the screen closes, and a wrong secret is
// refused by the service while the count stays.
#include "tests/support/ApiStubFixture.h"
#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "screens/UserFeedbackMgr.h"
#include "screens/UserFeedbackViewController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/services/ApplicationBadge.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace platform;
using qbtest::ApiStubFixture;
using qbtest::UiDriver;

namespace {

void settleNetwork()
{
    qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000);
    qbtest::settle();
}

} // namespace

TEST(UserFeedbackIntegration, RepliesAreCountedUntilTheConversationIsRead)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    Settings::write(QStringLiteral("xmpp/host"), QString());
    UIWindow window;
    auto root = std::make_shared<UIViewController>();
    window.setRootViewController(root);
    window.makeKeyAndVisible();

    const auto manager = UserFeedbackMgr::sharedUserFeedbackMgr();
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("feedback/unread_count"), 1));
    settleNetwork();
    EXPECT_EQ(manager->UnreadCount(), 0);

    // The service answers every message at once: one unread reply.
    bool sent = false;
    manager->feedbackKit()->sendMessage(QStringLiteral("新风机噪音有点大"), [&](const std::optional<FeedbackError>& e) { sent = !e; });
    ASSERT_TRUE(qbtest::waitUntil([&] { return sent; }, 15000));
    manager->fetchUnreadCount();
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("feedback/unread_count"), 2));
    settleNetwork();
    clock.runUntilIdle();
    EXPECT_EQ(manager->UnreadCount(), 1);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 1);
    const auto sendRequest = stub.requests(QStringLiteral("feedback/send")).first();
    EXPECT_FALSE(sendRequest.body.contains(QStringLiteral("visitPath"))); // no screen opened yet
    EXPECT_FALSE(sendRequest.body.contains(UserFeedbackMgr::appSecret()));

    // The screen shows the message and the reply; closing it counts again: nothing unread.
    manager->openFeedbackViewOnSuperViewController(root);
    ASSERT_TRUE(qbtest::waitUntil([&] { return root->presentedViewController() != nullptr; }, 15000));
    UiDriver::finishAnimations();
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
    ASSERT_TRUE(navigation);
    auto screen = std::dynamic_pointer_cast<UserFeedbackViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->messages().size(), 2);
    EXPECT_FALSE(screen->messages()[0].fromService);
    EXPECT_TRUE(screen->messages()[1].fromService);
    UiDriver::tap(screen->closeButton());
    UiDriver::finishAnimations();
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("feedback/unread_count"), 3));
    settleNetwork();
    clock.runUntilIdle();
    EXPECT_EQ(manager->UnreadCount(), 0);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 0);

    // With a secret the service does not know, requests are refused and the count stays (the
    // service holds one unread reply again).
    manager->feedbackKit()->sendMessage(QStringLiteral("第二条"), {});
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("feedback/send"), 2));
    settleNetwork();
    Settings::write(QStringLiteral("feedback/appSecret"), QStringLiteral("ffffffffffffffffffffffffffffffff"));
    manager->setFeedbackKit(nullptr);
    manager->fetchUnreadCount();
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("feedback/unread_count"), 4));
    settleNetwork();
    clock.runUntilIdle();
    EXPECT_EQ(manager->UnreadCount(), 0);
}
