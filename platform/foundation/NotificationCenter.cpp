/*
 * Keeps a registry of observers keyed by increasing tokens and delivers each posted notification
 * to those whose name matches, in registration order. post copies the matching observers under the
 * mutex, then runs or queues their blocks without holding it. Each observer shares an atomic flag
 * with its queued deliveries, so removeObserver can cancel deliveries that have not yet run.
 */
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {
struct Observer {
    QString name;
    DispatchQueuePtr queue;
    NotificationCenter::Block block;
    // Cleared by removeObserver; a delivery checks it just before running the block.
    std::shared_ptr<std::atomic<bool>> active;
};
} // namespace

struct NotificationCenter::Impl {
    std::mutex mutex;
    ObserverToken nextToken = 1;
    // Tokens only increase, so iterating the map visits observers in registration order.
    std::map<ObserverToken, Observer> observers; // ordered by registration
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Impl>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter; // lives for the process
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const QString& name, DispatchQueuePtr queue, Block block)
{
    // An empty block is rejected with token 0, which removeObserver ignores because tokens start
    // at 1.
    if (!block)
        return 0;
    std::lock_guard lock(d->mutex);
    ObserverToken token = d->nextToken++;
    d->observers.emplace(token, Observer{name, std::move(queue), std::move(block), std::make_shared<std::atomic<bool>>(true)});
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::lock_guard lock(d->mutex);
    auto it = d->observers.find(token);
    if (it == d->observers.end())
        return;
    // The flag is cleared before erasing because copies in post's target list and in queued
    // closures share it and check it later.
    it->second.active->store(false);
    d->observers.erase(it);
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    std::vector<Observer> targets;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& [token, observer] : d->observers) {
            // A null name matches every post, while an empty but non-null name matches only posts
            // with that exact name.
            if (observer.name.isNull() || observer.name == name)
                targets.push_back(observer);
        }
    }
    // Blocks run outside the lock, so that they may add and remove observers and post.
    auto notification = std::make_shared<const Notification>(Notification{name, object, userInfo});
    for (Observer& observer : targets) {
        if (observer.queue) {
            observer.queue->async([active = observer.active, block = observer.block, notification] {
                if (active->load())
                    block(*notification);
            });
        } else if (observer.active->load()) {
            observer.block(*notification);
        }
    }
}

} // namespace platform
