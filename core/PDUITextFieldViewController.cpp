/*
 * Registers keyboard observers when the view loads and keeps their tokens, so a reload or
 * destruction can remove them. On a show it saves the frame and lifts the view by KeyboardLift
 * with an animation. On a hide it animates back to the saved frame. m_moved is set by the first
 * show and gates the matching hide.
 */
#include "core/PDUITextFieldViewController.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIView.h"

using namespace platform;

PDUITextFieldViewController::PDUITextFieldViewController() = default;

PDUITextFieldViewController::~PDUITextFieldViewController()
{
    // Unregisters every stored token from the default center so that no observer outlives this
    // controller.
    removeKeyboardObservers();
}

void PDUITextFieldViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    registKeyboardNotification();
}

void PDUITextFieldViewController::removeKeyboardObservers()
{
    for (auto token : m_observers)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_observers.clear();
}

void PDUITextFieldViewController::registKeyboardNotification()
{
    // A view loaded again registers again: the earlier registrations go first.
    removeKeyboardObservers();
    auto& center = NotificationCenter::defaultCenter();
    QPointer<PDUITextFieldViewController> self(this);
    // The QPointer makes each block do nothing once the controller is gone. The same block serves
    // will-show and will-change-frame.
    auto show = [self](const Notification& n) {
        if (self)
            self->keyboardWillShow(n);
    };
    m_observers << center.addObserver(UIKeyboardWillShowNotification, nullptr, show);
    m_observers << center.addObserver(UIKeyboardWillHideNotification, nullptr, [self](const Notification& n) {
        if (self)
            self->keyboardWillHide(n);
    });
    if (DeviceInfo::systemVersion().toFloat() >= 5.0f)
        m_observers << center.addObserver(UIKeyboardWillChangeFrameNotification, nullptr, show);
}

void PDUITextFieldViewController::keyboardWillShow(const Notification& notification)
{
    Q_UNUSED(notification);
    UIView* v = view();
    const QRectF frame = v->frame();
    // Repeated show and frame-change notifications move the view once.
    if (frame.y() < 0)
        return;
    // The frame is saved only while the view is not lifted (y ≥ 0), so a second show cannot
    // overwrite the original with the lifted frame.
    mCfgViewRectWhenKeyBoard = frame;
    m_moved = true;
    UIView::animateWithDuration(KeyboardAnimationDuration, [&] {
        v->setFrame(QRectF(frame.x(), frame.y() - KeyboardLift, frame.width(), frame.height()));
    });
}

void PDUITextFieldViewController::keyboardWillHide(const Notification& notification)
{
    Q_UNUSED(notification);
    // Only a view that was moved has a frame to go back to.
    if (!m_moved)
        return;
    m_moved = false;
    UIView* v = view();
    // The saved frame is copied before the animation, since the rect is the value to go back to.
    const QRectF saved = mCfgViewRectWhenKeyBoard;
    UIView::animateWithDuration(KeyboardAnimationDuration, [&] { v->setFrame(saved); });
}

void PDUITextFieldViewController::touchBackgroundDownEvent(UIControl* sender)
{
    Q_UNUSED(sender);
    // Fields already destroyed read as null through their QPointer and are skipped.
    for (const auto& field : _textFieldArray)
        if (field && field->isFirstResponder())
            field->resignFirstResponder();
}
