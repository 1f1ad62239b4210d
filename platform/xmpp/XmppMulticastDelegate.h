#pragma once
// A list of (weak delegate, queue) pairs. Each call is delivered asynchronously on the
// delegate's queue, in the order the calls were made. A delegate that has been removed, or
// that no longer exists, when its turn comes is skipped, so that removing a delegate on its
// own queue stops every call still waiting there.

#include "platform/foundation/DispatchQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

template <class Delegate>
class XmppMulticastDelegate {
public:
    void add(const std::weak_ptr<Delegate>& delegate, const DispatchQueuePtr& queue)
    {
        auto strong = delegate.lock();
        if (!strong || !queue)
            return;
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_entries) {
            if (e.raw == strong.get() && e.queue == queue)
                return;
        }
        m_entries.push_back(Entry{delegate, strong.get(), queue, std::make_shared<std::atomic<bool>>(true)});
    }

    // Removes the delegate from every queue.
    void remove(const Delegate* delegate)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [&](const Entry& e) {
            if (e.raw != delegate)
                return false;
            e.registered->store(false);
            return true;
        });
    }

    void removeAll()
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_entries)
            e.registered->store(false);
        m_entries.clear();
    }

    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

    // Delivers the call to every delegate on its queue.
    void invoke(const std::function<void(Delegate&)>& call) const
    {
        for (const Entry& e : snapshot()) {
            e.queue->async([e, call] {
                if (!e.registered->load())
                    return;
                if (auto d = e.delegate.lock())
                    call(*d);
            });
        }
    }

    // Delivers the call to every delegate; once all have answered (skipped ones answer
    // false), `done` runs on the main queue with whether any answered true.
    void invokeCollect(const std::function<bool(Delegate&)>& call, std::function<void(bool)> done) const
    {
        const std::vector<Entry> entries = snapshot();
        if (entries.empty()) {
            DispatchQueue::main()->async([done] { done(false); });
            return;
        }
        struct Tally {
            std::atomic<size_t> remaining;
            std::atomic<bool> any{false};
            std::function<void(bool)> done;
        };
        auto tally = std::make_shared<Tally>();
        tally->remaining = entries.size();
        tally->done = std::move(done);
        for (const Entry& e : entries) {
            e.queue->async([e, call, tally] {
                bool answer = false;
                if (e.registered->load()) {
                    if (auto d = e.delegate.lock())
                        answer = call(*d);
                }
                if (answer)
                    tally->any = true;
                if (--tally->remaining == 0)
                    DispatchQueue::main()->async([tally] { tally->done(tally->any.load()); });
            });
        }
    }

    // Delivers the call to the first delegate only; false when there is none. When that
    // delegate is gone by the time its turn comes, `skipped` runs on its queue instead.
    bool invokeFirst(const std::function<void(Delegate&)>& call, const std::function<void()>& skipped = {}) const
    {
        const std::vector<Entry> entries = snapshot();
        if (entries.empty())
            return false;
        const Entry e = entries.front();
        e.queue->async([e, call, skipped] {
            std::shared_ptr<Delegate> d = e.registered->load() ? e.delegate.lock() : nullptr;
            if (d)
                call(*d);
            else if (skipped)
                skipped();
        });
        return true;
    }

private:
    struct Entry {
        std::weak_ptr<Delegate> delegate;
        const Delegate* raw = nullptr;
        DispatchQueuePtr queue;
        std::shared_ptr<std::atomic<bool>> registered;
    };

    std::vector<Entry> snapshot() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Entry> out;
        for (const Entry& e : m_entries) {
            if (!e.delegate.expired())
                out.push_back(e);
        }
        return out;
    }

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

} // namespace platform
