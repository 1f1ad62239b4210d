/*
 * Implements the settings screens' shared button look and two one-character tests.
 */
#include "setup/SettingsScreenKit.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

SettingsActionButton::SettingsActionButton(const QRectF& frame) : UIButton(frame) {}

void SettingsActionButton::setEnabled(bool enabled)
{
    UIButton::setEnabled(enabled);
    // A disabled button is drawn at 45 % opacity, and enabling it restores full opacity.
    setAlpha(enabled ? 1.0 : 0.45);
}

namespace SettingsScreenKit {

QColor barColour()
{
    return UIColor::colorWithHex(0x058ff9);
}

UIButton* makeActionButton(const QRectF& frame)
{
    auto* button = new SettingsActionButton(frame);
    button->setBackgroundColor(barColour());
    button->setCornerRadius(5);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithWhite(1.0, 0.6), UIControlStateHighlighted);
    button->setTitleColor(UIColor::colorWithWhite(1.0, 0.7), UIControlStateDisabled);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    return button;
}

bool isWideCharacter(const QString& character)
{
    // One UTF-16 unit that takes 3 UTF-8 bytes, so U+0800 up to U+FFFF; 'a' (1 byte) and 'é' (2
    // bytes) are not wide.
    return character.size() == 1 && character.toUtf8().size() == 3;
}

bool isAsciiDigit(const QString& character)
{
    // Exactly one character, '0' through '9'; any longer string is false.
    return character.size() == 1 && character.at(0).unicode() >= u'0' && character.at(0).unicode() <= u'9';
}

} // namespace SettingsScreenKit
