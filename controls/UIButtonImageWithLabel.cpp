/*
 * Sets a button's image and title for one control state together, with a 10x10 aspect-fit image
 * frame, a clear-backed 17-point title and a title inset of -20 on the left.
 */
#include "controls/UIButtonImageWithLabel.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

void UIButtonImageWithLabel::setImage(UIButton* button, const UIImage& image, const QString& title, UIControlState state)
{
    // A null button is ignored.
    if (!button)
        return;
    button->imageView()->setFrame(QRectF(0, 0, 10, 10));
    button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
    button->setImage(image, state);
    button->titleLabel()->setContentMode(UIViewContentMode::Left);
    button->titleLabel()->setBackgroundColor(UIColor::clearColor());
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    button->setTitleEdgeInsets(UIEdgeInsets(0, -20, 0, 0));
    button->setTitle(title, state);
}
