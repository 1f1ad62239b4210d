/*
 * Keeps the process's one analytics service in a function-local shared pointer. When none is
 * installed, the logging service is made on demand. That logging service's start records the
 * policy and writes a log line, sending nothing.
 */
#include "platform/services/AnalyticsService.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAnalytics, "quellbreeze.services.analytics")

namespace platform {

namespace {

std::shared_ptr<AnalyticsService>& installed()
{
    static std::shared_ptr<AnalyticsService> service;
    return service;
}

} // namespace

AnalyticsService::~AnalyticsService() = default;

std::shared_ptr<AnalyticsService> AnalyticsService::shared()
{
    // After setShared(null), the next call builds a fresh logging service, so nothing recorded by
    // an earlier one carries over.
    if (!installed())
        installed() = std::make_shared<LoggingAnalyticsService>();
    return installed();
}

void AnalyticsService::setShared(std::shared_ptr<AnalyticsService> service)
{
    installed() = std::move(service);
}

void LoggingAnalyticsService::startWithAppkey(const QString& appKey, int reportPolicy, const QString& channelId)
{
    m_reportPolicy = reportPolicy;
    // Any non-empty key counts as started; an empty key leaves the service unstarted but still
    // records the policy. The log only says whether a channel id was given, not its value.
    m_started = !appKey.isEmpty();
    // The key is the application's secret with the service: it never reaches the log.
    qCInfo(lcAnalytics).noquote() << (m_started ? "started" : "not started (no key)") << "for version" << m_version
                                  << "with report policy" << reportPolicy
                                  << (channelId.isNull() ? "and no channel" : "and a channel");
}

} // namespace platform
