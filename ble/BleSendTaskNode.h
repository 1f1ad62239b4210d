#pragma once
// One deferred call of a Bluetooth link's send queue: an operation to run later on a sender
// object with one parameter, at a priority (a lower number runs earlier).
//
// The operation is a `BleSendSelector`: a static description of one member function,
// compared by identity (so that a new task can replace a waiting one with the same sender and
// operation). Make one with `BleSendSelectorFor<Class, &Class::method>`; the method takes
// either nothing or the parameter (`const QVariant&`); its result is not used.

#include <QVariant>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

struct BleSendSelector {
    void (*invoke)(void* sender, const QVariant& param);
    const std::type_info* senderType;
};

template <class T, auto Method>
void BleSendSelectorInvoke(void* sender, const QVariant& param)
{
    T* target = static_cast<T*>(sender);
    if constexpr (std::is_invocable_v<decltype(Method), T*, const QVariant&>)
        (void)(target->*Method)(param);
    else
        (void)(target->*Method)();
}

// One selector object per (class, method): its address is the operation's identity.
template <class T, auto Method>
inline constexpr BleSendSelector BleSendSelectorFor{&BleSendSelectorInvoke<T, Method>, &typeid(T)};

class BleSendTaskNode {
public:
    BleSendTaskNode() = default;

    int32_t priority() const { return m_priority; }
    void setPriority(int32_t v) { m_priority = v; }
    // Held weakly: a task whose sender has gone does nothing.
    const std::weak_ptr<void>& sender() const { return m_sender; }
    void setSender(const std::weak_ptr<void>& v) { m_sender = v; }
    const BleSendSelector* task() const { return m_task; }
    void setTask(const BleSendSelector* v) { m_task = v; }
    const QVariant& param() const { return m_param; }
    void setParam(const QVariant& v) { m_param = v; }
    std::shared_ptr<BleSendTaskNode> previous() const { return m_previous.lock(); }
    void setPrevious(const std::shared_ptr<BleSendTaskNode>& v) { m_previous = v; }
    const std::shared_ptr<BleSendTaskNode>& next() const { return m_next; }
    void setNext(const std::shared_ptr<BleSendTaskNode>& v) { m_next = v; }

    // Whether the sender is this very object (also after it has gone).
    bool isSender(const std::weak_ptr<void>& sender) const;

    // Runs the operation on the sender with the parameter, when both sender and operation are
    // still there.
    void runTask() const;
    // Forgets sender, operation and parameter.
    void releaseTask();

private:
    int32_t m_priority = 0;
    std::weak_ptr<void> m_sender;
    const BleSendSelector* m_task = nullptr;
    QVariant m_param;
    std::weak_ptr<BleSendTaskNode> m_previous;
    std::shared_ptr<BleSendTaskNode> m_next;
};
