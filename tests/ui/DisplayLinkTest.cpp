// The display link on the virtual clock: one call per refresh (or every n-th), none before it
// is added or after it is invalidated, and none once its owner lets it go.
#include "platform/foundation/Clock.h"
#include "platform/ui/CADisplayLink.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DisplayLinkTest, CallsOncePerRefreshUntilInvalidated)
{
    VirtualClock clock;
    const double refresh = CADisplayLink::refreshInterval();
    ASSERT_GT(refresh, 0.0);
    ASSERT_LE(refresh, 1.0);

    struct Case {
        int frameInterval;
        int expected;
    };
    for (const Case c : {Case{1, 30}, Case{2, 15}, Case{0, 30}}) {
        SCOPED_TRACE(c.frameInterval);
        int calls = 0;
        double lastStamp = -1;
        auto link = CADisplayLink::displayLinkWithBlock([&](CADisplayLink* l) {
            ++calls;
            lastStamp = l->timestamp();
        });
        link->setFrameInterval(c.frameInterval);
        clock.advance(refresh * 5);
        EXPECT_EQ(calls, 0) << "nothing before it is added";
        link->addToMainRunLoop();
        link->addToMainRunLoop(); // a second add changes nothing
        clock.advance(refresh * 30 + refresh / 2);
        EXPECT_EQ(calls, c.expected);
        EXPECT_NEAR(lastStamp, Clock::monotonicSeconds() - refresh / 2, 1e-5);
        EXPECT_DOUBLE_EQ(link->duration(), refresh * std::max(c.frameInterval, 1));
        link->invalidate();
        EXPECT_FALSE(link->isValid());
        EXPECT_FALSE(link->isRunning());
        clock.advance(1);
        EXPECT_EQ(calls, c.expected);
        link->addToMainRunLoop();
        clock.advance(1);
        EXPECT_EQ(calls, c.expected) << "an invalidated link stays stopped";
    }

    // Dropping the last reference stops the calls too.
    int calls = 0;
    auto link = CADisplayLink::displayLinkWithBlock([&](CADisplayLink*) { ++calls; });
    link->addToMainRunLoop();
    link.reset();
    clock.advance(1);
    EXPECT_EQ(calls, 0);
}
