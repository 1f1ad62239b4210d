/*
 * Holds the waiting tasks in a doubly linked list (strong next, weak previous) and runs them from
 * a timer-driven runner. Start or an added task begins a turn; takeTurn removes the best node,
 * runs it and schedules DoNext 0.4 s later, until the list is empty and the runner goes idle.
 * While paused, Start and DoNext look again every 0.2 s instead of running anything. Stop
 * increments m_runnerGeneration so that turns already scheduled end when they fire, then empties
 * the list.
 */
#include "ble/BleSendQueue.h"

BleSendQueue::BleSendQueue() = default;

BleSendQueue::~BleSendQueue()
{
    Stop();
}

void BleSendQueue::addTask(const std::weak_ptr<void>& sender, const BleSendSelector* selector, const QVariant& param,
                           int32_t priority)
{
    // A match needs the same selector address and the same sender control block; only the first
    // match is removed.
    for (auto node = m_header; node; node = node->next()) {
        if (node->task() == selector && node->isSender(sender)) {
            unlink(node);
            // Forgets the replaced task's sender and parameter so that they are not held after it
            // leaves the list.
            node->releaseTask();
            break;
        }
    }
    auto node = std::make_shared<BleSendTaskNode>();
    node->setSender(sender);
    node->setTask(selector);
    node->setParam(param);
    node->setPriority(priority);
    append(node);
    // While paused, Start does not set isSendWorkRunning_, so each addition schedules its own
    // poll; once the pause ends, the first poll to fire starts the runner and the rest stop at its
    // running check.
    if (!isSendWorkRunning_)
        Start();
}

void BleSendQueue::addTaskInQueue(const BleSendSelector* selector, const QVariant& param)
{
    auto node = std::make_shared<BleSendTaskNode>();
    node->setTask(selector);
    node->setParam(param);
    node->setPriority(0);
    append(node);
    if (!isSendWorkRunning_)
        Start();
}

void BleSendQueue::append(const std::shared_ptr<BleSendTaskNode>& node)
{
    // Only `next` is a strong link; `previous` is stored weakly, so the list forms no ownership
    // cycle.
    node->setNext(nullptr);
    node->setPrevious(m_tail);
    if (m_tail)
        m_tail->setNext(node);
    else
        m_header = node;
    m_tail = node;
}

void BleSendQueue::unlink(const std::shared_ptr<BleSendTaskNode>& node)
{
    auto previous = node->previous();
    auto next = node->next();
    if (previous)
        previous->setNext(next);
    if (next)
        next->setPrevious(previous);
    if (m_header == node)
        m_header = next;
    if (m_tail == node)
        m_tail = previous;
    // Clears the removed node's own links so that it keeps no neighbour alive.
    node->setPrevious(nullptr);
    node->setNext(nullptr);
}

std::shared_ptr<BleSendTaskNode> BleSendQueue::getoutTask()
{
    std::shared_ptr<BleSendTaskNode> best;
    for (auto node = m_header; node; node = node->next())
        if (!best || node->priority() < best->priority())
            best = node;
    if (best)
        unlink(best);
    return best;
}

void BleSendQueue::cleanAllTask()
{
    // Unlink one by one so that no node keeps its neighbours alive.
    while (m_header) {
        auto node = m_header;
        unlink(node);
        node->releaseTask();
    }
}

int BleSendQueue::count() const
{
    int n = 0;
    for (auto node = m_header; node; node = node->next())
        ++n;
    return n;
}

void BleSendQueue::later(double seconds, void (BleSendQueue::*step)(), uint64_t generation)
{
    std::weak_ptr<BleSendQueue> weak = weak_from_this();
    if (weak.expired())
        return; // being torn down, or not owned by a shared pointer
    platform::RunLoopTimer::schedule(seconds, false, [weak, step, generation] {
        auto self = weak.lock();
        if (!self)
            return;
        // A DoNext is routed with the generation captured when it was scheduled, not the current
        // one, so a Stop in between makes it end.
        if (step == &BleSendQueue::DoNext)
            self->doNextOfGeneration(generation);
        else
            (self.get()->*step)();
    });
}

void BleSendQueue::Start()
{
    if (m_isQueueRunPause) {
        // Start does not check the generation it is given.
        later(kPausePollSeconds, &BleSendQueue::Start, m_runnerGeneration);
        return;
    }
    if (isSendWorkRunning_)
        return;
    isSendWorkRunning_ = true;
    takeTurn();
}

void BleSendQueue::DoNext()
{
    doNextOfGeneration(m_runnerGeneration);
}

void BleSendQueue::doNextOfGeneration(uint64_t generation)
{
    // The turn belongs to a runner that a Stop has ended.
    if (generation != m_runnerGeneration)
        return;
    if (m_isQueueRunPause) {
        later(kPausePollSeconds, &BleSendQueue::DoNext, generation);
        return;
    }
    if (!isSendWorkRunning_)
        return;
    takeTurn();
}

void BleSendQueue::takeTurn()
{
    const auto self = weak_from_this().lock(); // a task may drop the queue's last other owner
    if (auto node = getoutTask()) {
        // Captured before the task runs, so a Stop from inside the task makes the turn scheduled
        // below end when it fires.
        const uint64_t generation = m_runnerGeneration;
        node->runTask();
        node->releaseTask();
        later(kTaskSpacingSeconds, &BleSendQueue::DoNext, generation);
    } else {
        // An empty list makes the runner idle; the next addition starts it again.
        isSendWorkRunning_ = false;
    }
}

void BleSendQueue::Stop()
{
    foceBreak = true;
    isSendWorkRunning_ = false;
    // The destructor also runs this; by then weak_from_this has expired, so later schedules
    // nothing.
    ++m_runnerGeneration;
    cleanAllTask();
}
