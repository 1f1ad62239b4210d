#pragma once
// OrlFireView: the device pads' high-speed effect, short-lived pale violet streaks given off
// downwards from the middle of the view's top edge and blown to the left, 150 a second, each
// living about half a second, added onto what lies below. The pads add and remove it. Main
// thread; owned by its superview.

#include "platform/ui/UIEmitterView.h"
#include "platform/ui/UIView.h"

#include <QPointer>

class OrlFireView : public platform::UIView {
    Q_OBJECT

public:
    explicit OrlFireView(const QRectF& frame = QRectF());
    ~OrlFireView() override;

    QPointF fireCenterPoint() const { return m_fireCenterPoint; }
    platform::UIEmitterView* fireEmitter() const { return m_fireEmitter.data(); }
    void setFireEmitter(platform::UIEmitterView* emitter);

    // The emitter and its one cell "fire", for the view's size now (kept when it changes).
    void initEmitter();

private:
    QPointF m_fireCenterPoint;
    QPointer<platform::UIEmitterView> m_fireEmitter;
};
