#pragma once
// The watch program's scenes: which page class each identifier makes, and what the program
// shows when the watch starts it: the app (its first page, which lays out the pages of the
// followed cities and purifiers), the glance, or a notification. main() uses it; so do the
// tests that run the program's pages in their own process. Main thread.

#include "platform/watchkit/WKPageHost.h"

#include <QString>
#include <QVariantMap>

namespace watch {

class WatchStoryboard {
public:
    WatchStoryboard() = delete;

    static constexpr const char* InitialControllerIdentifier = "InterfaceController";
    static constexpr const char* GlanceControllerIdentifier = "GlanceController";
    static constexpr const char* NotificationControllerIdentifier = "NotificationController";

    // Registers every scene of the program with the host.
    static void registerControllers(platform::WKPageHost& host);
    // Shows the first page of the app.
    static bool showApplication(platform::WKPageHost& host);
    static bool showGlance(platform::WKPageHost& host);
    // Hands the notification (a local one, or a remote payload) to the notification scene.
    static bool showNotification(platform::WKPageHost& host, const QVariantMap& notification, bool remote);
};

} // namespace watch
