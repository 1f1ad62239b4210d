#pragma once
// The seam between the web view and the page engine behind it. The engine (Qt WebEngine, which
// is large) lives in the plugin "webengine" (plugins/webengine), loaded through
// platform::Plugins when the first web view is made, so that a program that never shows a web
// page never loads it. Header only: the plugin links no library of ours.
// Main thread; the engine's widget is owned by its parent, the web view.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>

class QWidget;

namespace platform {

// What the engine reports to its web view.
class WKWebEngineClient {
public:
    virtual ~WKWebEngineClient() = default;
    // Asked for every main-frame navigation; false stops it.
    virtual bool webEngineAllowsNavigation(const QUrl& url) = 0;
    virtual void webEngineLoadStarted() = 0;
    virtual void webEngineLoadProgress(int percent) = 0;
    // ok false: failed, with a text for the error ("cancelled" when stopped). `serverAnswered`
    // false: no answer came from the server (no connection, name or certificate), so the page
    // never committed, however far the engine's own error page got.
    virtual void webEngineLoadFinished(bool ok, const QString& error, bool serverAnswered) = 0;
    // Asked when the engine finds no root it trusts for a server's chain; true lets the load
    // go on.
    virtual bool webEngineTrustsCertificateChain(const QList<QSslCertificate>& chain, const QString& host) = 0;
};

// One page. It lives as long as its widget.
class WKWebEngine {
public:
    virtual ~WKWebEngine() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseURL) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    // The result arrives later on the main thread.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The plugin's root object implements this.
class WKWebEngineFactory {
public:
    virtual ~WKWebEngineFactory() = default;
    // A page whose widget is a child of `parent`, reporting to `client` (which must outlive
    // the widget).
    virtual WKWebEngine* createWebEngine(QWidget* parent, WKWebEngineClient* client) = 0;
};

} // namespace platform

#define QB_WKWEBENGINEFACTORY_IID "org.quellbreeze.WKWebEngineFactory/2"
Q_DECLARE_INTERFACE(platform::WKWebEngineFactory, QB_WKWEBENGINEFACTORY_IID)
