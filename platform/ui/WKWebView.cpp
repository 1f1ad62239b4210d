#include "platform/ui/WKWebView.h"

#include "platform/foundation/DispatchQueue.h"

#ifdef QB_HAVE_WEBENGINEWIDGETS
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif

#include <unistd.h>

namespace platform {

bool WKNavigationDelegate::webViewDecidePolicyForNavigationAction(WKWebView*, const QUrl&) { return true; }
void WKNavigationDelegate::webViewDidStartProvisionalNavigation(WKWebView*) {}
void WKNavigationDelegate::webViewDidCommitNavigation(WKWebView*) {}
void WKNavigationDelegate::webViewDidFinishNavigation(WKWebView*) {}
void WKNavigationDelegate::webViewDidFailProvisionalNavigationWithError(WKWebView*, const QString&) {}
void WKNavigationDelegate::webViewDidFailNavigationWithError(WKWebView*, const QString&) {}

#ifdef QB_HAVE_WEBENGINEWIDGETS
namespace {
class Page : public QWebEnginePage {
public:
    Page(WKWebView* view, QObject* parent) : QWebEnginePage(parent), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        Q_UNUSED(type);
        if (!isMainFrame || !m_view)
            return true;
        return m_view->allowNavigation(url);
    }

private:
    QPointer<WKWebView> m_view;
};
} // namespace
#endif

bool WKWebView::isAvailable()
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    return true;
#else
    return false;
#endif
}

WKWebView::WKWebView(const QRectF& frame) : UIView(frame)
{
    setBackgroundColor(QColor(255, 255, 255));
#ifdef QB_HAVE_WEBENGINEWIDGETS
    // Chromium's sandbox refuses to start for the root user; the page then runs unsandboxed.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto* engine = new QWebEngineView(this);
    auto* page = new Page(this, engine);
    engine->setPage(page);
    m_engine = engine;
    QObject::connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            loadStarted();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            loadFinished(true, QString());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // Without an answer from the server (no connection, name, certificate) the page
            // never committed, however far the engine's own error page got.
            if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)
                m_committed = false;
            loadFinished(false, info.errorString().isEmpty() ? QStringLiteral("load failed") : info.errorString());
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            loadFinished(false, QStringLiteral("cancelled"));
            break;
        }
    });
    QObject::connect(page, &QWebEnginePage::loadProgress, this, [this](int p) { loadProgress(p); });
    // A chain without a root the engine knows may still lead to the configured CA.
    QObject::connect(page, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
        if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid
            && trustsCertificateChain(error.certificateChain(), error.url().host()))
            error.acceptCertificate();
        else
            error.rejectCertificate();
    });
    engine->show();
#endif
}

WKWebView::~WKWebView() = default;

WKNavigationDelegate* WKWebView::navigationDelegate() const
{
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
    return !d || d->webViewDecidePolicyForNavigationAction(this, url);
}

void WKWebView::failWithoutEngine()
{
    QPointer<WKWebView> self(this);
    DispatchQueue::main()->async([self] {
        if (!self)
            return;
        if (auto* d = self->navigationDelegate())
            d->webViewDidFailProvisionalNavigationWithError(self, QStringLiteral("web view unavailable"));
    });
}

void WKWebView::loadRequest(const QUrl& url)
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    static_cast<QWebEngineView*>(m_engine.data())->load(url);
#else
    Q_UNUSED(url);
    failWithoutEngine();
#endif
}

void WKWebView::loadHTMLString(const QString& html, const QUrl& baseURL)
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    static_cast<QWebEngineView*>(m_engine.data())->setHtml(html, baseURL);
#else
    Q_UNUSED(html);
    Q_UNUSED(baseURL);
    failWithoutEngine();
#endif
}

void WKWebView::reload()
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    static_cast<QWebEngineView*>(m_engine.data())->reload();
#endif
}

void WKWebView::stopLoading()
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    static_cast<QWebEngineView*>(m_engine.data())->stop();
#endif
}

bool WKWebView::canGoBack() const
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    return static_cast<QWebEngineView*>(m_engine.data())->history()->canGoBack();
#else
    return false;
#endif
}

bool WKWebView::canGoForward() const
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    return static_cast<QWebEngineView*>(m_engine.data())->history()->canGoForward();
#else
    return false;
#endif
}

void WKWebView::goBack()
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    static_cast<QWebEngineView*>(m_engine.data())->history()->back();
#endif
}

void WKWebView::goForward()
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    static_cast<QWebEngineView*>(m_engine.data())->history()->forward();
#endif
}

QUrl WKWebView::url() const
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    return static_cast<QWebEngineView*>(m_engine.data())->url();
#else
    return QUrl();
#endif
}

QString WKWebView::title() const
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    return static_cast<QWebEngineView*>(m_engine.data())->title();
#else
    return QString();
#endif
}

void WKWebView::evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> completion)
{
#ifdef QB_HAVE_WEBENGINEWIDGETS
    QPointer<WKWebView> self(this);
    static_cast<QWebEngineView*>(m_engine.data())->page()->runJavaScript(script, [self, completion](const QVariant& v) {
        if (self && completion)
            completion(v);
    });
#else
    Q_UNUSED(script);
    if (completion)
        DispatchQueue::main()->async([completion] { completion(QVariant()); });
#endif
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
    m_committed = false;
    m_progress = 0;
    if (auto* d = navigationDelegate())
        d->webViewDidStartProvisionalNavigation(this);
}

void WKWebView::loadProgress(int percent)
{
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
        if (!m_committed) {
            m_committed = true;
            if (d)
                d->webViewDidCommitNavigation(this);
        }
        if ((d = navigationDelegate()))
            d->webViewDidFinishNavigation(this);
        return;
    }
    if (!d)
        return;
    if (m_committed)
        d->webViewDidFailNavigationWithError(this, error);
    else
        d->webViewDidFailProvisionalNavigationWithError(this, error);
}

} // namespace platform
