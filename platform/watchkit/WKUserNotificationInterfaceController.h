#pragma once
// The page that shows a notification. The page host hands it the notification (local or
// remote, as a dictionary of its fields) and waits for the completion: the custom type shows
// this page, the default type the host's plain notification (its title and text). A
// completion called twice counts once. The base answers with the custom type.
// Main thread.

#include "platform/watchkit/WKInterfaceController.h"

#include <QVariantMap>

#include <functional>

namespace platform {

enum class WKUserNotificationInterfaceType { Default = 0, Custom = 1 };

class WKUserNotificationInterfaceController : public WKInterfaceController {
    Q_OBJECT

public:
    using Completion = std::function<void(WKUserNotificationInterfaceType)>;

    virtual void didReceiveLocalNotification(const QVariantMap& notification, Completion completion);
    virtual void didReceiveRemoteNotification(const QVariantMap& payload, Completion completion);
};

} // namespace platform
