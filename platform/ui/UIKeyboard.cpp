#include "platform/ui/UIKeyboard.h"

#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace platform {

const QString UIKeyboardWillShowNotification = QStringLiteral("UIKeyboardWillShowNotification");
const QString UIKeyboardDidShowNotification = QStringLiteral("UIKeyboardDidShowNotification");
const QString UIKeyboardWillHideNotification = QStringLiteral("UIKeyboardWillHideNotification");
const QString UIKeyboardDidHideNotification = QStringLiteral("UIKeyboardDidHideNotification");
const QString UIKeyboardWillChangeFrameNotification = QStringLiteral("UIKeyboardWillChangeFrameNotification");
const QString UIKeyboardDidChangeFrameNotification = QStringLiteral("UIKeyboardDidChangeFrameNotification");
const QString UIKeyboardFrameBeginUserInfoKey = QStringLiteral("UIKeyboardFrameBeginUserInfoKey");
const QString UIKeyboardFrameEndUserInfoKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
const QString UIKeyboardAnimationDurationUserInfoKey = QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");

namespace {
bool g_visible = false;
bool g_hidePending = false;

QRectF shownFrame()
{
    const QRectF screen = UIScreen::bounds();
    return QRectF(0, screen.height() - UIKeyboard::kHeight, screen.width(), UIKeyboard::kHeight);
}

QRectF hiddenFrame()
{
    const QRectF screen = UIScreen::bounds();
    return QRectF(0, screen.height(), screen.width(), UIKeyboard::kHeight);
}

void post(const QString& name, const QRectF& begin, const QRectF& end)
{
    QVariantMap info;
    info.insert(UIKeyboardFrameBeginUserInfoKey, begin);
    info.insert(UIKeyboardFrameEndUserInfoKey, end);
    info.insert(UIKeyboardAnimationDurationUserInfoKey, UIKeyboard::kAnimationDuration);
    NotificationCenter::defaultCenter().post(name, nullptr, info);
}
} // namespace

bool UIKeyboard::isVisible()
{
    return g_visible;
}

QRectF UIKeyboard::frame()
{
    return g_visible ? shownFrame() : hiddenFrame();
}

void UIKeyboard::show()
{
    g_hidePending = false;
    if (g_visible)
        return;
    g_visible = true;
    post(UIKeyboardWillChangeFrameNotification, hiddenFrame(), shownFrame());
    post(UIKeyboardWillShowNotification, hiddenFrame(), shownFrame());
    post(UIKeyboardDidShowNotification, hiddenFrame(), shownFrame());
    post(UIKeyboardDidChangeFrameNotification, hiddenFrame(), shownFrame());
}

void UIKeyboard::hide()
{
    g_hidePending = false;
    if (!g_visible)
        return;
    g_visible = false;
    post(UIKeyboardWillChangeFrameNotification, shownFrame(), hiddenFrame());
    post(UIKeyboardWillHideNotification, shownFrame(), hiddenFrame());
    post(UIKeyboardDidHideNotification, shownFrame(), hiddenFrame());
    post(UIKeyboardDidChangeFrameNotification, shownFrame(), hiddenFrame());
}

void UIKeyboard::textInputBegan()
{
    show();
}

void UIKeyboard::textInputEnded()
{
    if (g_hidePending)
        return;
    g_hidePending = true;
    DispatchQueue::main()->async([] {
        if (!g_hidePending)
            return;
        if (dynamic_cast<UITextField*>(UIResponder::currentFirstResponder())) {
            g_hidePending = false;
            return;
        }
        hide();
    });
}

void UIKeyboard::followInputMethod()
{
    static bool following = false;
    if (following || !QGuiApplication::instance())
        return;
    following = true;
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, [] {
        if (QGuiApplication::inputMethod()->isVisible())
            show();
        else if (!dynamic_cast<UITextField*>(UIResponder::currentFirstResponder()))
            hide();
    });
}

} // namespace platform
