#pragma once
// The feedback service's client over HTTPS. Every request is a POST of a JSON object to
// <base><operation>, where the base is the setting "feedback/baseURL" (by default the path
// "feedback/" of the API server, "api/baseURL"). The object carries "appKey", "client" (this
// installation's id, made once and kept in <home>/Library/Feedback/clientid, mode 0600) and
// "timestamp" (milliseconds), and the header "X-Feedback-Signature" carries the lower-case hex
// HMAC-SHA256 of the body under the application secret. Replies are {"code": 200, "data": ...}
// or {"code": <error>, "msg": <text>}.
//
//   "unread_count"   -> {"count": <replies not seen yet>}
//   "list"           -> [{"id", "from": "user" | "service", "text", "time" (seconds since 1970)}]
//                       oldest first; the replies count as seen from then on
//   "send"           "text", "ext" (the extension information) -> {"id"}
//
// Main thread.

#include "platform/services/FeedbackService.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace platform {

class HttpFeedbackService : public FeedbackService, public std::enable_shared_from_this<HttpFeedbackService> {
public:
    static constexpr double kTimeoutSeconds = 15.0;

    HttpFeedbackService(QString appKey, QString appSecret);
    ~HttpFeedbackService() override;

    // Where requests go (ends with "/").
    static QString baseURL();
    // This installation's id with the service.
    static QString clientID();
    // The signature of a body under a secret (lower-case hex HMAC-SHA256).
    static QByteArray signature(const QByteArray& body, const QString& secret);

    void setExtInfo(const QVariantMap& info) override { m_extInfo = info; }
    QVariantMap extInfo() const override { return m_extInfo; }
    void getUnreadCount(CountCompletion completion) override;
    void getMessages(MessagesCompletion completion) override;
    void sendMessage(const QString& text, SendCompletion completion) override;

private:
    using Done = std::function<void(const QJsonValue& data, const std::optional<FeedbackError>& error)>;
    void post(const QString& operation, QJsonObject fields, Done done);

    QString m_appKey;
    QString m_appSecret;
    QVariantMap m_extInfo;
};

} // namespace platform
