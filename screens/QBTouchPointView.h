#pragma once
// The transparent touch layer of the line graph: it lies over the plot inside the graph's
// scrolling container and hands the touches that begin and end on it to its touch delegate
// (the graph), which reads them in this layer's coordinates, the coordinates of the dots.
// Owned by the container; main thread.

#include "platform/ui/UIView.h"

#include <QPointer>

class QBTouchPointView : public platform::UIView {
    Q_OBJECT

public:
    explicit QBTouchPointView(const QRectF& frame = QRectF());

    platform::UIView* touchdelegate() const { return m_touchdelegate.data(); }
    void setTouchdelegate(platform::UIView* delegate) { m_touchdelegate = delegate; }

    // Passed to the touch delegate when there is one; the layer itself does nothing else
    // with them.
    void touchesBegan(const platform::UITouch& touch) override;
    void touchesEnded(const platform::UITouch& touch) override;

private:
    QPointer<platform::UIView> m_touchdelegate;
};
