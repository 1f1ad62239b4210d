#include "setup/SettingsScreenKit.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationBar.h"

#include <QPointer>

#include <algorithm>

using namespace platform;

SettingsActionButton::SettingsActionButton(const QRectF& frame) : UIButton(frame) {}

void SettingsActionButton::setEnabled(bool enabled)
{
    UIButton::setEnabled(enabled);
    setAlpha(enabled ? 1.0 : 0.45);
}

namespace SettingsScreenKit {

QColor barColour()
{
    return UIColor::colorWithHex(0x058ff9);
}

double topBarHeight()
{
    return UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight;
}

UIView* addTopBar(UIView* root, UILabel** title, UIButton** back)
{
    const double width = root->frameWidth();
    const double top = UINavigationBar::statusBarHeight();
    auto* bar = new UIView(QRectF(0, 0, width, topBarHeight()));
    bar->setBackgroundColor(barColour());
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    auto* label = new UILabel(QRectF(70, top, width - 140, UINavigationBar::kBarHeight));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.6);
    bar->addSubview(label);

    // A chevron drawn as text keeps the bar free of artwork.
    auto* button = new UIButton(QRectF(4, top, 60, UINavigationBar::kBarHeight));
    button->setTitle(QStringLiteral("‹"), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithWhite(1.0, 0.5), UIControlStateHighlighted);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(34));
    bar->addSubview(button);

    root->addSubview(bar);
    if (title)
        *title = label;
    if (back)
        *back = button;
    return bar;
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

UILabel* makeCaption(const QRectF& frame, const QString& text)
{
    auto* label = new UILabel(frame);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::colorWithHex(0x8a8f99));
    label->setText(text);
    return label;
}

QString resultOfEdit(const QString& text, NSRange range, const QString& replacement)
{
    const qsizetype size = text.size();
    const qsizetype from = std::clamp<qsizetype>(qsizetype(range.location), 0, size);
    const qsizetype length = std::clamp<qsizetype>(qsizetype(range.length), 0, size - from);
    QString result = text;
    result.replace(from, length, replacement);
    return result;
}

QString lastCharacter(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return {};
    if (n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate())
        return text.right(2);
    return text.right(1);
}

QString withoutLastCharacter(const QString& text)
{
    return text.left(text.size() - lastCharacter(text).size());
}

bool isWideCharacter(const QString& character)
{
    return character.size() == 1 && character.toUtf8().size() == 3;
}

bool isAsciiDigit(const QString& character)
{
    return character.size() == 1 && character.at(0).unicode() >= u'0' && character.at(0).unicode() <= u'9';
}

bool isAsciiLetterOrDigit(const QString& character)
{
    if (character.size() != 1)
        return false;
    const char16_t c = character.at(0).unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

void setTextAfterRefusal(UITextField* field, const QString& text)
{
    QPointer<UITextField> target(field);
    DispatchQueue::main()->async([target, text] {
        if (target)
            target->setText(text);
    });
}

} // namespace SettingsScreenKit
