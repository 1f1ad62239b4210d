#pragma once
// A cancellable delayed call of a block with one object argument. The block runs at most once
// per performBlockTask; stopTaskLinear cancels it.
//
// While scheduled, the run-loop timer holds the performer. Main thread only.

#include "platform/foundation/RunLoop.h"

#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class VXLinearTaskPerformer : public std::enable_shared_from_this<VXLinearTaskPerformer> {
public:
    using Task = std::function<void(const QVariant& obj)>;

    VXLinearTaskPerformer();
    ~VXLinearTaskPerformer();
    VXLinearTaskPerformer(const VXLinearTaskPerformer&) = delete;
    VXLinearTaskPerformer& operator=(const VXLinearTaskPerformer&) = delete;

    // A new performer running `block(obj)` `seconds` from now.
    static std::shared_ptr<VXLinearTaskPerformer> performBlock(Task block, const QVariant& obj, int32_t seconds);

    // Stores the block and the object (replacing earlier ones) and (re)starts the delay.
    void performBlockTask(Task block, const QVariant& obj, int32_t seconds);
    // The end of the delay: takes the stored block out and runs it with the stored object.
    void activeTimerCompetion();
    // Cancels: unschedules and drops the block and the object.
    void stopTaskLinear();

private:
    // Unschedules and hands back the spent run-loop timer, whose callback may own this object.
    [[nodiscard]] platform::RunLoopTimerPtr invalidate();

    platform::RunLoopTimerPtr taskTimer;
    Task mPerformerTask;
    QVariant mTaskParams;
};
