#pragma once
// The user-feedback service as the application sees it: a client made from the service's
// application key and secret that sends the user's messages to the maker, lists them with
// the maker's replies, and counts the replies the user has not seen yet. Listing the
// messages counts as seeing the replies. The client also carries "extension information"
// (texts about where and when the user opened the feedback), sent with every message.
//
// Backends: the real one here (HttpFeedbackService) speaks a small JSON protocol over HTTPS
// with the feedback server; tests install a fake through setFactory. The secret never
// leaves the client (requests are signed with it) and is never logged.
//
// Main thread; completions run later on the main thread, never inside the call.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A failure of the service: no network, a bad reply, or a refusal with the server's text.
struct FeedbackError {
    int code = 0;
    QString msg;
    // The error's user information, with the entry "msg".
    QVariantMap userInfo() const { return {{QStringLiteral("msg"), msg}}; }
};

// One message of the conversation: the user's own or a reply from the maker.
struct FeedbackMessage {
    int64_t id = 0;
    bool fromService = false;
    QString text;
    QDateTime time;
};

class FeedbackService {
public:
    using Factory = std::function<std::shared_ptr<FeedbackService>(const QString& appKey, const QString& appSecret)>;
    using CountCompletion = std::function<void(int64_t count, const std::optional<FeedbackError>& error)>;
    using MessagesCompletion = std::function<void(const QList<FeedbackMessage>& messages, const std::optional<FeedbackError>& error)>;
    using SendCompletion = std::function<void(const std::optional<FeedbackError>& error)>;

    // A client for the key and secret, made by the installed factory (by default the HTTPS
    // client).
    static std::shared_ptr<FeedbackService> create(const QString& appKey, const QString& appSecret);
    // Tests: the factory of later create() calls; an empty one restores the default. Returns
    // the factory it replaces.
    static Factory setFactory(Factory factory);

    virtual ~FeedbackService();

    virtual void setExtInfo(const QVariantMap& info) = 0;
    virtual QVariantMap extInfo() const = 0;
    // The number of replies not seen yet.
    virtual void getUnreadCount(CountCompletion completion) = 0;
    // The user's messages and the replies, oldest first; the replies count as seen from now.
    virtual void getMessages(MessagesCompletion completion) = 0;
    // Sends a message (with the extension information).
    virtual void sendMessage(const QString& text, SendCompletion completion) = 0;
};

} // namespace platform
