/*
 * Listens on a local socket restricted to the user and splits each connection's bytes into
 * newline-ended lines of at most MaxLineBytes. Each line that parses as a JSON object becomes
 * either an in-app message or a notification payload for the delegate. start sets up the server
 * and loads the device id, which registerForRemoteNotifications then hashes into the token it
 * reports. Every delegate call and completion is posted to the main queue rather than made inline,
 * and the delegate is held weakly so that a destroyed delegate is skipped.
 */
#include "platform/services/LocalPushService.h"
#include "platform/services/StoredIdentifier.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPush, "qb.platform.push")

namespace platform {

LocalPushService::LocalPushService() = default;

LocalPushService::~LocalPushService()
{
    if (m_server)
        m_server->close();
}

QString LocalPushService::socketPath()
{
    return Settings::string(QStringLiteral("push/socket"), Paths::home() + QStringLiteral("/push.sock"));
}

QString LocalPushService::loadOrMakeDeviceId()
{
    return StoredIdentifier::loadOrMake(QStringLiteral("PushService"), QStringLiteral("deviceid"));
}

void LocalPushService::start(const QString&, const QString&, StartCompletion completion)
{
    // A second start while already listening keeps the existing server and only reports success
    // again.
    bool ok = isListening();
    if (!ok) {
        const QString path = socketPath();
        Paths::ensureDir(QFileInfo(path).absolutePath());
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(m_server.get(), &QLocalServer::newConnection, this, [this] { onNewConnection(); });
        // A socket left behind by an earlier run that ended without closing it.
        QLocalServer::removeServer(path);
        // On failure the server is dropped, so isListening stays false and a later start tries
        // again from scratch.
        ok = m_server->listen(path);
        if (!ok) {
            qCWarning(lcPush) << "push socket cannot listen:" << path << m_server->errorString();
            m_server.reset();
        }
    }
    // The id is loaded only after a successful listen and only once, so deviceId stays null while
    // listening has never succeeded.
    if (ok && m_deviceId.isNull())
        m_deviceId = loadOrMakeDeviceId();
    // Posted rather than called, so the completion never runs inside start.
    if (completion)
        DispatchQueue::main()->async([completion, ok] { completion(ok); });
}

bool LocalPushService::isListening() const
{
    return m_server && m_server->isListening();
}

void LocalPushService::registerForRemoteNotifications(uint32_t)
{
    m_registered = true;
    // This platform has no push network: the token is a stable stand-in made from the id.
    const QByteArray token = QCryptographicHash::hash(m_deviceId.toUtf8() + "token", QCryptographicHash::Sha256);
    // The weak copy is taken now, so the posted call goes to the delegate set at this moment and
    // is skipped if that delegate has been destroyed.
    std::weak_ptr<PushServiceDelegate> weak = m_delegate;
    DispatchQueue::main()->async([weak, token] {
        if (const auto delegate = weak.lock())
            delegate->pushServiceDidRegisterForRemoteNotifications(token);
    });
}

// Accepted and ignored, as is the acknowledgement below: nothing on this socket receives them.
void LocalPushService::registerDeviceToken(const QByteArray&) {}

void LocalPushService::sendNotificationAck(const QVariantMap&) {}

void LocalPushService::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
        // Complete lines are taken first, then whatever tail the peer left without a newline.
        QObject::connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] {
            readLines(socket);
            // A last line without its newline still counts.
            if (socket->isOpen() && socket->bytesAvailable() > 0) {
                const QByteArray rest = socket->readAll();
                // An unterminated tail longer than MaxLineBytes is dropped without a warning.
                if (!rest.trimmed().isEmpty() && rest.size() <= MaxLineBytes)
                    deliver(rest);
            }
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before the connection was taken would raise no new readyRead, so they
        // are read now.
        readLines(socket);
    }
}

void LocalPushService::readLines(QLocalSocket* socket)
{
    if (!socket->isOpen())
        return;
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(MaxLineBytes + 1);
        // A line cut off by the length limit lacks its newline; the whole connection is then
        // aborted instead of trying to find the next line.
        if (!line.endsWith('\n')) {
            qCWarning(lcPush) << "dropped a push connection with an over-long line";
            socket->abort();
            return;
        }
        deliver(line);
    }
    // With no newline yet, more than MaxLineBytes already buffered means the line cannot fit, so
    // the connection is dropped without waiting for the rest.
    if (socket->bytesAvailable() > MaxLineBytes) {
        qCWarning(lcPush) << "dropped a push connection with an over-long line";
        socket->abort();
    }
}

void LocalPushService::deliver(const QByteArray& line)
{
    // Blank lines, such as a lone "\r\n", are skipped without a warning.
    if (line.trimmed().isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcPush) << "dropped a push payload that is not a JSON object";
        return;
    }
    const QJsonObject object = document.object();
    // Only an object whose single key is inAppMessage holding an object counts as a message;
    // {"inAppMessage":{...},"x":1} has two keys and goes to the delegate as a payload.
    if (object.size() == 1 && object.value(QStringLiteral("inAppMessage")).isObject()) {
        const QJsonObject message = object.value(QStringLiteral("inAppMessage")).toObject();
        // A missing or non-string title or body becomes an empty string.
        const QByteArray title = message.value(QStringLiteral("title")).toString().toUtf8();
        const QByteArray body = message.value(QStringLiteral("body")).toString().toUtf8();
        DispatchQueue::main()->async([title, body] { PushService::postMessage(title, body); });
        return;
    }
    const QVariantMap payload = object.toVariantMap();
    // Counted when queued, so the count includes payloads whose delegate is gone by the time the
    // call runs.
    ++m_delivered;
    std::weak_ptr<PushServiceDelegate> weak = m_delegate;
    DispatchQueue::main()->async([weak, payload] {
        if (const auto delegate = weak.lock())
            delegate->pushServiceDidReceiveRemoteNotification(payload);
    });
}

} // namespace platform
