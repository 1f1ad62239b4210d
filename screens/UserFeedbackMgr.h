#pragma once
// The one object that talks to the user-feedback service: it keeps the number of replies the
// user has not read (fetched at creation, every 300 s and after the feedback screen closes; a
// failed fetch keeps the last number), counts them into the application badge through the
// registry, and opens the feedback screen over a given screen.
//
// The service's application key and secret are the settings "feedback/appKey" and
// "feedback/appSecret" (the built-in values by default; never logged); the push service is
// started with the same pair.
//
// One instance for the process, made on first use; it broadcasts nothing. Main thread.

#include "core/QNMultiDelegateObject.h"
#include "core/QNTimer.h"

#include "platform/services/FeedbackService.h"
#include "platform/ui/UIViewController.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class UserFeedbackMgr : public QNMultiDelegateObject, public std::enable_shared_from_this<UserFeedbackMgr> {
public:
    static constexpr double kFetchSeconds = 300.0;
    // The path recorded in the extension information.
    static constexpr const char* kVisitPath = "登陆->关于->反馈";

    // Made on first use (which starts the first fetch at once and the 300 s cycle).
    static std::shared_ptr<UserFeedbackMgr> sharedUserFeedbackMgr();
    UserFeedbackMgr();
    ~UserFeedbackMgr() override;

    // The service's application key and secret (settings with the built-in defaults).
    static QString appKey();
    static QString appSecret();

    // Unread replies as last reported by the service; 0 until the first successful fetch.
    int64_t UnreadCount() const { return m_UnreadCount; }
    // The service client, made again when it was set to none.
    std::shared_ptr<platform::FeedbackService> feedbackKit();
    void setFeedbackKit(const std::shared_ptr<platform::FeedbackService>& kit) { m_feedbackKit = kit; }
    const std::shared_ptr<QNTimer>& cycleFetchUnreadTimer() const { return m_cycleFetchUnreadTimer; }

    // Asks the service for the unread count; on success stores it and refreshes the badge.
    void fetchUnreadCount();
    // Hands the service fresh extension information, loads the conversation and presents the
    // feedback screen (in a navigation controller) from `presenter`. When the user closes it,
    // the count is fetched again. A failure shows nothing.
    void openFeedbackViewOnSuperViewController(const std::shared_ptr<platform::UIViewController>& presenter);
    // The extension information of an opening now.
    static QVariantMap extensionInformation();

private:
    void start();

    int64_t m_UnreadCount = 0;
    std::shared_ptr<platform::FeedbackService> m_feedbackKit;
    std::shared_ptr<QNTimer> m_cycleFetchUnreadTimer;
};
