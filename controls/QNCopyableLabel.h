#pragma once
// QNCopyableLabel: a label that offers the edit menu's Copy on a long press, copying its
// PasteboardString when set, else its text. The serial numbers of the device settings
// screens. Main thread; owned by its superview.

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIMenuController.h"

#include <memory>

class QNCopyableLabel : public platform::UILabel, public platform::UIResponderStandardEditActions {
    Q_OBJECT

public:
    explicit QNCopyableLabel(const QRectF& frame = QRectF());

    // What a layout file calls after loading the label; it keeps its one recogniser.
    void awakeFromNib();
    bool canBecomeFirstResponder() const override { return true; }
    // Copy only.
    bool canPerformAction(platform::UIMenuAction action, QObject* sender) override;
    void copy(QObject* sender) override;
    // Makes the label take touches and attaches the long press (once).
    void attachTapHandler();
    // On every state change of the press: become first responder and show the edit menu over
    // the label.
    void handleTap(platform::UIGestureRecognizer* recognizer);

    // The text to copy instead of the label's own; null after creation.
    QString PasteboardString() const { return m_pasteboardString; }
    void setPasteboardString(const QString& text) { m_pasteboardString = text; }

    platform::UILongPressGestureRecognizer* longPressRecognizer() const { return m_longPress.get(); }

private:
    QString m_pasteboardString;
    std::shared_ptr<platform::UILongPressGestureRecognizer> m_longPress;
};
