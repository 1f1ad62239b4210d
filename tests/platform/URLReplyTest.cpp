// What the URL clients share, over the in-process transport: the relay hands the callbacks to
// its owner only while the owner lives, an owner's group cancels what is still running when it
// goes, and a reply body is a JSON object only when it is strict UTF-8 and an object.
#include "platform/foundation/Clock.h"
#include "platform/foundation/URLReply.h"

#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace platform;
using qbtest::FakeUrlReply;
using qbtest::FakeUrlTransport;

namespace {

// An owner that is no connection delegate itself, as the relay allows.
struct Owner : std::enable_shared_from_this<Owner> {
    QStringList events;
    // The group holds the connections this owner started; the test shows it cancels the ones still
    // running when the owner, and so the group, is destroyed.
    URLConnectionGroup connections;

    void ask(const QString& path, int64_t tag)
    {
        // weak_from_this gives an empty weak pointer unless the Owner is held by a shared_ptr, so
        // ask must only be called on an owner made with make_shared.
        connections.start(URLRequest(QUrl(QStringLiteral("https://api.example.test/") + path)), tag, weak_from_this());
    }
    // The tag is the one handed to start, so the events name which request answered.
    void connectionDidReceiveResponse(URLConnection& c, const URLResponse&) { events << QStringLiteral("response %1").arg(*c.tag()); }
    void connectionDidReceiveData(URLConnection&, const QByteArray&) { events << QStringLiteral("data"); }
    void connectionDidFinishLoading(URLConnection& c)
    {
        events << QStringLiteral("finish %1").arg(*c.tag());
        // A finished connection is dropped from the group here, which leaves only the slow one
        // counted afterwards.
        connections.forget(c);
    }
    void connectionDidFailWithError(URLConnection&, const URLError&) { events << QStringLiteral("fail"); }
};

} // namespace

TEST(URLReply, TheRelayServesItsOwnerWhileItLivesAndTheGroupCancelsTheRest)
{
    VirtualClock clock;
    const auto api = FakeUrlTransport::install();
    api->on(QStringLiteral("GET"), QStringLiteral("fast"), FakeUrlReply::json(QJsonObject{{"ok", 1}}));
    // This reply never arrives, so the slow connection is still running when the owner goes and is
    // there for the group to cancel.
    api->on(QStringLiteral("GET"), QStringLiteral("slow"), FakeUrlReply::held());

    auto owner = std::make_shared<Owner>();
    owner->ask(QStringLiteral("fast"), 7);
    owner->ask(QStringLiteral("slow"), 8);
    // The empty URL starts nothing, which is why the active count right after is 2, not 3.
    owner->connections.start(URLRequest(QUrl()), 9, std::weak_ptr<Owner>(owner)); // no URL: nothing starts
    EXPECT_EQ(URLConnection::activeCount(), 2);
    // runUntilIdle drives the virtual clock and the fake transport until nothing is left to do;
    // the held "slow" reply keeps its connection in flight, so only tag 7 reports.
    ASSERT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(owner->events, (QStringList{"response 7", "data", "finish 7"}));
    EXPECT_EQ(URLConnection::activeCount(), 1);
    // Neither the group nor the pending relay holds a strong reference, so the test's pointer is
    // the only owner.
    EXPECT_EQ(owner.use_count(), 1) << "a question in flight does not keep its owner";

    owner.reset();
    EXPECT_EQ(URLConnection::activeCount(), 0) << "the owner's group cancels what still runs";
}

TEST(URLReply, ARelayWhoseOwnerIsGoneHandsOnNothing)
{
    VirtualClock clock;
    const auto api = FakeUrlTransport::install();
    api->on(QStringLiteral("GET"), QStringLiteral("fast"), FakeUrlReply::json(QJsonObject{{"ok", 1}}));
    auto owner = std::make_shared<Owner>();
    // The relay is built by hand and handed to the connection, so the owner can be dropped before
    // the clock runs and the response finds no one to hand to.
    auto relay = std::make_shared<URLConnectionRelay<Owner>>(owner);
    auto connection = URLConnection::connectionWithRequest(URLRequest(QUrl(QStringLiteral("https://api.example.test/fast"))), relay);
    const std::weak_ptr<Owner> weak = owner;
    owner.reset();
    EXPECT_TRUE(weak.expired());
    ASSERT_TRUE(clock.runUntilIdle());
    EXPECT_EQ(URLConnection::activeCount(), 0) << "the load ends all the same";
}

TEST(URLReply, AReplyIsAJsonObjectOnlyWhenItIsStrictUtf8AndAnObject)
{
    const struct {
        const char* name;
        QByteArray body;
        bool object;
    } cases[] = {
        {"object", QByteArray(R"({"result":1,"city":"石家庄"})"), true},
        {"array", QByteArray("[1,2]"), false},
        {"not JSON", QByteArray("<html>busy</html>"), false},
        {"not UTF-8", QByteArray("{\"x\":\"\xff\xfe\"}"), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = replyJsonObject(c.body);
        EXPECT_EQ(reply.has_value(), c.object);
        // The city is checked only for the object case, so the multi-byte text is shown to decode
        // intact.
        if (reply && c.object) {
            EXPECT_EQ(reply->value(QStringLiteral("city")).toString(), QStringLiteral("石家庄"));
        }
    }
}
