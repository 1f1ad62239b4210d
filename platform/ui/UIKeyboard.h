#pragma once
// The software keyboard as the screens see it: notifications through the default
// NotificationCenter when it comes up and goes away. It "comes up" when a text input becomes
// first responder (or the platform's input method shows a virtual keyboard) and goes away
// when no text input holds the focus any more. Tests can send the notifications themselves.
// While it is up, an opaque stand-in for it covers its frame at the bottom of the window (see
// standInView): sliding in and out with it, in front of everything else in the window, and
// taking the touches there.
//
// userInfo: "UIKeyboardFrameBeginUserInfoKey" and "UIKeyboardFrameEndUserInfoKey" (QRectF,
// window coordinates), "UIKeyboardAnimationDurationUserInfoKey" (double, seconds).

#include <QRectF>
#include <QString>

namespace platform {

class UIView;

extern const QString UIKeyboardWillShowNotification;
extern const QString UIKeyboardDidShowNotification;
extern const QString UIKeyboardWillHideNotification;
extern const QString UIKeyboardDidHideNotification;
extern const QString UIKeyboardWillChangeFrameNotification;
extern const QString UIKeyboardDidChangeFrameNotification;
extern const QString UIKeyboardFrameBeginUserInfoKey;
extern const QString UIKeyboardFrameEndUserInfoKey;
extern const QString UIKeyboardAnimationDurationUserInfoKey;

class UIKeyboard {
public:
    static bool isVisible();
    // The keyboard's frame in window coordinates while visible (216 points high, at the
    // bottom of the screen).
    static QRectF frame();
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    // The view drawn for the keyboard in the window while it is up or sliding away (null when
    // there is none).
    static UIView* standInView();

    // Posts will-change-frame, will-show and did-show (nothing when already visible).
    static void show();
    // Posts will-change-frame, will-hide and did-hide (nothing when not visible).
    static void hide();

    // Called by text inputs: one became first responder / one resigned. The keyboard goes away
    // on the next turn of the main queue unless another text input has taken over by then.
    static void textInputBegan();
    static void textInputEnded();
    // Follows the platform input method's virtual keyboard (called once by the toolkit).
    static void followInputMethod();
};

} // namespace platform
