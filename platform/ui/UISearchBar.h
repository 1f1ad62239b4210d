/*
 * Declares a search bar view and its delegate protocol. The bar owns its text field, Cancel button
 * and background view, and privately serves as the field's delegate, forwarding each callback to a
 * UISearchBarDelegate. Text, placeholder and first-responder calls pass straight through to the
 * field.
 */
#pragma once
// A search bar: a rounded search field with a magnifier on a tinted bar, and an optional
// Cancel button. Its delegate hears about editing, every text change and the buttons.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITextField.h"

namespace platform {

class UISearchBar;

class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    // Each method has a default in the .cpp: the "should" methods return true, and the rest do
    // nothing.
    virtual bool searchBarShouldBeginEditing(UISearchBar* searchBar);
    virtual void searchBarTextDidBeginEditing(UISearchBar* searchBar);
    virtual bool searchBarShouldEndEditing(UISearchBar* searchBar);
    virtual void searchBarTextDidEndEditing(UISearchBar* searchBar);
    virtual void searchBarTextDidChange(UISearchBar* searchBar, const QString& searchText);
    virtual bool searchBarShouldChangeTextInRangeReplacementText(UISearchBar* searchBar, NSRange range, const QString& text);
    virtual void searchBarSearchButtonClicked(UISearchBar* searchBar);
    virtual void searchBarCancelButtonClicked(UISearchBar* searchBar);
};

// The inheritance is private, so only the bar itself can install itself as its field's text field
// delegate. Outside code sees it only as a view.
class UISearchBar : public UIView, private UITextFieldDelegate {
    Q_OBJECT

public:
    explicit UISearchBar(const QRectF& frame = QRectF());
    ~UISearchBar() override;

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows, bool animated = false);
    QColor barTintColor() const { return m_barTint; }
    void setBarTintColor(const QColor& color);
    UIImage backgroundImage() const;
    void setBackgroundImage(const UIImage& image);

    UISearchBarDelegate* delegate() const;
    void setDelegate(UISearchBarDelegate* delegate);

    // The accessors read QPointers, so they return null once the child view has been destroyed.
    UITextField* searchTextField() const { return m_field.data(); }
    UIButton* cancelButton() const { return m_cancel.data(); }
    // The view drawing the bar's background (image or tint).
    UIImageView* backgroundView() const { return m_background.data(); }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;

private:
    bool textFieldShouldBeginEditing(UITextField* textField) override;
    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textFieldShouldEndEditing(UITextField* textField) override;
    void textFieldDidEndEditing(UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const QString& string) override;
    bool textFieldShouldReturn(UITextField* textField) override;

    QPointer<UIImageView> m_background;
    QPointer<UITextField> m_field;
    QPointer<UIButton> m_cancel;
    // Read by layoutSubviews to decide whether the field leaves room for the Cancel button.
    bool m_showsCancel = false;
    // This tint paints the background view whenever no background image is set.
    QColor m_barTint = QColor(201, 201, 206);
    // The raw pointer is returned only while m_delegateGuard is alive, or when the delegate is not
    // a QObject, as recorded in m_delegateIsObject.
    UISearchBarDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
};

} // namespace platform
