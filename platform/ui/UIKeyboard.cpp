#include "platform/ui/UIKeyboard.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QPointer>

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
// Set while a hide from textInputEnded is queued. show, hide and the queued block each clear it,
// so a show in between cancels the queued hide.
bool g_hidePending = false;

// The frame while up: full screen width, kHeight tall, bottom edge on the screen's bottom. For
// example, a 375 by 667 screen gives (0, 451, 375, 216).
QRectF shownFrame()
{
    const QRectF screen = UIScreen::bounds();
    return QRectF(0, screen.height() - UIKeyboard::kHeight, screen.width(), UIKeyboard::kHeight);
}

// Same size with its top on the screen's bottom edge, just out of sight. The slide starts here
// when showing and ends here when hiding.
QRectF hiddenFrame()
{
    const QRectF screen = UIScreen::bounds();
    return QRectF(0, screen.height(), screen.width(), UIKeyboard::kHeight);
}

// Drawn over the keyboard's frame while the keyboard is up. The window has no keyboard of its
// own, and a screen lifted or shortened for one must never show there what lies beneath it
// (the screen under a presented one, the drawer). Like a keyboard it takes the touches in its
// frame, so that nothing hidden beneath it is tapped.
class KeyboardStandIn : public UIView {
public:
    KeyboardStandIn() { setBackgroundColor(QColor(209, 212, 217)); }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        Q_UNUSED(rect);
        // Three rows of letter keys and a space bar.
        static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const QSizeF size = bounds().size();
        const double gap = 6;
        // Ten keys across with eleven gaps (edges included) set the key width; four rows with five
        // gaps set the height. For example, 375 by 216 gives keys of 30.9 by 46.5.
        const QSizeF key((size.width() - 11 * gap) / 10, (size.height() - 5 * gap) / 4);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setFont(UIFont::systemFontOfSize(18));
        for (int row = 0; row < 3; ++row) {
            const int count = int(qstrlen(rows[row]));
            // A full row of ten starts one gap in from the left; the shorter rows come out
            // centred.
            const double left = (size.width() - count * key.width() - (count - 1) * gap) / 2;
            for (int i = 0; i < count; ++i)
                drawKey(painter, QRectF(QPointF(left + i * (key.width() + gap), gap + row * (key.height() + gap)), key),
                        QString(QChar::fromLatin1(rows[row][i])));
        }
        // The space bar spans the middle half of the width, in the fourth row, with no label.
        drawKey(painter, QRectF(size.width() / 4, gap + 3 * (key.height() + gap), size.width() / 2, key.height()), QString());
    }

private:
    static void drawKey(QPainter& painter, const QRectF& cap, const QString& label)
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(137, 139, 143));
        // A darker copy one point lower shows beneath the white cap as its lower edge.
        painter.drawRoundedRect(cap.translated(0, 1), 5, 5);
        painter.setBrush(QColor(255, 255, 255));
        painter.drawRoundedRect(cap, 5, 5);
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(cap, Qt::AlignCenter, label);
    }
};

// Reused across shows. The QPointer becomes null if the view is destroyed elsewhere, and the next
// show then makes a new one.
QPointer<UIView> g_standIn;

void showStandIn()
{
    // Over everything in the outermost window of the text input being edited (or of the key
    // window); the window keeps it in front of what is added later.
    auto* responder = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
    // Falls back to the key window when the first responder is not a view or its outermost view is
    // not a window.
    UIView* root = responder ? responder->rootView() : nullptr;
    if (!qobject_cast<UIWindow*>(root))
        root = UIWindow::keyWindow() ? UIWindow::keyWindow()->rootView() : nullptr;
    if (!root)
        return;
    if (!g_standIn)
        g_standIn = new KeyboardStandIn();
    QPointer<UIView> keyboard = g_standIn;
    // On a first show or a move to another window, the view is placed off screen without
    // animation, so it slides up from the bottom instead of from its old place.
    if (keyboard->superview() != root) {
        UIView::performWithoutAnimation([&] { keyboard->setFrame(hiddenFrame()); });
        root->addSubview(keyboard);
    }
    // Turned back on because hideStandIn switches touches off while the view slides away.
    keyboard->setUserInteractionEnabled(true);
    // The block captures a QPointer, so a view destroyed before the animation runs is skipped.
    UIView::animateWithDuration(UIKeyboard::kAnimationDuration, [keyboard] {
        if (keyboard)
            keyboard->setFrame(shownFrame());
    });
}

// The screens lifted or shortened for the keyboard take up to this long to come down again;
// the stand-in leaves no faster, starting slowly, so that it never uncovers what they have not
// covered yet.
constexpr double kStandInLeaveSeconds = 0.3;

void hideStandIn()
{
    QPointer<UIView> keyboard = g_standIn;
    if (!keyboard)
        return;
    // Touches pass through at once, even while the view is still sliding out.
    keyboard->setUserInteractionEnabled(false);
    UIView::animateWithDuration(
        kStandInLeaveSeconds, 0, UIViewAnimationOptionCurveEaseIn,
        [keyboard] {
            if (keyboard)
                keyboard->setFrame(hiddenFrame());
        },
        [keyboard](bool) {
            // Removed only if no show came during the slide; otherwise a quick reshow would lose
            // its view.
            if (keyboard && !g_visible)
                keyboard->removeFromSuperview();
        });
}

void post(const QString& name, const QRectF& begin, const QRectF& end)
{
    QVariantMap info;
    info.insert(UIKeyboardFrameBeginUserInfoKey, begin);
    info.insert(UIKeyboardFrameEndUserInfoKey, end);
    info.insert(UIKeyboardAnimationDurationUserInfoKey, UIKeyboard::kAnimationDuration);
    // Posted with no sender object. Every notification carries both frames and the fixed duration.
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

UIView* UIKeyboard::standInView()
{
    return g_standIn.data();
}

void UIKeyboard::show()
{
    // Cancels any hide queued by textInputEnded, even when the keyboard is already up.
    g_hidePending = false;
    if (g_visible)
        return;
    // Set before posting, so observers that read isVisible or frame already see the shown state.
    g_visible = true;
    showStandIn();
    // All four are posted synchronously in this order: will-change, will-show, did-show,
    // did-change.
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
    hideStandIn();
    // Begin and end are swapped from show: the frames run from shown to hidden.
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
    // Only one hide is queued at a time.
    g_hidePending = true;
    DispatchQueue::main()->async([] {
        // A show or hide since the block was queued cleared the flag, and the queued hide is
        // dropped.
        if (!g_hidePending)
            return;
        // Another text field took first responder within the same turn, so the keyboard stays up.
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
    // Connects at most once. A call made before a QGuiApplication exists does not set the flag, so
    // a later call can still connect.
    if (following || !QGuiApplication::instance())
        return;
    following = true;
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, [] {
        // The input method showing always shows the keyboard. Its hiding hides the keyboard only
        // when no text field holds first responder.
        if (QGuiApplication::inputMethod()->isVisible())
            show();
        else if (!dynamic_cast<UITextField*>(UIResponder::currentFirstResponder()))
            hide();
    });
}

} // namespace platform
