#pragma once
// The push service of this platform: instead of the phone's push network, a local socket of
// the user's own (setting "push/socket", default <home>/push.sock) on which the devkit's
// qb-push delivers remote-notification payloads, one JSON object per line (at most 64 KiB a
// line). Lines that are not a JSON object are dropped. The device id is made once per
// installation and kept in <home>/Library/PushService/deviceid (mode 0600).
//
// Main thread.

#include "platform/services/PushService.h"

#include <QObject>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

class LocalPushService : public QObject, public PushService {
public:
    static constexpr qint64 MaxLineBytes = 64 * 1024;

    LocalPushService();
    ~LocalPushService() override;

    // Where the service listens (and where qb-push sends).
    static QString socketPath();

    void start(const QString& appKey, const QString& appSecret, StartCompletion completion) override;
    QString deviceId() const override { return m_deviceId; }
    void registerForRemoteNotifications(uint32_t types) override;
    bool isRegisteredForRemoteNotifications() const override { return m_registered; }
    void registerDeviceToken(const QByteArray& deviceToken) override;
    void sendNotificationAck(const QVariantMap& payload) override;
    void setDelegate(const std::weak_ptr<PushServiceDelegate>& delegate) override { m_delegate = delegate; }

    bool isListening() const;
    // Number of payloads handed to the delegate (diagnostics and tests).
    int deliveredCount() const { return m_delivered; }

private:
    void onNewConnection();
    void readLines(QLocalSocket* socket);
    void deliver(const QByteArray& line);
    static QString loadOrMakeDeviceId();

    std::unique_ptr<QLocalServer> m_server;
    QString m_deviceId;
    bool m_registered = false;
    int m_delivered = 0;
    std::weak_ptr<PushServiceDelegate> m_delegate;
};

} // namespace platform
