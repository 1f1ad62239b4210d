#pragma once
// An in-process push service for unit tests: it records what the application asks of it and
// delivers the payloads a test hands it. Installing a FakePushService makes it the process's
// PushService for the rest of the test program's run (each test runs in a process of its own).

#include "platform/services/PushService.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace qbtest {

class FakePushService : public platform::PushService, public std::enable_shared_from_this<FakePushService> {
public:
    // Makes one and installs it as PushService::shared().
    static std::shared_ptr<FakePushService> install();
    ~FakePushService() override;

    void start(const QString& appKey, const QString& appSecret, StartCompletion completion) override;
    QString deviceId() const override { return started ? m_deviceId : QString(); }
    void registerForRemoteNotifications(uint32_t types) override;
    bool isRegisteredForRemoteNotifications() const override { return !registrations.isEmpty(); }
    void registerDeviceToken(const QByteArray& deviceToken) override { tokens << deviceToken; }
    void sendNotificationAck(const QVariantMap& payload) override { acks << payload; }
    void setDelegate(const std::weak_ptr<platform::PushServiceDelegate>& delegate) override { m_delegate = delegate; }

    // Hands a payload to the delegate on the main queue, as a remote notification.
    void deliver(const QVariantMap& payload);

    // What the start answers, and the device id it gives.
    bool startSucceeds = true;
    bool started = false;
    QString m_deviceId = QStringLiteral("fakepushdevice0000000000000000001");
    QString appKey;
    QList<uint32_t> registrations;
    QByteArrayList tokens;
    QList<QVariantMap> acks;

private:
    std::weak_ptr<platform::PushServiceDelegate> m_delegate;
};

} // namespace qbtest
