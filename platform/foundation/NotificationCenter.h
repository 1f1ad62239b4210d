#pragma once
// The process-wide notification centre: named notifications with an optional sender and a
// dictionary of details, delivered synchronously on the posting thread to every observer
// registered for that name (and that sender, when the observer named one).
//
// Observers are identified by an address (usually `this`); an observer removes itself, by
// that address, before it goes away. An observer removed while a post is running receives
// nothing more from it.

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

struct Notification {
    QString name;
    const void* object = nullptr; // the sender, or null
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Registers the block for notifications of that name (an empty name: every name) from that
    // sender (null: any sender).
    void addObserver(const void* observer, const QString& name, Block block, const void* object = nullptr);
    // Every registration of the observer; or only those for a name.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name);
    bool isObserving(const void* observer, const QString& name = {}) const;

    void postNotification(const Notification& notification);
    void postNotificationName(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
