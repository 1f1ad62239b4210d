/*
 * Serves URL loads from a rule table for tests. FakeUrlTransport owns a State shared with every
 * FakeUrlLoad its factory makes; each load records its request there and takes the reply of the
 * newest matching rule, or the unmatched reply. Asynchronous loads hand response, data and finish
 * to their client from the main queue or a run-loop timer; synchronous loads return the same
 * parts, blocking on an event while the reply is held or delayed. Destroying the table restores
 * the factory installed before it.
 */
#include "tests/support/FakeUrlTransport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <atomic>
#include <mutex>
#include <utility>

namespace qbtest {

using platform::URLError;

FakeUrlReply FakeUrlReply::json(const QJsonObject& body, int status)
{
    FakeUrlReply reply = bytes(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
    reply.headers.insert("content-type", "application/json; charset=utf-8");
    return reply;
}

FakeUrlReply FakeUrlReply::json(const QJsonArray& body, int status)
{
    FakeUrlReply reply = bytes(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
    reply.headers.insert("content-type", "application/json; charset=utf-8");
    return reply;
}

FakeUrlReply FakeUrlReply::bytes(const QByteArray& body, int status)
{
    FakeUrlReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeUrlReply FakeUrlReply::failure(int code)
{
    FakeUrlReply reply;
    // Only CannotConnectToHost gets a specific message; every other code gets the generic one.
    const QString text = code == URLError::CannotConnectToHost ? QStringLiteral("Could not connect to the server.")
                                                               : QStringLiteral("The load failed (test).");
    reply.error = URLError(code, text);
    return reply;
}

FakeUrlReply FakeUrlReply::held()
{
    FakeUrlReply reply;
    reply.hold = true;
    return reply;
}

FakeUrlReply FakeUrlReply::after(double seconds) const
{
    // Works on a copy, so one base reply can be reused with different delays.
    FakeUrlReply reply = *this;
    reply.delay = seconds;
    return reply;
}

QString FakeUrlRequest::param(const QString& name) const
{
    const QUrlQuery q(query);
    // Absent and empty parameters both give an empty string; hasParam tells them apart.
    if (!q.hasQueryItem(name))
        return {};
    return q.queryItemValue(name, QUrl::FullyDecoded);
}

bool FakeUrlRequest::hasParam(const QString& name) const
{
    return QUrlQuery(query).hasQueryItem(name);
}

namespace {

struct Pattern {
    QString method;
    QString path;
    QList<QPair<QString, QString>> items;

    // Splits "users?id=3" into path "users" and the decoded item id=3; text without '?' is all
    // path.
    static Pattern parse(const QString& method, const QString& text)
    {
        Pattern p;
        p.method = method;
        const qsizetype at = text.indexOf(QLatin1Char('?'));
        p.path = at < 0 ? text : text.left(at);
        if (at >= 0)
            p.items = QUrlQuery(text.mid(at + 1)).queryItems(QUrl::FullyDecoded);
        return p;
    }

    bool matches(const QString& requestMethod, const QUrl& url) const
    {
        // Methods compare case-insensitively, and an empty method matches any.
        if (!method.isEmpty() && method.compare(requestMethod, Qt::CaseInsensitive) != 0)
            return false;
        const QString urlPath = url.path();
        // A path starting with '/' must equal the URL path; a relative one must equal it or end it
        // at a segment boundary, so "users/3" matches "/api/users/3" but not "/api/xusers/3". An
        // empty path matches every URL.
        if (path.startsWith(QLatin1Char('/'))) {
            if (urlPath != path)
                return false;
        } else if (!path.isEmpty() && urlPath != path && !urlPath.endsWith(QLatin1Char('/') + path)) {
            return false;
        }
        const QUrlQuery query(url);
        // Each listed item must be present with the same decoded value; extra items in the URL
        // don't matter.
        for (const auto& [name, value] : items) {
            if (!query.hasQueryItem(name) || query.queryItemValue(name, QUrl::FullyDecoded) != value)
                return false;
        }
        return true;
    }
};

struct Rule {
    Pattern pattern;
    FakeUrlReply reply;
    // A once rule is removed at its first match.
    bool once = false;
};

} // namespace

// Shared by the table and every load it made (a load may outlive the table).
struct FakeUrlTransport::State {
    mutable std::mutex mutex;
    QList<Rule> rules;
    // Requests no rule matches get failure() with its default code unless setUnmatchedReply
    // changes it.
    FakeUrlReply unmatched = FakeUrlReply::failure();
    QList<FakeUrlRequest> requests;

    // Records the request and picks its reply.
    FakeUrlReply take(const platform::URLRequest& request, bool synchronous)
    {
        FakeUrlRequest seen;
        seen.request = request;
        seen.method = request.HTTPMethod();
        seen.path = request.URL().path();
        // The recorded path drops the leading '/', so tests compare "api/users" rather than
        // "/api/users".
        if (seen.path.startsWith(QLatin1Char('/')))
            seen.path.remove(0, 1);
        seen.query = request.URL().query(QUrl::FullyEncoded);
        seen.body = request.HTTPBody();
        seen.synchronous = synchronous;
        seen.sentAt = platform::Clock::monotonicSeconds();

        std::lock_guard lock(mutex);
        requests.append(seen);
        // Scanning from the newest rule lets a later on() or once() override older rules; once a
        // once rule is used up, the older rules answer again.
        for (qsizetype i = rules.size() - 1; i >= 0; --i) {
            if (!rules[i].pattern.matches(seen.method, request.URL()))
                continue;
            FakeUrlReply reply = rules[i].reply;
            if (rules[i].once)
                rules.removeAt(i);
            return reply;
        }
        return unmatched;
    }
};

namespace {

platform::URLResponse responseFor(const QUrl& url, const FakeUrlReply& reply)
{
    QHash<QByteArray, QByteArray> headers = reply.headers;
    int64_t length = reply.body.size();
    // An explicit content-length header sets the expected length even when it differs from the
    // body; otherwise the body size is added as that header.
    if (headers.contains("content-length"))
        length = headers.value("content-length").toLongLong();
    else
        headers.insert("content-length", QByteArray::number(reply.body.size()));
    return platform::URLResponse(url, reply.status, std::move(headers), length);
}

// One load: answers an asynchronous one from the run loop, a synchronous one on its worker.
class FakeUrlLoad final : public platform::URLTransport {
public:
    explicit FakeUrlLoad(std::shared_ptr<FakeUrlTransport::State> state) : m_state(std::move(state)) {}

    void start(const platform::URLRequest& request, platform::URLTransportClient* client) override
    {
        // The client is stored in the shared Async before anything is queued, so a cancel on the
        // main thread can clear it and silence a pending delivery.
        m_async->client = client;
        const FakeUrlReply reply = m_state->take(request, false);
        // A held reply never arrives; the client waits until cancel.
        if (reply.hold)
            return;
        // The block holds the Async by shared pointer rather than this, so it can still run after
        // the load object is destroyed.
        auto deliver = [async = m_async, reply, url = request.URL()] { FakeUrlLoad::deliver(*async, reply, url); };
        // Delayed replies wait on a timer kept in m_timer so cancel can invalidate it; others are
        // posted to the main queue.
        if (reply.delay > 0)
            m_timer = platform::RunLoopTimer::schedule(reply.delay, false, deliver);
        else
            platform::DispatchQueue::main()->async(deliver);
    }

    platform::URLTransportResult loadSynchronously(const platform::URLRequest& request) override
    {
        const FakeUrlReply reply = m_state->take(request, true);
        // A delayed synchronous load is woken by a timer, a held one only by cancel signalling the
        // event.
        if (reply.hold || reply.delay > 0) {
            // Waits for the clock of the main thread; meanwhile the virtual clock counts this
            // worker as idle, so a test can move time on.
            platform::RunLoopTimerPtr timer;
            if (!reply.hold) {
                timer = platform::RunLoopTimer::schedule(reply.delay, false, [event = m_syncEvent] { event->signal(); });
            }
            m_syncEvent->wait();
            // Invalidation goes through the main queue; it matters when cancel woke the wait
            // before the timer fired.
            if (timer)
                platform::DispatchQueue::main()->async([timer] { timer->invalidate(); });
        }
        platform::URLTransportResult result;
        // Cancellation wins: a cancelled load reports Cancelled even when its reply was ready.
        if (m_cancelled.load())
            result.error = URLError(URLError::Cancelled, QStringLiteral("cancelled"));
        else if (reply.error)
            result.error = reply.error;
        else {
            result.response = responseFor(request.URL(), reply);
            result.body = reply.body;
        }
        return result;
    }

    void cancel() override
    {
        m_cancelled = true;
        m_syncEvent->signal();
        // The flag and event are set from any thread, but client and timer are touched only on the
        // main thread, where deliveries run.
        if (platform::DispatchQueue::isMainThread()) {
            m_async->client = nullptr;
            if (m_timer)
                m_timer->invalidate();
        }
    }

private:
    struct Async {
        platform::URLTransportClient* client = nullptr; // null once ended or cancelled
    };

    static void deliver(Async& async, const FakeUrlReply& reply, const QUrl& url)
    {
        if (!async.client)
            return;
        if (reply.error) {
            // Clearing the client before the final callback makes any later delivery stop at the
            // first check.
            std::exchange(async.client, nullptr)->transportDidFail(*reply.error);
            return;
        }
        async.client->transportDidReceiveResponse(responseFor(url, reply));
        // Checked again after each callback, since a client may cancel from inside one.
        if (!async.client)
            return;
        // An empty body skips the data callback and goes straight to finish.
        if (!reply.body.isEmpty()) {
            async.client->transportDidReceiveData(reply.body);
            if (!async.client)
                return;
        }
        std::exchange(async.client, nullptr)->transportDidFinish();
    }

    std::shared_ptr<FakeUrlTransport::State> m_state;
    std::shared_ptr<Async> m_async = std::make_shared<Async>();
    platform::RunLoopTimerPtr m_timer;
    std::shared_ptr<platform::DispatchEvent> m_syncEvent = std::make_shared<platform::DispatchEvent>();
    std::atomic<bool> m_cancelled{false};
};

} // namespace

FakeUrlTransport::FakeUrlTransport() : m_state(std::make_shared<State>()) {}

std::shared_ptr<FakeUrlTransport> FakeUrlTransport::install()
{
    std::shared_ptr<FakeUrlTransport> table(new FakeUrlTransport());
    // setFactory returns the previous factory, kept for the destructor. The factory captures only
    // the state, so loads made earlier keep answering from it after the table is gone.
    table->m_previous = platform::URLTransport::setFactory([state = table->m_state] {
        return std::make_unique<FakeUrlLoad>(state);
    });
    return table;
}

FakeUrlTransport::~FakeUrlTransport()
{
    // Restoring the previous factory lets tables nest when destroyed in reverse order of
    // installation.
    platform::URLTransport::setFactory(std::move(m_previous));
}

void FakeUrlTransport::on(const QString& method, const QString& pattern, const FakeUrlReply& reply)
{
    std::lock_guard lock(m_state->mutex);
    // Appended rules are tried before older ones by take.
    m_state->rules.append({Pattern::parse(method, pattern), reply, false});
}

void FakeUrlTransport::once(const QString& method, const QString& pattern, const FakeUrlReply& reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->rules.append({Pattern::parse(method, pattern), reply, true});
}

void FakeUrlTransport::setUnmatchedReply(const FakeUrlReply& reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->unmatched = reply;
}

void FakeUrlTransport::clearRules()
{
    std::lock_guard lock(m_state->mutex);
    // Recorded requests stay; clearRequests forgets them separately.
    m_state->rules.clear();
}

QList<FakeUrlRequest> FakeUrlTransport::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

QList<FakeUrlRequest> FakeUrlTransport::requests(const QString& pattern) const
{
    // The empty method makes the pattern match requests of any method.
    const Pattern p = Pattern::parse(QString(), pattern);
    QList<FakeUrlRequest> out;
    std::lock_guard lock(m_state->mutex);
    for (const FakeUrlRequest& r : m_state->requests)
        if (p.matches(r.method, r.request.URL()))
            out.append(r);
    return out;
}

int FakeUrlTransport::count(const QString& pattern) const
{
    return static_cast<int>(requests(pattern).size());
}

void FakeUrlTransport::clearRequests()
{
    std::lock_guard lock(m_state->mutex);
    m_state->requests.clear();
}

} // namespace qbtest
