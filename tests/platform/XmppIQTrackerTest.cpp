#include "platform/xmpp/XmppIQTracker.h"

#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const XmppJID kMe = XmppJID::jidWithString(QStringLiteral("alice@localhost/phone"));
const QString kDomain = QStringLiteral("localhost");

XmppIQ reply(const QString& type, const QString& id, const QString& from)
{
    XmppIQ iq(type, {}, id);
    if (!from.isNull())
        iq.setAttribute(QStringLiteral("from"), from);
    return iq;
}

// Counts the ends of a request and keeps the last one.
struct Outcome {
    int calls = 0;
    std::optional<XmppIQ> response;
    XmppIQTracker::Handler handler()
    {
        return [this](const std::optional<XmppIQ>& r) {
            ++calls;
            response = r;
        };
    }
};

} // namespace

// Only a result or error with the request's id, from the address the request went to, ends
// it (a forged reply changes nothing); a request to the server or to the own account is
// answered by the server for it.
TEST(XmppIQTracker, TakesOnlyTheReplyFromTheAddressAsked)
{
    struct Case {
        const char* what;
        QString to;
        XmppIQ reply;
        bool taken;
    } cases[] = {
        {"result from the addressee", "bob@localhost/vextora", reply("result", "q1", "bob@localhost/vextora"), true},
        {"error from the addressee", "bob@localhost/vextora", reply("error", "q1", "bob@localhost/vextora"), true},
        {"addressee written differently", "bob@localhost/vextora", reply("result", "q1", "BOB@LocalHost/vextora"), true},
        {"another account", "bob@localhost/vextora", reply("result", "q1", "carol@localhost/desk"), false},
        {"another resource of the addressee", "bob@localhost/vextora", reply("result", "q1", "bob@localhost/other"), false},
        {"the server for a client", "bob@localhost/vextora", reply("result", "q1", "localhost"), false},
        {"no sender for a client", "bob@localhost/vextora", reply("result", "q1", QString()), false},
        {"another id", "bob@localhost/vextora", reply("result", "q2", "bob@localhost/vextora"), false},
        {"a request with the same id", "bob@localhost/vextora", reply("get", "q1", "bob@localhost/vextora"), false},
        {"server, no sender", QString(), reply("result", "q1", QString()), true},
        {"server, by its name", QString(), reply("result", "q1", "localhost"), true},
        {"server, as the own account", QString(), reply("result", "q1", "alice@localhost"), true},
        {"server, another server", QString(), reply("result", "q1", "elsewhere.example"), false},
        {"server, another account", QString(), reply("result", "q1", "carol@localhost"), false},
        {"own account, the server", "alice@localhost", reply("result", "q1", "localhost"), true},
        {"own account, another account", "alice@localhost", reply("result", "q1", "carol@localhost"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tracker = std::make_shared<XmppIQTracker>();
        Outcome outcome;
        tracker->track(XmppIQ("get", XmppJID::jidWithString(c.to), "q1"), outcome.handler(), -1);
        EXPECT_EQ(tracker->takeReply(c.reply, kMe, kDomain), c.taken);
        EXPECT_EQ(outcome.calls, c.taken ? 1 : 0);
        EXPECT_EQ(tracker->pendingCount(), c.taken ? 0u : 1u);
        if (c.taken) {
            ASSERT_TRUE(outcome.response.has_value());
            EXPECT_EQ(outcome.response->type(), c.reply.type());
            // A second copy of the reply finds nothing to end.
            EXPECT_FALSE(tracker->takeReply(c.reply, kMe, kDomain));
            EXPECT_EQ(outcome.calls, 1);
        } else {
            // What was refused leaves the request waiting for the real reply.
            EXPECT_TRUE(tracker->takeReply(reply("result", "q1", c.to), kMe, kDomain));
            ASSERT_EQ(outcome.calls, 1);
            EXPECT_EQ(outcome.response->fromStr(), c.to);
        }
    }
}

// Time limits run on the run-loop clock: the request ends with nothing exactly when its time
// is up, a reply before that stops the timer, and a late reply changes nothing.
TEST(XmppIQTracker, EndsWithNothingWhenTheTimeIsUp)
{
    VirtualClock clock;
    auto tracker = std::make_shared<XmppIQTracker>();
    Outcome late, answered, unlimited;
    tracker->track(XmppIQ("get", {}, "late"), late.handler(), 10.0);
    tracker->track(XmppIQ("get", {}, "answered"), answered.handler(), 10.0);
    tracker->track(XmppIQ("get", {}, "unlimited"), unlimited.handler(), -1);

    clock.advance(5.0);
    EXPECT_TRUE(tracker->takeReply(reply("result", "answered", QString()), kMe, kDomain));
    clock.advance(4.9);
    EXPECT_EQ(late.calls, 0);
    clock.advance(0.1);
    EXPECT_EQ(late.calls, 1);
    EXPECT_FALSE(late.response.has_value());
    EXPECT_FALSE(tracker->takeReply(reply("result", "late", QString()), kMe, kDomain));
    EXPECT_EQ(late.calls, 1);

    clock.advance(3600.0);
    EXPECT_EQ(answered.calls, 1);
    EXPECT_TRUE(answered.response.has_value());
    EXPECT_EQ(unlimited.calls, 0);
    EXPECT_EQ(tracker->pendingCount(), 1u);
    EXPECT_EQ(RunLoopTimer::scheduledCount(), 0u);
}

// When the stream closes every request ends with nothing, once, and never inside the call
// that closed it; a request that reuses a waiting id ends the earlier one the same way.
TEST(XmppIQTracker, CloseAndReusedIdsEndRequestsWithNothingLater)
{
    VirtualClock clock;
    auto tracker = std::make_shared<XmppIQTracker>();
    Outcome first, replaced, other;
    tracker->track(XmppIQ("get", {}, "same"), first.handler(), 10.0);
    tracker->track(XmppIQ("get", {}, "same"), replaced.handler(), -1);
    tracker->track(XmppIQ("set", {}, "other"), other.handler(), 10.0);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(tracker->pendingCount(), 2u);
    clock.runPending();
    EXPECT_EQ(first.calls, 1);
    EXPECT_FALSE(first.response.has_value());

    tracker->failAll();
    EXPECT_EQ(replaced.calls, 0);
    EXPECT_EQ(other.calls, 0);
    EXPECT_EQ(tracker->pendingCount(), 0u);
    clock.runPending();
    clock.advance(60.0);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(replaced.calls, 1);
    EXPECT_EQ(other.calls, 1);
    EXPECT_FALSE(replaced.response.has_value());
    EXPECT_FALSE(other.response.has_value());
    EXPECT_FALSE(tracker->takeReply(reply("result", "same", QString()), kMe, kDomain));
}
