/*
 * Implements an alert or action sheet presented over the full screen. The controller holds its
 * actions as shared objects and gives each one a new button whenever the buttons are rebuilt. A
 * tap goes to performAction, which dismisses the controller and then runs the action's handler.
 * Text fields requested before the view loads are queued and created in loadView.
 * viewDidLayoutSubviews places everything: an alert is a fixed-width box centred above the
 * keyboard, while a sheet stacks its buttons at the bottom, with the cancel action in a box of its
 * own.
 */
#include "platform/ui/UIAlertController.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

#include "platform/foundation/NotificationCenter.h"

#include <QDebug>

namespace platform {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kAlertButtonHeight = 44;
constexpr double kSheetButtonHeight = 57;
const QColor kSeparatorColor(219, 219, 223);
} // namespace

// ---- actions ------------------------------------------------------------------------------------

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(const QString& title, UIAlertActionStyle style, Handler handler)
{
    return std::make_shared<UIAlertAction>(title, style, std::move(handler));
}

UIAlertAction::UIAlertAction(const QString& title, UIAlertActionStyle style, Handler handler)
    : m_title(title), m_style(style), m_handler(std::move(handler))
{
}

void UIAlertAction::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Once the button exists, its enabled state follows the action's flag.
    if (m_button)
        m_button->setEnabled(enabled);
}

void UIAlertAction::setButton(UIButton* button)
{
    m_button = button;
    // A newly attached button takes the current flag, so a setEnabled call made before the view
    // loaded still applies.
    if (button)
        button->setEnabled(m_enabled);
}

// ---- controller ---------------------------------------------------------------------------------

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(const QString& title, const QString& message,
                                                                               UIAlertControllerStyle style)
{
    return std::make_shared<UIAlertController>(title, message, style);
}

UIAlertController::UIAlertController(const QString& title, const QString& message, UIAlertControllerStyle style)
    : m_style(style), m_message(message)
{
    UIViewController::setTitle(title);
    setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
}

UIAlertController::~UIAlertController()
{
    // Removes the keyboard observers added in loadView.
    for (auto token : m_keyboardObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
}

void UIAlertController::setTitle(const QString& title)
{
    UIViewController::setTitle(title);
    if (m_titleLabel)
        m_titleLabel->setText(title);
    if (isViewLoaded())
        viewIfLoaded()->setNeedsLayout();
}

void UIAlertController::setMessage(const QString& message)
{
    m_message = message;
    if (m_messageLabel)
        m_messageLabel->setText(message);
    if (isViewLoaded())
        viewIfLoaded()->setNeedsLayout();
}

void UIAlertController::setAttributedTitle(const NSAttributedString& title)
{
    UIViewController::setTitle(title.string());
    // Unlike setTitle, the attributed setters force the view to load, so the label exists to take
    // the attributed text.
    loadViewIfNeeded();
    m_titleLabel->setAttributedText(title);
    viewIfLoaded()->setNeedsLayout();
}

void UIAlertController::setAttributedMessage(const NSAttributedString& message)
{
    m_message = message.string();
    loadViewIfNeeded();
    m_messageLabel->setAttributedText(message);
    viewIfLoaded()->setNeedsLayout();
}

bool UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action)
{
    if (!action)
        return false;
    // Only one Cancel action is allowed; a second one is refused with a warning and false, leaving
    // the list unchanged.
    if (action->style() == UIAlertActionStyle::Cancel)
        for (const auto& a : m_actions)
            if (a->style() == UIAlertActionStyle::Cancel) {
                qWarning() << "UIAlertController: refusing a second cancel action";
                return false;
            }
    m_actions.append(action);
    // Once the view is built, the buttons of all actions are rebuilt; before that, loadView builds
    // them.
    if (isViewLoaded()) {
        rebuildButtons();
        viewIfLoaded()->setNeedsLayout();
    }
    return true;
}

void UIAlertController::setPreferredAction(const std::shared_ptr<UIAlertAction>& action)
{
    m_preferred = action;
    if (isViewLoaded())
        rebuildButtons();
}

bool UIAlertController::addTextFieldWithConfigurationHandler(const std::function<void(UITextField*)>& configure)
{
    // Action sheets refuse text fields with a warning and false.
    if (m_style != UIAlertControllerStyle::Alert) {
        qWarning() << "UIAlertController: text fields belong to alerts, not to action sheets";
        return false;
    }
    if (!isViewLoaded()) {
        // The configuration is queued and returns true even though no field exists yet; loadView
        // later replays it through this same method.
        m_pendingFields.append(configure);
        return true;
    }
    auto* field = new UITextField();
    field->setBorderStyle(UITextBorderStyle::Line);
    field->setBorderColor(QColor(0, 0, 0, 60));
    field->setBackgroundColor(QColor(255, 255, 255));
    field->setFont(UIFont::systemFontOfSize(13));
    // Index 2 plus the field count puts each field after the title and message labels and after
    // the earlier fields, ahead of subviews appended later.
    m_box->insertSubview(field, 2 + int(m_textFields.size()));
    m_textFields.append(field);
    if (configure)
        configure(field);
    viewIfLoaded()->setNeedsLayout();
    return true;
}

QList<UITextField*> UIAlertController::textFields() const
{
    QList<UITextField*> list;
    // Fields that have been destroyed are skipped, so the list can be shorter than the number of
    // fields added.
    for (const auto& f : m_textFields)
        if (f)
            list.append(f.data());
    return list;
}

UIButton* UIAlertController::buttonForAction(const UIAlertAction* action) const
{
    for (const auto& a : m_actions)
        if (a.get() == action)
            return a->button();
    return nullptr;
}

void UIAlertController::loadView()
{
    auto* root = new UIView(UIScreen::bounds());
    root->setBackgroundColor(QColor(0, 0, 0, 102));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto* box = new UIView();
    box->setBackgroundColor(QColor(248, 248, 248, 250));
    box->setCornerRadius(13);
    box->setClipsToBounds(true);
    root->addSubview(box);
    m_box = box;
    // Title and message are the box's first two subviews, whether shown or not.
    auto* title = new UILabel();
    title->setNumberOfLines(0);
    title->setTextAlignment(NSTextAlignment::Center);
    title->setFont(m_style == UIAlertControllerStyle::Alert ? UIFont::boldSystemFontOfSize(17) : UIFont::boldSystemFontOfSize(13));
    title->setTextColor(m_style == UIAlertControllerStyle::Alert ? QColor(0, 0, 0) : QColor(143, 143, 143));
    title->setText(this->title());
    box->addSubview(title);
    m_titleLabel = title;
    auto* message = new UILabel();
    message->setNumberOfLines(0);
    message->setTextAlignment(NSTextAlignment::Center);
    message->setFont(UIFont::systemFontOfSize(13));
    message->setTextColor(m_style == UIAlertControllerStyle::Alert ? QColor(0, 0, 0) : QColor(143, 143, 143));
    message->setText(m_message);
    box->addSubview(message);
    m_messageLabel = message;
    if (m_style == UIAlertControllerStyle::ActionSheet) {
        auto* cancelBox = new UIView();
        cancelBox->setBackgroundColor(QColor(255, 255, 255));
        cancelBox->setCornerRadius(13);
        cancelBox->setClipsToBounds(true);
        root->addSubview(cancelBox);
        m_cancelBox = cancelBox;
    }
    setView(root);
    // The alert keeps clear of the keyboard.
    QPointer<UIView> weakRoot = root;
    // Each keyboard show or hide re-lays out the root, so layoutAlert can recentre the box above
    // the keyboard. The weak pointer makes the block do nothing once the root is gone.
    for (const QString& name : {UIKeyboardDidShowNotification, UIKeyboardDidHideNotification})
        m_keyboardObservers << NotificationCenter::defaultCenter().addObserver(name, nullptr, [weakRoot](const Notification&) {
            if (weakRoot)
                weakRoot->setNeedsLayout();
        });
    // The queue is emptied before the replay, so configurations run with the view set and create
    // fields rather than being queued again.
    const auto pending = std::exchange(m_pendingFields, {});
    for (const auto& configure : pending)
        addTextFieldWithConfigurationHandler(configure);
    rebuildButtons();
}

void UIAlertController::rebuildButtons()
{
    // Every pass creates a new button for each action, so buttons and separators from an earlier
    // pass are taken out of the view first.
    for (const auto& a : m_actions)
        if (a->button())
            a->button()->removeFromSuperview();
    for (const auto& s : m_separators)
        if (s)
            s->removeFromSuperview();
    m_separators.clear();
    const UIImage pressed = UIImage::imageWithColor(QColor(0, 0, 0, 26), QSizeF(4, 4));
    for (const auto& a : m_actions) {
        auto* button = new UIButton();
        button->setTitle(a->title(), UIControlStateNormal);
        QColor color = UIColor::systemBlueColor();
        if (a->style() == UIAlertActionStyle::Destructive)
            color = UIColor::systemRedColor();
        button->setTitleColor(color, UIControlStateNormal);
        button->setTitleColor(QColor(0, 0, 0, 70), UIControlStateDisabled);
        button->setBackgroundImage(pressed, UIControlStateHighlighted);
        // A button is bold when it is the preferred action, when it is Cancel in a sheet, or when
        // it is Cancel in an alert that has no preferred action. In an alert with Cancel and a
        // preferred OK, only OK is bold.
        const bool bold = (a->style() == UIAlertActionStyle::Cancel && m_style == UIAlertControllerStyle::Alert && !m_preferred)
            || (a->style() == UIAlertActionStyle::Cancel && m_style == UIAlertControllerStyle::ActionSheet) || a == m_preferred;
        button->titleLabel()->setFont(bold ? UIFont::boldSystemFontOfSize(m_style == UIAlertControllerStyle::Alert ? 17 : 20)
                                           : UIFont::systemFontOfSize(m_style == UIAlertControllerStyle::Alert ? 17 : 20));
        // The target holds the action weakly, so the button does not keep the action alive.
        std::weak_ptr<UIAlertAction> weak = a;
        button->addTarget([this, weak](UIControl*) {
            if (auto action = weak.lock())
                performAction(action.get());
        }, UIControlEventTouchUpInside, this);
        // In a sheet, the cancel button goes into its own box, which layoutSheet places below the
        // others.
        if (m_style == UIAlertControllerStyle::ActionSheet && a->style() == UIAlertActionStyle::Cancel)
            m_cancelBox->addSubview(button);
        else
            m_box->addSubview(button);
        a->setButton(button);
    }
}

void UIAlertController::performAction(UIAlertAction* action)
{
    // m_handled lets only the first tap count until the alert is shown again. Disabled actions and
    // actions that do not belong to this controller are ignored.
    if (m_handled || !action || !action->isEnabled())
        return;
    // A strong reference taken from m_actions is captured by the completion, so the action and its
    // handler stay alive until the dismissal ends.
    std::shared_ptr<UIAlertAction> keep;
    for (const auto& a : m_actions)
        if (a.get() == action)
            keep = a;
    if (!keep)
        return;
    m_handled = true;
    // Editing ends so that text fields give up focus before the alert is dismissed.
    if (isViewLoaded())
        viewIfLoaded()->endEditing(true);
    // The handler runs once the alert has gone, as on the platform.
    dismissViewControllerAnimated(true, [keep] {
        if (keep->handler())
            keep->handler()(keep.get());
    });
}

void UIAlertController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Shown again, it takes a tap again.
    m_handled = false;
}

void UIAlertController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    if (m_style == UIAlertControllerStyle::Alert)
        layoutAlert();
    else
        layoutSheet();
}

// Places the title and message (hidden when empty) from the top of the box and returns the
// height they take, margins included.
double UIAlertController::layoutTitleAndMessage(double inner, double topMargin, double bottomMargin)
{
    // In an alert with a title and a message, y becomes 20 + title height + 4 + message height +
    // 16; with both empty, it stays 0.
    double y = 0;
    const bool hasTitle = !m_titleLabel->text().isEmpty();
    const bool hasMessage = !m_messageLabel->text().isEmpty();
    m_titleLabel->setHidden(!hasTitle);
    m_messageLabel->setHidden(!hasMessage);
    if (hasTitle || hasMessage)
        y = topMargin;
    if (hasTitle) {
        const double h = m_titleLabel->sizeThatFits(QSizeF(inner, 0)).height();
        m_titleLabel->setFrame(QRectF(16, y, inner, h));
        y += h;
    }
    if (hasMessage) {
        if (hasTitle)
            y += 4;
        const double h = m_messageLabel->sizeThatFits(QSizeF(inner, 0)).height();
        m_messageLabel->setFrame(QRectF(16, y, inner, h));
        y += h;
    }
    if (hasTitle || hasMessage)
        y += bottomMargin;
    return y;
}

void UIAlertController::layoutAlert()
{
    const QRectF root = viewIfLoaded()->bounds();
    const double w = kAlertWidth;
    // Margins of 16 on each side leave 238 points for the labels and fields.
    const double inner = w - 32;
    double y = layoutTitleAndMessage(inner, 20, 16);
    for (const auto& field : m_textFields) {
        if (!field)
            continue;
        field->setFrame(QRectF(16, y, inner, 26));
        // Each field is 26 high with 4 between fields, and 10 more follow the last field.
        y += 30;
    }
    if (!m_textFields.isEmpty())
        y += 10;
    auto separator = [this](const QRectF& r) {
        auto* s = new UIView(r);
        s->setBackgroundColor(kSeparatorColor);
        s->setUserInteractionEnabled(false);
        m_box->addSubview(s);
        m_separators.append(s);
    };
    // Separators are made afresh on every pass, so those from the previous pass are removed first.
    for (const auto& s : m_separators)
        if (s)
            s->removeFromSuperview();
    m_separators.clear();
    QList<std::shared_ptr<UIAlertAction>> order;
    for (const auto& a : m_actions)
        if (a->style() != UIAlertActionStyle::Cancel)
            order.append(a);
    std::shared_ptr<UIAlertAction> cancel;
    for (const auto& a : m_actions)
        if (a->style() == UIAlertActionStyle::Cancel)
            cancel = a;
    // Exactly two actions sit side by side with Cancel on the left; any other count stacks them
    // full width with Cancel last. Two actions without a Cancel keep the order they were added in.
    if (m_actions.size() == 2) {
        // Side by side, cancel on the left.
        if (cancel)
            order.prepend(cancel);
        separator(QRectF(0, y, w, 1));
        order[0]->button()->setFrame(QRectF(0, y + 1, w / 2, kAlertButtonHeight));
        order[1]->button()->setFrame(QRectF(w / 2, y + 1, w / 2, kAlertButtonHeight));
        separator(QRectF(w / 2, y + 1, 1, kAlertButtonHeight));
        y += 1 + kAlertButtonHeight;
    } else {
        if (cancel)
            order.append(cancel);
        for (const auto& a : order) {
            separator(QRectF(0, y, w, 1));
            a->button()->setFrame(QRectF(0, y + 1, w, kAlertButtonHeight));
            y += 1 + kAlertButtonHeight;
        }
    }
    const double h = y;
    // The box is centred in the space above the keyboard when the keyboard shows, and kept at
    // least 20 from the top. With a root of 0..800, a keyboard top at 500 and a box 200 high, the
    // box's y is 150.
    double areaBottom = root.bottom();
    if (UIKeyboard::isVisible())
        areaBottom = std::min(areaBottom, UIKeyboard::frame().top());
    m_box->setFrame(QRectF(root.center().x() - w / 2, std::max(20.0, (areaBottom - root.top() - h) / 2 + root.top()), w, h));
}

void UIAlertController::layoutSheet()
{
    const QRectF root = viewIfLoaded()->bounds();
    // The sheet spans the root width less 10 on each side.
    const double w = root.width() - 20;
    const double inner = w - 32;
    const bool hasTitle = !m_titleLabel->text().isEmpty();
    const bool hasMessage = !m_messageLabel->text().isEmpty();
    double y = layoutTitleAndMessage(inner, 14, 14);
    for (const auto& s : m_separators)
        if (s)
            s->removeFromSuperview();
    m_separators.clear();
    std::shared_ptr<UIAlertAction> cancel;
    // No separator goes above the first button when nothing is above it; with a title or message
    // shown, every button gets one.
    bool first = !(hasTitle || hasMessage);
    for (const auto& a : m_actions) {
        if (a->style() == UIAlertActionStyle::Cancel) {
            cancel = a;
            continue;
        }
        if (!first) {
            auto* s = new UIView(QRectF(0, y, w, 1));
            s->setBackgroundColor(kSeparatorColor);
            s->setUserInteractionEnabled(false);
            m_box->addSubview(s);
            m_separators.append(s);
            y += 1;
        }
        first = false;
        a->button()->setFrame(QRectF(0, y, w, kSheetButtonHeight));
        y += kSheetButtonHeight;
    }
    const double groupHeight = y;
    const double cancelHeight = cancel ? kSheetButtonHeight : 0;
    // The sheet is built upward from 10 above the bottom: the cancel box, an 8 gap, then the
    // group. With the root bottom at 800, the cancel box spans 733..790 and the group ends at 725.
    double bottom = root.bottom() - 10;
    if (cancel) {
        m_cancelBox->setHidden(false);
        m_cancelBox->setFrame(QRectF(10, bottom - cancelHeight, w, cancelHeight));
        cancel->button()->setFrame(QRectF(0, 0, w, cancelHeight));
        bottom -= cancelHeight + 8;
    } else if (m_cancelBox) {
        m_cancelBox->setHidden(true);
    }
    // A sheet with only a Cancel action and no title or message hides the group box.
    m_box->setHidden(groupHeight <= 0);
    m_box->setFrame(QRectF(10, bottom - groupHeight, w, groupHeight));
}

} // namespace platform
