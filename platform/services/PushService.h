#pragma once
// The push-notification service as the application sees it: a client that starts with the
// service's application key and secret and then gives a device id (the id the maker's notice
// service sends notices to), takes the system's push token and acknowledgements, registers
// the application for remote notifications, and hands every remote notification's payload
// (a JSON-like dictionary) to its delegate.
//
// Backends: the real one here (LocalPushService) listens on a local socket of the user's own
// for payloads, one JSON object per line, sent by the devkit's qb-push; tests install a fake
// through setFactory. The service's texts and secrets are never logged.
//
// Main thread; the delegate is called on the main thread, never inside the call that caused it.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class PushServiceDelegate {
public:
    virtual ~PushServiceDelegate();
    // A remote notification arrived with this payload.
    virtual void pushServiceDidReceiveRemoteNotification(const QVariantMap& payload) = 0;
    // The system gave a push token after registerForRemoteNotifications.
    virtual void pushServiceDidRegisterForRemoteNotifications(const QByteArray& deviceToken) {}
};

class PushService {
public:
    using Factory = std::function<std::shared_ptr<PushService>()>;
    using StartCompletion = std::function<void(bool success)>;

    // Notification types of registerForRemoteNotifications.
    enum NotificationType : uint32_t { Badge = 1, Sound = 2, Alert = 4 };

    // The process's service, made on first use by the factory (by default the local-socket
    // backend).
    static std::shared_ptr<PushService> shared();
    // Tests: the factory of the next shared() that has none yet; null restores the default.
    static void setFactory(Factory factory);

    virtual ~PushService();

    // Starts the client; the completion runs later on the main thread with the outcome.
    virtual void start(const QString& appKey, const QString& appSecret, StartCompletion completion) = 0;
    // The service's id of this installation; null before a successful start.
    virtual QString deviceId() const = 0;
    // Asks for remote notifications of the types (bits of NotificationType).
    virtual void registerForRemoteNotifications(uint32_t types) = 0;
    virtual bool isRegisteredForRemoteNotifications() const = 0;
    // Hands the system's push token to the service.
    virtual void registerDeviceToken(const QByteArray& deviceToken) = 0;
    // Tells the service that a notification (or a launch by one) reached the application.
    virtual void sendNotificationAck(const QVariantMap& payload) = 0;

    virtual void setDelegate(const std::weak_ptr<PushServiceDelegate>& delegate) = 0;
};

} // namespace platform
