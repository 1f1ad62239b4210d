#pragma once
// The long-press drag of a table row shared by YFJLeftSwipeDeleteTableView and
// LongpressReorderTableView: a snapshot of the row is lifted (scaled 1.05, alpha 0.98, with a
// shadow), follows the finger up and down, and settles back into the row's place; each row the
// finger crosses is exchanged with its neighbour one at a time, so that whoever keeps the data
// in step with the reports sees the order the table shows. Each table class keeps one drag
// state for the whole process. Main thread only.

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

#include <QPointer>

#include <functional>

class TableRowDrag {
public:
    // (section, row under the finger, row the dragged item came from), once per exchange.
    using ExchangeReport = std::function<void(int64_t section, int64_t row, int64_t fromRow)>;

    // The view's picture in an image view with the lifted row's shadow.
    static platform::UIView* customSnapshoFromView(platform::UIView* view);

    // A press began; `row` is the row under the finger (invalid: none, and the press's
    // moves and end are then ignored).
    void began(platform::UITableView* table, const platform::NSIndexPath& row, const QPointF& finger);
    // The finger moved to `row` (maybe none) at `finger`; rows are exchanged one step at a time
    // towards it within the dragged row's section.
    void changed(platform::UITableView* table, const platform::NSIndexPath& row, const QPointF& finger,
                 const ExchangeReport& report);
    // The press ended or was cancelled: the snapshot settles into the row and goes away.
    // `unhideOnCompletion` unhides the row's cell once more when the settling ends.
    void ended(platform::UITableView* table, bool unhideOnCompletion);

    bool isDragging() const { return m_pressOnRow; }
    platform::NSIndexPath movingIndexPath() const { return m_moving; }
    platform::UIView* snapshot() const { return m_snapshot.data(); }

    static constexpr double kAnimationDuration = 0.25;
    static constexpr double kLiftScale = 1.05;
    static constexpr double kLiftAlpha = 0.98;

private:
    QPointer<platform::UIView> m_snapshot;
    platform::NSIndexPath m_moving;
    bool m_pressOnRow = false;
};
