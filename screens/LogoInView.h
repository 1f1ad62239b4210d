#pragma once
// The login screen over the local account model (PDAccount): an account field (at most 24
// UTF-16 units) and a password field (shown as dots). The return key in the password field,
// or the login button (enabled while both fields hold text), records the account in the model
// as logged in; nothing is checked and no server is asked, so this grants no access to
// anything. From here the registration form and the lost-password screen open, each closed
// again through this screen.
//
// The opener (the drawer list) makes it, hands it the shared account and itself as delegate,
// and presents it; the back button asks the delegate to dismiss it:
//     auto login = std::make_shared<LogoInView>();
//     login->setViewAccount(PDAccount::getPDAccountObj());
//     login->setDelegate(self);               // a LogoInViewDelegate, held weakly
//     presentViewController(login, true);
// Main thread.

#include "screens/LostPasswordView.h"
#include "screens/PDAccount.h"
#include "screens/RegisteAccountView.h"

#include "core/VXDBaseViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITextField.h"

#include <QPointer>
#include <QRectF>

#include <memory>

class LogoInViewDelegate {
public:
    virtual ~LogoInViewDelegate() = default;
    virtual void LogoInViewCancel() = 0;
};

class LogoInView : public VXDBaseViewController,
                   public platform::UITextFieldDelegate,
                   public LostPasswordViewDelegate,
                   public RegisteAccountViewDelegate {
    Q_OBJECT

public:
    static constexpr int64_t kAccountFieldTag = 0;
    static constexpr int64_t kPasswordFieldTag = 1;
    // The account field's limit, in UTF-16 units.
    static constexpr int kAccountMaxLength = 24;
    static constexpr double kKeyboardLift = 80;
    static constexpr double kKeyboardLiftDuration = 0.3;

    LogoInView();
    ~LogoInView() override;

    std::shared_ptr<LogoInViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<LogoInViewDelegate>& delegate) { m_delegate = delegate; }
    PDAccount* viewAccount() const { return m_viewAccount; }
    void setViewAccount(PDAccount* account) { m_viewAccount = account; }

    // ---- life cycle ----------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- actions -------------------------------------------------------------------------
    void OnBackButtonClicked(platform::UIControl* sender);
    void LogoInButtonClicked(platform::UIControl* sender);
    void LostPasswordButtonClicked(platform::UIControl* sender);
    void SignInButtonClicked(platform::UIControl* sender);
    void touchBackgroundDownEvent(platform::UIControl* sender);
    void OnNameFieldEditChage(platform::UIControl* sender);
    void OnPasswordFieldEditChage(platform::UIControl* sender);

    // ---- keyboard ------------------------------------------------------------------------
    void registKeyboardNotification();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    // ---- fields --------------------------------------------------------------------------
    bool textFieldShouldReturn(platform::UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(platform::UITextField* textField, platform::NSRange range,
                                                                 const QString& string) override;

    // ---- the screens opened from here ----------------------------------------------------
    void LostPasswordViewCancel() override;
    void RegisteAccountViewCancel() override;

    platform::UIView* ContentView1() const { return m_contentView1.data(); }
    platform::UIView* ContentView2() const { return m_contentView2.data(); }
    platform::UIImageView* HeaderImageView() const { return m_headerImageView.data(); }
    platform::UITextField* AccountNameTextField() const { return m_accountField.data(); }
    platform::UITextField* PasswordTextField() const { return m_passwordField.data(); }
    platform::UIButton* LogoInButton() const { return m_logoInButton.data(); }
    platform::UIButton* LostPasswordButton() const { return m_lostPasswordButton.data(); }
    platform::UIButton* SignInAccountButton() const { return m_signInButton.data(); }
    platform::UIButton* backButton() const { return m_backButton.data(); }

private:
    void setupLayout();
    void updateLogoInButton();
    void logIn();
    void present(const std::shared_ptr<platform::UIViewController>& screen);

    std::weak_ptr<LogoInViewDelegate> m_delegate;
    PDAccount* m_viewAccount = nullptr;
    QRectF m_savedFrame;
    bool m_lifted = false;
    QList<platform::NotificationCenter::ObserverToken> m_keyboardObservers;

    QPointer<platform::UIView> m_contentView1;
    QPointer<platform::UIView> m_contentView2;
    QPointer<platform::UIImageView> m_headerImageView;
    QPointer<platform::UITextField> m_accountField;
    QPointer<platform::UITextField> m_passwordField;
    QPointer<platform::UIButton> m_logoInButton;
    QPointer<platform::UIButton> m_lostPasswordButton;
    QPointer<platform::UIButton> m_signInButton;
    QPointer<platform::UIButton> m_backButton;
};
