// URL connections over the in-process transport: the delegate order, the tag, the idle
// time-out on the run-loop clock, cancelling and the synchronous worker load, all above the
// transport seam. The same connection over HTTPS is in URLConnectionIntegrationTest.cpp.
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <atomic>

using namespace platform;
using qbtest::FakeUrlReply;
using qbtest::FakeUrlTransport;

namespace {

// Unlike the HTTPS recorder, each data callback is recorded as its own event, so the fake
// transport's way of delivering the body shows in the sequence.
struct Recorder : URLConnectionDelegate {
    QStringList events;
    URLResponse response;
    QByteArray body;
    URLError error;
    std::optional<int64_t> tagAtEnd;
    std::function<void(URLConnection&)> onResponse;

    void connectionDidReceiveResponse(URLConnection& c, const URLResponse& r) override
    {
        events << QStringLiteral("response");
        response = r;
        if (onResponse)
            onResponse(c);
    }
    void connectionDidReceiveData(URLConnection&, const QByteArray& data) override
    {
        events << QStringLiteral("data");
        body += data;
    }
    void connectionDidFinishLoading(URLConnection& c) override
    {
        events << QStringLiteral("finish");
        tagAtEnd = c.tag();
    }
    void connectionDidFailWithError(URLConnection& c, const URLError& e) override
    {
        events << QStringLiteral("fail");
        error = e;
        tagAtEnd = c.tag();
    }
};

// Builds a request with the protocol's cache policy and an idle time-out that defaults to 60 s.
URLRequest request(const QString& url, double timeout = 60.0)
{
    return URLRequest(QUrl(url), URLRequestCachePolicy::UseProtocolCachePolicy, timeout);
}

class URLConnectionTest : public ::testing::Test {
protected:
    VirtualClock clock;
    // Each test installs its own fake transport; installing another one puts it in front while it
    // is alive.
    std::shared_ptr<FakeUrlTransport> api = FakeUrlTransport::install();
};

} // namespace

TEST_F(URLConnectionTest, RepliesReachTheDelegateInOrderAndLater)
{
    api->on(QStringLiteral("GET"), QStringLiteral("quellbreeze/OnlineParam?key=url_a"),
            FakeUrlReply::json(QJsonObject{{"code", 200}, {"data", "https://a.example/"}}));
    auto recorder = std::make_shared<Recorder>();
    URLRequest r = request(QStringLiteral("https://api.example.test/v/quellbreeze/OnlineParam?key=url_a&n=1"));
    r.setValueForHTTPHeaderField("yes", "X-Test");
    // With false the connection does not start on its own, which leaves time to set the tag before
    // start().
    auto connection = URLConnection::connectionWithRequest(r, recorder, false);
    connection->setTag(42);
    connection->start();
    EXPECT_TRUE(recorder->events.isEmpty()) << "never inside the call that starts it";
    EXPECT_EQ(URLConnection::activeCount(), 1);

    ASSERT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(recorder->events, (QStringList{"response", "data", "finish"}));
    EXPECT_EQ(recorder->response.statusCode(), 200);
    EXPECT_EQ(recorder->response.MIMEType(), QStringLiteral("application/json"));
    // For the fake JSON reply, the expected length equals the number of body bytes delivered.
    EXPECT_EQ(recorder->response.expectedContentLength(), recorder->body.size());
    EXPECT_EQ(recorder->body, QByteArray(R"({"code":200,"data":"https://a.example/"})"));
    EXPECT_EQ(recorder->tagAtEnd, 42);
    EXPECT_EQ(URLConnection::activeCount(), 0);
    EXPECT_EQ(recorder.use_count(), 1) << "the delegate is let go at the end";

    const auto sent = api->requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, QStringLiteral("GET"));
    // The path is recorded without the host and keeps the leading v segment; query items such as n
    // are read on their own.
    EXPECT_EQ(sent[0].path, QStringLiteral("v/quellbreeze/OnlineParam"));
    EXPECT_EQ(sent[0].param(QStringLiteral("n")), QStringLiteral("1"));
    // The lookup with a lower-case name finds the X-Test header, so header names are matched
    // without regard to case.
    EXPECT_EQ(sent[0].request.valueForHTTPHeaderField("x-test"), QByteArray("yes"));
    EXPECT_FALSE(sent[0].synchronous);
}

TEST_F(URLConnectionTest, TheTableDecidesStatusBodyOrFailure)
{
    // Rules with an empty method match any method. A query in a rule must appear among the
    // request's query items. A leading slash asks for the whole path; otherwise the rule matches
    // the path's end, but only at a slash. A request no rule matches fails with
    // CannotConnectToHost.
    api->on(QStringLiteral("POST"), QStringLiteral("quellbreeze/model?model=1202"), FakeUrlReply::bytes("QVN350"));
    api->on(QString(), QStringLiteral("quellbreeze/model?model=9901"), FakeUrlReply::bytes("<html>", 500));
    api->on(QString(), QStringLiteral("/exact"), FakeUrlReply::bytes("exact"));
    api->on(QString(), QStringLiteral("offline"), FakeUrlReply::failure(URLError::NotConnectedToInternet));
    api->on(QString(), QStringLiteral("empty"), FakeUrlReply::bytes(QByteArray(), 204));
    const struct {
        const char* what;
        const char* method;
        const char* url;
        QStringList events;
        int status;
        QByteArray body;
        int error;
    } cases[] = {
        {"method and query item match", "POST", "https://h/quellbreeze/model?model=1202", {"response", "data", "finish"}, 200, "QVN350", 0},
        {"another method", "GET", "https://h/quellbreeze/model?model=1202", {"fail"}, 0, {}, URLError::CannotConnectToHost},
        {"an error status is a reply", "GET", "https://h/quellbreeze/model?model=9901", {"response", "data", "finish"}, 500, "<html>", 0},
        {"a whole path", "GET", "https://h/exact", {"response", "data", "finish"}, 200, "exact", 0},
        {"a whole path, not a tail", "GET", "https://h/v/exact", {"fail"}, 0, {}, URLError::CannotConnectToHost},
        {"only at a slash", "GET", "https://h/notoffline", {"fail"}, 0, {}, URLError::CannotConnectToHost},
        {"a failure", "GET", "https://h/v/offline", {"fail"}, 0, {}, URLError::NotConnectedToInternet},
        {"no body, no data", "GET", "https://h/empty", {"response", "finish"}, 204, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto recorder = std::make_shared<Recorder>();
        URLRequest r = request(QString::fromLatin1(c.url));
        r.setHTTPMethod(QString::fromLatin1(c.method));
        URLConnection::connectionWithRequest(r, recorder);
        ASSERT_TRUE(clock.runUntilIdle());
        EXPECT_EQ(recorder->events, c.events);
        EXPECT_EQ(recorder->response.statusCode(), c.status);
        EXPECT_EQ(recorder->body, c.body);
        // The error code is checked only for the cases that expect a failure.
        if (c.error) {
            EXPECT_EQ(recorder->error.code(), c.error);
        }
    }

    // The rule added last wins; a one-off rule answers once.
    api->on(QString(), QStringLiteral("exact"), FakeUrlReply::bytes("newer"));
    // Traced: the first load meets the one-off failure with an empty body ("fail "), the second
    // falls through to the newer rule ("finish newer"). /exact is counted 3 times: once in the
    // table above and twice here; v/exact is not counted.
    api->once(QString(), QStringLiteral("exact"), FakeUrlReply::failure());
    QStringList seen;
    for (int i = 0; i < 2; ++i) {
        auto recorder = std::make_shared<Recorder>();
        URLConnection::connectionWithRequest(request(QStringLiteral("https://h/exact")), recorder);
        ASSERT_TRUE(clock.runUntilIdle());
        seen << recorder->events.last() + QLatin1Char(' ') + QString::fromLatin1(recorder->body);
    }
    EXPECT_EQ(seen, (QStringList{"fail ", "finish newer"}));
    EXPECT_EQ(api->count(QStringLiteral("/exact")), 3);
}

TEST_F(URLConnectionTest, UnsupportedURLsFailWithoutATransport)
{
    auto recorder = std::make_shared<Recorder>();
    // A scheme the connection does not support fails later through the run loop, and the transport
    // never sees a request.
    URLConnection::connectionWithRequest(request(QStringLiteral("ftp://h/file")), recorder);
    EXPECT_TRUE(recorder->events.isEmpty());
    ASSERT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(recorder->events, QStringList{"fail"});
    EXPECT_EQ(recorder->error.code(), URLError::UnsupportedURL);
    EXPECT_TRUE(api->requests().isEmpty());
}

TEST_F(URLConnectionTest, AnIdleLoadTimesOutOnTheRunLoopClock)
{
    // held never answers, slow answers after 20 s, and in-time answers after 14 s, all against a
    // 15 s time-out.
    api->on(QString(), QStringLiteral("held"), FakeUrlReply::held());
    api->on(QString(), QStringLiteral("slow"), FakeUrlReply::bytes("late").after(20.0));
    api->on(QString(), QStringLiteral("in-time"), FakeUrlReply::bytes("ok").after(14.0));
    const struct {
        const char* path;
        QStringList events;
    } cases[] = {
        {"held", {"fail"}},
        {"slow", {"fail"}},
        {"in-time", {"response", "data", "finish"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto recorder = std::make_shared<Recorder>();
        URLConnection::connectionWithRequest(request(QStringLiteral("https://h/") + QLatin1String(c.path), 15.0), recorder);
        // At 14.9 s only in-time has answered. Ten more seconds bring the clock to 24.9 s: held
        // and slow fail at 15 s, before slow's reply at 20 s.
        ASSERT_TRUE(clock.advanceUntilIdle(14.9));
        const bool early = c.events.first() == QLatin1String("response");
        EXPECT_EQ(recorder->events.isEmpty(), !early);
        ASSERT_TRUE(clock.advanceUntilIdle(10.0)); // past the slow reply's 20 s too
        EXPECT_EQ(recorder->events, c.events);
        if (!early) {
            EXPECT_EQ(recorder->error.code(), URLError::TimedOut);
        }
        EXPECT_EQ(URLConnection::activeCount(), 0);
    }
}

TEST_F(URLConnectionTest, CancellingCallsNothingMore)
{
    api->on(QString(), QStringLiteral("time"), FakeUrlReply::bytes("12:00").after(1.0));
    auto recorder = std::make_shared<Recorder>();
    auto connection = URLConnection::connectionWithRequest(request(QStringLiteral("https://h/time")), recorder);
    // Half a second in, the 1 s reply has not come yet, so cancel happens while the load is still
    // waiting.
    ASSERT_TRUE(clock.advanceUntilIdle(0.5));
    connection->cancel();
    // Cancel lets go of the delegate at once, not at some later end.
    EXPECT_EQ(recorder.use_count(), 1) << "the delegate is let go";
    ASSERT_TRUE(clock.advanceUntilIdle(5.0));
    EXPECT_TRUE(recorder->events.isEmpty());
    EXPECT_EQ(URLConnection::activeCount(), 0);

    // From the response callback: no data, no finish.
    auto second = std::make_shared<Recorder>();
    second->onResponse = [](URLConnection& c) { c.cancel(); };
    URLConnection::connectionWithRequest(request(QStringLiteral("https://h/time")), second);
    ASSERT_TRUE(clock.advanceUntilIdle(5.0));
    EXPECT_EQ(second->events, QStringList{"response"});
    EXPECT_EQ(URLConnection::activeCount(), 0);
}

TEST_F(URLConnectionTest, SynchronousLoadsRunOnAWorkerOnly)
{
    api->on(QStringLiteral("POST"), QStringLiteral("quellbreeze/model"), FakeUrlReply::bytes("QVN350"));
    api->on(QString(), QStringLiteral("slow"), FakeUrlReply::bytes("late", 201).after(2.0));
    api->on(QString(), QStringLiteral("held"), FakeUrlReply::held());

    URLRequest model = request(QStringLiteral("https://h/quellbreeze/model?model=1202"));
    model.setHTTPMethod(QStringLiteral("POST"));
    URLError mainError;
    // On the main thread the load is refused with Unknown, and the fake transport records nothing.
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(model, nullptr, &mainError).has_value());
    EXPECT_EQ(mainError.code(), URLError::Unknown);
    EXPECT_TRUE(api->requests().isEmpty()) << "refused before anything is sent";

    struct Outcome {
        std::atomic<bool> done{false};
        std::optional<QByteArray> body;
        URLResponse response;
        URLError error;
    };
    auto worker = DispatchQueue::serial(QStringLiteral("sync-load"));
    // The lambda captures the request and the outcome by reference; both are locals of the test
    // that live until it ends.
    auto load = [&](const URLRequest& r, Outcome& out) {
        worker->async([&r, &out] {
            out.body = URLConnection::sendSynchronousRequest(r, &out.response, &out.error);
            out.done = true;
        });
    };

    Outcome answered;
    load(model, answered);
    ASSERT_TRUE(clock.runUntilIdle());
    ASSERT_TRUE(answered.done);
    EXPECT_EQ(answered.body, QByteArray("QVN350"));
    EXPECT_EQ(answered.response.statusCode(), 200);
    ASSERT_EQ(api->requests().size(), 1);
    // The transport records that this request came from a synchronous load.
    EXPECT_TRUE(api->requests().first().synchronous);

    // A reply 2 s away: the worker waits for the clock, not in real time.
    const URLRequest slow = request(QStringLiteral("https://h/slow"), 6.0);
    Outcome late;
    load(slow, late);
    // The worker waits on the virtual clock: not done at 1.9 s, done once another 0.1 s brings it
    // to the 2 s reply.
    ASSERT_TRUE(clock.advanceUntilIdle(1.9));
    EXPECT_FALSE(late.done);
    ASSERT_TRUE(clock.advanceUntilIdle(0.1));
    ASSERT_TRUE(late.done);
    EXPECT_EQ(late.body, QByteArray("late"));
    EXPECT_EQ(late.response.statusCode(), 201);

    // No reply: the whole load ends at its time-out.
    const URLRequest held = request(QStringLiteral("https://h/held"), 6.0);
    Outcome timedOut;
    load(held, timedOut);
    // 5.9 s is short of the 6 s time-out, and the added 0.2 s passes it, so the load ends with no
    // body and TimedOut.
    ASSERT_TRUE(clock.advanceUntilIdle(5.9));
    EXPECT_FALSE(timedOut.done);
    ASSERT_TRUE(clock.advanceUntilIdle(0.2));
    ASSERT_TRUE(timedOut.done);
    EXPECT_FALSE(timedOut.body.has_value());
    EXPECT_EQ(timedOut.error.code(), URLError::TimedOut);
}

TEST_F(URLConnectionTest, AnInnerTableGivesWayToTheOuterOne)
{
    api->on(QString(), QStringLiteral("who"), FakeUrlReply::bytes("outer"));
    auto ask = [&] {
        auto recorder = std::make_shared<Recorder>();
        URLConnection::connectionWithRequest(request(QStringLiteral("https://h/who")), recorder);
        clock.runUntilIdle();
        return recorder->body;
    };
    {
        // While the inner transport lives it answers first. After the block ends, the outer rule
        // answers again.
        auto inner = FakeUrlTransport::install();
        inner->on(QString(), QStringLiteral("who"), FakeUrlReply::bytes("inner"));
        EXPECT_EQ(ask(), QByteArray("inner"));
    }
    EXPECT_EQ(ask(), QByteArray("outer"));
}
