/*
 * On a long press, the label becomes first responder and shows the shared edit menu over its
 * frame. Copy is the only action allowed; it copies PasteboardString, or the text while that is
 * null.
 */
#include "controls/QNCopyableLabel.h"

#include "platform/ui/UIPasteboard.h"

using namespace platform;

QNCopyableLabel::QNCopyableLabel(const QRectF& frame) : UILabel(frame)
{
    m_pasteboardString = QString();
    attachTapHandler();
}

void QNCopyableLabel::awakeFromNib()
{
    attachTapHandler();
}

bool QNCopyableLabel::canPerformAction(UIMenuAction action, QObject*)
{
    return action == UIMenuAction::Copy;
}

void QNCopyableLabel::copy(QObject*)
{
    UIPasteboard::generalPasteboard().setString(m_pasteboardString.isNull() ? text() : m_pasteboardString);
}

void QNCopyableLabel::attachTapHandler()
{
    setUserInteractionEnabled(true);
    // This guard means the constructor and awakeFromNib together attach only one recogniser.
    if (m_longPress)
        return;
    m_longPress = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer* r) { handleTap(r); }, this);
    addGestureRecognizer(m_longPress);
}

void QNCopyableLabel::handleTap(UIGestureRecognizer*)
{
    becomeFirstResponder();
    UIMenuController& menu = UIMenuController::sharedMenuController();
    menu.setTargetRect(frame(), superview());
    menu.setMenuVisible(true, true);
}
