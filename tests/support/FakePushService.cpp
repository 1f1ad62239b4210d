/*
 * start and deliver answer later on the main queue, never inside the call; registrations, tokens
 * and acks are only recorded.
 */
#include "tests/support/FakePushService.h"

#include "platform/foundation/DispatchQueue.h"

namespace qbtest {

std::shared_ptr<FakePushService> FakePushService::install()
{
    auto service = std::make_shared<FakePushService>();
    platform::PushService::setFactory([service]() -> std::shared_ptr<platform::PushService> { return service; });
    return service;
}

FakePushService::~FakePushService() = default;

void FakePushService::start(const QString& key, const QString&, StartCompletion completion)
{
    appKey = key;
    // started follows startSucceeds, so deviceId stays empty after a failed start.
    started = startSucceeds;
    // The outcome is fixed now; changing startSucceeds afterwards doesn't alter the queued answer.
    const bool ok = startSucceeds;
    if (completion)
        platform::DispatchQueue::main()->async([completion, ok] { completion(ok); });
}

void FakePushService::registerForRemoteNotifications(uint32_t types)
{
    registrations << types;
}

void FakePushService::deliver(const QVariantMap& payload)
{
    // The delegate is resolved when the block runs; one gone by then receives nothing.
    std::weak_ptr<platform::PushServiceDelegate> weak = m_delegate;
    platform::DispatchQueue::main()->async([weak, payload] {
        if (const auto delegate = weak.lock())
            delegate->pushServiceDidReceiveRemoteNotification(payload);
    });
}

} // namespace qbtest
