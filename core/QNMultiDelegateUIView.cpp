/*
 * A widget with a broadcast list and a module queue, set up the same way as QNMultiDelegateObject.
 * Because the base is QWidget, the queue, tag and list are made in setUpWithDispatchQueue from
 * each constructor body. Each constructor passes no queue there, so each view gets a new serial
 * queue of its own. Subscription calls are forwarded to the list unchanged.
 */
#include "core/QNMultiDelegateUIView.h"

using platform::DispatchQueue;
using platform::DispatchQueuePtr;

QNMultiDelegateUIView::QNMultiDelegateUIView(QWidget* parent)
    : QWidget(parent)
{
    // The default label, used when no subclass name is given.
    setUpWithDispatchQueue(QStringLiteral("QNMultiDelegateUIView"), nullptr);
}

QNMultiDelegateUIView::QNMultiDelegateUIView(const QRect& frame, QWidget* parent)
    : QNMultiDelegateUIView(QStringLiteral("QNMultiDelegateUIView"), frame, parent)
{
}

QNMultiDelegateUIView::QNMultiDelegateUIView(const QString& className, const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    // The geometry is applied before the queue and list exist.
    setGeometry(frame);
    setUpWithDispatchQueue(className, nullptr);
}

QNMultiDelegateUIView::~QNMultiDelegateUIView()
{
    // The teardown mirrors the object version: the list goes first, then the tag is unregistered
    // from the queue, which another owner may still hold.
    m_multiDelegate.reset();
    m_moduleQueue->setSpecific(m_moduleQueueTag, nullptr);
}

void QNMultiDelegateUIView::setUpWithDispatchQueue(const QString& className, DispatchQueuePtr queue)
{
    m_moduleQueue = queue ? std::move(queue) : DispatchQueue::serial(className);
    // The tag is the address of this view's own member, so it is distinct for each live view.
    m_moduleQueueTag = &m_moduleQueueTag;
    m_moduleQueue->setSpecific(m_moduleQueueTag, m_moduleQueueTag);
    // The list is created only after the tag is registered on the queue.
    m_multiDelegate = QNMulticastDelegate::create(m_moduleQueue, m_moduleQueueTag);
}

void QNMultiDelegateUIView::addDelegate(const std::shared_ptr<QNListener>& listener, const DispatchQueuePtr& delegateQueue)
{
    m_multiDelegate->addDelegate(listener, delegateQueue);
}

void QNMultiDelegateUIView::removeDelegate(const QNListener* listener, const DispatchQueuePtr& delegateQueue, bool synchronously)
{
    m_multiDelegate->removeDelegate(listener, delegateQueue, synchronously);
}

void QNMultiDelegateUIView::removeDelegate(const QNListener* listener, const DispatchQueuePtr& delegateQueue)
{
    m_multiDelegate->removeDelegate(listener, delegateQueue, true);
}

void QNMultiDelegateUIView::removeDelegate(const QNListener* listener)
{
    // A null queue removes the listener's entries on every queue, synchronously.
    m_multiDelegate->removeDelegate(listener, nullptr, true);
}

void QNMultiDelegateUIView::removeAllDelegates()
{
    m_multiDelegate->removeAllDelegates();
}
