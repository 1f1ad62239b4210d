#pragma once
// The number shown on the application's icon. On the phone the system draws it; here it is
// a value the application sets and the desktop shell (or a test) reads. Set and read it on
// the main thread.

#include <cstdint>

namespace platform {

class ApplicationBadge {
public:
    ApplicationBadge() = delete;

    static int64_t applicationIconBadgeNumber();
    static void setApplicationIconBadgeNumber(int64_t number);
};

} // namespace platform
