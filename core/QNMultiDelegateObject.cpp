/*
 * Forwards listener subscriptions to a QNMulticastDelegate. The constructor first settles the
 * module queue and registers the queue tag on it, then creates the list with both, so the list can
 * tell when it runs on that queue.
 */
#include "core/QNMultiDelegateObject.h"

using platform::DispatchQueue;
using platform::DispatchQueuePtr;

QNMultiDelegateObject::QNMultiDelegateObject(const QString& className)
    : QNMultiDelegateObject(className, nullptr)
{
}

// The tag is the address of this object's own member, so it is distinct for each live object.
QNMultiDelegateObject::QNMultiDelegateObject(const QString& className, DispatchQueuePtr moduleQueue)
    : m_moduleQueue(moduleQueue ? std::move(moduleQueue) : DispatchQueue::serial(className)),
      m_moduleQueueTag(&m_moduleQueueTag),
      m_className(className)
{
    // The tag is stored as both key and value, so getSpecific is non-null only on this queue.
    m_moduleQueue->setSpecific(m_moduleQueueTag, m_moduleQueueTag);
    m_multiDelegate = QNMulticastDelegate::create(m_moduleQueue, m_moduleQueueTag);
}

QNMultiDelegateObject::~QNMultiDelegateObject()
{
    // The list is dropped before the tag is unregistered.
    m_multiDelegate.reset();
    // A given queue may outlive this object; another object could later sit at this address.
    m_moduleQueue->setSpecific(m_moduleQueueTag, nullptr);
}

void QNMultiDelegateObject::addDelegate(const std::shared_ptr<QNListener>& listener, const DispatchQueuePtr& delegateQueue)
{
    m_multiDelegate->addDelegate(listener, delegateQueue);
}

void QNMultiDelegateObject::addDelegateInMainQueue(const std::shared_ptr<QNListener>& listener)
{
    m_multiDelegate->addDelegate(listener, DispatchQueue::main());
}

void QNMultiDelegateObject::removeDelegate(const QNListener* listener, const DispatchQueuePtr& delegateQueue, bool synchronously)
{
    m_multiDelegate->removeDelegate(listener, delegateQueue, synchronously);
}

void QNMultiDelegateObject::removeDelegate(const QNListener* listener, const DispatchQueuePtr& delegateQueue)
{
    // Without a flag, removal is synchronous.
    m_multiDelegate->removeDelegate(listener, delegateQueue, true);
}

void QNMultiDelegateObject::removeDelegate(const QNListener* listener)
{
    // A null queue removes the listener's entries on every queue.
    m_multiDelegate->removeDelegate(listener, nullptr, true);
}

void QNMultiDelegateObject::removeAllDelegates()
{
    m_multiDelegate->removeAllDelegates();
}
