#pragma once
// The lost-password screen: one field for the account (user name, phone number or e-mail).
// The return key hands the text to the local account model, which asks no server and shows
// no result. Presented over the login screen, which closes it when its back button asks.
// Main thread.

#include "core/VXDBaseViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"

#include <QPointer>

#include <memory>

class LostPasswordViewDelegate {
public:
    virtual ~LostPasswordViewDelegate() = default;
    virtual void LostPasswordViewCancel() = 0;
};

class LostPasswordView : public VXDBaseViewController, public platform::UITextFieldDelegate {
    Q_OBJECT

public:
    static constexpr int64_t kAccountFieldTag = 0;

    LostPasswordView();
    ~LostPasswordView() override;

    std::shared_ptr<LostPasswordViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<LostPasswordViewDelegate>& delegate) { m_delegate = delegate; }

    void loadView() override;
    void viewDidLoad() override;

    void OnBackButtonClicked(platform::UIControl* sender);
    void touchBackgroundDownEvent(platform::UIControl* sender);
    bool textFieldShouldReturn(platform::UITextField* textField) override;

    platform::UITextField* LostAccountLabel() const { return m_accountField.data(); }
    platform::UIButton* backButton() const { return m_backButton.data(); }

private:
    void setupLayout();

    std::weak_ptr<LostPasswordViewDelegate> m_delegate;
    QPointer<platform::UITextField> m_accountField;
    QPointer<platform::UIButton> m_backButton;
};
