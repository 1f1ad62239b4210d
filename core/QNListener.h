#pragma once
// The common base of every listener of a manager's broadcast list.
//
// Listener interfaces derive virtually from QNListener, so that one object can listen to
// several managers and still convert to a single QNListener. A broadcast reaches a listener
// only if the listener derives from the interface that declares the operation (found with
// dynamic_cast), so an operation a listener does not implement is never delivered to it.
// Keep interfaces small: one interface per kind of event, or one per manager where every
// listener always implements all of its operations, for example
//
//     class AppViewsManagerListener : public virtual QNListener {
//     public:
//         virtual void AppDidEnterBackground() = 0;
//     };
//
// Listeners are held weakly by the lists and strongly only while a delivery is pending, so
// listener objects live in a std::shared_ptr.

class QNListener {
public:
    virtual ~QNListener();

protected:
    QNListener() = default;
    QNListener(const QNListener&) = default;
    QNListener& operator=(const QNListener&) = default;
};
