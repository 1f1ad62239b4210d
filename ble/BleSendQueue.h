#pragma once
// The send queue of one Bluetooth link: deferred calls ("tasks") run one at a time, the
// lowest priority number first and, among equals, the one added earliest, 0.4 s apart so
// that the device has time to answer. While paused (the command layer waits for an answer)
// the runner looks again every 0.2 s. A new task replaces a task still waiting with the same
// sender and operation, at the back of the list.
//
// Make it with std::make_shared; delayed calls hold it weakly, so a queue that its owner lets
// go runs nothing more. Main thread only.

#include "ble/BleSendTaskNode.h"

#include "platform/foundation/RunLoop.h"

#include <QVariant>

#include <cstdint>
#include <memory>

class BleSendQueue : public std::enable_shared_from_this<BleSendQueue> {
public:
    static constexpr double kTaskSpacingSeconds = 0.4;
    static constexpr double kPausePollSeconds = 0.2;

    // Empty, idle and paused.
    BleSendQueue();
    ~BleSendQueue();
    BleSendQueue(const BleSendQueue&) = delete;
    BleSendQueue& operator=(const BleSendQueue&) = delete;

    // Drops the first waiting task with the same sender and operation, appends the new one and
    // starts the runner when it is idle. A selector made for another class than the sender's
    // adds nothing.
    template <class T>
    void addTaskInQueueForSender(const std::shared_ptr<T>& sender, const BleSendSelector* selector,
                                 const QVariant& param, int32_t priority)
    {
        if (!sender || !selector || *selector->senderType != typeid(T))
            return;
        addTask(std::weak_ptr<void>(std::static_pointer_cast<void>(sender)), selector, param, priority);
    }
    // Appends a task without a sender at priority 0 (it takes a turn and runs nothing).
    void addTaskInQueue(const BleSendSelector* selector, const QVariant& param);

    // Unlinks and returns the waiting task with the lowest priority (the earliest among
    // equals); null when none waits.
    std::shared_ptr<BleSendTaskNode> getoutTask();
    // Drops every waiting task; an active runner finds nothing at its next turn.
    void cleanAllTask();

    void Start();
    void DoNext();
    // Ends the runner and drops every waiting task.
    void Stop();

    bool isQueueRunPause() const { return m_isQueueRunPause; }
    // The runner notices at its next look.
    void setIsQueueRunPause(bool pause) { m_isQueueRunPause = pause; }

    const std::shared_ptr<BleSendTaskNode>& header() const { return m_header; }
    void setHeader(const std::shared_ptr<BleSendTaskNode>& v) { m_header = v; }
    const std::shared_ptr<BleSendTaskNode>& tail() const { return m_tail; }
    void setTail(const std::shared_ptr<BleSendTaskNode>& v) { m_tail = v; }

    bool isSendWorkRunning() const { return isSendWorkRunning_; }
    // Number of waiting tasks (tests and diagnostics).
    int count() const;

private:
    void addTask(const std::weak_ptr<void>& sender, const BleSendSelector* selector, const QVariant& param,
                 int32_t priority);
    void append(const std::shared_ptr<BleSendTaskNode>& node);
    void unlink(const std::shared_ptr<BleSendTaskNode>& node);
    // Takes the next task: runs it and schedules the next turn, or goes idle.
    void takeTurn();
    void later(double seconds, void (BleSendQueue::*step)(), uint64_t generation);
    void doNextOfGeneration(uint64_t generation);

    bool isSendWorkRunning_ = false;
    platform::RunLoopTimerPtr pauseConfirmTimer; // stays none
    bool foceBreak = false;
    bool m_isQueueRunPause = true;
    std::shared_ptr<BleSendTaskNode> m_header;
    std::shared_ptr<BleSendTaskNode> m_tail;
    // Turns scheduled before a Stop belong to an older runner and end when they come.
    uint64_t m_runnerGeneration = 0;
};
