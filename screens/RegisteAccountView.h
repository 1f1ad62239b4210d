#pragma once
// The registration form: account, password, confirmation, phone number and e-mail, in a
// scrolling pane that moves up with the keyboard. The form sends nothing anywhere (the local
// account model talks to no server); its back button asks the login screen to close it.
// Main thread.

#include "core/PDUITextFieldViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"

#include <QPointer>

#include <memory>

class RegisteAccountViewDelegate {
public:
    virtual ~RegisteAccountViewDelegate() = default;
    virtual void RegisteAccountViewCancel() = 0;
};

class RegisteAccountView : public PDUITextFieldViewController,
                           public platform::UIScrollViewDelegate,
                           public platform::UITextFieldDelegate {
    Q_OBJECT

public:
    RegisteAccountView();
    ~RegisteAccountView() override;

    std::shared_ptr<RegisteAccountViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<RegisteAccountViewDelegate>& delegate) { m_delegate = delegate; }

    void loadView() override;
    void viewDidLoad() override;

    void OnBackButtonClicked(platform::UIControl* sender);

    platform::UIScrollView* ContentScrollView() const { return m_scrollView.data(); }
    platform::UIView* ContentView() const { return m_contentView.data(); }
    platform::UITextField* AccountTextfield() const { return m_account.data(); }
    platform::UITextField* PasswordTextfield() const { return m_password.data(); }
    platform::UITextField* ConfirmPasswordTextfield() const { return m_confirm.data(); }
    platform::UITextField* PhoneNumberTextfield() const { return m_phone.data(); }
    platform::UITextField* EmailTextfield() const { return m_email.data(); }
    platform::UIButton* backButton() const { return m_backButton.data(); }

private:
    void setupLayout();

    std::weak_ptr<RegisteAccountViewDelegate> m_delegate;
    QPointer<platform::UIScrollView> m_scrollView;
    QPointer<platform::UIView> m_contentView;
    QPointer<platform::UITextField> m_account;
    QPointer<platform::UITextField> m_password;
    QPointer<platform::UITextField> m_confirm;
    QPointer<platform::UITextField> m_phone;
    QPointer<platform::UITextField> m_email;
    QPointer<platform::UIButton> m_backButton;
};
