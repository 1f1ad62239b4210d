/*
 * Holds the icon badge number as one atomic value for the whole process. Negative numbers are
 * stored as zero, so a read never returns less than zero.
 */
#include "platform/services/ApplicationBadge.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int64_t> g_badge{0};
}

int64_t ApplicationBadge::applicationIconBadgeNumber()
{
    return g_badge.load();
}

void ApplicationBadge::setApplicationIconBadgeNumber(int64_t number)
{
    // For example, -3 is stored as 0.
    g_badge.store(number < 0 ? 0 : number);
}

} // namespace platform
