// The page engine of the web view on Qt WebEngine, built as the plugin "webengine" so that Qt
// WebEngine is loaded only when the first web view is made (see platform/ui/WKWebEngine.h).

#include "platform/ui/WKWebEngine.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace {

using platform::WKWebEngineClient;

// Hands main-frame navigation decisions to the client. The page calls the client pointer without
// owning it, so the client must outlive the page.
class Page : public QWebEnginePage {
public:
    Page(WKWebEngineClient* client, QObject* parent) : QWebEnginePage(parent), m_client(client) {}

protected:
    // Subframe navigations are always allowed. Only main-frame ones go to the client, and a false
    // answer cancels that navigation.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        Q_UNUSED(type);
        if (!isMainFrame)
            return true;
        return m_client->webEngineAllowsNavigation(url);
    }

private:
    WKWebEngineClient* m_client;
};

// The page is parented to the view and goes with it. The signals are connected with the view as
// context, so the lambdas stop firing once the view is destroyed. client is captured as a raw
// pointer and not owned.
class Engine : public QWebEngineView, public platform::WKWebEngine {
public:
    Engine(QWidget* parent, WKWebEngineClient* client) : QWebEngineView(parent)
    {
        auto* page = new Page(client, this);
        setPage(page);
        // Each start is reported once, and each ending status becomes one webEngineLoadFinished
        // call. Its third argument is true for success, for a stop and for a failure in the HTTP
        // status-code domain, and false for any other failure.
        QObject::connect(page, &QWebEnginePage::loadingChanged, this, [client](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                client->webEngineLoadStarted();
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                client->webEngineLoadFinished(true, QString(), true);
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                // An empty error string is replaced, so the client always receives some text.
                client->webEngineLoadFinished(false, info.errorString().isEmpty() ? QStringLiteral("load failed") : info.errorString(),
                                              info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain);
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                // A stopped load is reported as a failure with the text "cancelled".
                client->webEngineLoadFinished(false, QStringLiteral("cancelled"), true);
                break;
            }
        });
        // Qt's load progress is a percentage from 0 to 100, passed on unchanged.
        QObject::connect(page, &QWebEnginePage::loadProgress, this, [client](int p) { client->webEngineLoadProgress(p); });
        // A chain without a root the engine knows may still lead to a CA the web view trusts.
        QObject::connect(page, &QWebEnginePage::certificateError, this, [client](QWebEngineCertificateError error) {
            // Only an unknown-authority error can be overruled, and only when the client trusts
            // the chain for that host; every other certificate error is rejected.
            if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid
                && client->webEngineTrustsCertificateChain(error.certificateChain(), error.url().host()))
                error.acceptCertificate();
            else
                error.rejectCertificate();
        });
    }

    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { QWebEngineView::load(url); }
    void setHtml(const QString& html, const QUrl& baseURL) override { QWebEngineView::setHtml(html, baseURL); }
    void reload() override { QWebEngineView::reload(); }
    void stop() override { QWebEngineView::stop(); }
    bool canGoBack() const override { return history()->canGoBack(); }
    bool canGoForward() const override { return history()->canGoForward(); }
    void back() override { history()->back(); }
    void forward() override { history()->forward(); }
    QUrl url() const override { return QWebEngineView::url(); }
    QString title() const override { return QWebEngineView::title(); }
    // The callback runs later with the script's result. An empty done is allowed, and the result
    // is then dropped.
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        page()->runJavaScript(script, [done = std::move(done)](const QVariant& v) {
            if (done)
                done(v);
        });
    }
};

} // namespace

// The Qt plugin through which the web view obtains engines; the IID and the interface declaration
// bind it to WKWebEngineFactory.
class WebEnginePlugin : public QObject, public platform::WKWebEngineFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QB_WKWEBENGINEFACTORY_IID)
    Q_INTERFACES(platform::WKWebEngineFactory)

public:
    // A value the user already set for the variable is kept. The variable has to be in the
    // environment before Qt WebEngine starts its processes, which is why it is set here, before an
    // engine is made.
    platform::WKWebEngine* createWebEngine(QWidget* parent, WKWebEngineClient* client) override
    {
        // Chromium's sandbox refuses to start for the root user; the page then runs unsandboxed.
        if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The engine is a widget with parent as its parent, so a non-null parent deletes it along
        // with itself.
        return new Engine(parent, client);
    }
};

#include "WebEnginePlugin.moc"
