#pragma once
// The application's local notifications: scheduling one (it replaces every other), cancelling
// by name, and what the application shows when one arrives: while the application is active,
// an alert titled "Notification_Attention" with the notification's body and the button
// "RegistView_ConfirmBtn", and the system's alert sound 2 s later; otherwise nothing.
// Notifications are named by the one key "notificationNameKey" of their user information.
//
// Class operations only. Main thread; they need the application object
// (platform::UIApplication), and without one they do nothing.

#include "platform/ui/UIApplication.h"

#include <QString>

#include <cstdint>

class MyLocalNotification {
public:
    MyLocalNotification() = delete;

    static constexpr const char* NotificationNameKey = "notificationNameKey";
    static constexpr uint32_t AlertSoundID = 1007;
    static constexpr double AlertSoundDelay = 2.0;

    // Cancels every scheduled notification, then schedules one `seconds` from now (badge 1,
    // the default time zone, the sound, body and action) named `name`.
    static void creatLocalNotification(double seconds, const QString& alertBody, const QString& alertAction,
                                       const QString& soundName, const QString& name);
    // Shows an arrived notification (see above), from the main queue; none does nothing.
    static void didReceiveLocalNotification(const platform::UILocalNotificationPtr& notification);
    static void PlayAlertSound();
    // Cancels the first scheduled notification with that name, ignoring case.
    static void DestoryNotificationWithName(const QString& name);
    static void DestoryAllNotifications();
};
