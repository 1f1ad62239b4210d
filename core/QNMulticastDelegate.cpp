#include "core/QNMulticastDelegate.h"

#include <utility>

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

// Deleter of a vector of entries. A serial queue joins its thread when its last reference
// goes. If a vector held the last reference to a listener's queue and let go of it on the
// module queue while that listener's queue was waiting for the module queue (a synchronous
// unsubscribe from a callback), the two would wait for each other; on the broadcaster's
// thread (the main thread) it would block until the listener's queue has drained. So the
// serial queues of a dropped vector are let go of on the shared pool, which waits for nobody.
template <class Entries>
void deleteEntries(const Entries* entries)
{
    std::vector<DispatchQueuePtr> serialQueues;
    for (const auto& entry : *entries) {
        if (entry.queue && entry.queue->isSerial() && !entry.queue->isMain())
            serialQueues.push_back(entry.queue);
    }
    delete entries;
    if (!serialQueues.empty())
        DispatchQueue::global()->async([queues = std::move(serialQueues)] {});
}

} // namespace

QNMulticastDelegate::EntriesPtr QNMulticastDelegate::makeEntries(Entries&& entries)
{
    return EntriesPtr(new Entries(std::move(entries)), &deleteEntries<Entries>);
}

std::shared_ptr<QNMulticastDelegate> QNMulticastDelegate::create(DispatchQueuePtr moduleQueue, const void* moduleQueueTag)
{
    return std::make_shared<QNMulticastDelegate>(Token{}, std::move(moduleQueue), moduleQueueTag);
}

QNMulticastDelegate::QNMulticastDelegate(Token, DispatchQueuePtr moduleQueue, const void* moduleQueueTag)
    : m_moduleQueue(std::move(moduleQueue)), m_moduleQueueTag(moduleQueueTag), m_entries(makeEntries({}))
{
}

QNMulticastDelegate::~QNMulticastDelegate()
{
    // Nobody else can reach the list any more: remove every entry directly.
    EntriesPtr entries;
    std::lock_guard lock(m_mutex);
    entries = std::move(m_entries);
}

bool QNMulticastDelegate::isOnModuleQueue() const
{
    if (m_moduleQueueTag)
        return DispatchQueue::getSpecific(m_moduleQueueTag) != nullptr;
    return m_moduleQueue && DispatchQueue::current() == m_moduleQueue;
}

void QNMulticastDelegate::change(std::function<void(Entries&)> edit, bool synchronously)
{
    // Applies the edit to a copy and publishes it. The replaced vector is let go of after the
    // mutex (a broadcast may still walk it; see deleteEntries for where its queues go).
    auto apply = [](QNMulticastDelegate& list, const std::function<void(Entries&)>& edit) {
        EntriesPtr previous;
        std::lock_guard lock(list.m_mutex);
        Entries edited = *list.m_entries;
        edit(edited);
        previous = std::exchange(list.m_entries, makeEntries(std::move(edited)));
    };

    if (!m_moduleQueue || isOnModuleQueue()) {
        apply(*this, edit);
        return;
    }
    if (synchronously) {
        m_moduleQueue->sync([&] { apply(*this, edit); });
        return;
    }
    std::weak_ptr<QNMulticastDelegate> weak = weak_from_this();
    m_moduleQueue->async([weak, apply, edit = std::move(edit)] {
        if (auto list = weak.lock())
            apply(*list, edit);
    });
}

void QNMulticastDelegate::addDelegate(const std::shared_ptr<QNListener>& listener, const DispatchQueuePtr& delegateQueue)
{
    if (!listener || !delegateQueue)
        return;
    // The queued change holds the listener weakly: a pending subscription must not become
    // the listener's last owner and destroy it on the module queue. The entry is moved into
    // the list, so the queued change keeps no reference to the queue either.
    Entry entry{listener, listener.get(), delegateQueue};
    change([entry = std::move(entry)](Entries& entries) mutable { entries.push_back(std::move(entry)); }, false);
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

QNMulticastDelegate::EntriesPtr QNMulticastDelegate::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}
