// URL connections against the running API stand-in over HTTPS.
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/ChildTest.h"
#include "core/QNURLRequest.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>

using namespace platform;

namespace {

// Records the delegate callbacks in order. It is held by a shared_ptr, and the connection also
// holds it until it ends: the cancel test checks use_count to see when it lets go.
struct Recorder : URLConnectionDelegate {
    QStringList events;
    URLResponse response;
    QByteArray body;
    URLError error;
    std::optional<int64_t> tagAtFinish;
    std::function<void(URLConnection&)> onResponse;

    void connectionDidReceiveResponse(URLConnection& c, const URLResponse& r) override
    {
        events << QStringLiteral("response");
        response = r;
        // A new response starts an empty body, so only the bytes after the last response are kept.
        body.clear();
        if (onResponse)
            onResponse(c);
    }
    void connectionDidReceiveData(URLConnection&, const QByteArray& data) override
    {
        // Consecutive data callbacks become one "data" event, so the expected sequence does not
        // depend on how TLS and the network split the body into pieces.
        if (events.isEmpty() || events.last() != QLatin1String("data"))
            events << QStringLiteral("data");
        body += data;
    }
    void connectionDidFinishLoading(URLConnection& c) override
    {
        events << QStringLiteral("finish");
        // The tag is read at the end, which shows that a tag set after the connection was created
        // is still there when the callbacks arrive.
        tagAtFinish = c.tag();
    }
    void connectionDidFailWithError(URLConnection& c, const URLError& e) override
    {
        events << QStringLiteral("fail");
        error = e;
        tagAtFinish = c.tag();
    }
    // True after either ending callback; the tests wait on it.
    bool ended() const { return events.contains(QLatin1String("finish")) || events.contains(QLatin1String("fail")); }
};

// Builds the request through QNURLRequest and passes each parameter to addValue with the value
// first and the name second. The result is a copy of the finished request.
URLRequest requestFor(const qbtest::ApiStubFixture& stub, const QString& path,
                      const QList<QPair<QString, QString>>& params = {}, const QString& method = QStringLiteral("GET"))
{
    auto builder = QNURLRequest::requestWithURL(stub.baseURL() + path, method);
    for (const auto& [name, value] : params)
        builder->addValue(value, name);
    return *builder->request();
}

class URLConnectionIntegration : public ::testing::Test {
protected:
    // If the stub fails to start, the ASSERT stops the test before any test body runs.
    void SetUp() override { ASSERT_TRUE(stub.start()); }
    qbtest::ApiStubFixture stub;
};

TEST_F(URLConnectionIntegration, LoadsOverVerifiedTlsWithTheParametersIntact)
{
    auto recorder = std::make_shared<Recorder>();
    // The value mixes the query's reserved characters (&, =, +, #, %, space) with non-ASCII text;
    // the stub must log it back unchanged.
    const QString tricky = QStringLiteral("a&key=evil +#%=北京");
    auto connection = URLConnection::connectionWithRequest(
        requestFor(stub, QStringLiteral("quellbreeze/OnlineParam"),
                   {{QStringLiteral("key"), QStringLiteral("url_db_buy_filter12")}, {QStringLiteral("note"), tricky}}),
        recorder);
    // No tag until setTag. Setting it after creation is still early enough because the callbacks
    // come later, from the event loop.
    EXPECT_FALSE(connection->tag().has_value());
    connection->setTag(5);
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->ended(); }, 15000));

    EXPECT_EQ(recorder->events, (QStringList{"response", "data", "finish"}));
    EXPECT_EQ(recorder->tagAtFinish, 5);
    EXPECT_EQ(recorder->response.statusCode(), 200);
    EXPECT_EQ(recorder->response.MIMEType(), QStringLiteral("application/json"));
    const QJsonObject reply = QJsonDocument::fromJson(recorder->body).object();
    EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 200);
    EXPECT_TRUE(reply.value(QStringLiteral("data")).toString().startsWith(QStringLiteral("https://")));

    const auto logged = stub.requests(QStringLiteral("quellbreeze/OnlineParam"));
    ASSERT_EQ(logged.size(), 1);
    // Exactly two parameters shows that the & and = inside the note did not split it into more
    // parameters.
    EXPECT_EQ(logged[0].params.size(), 2);
    EXPECT_EQ(logged[0].param(QStringLiteral("key")), QStringLiteral("url_db_buy_filter12"));
    EXPECT_EQ(logged[0].param(QStringLiteral("note")), tricky);
    EXPECT_FALSE(recorder->body.isEmpty());
    // The connection no longer counts as active after it finishes.
    EXPECT_EQ(URLConnection::activeCount(), 0);
}

TEST_F(URLConnectionIntegration, PostSendsTheParametersInTheQueryAndNoBody)
{
    auto recorder = std::make_shared<Recorder>();
    URLConnection::connectionWithRequest(
        requestFor(stub, QStringLiteral("quellbreeze/time"), {{QStringLiteral("id"), QStringLiteral("7")}},
                   QStringLiteral("POST")),
        recorder);
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->ended(); }, 15000));
    const auto logged = stub.requests(QStringLiteral("quellbreeze/time"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].method, QStringLiteral("POST"));
    // With POST the parameters still go in the query, here as id=7, and the body stays empty.
    EXPECT_EQ(logged[0].query, QStringLiteral("id=7"));
    EXPECT_TRUE(logged[0].body.isEmpty());
}

TEST_F(URLConnectionIntegration, HttpErrorStatusIsDeliveredAsAReply)
{
    auto recorder = std::make_shared<Recorder>();
    URLConnection::connectionWithRequest(requestFor(stub, QStringLiteral("no/such/endpoint")), recorder);
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->ended(); }, 15000));
    // A 404 is a reply like any other: response, data and finish, and no fail.
    EXPECT_EQ(recorder->events, (QStringList{"response", "data", "finish"}));
    EXPECT_EQ(recorder->response.statusCode(), 404);
    EXPECT_TRUE(recorder->body.contains("no such endpoint"));
}

TEST_F(URLConnectionIntegration, ServerCertificateFromAnotherCaFails)
{
    // Restarts the stub with the certs-other set, whose certificate the client does not trust.
    ASSERT_TRUE(stub.start(QStringLiteral("certs-other")));
    auto recorder = std::make_shared<Recorder>();
    URLConnection::connectionWithRequest(requestFor(stub, QStringLiteral("quellbreeze/time")), recorder);
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->ended(); }, 15000));
    EXPECT_EQ(recorder->events, QStringList{"fail"});
    EXPECT_EQ(recorder->error.code(), URLError::ServerCertificateUntrusted);
    // An empty log shows that the client stopped at the handshake, before it wrote the request.
    EXPECT_TRUE(stub.requests().isEmpty()) << "no request may be sent to an untrusted server";
}

TEST_F(URLConnectionIntegration, StoppedServerFailsToConnect)
{
    // The request is built while the stub runs, so it points at the stub's port; after the stop
    // nothing answers there.
    const URLRequest request = requestFor(stub, QStringLiteral("quellbreeze/time"));
    stub.stop();
    auto recorder = std::make_shared<Recorder>();
    URLConnection::connectionWithRequest(request, recorder);
    ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->ended(); }, 15000));
    EXPECT_EQ(recorder->events, QStringList{"fail"});
    EXPECT_EQ(recorder->error.code(), URLError::CannotConnectToHost);
}

TEST_F(URLConnectionIntegration, IdleRequestTimesOutOnTheRunLoopClock)
{
    // The stub receives the request but holds back the reply, so only the time-out can end the
    // connection.
    stub.holdReplies(QStringLiteral("quellbreeze/time"));
    VirtualClock clock;
    auto recorder = std::make_shared<Recorder>();
    URLRequest request = requestFor(stub, QStringLiteral("quellbreeze/time"));
    request.setTimeoutInterval(15.0);
    URLConnection::connectionWithRequest(request, recorder);
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("quellbreeze/time"), 1));
    // 14.5 s is still short of the 15 s time-out. One more second brings the clock to 15.5 s, and
    // settle delivers the fail that was posted.
    clock.advance(14.5);
    EXPECT_TRUE(recorder->events.isEmpty());
    clock.advance(1.0);
    qbtest::settle();
    EXPECT_EQ(recorder->events, QStringList{"fail"});
    EXPECT_EQ(recorder->error.code(), URLError::TimedOut);
    EXPECT_EQ(URLConnection::activeCount(), 0);
}

TEST_F(URLConnectionIntegration, CancelledConnectionCallsNothingAndLetsGoOfItsDelegate)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto recorder = std::make_shared<Recorder>();
    auto connection = URLConnection::connectionWithRequest(requestFor(stub, QStringLiteral("quellbreeze/time")), recorder);
    // More than one owner while the load runs: the connection holds the delegate. After cancel the
    // test holds the only reference.
    EXPECT_GT(recorder.use_count(), 1);
    connection->cancel();
    EXPECT_EQ(recorder.use_count(), 1);
    // The condition is never true, so this just runs events for 300 ms, which gives any late
    // callback time to show up.
    qbtest::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(recorder->events.isEmpty());
    EXPECT_EQ(URLConnection::activeCount(), 0);
    // The first HTTPS request of the process waits for the system's authorities, read on a
    // worker: cancelled meanwhile, it is never sent.
    EXPECT_TRUE(stub.requests(QStringLiteral("quellbreeze/time")).isEmpty());

    // Cancelling from the response callback ends it there too.
    auto second = std::make_shared<Recorder>();
    // Cancels from inside the first callback. After 200 ms the events must still be only
    // "response": no data and no finish.
    second->onResponse = [](URLConnection& c) { c.cancel(); };
    URLConnection::connectionWithRequest(requestFor(stub, QStringLiteral("quellbreeze/time")), second);
    ASSERT_TRUE(qbtest::waitUntil([&] { return !second->events.isEmpty(); }, 15000));
    qbtest::waitUntil([] { return false; }, 200);
    EXPECT_EQ(second->events, QStringList{"response"});
}

TEST_F(URLConnectionIntegration, SynchronousLoadRunsOnAWorkerAndIsRefusedOnTheMainThread)
{
    const URLRequest request = requestFor(stub, QStringLiteral("update/check"),
                                          {{QStringLiteral("package"), QStringLiteral("com.tessaline.quellbreeze")},
                                           {QStringLiteral("version"), QStringLiteral("1")}});
    URLError mainError;
    // On the main thread the synchronous load returns nothing, with the error Unknown, and the
    // stub logs no request.
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(request, nullptr, &mainError).has_value());
    EXPECT_EQ(mainError.code(), URLError::Unknown);
    EXPECT_TRUE(stub.requests().isEmpty());

    // Atomic because the worker writes it while the main thread polls it inside waitUntil.
    std::atomic<bool> done{false};
    std::optional<QByteArray> body;
    URLResponse response;
    auto worker = DispatchQueue::serial(QStringLiteral("sync-load"));
    // The worker blocks on the load while the main thread keeps running events in waitUntil.
    worker->async([&] {
        URLError error;
        body = URLConnection::sendSynchronousRequest(request, &response, &error);
        done = true;
    });
    ASSERT_TRUE(qbtest::waitUntil([&] { return done.load(); }, 15000));
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_TRUE(QJsonDocument::fromJson(*body).object().value(QStringLiteral("hasUpdate")).toBool());
}

TEST_F(URLConnectionIntegration, SynchronousLoadTimesOutOnTheRunLoopClock)
{
    stub.holdReplies(QStringLiteral("quellbreeze/model"));
    VirtualClock clock;
    URLRequest request = requestFor(stub, QStringLiteral("quellbreeze/model"), {}, QStringLiteral("POST"));
    request.setTimeoutInterval(6.0);
    std::atomic<bool> done{false};
    std::optional<QByteArray> body;
    URLError error;
    auto worker = DispatchQueue::serial(QStringLiteral("sync-timeout"));
    worker->async([&] {
        body = URLConnection::sendSynchronousRequest(request, nullptr, &error);
        done = true;
    });
    ASSERT_TRUE(stub.waitForRequests(QStringLiteral("quellbreeze/model"), 1));
    qbtest::settle(); // the time-out timer, posted by the worker, is scheduled now
    // 5.9 s is under the 6 s time-out, and 100 ms of real waiting shows that the worker is still
    // blocked. Adding 0.2 s brings the clock to 6.1 s, and the load ends with TimedOut.
    clock.advance(5.9);
    qbtest::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(done.load());
    clock.advance(0.2);
    ASSERT_TRUE(qbtest::waitUntil([&] { return done.load(); }, 15000));
    EXPECT_FALSE(body.has_value());
    EXPECT_EQ(error.code(), URLError::TimedOut);
}

TEST_F(URLConnectionIntegration, LogNeverShowsTheQuery)
{
    // Static because qInstallMessageHandler takes a plain function pointer, which only a lambda
    // without captures converts to.
    static QStringList messages;
    messages.clear();
    // Turns on debug output for qb.http so that the connection logs something; the previous
    // handler is kept to restore later.
    QLoggingCategory::setFilterRules(QStringLiteral("qb.http.debug=true"));
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });

    auto ok = std::make_shared<Recorder>();
    URLConnection::connectionWithRequest(
        requestFor(stub, QStringLiteral("quellbreeze/time"), {{QStringLiteral("token"), QStringLiteral("s3cr3t")}}), ok);
    auto failing = std::make_shared<Recorder>();
    URLRequest refused = requestFor(stub, QStringLiteral("quellbreeze/time"), {{QStringLiteral("token"), QStringLiteral("s3cr3t")}});
    // Points at port 1 on loopback, which is expected to fail, so the logging on the failure path
    // is checked with the token in the URL too.
    refused.setURL(QUrl(QStringLiteral("https://127.0.0.1:1/quellbreeze/time?token=s3cr3t")));
    URLConnection::connectionWithRequest(refused, failing);
    const bool ended = qbtest::waitUntil([&] { return ok->ended() && failing->ended(); }, 15000);

    // The handler and the filter rules are restored before the ASSERT, because a failing ASSERT
    // returns from the test and would leave them installed.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_TRUE(ended);
    // A non-empty log proves that logging was on, so the missing token is not just because nothing
    // was logged.
    EXPECT_FALSE(messages.isEmpty());
    for (const QString& m : messages)
        EXPECT_FALSE(m.contains(QLatin1String("s3cr3t")) || m.contains(QLatin1String("token"))) << m.toStdString();
}

} // namespace

// ---- replies too large to hold --------------------------------------------------------

namespace {

// An HTTP server on loopback whose every reply is valid JSON without end in sight: a
// Content-Length of 200 MB, or chunks that never stop. It sends 64 KiB a millisecond (a fast
// link, and more than the whole reply's worth in the time the test waits) and counts what it
// sent until the peer closes the connection.
class EndlessReplyServer {
public:
    enum class Framing { DeclaredLength, ChunkedWithoutEnd };

    // Listens on loopback at a port the system chooses. port() gives 0 if listen failed, and the
    // test checks for that.
    explicit EndlessReplyServer(Framing framing) : m_framing(framing)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // Takes every pending connection, not just the first one.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    qint64 sent() const { return m_sent; }
    bool closedByPeer() const { return m_closed; }

private:
    void serve(QTcpSocket* socket)
    {
        // A close by the client sets m_closed and deletes the socket later; the pace timer goes
        // with it because the socket is its parent.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_closed = true;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_request += socket->readAll();
            // Collects bytes until the blank line after the headers, then answers once. m_request
            // and m_answered are shared by all connections to this server.
            if (m_answered || !m_request.contains("\r\n\r\n"))
                return;
            m_answered = true;
            const QByteArray opening = R"({"status":0,"data":")";
            if (m_framing == Framing::DeclaredLength)
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 209715200\r\n\r\n" + opening);
            else
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                              + QByteArray::number(opening.size(), 16) + "\r\n" + opening + "\r\n");
            pump(socket);
        });
        // The timer is a child of the socket and calls pump every millisecond.
        auto* pace = new QTimer(socket);
        QObject::connect(pace, &QTimer::timeout, socket, [this, socket] { pump(socket); });
        pace->start(1);
    }

    void pump(QTcpSocket* socket)
    {
        // A 64 KiB piece, also wrapped as one chunk for chunked framing, with its size in hex.
        static const QByteArray filler(64 * 1024, 'a');
        static const QByteArray chunk = QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n";
        const QByteArray& piece = m_framing == Framing::DeclaredLength ? filler : chunk;
        // Writes only after the last piece has been fully flushed, so the server's own buffer
        // never grows. m_sent counts what was handed to the socket.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0) {
            socket->write(piece);
            m_sent += piece.size();
        }
    }

    Framing m_framing;
    QTcpServer m_server;
    QByteArray m_request;
    bool m_answered = false;
    qint64 m_sent = 0;
    bool m_closed = false;
};

// The most memory this process has held (VmHWM), in bytes.
qint64 peakResidentBytes()
{
    // Reads the Linux process status. Gives -1 if the file cannot be read or has no VmHWM line;
    // for example "VmHWM:  2048 kB" gives 2048 × 1024 bytes.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

TEST(OversizedReplyIntegration, AReplyPastTheBoundIsAbortedAndFailsAsTooLarge)
{
    struct Case {
        const char* what;
        EndlessReplyServer::Framing framing;
        bool synchronous;
    };
    const Case cases[] = {
        {"declared length", EndlessReplyServer::Framing::DeclaredLength, false},
        {"chunked without end", EndlessReplyServer::Framing::ChunkedWithoutEnd, false},
        {"declared length, synchronous", EndlessReplyServer::Framing::DeclaredLength, true},
        {"chunked without end, synchronous", EndlessReplyServer::Framing::ChunkedWithoutEnd, true},
    };
    // 64 MiB: far less than the 200 MB body and much more than the bound the client must stop at.
    constexpr qint64 kFarBelowTheBody = 64 * 1024 * 1024; // the body is 200 MB or endless
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndlessReplyServer server(c.framing);
        ASSERT_NE(server.port(), 0);
        // VmHWM only grows, so the difference afterwards is the peak growth during this case.
        const qint64 peakBefore = peakResidentBytes();
        // Plain HTTP to the local server. The server answers every request the same way, whatever
        // the path and query.
        const URLRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/weather/city?id=101010100").arg(server.port())));

        if (!c.synchronous) {
            auto recorder = std::make_shared<Recorder>();
            URLConnection::connectionWithRequest(request, recorder);
            ASSERT_TRUE(qbtest::waitUntil([&] { return recorder->ended(); }, 10000));
            EXPECT_EQ(recorder->events.last(), QStringLiteral("fail"));
            EXPECT_EQ(recorder->error.code(), URLError::DataLengthExceedsMaximum);
            // The bytes passed to the delegate stay within maximumBodyLength.
            EXPECT_LE(recorder->body.size(), URLConnection::maximumBodyLength);
        } else {
            struct Outcome {
                std::atomic<bool> done{false};
                std::optional<QByteArray> body;
                URLError error;
            };
            // Shared and captured by value, so the worker's writes land in memory it owns even if
            // the test leaves this scope first.
            auto outcome = std::make_shared<Outcome>();
            auto worker = DispatchQueue::serial(QStringLiteral("oversized-sync"));
            worker->async([outcome, request] {
                outcome->body = URLConnection::sendSynchronousRequest(request, nullptr, &outcome->error);
                outcome->done = true;
            });
            ASSERT_TRUE(qbtest::waitUntil([&] { return outcome->done.load(); }, 10000));
            EXPECT_FALSE(outcome->body.has_value());
            EXPECT_EQ(outcome->error.code(), URLError::DataLengthExceedsMaximum);
        }
        // Aborted at once: the server is cut off long before the end of what it would send.
        EXPECT_TRUE(qbtest::waitUntil([&] { return server.closedByPeer(); }, 5000));
        // Fewer than 64 MiB sent shows that the client closed the connection early instead of
        // reading on.
        EXPECT_LT(server.sent(), kFarBelowTheBody);
        EXPECT_LT(peakResidentBytes() - peakBefore, kFarBelowTheBody);
    }
}
