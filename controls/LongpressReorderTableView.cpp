/*
 * Forwards the states of a long-press gesture to one TableRowDrag shared by every table of this
 * class. Each exchange the drag asks for is reported to the reorder delegate. The recogniser is
 * kept in a shared_ptr and added at most once, and its callback captures the table. The delegate
 * is held by raw pointer; when it is also a QObject, a QPointer guard makes a destroyed delegate
 * read as null.
 */
#include "controls/LongpressReorderTableView.h"

using namespace platform;

// Empty default, so a delegate need not override it.
void LPRTableViewPressReorderDelegate::table(LongpressReorderTableView*, int64_t, int64_t, int64_t) {}

namespace {
TableRowDrag& drag()
{
    // A function-local static, built on first use and shared by all instances, so only one drag is
    // tracked at a time.
    static TableRowDrag state;
    return state;
}
} // namespace

LongpressReorderTableView::LongpressReorderTableView(const QRectF& frame, UITableViewStyle style) : UITableView(frame, style)
{
    m_isEnableLongPressGesture = true;
    addPressReorderGestureRecognizer();
}

void LongpressReorderTableView::setEnableLongPressGesture(bool enable)
{
    m_isEnableLongPressGesture = enable;
    if (enable)
        addPressReorderGestureRecognizer();
    else
        removePressReorderGestureRecognizer();
}

void LongpressReorderTableView::addPressReorderGestureRecognizer()
{
    if (m_longPressRecognizer)
        return;
    m_longPressRecognizer = std::make_shared<UILongPressGestureRecognizer>(
        [this](UIGestureRecognizer* r) { longPressCityTableRecognized(r); }, this);
    addGestureRecognizer(m_longPressRecognizer);
}

void LongpressReorderTableView::removePressReorderGestureRecognizer()
{
    if (!m_longPressRecognizer)
        return;
    removeGestureRecognizer(m_longPressRecognizer.get());
    m_longPressRecognizer.reset();
}

LPRTableViewPressReorderDelegate* LongpressReorderTableView::longpressReorderDelegate() const
{
    // A plain C++ delegate has no guard and is returned as stored. A QObject delegate that has
    // been destroyed gives null.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void LongpressReorderTableView::setLongpressReorderDelegate(LPRTableViewPressReorderDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

const TableRowDrag& LongpressReorderTableView::dragState()
{
    return drag();
}

UIView* LongpressReorderTableView::customSnapshoFromView(UIView* view)
{
    return TableRowDrag::customSnapshoFromView(view);
}

void LongpressReorderTableView::longPressCityTableRecognized(UIGestureRecognizer* recognizer)
{
    const QPointF finger = recognizer->locationInView(this);
    const NSIndexPath row = indexPathForRowAtPoint(finger);
    switch (recognizer->state()) {
    case UIGestureRecognizerState::Began:
        drag().began(this, row, finger);
        break;
    case UIGestureRecognizerState::Changed:
        drag().changed(this, row, finger, [this](int64_t section, int64_t under, int64_t from) {
            if (LPRTableViewPressReorderDelegate* d = longpressReorderDelegate())
                d->table(this, section, under, from);
        });
        break;
    // Any other state, whether Ended, Cancelled or Failed, ends the drag.
    default:
        drag().ended(this, true);
        break;
    }
}
