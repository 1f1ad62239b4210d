#pragma once
// The base of form screens (account registration): while the keyboard is up, the whole view
// moves up by 80 points so that the form stays above it, and comes back when it goes.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QRectF>

class PDUITextFieldViewController : public platform::UIViewController {
    Q_OBJECT

public:
    PDUITextFieldViewController();
    ~PDUITextFieldViewController() override;

    void viewDidLoad() override;
    // Observes the keyboard's will-show and will-hide (and, on system 5 and later,
    // will-change-frame as a will-show).
    void registKeyboardNotification();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    // Every text field of the form that holds the keyboard gives it up (a tap on the form's
    // background).
    void touchBackgroundDownEvent(platform::UIControl* sender);

    static constexpr double KeyboardLift = 80;
    static constexpr double KeyboardAnimationDuration = 0.3;

    QList<QPointer<platform::UITextField>> textFieldArray() const { return _textFieldArray; }
    void setTextFieldArray(const QList<QPointer<platform::UITextField>>& fields) { _textFieldArray = fields; }
    bool isMovedForKeyboard() const { return m_moved; }

protected:
    QList<QPointer<platform::UITextField>> _textFieldArray;
    QRectF mCfgViewRectWhenKeyBoard;

private:
    void removeKeyboardObservers();

    QList<platform::NotificationCenter::ObserverToken> m_observers;
    bool m_moved = false;
};
