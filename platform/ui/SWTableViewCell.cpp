/*
 * A table cell whose content view slides sideways to uncover utility buttons placed beneath it.
 * m_state holds Center, Left or Right, and m_offset holds the matching horizontal shift of the
 * content view. moveToState changes both and slides the content by the difference; layoutSubviews
 * reapplies the offset on top of the frame the base layout gives the content. Two swipe
 * recognizers feed swiped, which asks the delegate before moving. Buttons are kept as QPointers,
 * so ones deleted elsewhere are skipped.
 */
#include "platform/ui/SWTableViewCell.h"

#include "platform/ui/UITableView.h"

namespace platform {

// Default delegate answers: ignore taps, don't hide other cells' buttons, and allow every state.
void SWTableViewCellDelegate::swipeableTableViewCellDidTriggerLeftUtilityButtonWithIndex(SWTableViewCell*, int64_t) {}
void SWTableViewCellDelegate::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(SWTableViewCell*, int64_t) {}
bool SWTableViewCellDelegate::swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(SWTableViewCell*) { return false; }
bool SWTableViewCellDelegate::swipeableTableViewCellCanSwipeToState(SWTableViewCell*, SWCellState) { return true; }
void SWTableViewCellDelegate::swipeableTableViewCellScrollingToState(SWTableViewCell*, SWCellState) {}

SWTableViewCell::SWTableViewCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    // The content covers the buttons until it slides away.
    contentView()->setBackgroundColor(QColor(255, 255, 255));
    // The direction passed to swiped comes from which closure fired, one per recognizer.
    m_swipeLeft = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) { swiped(r, true); }, this);
    m_swipeLeft->setDirection(UISwipeGestureRecognizerDirectionLeft);
    addGestureRecognizer(m_swipeLeft);
    m_swipeRight = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) { swiped(r, false); }, this);
    m_swipeRight->setDirection(UISwipeGestureRecognizerDirectionRight);
    addGestureRecognizer(m_swipeRight);
}

SWTableViewCell::~SWTableViewCell() = default;

SWTableViewCellDelegate* SWTableViewCell::delegate() const
{
    // A delegate that is a QObject is returned only while it lives; any other delegate cannot be
    // watched and is returned as set.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void SWTableViewCell::setDelegate(SWTableViewCellDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

QList<UIButton*> SWTableViewCell::alive(const QList<QPointer<UIButton>>& buttons)
{
    QList<UIButton*> list;
    for (const auto& b : buttons)
        if (b)
            list.append(b.data());
    return list;
}

QList<UIButton*> SWTableViewCell::rightUtilityButtons() const
{
    return alive(m_right);
}

QList<UIButton*> SWTableViewCell::leftUtilityButtons() const
{
    return alive(m_left);
}

// Buttons missing from the new list are taken out of the cell. Every new button's targets are
// replaced by one that reports its index in the given list, nulls included: for {a, null, b}, b
// reports 2.
void SWTableViewCell::setRightUtilityButtons(const QList<UIButton*>& buttons, double width)
{
    for (UIButton* old : alive(m_right))
        if (!buttons.contains(old))
            old->removeFromSuperview();
    m_right.clear();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        UIButton* button = buttons[i];
        if (!button)
            continue;
        button->removeAllTargets();
        button->addTarget([this, i](UIControl*) { rightUtilityButtonPressed(i); }, UIControlEventTouchUpInside, this);
        // Placed below the content view, so the content covers the button until it slides away.
        insertSubviewBelow(button, contentView());
        m_right.append(button);
    }
    // This is the total width, per-button width times live count: 3 buttons of 80 give an open
    // offset of -240.
    m_rightWidth = width * double(m_right.size());
    // A cell that shows right buttons closes when all of them are removed.
    if (m_state == SWCellState::Right && m_right.isEmpty())
        moveToState(SWCellState::Center, false);
    setNeedsLayout();
}

// Mirrors setRightUtilityButtons for the left side, where the open offset is positive.
void SWTableViewCell::setLeftUtilityButtons(const QList<UIButton*>& buttons, double width)
{
    for (UIButton* old : alive(m_left))
        if (!buttons.contains(old))
            old->removeFromSuperview();
    m_left.clear();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        UIButton* button = buttons[i];
        if (!button)
            continue;
        button->removeAllTargets();
        button->addTarget([this, i](UIControl*) { leftUtilityButtonPressed(i); }, UIControlEventTouchUpInside, this);
        insertSubviewBelow(button, contentView());
        m_left.append(button);
    }
    m_leftWidth = width * double(m_left.size());
    if (m_state == SWCellState::Left && m_left.isEmpty())
        moveToState(SWCellState::Center, false);
    setNeedsLayout();
}

void SWTableViewCell::showRightUtilityButtonsAnimated(bool animated)
{
    // Without buttons on that side the cell does not move.
    if (!m_right.isEmpty())
        moveToState(SWCellState::Right, animated);
}

void SWTableViewCell::showLeftUtilityButtonsAnimated(bool animated)
{
    if (!m_left.isEmpty())
        moveToState(SWCellState::Left, animated);
}

void SWTableViewCell::hideUtilityButtonsAnimated(bool animated)
{
    moveToState(SWCellState::Center, animated);
}

void SWTableViewCell::rightUtilityButtonPressed(int64_t index)
{
    if (auto* d = delegate())
        d->swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(this, index);
}

void SWTableViewCell::leftUtilityButtonPressed(int64_t index)
{
    if (auto* d = delegate())
        d->swipeableTableViewCellDidTriggerLeftUtilityButtonWithIndex(this, index);
}

void SWTableViewCell::swiped(UIGestureRecognizer* recognizer, bool toTheLeft)
{
    // Only a finished swipe counts. A left swipe closes open left buttons or, from the centre,
    // opens right ones; a right swipe does the reverse. Anything else leaves the state as it is.
    if (recognizer->state() != UIGestureRecognizerState::Ended)
        return;
    SWCellState target = m_state;
    if (toTheLeft)
        target = m_state == SWCellState::Left ? SWCellState::Center
               : (m_state == SWCellState::Center && !m_right.isEmpty() ? SWCellState::Right : m_state);
    else
        target = m_state == SWCellState::Right ? SWCellState::Center
               : (m_state == SWCellState::Center && !m_left.isEmpty() ? SWCellState::Left : m_state);
    if (target == m_state)
        return;
    auto* d = delegate();
    // The delegate may veto the move.
    if (d && !d->swipeableTableViewCellCanSwipeToState(this, target))
        return;
    // Hiding other cells and the delegate calls may delete this cell, so the guarded pointer is
    // checked before touching it again.
    QPointer<SWTableViewCell> self(this);
    if (target != SWCellState::Center && d && d->swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(this)) {
        if (UITableView* table = tableView())
            for (UITableViewCell* other : table->visibleCells())
                if (auto* cell = qobject_cast<SWTableViewCell*>(other); cell && cell != this)
                    cell->hideUtilityButtonsAnimated(true);
    }
    if (!self)
        return;
    // The delegate is fetched again, since it may have gone during the calls above.
    if ((d = delegate()))
        d->swipeableTableViewCellScrollingToState(this, target);
    if (self)
        moveToState(target, true);
}

double SWTableViewCell::offsetFor(SWCellState state) const
{
    // Right buttons sit at the right edge, so the content moves left by their total width; left
    // buttons move it right.
    switch (state) {
    case SWCellState::Right:
        return -m_rightWidth;
    case SWCellState::Left:
        return m_leftWidth;
    case SWCellState::Center:
        break;
    }
    return 0;
}

void SWTableViewCell::moveToState(SWCellState state, bool animated)
{
    // The state is stored before the offset check, so a state with the same offset is still
    // recorded.
    m_state = state;
    const double target = offsetFor(state);
    if (target == m_offset)
        return;
    // The content moves by the difference from its current frame: going from Right with 240 of
    // buttons back to Center gives a delta of +240.
    const double delta = target - m_offset;
    m_offset = target;
    // Buttons are placed and unhidden for the new offset before the slide, so they are visible
    // while the content uncovers them.
    placeButtons();
    QPointer<UIView> content(contentView());
    const QRectF to = content->frame().translated(delta, 0);
    if (!animated) {
        content->setFrame(to);
        return;
    }
    UIView::animateWithDuration(kSlideDuration, [content, to] {
        if (content)
            content->setFrame(to);
    });
}

void SWTableViewCell::placeButtons()
{
    // Right buttons share m_rightWidth equally and end at the right edge. In a 320-wide cell with
    // 240 spread over 3 live buttons, each is 80 wide at x 80, 160 and 240. Right buttons are
    // hidden unless the content has moved left, and left ones unless it has moved right.
    const QRectF b = bounds();
    const QList<UIButton*> right = alive(m_right);
    const double rightWidth = right.isEmpty() ? 0 : m_rightWidth / double(right.size());
    for (qsizetype i = 0; i < right.size(); ++i) {
        right[i]->setFrame(QRectF(b.right() - m_rightWidth + double(i) * rightWidth, 0, rightWidth, b.height()));
        right[i]->setHidden(m_offset >= 0);
    }
    const QList<UIButton*> left = alive(m_left);
    const double leftWidth = left.isEmpty() ? 0 : m_leftWidth / double(left.size());
    for (qsizetype i = 0; i < left.size(); ++i) {
        left[i]->setFrame(QRectF(double(i) * leftWidth, 0, leftWidth, b.height()));
        left[i]->setHidden(m_offset <= 0);
    }
}

void SWTableViewCell::prepareForReuse()
{
    UITableViewCell::prepareForReuse();
    // A reused cell starts closed, without animation.
    moveToState(SWCellState::Center, false);
}

void SWTableViewCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    // The offset is added on top of the base layout's content frame, so an open cell stays open
    // across layouts.
    if (m_offset != 0)
        contentView()->setFrame(contentView()->frame().translated(m_offset, 0));
    placeButtons();
}

} // namespace platform
