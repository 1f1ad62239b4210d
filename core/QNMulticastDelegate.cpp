#include "QNMulticastDelegate.h"

#include <algorithm>
#include <future>

using platform::DispatchQueue;
using platform::DispatchQueuePtr;

// How a broadcast's snapshot is kept apart from changes:
// the list is an immutable vector behind a pointer. Every change runs on the module queue
// and, holding m_mutex, replaces the pointer with an edited copy; a broadcast takes the
// pointer under the same mutex and enumerates the vector it got after letting go. A change
// therefore never overlaps the taking of a snapshot, the vector a broadcast walks is never
// edited under it, and the broadcaster never waits for the module queue (which may be busy)
// nor holds the mutex while it delivers.

namespace {

// Drops a replaced vector of entries. A serial queue joins its thread when its last reference
// goes; if the list held the last reference to a listener's queue and let go of it on the
// module queue (or the main thread) while that listener's queue was waiting for the module
// queue (a synchronous unsubscribe from a callback) or for the main thread, the two would
// wait for each other. Such a queue is handed its own last reference instead, so that it is
// released on its own thread, which never waits.
template <class Entries>
void releaseEntries(std::shared_ptr<const Entries>&& entries)
{
    if (!entries)
        return;
    if (entries.use_count() != 1) {
        entries.reset(); // a broadcast still walks it; the last one out releases it
        return;
    }
    std::vector<DispatchQueuePtr> parked;
    for (const auto& entry : *entries) {
        if (entry.queue && !entry.queue->isMain() && entry.queue->isSerial() && entry.queue.use_count() == 1)
            parked.push_back(entry.queue);
    }
    entries.reset();
    const DispatchQueuePtr current = DispatchQueue::current();
    for (DispatchQueuePtr& queue : parked) {
        if (queue.use_count() != 1 || queue == current)
            continue; // someone else holds it now, or we are on it: releasing it here is safe
        DispatchQueue* raw = queue.get();
        raw->async([queue = std::move(queue)] {});
    }
}

} // namespace

std::shared_ptr<QNMulticastDelegate> QNMulticastDelegate::create(DispatchQueuePtr moduleQueue, const void* moduleQueueTag)
{
    return std::make_shared<QNMulticastDelegate>(Token{}, std::move(moduleQueue), moduleQueueTag);
}

QNMulticastDelegate::QNMulticastDelegate(Token, DispatchQueuePtr moduleQueue, const void* moduleQueueTag)
    : m_moduleQueue(std::move(moduleQueue)), m_moduleQueueTag(moduleQueueTag), m_entries(std::make_shared<const Entries>())
{
}

QNMulticastDelegate::~QNMulticastDelegate()
{
    // Nobody else can reach the list any more: remove every entry directly.
    EntriesPtr entries;
    {
        std::lock_guard lock(m_mutex);
        entries = std::move(m_entries);
    }
    releaseEntries(std::move(entries));
}

bool QNMulticastDelegate::isOnModuleQueue() const
{
    if (m_moduleQueueTag)
        return DispatchQueue::getSpecific(m_moduleQueueTag) != nullptr;
    return m_moduleQueue && DispatchQueue::current() == m_moduleQueue;
}

void QNMulticastDelegate::change(std::function<void(Entries&)> edit, bool synchronously)
{
    // Applies the edit to a copy and publishes it; returns the replaced vector so that the
    // caller decides on which thread it is released.
    auto apply = [](QNMulticastDelegate& list, const std::function<void(Entries&)>& edit) {
        std::lock_guard lock(list.m_mutex);
        auto edited = std::make_shared<Entries>(*list.m_entries);
        edit(*edited);
        EntriesPtr previous = std::move(list.m_entries);
        list.m_entries = std::move(edited);
        return previous;
    };

    if (!m_moduleQueue || isOnModuleQueue()) {
        releaseEntries(apply(*this, edit));
        return;
    }
    if (synchronously) {
        // The replaced vector comes back to this thread and is released here, not on the
        // module queue (see releaseOffModuleQueue).
        EntriesPtr previous;
        m_moduleQueue->sync([&] { previous = apply(*this, edit); });
        previous.reset();
        return;
    }
    std::weak_ptr<QNMulticastDelegate> weak = weak_from_this();
    m_moduleQueue->async([weak, apply, edit = std::move(edit)] {
        if (auto list = weak.lock())
            releaseEntries(apply(*list, edit));
    });
}

void QNMulticastDelegate::addDelegate(const std::shared_ptr<QNListener>& listener, const DispatchQueuePtr& delegateQueue)
{
    if (!listener || !delegateQueue)
        return;
    // The queued change holds the listener weakly: a pending subscription must not become
    // the listener's last owner and destroy it on the module queue.
    Entry entry{listener, listener.get(), delegateQueue};
    change([entry = std::move(entry)](Entries& entries) { entries.push_back(entry); }, false);
}

void QNMulticastDelegate::removeDelegate(const QNListener* listener, const DispatchQueuePtr& delegateQueue, bool synchronously)
{
    if (!listener)
        return;
    const DispatchQueue* queue = delegateQueue.get();
    change(
        [listener, queue](Entries& entries) {
            std::erase_if(entries, [&](const Entry& entry) {
                return entry.identity == listener && (!queue || entry.queue.get() == queue);
            });
        },
        synchronously);
}

void QNMulticastDelegate::removeAllDelegates()
{
    change([](Entries& entries) { entries.clear(); }, true);
}

void QNMulticastDelegate::pruneDeadEntries()
{
    // Asynchronous: the broadcaster does not wait for the module queue. Whether a listener is
    // gone is read again when the pruning runs, so entries that died meanwhile go too.
    change([](Entries& entries) { std::erase_if(entries, [](const Entry& entry) { return entry.listener.expired(); }); },
           false);
}

size_t QNMulticastDelegate::count() const
{
    std::lock_guard lock(m_mutex);
    return m_entries->size();
}

void QNMulticastDelegate::releaseSnapshot(EntriesPtr&& entries)
{
    releaseEntries(std::move(entries));
}

QNMulticastDelegate::EntriesPtr QNMulticastDelegate::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}
