/*
 * Passes each touch begin and end to the touch delegate while it exists, since the QPointer
 * empties once the delegate is destroyed; otherwise it drops them.
 */
#include "screens/QBTouchPointView.h"

QBTouchPointView::QBTouchPointView(const QRectF& frame) : UIView(frame) {}

void QBTouchPointView::touchesBegan(const platform::UITouch& touch)
{
    if (m_touchdelegate)
        m_touchdelegate->touchesBegan(touch);
}

void QBTouchPointView::touchesEnded(const platform::UITouch& touch)
{
    if (m_touchdelegate)
        m_touchdelegate->touchesEnded(touch);
}
