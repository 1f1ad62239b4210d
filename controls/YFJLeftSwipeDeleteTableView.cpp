/*
 * Gives a table its own single delete button and long-press row reordering. installGestures, run
 * by the code constructor or by InitGesture, creates the swipe, tap and long-press recognisers and
 * the button. swiped calls setEditing, which slides the button onto a row, records that row in
 * m_editingIndexPath and stores it on the button. The button's action, deleteItem, reads that
 * stored row and passes it to the data source. The tap recogniser is attached only while the
 * button shows, and long presses drive one process-wide TableRowDrag whose exchanges are forwarded
 * to the sort delegate.
 */
#include "controls/YFJLeftSwipeDeleteTableView.h"

#include "core/VextoraSystem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

// These are empty defaults, so a sort delegate may override only the callback it needs; longpress
// calls both on any delegate that is set.
void YFJLeftSwipeDeleteTableSortDelegate::exchangeDataSourceObjectAtIndex(int64_t, int64_t) {}
void YFJLeftSwipeDeleteTableSortDelegate::sortTableViewEnd() {}

// ---- the button's row ---------------------------------------------------------------------------

namespace {
// This is the property key under which the delete button carries its row; only setIndexPath and
// indexPath use it.
constexpr const char* kIndexPathKey = "YFJLeftSwipeDeleteTableViewCellIndexPathKey";

TableRowDrag& drag()
{
    // This function-local static is one drag state shared by every table of this class, created on
    // first use.
    static TableRowDrag state;
    return state;
}

// Where the button waits off screen: past the right edge of a portrait screen.
double offscreenX()
{
    // The screen width is at least any on-screen table's width, so an x this large lies beyond the
    // table's right edge too.
    return UIScreen::bounds().width();
}
} // namespace

NSIndexPath UIButtonNSIndexPath::indexPath(const UIButton* button)
{
    // A null button and a property of another type both yield an invalid index path, so deleteItem
    // then skips the data source.
    const QVariant value = button ? button->property(kIndexPathKey) : QVariant();
    if (value.metaType() != QMetaType::fromType<NSIndexPath>())
        return NSIndexPath();
    return value.value<NSIndexPath>();
}

void UIButtonNSIndexPath::setIndexPath(UIButton* button, const NSIndexPath& indexPath)
{
    if (button)
        button->setProperty(kIndexPathKey, QVariant::fromValue(indexPath));
}

// ---- the table ----------------------------------------------------------------------------------

YFJLeftSwipeDeleteTableView::YFJLeftSwipeDeleteTableView(const QRectF& frame, UITableViewStyle style)
    : UITableView(frame, style)
{
    // A table made in code follows its superview's size and gets its gestures at once; the
    // FromLayout constructor leaves both to its owner.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    installGestures(true);
}

YFJLeftSwipeDeleteTableView::YFJLeftSwipeDeleteTableView(FromLayout, const QRectF& frame, UITableViewStyle style)
    : UITableView(frame, style)
{
}

void YFJLeftSwipeDeleteTableView::InitGesture()
{
    installGestures(false);
}

void YFJLeftSwipeDeleteTableView::installGestures(bool fromCode)
{
    // This guard makes any later call a no-op, so the recognisers and the button exist at most
    // once per table.
    if (m_leftGestureRecognizer)
        return;
    // Both swipe recognisers share this handler; swiped tells them apart by each recogniser's
    // direction.
    auto swipe = [this](UIGestureRecognizer* r) { swiped(r); };
    m_leftGestureRecognizer = std::make_shared<UISwipeGestureRecognizer>(swipe, this);
    m_leftGestureRecognizer->setDirection(UISwipeGestureRecognizerDirectionLeft);
    m_leftGestureRecognizer->setDelegate(this);
    addGestureRecognizer(m_leftGestureRecognizer);

    m_rightGestureRecognizer = std::make_shared<UISwipeGestureRecognizer>(swipe, this);
    m_rightGestureRecognizer->setDirection(UISwipeGestureRecognizerDirectionRight);
    m_rightGestureRecognizer->setDelegate(this);
    addGestureRecognizer(m_rightGestureRecognizer);

    // The tap recogniser is created but not added here; attachTap adds it when setEditing shows
    // the button.
    m_tapGestureRecognizer = std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer* r) { tapped(r); }, this);
    m_tapGestureRecognizer->setDelegate(this);

    // Tables made in code reorder like the ones a layout builds.
    m_longPressGestureRecognizer =
        std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer* r) { longpress(r); }, this);
    m_longPressGestureRecognizer->setDelegate(this);
    addGestureRecognizer(m_longPressGestureRecognizer);

    // The button starts off screen at 80x44; setEditing later takes y and height from the row but
    // keeps this width.
    auto* button = new UIButton(QRectF(offscreenX(), 0, kDeleteButtonWidth, kDeleteButtonHeight), UIButtonType::Custom);
    button->setBackgroundColor(UIColor::redColor());
    // The resizing margin and the title text depend on whether the table was built in code or by a
    // layout.
    button->setAutoresizingMask(fromCode ? UIViewAutoresizingFlexibleRightMargin : UIViewAutoresizingFlexibleLeftMargin);
    button->setTitle(TZLocalizedString(fromCode ? QStringLiteral("删除") : QStringLiteral("删 除")), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    // The QPointer lets the action skip deleteItem when the button has already been destroyed.
    QPointer<UIButton> guard(button);
    button->addTarget(
        [this, guard](UIControl*) {
            if (guard)
                deleteItem(guard);
        },
        UIControlEventTouchUpInside, this);
    addSubview(button);
    m_deleteButton = button;
}

YFJLeftSwipeDeleteTableSortDelegate* YFJLeftSwipeDeleteTableView::sortDelegate() const
{
    // A delegate that is a QObject is tracked by m_sortDelegateGuard, so this returns null once
    // that delegate is destroyed. A delegate that is not a QObject is returned as stored, and its
    // lifetime is the caller's to manage.
    if (m_sortDelegateIsObject && !m_sortDelegateGuard)
        return nullptr;
    return m_sortDelegate;
}

void YFJLeftSwipeDeleteTableView::setSortDelegate(YFJLeftSwipeDeleteTableSortDelegate* sortDelegate)
{
    m_sortDelegate = sortDelegate;
    // The cast succeeds only for delegates that also derive from QObject; a null delegate leaves
    // the flag false and the guard empty.
    auto* object = dynamic_cast<QObject*>(sortDelegate);
    m_sortDelegateIsObject = object != nullptr;
    m_sortDelegateGuard = object;
}

const TableRowDrag& YFJLeftSwipeDeleteTableView::dragState()
{
    return drag();
}

UIView* YFJLeftSwipeDeleteTableView::customSnapshoFromView(UIView* view)
{
    return TableRowDrag::customSnapshoFromView(view);
}

bool YFJLeftSwipeDeleteTableView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                                                      UIGestureRecognizer*)
{
    // The table is the delegate of all four recognisers; returning false stops any of them from
    // recognising at the same time as another.
    return false;
}

bool YFJLeftSwipeDeleteTableView::isTapRecognizerAttached() const
{
    // The shared_ptr only shows that the recogniser exists; it counts as attached only while its
    // view is this table.
    return m_tapGestureRecognizer && m_tapGestureRecognizer->view() == this;
}

void YFJLeftSwipeDeleteTableView::attachTap()
{
    // Both checks keep the same recogniser from being added twice.
    if (m_tapGestureRecognizer && !isTapRecognizerAttached())
        addGestureRecognizer(m_tapGestureRecognizer);
}

void YFJLeftSwipeDeleteTableView::detachTap()
{
    if (isTapRecognizerAttached())
        removeGestureRecognizer(m_tapGestureRecognizer.get());
}

NSIndexPath YFJLeftSwipeDeleteTableView::cellIndexPathForGestureRecognizer(UIGestureRecognizer* recognizer)
{
    // A recogniser on a view that is not a table gives an invalid index path; otherwise the touch
    // point is converted to table coordinates before the row lookup.
    auto* table = qobject_cast<UITableView*>(recognizer->view());
    if (!table)
        return NSIndexPath();
    return table->indexPathForRowAtPoint(recognizer->locationInView(table));
}

double YFJLeftSwipeDeleteTableView::rowHeight(const NSIndexPath& indexPath)
{
    // The delegate's answer is used when there is a delegate, and any negative height is replaced
    // by the laid-out row rect's height.
    double h = UITableViewAutomaticDimension;
    if (UITableViewDelegate* d = delegate())
        h = d->tableViewHeightForRowAtIndexPath(this, indexPath);
    if (h < 0)
        h = rectForRowAtIndexPath(indexPath).height();
    return h;
}

void YFJLeftSwipeDeleteTableView::swiped(UIGestureRecognizer* recognizer)
{
    auto* swipe = dynamic_cast<UISwipeGestureRecognizer*>(recognizer);
    if (!swipe || !m_deleteButton)
        return;
    const NSIndexPath row = cellIndexPathForGestureRecognizer(recognizer);
    UITableViewDataSource* ds = dataSource();
    // Swipes on no row, on a row the data source will not edit, or with no data source set change
    // nothing.
    if (!row.isValid() || !ds || !ds->tableViewCanEditRowAtIndexPath(this, row))
        return;
    // Only a left swipe on a new row or a right swipe on the shown row acts. For example, a right
    // swipe on row 3 while row 5 shows the button leaves the button on row 5.
    if (swipe->direction() == UISwipeGestureRecognizerDirectionLeft && row != m_editingIndexPath)
        setEditing(true, row, cellForRowAtIndexPath(row));
    else if (swipe->direction() == UISwipeGestureRecognizerDirectionRight && row == m_editingIndexPath)
        setEditing(false, row, cellForRowAtIndexPath(row));
}

void YFJLeftSwipeDeleteTableView::setEditing(bool editing, const NSIndexPath& indexPath, UITableViewCell* cell)
{
    if (!m_deleteButton)
        return;
    // The width passes through float before use. The button slides between x = w and x = w − 85,
    // so a table 375 wide shows it at x = 290, and its 80 width ends at 370.
    const double w = double(float(bounds().width()));
    if (editing) {
        // Hiding the previous row's button first also detaches the tap recogniser, which is why
        // attachTap follows.
        if (m_editingIndexPath.isValid())
            setEditing(false, m_editingIndexPath, cellForRowAtIndexPath(m_editingIndexPath));
        attachTap();
    } else {
        detachTap();
    }
    double from, to;
    if (editing) {
        m_editingIndexPath = indexPath;
        from = w;
        to = w - kDeleteButtonInset;
    } else {
        m_editingIndexPath = NSIndexPath();
        from = w - kDeleteButtonInset;
        to = w;
    }
    // A visible cell gives its own y; a row without a cell falls back to its row rect.
    const double y = cell ? cell->frameY() : rectForRowAtIndexPath(indexPath).y();
    const double height = rowHeight(indexPath);
    UIButton* button = m_deleteButton;
    const double width = button->frameWidth();
    // The row stored on the button is the one deleteItem will delete when the button is tapped.
    UIButtonNSIndexPath::setIndexPath(button, indexPath);
    bringSubviewToFront(button);
    // The button jumps to the start x without animation and then animates to the end x, so every
    // show or hide slides from a known position.
    UIView::performWithoutAnimation([&] { button->setFrame(QRectF(from, y, width, height)); });
    UIView::animateWithDuration(kSlideDuration, [&] { button->setFrame(QRectF(to, y, width, height)); });
}

void YFJLeftSwipeDeleteTableView::tapped(UIGestureRecognizer* recognizer)
{
    // While a button shows, a tap only hides it and is not forwarded as a selection.
    if (m_editingIndexPath.isValid()) {
        setEditing(false, m_editingIndexPath, cellForRowAtIndexPath(m_editingIndexPath));
        return;
    }
    // A tap outside any row reaches the delegate with an invalid index path.
    const NSIndexPath row = cellIndexPathForGestureRecognizer(recognizer);
    if (UITableViewDelegate* d = delegate())
        d->tableViewDidSelectRowAtIndexPath(this, row);
}

void YFJLeftSwipeDeleteTableView::deleteItem(UIButton* sender)
{
    // The data source's commit may destroy this table; self then becomes null and nothing after
    // the commit runs.
    QPointer<YFJLeftSwipeDeleteTableView> self(this);
    const NSIndexPath row = UIButtonNSIndexPath::indexPath(sender);
    if (UITableViewDataSource* ds = dataSource(); ds && row.isValid())
        ds->tableViewCommitEditingStyleForRowAtIndexPath(this, UITableViewCellEditingStyle::Delete, row);
    if (!self)
        return;
    // The editing row is cleared directly rather than through setEditing, so the button leaves
    // without a slide.
    m_editingIndexPath = NSIndexPath();
    // Off screen at once; the tap recogniser stays until the button is next shown and hidden.
    if (m_deleteButton) {
        UIButton* button = m_deleteButton;
        UIView::performWithoutAnimation([&] {
            // The button keeps its y and width, and its height goes back to the 44 it had at
            // creation.
            button->setFrame(QRectF(offscreenX(), button->frameY(), button->frameWidth(), kDeleteButtonHeight));
        });
    }
}

void YFJLeftSwipeDeleteTableView::longpress(UIGestureRecognizer* recognizer)
{
    QPointer<YFJLeftSwipeDeleteTableView> self(this);
    // The finger point, in table coordinates, is used for the row lookup and is passed on to the
    // drag.
    const QPointF finger = recognizer->locationInView(this);
    const NSIndexPath row = indexPathForRowAtPoint(finger);
    // On every state of the press, a press on the row showing the button hides the button before
    // the drag sees the event.
    if (row.isValid() && row == m_editingIndexPath)
        setEditing(false, row, cellForRowAtIndexPath(row));
    switch (recognizer->state()) {
    case UIGestureRecognizerState::Began:
        drag().began(this, row, finger);
        break;
    case UIGestureRecognizerState::Changed:
        // The drag passes the row under the finger and the row it came from; the first argument is
        // unused, and each exchange reaches the sort delegate only while one is set and alive.
        drag().changed(this, row, finger, [this](int64_t, int64_t under, int64_t from) {
            if (YFJLeftSwipeDeleteTableSortDelegate* d = sortDelegate())
                d->exchangeDataSourceObjectAtIndex(under, from);
        });
        break;
    default:
        // Ended, cancelled and every other state finish the drag; sortTableViewEnd is sent only if
        // the table survives ending it.
        drag().ended(this, false);
        if (!self)
            return;
        if (YFJLeftSwipeDeleteTableSortDelegate* d = sortDelegate())
            d->sortTableViewEnd();
        break;
    }
}
