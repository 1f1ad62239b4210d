// The web view on Qt WebEngine: a page loads and reports its navigation, history works, a
// navigation the delegate refuses does not happen, and a failed load is reported. Qt WebEngine
// is loaded only when the first web view is made.
#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/ui/UIWindow.h"
#include "platform/ui/WKWebView.h"

#include "core/VXDBaseNavigationController.h"
#include "core/VXDBaseViewController.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;

namespace {
// Refuses any URL whose text contains refuse; an empty refuse allows every navigation. Each
// callback adds its name to log.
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
// The Qt WebEngine libraries mapped into this process, from the kernel's list of its mappings.
QStringList webEngineLibrariesLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    // An unreadable maps file gives a marker entry, so the "[]" expectation fails with a visible
    // reason.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The file name is the text after the last slash. Mappings with no path give an empty name
        // and are skipped.
        const int slash = line.lastIndexOf('/');
        const QString file = QString::fromUtf8(slash >= 0 ? line.mid(slash + 1) : QByteArray());
        // A library is mapped in several segments, so each name is kept once.
        if (file.startsWith(QStringLiteral("libQt6WebEngine")) && !found.contains(file))
            found.append(file);
    }
    return found;
}

} // namespace

// Run by the test below in a fresh process: the process of one test program loads, before any
// web view exists, every library the application links.
TEST(WebViewUiChildProcess, DISABLED_LoadsWebEngineOnFirstWebView)
{
    UIWindow window;
    auto screen = std::make_shared<VXDBaseViewController>();
    auto navigation = std::make_shared<VXDBaseNavigationController>(screen);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
    // Settles so that anything showing the base controllers would load is already mapped before
    // the BEFORE line.
    qbtest::settle();
    printf("BEFORE [%s]\n", qPrintable(webEngineLibrariesLoaded().join(u' ')));

    auto* web = new WKWebView(window.bounds());
    window.addSubview(web);
    printf("AFTER [%s]\n", qPrintable(webEngineLibrariesLoaded().join(u' ')));
    // Flushes so that both lines reach the parent before the child process exits.
    fflush(stdout);
}

TEST(WebViewUi, WebEngineIsLoadedOnlyWhenAWebViewIsMade)
{
    if (!WKWebView::isAvailable())
        GTEST_SKIP() << "built without Qt WebEngine";
    // A fresh process keeps earlier tests that already made a web view from affecting the BEFORE
    // list.
    const qbtest::ChildTestResult child =
        qbtest::runChildTest(QStringLiteral("WebViewUiChildProcess.DISABLED_LoadsWebEngineOnFirstWebView"), {.timeoutMs = 60000});
    ASSERT_TRUE(child.finished);
    const QString& out = child.output;
    QString before = QStringLiteral("(missing)");
    QString after = QStringLiteral("(missing)");
    // mid(7) and mid(6) strip "BEFORE " and "AFTER ". A line that never appears leaves
    // "(missing)".
    for (const QString& line : out.split(u'\n')) {
        if (line.startsWith(QStringLiteral("BEFORE ")))
            before = line.mid(7);
        else if (line.startsWith(QStringLiteral("AFTER ")))
            after = line.mid(6);
    }
    EXPECT_EQ(before, QStringLiteral("[]")) << out.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("libQt6WebEngineCore.so.6"))) << out.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("libQt6WebEngineWidgets.so.6"))) << out.toStdString();
}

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
    // Waits, with a timeout argument of 30000, for the finish callback. On failure it prints the
    // log collected so far.
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder.log.contains(QStringLiteral("finish")); }, 30000)) << recorder.log.join(',').toStdString();
    EXPECT_EQ(recorder.log.first(), QStringLiteral("start"));
    EXPECT_LT(recorder.log.indexOf(QStringLiteral("commit")), recorder.log.indexOf(QStringLiteral("finish")));
    EXPECT_EQ(web->title(), QStringLiteral("Store"));
    QVariant heading;
    // The JavaScript result arrives in a callback, so the test waits until the variant becomes
    // valid.
    web->evaluateJavaScript(QStringLiteral("document.querySelector('h1').textContent"), [&](const QVariant& v) { heading = v; });
    ASSERT_TRUE(qbtest::waitUntil([&] { return heading.isValid(); }, 10000));
    EXPECT_EQ(heading.toString(), QStringLiteral("商店 Store"));
    EXPECT_FALSE(web->canGoBack());

    // A load the delegate refuses does not start.
    recorder.log.clear();
    recorder.refuse = QStringLiteral("forbidden");
    web->loadRequest(QUrl(QStringLiteral("https://forbidden.invalid/")));
    // The predicate is always false, so this just runs the event loop for 500. That gives a
    // refused load time to have finished, and the return value is ignored.
    qbtest::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(recorder.log.contains(QStringLiteral("finish")));

    // An unreachable page fails before anything is shown.
    recorder.log.clear();
    recorder.refuse.clear();
    web->loadRequest(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    // Either failure callback is accepted; the test does not pin which one fires.
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder.log.contains(QStringLiteral("failProvisional")) || recorder.log.contains(QStringLiteral("fail")); }, 30000))
        << recorder.log.join(',').toStdString();
}
