#pragma once
// A one-line text field. Editing happens in a Qt line editor inside it (so desktop keyboards
// and input methods work); the field adds the platform's behaviour around it: the delegate
// may refuse to begin or end editing, refuse each change of the text (it is asked with the
// range and the replacement, whatever the source: typing, pasting, deleting, an input
// method; a delegate that refuses may set the text itself, which then stays), and decides what
// return and the clear button do. A tap makes the field first responder when it ends inside
// the field (a press alone, or one dragged off, does not). Becoming first responder brings
// the keyboard up (UIKeyboard notifications); resigning it lets it go.
//
// Editing events: editing-did-begin, editing-changed (user changes only), editing-did-end and
// editing-did-end-on-exit (return). "UITextFieldTextDidChangeNotification" is posted with the
// field as object after each user change.

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"

#include <QLineEdit>
#include <QPointer>

namespace platform {

class UITextField;

enum class UITextBorderStyle { None, Line, Bezel, RoundedRect };
enum class UITextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class UIKeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress, DecimalPad };
enum class UIReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall, Continue };

extern const QString UITextFieldTextDidChangeNotification;

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField* textField);
    virtual void textFieldDidBeginEditing(UITextField* textField);
    virtual bool textFieldShouldEndEditing(UITextField* textField);
    virtual void textFieldDidEndEditing(UITextField* textField);
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                         const QString& string);
    virtual bool textFieldShouldClear(UITextField* textField);
    virtual bool textFieldShouldReturn(UITextField* textField);
};

class UITextField : public UIControl {
    Q_OBJECT

public:
    explicit UITextField(const QRectF& frame = QRectF());
    ~UITextField() override;

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& placeholder);
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor& color);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    UIKeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(UIKeyboardType type);
    UIReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { m_returnKeyType = type; }
    UITextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(UITextBorderStyle style);
    UITextFieldViewMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(UITextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return m_clearsOnBegin; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBegin = clears; }
    UIView* leftView() const { return m_leftView.data(); }
    void setLeftView(UIView* view);
    UITextFieldViewMode leftViewMode() const { return m_leftMode; }
    void setLeftViewMode(UITextFieldViewMode mode);
    UIView* rightView() const { return m_rightView.data(); }
    void setRightView(UIView* view);
    UITextFieldViewMode rightViewMode() const { return m_rightMode; }
    void setRightViewMode(UITextFieldViewMode mode);

    UITextFieldDelegate* delegate() const;
    void setDelegate(UITextFieldDelegate* delegate);

    bool isEditing() const { return m_editing; }

    // Typing from code, through the delegate like the keyboard.
    void insertText(const QString& text);
    void deleteBackward();
    // What the return key does.
    void pressReturn();
    // What the clear button does.
    void clearText();

    virtual QRectF textRectForBounds(const QRectF& bounds) const;
    virtual QRectF editingRectForBounds(const QRectF& bounds) const;
    virtual QRectF clearButtonRectForBounds(const QRectF& bounds) const;
    virtual QRectF leftViewRectForBounds(const QRectF& bounds) const;
    virtual QRectF rightViewRectForBounds(const QRectF& bounds) const;

    // The line editor inside (tests type into it with QTest).
    QLineEdit* editor() const { return m_editor.data(); }
    UIButton* clearButton() const { return m_clearButton.data(); }

    bool canBecomeFirstResponder() const override;
    bool canResignFirstResponder() const override;
    bool becomeFirstResponder() override;
    void layoutSubviews() override;
    QSizeF sizeThatFits(const QSizeF& size) const override;
    void touchesEnded(const UITouch& touch) override;

protected:
    void drawBackground(QPainter& painter) override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void stateDidChange() override;

private:
    void editorTextEdited(const QString& text);
    void editorFocusChanged(bool focused);
    void updateAccessoryVisibility();
    bool modeShows(UITextFieldViewMode mode) const;

    class Editor;
    QPointer<QLineEdit> m_editor;
    QPointer<UIButton> m_clearButton;
    QPointer<UIView> m_leftView;
    QPointer<UIView> m_rightView;
    QString m_lastText;
    QString m_placeholder;
    QColor m_placeholderColor = QColor(199, 199, 205);
    QFont m_font;
    QColor m_textColor = QColor(0, 0, 0);
    NSTextAlignment m_alignment = NSTextAlignment::Natural;
    bool m_secure = false;
    UIKeyboardType m_keyboardType = UIKeyboardType::Default;
    UIReturnKeyType m_returnKeyType = UIReturnKeyType::Default;
    UITextBorderStyle m_borderStyle = UITextBorderStyle::None;
    UITextFieldViewMode m_clearMode = UITextFieldViewMode::Never;
    UITextFieldViewMode m_leftMode = UITextFieldViewMode::Never;
    UITextFieldViewMode m_rightMode = UITextFieldViewMode::Never;
    bool m_clearsOnBegin = false;
    bool m_editing = false;
    bool m_programmaticChange = false;
    UITextFieldDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
};

} // namespace platform
