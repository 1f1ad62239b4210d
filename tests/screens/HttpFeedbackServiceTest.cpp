// The feedback service's HTTPS client, answered in-process: what each request carries (the
// key, the installation, a signature under the secret, never the secret itself), how replies
// and failures come back, and that nothing goes to an address that is not https.
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/services/HttpFeedbackService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::FakeUrlReply;
using qbtest::FakeUrlTransport;

namespace {

// The key and secret handed to the service. The tests search request bodies and URLs for the
// secret's bytes to show they never leave.
const QString kKey = QStringLiteral("48062913");
const QString kSecret = QStringLiteral("b1e0b21f804a957425ee854db67bad54");

// Wraps data in a successful reply envelope with code 200, the shape the tests give every reply
// meant to succeed.
QJsonObject envelope(const QJsonValue& data)
{
    return QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}};
}

} // namespace

TEST(HttpFeedbackServiceTest, RequestsAreSignedAndCarryNoSecret)
{
    VirtualClock clock;
    // Requests go to the in-process transport. Each route added with on answers one method and
    // path, and requests() records what was sent.
    const auto http = FakeUrlTransport::install();
    // With this base address the service's calls land under /v1/feedback/, the paths the routes
    // below answer.
    Settings::write(QStringLiteral("api/baseURL"), QStringLiteral("https://api.example.test/v1"));
    http->on(QStringLiteral("POST"), QStringLiteral("/v1/feedback/unread_count"),
             FakeUrlReply::json(envelope(QJsonObject{{QStringLiteral("count"), 2}})));
    http->on(QStringLiteral("POST"), QStringLiteral("/v1/feedback/send"), FakeUrlReply::json(envelope(QJsonObject{{QStringLiteral("id"), 7}})));
    auto service = std::make_shared<HttpFeedbackService>(kKey, kSecret);
    service->setExtInfo({{QStringLiteral("visitPath"), QStringLiteral("登陆->关于->反馈")}});

    int64_t count = -1;
    // Starts set rather than empty, so the EXPECT_FALSE below proves the callback cleared it.
    std::optional<FeedbackError> countError{FeedbackError{}};
    service->getUnreadCount([&](int64_t c, const std::optional<FeedbackError>& e) {
        count = c;
        countError = e;
    });
    EXPECT_EQ(count, -1); // never inside the call
    bool sent = false;
    service->sendMessage(QStringLiteral("滤网什么时候换？"), [&](const std::optional<FeedbackError>& e) { sent = !e; });
    // Both requests are answered and their callbacks run here, as the clock drains its queued
    // work.
    clock.runUntilIdle();
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(countError);
    EXPECT_TRUE(sent);

    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 2);
    // Every request, whatever its path, carries the key, the client id and a numeric timestamp in
    // its JSON body.
    for (const auto& r : requests) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_EQ(r.method, QStringLiteral("POST"));
        EXPECT_EQ(r.request.URL().scheme(), QStringLiteral("https"));
        EXPECT_EQ(r.request.URL().host(), QStringLiteral("api.example.test"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        EXPECT_EQ(body.value(QStringLiteral("appKey")).toString(), kKey);
        EXPECT_EQ(body.value(QStringLiteral("client")).toString(), HttpFeedbackService::clientID());
        EXPECT_TRUE(body.value(QStringLiteral("timestamp")).isDouble());
        // The signature header must equal the signature of the exact body bytes sent, so any
        // change to the body after signing breaks this match.
        EXPECT_EQ(r.request.valueForHTTPHeaderField("X-Feedback-Signature"), HttpFeedbackService::signature(r.body, kSecret));
        EXPECT_FALSE(r.body.contains(kSecret.toUtf8()));
        EXPECT_FALSE(r.request.URL().toString().contains(kSecret));
    }
    const QJsonObject send = QJsonDocument::fromJson(requests[1].body).object();
    EXPECT_EQ(send.value(QStringLiteral("text")).toString(), QStringLiteral("滤网什么时候换？"));
    EXPECT_EQ(send.value(QStringLiteral("ext")).toObject().value(QStringLiteral("visitPath")).toString(), QStringLiteral("登陆->关于->反馈"));
    // A known signature: HMAC-SHA256 of "abc" under "key".
    EXPECT_EQ(HttpFeedbackService::signature("abc", QStringLiteral("key")),
              QByteArray("9c196e32dc0175f86f4b1cb89289d6619de6bee699e4c378e68309ed97a1a6ab"));
    // The installation keeps its id.
    EXPECT_EQ(HttpFeedbackService::clientID(), HttpFeedbackService::clientID());
    // The client id stays the same across calls and is 32 characters long.
    EXPECT_EQ(HttpFeedbackService::clientID().size(), 32);
}

TEST(HttpFeedbackServiceTest, RepliesAndFailures)
{
    VirtualClock clock;
    const auto http = FakeUrlTransport::install();
    // Under this settings key the base address is used as it stands, so calls go straight to
    // /api/list, /api/unread_count and /api/send.
    Settings::write(QStringLiteral("feedback/baseURL"), QStringLiteral("https://feedback.example.test/api"));
    // The list reply maps from to fromService, reads time as seconds since the epoch and keeps the
    // text unchanged, markup included.
    http->on(QStringLiteral("POST"), QStringLiteral("/api/list"),
             FakeUrlReply::json(envelope(QJsonArray{
                 QJsonObject{{"id", 1}, {"from", "user"}, {"text", "你好"}, {"time", 1780000000}},
                 QJsonObject{{"id", 2}, {"from", "service"}, {"text", "<b>您好</b>"}, {"time", 1780000060}},
             })));
    // A reply that arrives but carries a non-200 code becomes an error with that code, and its msg
    // is kept in userInfo.
    http->on(QStringLiteral("POST"), QStringLiteral("/api/unread_count"),
             FakeUrlReply::json(QJsonObject{{QStringLiteral("code"), 401}, {QStringLiteral("msg"), QStringLiteral("bad signature")}}));
    // A transport failure comes back as CannotConnectToHost.
    http->on(QStringLiteral("POST"), QStringLiteral("/api/send"), FakeUrlReply::failure());
    auto service = std::make_shared<HttpFeedbackService>(kKey, kSecret);

    QList<FeedbackMessage> messages;
    // All three calls are issued before the clock runs, so their replies are handled in one pass.
    service->getMessages([&](const QList<FeedbackMessage>& m, const std::optional<FeedbackError>& e) {
        EXPECT_FALSE(e);
        messages = m;
    });
    std::optional<FeedbackError> countError;
    service->getUnreadCount([&](int64_t, const std::optional<FeedbackError>& e) { countError = e; });
    std::optional<FeedbackError> sendError;
    service->sendMessage(QStringLiteral("x"), [&](const std::optional<FeedbackError>& e) { sendError = e; });
    clock.runUntilIdle();

    ASSERT_EQ(messages.size(), 2);
    EXPECT_FALSE(messages[0].fromService);
    EXPECT_TRUE(messages[1].fromService);
    EXPECT_EQ(messages[1].text, QStringLiteral("<b>您好</b>"));
    EXPECT_EQ(messages[1].time, QDateTime::fromSecsSinceEpoch(1780000060));
    ASSERT_TRUE(countError);
    EXPECT_EQ(countError->code, 401);
    EXPECT_EQ(countError->userInfo().value(QStringLiteral("msg")).toString(), QStringLiteral("bad signature"));
    ASSERT_TRUE(sendError);
    EXPECT_EQ(sendError->code, URLError::CannotConnectToHost);
}

TEST(HttpFeedbackServiceTest, NothingGoesToAnAddressThatIsNotHttps)
{
    VirtualClock clock;
    const auto http = FakeUrlTransport::install();
    // An http base address is refused with BadURL before anything reaches the transport, as the
    // empty request list shows.
    Settings::write(QStringLiteral("feedback/baseURL"), QStringLiteral("http://feedback.example.test/"));
    auto service = std::make_shared<HttpFeedbackService>(kKey, kSecret);
    std::optional<FeedbackError> error;
    service->getUnreadCount([&](int64_t, const std::optional<FeedbackError>& e) { error = e; });
    clock.runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, URLError::BadURL);
    EXPECT_TRUE(http->requests().isEmpty());
}
