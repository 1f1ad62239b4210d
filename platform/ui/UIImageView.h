#pragma once
// Shows an image under its content mode (scale to fill by default), a highlighted image when
// highlighted, or a sequence of images as a frame animation (on run-loop timers). It takes
// no touches by default.

#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/RunLoop.h"

#include <QList>

namespace platform {

class UIImageView : public UIView {
    Q_OBJECT

public:
    explicit UIImageView(const QRectF& frame = QRectF());
    // Sized to the image.
    explicit UIImageView(const UIImage& image);
    ~UIImageView() override;

    UIImage image() const { return m_image; }
    void setImage(const UIImage& image);
    UIImage highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(const UIImage& image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // Draws template images in this colour instead of their own (none: their own colours).
    QColor imageTintColor() const { return m_imageTint; }
    void setImageTintColor(const QColor& color);

    QList<UIImage> animationImages() const { return m_animationImages; }
    void setAnimationImages(const QList<UIImage>& images) { m_animationImages = images; }
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    int animationRepeatCount() const { return m_animationRepeatCount; }
    void setAnimationRepeatCount(int count) { m_animationRepeatCount = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    // The image shown now (an animation frame while animating).
    UIImage displayedImage() const;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    UIImage m_image;
    UIImage m_highlightedImage;
    bool m_highlighted = false;
    QColor m_imageTint;
    QList<UIImage> m_animationImages;
    double m_animationDuration = 0;
    int m_animationRepeatCount = 0;
    int m_frame = -1;
    int m_framesShown = 0;
    RunLoopTimerPtr m_animationTimer;
};

} // namespace platform
