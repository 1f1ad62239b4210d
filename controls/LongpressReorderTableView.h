#pragma once
// LongpressReorderTableView: a table whose rows are dragged into a new order with a long
// press (the drag of YFJLeftSwipeDeleteTableView without its delete button). Every row the
// finger crosses is exchanged with its neighbour and reported to the reorder delegate; the
// end of the press is not reported. Reordering is on after construction. Main thread; owned
// by its superview; the delegate is not owned.

#include "controls/TableRowDrag.h"

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableView.h"

#include <QPointer>

#include <memory>

class LongpressReorderTableView;

class LPRTableViewPressReorderDelegate {
public:
    virtual ~LPRTableViewPressReorderDelegate() = default;
    // Optional: the row under the finger (in `section`) and the row the dragged item came
    // from are to be exchanged.
    virtual void table(LongpressReorderTableView* table, int64_t section, int64_t exchangeCellAtIndex,
                       int64_t withCellAtIndex);
};

class LongpressReorderTableView : public platform::UITableView {
    Q_OBJECT

public:
    explicit LongpressReorderTableView(const QRectF& frame = QRectF(),
                                       platform::UITableViewStyle style = platform::UITableViewStyle::Plain);

    bool EnableLongPressGesture() const { return m_isEnableLongPressGesture; }
    // On attaches the long-press recogniser (one, however often it is switched on); off takes
    // it away.
    void setEnableLongPressGesture(bool enable);
    void addPressReorderGestureRecognizer();
    void removePressReorderGestureRecognizer();
    void longPressCityTableRecognized(platform::UIGestureRecognizer* recognizer);
    static platform::UIView* customSnapshoFromView(platform::UIView* view);

    LPRTableViewPressReorderDelegate* longpressReorderDelegate() const;
    void setLongpressReorderDelegate(LPRTableViewPressReorderDelegate* delegate);

    platform::UILongPressGestureRecognizer* longPressRecognizer() const { return m_longPressRecognizer.get(); }
    // The drag of this table class (one at a time in the process).
    static const TableRowDrag& dragState();

private:
    bool m_isEnableLongPressGesture = true;
    std::shared_ptr<platform::UILongPressGestureRecognizer> m_longPressRecognizer;
    LPRTableViewPressReorderDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
};
