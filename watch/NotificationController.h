#pragma once
// The watch's notification screen: it takes every local and remote notification with its own
// (custom) look and adds nothing of the notification's content. Made by the page host
// ("NotificationController"); main thread.

#include "platform/watchkit/WKUserNotificationInterfaceController.h"

namespace watch {

class NotificationController : public platform::WKUserNotificationInterfaceController {
public:
    NotificationController();

    void willActivate() override;
    void didDeactivate() override;

    void didReceiveLocalNotification(const QVariantMap& notification, Completion completion) override;
    void didReceiveRemoteNotification(const QVariantMap& payload, Completion completion) override;
};

} // namespace watch
