#pragma once
// A web view on Qt WebEngine: loads pages and HTML, keeps a history, and reports the life of
// each navigation to its delegate: provisional start, commit, finish, and failure before or
// after the commit. Qt WebEngine is loaded (as the plugin "webengine") when the first web view
// is made, not before. Without the plugin every load fails with the error "web view
// unavailable".

#include "platform/ui/UIView.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {

class WKWebView;
class WKWebEngine;

class WKNavigationDelegate {
public:
    virtual ~WKNavigationDelegate() = default;
    // Whether to follow a link or load a page; every navigation is asked.
    virtual bool webViewDecidePolicyForNavigationAction(WKWebView* webView, const QUrl& url);
    virtual void webViewDidStartProvisionalNavigation(WKWebView* webView);
    virtual void webViewDidCommitNavigation(WKWebView* webView);
    virtual void webViewDidFinishNavigation(WKWebView* webView);
    virtual void webViewDidFailProvisionalNavigationWithError(WKWebView* webView, const QString& error);
    virtual void webViewDidFailNavigationWithError(WKWebView* webView, const QString& error);
};

class WKWebView : public UIView {
    Q_OBJECT

public:
    explicit WKWebView(const QRectF& frame = QRectF());
    ~WKWebView() override;

    // Whether the page engine is installed; this does not load it.
    static bool isAvailable();

    void loadRequest(const QUrl& url);
    void loadHTMLString(const QString& html, const QUrl& baseURL = QUrl());
    void reload();
    void stopLoading();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    bool isLoading() const { return m_loading; }
    QUrl url() const;
    QString title() const;
    double estimatedProgress() const { return m_progress; }
    // Runs script in the page; the result arrives later on the main thread.
    void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> completion = {});

    WKNavigationDelegate* navigationDelegate() const;
    void setNavigationDelegate(WKNavigationDelegate* delegate);

    // The Qt widget showing the page (null without Qt WebEngine).
    QWidget* engineView() const { return m_engine.data(); }

    // The page engine trusts only the system's certificate authorities. When it finds no
    // trusted root for a server's chain, the load goes on only if this check passes: the chain
    // leads to a CA of the file named by the setting "tls/caFile", is valid now, is meant for
    // a TLS server and names the host. Without that file nothing more is trusted.
    static bool trustsCertificateChain(const QList<QSslCertificate>& chain, const QString& host, QString* error = nullptr);

    void layoutSubviews() override;

    // Asks the delegate whether a navigation of the page may happen.
    bool allowNavigation(const QUrl& url);

private:
    class EngineClient;
    // The page engine while its widget lives.
    WKWebEngine* engine() const;

    void loadStarted();
    void loadProgress(int percent);
    void loadFinished(bool ok, const QString& error);
    void failWithoutEngine();

    std::unique_ptr<EngineClient> m_client;
    WKWebEngine* m_backend = nullptr;
    QPointer<QWidget> m_engine;
    WKNavigationDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    bool m_loading = false;
    bool m_committed = false;
    double m_progress = 0;
};

} // namespace platform
