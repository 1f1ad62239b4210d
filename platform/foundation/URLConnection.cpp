/*
 * Loads HTTP and HTTPS requests through Qt Network, asynchronously on the main thread or blocking
 * on a worker. A URLConnection gets its transport from URLTransport::create, which gives a
 * NetworkTransport unless a test factory supplies one. The connection passes its Private to the
 * transport as the client, and Private turns the transport's reports into delegate calls while
 * keeping an idle time-out. Each connection goes Idle, Loading, Done, and every report that
 * arrives once Done is ignored. A started connection is held in activeConnections until release,
 * which ends its timer, cancels its transport and drops its delegate. HTTPS requests verify the
 * peer against the system's authorities plus the configured CA file, which are cached in
 * TrustCache.
 */
#include "platform/foundation/URLConnection.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcHttp, "qb.http", QtInfoMsg)

namespace platform {

// ---- requests and responses ----------------------------------------------------------

URLRequest::URLRequest(const QUrl& url, URLRequestCachePolicy cachePolicy, double timeoutInterval)
    : m_url(url), m_cachePolicy(cachePolicy), m_timeout(timeoutInterval)
{
}

// Header names match without regard to case. The first match wins, and an absent field gives a
// null QByteArray.
QByteArray URLRequest::valueForHTTPHeaderField(const QByteArray& field) const
{
    for (const auto& [name, value] : m_headers)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// An existing field keeps its spelling and position and only its value changes. A new field is
// appended. A null value removes the field, so setting a null value on an absent field does
// nothing.
void URLRequest::setValueForHTTPHeaderField(const QByteArray& value, const QByteArray& field)
{
    for (auto it = m_headers.begin(); it != m_headers.end(); ++it) {
        if (it->first.compare(field, Qt::CaseInsensitive) == 0) {
            if (value.isNull())
                m_headers.erase(it);
            else
                it->second = value;
            return;
        }
    }
    if (!value.isNull())
        m_headers.append({field, value});
}

QString URLRequest::redactedDescription() const
{
    const QString where = m_url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                              .toString(QUrl::FullyEncoded);
    return m_method + QLatin1Char(' ') + where;
}

URLResponse::URLResponse(const QUrl& url, int statusCode, QHash<QByteArray, QByteArray> headers,
                         int64_t expectedContentLength)
    : m_url(url), m_statusCode(statusCode), m_headers(std::move(headers)),
      m_expectedContentLength(expectedContentLength)
{
}

QString URLResponse::MIMEType() const
{
    // This relies on makeResponse lower-casing header names. "Text/HTML; charset=UTF-8" gives
    // "text/html", and a missing header gives an empty string.
    const QByteArray type = m_headers.value("content-type");
    return QString::fromLatin1(type.split(';').first().trimmed().toLower());
}

QString URLResponse::textEncodingName() const
{
    const QList<QByteArray> parts = m_headers.value("content-type").split(';');
    // Only the parameters after the media type are searched. `text/html; Charset="UTF-8"` gives
    // "utf-8", and no charset parameter gives an empty string.
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("charset="))
            return QString::fromLatin1(p.mid(8).trimmed()).remove(QLatin1Char('"')).toLower();
    }
    return {};
}

// ---- TLS trust -----------------------------------------------------------------------

namespace {

// The system's authorities are read once and kept. The CA file's certificates are stored with the
// path, time and size they were read at, so a changed file is read again. waitingForSystem holds
// the transport starts that wait for the system read. The mutex guards every field.
struct TrustCache {
    std::mutex mutex;
    bool haveSystem = false;
    bool loadingSystem = false;
    std::vector<std::function<void()>> waitingForSystem;
    QList<QSslCertificate> system;
    QString caFile;
    QDateTime caFileModified;
    qint64 caFileSize = -1;
    QList<QSslCertificate> extra;
};

TrustCache& trustCache()
{
    // The cache is never freed, so it stays usable for the whole process.
    static auto* cache = new TrustCache();
    return *cache;
}

bool needsSystemAuthorities(const URLRequest& request)
{
    // Only HTTPS requests with a CA file build their configuration from the whole system store
    // (see tlsConfiguration), so only they must wait for it.
    return request.URL().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !Settings::string(QStringLiteral("tls/caFile")).isEmpty();
}

// Whether a request can be made without reading the system's authorities first; when not,
// they are read once on a worker (a few hundred milliseconds of parsing, which would hold the
// main thread and with it the application's first frame) and `then` runs on the main queue
// afterwards. Main thread.
bool systemAuthoritiesReady(std::function<void()> then)
{
    TrustCache& cache = trustCache();
    {
        std::lock_guard lock(cache.mutex);
        // Later callers while a read is running only add their task, so one worker read serves
        // them all.
        if (cache.haveSystem)
            return true;
        cache.waitingForSystem.push_back(std::move(then));
        if (cache.loadingSystem)
            return false;
        cache.loadingSystem = true;
    }
    // The read and the cache update happen on the worker. Each waiting task is then posted to the
    // main queue, so `then` never runs inside this call.
    DispatchQueue::global()->async([] {
        QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        std::vector<std::function<void()>> waiting;
        {
            TrustCache& cache = trustCache();
            std::lock_guard lock(cache.mutex);
            // tlsConfiguration may have read the store on another thread meanwhile; that copy is
            // kept.
            if (!cache.haveSystem) {
                cache.system = std::move(system);
                cache.haveSystem = true;
            }
            cache.loadingSystem = false;
            // The tasks are swapped out under the lock and posted after it is released.
            waiting.swap(cache.waitingForSystem);
        }
        for (auto& task : waiting)
            DispatchQueue::main()->async(std::move(task));
    });
    return false;
}

// The system's CAs plus the CA file of the settings; never a configuration that skips
// verification.
QSslConfiguration tlsConfiguration()
{
    const QString configuredCA = Settings::string(QStringLiteral("tls/caFile"));
    if (configuredCA.isEmpty()) {
        // The system's CAs alone: the TLS backend looks a root up when a handshake needs it.
        // Reading the whole store here instead holds the first request on the main thread for
        // a quarter of a second, which is most of the application's start-up.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return config;
    }
    // loadSynchronously does not wait for the worker read, so the first such load can read the
    // system store here, holding the lock while it does.
    TrustCache& cache = trustCache();
    std::lock_guard lock(cache.mutex);
    if (!cache.haveSystem) {
        cache.system = QSslConfiguration::systemCaCertificates();
        cache.haveSystem = true;
    }
    const QString caFile = Settings::string(QStringLiteral("tls/caFile"));
    const QFileInfo info(caFile);
    // The file is read again when the path differs or its time or size changed. For example, a
    // file rewritten with the same size but a newer time is reloaded.
    if (caFile != cache.caFile || (!caFile.isEmpty() && (info.lastModified() != cache.caFileModified
                                                           || info.size() != cache.caFileSize))) {
        cache.caFile = caFile;
        cache.caFileModified = info.lastModified();
        cache.caFileSize = caFile.isEmpty() ? -1 : info.size();
        cache.extra.clear();
        if (!caFile.isEmpty()) {
            cache.extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
            // A file with no readable PEM certificate only logs a warning. The configuration then
            // trusts the system's authorities alone.
            if (cache.extra.isEmpty())
                qCWarning(lcHttp) << "no CA certificate could be read from" << caFile;
        }
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(cache.system + cache.extra);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QNetworkRequest makeNetworkRequest(const URLRequest& request)
{
    QNetworkRequest qrequest(request.URL());
    for (const auto& [name, value] : request.allHTTPHeaderFields())
        qrequest.setRawHeader(name, value);
    // Only ReloadIgnoringLocalAndRemoteCacheData bypasses Qt's cache for both load and save. Every
    // other policy prefers the network but may use the cache.
    if (request.cachePolicy() == URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData) {
        qrequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        qrequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    } else {
        qrequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    }
    // Redirects are followed except to a less safe scheme, so a redirect from https to http is not
    // followed.
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.URL().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        qrequest.setSslConfiguration(tlsConfiguration());
    return qrequest;
}

bool isSupportedURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// An HTTP error status is a reply like any other (the client reads its body); only a
// failure to get a complete reply is a load error.
bool isHttpLevelError(QNetworkReply* reply)
{
    // Without an HTTP status no reply came back, so any error is a load failure.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int e = reply->error();
    // With a status, these error codes mean the server answered. The client then gets that
    // response and its body, while every other code is still a load failure.
    return (e >= 201 && e <= 299) || e == QNetworkReply::ProtocolInvalidOperationError || (e >= 401 && e <= 499);
}

URLError mapError(QNetworkReply* reply, const QList<QSslError>& sslErrors)
{
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return {URLError::CannotConnectToHost, QStringLiteral("Could not connect to the server.")};
    case QNetworkReply::RemoteHostClosedError:
        return {URLError::NetworkConnectionLost, QStringLiteral("The network connection was lost.")};
    case QNetworkReply::HostNotFoundError:
        return {URLError::CannotFindHost, QStringLiteral("A server with the specified hostname could not be found.")};
    case QNetworkReply::TimeoutError:
        return {URLError::TimedOut, QStringLiteral("The request timed out.")};
    case QNetworkReply::OperationCanceledError:
        return {URLError::Cancelled, QStringLiteral("cancelled")};
    case QNetworkReply::SslHandshakeFailedError:
        // The certificate text comes from the first error recorded by the sslErrors slot. Without
        // one, the failure is reported as a generic TLS error.
        if (!sslErrors.isEmpty())
            return {URLError::ServerCertificateUntrusted,
                    QStringLiteral("The certificate for this server is invalid: %1").arg(sslErrors.first().errorString())};
        return {URLError::SecureConnectionFailed, QStringLiteral("A TLS error has occurred.")};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return {URLError::NotConnectedToInternet, QStringLiteral("The Internet connection appears to be offline.")};
    case QNetworkReply::ProtocolUnknownError:
        return {URLError::UnsupportedURL, QStringLiteral("unsupported URL")};
    default:
        // Codes not listed become BadServerResponse, with Qt's numeric code in the text.
        return {URLError::BadServerResponse, QStringLiteral("The server could not be reached (error %1).").arg(int(reply->error()))};
    }
}

URLError timedOutError()
{
    return {URLError::TimedOut, QStringLiteral("The request timed out.")};
}

URLError tooLargeError()
{
    return {URLError::DataLengthExceedsMaximum, QStringLiteral("The resource exceeds the maximum size.")};
}

URLResponse makeResponse(QNetworkReply* reply)
{
    QHash<QByteArray, QByteArray> headers;
    for (const auto& [name, value] : reply->rawHeaderPairs())
        headers.insert(name.toLower(), value);
    bool ok = false;
    // A missing or non-numeric Content-Length gives -1, meaning the length is unknown.
    int64_t length = headers.value("content-length").trimmed().toLongLong(&ok);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return URLResponse(reply->url(), status, std::move(headers), ok ? length : -1);
}

QNetworkAccessManager& mainManager()
{
    // Created on the main thread on first use; lives for the process.
    static auto* manager = new QNetworkAccessManager();
    return *manager;
}

std::unordered_map<URLConnection*, std::shared_ptr<URLConnection>>& activeConnections()
{
    // Holds strong references to started connections, keyed by address, so a running connection
    // stays alive though no caller keeps it. Only the main thread touches it.
    static auto* active = new std::unordered_map<URLConnection*, std::shared_ptr<URLConnection>>();
    return *active;
}

// ---- the Qt Network transport ----------------------------------------------------------

class NetworkTransport final : public URLTransport {
public:
    // Destroying the transport also detaches and aborts its reply.
    ~NetworkTransport() override { dropReply(); }

    void start(const URLRequest& request, URLTransportClient* client) override
    {
        // m_client is set before any wait, so a cancel during the wait clears it and the deferred
        // send is skipped.
        m_client = client;
        if (needsSystemAuthorities(request)) {
            const std::weak_ptr<bool> alive = m_alive;
            // The task captures `this`. `alive` expires when the transport is destroyed, so a task
            // that runs after that sends nothing.
            const bool ready = systemAuthoritiesReady([this, alive, request] {
                // Cancelled or gone meanwhile: nothing is sent.
                if (alive.lock() && m_client)
                    send(request);
            });
            if (!ready)
                return;
        }
        send(request);
    }

    void send(const URLRequest& request)
    {
        // Every asynchronous load goes through the one manager on the main thread.
        QNetworkReply* reply = mainManager().sendCustomRequest(makeNetworkRequest(request),
                                                               request.HTTPMethod().toLatin1(), request.HTTPBody());
        m_reply = reply;
        // The connection keeps a cancelled transport alive until its reports have unwound,
        // so `this` outlives every slot below; `m_client` is cleared by cancel.
        m_connections << QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this](const QList<QSslError>& errors) {
            m_sslErrors = errors;
        });
        // The handshake and upload progress report no data; they only keep the idle time-out from
        // firing.
        m_connections << QObject::connect(reply, &QNetworkReply::encrypted, reply, [this] {
            if (m_client)
                m_client->transportDidMakeProgress();
        });
        m_connections << QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this] {
            if (m_client)
                m_client->transportDidMakeProgress();
        });
        m_connections << QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] {
            if (!m_client || !m_reply)
                return;
            QNetworkReply* r = m_reply;
            // A transport-level error only counts as progress here. The failure itself is reported
            // once, at finish.
            if (r->error() != QNetworkReply::NoError && !isHttpLevelError(r)) {
                m_client->transportDidMakeProgress();
                return; // the failure is reported at finish
            }
            if (!reportResponse(r))
                return;
            const QByteArray data = r->readAll();
            if (!data.isEmpty())
                m_client->transportDidReceiveData(data);
            else
                m_client->transportDidMakeProgress();
        });
        m_connections << QObject::connect(reply, &QNetworkReply::finished, reply, [this] {
            if (!m_client || !m_reply)
                return;
            QNetworkReply* r = m_reply;
            if (r->error() != QNetworkReply::NoError && !isHttpLevelError(r)) {
                // m_client is cleared before the failure report, so any later signal of this reply
                // is ignored.
                URLTransportClient* client = std::exchange(m_client, nullptr);
                client->transportDidFail(mapError(r, m_sslErrors));
                return;
            }
            // A response is reported before any data, here too for a reply whose readyRead never
            // came.
            if (!reportResponse(r))
                return;
            const QByteArray data = r->readAll();
            if (!data.isEmpty()) {
                m_client->transportDidReceiveData(data);
                // The data report may end the connection, for example on too large a body. That
                // cancels this transport and clears m_client, so the finish report is skipped.
                if (!m_client)
                    return;
            }
            qCDebug(lcHttp) << "status" << r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            std::exchange(m_client, nullptr)->transportDidFinish();
        });
    }

    URLTransportResult loadSynchronously(const URLRequest& request) override
    {
        URLTransportResult result;
        // A private manager and event loop on the calling thread, since mainManager belongs to the
        // main thread.
        QNetworkAccessManager manager;
        QEventLoop loop;
        QList<QSslError> sslErrors;
        QNetworkReply* reply = manager.sendCustomRequest(makeNetworkRequest(request), request.HTTPMethod().toLatin1(),
                                                         request.HTTPBody());
        // owned is declared after the manager and the loop, so it deletes the reply before they
        // go.
        std::unique_ptr<QNetworkReply> owned(reply);
        // The body is taken as it comes, so that one past the bound is stopped there rather
        // than held whole.
        QByteArray body;
        bool tooLarge = false;
        const auto take = [&] {
            if (tooLarge)
                return;
            bool known = false;
            const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            // A declared length over the bound aborts on the first readyRead without reading
            // anything. An undeclared body is aborted when the bytes held plus the bytes waiting
            // would pass the bound.
            if ((known && declared > URLConnection::maximumBodyLength)
                || body.size() + reply->bytesAvailable() > URLConnection::maximumBodyLength) {
                tooLarge = true;
                reply->abort();
                return;
            }
            body += reply->readAll();
        };
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& e) { sslErrors = e; });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        {
            std::lock_guard lock(m_syncMutex);
            // A cancel that came before this point aborts at once. Otherwise m_syncReply lets a
            // later cancel queue its abort to this thread.
            if (m_syncCancelled)
                reply->abort();
            else
                m_syncReply = reply;
        }
        // A reply aborted above may already be finished, and exec would then wait for a finished
        // signal that has passed.
        if (!reply->isFinished())
            loop.exec();
        {
            std::lock_guard lock(m_syncMutex);
            m_syncReply = nullptr;
        }
        // This takes the bytes that arrived after the last readyRead, with the same bound check.
        if (!tooLarge && (reply->error() == QNetworkReply::NoError || isHttpLevelError(reply)))
            take();
        // tooLarge is checked before the error, since the abort it caused leaves
        // OperationCanceledError on the reply.
        if (tooLarge) {
            result.error = tooLargeError();
            return result;
        }
        if (reply->error() != QNetworkReply::NoError && !isHttpLevelError(reply)) {
            result.error = mapError(reply, sslErrors);
            return result;
        }
        result.response = makeResponse(reply);
        result.body = std::move(body);
        return result;
    }

    void cancel() override
    {
        {
            // A synchronous load: the reply lives on the loading thread, so the abort is
            // queued there.
            std::lock_guard lock(m_syncMutex);
            // The flag stays set, so a loadSynchronously that has not yet sent aborts as soon as
            // it does.
            m_syncCancelled = true;
            if (m_syncReply)
                QMetaObject::invokeMethod(m_syncReply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
        // Clearing the client first makes each slot of the asynchronous reply a no-op before the
        // reply is dropped.
        m_client = nullptr;
        dropReply();
    }

private:
    // Reports the response once, before any data; false when the client went away.
    bool reportResponse(QNetworkReply* r)
    {
        // Both readyRead and finished call this, and the flag keeps the response report to one.
        if (!m_responded) {
            m_responded = true;
            m_client->transportDidReceiveResponse(makeResponse(r));
        }
        // The response report may end the load, for example on a declared length over the bound.
        // The resulting cancel clears m_client and m_reply.
        return m_client && m_reply;
    }

    void dropReply()
    {
        if (!m_reply)
            return;
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // Only this transport's own connections: the reply's others carry Qt's own abort to
        // the network thread.
        for (const QMetaObject::Connection& connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        m_connections.clear();
        // Only a running reply is aborted. deleteLater is used because the caller may be inside
        // one of the reply's own signals.
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }

    URLTransportClient* m_client = nullptr;
    // Expires with the transport, for a start that waits for the system's authorities.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // QPointer turns null if the reply is deleted elsewhere, which the slots check through
    // m_reply.
    QPointer<QNetworkReply> m_reply;
    QList<QMetaObject::Connection> m_connections;
    bool m_responded = false;
    QList<QSslError> m_sslErrors;

    // m_syncMutex guards the three fields below, which cancel reaches from another thread, such as
    // the time-out timer's main thread.
    std::mutex m_syncMutex;
    bool m_syncCancelled = false;
    QNetworkReply* m_syncReply = nullptr;
};

std::mutex g_factoryMutex;

URLTransport::Factory& factory()
{
    static auto* f = new URLTransport::Factory();
    return *f;
}

} // namespace

URLTransportClient::~URLTransportClient() = default;
URLTransport::~URLTransport() = default;

std::unique_ptr<URLTransport> URLTransport::create()
{
    // The factory is copied under the lock and called outside it. A factory that calls setFactory
    // therefore does not deadlock on the mutex.
    Factory f;
    {
        std::lock_guard lock(g_factoryMutex);
        f = factory();
    }
    if (f) {
        // A missing factory, or one that returns null, gives the Qt Network transport.
        if (auto transport = f())
            return transport;
    }
    return std::make_unique<NetworkTransport>();
}

URLTransport::Factory URLTransport::setFactory(Factory f)
{
    std::lock_guard lock(g_factoryMutex);
    // The previous factory is returned, so a test can put it back.
    return std::exchange(factory(), std::move(f));
}

// ---- connections ---------------------------------------------------------------------

// The connection's side of its transport: turns transport reports into delegate calls and
// keeps the idle time-out.
struct URLConnection::Private final : URLTransportClient {
    explicit Private(URLConnection* owner) : owner(owner) {}

    void transportDidReceiveResponse(const URLResponse& response) override
    {
        // The strong reference keeps the connection alive through the delegate call, even if that
        // call cancels it and activeConnections drops it.
        auto c = owner->shared_from_this();
        if (c->m_state != State::Loading)
            return;
        // An unknown length is -1 and never exceeds the bound, so those bodies are checked as they
        // arrive.
        if (response.expectedContentLength() > maximumBodyLength) {
            c->finishWithError(tooLargeError()); // which aborts the transport
            return;
        }
        restartTimeout();
        if (auto delegate = c->m_delegate)
            delegate->connectionDidReceiveResponse(*c, response);
    }

    void transportDidReceiveData(const QByteArray& data) override
    {
        auto c = owner->shared_from_this();
        if (c->m_state != State::Loading)
            return;
        received += data.size();
        // The check covers the running total. With chunks of 60% and then 60% of the bound, the
        // second chunk fails the load and the delegate never sees it.
        if (received > maximumBodyLength) {
            c->finishWithError(tooLargeError());
            return;
        }
        restartTimeout();
        if (auto delegate = c->m_delegate)
            delegate->connectionDidReceiveData(*c, data);
    }

    void transportDidMakeProgress() override
    {
        if (owner->m_state == State::Loading)
            restartTimeout();
    }

    void transportDidFinish() override
    {
        auto c = owner->shared_from_this();
        if (c->m_state != State::Loading)
            return;
        qCDebug(lcHttp).noquote() << "finished" << c->m_request.redactedDescription();
        // The state becomes Done before the delegate call, so reports made during it are ignored.
        // The delegate is copied because release resets m_delegate.
        c->m_state = State::Done;
        auto delegate = c->m_delegate;
        if (delegate)
            delegate->connectionDidFinishLoading(*c);
        c->release();
    }

    void transportDidFail(const URLError& error) override
    {
        auto c = owner->shared_from_this();
        if (c->m_state == State::Loading)
            c->finishWithError(error);
    }

    // The one-shot timer is replaced on each report, so it bounds the time without activity, not
    // the whole load. It holds only a weak reference, so it does not keep the connection alive.
    void restartTimeout()
    {
        if (timeout)
            timeout->invalidate();
        std::weak_ptr<URLConnection> weak = owner->weak_from_this();
        timeout = RunLoopTimer::schedule(owner->m_request.timeoutInterval(), false, [weak] {
            auto c = weak.lock();
            if (c && c->m_state == State::Loading)
                c->finishWithError(timedOutError()); // which cancels the transport
        });
    }

    URLConnection* owner;
    // The running body total, compared against maximumBodyLength.
    int64_t received = 0; // body bytes so far
    std::unique_ptr<URLTransport> transport;
    RunLoopTimerPtr timeout;
};

URLConnection::URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate)
    : m_request(request), m_delegate(std::move(delegate)), d(std::make_unique<Private>(this))
{
}

URLConnection::~URLConnection()
{
    // A connection destroyed while loading still stops its timer and its transport.
    if (d->timeout)
        d->timeout->invalidate();
    if (d->transport)
        d->transport->cancel();
}

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest(const URLRequest& request,
                                                                   std::shared_ptr<URLConnectionDelegate> delegate)
{
    return connectionWithRequest(request, std::move(delegate), true);
}

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest(const URLRequest& request,
                                                                   std::shared_ptr<URLConnectionDelegate> delegate,
                                                                   bool startImmediately)
{
    std::shared_ptr<URLConnection> connection(new URLConnection(request, std::move(delegate)));
    if (startImmediately)
        connection->start();
    return connection;
}

void URLConnection::start()
{
    // A connection starts at most once; a later start, or one after cancel, does nothing.
    if (m_state != State::Idle)
        return;
    // Loading is set before the hop to the main thread, so a second start is ignored and a cancel
    // made meanwhile stops startOnMain.
    m_state = State::Loading;
    auto self = shared_from_this();
    if (!DispatchQueue::isMainThread()) {
        DispatchQueue::main()->async([self] { self->startOnMain(); });
        return;
    }
    startOnMain();
}

void URLConnection::startOnMain()
{
    if (m_state != State::Loading)
        return;
    auto self = shared_from_this();
    // This entry keeps the connection alive until release erases it.
    activeConnections()[this] = self;
    qCDebug(lcHttp).noquote() << "start" << m_request.redactedDescription();

    if (!isSupportedURL(m_request.URL())) {
        // Reported like every other failure: later, from the run loop.
        DispatchQueue::main()->async([self] {
            if (self->m_state == State::Loading)
                self->finishWithError(URLError(URLError::UnsupportedURL, QStringLiteral("unsupported URL")));
        });
        return;
    }

    // The time-out starts before the transport, so it also covers the wait for the system's
    // authorities.
    d->restartTimeout();
    d->transport = URLTransport::create();
    d->transport->start(m_request, d.get());
}

void URLConnection::finishWithError(const URLError& error)
{
    // The strong reference keeps the connection alive while the delegate and release run.
    auto self = shared_from_this();
    qCInfo(lcHttp).noquote() << "failed" << m_request.redactedDescription() << error.code()
                             << error.localizedDescription();
    // Done is set before the delegate call, so reports made during the call are ignored.
    m_state = State::Done;
    auto delegate = m_delegate;
    if (delegate)
        delegate->connectionDidFailWithError(*this, error);
    release();
}

void URLConnection::cancel()
{
    // Cancelling twice, or after the load ended, does nothing. The delegate is not called on
    // cancel.
    if (m_state == State::Done)
        return;
    auto self = shared_from_this();
    m_state = State::Done;
    release();
}

void URLConnection::release()
{
    // Erasing from activeConnections may drop the last other reference, so this one keeps the
    // connection alive until release returns.
    auto self = shared_from_this();
    m_state = State::Done;
    if (d->timeout) {
        d->timeout->invalidate();
        d->timeout.reset();
    }
    if (d->transport) {
        d->transport->cancel();
        // The transport may be the caller (a report that ended the load): let it unwind
        // before it goes.
        std::shared_ptr<URLTransport> spent(std::move(d->transport));
        // The posted task holds the transport, which is freed after the task runs on the main
        // queue.
        DispatchQueue::main()->async([spent] {});
    }
    m_delegate.reset();
    // activeConnections is unguarded, so only the main thread may change it.
    if (DispatchQueue::isMainThread())
        activeConnections().erase(this);
}

int URLConnection::activeCount()
{
    return static_cast<int>(activeConnections().size());
}

// ---- synchronous loads ---------------------------------------------------------------

namespace {
// SyncState is shared by the loading thread and the time-out timer on the main thread. The mutex
// orders done against timedOut, so a timer firing after the load has ended does nothing.
struct SyncState {
    std::mutex mutex;
    bool done = false;
    bool timedOut = false;
    std::shared_ptr<URLTransport> transport;
};
} // namespace

std::optional<QByteArray> URLConnection::sendSynchronousRequest(const URLRequest& request, URLResponse* response,
                                                                URLError* error)
{
    auto fail = [&](const URLError& e) -> std::optional<QByteArray> {
        qCInfo(lcHttp).noquote() << "failed" << request.redactedDescription() << e.code() << e.localizedDescription();
        if (error)
            *error = e;
        return std::nullopt;
    };
    // The time-out timer runs on the main run loop, so a blocked main thread would keep it from
    // firing.
    if (DispatchQueue::isMainThread())
        return fail(URLError(URLError::Unknown, QStringLiteral("a synchronous load may not block the main thread")));
    if (!isSupportedURL(request.URL()))
        return fail(URLError(URLError::UnsupportedURL, QStringLiteral("unsupported URL")));

    auto state = std::make_shared<SyncState>();
    state->transport = URLTransport::create();

    // The whole load must end within the time-out; the timer runs on the main run loop (so
    // the virtual clock drives it in tests) and cancels the load on this thread.
    auto timer = RunLoopTimer::schedule(request.timeoutInterval(), false, [state] {
        std::lock_guard lock(state->mutex);
        if (state->done)
            return;
        state->timedOut = true;
        // For the Qt transport this queues an abort to the loading thread, which ends its event
        // loop.
        state->transport->cancel();
    });

    URLTransportResult result = state->transport->loadSynchronously(request);
    bool timedOut;
    {
        std::lock_guard lock(state->mutex);
        state->done = true;
        timedOut = state->timedOut;
    }
    // The timer is invalidated on the main queue, because timers are kept on the main thread only.
    DispatchQueue::main()->async([timer] { timer->invalidate(); });

    if (result.error)
        return fail(timedOut ? timedOutError() : *result.error);
    // This bound is checked for every transport, including one a test factory supplies.
    if (result.body.size() > maximumBodyLength)
        return fail(tooLargeError());
    if (response)
        *response = result.response;
    // A successful load with no body returns an empty value, never a null one.
    if (result.body.isNull())
        result.body = QByteArray("");
    return result.body;
}

} // namespace platform
