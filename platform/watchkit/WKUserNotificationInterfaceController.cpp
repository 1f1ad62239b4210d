/*
 * Gives the base notification page's answer: both handlers ignore the notification and, when a
 * completion is given, call it at once with the custom type.
 */
#include "platform/watchkit/WKUserNotificationInterfaceController.h"

namespace platform {

void WKUserNotificationInterfaceController::didReceiveLocalNotification(const QVariantMap&, Completion completion)
{
    if (completion)
        completion(WKUserNotificationInterfaceType::Custom);
}

void WKUserNotificationInterfaceController::didReceiveRemoteNotification(const QVariantMap&, Completion completion)
{
    if (completion)
        completion(WKUserNotificationInterfaceType::Custom);
}

} // namespace platform
