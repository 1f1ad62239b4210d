#pragma once
// The broadcast list of a manager: listeners, each paired with the queue on which it wants
// its callbacks, in the order they subscribed.
//
// - Listeners are held weakly; an entry whose listener has been destroyed is skipped and
//   pruned after the next broadcast.
// - Entries are not unique: a listener added twice receives every broadcast twice.
// - Every change of the list (add, remove, remove all, pruning) runs on the owner's module
//   queue: inline when the caller already runs there, otherwise submitted to it.
// - A broadcast (`invoke`) never runs a listener inline: each delivery is a task submitted
//   to the entry's queue, holding the listener strongly and its own copy of the arguments.
//
// Create lists with `create` (they hand weak references of themselves to queued changes).

#include "core/QNListener.h"

#include "platform/foundation/DispatchQueue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class QNMulticastDelegate : public std::enable_shared_from_this<QNMulticastDelegate> {
    struct Token {};

public:
    // `moduleQueue` is the queue on which the list changes; `moduleQueueTag` is registered on
    // it as a queue-specific key (non-null value only there) and tells whether a caller
    // already runs on it.
    static std::shared_ptr<QNMulticastDelegate> create(platform::DispatchQueuePtr moduleQueue, const void* moduleQueueTag);

    QNMulticastDelegate(Token, platform::DispatchQueuePtr moduleQueue, const void* moduleQueueTag);
    ~QNMulticastDelegate();
    QNMulticastDelegate(const QNMulticastDelegate&) = delete;
    QNMulticastDelegate& operator=(const QNMulticastDelegate&) = delete;

    // Appends one entry. Inline on the module queue, otherwise asynchronous (the call returns
    // before the entry exists). A null listener or queue adds nothing.
    void addDelegate(const std::shared_ptr<QNListener>& listener, const platform::DispatchQueuePtr& delegateQueue);
    // Removes every entry of the listener on that queue, or on every queue when the queue is
    // null. Inline on the module queue; otherwise waits for it when `synchronously`.
    // Takes the listener's address, so a listener can unsubscribe from its destructor.
    void removeDelegate(const QNListener* listener, const platform::DispatchQueuePtr& delegateQueue, bool synchronously);
    // Removes every entry, synchronously.
    void removeAllDelegates();

    // Number of entries, dead ones included until they are pruned (diagnostics and tests).
    size_t count() const;

    // Broadcasts `operation` with the arguments to every listener that implements it, that
    // is, derives from `Listener`. Returns at once; each delivery runs later on its entry's
    // queue with a copy of the arguments (shared_ptr arguments keep their objects alive until
    // delivered). NetworkReachability, a QNMultiDelegateObject, reports a change so:
    //
    //     multiDelegate()->invoke(&NetworkReachabilityListener::reachableStateChangedNetWork, networkState,
    //                             serverState);
    //
    // The argument types are the operation's own parameter types, checked by the compiler,
    // so a broadcast can never carry an argument its listeners cannot take: the run-time
    // refusal "Argument %lu to method %@ - Type(%c) not supported" cannot arise and has no
    // counterpart here. Raw character strings are refused at compile time, because only the
    // pointer would be copied and the delivery runs after the caller's buffer may be gone.
    template <class Listener, class... Params, class... Args>
    void invoke(void (Listener::*operation)(Params...), Args&&... args);

private:
    struct Entry {
        std::weak_ptr<QNListener> listener;
        const QNListener* identity; // compared on removal; never dereferenced
        platform::DispatchQueuePtr queue;
    };
    using Entries = std::vector<Entry>;
    using EntriesPtr = std::shared_ptr<const Entries>;

    template <class T>
    static constexpr bool isRawCharacterString =
        std::is_pointer_v<std::decay_t<T>> &&
        (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char> ||
         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char16_t> ||
         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char32_t> ||
         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, wchar_t>);

    // Passes each stored copy as the operation's parameter type asks: moved into a by-value
    // parameter, bound to a reference parameter.
    template <class... Params, class Target, class Operation, class Arguments, size_t... I>
    static void call(Target& target, Operation operation, Arguments& arguments, std::index_sequence<I...>);

    bool isOnModuleQueue() const;
    // Runs `change` on the module queue; see addDelegate and removeDelegate.
    void change(std::function<void(Entries&)> change, bool synchronously);
    // A consistent copy of the list (see the .cpp for how it is serialised with changes).
    EntriesPtr snapshot() const;
    // Vectors of entries are made here: their deleter lets go of listener queues safely.
    static EntriesPtr makeEntries(Entries&& entries);
    void pruneDeadEntries();

    platform::DispatchQueuePtr m_moduleQueue;
    const void* m_moduleQueueTag;
    mutable std::mutex m_mutex;
    EntriesPtr m_entries;
};

template <class... Params, class Target, class Operation, class Arguments, size_t... I>
void QNMulticastDelegate::call(Target& target, Operation operation, Arguments& arguments, std::index_sequence<I...>)
{
    (target.*operation)(std::forward<Params>(std::get<I>(arguments))...);
}

template <class Listener, class... Params, class... Args>
void QNMulticastDelegate::invoke(void (Listener::*operation)(Params...), Args&&... args)
{
    static_assert(std::is_base_of_v<QNListener, Listener>, "listener interfaces derive (virtually) from QNListener");
    static_assert(sizeof...(Params) == sizeof...(Args), "a broadcast passes every argument of the operation");
    static_assert(!(isRawCharacterString<Params> || ...), "pass text as QString, not as a raw character pointer");
    static_assert((std::is_copy_constructible_v<std::decay_t<Params>> && ...),
                  "each delivery gets its own copy of the arguments");

    if (!operation)
        return;
    using Arguments = std::tuple<std::decay_t<Params>...>;
    const Arguments arguments(std::forward<Args>(args)...);

    EntriesPtr entries = snapshot();
    bool sawDeadEntry = false;
    for (const Entry& entry : *entries) {
        std::shared_ptr<QNListener> listener = entry.listener.lock();
        if (!listener) {
            sawDeadEntry = true;
            continue;
        }
        std::shared_ptr<Listener> target = std::dynamic_pointer_cast<Listener>(listener);
        if (!target)
            continue; // does not implement the operation
        entry.queue->async([target = std::move(target), operation, copy = arguments]() mutable {
            call<Params...>(*target, operation, copy, std::index_sequence_for<Params...>{});
        });
    }
    if (sawDeadEntry)
        pruneDeadEntries();
}
