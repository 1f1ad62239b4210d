/*
 * Shows a UIImage inside the view. At each draw it picks the current animation frame first, then
 * the highlighted image, then the plain image. It can tint that image, and it places it according
 * to the view's content mode. Animation runs on a repeating run-loop timer that moves to the next
 * frame and requests a redraw; stopAnimating and the destructor invalidate that timer.
 */
#include "platform/ui/UIImageView.h"

#include <QPainter>

namespace platform {

UIImageView::UIImageView(const QRectF& frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

// The frame starts at the origin with the image's size in points.
UIImageView::UIImageView(const UIImage& image) : UIView(QRectF(QPointF(0, 0), image.size())), m_image(image)
{
    setUserInteractionEnabled(false);
}

UIImageView::~UIImageView()
{
    if (m_animationTimer)
        m_animationTimer->invalidate();
}

void UIImageView::setImage(const UIImage& image)
{
    m_image = image;
    update();
}

void UIImageView::setHighlightedImage(const UIImage& image)
{
    m_highlightedImage = image;
    update();
}

void UIImageView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void UIImageView::setImageTintColor(const QColor& color)
{
    m_imageTint = color;
    update();
}

void UIImageView::startAnimating()
{
    if (m_animationImages.isEmpty() || isAnimating())
        return;
    // Without a duration, the animation plays 30 frames per second: 12 images take 0.4 s, with a
    // tick every 1/30 s.
    const double duration = m_animationDuration > 0 ? m_animationDuration : m_animationImages.size() / 30.0;
    const double interval = duration / m_animationImages.size();
    m_frame = 0;
    m_framesShown = 1;
    // The timer holds only a QPointer, so a tick after the view is deleted does nothing.
    QPointer<UIImageView> self(this);
    m_animationTimer = RunLoopTimer::schedule(interval, true, [self] {
        if (!self)
            return;
        const int count = int(self->m_animationImages.size());
        if (count == 0) {
            self->stopAnimating();
            return;
        }
        // framesShown counts the first frame shown at start. With 4 images and a repeat count of
        // 2, the animation stops once 8 frames have been shown; a repeat count of 0 loops forever.
        if (self->m_animationRepeatCount > 0 && self->m_framesShown >= count * self->m_animationRepeatCount) {
            self->stopAnimating();
            return;
        }
        self->m_frame = (self->m_frame + 1) % count;
        ++self->m_framesShown;
        self->update();
    });
    update();
}

void UIImageView::stopAnimating()
{
    if (m_animationTimer)
        m_animationTimer->invalidate();
    m_animationTimer.reset();
    // A frame of -1 makes displayedImage fall back to the highlighted or plain image.
    m_frame = -1;
    update();
}

bool UIImageView::isAnimating() const
{
    return m_animationTimer && m_animationTimer->isValid();
}

UIImage UIImageView::displayedImage() const
{
    if (isAnimating() && m_frame >= 0 && m_frame < m_animationImages.size())
        return m_animationImages[m_frame];
    if (m_highlighted && !m_highlightedImage.isNull())
        return m_highlightedImage;
    return m_image;
}

QSizeF UIImageView::sizeThatFits(const QSizeF& size) const
{
    Q_UNUSED(size);
    // The proposed size is ignored; the result is the image's own point size, or zero when there
    // is no image.
    return m_image.isNull() ? QSizeF(0, 0) : m_image.size();
}

QSizeF UIImageView::intrinsicContentSize() const
{
    return m_image.isNull() ? UIView::intrinsicContentSize() : m_image.size();
}

void UIImageView::drawRect(QPainter& painter, const QRectF& rect)
{
    UIImage image = displayedImage();
    if (image.isNull())
        return;
    // The tint is applied at every draw to whichever image is shown, producing a new tinted copy
    // each time.
    if (m_imageTint.isValid())
        image = image.imageWithTintColor(m_imageTint);
    image.drawInRect(painter, rect, contentMode());
}

} // namespace platform
