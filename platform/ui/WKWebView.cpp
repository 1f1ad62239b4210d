/*
 * Wraps a page engine loaded from a plugin when the view is built, passing the view's navigation,
 * history and script calls to it; without the plugin, calls do nothing, return empty values or
 * report failure. Engine reports arrive through an EngineClient owned by the view and become the
 * navigation delegate's start, commit, finish and fail calls, with the commit inferred from
 * progress. The delegate is held as a plain pointer, and when it is a QObject it is also guarded,
 * so a destroyed delegate reads as null.
 */
#include "platform/ui/WKWebView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Plugins.h"
#include "platform/ui/WKWebEngine.h"

namespace platform {

namespace {
const QString kEnginePlugin = QStringLiteral("webengine");
}

// The defaults allow every navigation and ignore every event, so a delegate overrides only what it
// needs.
bool WKNavigationDelegate::webViewDecidePolicyForNavigationAction(WKWebView*, const QUrl&) { return true; }
void WKNavigationDelegate::webViewDidStartProvisionalNavigation(WKWebView*) {}
void WKNavigationDelegate::webViewDidCommitNavigation(WKWebView*) {}
void WKNavigationDelegate::webViewDidFinishNavigation(WKWebView*) {}
void WKNavigationDelegate::webViewDidFailProvisionalNavigationWithError(WKWebView*, const QString&) {}
void WKNavigationDelegate::webViewDidFailNavigationWithError(WKWebView*, const QString&) {}

// What the page engine reports, passed on to the web view.
class WKWebView::EngineClient : public WKWebEngineClient {
public:
    explicit EngineClient(WKWebView* view) : m_view(view) {}
    bool webEngineAllowsNavigation(const QUrl& url) override { return m_view->allowNavigation(url); }
    void webEngineLoadStarted() override { m_view->loadStarted(); }
    void webEngineLoadProgress(int percent) override { m_view->loadProgress(percent); }
    void webEngineLoadFinished(bool ok, const QString& error, bool serverAnswered) override
    {
        // With no answer from the server the page never committed, even if the engine's own error
        // page pushed progress past the commit point, so loadFinished reports a provisional
        // failure.
        if (!ok && !serverAnswered)
            m_view->m_committed = false;
        m_view->loadFinished(ok, error);
    }
    bool webEngineTrustsCertificateChain(const QList<QSslCertificate>& chain, const QString& host) override
    {
        // Trust is decided by the view's static policy, not per view.
        return WKWebView::trustsCertificateChain(chain, host);
    }

private:
    WKWebView* m_view;
};

bool WKWebView::isAvailable()
{
    return Plugins::isInstalled(kEnginePlugin);
}

WKWebView::WKWebView(const QRectF& frame) : UIView(frame), m_client(std::make_unique<EngineClient>(this))
{
    setBackgroundColor(QColor(255, 255, 255));
    // Null when the plugin is missing or does not implement the factory; the view then has no
    // engine and every call takes its fallback.
    auto* factory = qobject_cast<WKWebEngineFactory*>(Plugins::instance(kEnginePlugin));
    if (!factory)
        return;
    // m_client was built earlier in the initializer list, so the engine reports to a live client
    // from the start.
    m_backend = factory->createWebEngine(this, m_client.get());
    m_engine = m_backend->widget();
    m_engine->show();
}

WKWebView::~WKWebView()
{
    // The page goes before the client it reports to.
    delete m_engine.data();
}

WKWebEngine* WKWebView::engine() const
{
    // m_engine clears itself when the widget is deleted, and the page lives as long as its widget,
    // so the backend is handed out only while that widget exists.
    return m_engine ? m_backend : nullptr;
}

WKNavigationDelegate* WKWebView::navigationDelegate() const
{
    // A destroyed QObject delegate reads as null; a delegate that is not a QObject has no guard
    // and is returned as it is.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void WKWebView::setNavigationDelegate(WKNavigationDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

bool WKWebView::allowNavigation(const QUrl& url)
{
    auto* d = navigationDelegate();
    // With no delegate every navigation is allowed.
    return !d || d->webViewDecidePolicyForNavigationAction(this, url);
}

void WKWebView::failWithoutEngine()
{
    QPointer<WKWebView> self(this);
    // Posted to the main queue so the delegate is not called from inside loadRequest or
    // loadHTMLString; the QPointer skips the report if the view is destroyed first.
    DispatchQueue::main()->async([self] {
        if (!self)
            return;
        if (auto* d = self->navigationDelegate())
            d->webViewDidFailProvisionalNavigationWithError(self, QStringLiteral("web view unavailable"));
    });
}

void WKWebView::loadRequest(const QUrl& url)
{
    if (auto* e = engine())
        e->load(url);
    else
        failWithoutEngine();
}

void WKWebView::loadHTMLString(const QString& html, const QUrl& baseURL)
{
    if (auto* e = engine())
        e->setHtml(html, baseURL);
    else
        failWithoutEngine();
}

void WKWebView::reload()
{
    if (auto* e = engine())
        e->reload();
}

void WKWebView::stopLoading()
{
    if (auto* e = engine())
        e->stop();
}

bool WKWebView::canGoBack() const
{
    auto* e = engine();
    return e && e->canGoBack();
}

bool WKWebView::canGoForward() const
{
    auto* e = engine();
    return e && e->canGoForward();
}

void WKWebView::goBack()
{
    if (auto* e = engine())
        e->back();
}

void WKWebView::goForward()
{
    if (auto* e = engine())
        e->forward();
}

QUrl WKWebView::url() const
{
    auto* e = engine();
    return e ? e->url() : QUrl();
}

QString WKWebView::title() const
{
    auto* e = engine();
    return e ? e->title() : QString();
}

void WKWebView::evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> completion)
{
    auto* e = engine();
    if (!e) {
        // Without an engine the completion still runs, later, with a null QVariant.
        if (completion)
            DispatchQueue::main()->async([completion] { completion(QVariant()); });
        return;
    }
    QPointer<WKWebView> self(this);
    // The result is dropped if the view is destroyed before the engine answers.
    e->runJavaScript(script, [self, completion](const QVariant& v) {
        if (self && completion)
            completion(v);
    });
}

void WKWebView::layoutSubviews()
{
    UIView::layoutSubviews();
    if (m_engine)
        m_engine->setGeometry(rect());
}

void WKWebView::loadStarted()
{
    m_loading = true;
    // A new load resets the commit flag and progress, so each navigation gets its own commit.
    m_committed = false;
    m_progress = 0;
    if (auto* d = navigationDelegate())
        d->webViewDidStartProvisionalNavigation(this);
}

void WKWebView::loadProgress(int percent)
{
    // Percent becomes a fraction: 50 gives 0.5.
    m_progress = percent / 100.0;
    // The first content of the new page counts as the commit.
    if (m_loading && !m_committed && percent > 10) {
        m_committed = true;
        if (auto* d = navigationDelegate())
            d->webViewDidCommitNavigation(this);
    }
}

void WKWebView::loadFinished(bool ok, const QString& error)
{
    m_loading = false;
    m_progress = 1;
    auto* d = navigationDelegate();
    if (ok) {
        // A load that finishes without any progress report above 10 still gets its commit before
        // the finish.
        if (!m_committed) {
            m_committed = true;
            if (d)
                d->webViewDidCommitNavigation(this);
        }
        // Read again because the commit call may have destroyed or replaced the delegate.
        if ((d = navigationDelegate()))
            d->webViewDidFinishNavigation(this);
        return;
    }
    if (!d)
        return;
    // A failure after the commit is a navigation failure; before it, a provisional one.
    if (m_committed)
        d->webViewDidFailNavigationWithError(this, error);
    else
        d->webViewDidFailProvisionalNavigationWithError(this, error);
}

} // namespace platform
