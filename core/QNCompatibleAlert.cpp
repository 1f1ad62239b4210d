/*
 * Wraps the platform alert controller. The controller is made on first use from the title, message
 * and style. Each button becomes a platform action whose handler holds only a weak reference to
 * the alert, and default buttons keep QNCompatibleAlertButton records that are matched to the
 * tapped action. showOnViewController makes the alert hold a strong reference to itself while it
 * is presented; a button tap, closeAlertViewAnimated, or destruction of the controller's view
 * releases it. An alert not owned by a std::shared_ptr gets empty weak references, so its handlers
 * do nothing and it never keeps itself alive.
 */
#include "core/QNCompatibleAlert.h"

#include "platform/foundation/DispatchQueue.h"

using namespace platform;

QNCompatibleAlert::QNCompatibleAlert(const QString& title, const QString& message, int64_t style)
    : mTitle(title), mMessage(message), mStyle(style)
{
}

QNCompatibleAlert::~QNCompatibleAlert() = default;

int64_t QNCompatibleAlert::uialertStyleFrom(int64_t style)
{
    return style == 1 ? 1 : 0;
}

std::shared_ptr<UIAlertController> QNCompatibleAlert::alertcontroller()
{
    // mStyle is read only here, so changing it after the controller exists has no effect.
    if (!mAlertcontroller)
        mAlertcontroller = UIAlertController::alertControllerWithTitle(
            mTitle, mMessage, uialertStyleFrom(mStyle) == 1 ? UIAlertControllerStyle::Alert : UIAlertControllerStyle::ActionSheet);
    return mAlertcontroller;
}

void QNCompatibleAlert::setAlertcontroller(const std::shared_ptr<UIAlertController>& controller)
{
    mAlertcontroller = controller;
}

void QNCompatibleAlert::buttonDone()
{
    // The controller has gone: the alert no longer needs to keep itself.
    m_selfWhileShowing.reset();
}

bool QNCompatibleAlert::addCancelButtonTitle(const QString& title, Action action)
{
    // A second cancel button is ignored, and the first one's block stays.
    if (cancelAction)
        return true;
    mCancelButtonAct = std::move(action);
    std::weak_ptr<QNCompatibleAlert> weak = weak_from_this();
    // The handler captures a weak reference. A strong one would make the alert own itself through
    // its controller's actions and never be freed.
    cancelAction = UIAlertAction::actionWithTitle(title, UIAlertActionStyle::Cancel, [weak](UIAlertAction*) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->mCancelButtonAct)
            self->mCancelButtonAct();
        // Runs after the block; the local self keeps the alert alive even if buttonDone drops its
        // last reference.
        self->buttonDone();
    });
    alertcontroller()->addAction(cancelAction);
    return false;
}

bool QNCompatibleAlert::addDestructiveButtonTitle(const QString& title, Action action)
{
    if (destructiveAction)
        return true;
    mDestructiveButtonAct = std::move(action);
    std::weak_ptr<QNCompatibleAlert> weak = weak_from_this();
    destructiveAction = UIAlertAction::actionWithTitle(title, UIAlertActionStyle::Destructive, [weak](UIAlertAction*) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->mDestructiveButtonAct)
            self->mDestructiveButtonAct();
        self->buttonDone();
    });
    alertcontroller()->addAction(destructiveAction);
    return false;
}

int64_t QNCompatibleAlert::addDefaultButtonTitle(const QString& title, int64_t tag, Action action)
{
    // Tags must be unique among default buttons; a repeated tag adds nothing and keeps the
    // existing block.
    if (defaultButtonWithTag(tag))
        return 1;
    auto button = std::make_shared<QNCompatibleAlertButton>();
    button->setTag(tag);
    button->setButtonAction(std::move(action));
    button->setTitle(title);
    mDefaultButtonArray.append(button);
    std::weak_ptr<QNCompatibleAlert> weak = weak_from_this();
    // The tapped action is passed on so that runDefaultButtons runs only the block of the button
    // whose action this is.
    auto uiAction = UIAlertAction::actionWithTitle(title, UIAlertActionStyle::Default, [weak](UIAlertAction* tapped) {
        auto self = weak.lock();
        if (!self)
            return;
        self->runDefaultButtons(tapped);
        self->buttonDone();
    });
    button->setUialertaction(uiAction);
    alertcontroller()->addAction(uiAction);
    return -1;
}

void QNCompatibleAlert::runDefaultButtons(const UIAlertAction* tapped)
{
    // Only the buttons made for the tapped action run.
    const auto buttons = mDefaultButtonArray;
    // Iterates a copy, so a block that adds default buttons does not change the list being walked.
    for (const auto& button : buttons)
        if (button->uialertaction().get() == tapped && button->buttonAction())
            button->buttonAction()();
}

std::shared_ptr<QNCompatibleAlertButton> QNCompatibleAlert::defaultButtonWithTag(int64_t tag) const
{
    for (const auto& button : mDefaultButtonArray)
        if (button->tag() == tag)
            return button;
    return nullptr;
}

void QNCompatibleAlert::defaultButtonTag(int64_t tag, bool enable)
{
    // An unknown tag, or a button without an action, is ignored.
    if (auto button = defaultButtonWithTag(tag); button && button->uialertaction())
        button->uialertaction()->setEnabled(enable);
}

UITextField* QNCompatibleAlert::addTextFieldWithTag(int64_t tag)
{
    auto controller = alertcontroller();
    if (!controller->addTextFieldWithConfigurationHandler([tag](UITextField* field) { field->setTag(tag); }))
        return nullptr;
    // The field is found again by tag, so with two fields of the same tag the first one is
    // returned.
    return textfieldWithTag(tag);
}

UITextField* QNCompatibleAlert::textfieldWithTag(int64_t tag)
{
    if (!mAlertcontroller)
        return nullptr;
    // Loads the view first so the controller's text fields exist before they are searched.
    mAlertcontroller->loadViewIfNeeded();
    for (UITextField* field : mAlertcontroller->textFields())
        if (field->tag() == tag)
            return field;
    return nullptr;
}

void QNCompatibleAlert::showOnViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             Completion completion)
{
    if (!controller)
        return;
    controller->presentViewController(alertcontroller(), animated, std::move(completion));
    m_isAlertViewShowing = true;
    // Kept alive only while the controller is really on screen.
    if (!alertcontroller()->presentingViewController())
        return;
    // The self reference is taken only after the presenting controller has been confirmed.
    m_selfWhileShowing = weak_from_this().lock();
    // A window or screen can go while the alert is up, with no button ever tapped: the alert
    // goes with the view that shows it. It is let go from the main queue, since dropping the
    // controller inside the view's destruction would reach into the view.
    std::weak_ptr<QNCompatibleAlert> weak = weak_from_this();
    QObject::connect(alertcontroller()->view(), &QObject::destroyed, [weak] {
        auto self = weak.lock();
        if (!self || !self->m_selfWhileShowing)
            return;
        self->m_isAlertViewShowing = false;
        // The self reference is moved into a main-queue block, so the alert's last reference drops
        // there and not inside the view's destroyed signal.
        DispatchQueue::main()->async([keep = std::move(self->m_selfWhileShowing)] {});
    });
}

void QNCompatibleAlert::closeAlertViewAnimated(bool animated, Completion completion)
{
    if (!m_isAlertViewShowing)
        return;
    m_isAlertViewShowing = false;
    // The local reference keeps the alert alive through the rest of this method when
    // m_selfWhileShowing held the last reference.
    auto keep = weak_from_this().lock();
    m_selfWhileShowing.reset();
    if (mAlertcontroller)
        mAlertcontroller->dismissViewControllerAnimated(animated, std::move(completion));
}

void QNCompatibleAlert::setAttributedStringForAlertTitle(const NSAttributedString& title)
{
    alertcontroller()->setAttributedTitle(title);
}

void QNCompatibleAlert::setAttributedStringForAlertMessage(const NSAttributedString& message)
{
    alertcontroller()->setAttributedMessage(message);
}

QList<UIView*> QNCompatibleAlert::yf_viewArray(UIView* view)
{
    if (!view)
        return {};
    // Returns the subviews of the first view, searched depth first, that has a label directly
    // under it. The labels' order in that list decides which is the title and which the message.
    const QList<UIView*> subviews = view->subviews();
    for (UIView* sub : subviews)
        if (qobject_cast<UILabel*>(sub))
            return subviews;
    for (UIView* sub : subviews) {
        const QList<UIView*> found = yf_viewArray(sub);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

UILabel* QNCompatibleAlert::titleLabel()
{
    const QList<UIView*> views = yf_viewArray(alertcontroller()->view());
    // Null unless element 0 exists and is a label.
    return views.size() > 0 ? qobject_cast<UILabel*>(views[0]) : nullptr;
}

UILabel* QNCompatibleAlert::messageLabel()
{
    const QList<UIView*> views = yf_viewArray(alertcontroller()->view());
    // Null unless element 1 exists and is a label.
    return views.size() > 1 ? qobject_cast<UILabel*>(views[1]) : nullptr;
}
