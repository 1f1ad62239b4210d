#pragma once
// A small image and a title set on a button in one call: the image in a 10x10 aspect-fit
// view, the title left-aligned in the 17-point system font, drawn 20 points to the left so
// that it sits next to the image. The Wi-Fi setting screen's rows. Main thread.

#include "platform/ui/UIButton.h"

namespace UIButtonImageWithLabel {
void setImage(platform::UIButton* button, const platform::UIImage& image, const QString& title,
              platform::UIControlState state);
} // namespace UIButtonImageWithLabel
