#pragma once
// A table row that reveals utility buttons when swiped: a left swipe slides the content to
// the left and shows the right buttons behind it, a right swipe brings it back to the centre
// (or, with left buttons, reveals those). The delegate decides which states a swipe may reach
// and whether opening one row closes the buttons of the other rows of its table, and is told
// when a utility button is pressed.
//
// The cell owns its buttons (they are its subviews). Main thread; the delegate is not owned
// (a QObject delegate is held weakly).

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableViewCell.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace platform {

class SWTableViewCell;

enum class SWCellState { Center, Left, Right };

class SWTableViewCellDelegate {
public:
    virtual ~SWTableViewCellDelegate() = default;
    virtual void swipeableTableViewCellDidTriggerLeftUtilityButtonWithIndex(SWTableViewCell* cell, int64_t index);
    virtual void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(SWTableViewCell* cell, int64_t index);
    // Whether opening this cell closes the open buttons of the other cells of the table.
    virtual bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(SWTableViewCell* cell);
    // Whether a swipe may bring the cell to the state (Center: back from an open state).
    virtual bool swipeableTableViewCellCanSwipeToState(SWTableViewCell* cell, SWCellState state);
    virtual void swipeableTableViewCellScrollingToState(SWTableViewCell* cell, SWCellState state);
};

class SWTableViewCell : public UITableViewCell {
    Q_OBJECT

public:
    explicit SWTableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             const QString& reuseIdentifier = QString());
    ~SWTableViewCell() override;

    // Replaces the buttons (the cell takes them); each is `width` points wide.
    void setRightUtilityButtons(const QList<UIButton*>& buttons, double width);
    void setLeftUtilityButtons(const QList<UIButton*>& buttons, double width);
    QList<UIButton*> rightUtilityButtons() const;
    QList<UIButton*> leftUtilityButtons() const;

    SWTableViewCellDelegate* delegate() const;
    void setDelegate(SWTableViewCellDelegate* delegate);

    SWCellState cellState() const { return m_state; }
    void showRightUtilityButtonsAnimated(bool animated);
    void showLeftUtilityButtonsAnimated(bool animated);
    void hideUtilityButtonsAnimated(bool animated);

    // The button presses (also what tapping a button does).
    void rightUtilityButtonPressed(int64_t index);
    void leftUtilityButtonPressed(int64_t index);

    static constexpr double kSlideDuration = 0.2;

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void swiped(UIGestureRecognizer* recognizer, bool toTheLeft);
    void moveToState(SWCellState state, bool animated);
    double offsetFor(SWCellState state) const;
    void placeButtons();
    static QList<UIButton*> alive(const QList<QPointer<UIButton>>& buttons);

    QList<QPointer<UIButton>> m_right;
    QList<QPointer<UIButton>> m_left;
    double m_rightWidth = 0;
    double m_leftWidth = 0;
    SWCellState m_state = SWCellState::Center;
    double m_offset = 0; // content shift, negative to the left
    std::shared_ptr<UISwipeGestureRecognizer> m_swipeLeft;
    std::shared_ptr<UISwipeGestureRecognizer> m_swipeRight;
    SWTableViewCellDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
};

} // namespace platform
