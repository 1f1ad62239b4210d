/*
 * A single-line text field built around a frameless QLineEdit child. Text typed into the editor
 * goes through editorTextEdited, which works out the changed range, asks the delegate, and then
 * either puts the editor back or commits the text to m_lastText and sends EditingChanged and a
 * notification. m_programmaticChange marks the editor changes the field makes itself, so they are
 * not taken as edits. Focus and first-responder state are tied together: becoming first responder
 * focuses the editor, the editor gaining focus asks to become first responder, and resigning
 * clears the focus. The clear button and the left and right views are shown according to their
 * modes and the text, and layout fits the editor between them.
 */
#include "platform/ui/UITextField.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"

#include "platform/foundation/NotificationCenter.h"

#include <QFocusEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <cmath>

namespace platform {

const QString UITextFieldTextDidChangeNotification = QStringLiteral("UITextFieldTextDidChangeNotification");

// With these defaults, a delegate that overrides only some callbacks still allows every begin,
// end, change, clear and return it does not override.
bool UITextFieldDelegate::textFieldShouldBeginEditing(UITextField*) { return true; }
void UITextFieldDelegate::textFieldDidBeginEditing(UITextField*) {}
bool UITextFieldDelegate::textFieldShouldEndEditing(UITextField*) { return true; }
void UITextFieldDelegate::textFieldDidEndEditing(UITextField*) {}
bool UITextFieldDelegate::textFieldShouldChangeCharactersInRangeReplacementString(UITextField*, NSRange, const QString&)
{
    return true;
}
bool UITextFieldDelegate::textFieldShouldClear(UITextField*) { return true; }
bool UITextFieldDelegate::textFieldShouldReturn(UITextField*) { return true; }

// The Qt editor inside: reports focus and keeps the look of the field.
class UITextField::Editor : public QLineEdit {
public:
    // The editor is a child widget of the field, so Qt deletes it along with the field.
    explicit Editor(UITextField* field) : QLineEdit(field), m_field(field)
    {
        setFrame(false);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
        setContextMenuPolicy(Qt::DefaultContextMenu);
        // Not focused by a press: the field begins editing when the tap ends (touchesEnded),
        // as on a phone. A press that brought up the keyboard would lift the screen under the
        // finger before the release.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // QLineEdit handles the focus first, and then the field is told. The field may refuse and take
    // the focus back (see editorFocusChanged). A destroyed field is skipped through the QPointer.
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        if (m_field)
            m_field->editorFocusChanged(true);
    }

private:
    QPointer<UITextField> m_field;
};

namespace {
// The image is drawn once, at 3x scale (a 57×57-pixel image for 19 points), and kept in a
// function-local static, so every field shares the same grey circle with a white cross.
UIImage clearButtonImage()
{
    static UIImage image = [] {
        const double scale = 3;
        QImage img(QSize(int(19 * scale), int(19 * scale)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(142, 142, 147));
        p.drawEllipse(QRectF(0, 0, 19, 19));
        p.setPen(QPen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.5, 6.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 6.5), QPointF(6.5, 12.5));
        p.end();
        return UIImage(img, scale);
    }();
    return image;
}
} // namespace

// The editor must exist before the setters below run, because they write into its palette. The two
// colour setters are called with the member defaults only to push those colours into the editor.
UITextField::UITextField(const QRectF& frame) : UIControl(frame), m_font(UIFont::systemFontOfSize(17))
{
    auto* editor = new Editor(this);
    editor->setFont(m_font);
    m_editor = editor;
    // Every change of the editor's text that this field did not make itself is an edit: typing,
    // pasting, undo, an input method.
    QObject::connect(editor, &QLineEdit::textChanged, this, [this](const QString& t) { editorTextEdited(t); });
    QObject::connect(editor, &QLineEdit::returnPressed, this, [this] { pressReturn(); });
    auto* clear = new UIButton();
    clear->setImage(clearButtonImage(), UIControlStateNormal);
    // A tap on the clear button goes through clearText, so the delegate's textFieldShouldClear
    // still decides.
    clear->addTarget([this](UIControl*) { clearText(); }, UIControlEventTouchUpInside);
    clear->setHidden(true);
    addSubview(clear);
    m_clearButton = clear;
    setTextColor(m_textColor);
    setPlaceholderColor(m_placeholderColor);
    UIKeyboard::followInputMethod();
}

// If the field is still editing, m_editing is cleared and first responder is given up through the
// UIResponder implementation before the object goes away.
UITextField::~UITextField()
{
    if (isFirstResponder()) {
        m_editing = false;
        UIResponder::resignFirstResponder();
    }
}

// For a delegate that is a QObject, the guard goes null once that object is destroyed, and null is
// returned instead of a dangling pointer. A plain delegate is returned as stored, so its owner
// must keep it alive while it is set.
UITextFieldDelegate* UITextField::delegate() const
{
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void UITextField::setDelegate(UITextFieldDelegate* delegate)
{
    m_delegate = delegate;
    // dynamic_cast yields the QObject part only for a delegate that also derives from QObject, and
    // null for any other delegate.
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

QString UITextField::text() const
{
    // The text as accepted: while the delegate is asked about an edit, still the old text.
    return m_lastText;
}

// The accepted text is stored first, and the editor is then updated with the flag set. The
// resulting textChanged is ignored, so setting the text never asks the delegate and sends no
// EditingChanged.
void UITextField::setText(const QString& text)
{
    m_lastText = text;
    m_programmaticChange = true;
    m_editor->setText(text);
    m_programmaticChange = false;
    updateAccessoryVisibility();
}

void UITextField::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    m_editor->setPlaceholderText(placeholder);
}

void UITextField::setPlaceholderColor(const QColor& color)
{
    m_placeholderColor = color;
    QPalette p = m_editor->palette();
    p.setColor(QPalette::PlaceholderText, color);
    m_editor->setPalette(p);
}

void UITextField::setFont(const QFont& font)
{
    m_font = font;
    m_editor->setFont(font);
    setNeedsLayout();
}

void UITextField::setTextColor(const QColor& color)
{
    m_textColor = color;
    QPalette p = m_editor->palette();
    p.setColor(QPalette::Text, color);
    // The selection is always a fixed translucent blue, and selected text keeps the field's text
    // colour.
    p.setColor(QPalette::Highlight, QColor(0, 122, 255, 90));
    p.setColor(QPalette::HighlightedText, color);
    m_editor->setPalette(p);
}

void UITextField::setTextAlignment(NSTextAlignment alignment)
{
    m_alignment = alignment;
    Qt::Alignment a = Qt::AlignLeft;
    // Any alignment other than Center and Right maps to left. The text is always centred
    // vertically.
    if (alignment == NSTextAlignment::Center)
        a = Qt::AlignHCenter;
    else if (alignment == NSTextAlignment::Right)
        a = Qt::AlignRight;
    m_editor->setAlignment(a | Qt::AlignVCenter);
}

void UITextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    m_editor->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void UITextField::setKeyboardType(UIKeyboardType type)
{
    m_keyboardType = type;
    QString pattern;
    Qt::InputMethodHints hints = Qt::ImhNone;
    // The number, decimal and phone pads also restrict the editor with a pattern, so NumberPad
    // rejects typing "a" after "12". Email and URL set only input-method hints, and every other
    // type clears both.
    switch (type) {
    case UIKeyboardType::NumberPad:
        pattern = QStringLiteral("[0-9]*");
        hints = Qt::ImhDigitsOnly;
        break;
    case UIKeyboardType::DecimalPad:
        pattern = QStringLiteral("[0-9.]*");
        hints = Qt::ImhFormattedNumbersOnly;
        break;
    case UIKeyboardType::PhonePad:
        pattern = QStringLiteral("[0-9+*#]*");
        hints = Qt::ImhDialableCharactersOnly;
        break;
    case UIKeyboardType::EmailAddress:
        hints = Qt::ImhEmailCharactersOnly;
        break;
    case UIKeyboardType::URL:
        hints = Qt::ImhUrlCharactersOnly;
        break;
    default:
        break;
    }
    m_editor->setInputMethodHints(hints);
    // Each new validator is parented to the editor, so it lives until the editor is destroyed.
    m_editor->setValidator(pattern.isEmpty() ? nullptr : new QRegularExpressionValidator(QRegularExpression(pattern), m_editor));
}

void UITextField::setBorderStyle(UITextBorderStyle style)
{
    m_borderStyle = style;
    setNeedsLayout();
    update();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode)
{
    m_clearMode = mode;
    updateAccessoryVisibility();
}

void UITextField::setLeftView(UIView* view)
{
    // A different previous view is removed from this field first. Passing null only removes the
    // old view, and passing the same view re-adds it.
    if (m_leftView && m_leftView != view)
        m_leftView->removeFromSuperview();
    m_leftView = view;
    if (view)
        addSubview(view);
    updateAccessoryVisibility();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode)
{
    m_leftMode = mode;
    updateAccessoryVisibility();
}

void UITextField::setRightView(UIView* view)
{
    if (m_rightView && m_rightView != view)
        m_rightView->removeFromSuperview();
    m_rightView = view;
    if (view)
        addSubview(view);
    updateAccessoryVisibility();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode)
{
    m_rightMode = mode;
    updateAccessoryVisibility();
}

bool UITextField::modeShows(UITextFieldViewMode mode) const
{
    switch (mode) {
    case UITextFieldViewMode::Never:
        return false;
    case UITextFieldViewMode::WhileEditing:
        return m_editing;
    case UITextFieldViewMode::UnlessEditing:
        return !m_editing;
    case UITextFieldViewMode::Always:
        return true;
    }
    // This is reached only for a value outside the four modes, which hides the view.
    return false;
}

void UITextField::updateAccessoryVisibility()
{
    // The clear button shows only when its mode allows it, the field has text and the field is
    // enabled. It is updated before the right view because the right view reads its hidden state.
    if (m_clearButton)
        m_clearButton->setHidden(!(modeShows(m_clearMode) && !text().isEmpty() && isEnabled()));
    if (m_leftView)
        m_leftView->setHidden(!modeShows(m_leftMode));
    if (m_rightView)
        m_rightView->setHidden(!modeShows(m_rightMode) || (m_clearButton && !m_clearButton->isHidden()));
    setNeedsLayout();
}

// ---- geometry ---------------------------------------------------------------------------------

QRectF UITextField::leftViewRectForBounds(const QRectF& bounds) const
{
    // The left view keeps its own size and sits at the left edge, centred vertically. Without a
    // left view the rect is null.
    if (!m_leftView)
        return QRectF();
    const QSizeF s = m_leftView->frame().size();
    return QRectF(bounds.left(), bounds.center().y() - s.height() / 2, s.width(), s.height());
}

QRectF UITextField::rightViewRectForBounds(const QRectF& bounds) const
{
    if (!m_rightView)
        return QRectF();
    const QSizeF s = m_rightView->frame().size();
    return QRectF(bounds.right() - s.width(), bounds.center().y() - s.height() / 2, s.width(), s.height());
}

QRectF UITextField::clearButtonRectForBounds(const QRectF& bounds) const
{
    // For bounds 200 wide, the button is 19 points square at x 175, which is 6 points from the
    // right edge.
    const double side = 19;
    return QRectF(bounds.right() - side - 6, bounds.center().y() - side / 2, side, side);
}

QRectF UITextField::textRectForBounds(const QRectF& bounds) const
{
    // The padding is 7 points for RoundedRect and 2 for Line or Bezel. The rect is then narrowed
    // by the visible left view, and on the right either by the clear button with a 4-point gap or
    // else by a visible right view. With bounds 0–200, RoundedRect and the clear button shown, the
    // right edge is min(193, 175 − 4) = 171.
    double padding = 0;
    if (m_borderStyle == UITextBorderStyle::RoundedRect)
        padding = 7;
    else if (m_borderStyle != UITextBorderStyle::None)
        padding = 2;
    QRectF r = bounds.adjusted(padding, 0, -padding, 0);
    if (m_leftView && !m_leftView->isHidden())
        r.setLeft(std::max(r.left(), leftViewRectForBounds(bounds).right()));
    if (m_clearButton && !m_clearButton->isHidden())
        r.setRight(std::min(r.right(), clearButtonRectForBounds(bounds).left() - 4));
    else if (m_rightView && !m_rightView->isHidden())
        r.setRight(std::min(r.right(), rightViewRectForBounds(bounds).left()));
    return r;
}

QRectF UITextField::editingRectForBounds(const QRectF& bounds) const
{
    return textRectForBounds(bounds);
}

void UITextField::layoutSubviews()
{
    UIControl::layoutSubviews();
    const QRectF b = bounds();
    const QRectF r = editingRectForBounds(b);
    // The editor is a QWidget, so the float rect is rounded to whole pixels and negative sizes are
    // clamped to zero.
    m_editor->setGeometry(QRect(int(std::lround(r.left())), int(std::lround(r.top())), std::max(0, int(std::lround(r.width()))),
                                std::max(0, int(std::lround(r.height())))));
    if (m_clearButton)
        m_clearButton->setFrame(clearButtonRectForBounds(b));
    if (m_leftView)
        m_leftView->setFrame(leftViewRectForBounds(b));
    if (m_rightView)
        m_rightView->setFrame(rightViewRectForBounds(b));
}

QSizeF UITextField::sizeThatFits(const QSizeF& size) const
{
    // A positive width passes through, and otherwise 97 is used. The height is the font's line
    // height rounded up plus 8, so 20.3 gives 29.
    return QSizeF(size.width() > 0 ? size.width() : 97, std::ceil(UIFont::lineHeight(m_font)) + 8);
}

void UITextField::drawBackground(QPainter& painter)
{
    UIControl::drawBackground(painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The rect is inset by half a point so thin strokes fall inside the widget. RoundedRect fills
    // with the background colour unless it is fully transparent, in which case it fills white.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_borderStyle) {
    case UITextBorderStyle::RoundedRect:
        painter.setPen(QPen(QColor(0, 0, 0, 50), 0.5));
        painter.setBrush(backgroundColor().alpha() > 0 ? backgroundColor() : QColor(255, 255, 255));
        painter.drawRoundedRect(r, 5, 5);
        break;
    case UITextBorderStyle::Line:
        painter.setPen(QPen(QColor(0, 0, 0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        break;
    case UITextBorderStyle::Bezel:
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        break;
    case UITextBorderStyle::None:
        break;
    }
    painter.restore();
}

void UITextField::stateDidChange()
{
    m_editor->setEnabled(isEnabled());
    // Disabling a field that is editing ends its editing.
    if (!isEnabled() && isFirstResponder())
        resignFirstResponder();
    updateAccessoryVisibility();
    update();
}

// ---- first responder --------------------------------------------------------------------------

bool UITextField::canBecomeFirstResponder() const
{
    return isEnabled();
}

bool UITextField::canResignFirstResponder() const
{
    auto* d = delegate();
    // With no delegate, resigning is always allowed.
    return !d || d->textFieldShouldEndEditing(const_cast<UITextField*>(this));
}

bool UITextField::becomeFirstResponder()
{
    // A field that is already editing reports success without asking the delegate again. Otherwise
    // it must be enabled and not vetoed by the delegate.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (auto* d = delegate(); d && !d->textFieldShouldBeginEditing(this))
        return false;
    return UIControl::becomeFirstResponder();
}

void UITextField::didBecomeFirstResponder()
{
    // The delegate or an action target may destroy the field, so later steps check self. m_editing
    // is set before the clear and the accessory update so that WhileEditing modes show.
    QPointer<UITextField> self(this);
    m_editing = true;
    // Clearing goes through setText, so it sends no EditingChanged.
    if (m_clearsOnBegin && !text().isEmpty())
        setText(QString());
    if (!m_editor->hasFocus())
        m_editor->setFocus(Qt::OtherFocusReason);
    updateAccessoryVisibility();
    UIKeyboard::textInputBegan();
    if (auto* d = delegate())
        d->textFieldDidBeginEditing(this);
    if (self)
        sendActionsForControlEvents(UIControlEventEditingDidBegin);
}

void UITextField::didResignFirstResponder()
{
    QPointer<UITextField> self(this);
    m_editing = false;
    if (m_editor && m_editor->hasFocus())
        m_editor->clearFocus();
    updateAccessoryVisibility();
    UIKeyboard::textInputEnded();
    if (auto* d = delegate())
        d->textFieldDidEndEditing(this);
    if (self)
        sendActionsForControlEvents(UIControlEventEditingDidEnd);
}

void UITextField::editorFocusChanged(bool focused)
{
    // When the editor gets focus by Tab or another route and the field cannot become first
    // responder (it is disabled or the delegate refuses), the focus is taken back so typing never
    // reaches the editor.
    if (focused && !isFirstResponder() && !becomeFirstResponder())
        m_editor->clearFocus();
}

void UITextField::touchesEnded(const UITouch& touch)
{
    // Whether the touch is inside is read before the base call, because the actions it sends may
    // destroy the field. Editing begins only on a release inside an enabled field.
    const bool inside = pointInside(touch.locationInView(this));
    QPointer<UITextField> self(this);
    UIControl::touchesEnded(touch);
    if (self && inside && isEnabled())
        becomeFirstResponder();
}

// ---- editing ----------------------------------------------------------------------------------

void UITextField::editorTextEdited(const QString& newText)
{
    // Changes the field makes itself, and changes that leave the text equal, are ignored.
    if (m_programmaticChange || newText == m_lastText)
        return;
    const QString old = m_lastText;
    // The edit as a range of the old text and its replacement.
    int prefix = 0;
    const int maxPrefix = int(std::min(old.size(), newText.size()));
    // For "abcd" to "abXd", prefix is 2 and suffix is 1, so range is {2,1} and replacement is "X".
    // The suffix limit keeps the two from overlapping: for "aa" to "aaa", prefix is 2 and the
    // limit is 0, so range is {2,0} and replacement is "a".
    while (prefix < maxPrefix && old[prefix] == newText[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < maxPrefix - prefix && old[old.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    const NSRange range{prefix, old.size() - prefix - suffix};
    const QString replacement = newText.mid(prefix, newText.size() - prefix - suffix);
    if (auto* d = delegate(); d && !d->textFieldShouldChangeCharactersInRangeReplacementString(this, range, replacement)) {
        // A refused edit leaves the text as it was, or as the delegate set it meanwhile.
        const bool replaced = m_lastText != old;
        m_programmaticChange = true;
        m_editor->setText(m_lastText);
        m_editor->setCursorPosition(replaced ? int(m_lastText.size()) : int(range.location + range.length));
        m_programmaticChange = false;
        return;
    }
    // The text is committed only after the delegate allows it, which is why text() still returns
    // the old text during the callback.
    m_lastText = newText;
    updateAccessoryVisibility();
    QPointer<UITextField> self(this);
    // An EditingChanged target may destroy the field, so the notification is posted only while the
    // field is alive.
    sendActionsForControlEvents(UIControlEventEditingChanged);
    if (self)
        NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, this);
}

void UITextField::insertText(const QString& text)
{
    // Insertion and backspace go through the editor, so they take the same textChanged path to the
    // delegate as typing does.
    m_editor->insert(text);
}

void UITextField::deleteBackward()
{
    m_editor->backspace();
}

void UITextField::pressReturn()
{
    auto* d = delegate();
    if (d && !d->textFieldShouldReturn(this))
        return;
    QPointer<UITextField> self(this);
    // Listeners are checked before sending, and the field resigns only when someone handles
    // EditingDidEndOnExit and the field still exists.
    const bool listened = hasActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    if (self && listened)
        resignFirstResponder();
}

void UITextField::clearText()
{
    // The delegate is asked before the empty check, so it is consulted even when the field is
    // already empty. The clear itself skips
    // textFieldShouldChangeCharactersInRangeReplacementString, but it still sends EditingChanged
    // and the notification.
    if (auto* d = delegate(); d && !d->textFieldShouldClear(this))
        return;
    if (text().isEmpty())
        return;
    m_lastText.clear();
    m_programmaticChange = true;
    m_editor->clear();
    m_programmaticChange = false;
    updateAccessoryVisibility();
    QPointer<UITextField> self(this);
    sendActionsForControlEvents(UIControlEventEditingChanged);
    if (self)
        NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, this);
}

} // namespace platform
