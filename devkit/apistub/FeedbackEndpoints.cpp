// The user-feedback service. Every request is a POST of a JSON object with "appKey",
// "client" (the installation's id) and "timestamp" (milliseconds, at most 15 minutes off the
// server's clock), signed in the header "X-Feedback-Signature" (lower-case hex HMAC-SHA256 of
// the body under the application secret). Replies: {"code": 200, "data": ...}; errors
// {"code": c, "msg": text}: 400 a malformed request, 401 a wrong key or signature.
//
// "feedback/unread_count"  {"count": replies the client has not listed yet}
// "feedback/list"          [{"id", "from": "user" | "service", "text", "time" (seconds)}],
//                          oldest first; the replies count as seen from then on
// "feedback/send"          "text" (not empty), "ext" (object) -> {"id"}; the service answers
//                          every message with a reply of its own at once
//
// Conversations live as long as the stand-in runs.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include <memory>

namespace apistub {

namespace {

struct Conversation {
    QList<QJsonObject> messages;
    int unseen = 0;
};

struct FeedbackService {
    QHash<QString, Conversation> conversations;
    qint64 nextID = 1;
};

ApiReply ok(const QJsonValue& data)
{
    return ApiReply::json(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}});
}

} // namespace

void registerFeedbackEndpoints(ApiStub& stub)
{
    auto service = std::make_shared<FeedbackService>();
    const ApiStub* owner = &stub;

    // The checks every request passes, then the operation on the client's conversation.
    const auto checked = [service, owner](std::function<ApiReply(const QJsonObject&, Conversation&)> operation) {
        return [service, owner, operation](const ApiRequest& request) {
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (!document.isObject())
                return ApiReply::error(400, QStringLiteral("the body is not a JSON object"));
            const QJsonObject body = document.object();
            const QByteArray expected = QMessageAuthenticationCode::hash(request.body, owner->feedbackSecret().toUtf8(),
                                                                         QCryptographicHash::Sha256)
                                            .toHex();
            if (body.value(QStringLiteral("appKey")).toString() != owner->feedbackKey()
                || request.header("x-feedback-signature") != expected)
                return ApiReply::error(401, QStringLiteral("unknown application or bad signature"));
            const QString client = body.value(QStringLiteral("client")).toString();
            const QJsonValue timestamp = body.value(QStringLiteral("timestamp"));
            if (client.isEmpty() || !timestamp.isDouble())
                return ApiReply::error(400, QStringLiteral("client and timestamp are required"));
            if (std::abs(QDateTime::currentMSecsSinceEpoch() - timestamp.toInteger()) > 15 * 60 * 1000)
                return ApiReply::error(401, QStringLiteral("the request is too old"));
            return operation(body, service->conversations[client]);
        };
    };

    stub.add(QStringLiteral("feedback/unread_count"), checked([](const QJsonObject&, Conversation& conversation) {
        return ok(QJsonObject{{QStringLiteral("count"), conversation.unseen}});
    }));

    stub.add(QStringLiteral("feedback/list"), checked([](const QJsonObject&, Conversation& conversation) {
        QJsonArray list;
        for (const QJsonObject& message : conversation.messages)
            list.append(message);
        conversation.unseen = 0;
        return ok(list);
    }));

    stub.add(QStringLiteral("feedback/send"), checked([service](const QJsonObject& body, Conversation& conversation) {
        const QString text = body.value(QStringLiteral("text")).toString().trimmed();
        if (text.isEmpty())
            return ApiReply::error(400, QStringLiteral("text is required"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 id = service->nextID++;
        conversation.messages.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("from"), QStringLiteral("user")},
            {QStringLiteral("text"), text},
            {QStringLiteral("time"), now},
        });
        conversation.messages.append(QJsonObject{
            {QStringLiteral("id"), service->nextID++},
            {QStringLiteral("from"), QStringLiteral("service")},
            {QStringLiteral("text"), QStringLiteral("感谢您的反馈，我们已收到，会尽快回复您。")},
            {QStringLiteral("time"), now},
        });
        ++conversation.unseen;
        return ok(QJsonObject{{QStringLiteral("id"), id}});
    }));
}

} // namespace apistub
