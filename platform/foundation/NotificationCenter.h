#pragma once
// The process's notification centre: named notifications with an optional sender and a
// dictionary of details, delivered to blocks. An observer registered with a queue gets the
// block asynchronously on that queue; one registered without a queue gets it synchronously
// on the posting thread, before `post` returns.

#include "platform/foundation/DispatchQueue.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

namespace platform {

struct Notification {
    QString name;
    const void* object = nullptr; // the sender, compared by address only
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    // Identifies one registration; 0 is never handed out.
    using ObserverToken = uint64_t;

    static NotificationCenter& defaultCenter();

    // Observes notifications of this name (a null name observes every notification).
    ObserverToken addObserver(const QString& name, DispatchQueuePtr queue, Block block);
    // Once this returns, no delivery that has not started yet runs the block, even one
    // already queued for its queue. Unknown tokens are ignored.
    void removeObserver(ObserverToken token);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
