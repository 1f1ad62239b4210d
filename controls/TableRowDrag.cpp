/*
 * Carries a long-press row drag through three calls in order: began lifts an image of the pressed
 * cell over the table and hides the cell, changed moves the image with the finger and walks the
 * dragged row toward the row under it one neighbour at a time, and ended animates the image back
 * onto the row's cell and removes it. The pressed flag, the moving index path and the guarded
 * snapshot are shared across these calls, and each animation's completion checks them so that a
 * newer drag is left alone.
 */
#include "controls/TableRowDrag.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

UIView* TableRowDrag::customSnapshoFromView(UIView* view)
{
    // The image is rendered at the screen scale but never below 1, so a reported scale of 0 or 0.5
    // still gives one pixel per point.
    const double scale = std::max(1.0, UIScreen::scale());
    auto* snapshot = new UIImageView(UIImage(view->snapshotImage(scale), scale));
    snapshot->setCornerRadius(0);
    // Clipping is off so the shadow, drawn 5 points to the left outside the bounds, stays visible.
    snapshot->setClipsToBounds(false);
    snapshot->setShadowOffset(QPointF(-5, 0));
    snapshot->setShadowRadius(5);
    snapshot->setShadowOpacity(0.4);
    return snapshot;
}

void TableRowDrag::began(UITableView* table, const NSIndexPath& row, const QPointF& finger)
{
    // A press off any row leaves the flag false, and changed and ended then return at once for the
    // rest of this press.
    m_pressOnRow = row.isValid();
    if (!m_pressOnRow)
        return;
    UITableViewCell* cell = table->cellForRowAtIndexPath(row);
    // No cell means the table has none for that row, so the press is treated like a press off any
    // row.
    if (!cell) {
        m_pressOnRow = false;
        return;
    }
    m_moving = row;
    // An image left from an earlier drag that is still settling is taken away before the new one
    // replaces it.
    if (m_snapshot)
        m_snapshot->removeFromSuperview();
    UIView* snapshot = customSnapshoFromView(cell);
    m_snapshot = snapshot;
    // Placed over the cell and made invisible without animation, so the lift below starts from the
    // cell's place.
    UIView::performWithoutAnimation([&] {
        snapshot->setCenter(cell->center());
        snapshot->setAlpha(0);
    });
    table->addSubview(snapshot);
    // Guarded copies for the completion, which runs later, when the image or the cell may already
    // be deleted.
    QPointer<UIView> snap(snapshot);
    QPointer<UITableViewCell> lifted(cell);
    UIView::animateWithDuration(
        kAnimationDuration,
        [&] {
            snapshot->setCenter(QPointF(snapshot->center().x(), finger.y()));
            snapshot->setTransform(QTransform::fromScale(kLiftScale, kLiftScale));
            snapshot->setAlpha(kLiftAlpha);
            cell->setAlpha(0);
        },
        [lifted, snap, this](bool) {
            // Unless the press already ended and the row is settling back.
            if (lifted && snap && m_snapshot == snap && m_pressOnRow)
                lifted->setHidden(true);
        });
}

void TableRowDrag::changed(UITableView* table, const NSIndexPath& row, const QPointF& finger, const ExchangeReport& report)
{
    if (!m_pressOnRow || !m_moving.isValid())
        return;
    if (m_snapshot)
        m_snapshot->setCenter(QPointF(m_snapshot->center().x(), finger.y()));
    // With no row under the finger, the same row, or a row in another section, only the image
    // follows the finger.
    if (!row.isValid() || row == m_moving || row.section != m_moving.section)
        return;
    // The report callback may delete the table, so it is checked after every report.
    QPointer<UITableView> guard(table);
    // One neighbour at a time: an exchange of distant rows would leave the data in another
    // order than the rows the table shows after the move.
    const int64_t step = row.row > m_moving.row ? 1 : -1;
    // Example: moving row 2, finger over row 5: step +1, reports (s,3,2), (s,4,3), (s,5,4), each
    // followed by a one-row table move, leaving m_moving at row 5.
    while (guard && m_moving.isValid() && m_moving.row != row.row) {
        const NSIndexPath next(m_moving.section, m_moving.row + step);
        if (report)
            report(next.section, next.row, m_moving.row);
        if (!guard)
            return;
        table->moveRowAtIndexPathToIndexPath(m_moving, next);
        m_moving = next;
    }
}

void TableRowDrag::ended(UITableView* table, bool unhideOnCompletion)
{
    if (!m_pressOnRow)
        return;
    // Cleared first, so that began's completion, which tests this flag, no longer hides the cell.
    m_pressOnRow = false;
    QPointer<UITableViewCell> cell = m_moving.isValid() ? table->cellForRowAtIndexPath(m_moving) : nullptr;
    QPointer<UIView> snap = m_snapshot;
    // The cell is shown at alpha 0 so it fades in under the image as the image fades out.
    if (cell)
        UIView::performWithoutAnimation([&] {
            cell->setHidden(false);
            cell->setAlpha(0);
        });
    UIView::animateWithDuration(
        kAnimationDuration,
        [&] {
            if (snap) {
                if (cell)
                    snap->setCenter(cell->center());
                snap->setTransform(QTransform());
                snap->setAlpha(0);
            }
            if (cell)
                cell->setAlpha(1);
        },
        [this, cell, snap, unhideOnCompletion](bool) {
            // A drag that began meanwhile owns the state now.
            if (m_snapshot == snap && !m_pressOnRow) {
                m_moving = NSIndexPath();
                m_snapshot = nullptr;
            }
            // The image is this drag's own, so it is removed even when a newer drag has taken over
            // the shared state.
            if (snap)
                snap->removeFromSuperview();
            if (unhideOnCompletion && cell)
                cell->setHidden(false);
        });
}
