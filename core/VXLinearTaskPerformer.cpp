#include "core/VXLinearTaskPerformer.h"

using platform::RunLoopTimer;

VXLinearTaskPerformer::VXLinearTaskPerformer() = default;

VXLinearTaskPerformer::~VXLinearTaskPerformer()
{
    const auto spent = invalidate();
}

std::shared_ptr<VXLinearTaskPerformer> VXLinearTaskPerformer::performBlock(Task block, const QVariant& obj, int32_t seconds)
{
    auto performer = std::make_shared<VXLinearTaskPerformer>();
    performer->performBlockTask(std::move(block), obj, seconds);
    return performer;
}

void VXLinearTaskPerformer::performBlockTask(Task block, const QVariant& obj, int32_t seconds)
{
    mPerformerTask = std::move(block);
    mTaskParams = obj;
    const auto spent = invalidate();
    taskTimer = RunLoopTimer::schedule(seconds, false,
                                       [keep = weak_from_this().lock(), self = this] { self->activeTimerCompetion(); });
}

void VXLinearTaskPerformer::activeTimerCompetion()
{
    const auto self = weak_from_this().lock(); // the block may drop the last other owner
    const auto spent = invalidate();
    if (!mPerformerTask)
        return;
    // Taken out before it runs: at most one run per performBlockTask, and the block may
    // start a new task on this performer.
    Task task = std::move(mPerformerTask);
    mPerformerTask = nullptr;
    const QVariant obj = mTaskParams;
    task(obj);
}

void VXLinearTaskPerformer::stopTaskLinear()
{
    const auto spent = invalidate();
    mPerformerTask = nullptr;
    mTaskParams = QVariant();
}

platform::RunLoopTimerPtr VXLinearTaskPerformer::invalidate()
{
    platform::RunLoopTimerPtr spent = std::move(taskTimer);
    if (spent)
        spent->invalidate();
    return spent;
}
