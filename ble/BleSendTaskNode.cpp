/*
 * Identity test, run and release of one queued call.
 */
#include "ble/BleSendTaskNode.h"

bool BleSendTaskNode::isSender(const std::weak_ptr<void>& sender) const
{
    // Neither orders before the other only when both share one control block.
    return !m_sender.owner_before(sender) && !sender.owner_before(m_sender);
}

void BleSendTaskNode::runTask() const
{
    if (!m_task)
        return;
    if (const std::shared_ptr<void> sender = m_sender.lock())
        m_task->invoke(sender.get(), m_param);
}

void BleSendTaskNode::releaseTask()
{
    m_sender.reset();
    m_task = nullptr;
    m_param = QVariant();
}
