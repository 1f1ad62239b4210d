/*
 * Builds the notification scene's fixed content once, in the constructor: a centred logo above the
 * program's name. The activation hooks only forward to the base class, and both kinds of
 * notification are answered with the custom interface without their content being read.
 */
#include "watch/NotificationController.h"

#include "watch/WatchPageStyle.h"

#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceImage.h"

namespace watch {

using namespace platform;

NotificationController::NotificationController()
{
    // The scene's own content: the mark and the name, nothing of the notification.
    WKInterfaceGroup* content = contentGroup();
    content->setContentInset(WKEdgeInsets{16, 4, 4, 4});
    content->setSpacing(8);
    // addObject hands back the object it added, so the logo is sized to a 56-point square and
    // centred after it is already in the group.
    auto* logo = content->addObject(new WKInterfaceImage());
    logo->setImageNamed(QString::fromLatin1(LogoImageName));
    logo->setWidth(56);
    logo->setHeight(56);
    logo->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    auto* name = content->addObject(WatchPageStyle::value(WatchPageStyle::nameFont()));
    name->setText(QStringLiteral("Quellbreeze"));
    name->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
}

void NotificationController::willActivate()
{
    WKUserNotificationInterfaceController::willActivate();
}

void NotificationController::didDeactivate()
{
    WKUserNotificationInterfaceController::didDeactivate();
}

void NotificationController::didReceiveLocalNotification(const QVariantMap&, Completion completion)
{
    // A caller may pass no completion, so it is only called when set; the answer never depends on
    // the notification.
    if (completion)
        completion(WKUserNotificationInterfaceType::Custom);
}

void NotificationController::didReceiveRemoteNotification(const QVariantMap&, Completion completion)
{
    if (completion)
        completion(WKUserNotificationInterfaceType::Custom);
}

} // namespace watch
