#pragma once
// Base of the long-lived managers: a broadcast list of listeners (`multiDelegate`) and a
// private serial queue, the module queue, on which that list changes.
//
// A manager announces an event by broadcasting a listener operation, as AppViewsManager does
// when the application goes to the background:
//
//     multiDelegate()->invoke(&AppViewsManagerListener::AppDidEnterBackground);
//
// and a listener (an object held in a std::shared_ptr whose class derives from that
// interface) subscribes on the queue it wants its calls on:
//
//     AppViewsManager::sharedAppViewsManager()->addDelegateInMainQueue(listener);
//
// Subscriptions hold listeners weakly; see QNMulticastDelegate for delivery rules.

#include "core/QNListener.h"
#include "core/QNMulticastDelegate.h"

#include "platform/foundation/DispatchQueue.h"

#include <QString>

#include <memory>

class QNMultiDelegateObject {
public:
    // A new serial module queue labelled with the class name of the instance ("AppCoreData").
    explicit QNMultiDelegateObject(const QString& className);
    // The given module queue, or with none a new one labelled with the class name.
    QNMultiDelegateObject(const QString& className, platform::DispatchQueuePtr moduleQueue);
    virtual ~QNMultiDelegateObject();

    QNMultiDelegateObject(const QNMultiDelegateObject&) = delete;
    QNMultiDelegateObject& operator=(const QNMultiDelegateObject&) = delete;

    // Adds one entry at the end of the list. Inline when called on the module queue,
    // otherwise asynchronous: the call returns before the entry exists. A null listener or
    // queue adds nothing.
    void addDelegate(const std::shared_ptr<QNListener>& listener, const platform::DispatchQueuePtr& delegateQueue);
    void addDelegateInMainQueue(const std::shared_ptr<QNListener>& listener);

    // Removes every entry of the listener on that queue (a null queue: on every queue). Inline
    // on the module queue; otherwise synchronous or not as asked.
    void removeDelegate(const QNListener* listener, const platform::DispatchQueuePtr& delegateQueue, bool synchronously);
    void removeDelegate(const QNListener* listener, const platform::DispatchQueuePtr& delegateQueue);
    // Removes the listener from all its queues, synchronously: what listeners call to
    // unsubscribe (also from their destructor, hence the plain pointer).
    void removeDelegate(const QNListener* listener);
    void removeAllDelegates();

    const platform::DispatchQueuePtr& moduleQueue() const { return m_moduleQueue; }
    // Registered on the module queue as queue-specific key and value:
    // DispatchQueue::getSpecific(moduleQueueTag()) is non-null only on the module queue.
    void* moduleQueueTag() const { return m_moduleQueueTag; }
    const QString& className() const { return m_className; }

protected:
    const std::shared_ptr<QNMulticastDelegate>& multiDelegate() const { return m_multiDelegate; }

private:
    std::shared_ptr<QNMulticastDelegate> m_multiDelegate;
    platform::DispatchQueuePtr m_moduleQueue;
    void* m_moduleQueueTag;
    QString m_className;
};
