/*
 * Schedules, cancels and presents the application's local notifications through the platform
 * application object. Scheduling clears every pending notification first, so at most one scheduled
 * by this code is pending. An arriving notification is handled on a later main-queue turn and
 * turned into an alert window with a delayed system sound, but only when the application is active
 * at that moment.
 */
#include "app/MyLocalNotification.h"

#include "app/AlertWindow.h"

#include "core/NSStringAdditions.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AudioServices.h"

#include <QTimeZone>

using namespace platform;

void MyLocalNotification::creatLocalNotification(double seconds, const QString& alertBody, const QString& alertAction,
                                                 const QString& soundName, const QString& name)
{
    UIApplication* application = UIApplication::sharedApplication();
    if (!application)
        return;
    application->cancelAllLocalNotifications();
    auto notification = std::make_shared<UILocalNotification>();
    notification->applicationIconBadgeNumber = 1;
    // Seconds become milliseconds on the platform clock: 1.5 gives a fire date 1500 ms from now.
    notification->fireDate = Clock::now().addMSecs(qint64(seconds * 1000.0));
    notification->timeZone = QTimeZone::systemTimeZone();
    notification->soundName = soundName;
    notification->alertBody = alertBody;
    notification->alertAction = alertAction;
    // The name is the only user information, which DestoryNotificationWithName matches on.
    notification->userInfo = {{QString::fromLatin1(NotificationNameKey), name}};
    application->scheduleLocalNotification(notification);
}

void MyLocalNotification::didReceiveLocalNotification(const UILocalNotificationPtr& notification)
{
    if (!notification)
        return;
    // Deferred, so the application's state is read when the alert would appear, not when the
    // notification arrived.
    DispatchQueue::main()->async([notification] {
        UIApplication* application = UIApplication::sharedApplication();
        if (!application || application->applicationState() != UIApplicationState::Active)
            return;
        // AlertSoundDelay is 2.0 s, so the sound follows the alert's appearance.
        DispatchQueue::main()->after(AlertSoundDelay, [] { PlayAlertSound(); });
        auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("Notification_Attention")),
                                                         notification->alertBody, 1);
        // No action of its own: the alert window's wrapper closes the window when it is pressed.
        alert->addCancelButtonTitle(TZLocalizedString(QStringLiteral("RegistView_ConfirmBtn")), {});
        AlertWindow::showAlert(alert);
    });
}

void MyLocalNotification::PlayAlertSound()
{
    AudioServices::playSystemSound(AlertSoundID);
}

void MyLocalNotification::DestoryNotificationWithName(const QString& name)
{
    UIApplication* application = UIApplication::sharedApplication();
    if (!application)
        return;
    for (const UILocalNotificationPtr& notification : application->scheduledLocalNotifications()) {
        const QVariant value = notification->userInfo.value(QString::fromLatin1(NotificationNameKey));
        // Only string values match, compared ignoring case.
        if (value.typeId() == QMetaType::QString && isEqualIgnoreCaseToString(value.toString(), name)) {
            application->cancelLocalNotification(notification);
            // Stops at the first match; later notifications with the same name stay scheduled.
            return;
        }
    }
}

void MyLocalNotification::DestoryAllNotifications()
{
    if (UIApplication* application = UIApplication::sharedApplication())
        application->cancelAllLocalNotifications();
}
