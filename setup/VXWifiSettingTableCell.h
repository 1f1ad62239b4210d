#pragma once
// The password panel inside one open row of the Wi-Fi network accordion: a title, the password
// field (hidden for an open network) and OK and Cancel. OK hands the row's network and the
// typed password (an empty one for an open network) to the delegate, then stays disabled until
// the password is edited again.
//
// Made by the Wi-Fi provisioning screen for each row (the row owns it); main thread. The
// delegate, not owned, is also the text delegate of the password field.

#include "core/VXDBaseViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

#include <QPointer>

#include <memory>

class VXSSIDNode;

// Every operation is optional.
class VXWifiSettingCellDelegate {
public:
    virtual ~VXWifiSettingCellDelegate() = default;
    virtual void TouchdownBlankView();
    virtual void OKBtnDidClickedSSID(const std::shared_ptr<VXSSIDNode>& ssid, const QString& password);
    virtual void CancelBtnDidClickedWithIndex(int64_t index);
};

class VXWifiSettingTableCell : public VXDBaseViewController {
    Q_OBJECT

public:
    // Height of the panel of a secured network and of an open one.
    static constexpr double kSecuredHeight = 136;
    static constexpr double kOpenHeight = 100;
    static constexpr double kAutoEnableDelay = 0.5;

    VXWifiSettingTableCell();
    ~VXWifiSettingTableCell() override;

    void loadView() override;
    void viewDidLoad() override;

    std::shared_ptr<VXSSIDNode> ssid() const { return m_ssid; }
    // The network; an open one gets the open layout at once.
    void setSsid(const std::shared_ptr<VXSSIDNode>& ssid);
    // The delegate; when it is also a text-field delegate it becomes the password field's.
    void setDelegate(const std::weak_ptr<VXWifiSettingCellDelegate>& delegate);
    std::shared_ptr<VXWifiSettingCellDelegate> delegate() const { return mDelegate.lock(); }

    // ---- actions ------------------------------------------------------------------------------
    void OnPasswordFieldEditChage(platform::UIControl* sender);
    void OnOKBtnClicked(platform::UIControl* sender);
    void OnCancelBtnClicked(platform::UIControl* sender);
    void OnTouchdownBlankView(platform::UIControl* sender);
    // The idle look of OK after a tap; OK stays disabled.
    void autoEnableOKButton();

    platform::UILabel* TitleLabel() const { return m_titleLabel.data(); }
    platform::UITextField* PasswordInputUITextField() const { return m_passwordField.data(); }
    platform::UIButton* OKButton() const { return m_okButton.data(); }
    platform::UIButton* CancelButton() const { return m_cancelButton.data(); }
    // The password field's height in the layout (0 for an open network).
    double PwTextFieldHeight() const { return m_passwordFieldHeight; }

private:
    void LocalizedLabelText();
    void NoSecurityLayout();
    void layoutPanel();
    void setOKButtonIdleLook();

    std::shared_ptr<VXSSIDNode> m_ssid;
    std::weak_ptr<VXWifiSettingCellDelegate> mDelegate;
    QPointer<platform::UILabel> m_titleLabel;
    QPointer<platform::UITextField> m_passwordField;
    QPointer<platform::UIButton> m_okButton;
    QPointer<platform::UIButton> m_cancelButton;
    double m_passwordFieldHeight = 36;
    platform::RunLoopTimerPtr m_autoEnable;
};
