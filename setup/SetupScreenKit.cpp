/*
 * Shared helpers for the set-up screens, kept free of screen state. The image and text helpers are
 * pure functions of their arguments; an edit rule uses resultOfEdit and lastCharacter to judge a
 * field's would-be text. The view helpers that act later (the deferred field text and the keyboard
 * lift and lower) hold the target in a QPointer inside the queued or animated block, so a view
 * destroyed before the block runs is skipped.
 */
#include "setup/SetupScreenKit.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationBar.h"

#include <QFileInfo>
#include <QPointer>

using namespace platform;

namespace SetupScreenKit {

UIImage imageNamed(const QString& name)
{
    // Only a png or jpg suffix, in any case, is cut, along with its dot: "EditCleanBtn.png" (16
    // units) keeps 16 - 3 - 1 = 12 units, "EditCleanBtn". Other names pass through unchanged.
    const QFileInfo info(name);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg"))
        return UIImage::imageNamed(name.left(name.size() - suffix.size() - 1));
    return UIImage::imageNamed(name);
}

QString resultOfEdit(const QString& text, NSRange range, const QString& replacement)
{
    const qsizetype size = text.size();
    // Both ends are clamped into the text: for "1234", location 6 with length 2 becomes from 4,
    // length 0 (an append), and location 2 with length 9 becomes from 2, length 2.
    const qsizetype from = std::clamp<qsizetype>(qsizetype(range.location), 0, size);
    const qsizetype length = std::clamp<qsizetype>(qsizetype(range.length), 0, size - from);
    QString result = text;
    result.replace(from, length, replacement);
    return result;
}

QString lastCharacter(const QString& text)
{
    if (text.isEmpty())
        return {};
    const qsizetype n = text.size();
    // A high surrogate followed by a low one is one code point, so two units are returned; a lone
    // surrogate counts as one unit.
    if (n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate())
        return text.right(2);
    return text.right(1);
}

QString withoutLastCharacter(const QString& text)
{
    // Strips exactly the units lastCharacter returned, so a surrogate pair goes as a whole.
    return text.left(text.size() - lastCharacter(text).size());
}

bool isAsciiLetterOrDigit(const QString& character)
{
    // A surrogate pair or an empty string is never a letter or digit here.
    if (character.size() != 1)
        return false;
    const char16_t c = character.at(0).unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

void setTextAfterRefusal(UITextField* field, const QString& text)
{
    QPointer<UITextField> target(field);
    // The block runs after the current delegate call has returned, so the field has already
    // restored its text when this one is set.
    DispatchQueue::main()->async([target, text] {
        if (target)
            target->setText(text);
    });
}

double topBarHeight()
{
    return UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight;
}

UIView* addTopBar(UIView* root, UILabel** title, UIButton** back, const QColor& colour)
{
    const double width = root->frameWidth();
    auto* bar = new UIView(QRectF(0, 0, width, topBarHeight()));
    // The default, invalid colour selects the standard bar colour.
    bar->setBackgroundColor(colour.isValid() ? colour : UIColor::colorWithHex(0x058ff9));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    const double top = UINavigationBar::statusBarHeight();

    // Inset 60 points on both sides to clear the 52-point back button at x 4; the title may shrink
    // to 60 % of its font size to fit.
    auto* label = new UILabel(QRectF(60, top, width - 120, UINavigationBar::kBarHeight));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.6);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar->addSubview(label);

    auto* button = new UIButton(QRectF(4, top, 52, UINavigationBar::kBarHeight));
    button->setImage(imageNamed(QStringLiteral("SetupBack")), UIControlStateNormal);
    button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
    // The chevron sits left of the centre, in its own 22-point square.
    button->setContentEdgeInsets(UIEdgeInsets(11, 12, 11, 18));
    bar->addSubview(button);

    root->addSubview(bar);
    // Either out-pointer may be null when the caller does not need that view.
    if (title)
        *title = label;
    if (back)
        *back = button;
    return bar;
}

void liftForKeyboard(UIView* view, QRectF& saved)
{
    // A view with a negative y counts as already lifted, so a repeated will-show or frame change
    // neither lifts it twice nor overwrites `saved` with the lifted frame.
    if (!view || view->frameY() < 0)
        return;
    saved = view->frame();
    const QRectF lifted = saved.translated(0, -kKeyboardLift);
    QPointer<UIView> target(view);
    UIView::animateWithDuration(kKeyboardLiftDuration, [target, lifted] {
        if (target)
            target->setFrame(lifted);
    });
}

void lowerAfterKeyboard(UIView* view, const QRectF& saved)
{
    // A null `saved` means no lift was recorded, so nothing moves.
    if (!view || saved.isNull())
        return;
    QPointer<UIView> target(view);
    UIView::animateWithDuration(kKeyboardLiftDuration, [target, saved] {
        if (target)
            target->setFrame(saved);
    });
}

} // namespace SetupScreenKit
