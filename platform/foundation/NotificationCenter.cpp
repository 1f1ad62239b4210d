#include "NotificationCenter.h"

#include <QList>

#include <mutex>

namespace platform {

struct NotificationCenter::Private {
    struct Entry {
        uint64_t id;
        const void* observer;
        QString name;
        const void* object;
        std::shared_ptr<Block> block;
    };
    mutable std::recursive_mutex mutex;
    QList<Entry> entries;
    uint64_t nextId = 1;

    bool alive(uint64_t id) const
    {
        std::lock_guard lock(mutex);
        for (const Entry& e : entries)
            if (e.id == id)
                return true;
        return false;
    }
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Private>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const QString& name, Block block, const void* object)
{
    if (!observer || !block)
        return;
    std::lock_guard lock(d->mutex);
    d->entries.append({d->nextId++, observer, name, object, std::make_shared<Block>(std::move(block))});
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard lock(d->mutex);
    d->entries.removeIf([&](const Private::Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const QString& name)
{
    std::lock_guard lock(d->mutex);
    d->entries.removeIf([&](const Private::Entry& e) { return e.observer == observer && e.name == name; });
}

bool NotificationCenter::isObserving(const void* observer, const QString& name) const
{
    std::lock_guard lock(d->mutex);
    for (const auto& e : d->entries)
        if (e.observer == observer && (name.isEmpty() || e.name == name))
            return true;
    return false;
}

void NotificationCenter::postNotification(const Notification& notification)
{
    QList<Private::Entry> snapshot;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& e : d->entries)
            if ((e.name.isEmpty() || e.name == notification.name) && (!e.object || e.object == notification.object))
                snapshot.append(e);
    }
    for (const auto& e : snapshot) {
        // An observer removed by an earlier block of this post hears nothing more.
        if (d->alive(e.id))
            (*e.block)(notification);
    }
}

void NotificationCenter::postNotificationName(const QString& name, const void* object, const QVariantMap& userInfo)
{
    postNotification(Notification{name, object, userInfo});
}

} // namespace platform
