/*
 * Builds a particle emitter child when the view is constructed and keeps a weak handle to it.
 * initEmitter reads the current bounds, so the emission line is fixed at the size the view had
 * when it ran. Calling initEmitter again replaces the previous emitter.
 */
#include "controls/OrlFireView.h"

#include "platform/ui/UIColor.h"

#include <numbers>

using namespace platform;

OrlFireView::OrlFireView(const QRectF& frame) : UIView(frame)
{
    // The emitter is sized from bounds(), so a view built with the default empty frame gets an
    // emitter of zero width at (0, 0).
    initEmitter();
    setBackgroundColor(UIColor::clearColor());
}

OrlFireView::~OrlFireView()
{
    // m_fireEmitter is a QPointer and reads null once the emitter is destroyed, so only a live
    // emitter is detached.
    if (m_fireEmitter)
        m_fireEmitter->removeFromSuperview();
}

void OrlFireView::setFireEmitter(UIEmitterView* emitter)
{
    m_fireEmitter = emitter;
}

void OrlFireView::initEmitter()
{
    const QRectF b = bounds();
    // The emission point is the middle of the top edge; a 200-wide view gives (100, 0).
    m_fireCenterPoint = QPointF(b.width() / 2, 0);
    auto* emitter = new UIEmitterView(b);
    // The emitter keeps its place and size; only its drawing area follows the view.
    emitter->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    emitter->setEmitterPosition(m_fireCenterPoint);
    emitter->setEmitterSize(QSizeF(b.width(), 10));
    emitter->setEmitterMode(UIEmitterMode::Outline);
    emitter->setRenderMode(UIEmitterRenderMode::Additive);

    UIEmitterCell fire;
    fire.name = QStringLiteral("fire");
    fire.birthRate = 150;
    fire.velocity = 180;
    fire.velocityRange = 50;
    fire.emissionLongitude = std::numbers::pi / 2;
    fire.emissionRange = std::numbers::pi / 18;
    fire.yAcceleration = 0;
    fire.xAcceleration = -350;
    fire.lifetime = 0.5;
    // 0.35 × 0.5 gives a 0.175 s lifetime range around the 0.5 s lifetime.
    fire.lifetimeRange = 0.35 * fire.lifetime;
    fire.color = QColor::fromRgbF(192 / 255.0f, 178 / 255.0f, 228 / 255.0f, 0.1f);
    fire.contents = UIImage::imageNamed(QStringLiteral("OrlFire"));
    emitter->setEmitterCells({fire});

    // Detaches the previous emitter so repeated calls do not stack emitters.
    if (m_fireEmitter)
        m_fireEmitter->removeFromSuperview();
    addSubview(emitter);
    m_fireEmitter = emitter;
}
