#pragma once
// YFJLeftSwipeDeleteTableView: a table with a delete button of its own and drag reordering.
// A left swipe on a row the data source can edit slides an 80x44 red delete button in at the
// row's right end (one button for the table; a right swipe, a tap or a long press on that row
// slides it away); tapping it asks the data source to commit the deletion. While the button
// shows, and after a deletion until it is next shown and hidden, taps on the table go to the
// delegate's didSelectRow through a tap recogniser (an invalid index path for a tap on no row).
// A long press lifts a snapshot of the row that follows the finger; every row crossed is
// exchanged with its neighbour and reported to the sort delegate, and the end of the press is
// reported too. The drawer list's city and detector tables. Main thread; owned by its
// superview; the sort delegate is not owned.

#include "controls/TableRowDrag.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableView.h"

#include <QPointer>

#include <memory>

class YFJLeftSwipeDeleteTableSortDelegate {
public:
    virtual ~YFJLeftSwipeDeleteTableSortDelegate() = default;
    // Optional: exchange the objects of the two rows (the row under the finger first).
    virtual void exchangeDataSourceObjectAtIndex(int64_t index, int64_t withIndex);
    // Optional: the press is over.
    virtual void sortTableViewEnd();
};

// The delete button's row, kept with the button.
namespace UIButtonNSIndexPath {
// The row stored with the button; invalid when none is.
platform::NSIndexPath indexPath(const platform::UIButton* button);
void setIndexPath(platform::UIButton* button, const platform::NSIndexPath& indexPath);
} // namespace UIButtonNSIndexPath

class YFJLeftSwipeDeleteTableView : public platform::UITableView {
    Q_OBJECT

public:
    // A table made in code: the swipe, tap and long-press handling and the delete button are
    // installed at once, and the table follows its superview's size.
    explicit YFJLeftSwipeDeleteTableView(const QRectF& frame = QRectF(),
                                         platform::UITableViewStyle style = platform::UITableViewStyle::Plain);
    // A table as a screen's layout builds it: a plain table until its owner calls InitGesture.
    struct FromLayout {};
    YFJLeftSwipeDeleteTableView(FromLayout, const QRectF& frame,
                                platform::UITableViewStyle style = platform::UITableViewStyle::Plain);

    // Installs the swipe, tap and long-press handling and the delete button; once per table.
    void InitGesture();

    void swiped(platform::UIGestureRecognizer* recognizer);
    void tapped(platform::UIGestureRecognizer* recognizer);
    void longpress(platform::UIGestureRecognizer* recognizer);
    platform::NSIndexPath cellIndexPathForGestureRecognizer(platform::UIGestureRecognizer* recognizer);
    // Shows (slides in) or hides (slides out) the delete button on a row.
    using platform::UITableView::setEditing;
    void setEditing(bool editing, const platform::NSIndexPath& indexPath, platform::UITableViewCell* cell);
    // The delete button's action.
    void deleteItem(platform::UIButton* sender);
    static platform::UIView* customSnapshoFromView(platform::UIView* view);

    YFJLeftSwipeDeleteTableSortDelegate* sortDelegate() const;
    void setSortDelegate(YFJLeftSwipeDeleteTableSortDelegate* sortDelegate);

    platform::UIButton* deleteButton() const { return m_deleteButton.data(); }
    // The row showing the delete button; invalid when none does.
    platform::NSIndexPath editingIndexPath() const { return m_editingIndexPath; }
    platform::UITapGestureRecognizer* tapGestureRecognizer() const { return m_tapGestureRecognizer.get(); }
    bool isTapRecognizerAttached() const;
    // The drag of this table class (one at a time in the process).
    static const TableRowDrag& dragState();

    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(platform::UIGestureRecognizer* recognizer,
                                                                             platform::UIGestureRecognizer* other) override;

    static constexpr double kDeleteButtonWidth = 80;
    static constexpr double kDeleteButtonHeight = 44;
    static constexpr double kDeleteButtonInset = 85; // from the table's right edge to the button's left
    static constexpr double kSlideDuration = 0.2;

protected:
    // The platform table's own swipe-to-delete gives way to this table's button.
    bool allowsSwipeToDelete() const override { return false; }

private:
    void installGestures(bool fromCode);
    void attachTap();
    void detachTap();
    double rowHeight(const platform::NSIndexPath& indexPath);

    std::shared_ptr<platform::UISwipeGestureRecognizer> m_leftGestureRecognizer;
    std::shared_ptr<platform::UISwipeGestureRecognizer> m_rightGestureRecognizer;
    std::shared_ptr<platform::UITapGestureRecognizer> m_tapGestureRecognizer;
    std::shared_ptr<platform::UILongPressGestureRecognizer> m_longPressGestureRecognizer;
    QPointer<platform::UIButton> m_deleteButton;
    platform::NSIndexPath m_editingIndexPath;
    YFJLeftSwipeDeleteTableSortDelegate* m_sortDelegate = nullptr;
    QPointer<QObject> m_sortDelegateGuard;
    bool m_sortDelegateIsObject = false;
};
