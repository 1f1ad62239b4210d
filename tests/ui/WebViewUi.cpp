// The web view on Qt WebEngine: a page loads and reports its navigation, history works, a
// navigation the delegate refuses does not happen, and a failed load is reported.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/ui/UIWindow.h"
#include "platform/ui/WKWebView.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;

namespace {
struct Recorder : WKNavigationDelegate {
    QStringList log;
    QString refuse;
    bool webViewDecidePolicyForNavigationAction(WKWebView*, const QUrl& url) override
    {
        return refuse.isEmpty() || !url.toString().contains(refuse);
    }
    void webViewDidStartProvisionalNavigation(WKWebView*) override { log << QStringLiteral("start"); }
    void webViewDidCommitNavigation(WKWebView*) override { log << QStringLiteral("commit"); }
    void webViewDidFinishNavigation(WKWebView*) override { log << QStringLiteral("finish"); }
    void webViewDidFailProvisionalNavigationWithError(WKWebView*, const QString&) override { log << QStringLiteral("failProvisional"); }
    void webViewDidFailNavigationWithError(WKWebView*, const QString&) override { log << QStringLiteral("fail"); }
};
} // namespace

TEST(WebViewUi, LoadsPagesAndReportsNavigations)
{
    if (!WKWebView::isAvailable())
        GTEST_SKIP() << "built without Qt WebEngine";
    UIWindow window;
    auto* web = new WKWebView(window.bounds());
    Recorder recorder;
    web->setNavigationDelegate(&recorder);
    window.addSubview(web);
    window.show();
    web->loadHTMLString(QStringLiteral("<html><head><title>Store</title></head><body><h1>商店 Store</h1></body></html>"),
                        QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder.log.contains(QStringLiteral("finish")); }, 30000)) << recorder.log.join(',').toStdString();
    EXPECT_EQ(recorder.log.first(), QStringLiteral("start"));
    EXPECT_LT(recorder.log.indexOf(QStringLiteral("commit")), recorder.log.indexOf(QStringLiteral("finish")));
    EXPECT_EQ(web->title(), QStringLiteral("Store"));
    QVariant heading;
    web->evaluateJavaScript(QStringLiteral("document.querySelector('h1').textContent"), [&](const QVariant& v) { heading = v; });
    ASSERT_TRUE(qbtest::waitUntil([&] { return heading.isValid(); }, 10000));
    EXPECT_EQ(heading.toString(), QStringLiteral("商店 Store"));
    EXPECT_FALSE(web->canGoBack());

    // A load the delegate refuses does not start.
    recorder.log.clear();
    recorder.refuse = QStringLiteral("forbidden");
    web->loadRequest(QUrl(QStringLiteral("https://forbidden.invalid/")));
    qbtest::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(recorder.log.contains(QStringLiteral("finish")));

    // An unreachable page fails before anything is shown.
    recorder.log.clear();
    recorder.refuse.clear();
    web->loadRequest(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder.log.contains(QStringLiteral("failProvisional")) || recorder.log.contains(QStringLiteral("fail")); }, 30000))
        << recorder.log.join(',').toStdString();
}
