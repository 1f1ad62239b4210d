/*
 * Builds a fixed-width notice whose height follows its text, then runs it through a chain of fade
 * animations. The constructor measures the label before placing anything. presentWithDuration
 * nests the fade-out in the fade-in's completion and guards each step with a QPointer, so a panel
 * destroyed partway is never touched.
 */
#include "controls/NotifyHUD.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <algorithm>

using platform::UIColor;
using platform::UIFont;
using platform::UIView;

namespace {
constexpr double kPadding = 14;
constexpr double kGap = 8;
} // namespace

NotifyHUD* NotifyHUD::notifyHUDWithImage(const platform::UIImage& image, const QString& text)
{
    return new NotifyHUD(image, text);
}

NotifyHUD::NotifyHUD(const platform::UIImage& image, const QString& text)
{
    setBackgroundColor(UIColor::colorWithRGBA(0, 0, 0, 0.72));
    setCornerRadius(10);
    setUserInteractionEnabled(false);

    auto* picture = new platform::UIImageView();
    picture->setImage(image);
    picture->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    addSubview(picture);
    m_imageView = picture;

    auto* label = new platform::UILabel();
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(platform::NSTextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(text);
    addSubview(label);
    m_textLabel = label;

    const double textWidth = kWidth - 2 * kPadding;
    // Text wraps in 132 points and is never under 20 high. If it measures 18, it takes 20, so the
    // panel is 14 + 44 + 8 + 20 + 14 = 100 high with the picture at x 58.
    const double textHeight = std::max(20.0, label->sizeThatFits(QSizeF(textWidth, 200)).height());
    const double height = kPadding + kImageSize + kGap + textHeight + kPadding;
    setFrame(QRectF(0, 0, kWidth, height));
    picture->setFrame(QRectF((kWidth - kImageSize) / 2, kPadding, kImageSize, kImageSize));
    label->setFrame(QRectF(kPadding, kPadding + kImageSize + kGap, textWidth, textHeight));
}

void NotifyHUD::presentWithDuration(double duration, double speed, std::function<void()> completion)
{
    m_animating = true;
    // Alpha is set to 0 at once, so the fade-in starts from invisible.
    UIView::performWithoutAnimation([&] { setAlpha(0); });
    QPointer<NotifyHUD> self(this);
    UIView::animateWithDuration(speed, [self] {
        if (self)
            self->setAlpha(1);
    }, [self, duration, speed, completion](bool) {
        if (!self)
            return;
        UIView::animateWithDuration(speed, duration, platform::UIViewAnimationOptionCurveEaseInOut, [self] {
            if (self)
                self->setAlpha(0);
        }, [self, completion](bool) {
            if (self) {
                self->m_animating = false;
                self->removeFromSuperview();
            }
            // The completion runs even when the panel was destroyed before the fade-out ended.
            if (completion)
                completion();
        });
    });
}
