#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {

struct DispatchQueue::Specifics {
    mutable std::mutex mutex;
    std::unordered_map<const void*, void*> values;
};

namespace {

// The raw pointer answers "am I on this queue"; the weak one hands the queue out safely.
thread_local DispatchQueue* t_currentQueue = nullptr;
thread_local std::weak_ptr<DispatchQueue> t_currentQueueRef;

// Worker tasks queued or running (serial queues and the pool), for the virtual clock's
// run-until-idle. The mutex and condition only wake a main thread waiting for idleness.
std::atomic<int> g_busyWorkerTasks{0};
std::atomic<int> g_idleWaiters{0};
std::mutex g_idleMutex;
std::condition_variable g_idleCondition;

void wakeIdleWaiters()
{
    if (g_idleWaiters.load() == 0)
        return;
    std::lock_guard lock(g_idleMutex);
    g_idleCondition.notify_all();
}

// Whether this thread runs a counted worker task right now.
thread_local bool t_inCountedTask = false;

void workerTaskSubmitted()
{
    g_busyWorkerTasks.fetch_add(1);
}

void workerTaskEnded()
{
    g_busyWorkerTasks.fetch_sub(1);
    wakeIdleWaiters();
}

// The thread that runs static initialisation is the program's main thread; it stands in
// for the GUI thread until a QCoreApplication exists.
const std::thread::id g_initialThread = std::this_thread::get_id();

class CurrentQueueScope {
public:
    CurrentQueueScope(DispatchQueue* q, std::weak_ptr<DispatchQueue> ref)
        : m_previous(t_currentQueue), m_previousRef(std::move(t_currentQueueRef))
    {
        t_currentQueue = q;
        t_currentQueueRef = std::move(ref);
    }
    ~CurrentQueueScope()
    {
        t_currentQueue = m_previous;
        t_currentQueueRef = std::move(m_previousRef);
    }

private:
    DispatchQueue* m_previous;
    std::weak_ptr<DispatchQueue> m_previousRef;
};

class MainQueue final : public DispatchQueue {
public:
    MainQueue() : DispatchQueue(QStringLiteral("com.apple.main-thread"), Kind::Main) {}

    void async(Task task) override
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            wake = !m_wakePosted;
            m_wakePosted = true;
        }
        if (wake)
            postWake();
        wakeIdleWaiters();
    }

    void sync(Task task) override
    {
        if (DispatchQueue::isMainThread()) {
            task();
            return;
        }
        std::promise<void> done;
        async([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

    // Runs the tasks present when the batch starts, so that a task that keeps re-posting
    // itself cannot starve the rest of the event loop.
    void runBatch()
    {
        size_t count;
        {
            std::lock_guard lock(m_mutex);
            m_wakePosted = false;
            count = m_tasks.size();
        }
        for (size_t i = 0; i < count; ++i) {
            if (!runOne())
                break;
        }
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            if (!m_tasks.empty() && !m_wakePosted) {
                m_wakePosted = true;
                wake = true;
            }
        }
        if (wake)
            postWake();
    }

    bool runOne()
    {
        Task task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty())
                return false;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        CurrentQueueScope scope(this, weak_from_this());
        task();
        return true;
    }

    bool drain()
    {
        bool any = false;
        while (runOne())
            any = true;
        return any;
    }

    bool hasTasks()
    {
        std::lock_guard lock(m_mutex);
        return !m_tasks.empty();
    }

private:
    void postWake()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // picked up by the first drain once the application exists
        QMetaObject::invokeMethod(app, [this] { runBatch(); }, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    std::deque<Task> m_tasks;
    bool m_wakePosted = false;
};

// The worker thread owns the queue's state rather than the queue, so that dropping the
// last reference to a queue from one of its own tasks cannot pull the state away under it.
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(const QString& label) : DispatchQueue(label, Kind::Serial), m_state(std::make_shared<State>()) {}

    static std::shared_ptr<SerialQueue> make(const QString& label)
    {
        auto queue = std::make_shared<SerialQueue>(label);
        queue->m_state->owner = queue;
        queue->m_state->ownerRaw = queue.get();
        queue->m_thread = std::thread([state = queue->m_state] { run(state); });
        return queue;
    }

    ~SerialQueue() override
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->cv.notify_all();
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else if (m_thread.joinable())
            m_thread.join();
    }

    void async(Task task) override
    {
        // The task may drop the last reference to this queue as soon as it is queued, so
        // only the state (which the worker co-owns) is touched after the push.
        std::shared_ptr<State> state = m_state;
        workerTaskSubmitted();
        {
            std::lock_guard lock(state->mutex);
            state->tasks.push_back(std::move(task));
        }
        state->cv.notify_one();
    }

    void sync(Task task) override
    {
        if (t_currentQueue == this) {
            task();
            return;
        }
        std::promise<void> done;
        async([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<Task> tasks;
        bool stopping = false;
        std::weak_ptr<DispatchQueue> owner;
        DispatchQueue* ownerRaw = nullptr;
    };

    static void run(std::shared_ptr<State> state)
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(state->mutex);
                state->cv.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
                if (state->tasks.empty())
                    return; // stopping and drained
                task = std::move(state->tasks.front());
                state->tasks.pop_front();
            }
            {
                CurrentQueueScope scope(state->ownerRaw, state->owner);
                t_inCountedTask = true;
                task();
                task = nullptr; // what it holds goes before it counts as done
                t_inCountedTask = false;
            }
            workerTaskEnded();
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

class GlobalQueue final : public DispatchQueue {
public:
    GlobalQueue() : DispatchQueue(QStringLiteral("com.apple.root.default-qos"), Kind::Concurrent) {}

    void async(Task task) override
    {
        workerTaskSubmitted();
        QThreadPool::globalInstance()->start([this, task = std::move(task)]() mutable {
            {
                CurrentQueueScope scope(this, weak_from_this());
                t_inCountedTask = true;
                task();
                task = nullptr;
                t_inCountedTask = false;
            }
            workerTaskEnded();
        });
    }

    void sync(Task task) override
    {
        // A concurrent queue runs a synchronous task on the caller's thread.
        CurrentQueueScope scope(this, weak_from_this());
        task();
    }
};

MainQueue& mainQueue()
{
    static auto* queue = new std::shared_ptr<MainQueue>(std::make_shared<MainQueue>());
    return **queue;
}

} // namespace

DispatchQueue::DispatchQueue(QString label, Kind kind)
    : m_specifics(std::make_unique<Specifics>()), m_label(std::move(label)), m_kind(kind)
{
}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    return mainQueue().shared_from_this();
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(const QString& label)
{
    return SerialQueue::make(label);
}

std::shared_ptr<DispatchQueue> DispatchQueue::global()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<GlobalQueue>());
    return *queue;
}

bool DispatchQueue::isMainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == g_initialThread;
}

std::shared_ptr<DispatchQueue> DispatchQueue::current()
{
    if (t_currentQueue)
        return t_currentQueueRef.lock();
    if (isMainThread())
        return main();
    return nullptr;
}

void DispatchQueue::after(double seconds, Task task)
{
    std::weak_ptr<DispatchQueue> weak = shared_from_this();
    RunLoopTimer::schedule(seconds, false, [weak, task = std::move(task)]() mutable {
        if (auto queue = weak.lock())
            queue->async(std::move(task));
    });
}

void DispatchQueue::setSpecific(const void* key, void* value)
{
    std::lock_guard lock(m_specifics->mutex);
    if (value)
        m_specifics->values[key] = value;
    else
        m_specifics->values.erase(key);
}

void* DispatchQueue::specific(const void* key) const
{
    std::lock_guard lock(m_specifics->mutex);
    auto it = m_specifics->values.find(key);
    return it == m_specifics->values.end() ? nullptr : it->second;
}

void* DispatchQueue::getSpecific(const void* key)
{
    auto queue = current();
    return queue ? queue->specific(key) : nullptr;
}

bool DispatchQueue::drainMain()
{
    return mainQueue().drain();
}

int DispatchQueue::busyWorkerTasks()
{
    return g_busyWorkerTasks.load();
}

bool DispatchQueue::waitForWorkersIdle(int timeoutMs, bool* anyWork)
{
    QDeadlineTimer deadline(timeoutMs);
    bool any = false;
    g_idleWaiters.fetch_add(1);
    bool idle = false;
    for (;;) {
        any = drainMain() || any;
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents();
        any = drainMain() || any;
        if (g_busyWorkerTasks.load() == 0) {
            idle = true;
            break;
        }
        any = true;
        if (deadline.hasExpired())
            break;
        // Woken by a finished worker task or new main-queue work; the slice bounds the wait
        // for posted Qt events, which wake nobody.
        std::unique_lock lock(g_idleMutex);
        g_idleCondition.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(10, deadline.remainingTime())),
                                 [] { return g_busyWorkerTasks.load() == 0 || mainQueue().hasTasks(); });
    }
    g_idleWaiters.fetch_sub(1);
    if (anyWork)
        *anyWork = any;
    return idle;
}

// ---- events ------------------------------------------------------------------------------

void DispatchEvent::signal()
{
    std::lock_guard lock(m_mutex);
    if (m_signalled)
        return;
    m_signalled = true;
    // Busy again before it wakes, so that nobody sees an idle moment in between.
    g_busyWorkerTasks.fetch_add(m_uncountedWaiters);
    m_uncountedWaiters = 0;
    m_cv.notify_all();
}

void DispatchEvent::wait()
{
    std::unique_lock lock(m_mutex);
    if (m_signalled)
        return;
    // Only a task of a serial queue or the pool is counted, so only such a task is uncounted.
    if (t_inCountedTask) {
        ++m_uncountedWaiters;
        workerTaskEnded();
    }
    m_cv.wait(lock, [this] { return m_signalled; });
}

bool DispatchEvent::isSignalled() const
{
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

} // namespace platform
