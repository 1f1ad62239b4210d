/*
 * Builds the pieces the user pages share: image lookup by file name, the bar colour and height,
 * the top bar with a title and optional buttons, and factories for styled controls. Each factory
 * returns a new view for the caller to add to a parent, while addTopBar adds its bar to root
 * itself. The bar, the main buttons' fills and the feedback bubbles all take barColour, so
 * changing it recolours them together.
 */
#include "screens/UserPageKit.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationBar.h"

#include <QFileInfo>

using namespace platform;

namespace UserPageKit {

// Strips a png or jpg extension, in any case, before the lookup: "CityAQIWarning.png" has suffix
// "png" and gives name.left(18 - 3 - 1 = 14) = "CityAQIWarning". Other names pass through
// unchanged.
UIImage imageNamed(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg"))
        return UIImage::imageNamed(name.left(name.size() - suffix.size() - 1));
    return UIImage::imageNamed(name);
}

QColor barColour()
{
    return UIColor::colorWithHex(0x058ff9);
}

// Pages place their content below this height: the status bar plus the navigation bar.
double topBarHeight()
{
    return UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight;
}

UIView* addTopBar(UIView* root, UILabel** title, UIButton** left, const QString& leftImage, UIButton** right)
{
    const double width = root->frameWidth();
    const double top = UINavigationBar::statusBarHeight();
    const double height = UINavigationBar::kBarHeight;
    // The bar covers the status bar area too, and its content starts at the status bar height.
    auto* bar = new UIView(QRectF(0, 0, width, top + height));
    bar->setBackgroundColor(barColour());
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    // The title is inset 70 on each side, which leaves room for the 52-wide left button at x 4 and
    // the 70-wide right button at width - 74.
    auto* label = new UILabel(QRectF(70, top, width - 140, height));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::systemFontOfSize(18));
    // A long title shrinks down to 60% of its size before it is cut off.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.6);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar->addSubview(label);
    // Each out-pointer is optional; a null one skips that piece, and leftImage is unused when left
    // is null.
    if (title)
        *title = label;

    if (left) {
        auto* button = new UIButton(QRectF(4, top, 52, height));
        button->setImage(imageNamed(leftImage), UIControlStateNormal);
        button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
        bar->addSubview(button);
        *left = button;
    }
    if (right) {
        auto* button = new UIButton(QRectF(width - 74, top, 70, height));
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setTitleColor(UIColor::withAlpha(UIColor::whiteColor(), 0.5), UIControlStateHighlighted);
        button->setTitleColor(UIColor::withAlpha(UIColor::whiteColor(), 0.4), UIControlStateDisabled);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        // Keeps the right button at the same distance from the right edge when the bar widens.
        button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        bar->addSubview(button);
        *right = button;
    }
    root->addSubview(bar);
    return bar;
}

UIButton* makeMainButton(const QRectF& frame, const QString& title)
{
    auto* button = new UIButton(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::withAlpha(UIColor::whiteColor(), 0.8), UIControlStateDisabled);
    // One background image per state at the frame's size, so each fill covers the whole button;
    // clipsToBounds lets the 6-point radius round them.
    button->setBackgroundImage(UIImage::imageWithColor(barColour(), frame.size()), UIControlStateNormal);
    button->setBackgroundImage(UIImage::imageWithColor(barColour().darker(120), frame.size()), UIControlStateHighlighted);
    button->setBackgroundImage(UIImage::imageWithColor(UIColor::colorWithHex(0xb8c4cf), frame.size()), UIControlStateDisabled);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    button->setCornerRadius(6);
    button->setClipsToBounds(true);
    return button;
}

// Only the title is coloured; it fades to half opacity while pressed and to 0.4 while disabled.
UIButton* makeTextButton(const QRectF& frame, const QString& title, const QColor& colour)
{
    auto* button = new UIButton(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(colour, UIControlStateNormal);
    button->setTitleColor(UIColor::withAlpha(colour, 0.5), UIControlStateHighlighted);
    button->setTitleColor(UIColor::withAlpha(colour, 0.4), UIControlStateDisabled);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    return button;
}

UITextField* makeField(const QRectF& frame, const QString& placeholder)
{
    auto* field = new UITextField(frame);
    field->setPlaceholder(placeholder);
    field->setFont(UIFont::systemFontOfSize(16));
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // The underline sits on the field's bottom point and follows the field's width and bottom edge
    // when the field resizes.
    auto* line = new UIView(QRectF(0, frame.height() - 1, frame.width(), 1));
    line->setBackgroundColor(UIColor::colorWithHex(0xd5dbe1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    field->addSubview(line);
    return field;
}

} // namespace UserPageKit
