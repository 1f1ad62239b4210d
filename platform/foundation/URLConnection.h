#pragma once
// URL loading: requests, responses, errors and the delegate-based URL connection the HTTP
// clients of the system use. Under each connection a transport moves the bytes: in
// production all connections share one QNetworkAccessManager on the main thread, tests put
// an in-process one in its place. Callbacks arrive on the main thread, never inside the call
// that starts them.
//
// TLS is always verified: the system's CA certificates plus the CA file named by the
// setting "tls/caFile" (the devkit's own CA on loopback). With such a file, the first HTTPS
// request waits for the system's CA list, which a worker reads once, and goes out after it
// (the main thread goes on meanwhile). Full URLs are never logged,
// because query strings carry tokens and user ids: the log shows method, host and path.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy,
    ReloadIgnoringLocalAndRemoteCacheData, // always load from the origin
};

// A URL request: URL, method, cache policy, timeout, headers and body (a value type).
class URLRequest {
public:
    URLRequest() = default;
    explicit URLRequest(const QUrl& url,
                        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
                        double timeoutInterval = 60.0);

    const QUrl& URL() const { return m_url; }
    void setURL(const QUrl& url) { m_url = url; }
    const QString& HTTPMethod() const { return m_method; }
    void setHTTPMethod(const QString& method) { m_method = method; }
    URLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(URLRequestCachePolicy policy) { m_cachePolicy = policy; }
    // Seconds the request may stay idle (no connection progress, no bytes) before it fails
    // with the time-out error.
    double timeoutInterval() const { return m_timeout; }
    void setTimeoutInterval(double seconds) { m_timeout = seconds; }

    QByteArray valueForHTTPHeaderField(const QByteArray& field) const;
    void setValueForHTTPHeaderField(const QByteArray& value, const QByteArray& field);
    const QList<QPair<QByteArray, QByteArray>>& allHTTPHeaderFields() const { return m_headers; }
    const QByteArray& HTTPBody() const { return m_body; }
    void setHTTPBody(const QByteArray& body) { m_body = body; }

    // Text for logs: method, scheme, host, port and path; never the query or fragment.
    QString redactedDescription() const;

private:
    QUrl m_url;
    QString m_method = QStringLiteral("GET");
    URLRequestCachePolicy m_cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    double m_timeout = 60.0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
};

// The response of an HTTP request, delivered before its body.
class URLResponse {
public:
    URLResponse() = default;
    URLResponse(const QUrl& url, int statusCode, QHash<QByteArray, QByteArray> headers, int64_t expectedContentLength);

    const QUrl& URL() const { return m_url; }
    int statusCode() const { return m_statusCode; }
    const QHash<QByteArray, QByteArray>& allHeaderFields() const { return m_headers; } // lower-case names
    int64_t expectedContentLength() const { return m_expectedContentLength; } // -1 when unknown
    QString MIMEType() const;
    QString textEncodingName() const;

private:
    QUrl m_url;
    int m_statusCode = 0;
    QHash<QByteArray, QByteArray> m_headers;
    int64_t m_expectedContentLength = -1;
};

// A failed load. The codes are those of the platform's URL error domain.
class URLError {
public:
    static constexpr const char* Domain = "NSURLErrorDomain";
    enum Code : int {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
    };

    URLError() = default;
    URLError(int code, QString description) : m_code(code), m_description(std::move(description)) {}

    QString domain() const { return QString::fromLatin1(Domain); }
    int code() const { return m_code; }
    // Never holds the URL or its query.
    const QString& localizedDescription() const { return m_description; }

private:
    int m_code = Unknown;
    QString m_description;
};

// ---- the transport under a connection ------------------------------------------------

// What a transport reports about an asynchronous load. On the main thread, never inside the
// call that started the load, in the order response, data (zero or more times), then finish
// or failure; nothing after a cancel. An HTTP error status is a response like any other.
class URLTransportClient {
public:
    virtual ~URLTransportClient();
    virtual void transportDidReceiveResponse(const URLResponse& response) = 0;
    virtual void transportDidReceiveData(const QByteArray& data) = 0;
    // Progress without bytes (TLS established, body sent): the load is not idle.
    virtual void transportDidMakeProgress() = 0;
    virtual void transportDidFinish() = 0;
    virtual void transportDidFail(const URLError& error) = 0;
};

// The outcome of a synchronous load: an error, or the response and the whole body.
struct URLTransportResult {
    std::optional<URLError> error;
    URLResponse response;
    QByteArray body;
};

// The part of a connection that moves the bytes, one object per load. Production speaks
// HTTP(S) through Qt Network; tests install a factory whose transports answer in-process.
// The connection keeps everything else: the idle time-out on the run-loop clock, the order
// and lifetime of the delegate calls, and the refusal of unsupported URLs and of
// synchronous loads on the main thread.
class URLTransport {
public:
    using Factory = std::function<std::unique_ptr<URLTransport>()>;

    // A transport for one load: made by the installed factory, else Qt Network's. Any thread.
    static std::unique_ptr<URLTransport> create();
    // Installs the factory that create() uses and returns the one it replaces (so that a
    // test can put it back); an empty function restores Qt Network. Any thread.
    static Factory setFactory(Factory factory);

    virtual ~URLTransport();

    // Main thread: starts the load; `client` gets its reports until it ends or is cancelled.
    virtual void start(const URLRequest& request, URLTransportClient* client) = 0;
    // Worker thread: loads and blocks until the load has ended or been cancelled.
    virtual URLTransportResult loadSynchronously(const URLRequest& request) = 0;
    // Stops the load; no report follows. A synchronous load returns soon after with
    // URLError::Cancelled; for it, cancel may come from any thread.
    virtual void cancel() = 0;
};

class URLConnection;

// The callbacks of a connection, all optional. They run on the main thread, in the order
// response, data (zero or more times), then either finish or failure.
class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) {}
    virtual void connectionDidReceiveData(URLConnection& connection, const QByteArray& data) {}
    virtual void connectionDidFinishLoading(URLConnection& connection) {}
    virtual void connectionDidFailWithError(URLConnection& connection, const URLError& error) {}
};

class URLConnection : public std::enable_shared_from_this<URLConnection> {
public:
    // Makes a connection and starts loading at once. A loading connection keeps itself and
    // its delegate alive until it has finished, failed or been cancelled; then it lets go of
    // the delegate. Call from the main thread (from another thread the start is posted to it).
    static std::shared_ptr<URLConnection> connectionWithRequest(const URLRequest& request,
                                                                std::shared_ptr<URLConnectionDelegate> delegate);
    static std::shared_ptr<URLConnection> connectionWithRequest(const URLRequest& request,
                                                                std::shared_ptr<URLConnectionDelegate> delegate,
                                                                bool startImmediately);

    // Sends the request and waits for the whole reply. Never on the main thread (refused with
    // an error there): the caller is a worker thread that may block. Returns the body, or
    // nothing on failure (then `error` says why).
    static std::optional<QByteArray> sendSynchronousRequest(const URLRequest& request, URLResponse* response,
                                                            URLError* error);

    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Starts loading; nothing when already started, finished or cancelled.
    void start();
    // Stops loading. No callback follows, and the delegate is let go.
    void cancel();

    const URLRequest& originalRequest() const { return m_request; }
    bool isLoading() const { return m_state == State::Loading; }

    // The kind of request the connection carries, chosen by its client (none until set).
    void setTag(int64_t tag) { m_tag = tag; }
    std::optional<int64_t> tag() const { return m_tag; }

    // A receive buffer that belongs to this connection, for clients that run several
    // requests at once: their bodies never mix.
    QByteArray& receiveData() { return m_receiveData; }

    // Number of connections loading right now (tests).
    static int activeCount();

    // The most body bytes a reply may have. The service's replies are small JSON documents
    // (the longest, a chart of 60 points or a list of notices, is tens of kilobytes), so 4 MiB
    // is a hundred times anything real, while a reply of that size still parses in a blink on
    // the main thread and costs a few tens of megabytes at most. A reply whose Content-Length
    // says more, or whose body grows past it, is aborted at once and fails with
    // URLError::DataLengthExceedsMaximum, asynchronous and synchronous loads alike.
    static constexpr int64_t maximumBodyLength = 4 * 1024 * 1024;

    struct Private;

private:
    enum class State { Idle, Loading, Done };
    URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate);

    void startOnMain();
    void finishWithError(const URLError& error);
    void release();

    URLRequest m_request;
    std::shared_ptr<URLConnectionDelegate> m_delegate;
    State m_state = State::Idle;
    std::optional<int64_t> m_tag;
    QByteArray m_receiveData;
    std::unique_ptr<Private> d;
};

using URLConnectionPtr = std::shared_ptr<URLConnection>;

} // namespace platform
