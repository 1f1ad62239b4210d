/*
 * Implements the feedback client as signed JSON POSTs. post() adds the key, the client identifier
 * and a millisecond time stamp to the operation's fields, signs the compact body with HMAC-SHA256
 * keyed by the secret, and starts a URLConnection with an Exchange as its delegate. Exchange
 * gathers the body, checks the envelope's "code" and hands "data" to the operation's callback,
 * which turns it into a count, a message list or a plain result. Each completion runs at most
 * once. Addresses that are not https fail through the main queue instead of being requested.
 */
#include "platform/services/HttpFeedbackService.h"
#include "platform/services/StoredIdentifier.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>

Q_LOGGING_CATEGORY(lcFeedback, "qb.feedback")

namespace platform {

namespace {

// One request: collects the reply and hands the envelope's "data" (or the failure) on.
class Exchange : public URLConnectionDelegate {
public:
    using Done = std::function<void(const QJsonValue& data, const std::optional<FeedbackError>& error)>;
    explicit Exchange(Done done) : m_done(std::move(done)) {}

    // A new response starts the body over, so only the last response's bytes are parsed; its
    // status is kept as the code for an unreadable reply.
    void connectionDidReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        m_status = response.statusCode();
        m_body.clear();
    }
    void connectionDidReceiveData(URLConnection&, const QByteArray& data) override { m_body.append(data); }
    // A body that is not a JSON object fails with the HTTP status, or BadServerResponse when no
    // status came. A "code" other than 200 fails with that code and the server's "msg"; a missing
    // code reads as -1. Otherwise "data" is passed on, and it is undefined when absent.
    void connectionDidFinishLoading(URLConnection&) override
    {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(m_body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            finish(QJsonValue(), FeedbackError{m_status > 0 ? m_status : URLError::BadServerResponse,
                                               QStringLiteral("the feedback server sent no readable reply")});
            return;
        }
        const QJsonObject reply = document.object();
        const int code = reply.value(QStringLiteral("code")).toInt(-1);
        if (code != 200) {
            finish(QJsonValue(), FeedbackError{code, reply.value(QStringLiteral("msg")).toString()});
            return;
        }
        finish(reply.value(QStringLiteral("data")), std::nullopt);
    }
    void connectionDidFailWithError(URLConnection&, const URLError& error) override
    {
        // Only the error code goes to the log.
        qCInfo(lcFeedback) << "a feedback request failed:" << error.code();
        finish(QJsonValue(), FeedbackError{error.code(), error.localizedDescription()});
    }

private:
    // std::exchange empties m_done before the call, so the completion runs at most once even if
    // more than one finishing event arrives.
    void finish(const QJsonValue& data, const std::optional<FeedbackError>& error)
    {
        if (auto done = std::exchange(m_done, {}))
            done(data, error);
    }

    Done m_done;
    int m_status = 0;
    QByteArray m_body;
};

// Appends a slash only when one is missing: "api" becomes "api/", and "api/" stays.
QString withTrailingSlash(QString text)
{
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

} // namespace

HttpFeedbackService::HttpFeedbackService(QString appKey, QString appSecret)
    : m_appKey(std::move(appKey)), m_appSecret(std::move(appSecret))
{
}

HttpFeedbackService::~HttpFeedbackService() = default;

QString HttpFeedbackService::baseURL()
{
    // A non-empty "feedback/baseURL" setting is used on its own. Otherwise "feedback/" is appended
    // to the general API base from "api/baseURL" or its default.
    const QString own = Settings::string(QStringLiteral("feedback/baseURL"));
    if (!own.isEmpty())
        return withTrailingSlash(own);
    return withTrailingSlash(Settings::string(QStringLiteral("api/baseURL"), QStringLiteral("https://api.mero.com.cn/")))
        + QStringLiteral("feedback/");
}

QString HttpFeedbackService::clientID()
{
    return StoredIdentifier::loadOrMake(QStringLiteral("Feedback"), QStringLiteral("clientid"));
}

// The signature covers the exact bytes sent as the body, which is why post() signs the serialized
// body rather than the fields.
QByteArray HttpFeedbackService::signature(const QByteArray& body, const QString& secret)
{
    return QMessageAuthenticationCode::hash(body, secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

void HttpFeedbackService::post(const QString& operation, QJsonObject fields, Done done)
{
    const QUrl url(baseURL() + operation, QUrl::StrictMode);
    // The failure goes through the main queue, so the completion never runs inside the call. Both
    // a malformed address and one with another scheme end here.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        // The secret signs every request, so it is never sent where it could be read.
        DispatchQueue::main()->async([done] {
            done(QJsonValue(), FeedbackError{URLError::BadURL, QStringLiteral("the feedback server address is not https")});
        });
        return;
    }
    // These fields are inserted after the caller's, so they replace any caller field of the same
    // name.
    fields.insert(QStringLiteral("appKey"), m_appKey);
    fields.insert(QStringLiteral("client"), clientID());
    fields.insert(QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch());
    const QByteArray body = QJsonDocument(fields).toJson(QJsonDocument::Compact);

    // Every request bypasses local and remote caches.
    URLRequest request(url, URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, kTimeoutSeconds);
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setValueForHTTPHeaderField("application/json", "Content-Type");
    request.setValueForHTTPHeaderField(signature(body, m_appSecret), "X-Feedback-Signature");
    request.setHTTPBody(body);
    URLConnection::connectionWithRequest(request, std::make_shared<Exchange>(std::move(done)));
}

void HttpFeedbackService::getUnreadCount(CountCompletion completion)
{
    // No operation fields are sent: only the common ones that post() adds.
    post(QStringLiteral("unread_count"), {}, [completion](const QJsonValue& data, const std::optional<FeedbackError>& error) {
        if (!completion)
            return;
        if (error) {
            completion(0, error);
            return;
        }
        const QJsonValue count = data.toObject().value(QStringLiteral("count"));
        // The count must be a non-negative JSON number. Anything else, including a "data" that is
        // not an object, fails with BadServerResponse and a count of 0.
        if (!count.isDouble() || count.toDouble() < 0) {
            completion(0, FeedbackError{URLError::BadServerResponse, QStringLiteral("the reply carries no count")});
            return;
        }
        completion(count.toInteger(), std::nullopt);
    });
}

void HttpFeedbackService::getMessages(MessagesCompletion completion)
{
    post(QStringLiteral("list"), {}, [completion](const QJsonValue& data, const std::optional<FeedbackError>& error) {
        if (!completion)
            return;
        if (error) {
            completion({}, error);
            return;
        }
        if (!data.isArray()) {
            completion({}, FeedbackError{URLError::BadServerResponse, QStringLiteral("the reply carries no list")});
            return;
        }
        QList<FeedbackMessage> messages;
        // An entry that is not an object is not skipped; it becomes a message with id 0 and empty
        // text.
        for (const QJsonValue& value : data.toArray()) {
            const QJsonObject object = value.toObject();
            FeedbackMessage message;
            message.id = object.value(QStringLiteral("id")).toInteger();
            // Only a "from" of exactly "service" marks a reply; any other value, or none, counts
            // as the user's own message.
            message.fromService = object.value(QStringLiteral("from")).toString() == QLatin1String("service");
            message.text = object.value(QStringLiteral("text")).toString();
            const QJsonValue time = object.value(QStringLiteral("time"));
            // "time" is seconds since the epoch, so 60 is one minute past it. Without a numeric
            // time, the message's time stays invalid.
            if (time.isDouble())
                message.time = QDateTime::fromSecsSinceEpoch(time.toInteger());
            messages.append(message);
        }
        completion(messages, std::nullopt);
    });
}

void HttpFeedbackService::sendMessage(const QString& text, SendCompletion completion)
{
    // The extension information is converted at send time, so later setExtInfo calls do not change
    // a message already sent.
    QJsonObject fields{
        {QStringLiteral("text"), text},
        {QStringLiteral("ext"), QJsonObject::fromVariantMap(m_extInfo)},
    };
    // The reply's data is ignored; only success or the error reaches the completion.
    post(QStringLiteral("send"), fields, [completion](const QJsonValue&, const std::optional<FeedbackError>& error) {
        if (completion)
            completion(error);
    });
}

} // namespace platform
