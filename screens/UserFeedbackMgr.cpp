#include "screens/UserFeedbackMgr.h"

#include "screens/UserFeedbackViewController.h"

#include "registry/AppCoreData.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UINavigationController.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcFeedbackMgr, "qb.feedback.manager")

using namespace platform;

namespace {
const char* const kDefaultAppKey = "48062913";
const char* const kDefaultAppSecret = "b15e90a3c7d24f86e0b9a31d57c2f4e8";
} // namespace

std::shared_ptr<UserFeedbackMgr> UserFeedbackMgr::sharedUserFeedbackMgr()
{
    static std::once_flag once;
    static std::shared_ptr<UserFeedbackMgr> shared;
    std::call_once(once, [] {
        shared = std::make_shared<UserFeedbackMgr>();
        shared->start();
    });
    return shared;
}

UserFeedbackMgr::UserFeedbackMgr() : QNMultiDelegateObject(QStringLiteral("UserFeedbackMgr"))
{
    m_UnreadCount = 0;
    m_feedbackKit = FeedbackService::create(appKey(), appSecret());
}

UserFeedbackMgr::~UserFeedbackMgr() = default;

void UserFeedbackMgr::start()
{
    // The registry counts the unread replies into the badge from now on.
    std::weak_ptr<UserFeedbackMgr> weak = weak_from_this();
    AppCoreData::setFeedbackUnreadCountProvider([weak]() -> int64_t {
        const auto self = weak.lock();
        return self ? self->UnreadCount() : 0;
    });
    m_cycleFetchUnreadTimer = QNTimer::newTimer();
    auto self = shared_from_this();
    m_cycleFetchUnreadTimer->startTimerTimingSecond(kFetchSeconds, [self] { self->fetchUnreadCount(); }, true);
    m_cycleFetchUnreadTimer->fire();
}

QString UserFeedbackMgr::appKey()
{
    return Settings::string(QStringLiteral("feedback/appKey"), QString::fromLatin1(kDefaultAppKey));
}

QString UserFeedbackMgr::appSecret()
{
    return Settings::string(QStringLiteral("feedback/appSecret"), QString::fromLatin1(kDefaultAppSecret));
}

std::shared_ptr<FeedbackService> UserFeedbackMgr::feedbackKit()
{
    if (!m_feedbackKit)
        m_feedbackKit = FeedbackService::create(appKey(), appSecret());
    return m_feedbackKit;
}

void UserFeedbackMgr::fetchUnreadCount()
{
    std::weak_ptr<UserFeedbackMgr> weak = weak_from_this();
    feedbackKit()->getUnreadCount([weak](int64_t count, const std::optional<FeedbackError>& error) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (error) {
            // The count stays as it was; the service's text is only for the log.
            qCInfo(lcFeedbackMgr) << "unread count not fetched:" << error->code << error->userInfo().value(QStringLiteral("msg")).toString();
            return;
        }
        self->m_UnreadCount = count;
        AppCoreData::sharedAppCoreData()->updateAppBadgeNumberWithNotReadMessage();
    });
}

QVariantMap UserFeedbackMgr::extensionInformation()
{
    return {
        {QStringLiteral("loginTime"), Clock::now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))},
        {QStringLiteral("visitPath"), QString::fromUtf8(kVisitPath)},
        {QStringLiteral("userid"), QStringLiteral("yourid")},
        {QStringLiteral("应用自定义扩展信息"), QStringLiteral("开发者可以根据需要设置不同的自定义信息，方便在反馈系统中查看")},
    };
}

void UserFeedbackMgr::openFeedbackViewOnSuperViewController(const std::shared_ptr<UIViewController>& presenter)
{
    const auto kit = feedbackKit();
    kit->setExtInfo(extensionInformation());
    std::weak_ptr<UserFeedbackMgr> weakSelf = weak_from_this();
    std::weak_ptr<UIViewController> weakPresenter = presenter;
    kit->getMessages([weakSelf, weakPresenter, kit](const QList<FeedbackMessage>& messages, const std::optional<FeedbackError>& error) {
        if (error) {
            qCInfo(lcFeedbackMgr) << "feedback screen not opened:" << error->code << error->userInfo().value(QStringLiteral("msg")).toString();
            return;
        }
        const auto presenter = weakPresenter.lock();
        if (!presenter)
            return;
        auto screen = std::make_shared<UserFeedbackViewController>(kit, messages);
        screen->setCloseBlock([weakSelf](const std::shared_ptr<UIViewController>& parent) {
            if (!parent)
                return;
            parent->dismissViewControllerAnimated(true, [weakSelf] {
                if (const auto self = weakSelf.lock())
                    self->fetchUnreadCount();
            });
        });
        auto navigation = std::make_shared<UINavigationController>(screen);
        navigation->setNavigationBarHidden(true);
        presenter->presentViewController(navigation, true);
    });
}
