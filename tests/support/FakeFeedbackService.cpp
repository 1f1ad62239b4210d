/*
 * Stands in for the feedback service: after install, the factory hands out this one object for
 * every key and secret pair and records each pair. Requests are counted when made. Each completion
 * is posted to the main queue and reads, then updates, the fake's state when it runs.
 */
#include "tests/support/FakeFeedbackService.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

namespace qbtest {

using platform::DispatchQueue;

std::shared_ptr<FakeFeedbackService> FakeFeedbackService::install()
{
    auto fake = std::make_shared<FakeFeedbackService>();
    std::weak_ptr<FakeFeedbackService> weak = fake;
    // Each call returns the same shared object; once the fake is destroyed, the factory returns
    // nullptr.
    platform::FeedbackService::setFactory([weak](const QString& key, const QString& secret) -> std::shared_ptr<platform::FeedbackService> {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        self->createdWithKeys << key;
        self->createdWithSecrets << secret;
        return self;
    });
    return fake;
}

FakeFeedbackService::~FakeFeedbackService() = default;

void FakeFeedbackService::setExtInfo(const QVariantMap& info)
{
    m_extInfo = info;
    extInfos << info;
}

void FakeFeedbackService::getUnreadCount(CountCompletion completion)
{
    ++countRequests;
    auto self = shared_from_this();
    DispatchQueue::main()->async([self, completion] {
        if (completion)
            completion(self->countError ? 0 : self->unreadCount, self->countError);
    });
}

void FakeFeedbackService::getMessages(MessagesCompletion completion)
{
    ++listRequests;
    auto self = shared_from_this();
    DispatchQueue::main()->async([self, completion] {
        // A successful list marks every message read, at the time the task runs rather than when
        // the request is made.
        if (!self->listError)
            self->unreadCount = 0;
        if (completion)
            completion(self->listError ? QList<platform::FeedbackMessage>() : self->messages, self->listError);
    });
}

void FakeFeedbackService::sendMessage(const QString& text, SendCompletion completion)
{
    // The text is recorded even when sendError later keeps it out of messages.
    sent << text;
    auto self = shared_from_this();
    DispatchQueue::main()->async([self, text, completion] {
        if (!self->sendError) {
            const QDateTime now = platform::Clock::now();
            // Ids continue from the list size; with two messages, the sent text gets id 3 and an
            // auto-reply gets id 4, raising unreadCount by one.
            self->messages.append({int64_t(self->messages.size() + 1), false, text, now});
            if (!self->autoReply.isEmpty()) {
                self->messages.append({int64_t(self->messages.size() + 1), true, self->autoReply, now});
                ++self->unreadCount;
            }
        }
        if (completion)
            completion(self->sendError);
    });
}

} // namespace qbtest
