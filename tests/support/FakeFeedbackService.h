#pragma once
// An in-process feedback service for tests: it answers from the fields a test sets and records
// what the application asks of it. Installing one makes every later FeedbackService::create()
// hand out this instance (remembering the key and secret it was asked with) until the
// test program ends; answers arrive on the main queue, never inside the
// call.

#include "platform/services/FeedbackService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qbtest {

class FakeFeedbackService : public platform::FeedbackService, public std::enable_shared_from_this<FakeFeedbackService> {
public:
    // Makes one and installs it as what FeedbackService::create() returns.
    static std::shared_ptr<FakeFeedbackService> install();
    ~FakeFeedbackService() override;

    void setExtInfo(const QVariantMap& info) override;
    QVariantMap extInfo() const override { return m_extInfo; }
    void getUnreadCount(CountCompletion completion) override;
    // Answers the messages; on success the replies count as seen (unreadCount becomes 0).
    void getMessages(MessagesCompletion completion) override;
    // On success appends the message (from the user) and, when autoReply is set, a reply.
    void sendMessage(const QString& text, SendCompletion completion) override;

    // What the next answers are.
    int64_t unreadCount = 0;
    std::optional<platform::FeedbackError> countError;
    std::optional<platform::FeedbackError> listError;
    std::optional<platform::FeedbackError> sendError;
    QList<platform::FeedbackMessage> messages;
    QString autoReply;

    // What was asked.
    QStringList createdWithKeys;
    QStringList createdWithSecrets;
    QList<QVariantMap> extInfos;
    int countRequests = 0;
    int listRequests = 0;
    QStringList sent;

private:
    QVariantMap m_extInfo;
};

} // namespace qbtest
