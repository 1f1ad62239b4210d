#pragma once
// A view with the managers' broadcast list and module queue (see QNMultiDelegateObject).
// The list itself is the shared QNMulticastDelegate; this class only owns it and its queue.

#include "core/QNListener.h"
#include "core/QNMulticastDelegate.h"

#include "platform/foundation/DispatchQueue.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QNMultiDelegateUIView : public QWidget {
    Q_OBJECT

public:
    // The view is set up first, then its module queue (labelled "QNMultiDelegateUIView") and
    // its empty list.
    explicit QNMultiDelegateUIView(QWidget* parent = nullptr);
    explicit QNMultiDelegateUIView(const QRect& frame, QWidget* parent = nullptr);
    ~QNMultiDelegateUIView() override;

    void addDelegate(const std::shared_ptr<QNListener>& listener, const platform::DispatchQueuePtr& delegateQueue);
    void removeDelegate(const QNListener* listener, const platform::DispatchQueuePtr& delegateQueue, bool synchronously);
    void removeDelegate(const QNListener* listener, const platform::DispatchQueuePtr& delegateQueue);
    void removeDelegate(const QNListener* listener);
    void removeAllDelegates();

    const platform::DispatchQueuePtr& moduleQueue() const { return m_moduleQueue; }
    void* moduleQueueTag() const { return m_moduleQueueTag; }

protected:
    // For a subclass whose module queue carries its own class name.
    QNMultiDelegateUIView(const QString& className, const QRect& frame, QWidget* parent);

    const std::shared_ptr<QNMulticastDelegate>& multiDelegate() const { return m_multiDelegate; }

private:
    void setUpWithDispatchQueue(const QString& className, platform::DispatchQueuePtr queue);

    std::shared_ptr<QNMulticastDelegate> m_multiDelegate;
    platform::DispatchQueuePtr m_moduleQueue;
    void* m_moduleQueueTag = nullptr;
};
