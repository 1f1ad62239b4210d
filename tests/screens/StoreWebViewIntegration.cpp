// The store page on Qt WebEngine, loading the store pages of the API stand-in over HTTPS with
// the devkit CA: the history buttons follow the page's history; an unreachable store and a
// server whose chain leads to no configured CA both end in the failure alert; a hung load
// hides the spinner at 10 s.
#include "tests/support/ApiStubFixture.h"
#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "screens/VextoraStoreWebView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIWindow.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::ApiStubFixture;
using qbtest::UiDriver;

namespace {

// One store screen per scene. Members are built in declaration order, so the clock exists before
// the window and the store and outlives them. The hung-load test moves time only through this
// clock.
struct StoreScene {
    VirtualClock clock;
    UIWindow window;
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<VextoraStoreWebView> store;

    StoreScene()
    {
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
    void open(const QString& link)
    {
        // The link is written before the view is made and presented, so the new store page sees
        // it.
        Settings::write(QStringLiteral("links/store"), link);
        store = std::make_shared<VextoraStoreWebView>();
        // Without the animation no virtual time passes before the load starts.
        root->presentViewController(store, false);
    }
    // Only valid after open(), since it dereferences store.
    WKWebView* web() const { return store->wkWebView(); }
    // False both when there is no indicator view and when it is not animating.
    bool spinning() const { return store->indicatorView() && store->indicatorView()->isAnimating(); }
    bool showsPage(const QString& path) const
    {
        // A page counts as shown only once its path matches and loading has finished. A page still
        // loading never passes.
        return web()->url().path().endsWith(path) && !web()->isLoading();
    }
    std::shared_ptr<UIAlertController> alert() const
    {
        // Null when nothing is presented or when the presented controller is not an alert.
        return std::dynamic_pointer_cast<UIAlertController>(store->presentedViewController());
    }
    bool waitForAlert() const
    {
        // Polls for up to 30 s.
        return qbtest::waitUntil([&] { return alert() != nullptr; }, 30000);
    }
    void expectFailureAlert() const
    {
        // The failure alert has a fixed shape: no title, this exact message, a single OK action,
        // and the spinner already stopped.
        const auto a = alert();
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->title().isEmpty());
        EXPECT_EQ(a->message(), QStringLiteral("The page could not be loaded"));
        ASSERT_EQ(a->actions().size(), 1);
        EXPECT_EQ(a->actions().first()->title(), QStringLiteral("OK"));
        EXPECT_FALSE(spinning());
    }
};

} // namespace

TEST(StoreWebViewIntegration, TheHistoryButtonsFollowThePages)
{
    if (!WKWebView::isAvailable())
        GTEST_SKIP() << "built without Qt WebEngine";
    if (qbtest::ranInFreshProcess())
        return;
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    StoreScene s;
    s.open(stub.baseURL() + QStringLiteral("store/index.html"));
    ASSERT_TRUE(s.web());
    ASSERT_TRUE(qbtest::waitUntil([&] { return s.showsPage(QStringLiteral("/index.html")); }, 30000));
    // Lets pending events run after the load before the buttons and title are read.
    qbtest::settle();
    EXPECT_EQ(s.web()->title(), QStringLiteral("青禾商城"));
    EXPECT_FALSE(s.store->goBackButton()->isEnabled());
    EXPECT_FALSE(s.store->goForwardButton()->isEnabled());
    EXPECT_FALSE(s.spinning());
    EXPECT_FALSE(s.alert());
    // Back on the first page does nothing.
    UiDriver::tap(s.store->goBackButton());
    s.store->OnGoBackButtonClicked(s.store->goBackButton());
    // The condition is never true, so this is a plain 300 ms wait that gives any stray navigation
    // time to show.
    qbtest::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(s.showsPage(QStringLiteral("/index.html")));

    // Following a link enables back.
    s.web()->evaluateJavaScript(QStringLiteral("document.getElementById('item').click()"));
    ASSERT_TRUE(qbtest::waitUntil([&] { return s.showsPage(QStringLiteral("/item.html")) && s.store->goBackButton()->isEnabled(); }, 30000));
    EXPECT_FALSE(s.store->goForwardButton()->isEnabled());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("store-page"));

    // Back enables forward; forward comes back to the item.
    UiDriver::tap(s.store->goBackButton());
    // Back to the first page must enable forward and, with no earlier page, disable back.
    ASSERT_TRUE(qbtest::waitUntil([&] { return s.showsPage(QStringLiteral("/index.html")) && s.store->goForwardButton()->isEnabled(); }, 30000));
    EXPECT_FALSE(s.store->goBackButton()->isEnabled());
    UiDriver::tap(s.store->goForwardButton());
    ASSERT_TRUE(qbtest::waitUntil([&] { return s.showsPage(QStringLiteral("/item.html")) && !s.store->goForwardButton()->isEnabled(); }, 30000));
    EXPECT_TRUE(s.store->goBackButton()->isEnabled());
    EXPECT_FALSE(s.alert());
    // The page was really fetched from the stub server.
    EXPECT_GE(stub.requests(QStringLiteral("store/index.html")).size(), 1);

    // The close button dismisses the page.
    UiDriver::tap(s.store->closeButton());
    qbtest::settle();
    // The dismissal animation must finish before the root's presented controller reads null.
    UiDriver::finishAnimations();
    EXPECT_EQ(s.root->presentedViewController(), nullptr);

    // The same page in Chinese, in a process of its own.
    qbtest::ChildTestOptions options;
    options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), QStringLiteral("zh-Hans"));
    options.environment.insert(QStringLiteral("QB_STORE_URL"), stub.baseURL() + QStringLiteral("store/index.html"));
    options.timeoutMs = 90000;
    const auto child = qbtest::runChildTest(QStringLiteral("StoreWebViewChildIntegration.DISABLED_ScreenshotInTheCurrentLanguage"), options);
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString() << child.errors.toStdString();
    EXPECT_TRUE(QFile::exists(qbtest::screenshotDir() + QStringLiteral("/store-page-zh-Hans.png")));
}

// The DISABLED_ prefix keeps gtest from running this in a normal run. It reads the link and the
// language from the environment the parent test sets.
TEST(StoreWebViewChildIntegration, DISABLED_ScreenshotInTheCurrentLanguage)
{
    StoreScene s;
    s.open(qEnvironmentVariable("QB_STORE_URL"));
    ASSERT_TRUE(qbtest::waitUntil([&] { return s.showsPage(QStringLiteral("/index.html")); }, 60000));
    // A 300 ms pause after the load before the screenshot is taken.
    qbtest::waitUntil([] { return false; }, 300);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("store-page-") + qEnvironmentVariable("QUELLBREEZE_LANG"));
}

TEST(StoreWebViewIntegration, AStoreThatCannotBeReachedOrTrustedShowsTheFailureAlert)
{
    if (!WKWebView::isAvailable())
        GTEST_SKIP() << "built without Qt WebEngine";
    if (qbtest::ranInFreshProcess())
        return;
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    // The link is kept and the server stopped, so the address no longer answers.
    const QString link = stub.baseURL() + QStringLiteral("store/index.html");
    stub.stop();
    {
        // Each scene lives in its own block, so its window and store are gone before the next one
        // starts.
        StoreScene s;
        s.open(link);
        ASSERT_TRUE(s.waitForAlert());
        s.expectFailureAlert();
        UiDriver::finishAnimations();
        UiDriver::saveScreenshot(&s.window, QStringLiteral("store-page-failed"));
    }

    // A server whose certificate comes from a CA the settings do not name is not trusted.
    ASSERT_TRUE(stub.start(QStringLiteral("untrusted-store")));
    Settings::write(QStringLiteral("tls/caFile"), stub.caFile());
    {
        StoreScene s;
        s.open(stub.baseURL() + QStringLiteral("store/index.html"));
        ASSERT_TRUE(s.waitForAlert());
        s.expectFailureAlert();
        // The store page's title text never appears, so the page content was not shown.
        EXPECT_FALSE(s.web()->title().contains(QStringLiteral("青禾")));
    }

    // A link that is not https is never opened.
    {
        StoreScene s;
        // Same host and port, but a plain http link.
        s.open(QStringLiteral("http://127.0.0.1:%1/store/index.html").arg(stub.port()));
        ASSERT_TRUE(s.waitForAlert());
        s.expectFailureAlert();
        // Either nothing was loaded or the loaded URL is not http.
        EXPECT_TRUE(s.web()->url().isEmpty() || s.web()->url().scheme() != QLatin1String("http"));
    }
}

TEST(StoreWebViewIntegration, AHungLoadHidesTheSpinnerAtTenSeconds)
{
    if (!WKWebView::isAvailable())
        GTEST_SKIP() << "built without Qt WebEngine";
    if (qbtest::ranInFreshProcess())
        return;
    ApiStubFixture stub;
    ASSERT_TRUE(stub.start());
    // Requests for index.html reach the stub but get no reply, so the load stays pending.
    stub.holdReplies(QStringLiteral("store/index.html"));
    StoreScene s;
    s.open(stub.baseURL() + QStringLiteral("store/index.html"));
    ASSERT_TRUE(qbtest::waitUntil([&] { return s.spinning(); }, 30000));
    const QPointF centre = s.store->indicatorView()->center();
    // The spinner sits at the centre of the store view's bounds.
    EXPECT_EQ(centre, s.store->view()->bounds().center());
    // The request must be in flight before virtual time is moved.
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("store/index.html"), 1, 30000));
    // At 9.9 s the spinner still turns and the page is still loading.
    s.clock.advance(9.9);
    EXPECT_TRUE(s.spinning());
    EXPECT_TRUE(s.web()->isLoading());
    // Reaching exactly 10.0 s stops the spinner, and the timeout raises no alert.
    s.clock.advance(0.1);
    EXPECT_FALSE(s.spinning());
    EXPECT_FALSE(s.alert());
}
