#pragma once
// Dispatch queues: the main queue (the Qt GUI thread's event loop), serial worker queues
// and one shared concurrent pool. Tasks run in FIFO order; `async` never runs inline.

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;

    virtual ~DispatchQueue();

    // The queue of the main thread. Requires a QCoreApplication before the first task runs.
    static std::shared_ptr<DispatchQueue> main();
    // A new serial queue with its own worker thread; it lives while someone holds it.
    static std::shared_ptr<DispatchQueue> serial(const QString& label);
    // The shared concurrent pool.
    static std::shared_ptr<DispatchQueue> global();
    // The queue whose task is running on this thread (the main queue on the main thread),
    // or null on a thread that belongs to no queue.
    static std::shared_ptr<DispatchQueue> current();
    static bool isMainThread();

    const QString& label() const { return m_label; }
    bool isMain() const { return m_kind == Kind::Main; }
    bool isSerial() const { return m_kind != Kind::Concurrent; }

    // Submits the task; it runs later, never inside this call.
    virtual void async(Task task) = 0;
    // Runs the task on the queue and waits for it. Called on the queue itself (a serial
    // queue, or the main queue from the main thread) it runs inline rather than deadlock.
    virtual void sync(Task task) = 0;
    // Submits the task after a delay measured by the run-loop clock (virtual in tests).
    void after(double seconds, Task task);

    // Queue-specific values: `getSpecific` answers for the queue running the caller.
    void setSpecific(const void* key, void* value);
    void* specific(const void* key) const;
    static void* getSpecific(const void* key);

    // Main thread only: runs every main-queue task submitted so far (and those they
    // submit) and returns whether any ran. Tests and the virtual clock drive it.
    static bool drainMain();

    // Tasks submitted to serial queues and the global pool that have not finished yet, less
    // those waiting on a DispatchEvent (the virtual clock's idea of "busy").
    static int busyWorkerTasks();
    // Main thread only (the virtual clock): waits until no serial-queue or pool task is busy,
    // running the main-queue tasks and posted events that arrive meanwhile (a worker may be
    // waiting for one). Returns whether anything ran on the main thread or a worker was busy,
    // in `anyWork`, and false when `timeoutMs` of real time passed first.
    static bool waitForWorkersIdle(int timeoutMs, bool* anyWork = nullptr);

protected:
    enum class Kind { Main, Serial, Concurrent };
    DispatchQueue(QString label, Kind kind);

    struct Specifics;
    std::unique_ptr<Specifics> m_specifics;

private:
    QString m_label;
    Kind m_kind;
};

using DispatchQueuePtr = std::shared_ptr<DispatchQueue>;

// A one-shot event that a worker task waits on for something the main thread brings (a
// run-loop timer, a main-queue task). While it waits, the task does not count as busy, so
// the virtual clock's run-until-idle returns and lets time move on instead of waiting for
// it; the signal counts it busy again before it wakes.
class DispatchEvent {
public:
    DispatchEvent() = default;
    DispatchEvent(const DispatchEvent&) = delete;
    DispatchEvent& operator=(const DispatchEvent&) = delete;

    // Any thread; only the first call counts.
    void signal();
    // Blocks until signalled (at once when it already was).
    void wait();
    bool isSignalled() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
    int m_uncountedWaiters = 0;
};

} // namespace platform
