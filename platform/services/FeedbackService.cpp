/*
 * Keeps the factory for create() behind a mutex. create() copies the factory under the lock and
 * calls it after the lock is released, so a factory may call setFactory itself. Without an
 * installed factory, create() makes the HTTPS client.
 */
#include "platform/services/FeedbackService.h"

#include "platform/services/HttpFeedbackService.h"

#include <mutex>

namespace platform {

namespace {
std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}
FeedbackService::Factory& installedFactory()
{
    static FeedbackService::Factory factory;
    return factory;
}
} // namespace

FeedbackService::~FeedbackService() = default;

std::shared_ptr<FeedbackService> FeedbackService::create(const QString& appKey, const QString& appSecret)
{
    Factory factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = installedFactory();
    }
    if (factory)
        return factory(appKey, appSecret);
    return std::make_shared<HttpFeedbackService>(appKey, appSecret);
}

FeedbackService::Factory FeedbackService::setFactory(Factory factory)
{
    std::lock_guard lock(factoryMutex());
    // Returns the factory it replaces, so a caller can put it back afterwards.
    return std::exchange(installedFactory(), std::move(factory));
}

} // namespace platform
