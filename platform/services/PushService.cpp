/*
 * Keeps the process's single push service, made on first use under a mutex from the installed
 * factory or else as the local-socket backend. setFactory swaps the factory and drops the instance
 * so that the next shared() builds anew.
 */
#include "platform/services/PushService.h"

#include "platform/services/LocalPushService.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

PushService::Factory& factory()
{
    static PushService::Factory made;
    return made;
}

std::shared_ptr<PushService>& instance()
{
    static std::shared_ptr<PushService> service;
    return service;
}

} // namespace

PushServiceDelegate::~PushServiceDelegate() = default;

PushService::~PushService() = default;

std::shared_ptr<PushService> PushService::shared()
{
    std::lock_guard lock(factoryMutex());
    std::shared_ptr<PushService>& service = instance();
    // The factory runs with the lock held, so it must not call shared() or setFactory.
    if (!service)
        service = factory() ? factory()() : std::make_shared<LocalPushService>();
    return service;
}

void PushService::setFactory(Factory made)
{
    std::lock_guard lock(factoryMutex());
    factory() = std::move(made);
    instance().reset();
}

} // namespace platform
