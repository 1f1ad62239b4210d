/*
 * Implements the password panel shown in one open Wi-Fi row, plus empty default bodies for the
 * delegate's operations. loadView creates the controls without frames, and layoutPanel positions
 * them from the panel width and m_passwordFieldHeight. viewDidLoad styles the controls and wires
 * the actions, and setSsid switches an open network to a shorter layout that has no field and no
 * Cancel. OK, Cancel and taps on the blank background are forwarded to the weak delegate. After
 * OK, the button stays disabled, and a one-shot timer restores its idle look.
 */
#include "setup/VXWifiSettingTableCell.h"

#include "core/VextoraSystem.h"
#include "DeviceModule/VXSSIDNode.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

// Empty bodies let a delegate override only the operations it cares about.
void VXWifiSettingCellDelegate::TouchdownBlankView() {}
void VXWifiSettingCellDelegate::OKBtnDidClickedSSID(const std::shared_ptr<VXSSIDNode>&, const QString&) {}
void VXWifiSettingCellDelegate::CancelBtnDidClickedWithIndex(int64_t) {}

namespace {
// These constants add up to the two panel heights. Secured: 38 + 36 (field) + 12 + 36 (buttons) =
// 122, leaving 14 below within 136. Open: 38 + 0 + 12 + 36 = 86, leaving 14 within 100.
constexpr double kSide = 15;
constexpr double kTitleTop = 8;
constexpr double kTitleHeight = 24;
constexpr double kFieldTop = 38;
constexpr double kButtonGap = 12;
constexpr double kButtonHeight = 36;
} // namespace

VXWifiSettingTableCell::VXWifiSettingTableCell() = default;

VXWifiSettingTableCell::~VXWifiSettingTableCell()
{
    // A pending auto-enable timer is stopped; its block holds only a weak pointer to the panel.
    if (m_autoEnable)
        m_autoEnable->invalidate();
}

// The panel is a UIControl, so that touches on its background can be caught as a control event in
// viewDidLoad.
void VXWifiSettingTableCell::loadView()
{
    // The panel's background takes touches (a tap on it ends the editing).
    auto* panel = new UIControl(QRectF(0, 0, 320, kSecuredHeight));
    panel->setBackgroundColor(UIColor::colorWithWhite(0.96, 1.0));
    setView(panel);

    auto* title = new UILabel();
    title->setFont(UIFont::systemFontOfSize(14));
    title->setTextColor(UIColor::colorWithWhite(50.0 / 255.0, 1.0));
    panel->addSubview(title);
    m_titleLabel = title;

    auto* field = new UITextField();
    field->setFont(UIFont::systemFontOfSize(15));
    field->setSecureTextEntry(true);
    field->setBackgroundColor(UIColor::whiteColor());
    field->setReturnKeyType(UIReturnKeyType::Join);
    panel->addSubview(field);
    m_passwordField = field;

    // Cancel is created before OK, so OK lies above it in the subview order.
    auto makeButton = [panel] {
        auto* button = new UIButton();
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->setCornerRadius(4);
        panel->addSubview(button);
        return button;
    };
    m_cancelButton = makeButton();
    m_okButton = makeButton();
    // layoutPanel needs the view set and all four controls created, so it runs last.
    layoutPanel();
}

void VXWifiSettingTableCell::layoutPanel()
{
    UIView* panel = view();
    const double w = panel->frameWidth();
    m_titleLabel->setFrame(QRectF(kSide, kTitleTop, w - 2 * kSide, kTitleHeight));
    m_titleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_passwordField->setFrame(QRectF(kSide, kFieldTop, w - 2 * kSide, m_passwordFieldHeight));
    m_passwordField->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    const double buttonsTop = kFieldTop + m_passwordFieldHeight + kButtonGap;
    // Two equal buttons with 15-point gaps. At width 320 each is (320 - 45) / 2 = 137.5 wide;
    // Cancel starts at x 15 and OK at x 167.5.
    const double half = (w - 3 * kSide) / 2;
    m_cancelButton->setFrame(QRectF(kSide, buttonsTop, half, kButtonHeight));
    m_cancelButton->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin);
    m_okButton->setFrame(QRectF(2 * kSide + half, buttonsTop, half, kButtonHeight));
    m_okButton->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleLeftMargin);
}

void VXWifiSettingTableCell::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    LocalizedLabelText();
    m_passwordField->setBorderStyle(UITextBorderStyle::Line);
    m_passwordField->setBorderColor(UIColor::lightGrayColor());
    m_passwordField->setBorderWidth(1);
    m_passwordField->setTintColor(UIColor::lightGrayColor());
    // dynamic_cast yields null when the delegate does not also implement UITextFieldDelegate, and
    // the field then has no text delegate.
    if (auto d = mDelegate.lock())
        m_passwordField->setDelegate(dynamic_cast<UITextFieldDelegate*>(d.get()));

    // The static cast relies on loadView having installed a UIControl as the view.
    auto* panel = static_cast<UIControl*>(view());
    panel->addTarget([this](UIControl* s) { OnTouchdownBlankView(s); }, UIControlEventTouchDown, this);
    m_passwordField->addTarget([this](UIControl* s) { OnPasswordFieldEditChage(s); }, UIControlEventEditingChanged, this);
    m_okButton->addTarget([this](UIControl* s) { OnOKBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_cancelButton->addTarget([this](UIControl* s) { OnCancelBtnClicked(s); }, UIControlEventTouchUpInside, this);

    // OK starts disabled; OnPasswordFieldEditChage enables it once the field holds text.
    setOKButtonIdleLook();
    m_cancelButton->setBackgroundColor(UIColor::colorWithWhite(0.91015625, 1.0));
    m_cancelButton->setTitleColor(UIColor::colorWithWhite(0.203125, 1.0), UIControlStateNormal);
    m_okButton->setEnabled(false);
    // setSsid skips the open layout while the view is not loaded, so the layout is applied here
    // for a network set earlier.
    if (m_ssid && !m_ssid->bSecurityEnabled())
        NoSecurityLayout();
}

void VXWifiSettingTableCell::LocalizedLabelText()
{
    m_titleLabel->setText(TZLocalizedString(QStringLiteral("WifiPwCell_Title")));
    const QString ok = TZLocalizedString(QStringLiteral("WifiPwCell_OKBtn"));
    m_okButton->setTitle(ok, UIControlStateNormal);
    m_okButton->setTitle(ok, UIControlStateHighlighted);
    const QString cancel = TZLocalizedString(QStringLiteral("WifiPwCell_CancelBtn"));
    m_cancelButton->setTitle(cancel, UIControlStateNormal);
    m_cancelButton->setTitle(cancel, UIControlStateHighlighted);
    m_passwordField->setPlaceholder(TZLocalizedString(QStringLiteral("WifiPwCell_Placehold")));
}

void VXWifiSettingTableCell::setSsid(const std::shared_ptr<VXSSIDNode>& ssid)
{
    m_ssid = ssid;
    // Before the view loads the controls do not exist yet; viewDidLoad repeats this check.
    if (isViewLoaded() && m_ssid && !m_ssid->bSecurityEnabled())
        NoSecurityLayout();
}

void VXWifiSettingTableCell::setDelegate(const std::weak_ptr<VXWifiSettingCellDelegate>& delegate)
{
    mDelegate = delegate;
    if (isViewLoaded()) {
        auto d = delegate.lock();
        // Replacing the delegate also replaces the field's text delegate, or clears it when the
        // new one is gone or is not a text-field delegate.
        m_passwordField->setDelegate(d ? dynamic_cast<UITextFieldDelegate*>(d.get()) : nullptr);
    }
}

void VXWifiSettingTableCell::NoSecurityLayout()
{
    // m_ssid is non-null here; both callers check it first.
    m_titleLabel->setText(Localization::format(TZLocalizedString(QStringLiteral("WifiPwCell_Connect%@")), m_ssid->ssidName()));
    m_cancelButton->setHidden(true);
    m_passwordField->setHidden(true);
    // With a zero field height, layoutPanel puts the buttons at 38 + 0 + 12 = 50 inside the
    // 100-point panel.
    m_passwordFieldHeight = 0;
    const QRectF f = view()->frame();
    view()->setFrame(QRectF(f.x(), f.y(), f.width(), kOpenHeight));
    layoutPanel();
    // An open network needs no password, so OK is usable at once.
    m_okButton->setEnabled(true);
}

void VXWifiSettingTableCell::setOKButtonIdleLook()
{
    m_okButton->setBackgroundColor(UIColor::colorWithWhite(0.91015625, 1.0));
    m_okButton->setTitleColor(UIColor::colorWithWhite(0.203125, 1.0), UIControlStateNormal);
    m_okButton->setTitleColor(UIColor::colorWithWhite(0.5859375, 1.0), UIControlStateDisabled);
}

void VXWifiSettingTableCell::OnPasswordFieldEditChage(UIControl*)
{
    // OK is enabled exactly when the field is not empty.
    m_okButton->setEnabled(!m_passwordField->text().isEmpty());
}

void VXWifiSettingTableCell::OnOKBtnClicked(UIControl*)
{
    if (!m_ssid)
        return;
    // The pressed look is blue with white titles, and it also shows while OK is disabled.
    m_okButton->setBackgroundColor(UIColor::colorWithRGBA(0.15234375, 0.64453125, 0.97265625, 1.0));
    m_okButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    m_okButton->setTitleColor(UIColor::whiteColor(), UIControlStateDisabled);
    m_okButton->setEnabled(false);
    if (m_autoEnable)
        m_autoEnable->invalidate();
    // The timer block holds a weak pointer, so a pending timer does not keep the panel alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    m_autoEnable = RunLoopTimer::schedule(kAutoEnableDelay, false, [weakSelf] {
        if (auto self = std::static_pointer_cast<VXWifiSettingTableCell>(weakSelf.lock()))
            self->autoEnableOKButton();
    });
    // An open network always sends an empty password. A null field text becomes an empty string,
    // because the screen's OKBtnDidClickedSSID returns early on a null password.
    const QString password = m_ssid->bSecurityEnabled() ? m_passwordField->text() : QString(QLatin1String(""));
    if (auto d = mDelegate.lock())
        d->OKBtnDidClickedSSID(m_ssid, password.isNull() ? QString(QLatin1String("")) : password);
}

void VXWifiSettingTableCell::autoEnableOKButton()
{
    // Clearing the pointer first leaves the destructor nothing to invalidate. OK gets its idle
    // colours back but stays disabled until the next edit.
    m_autoEnable.reset();
    setOKButtonIdleLook();
    m_okButton->setEnabled(false);
}

void VXWifiSettingTableCell::OnCancelBtnClicked(UIControl*)
{
    if (auto d = mDelegate.lock())
        d->CancelBtnDidClickedWithIndex(view()->tag());
}

void VXWifiSettingTableCell::OnTouchdownBlankView(UIControl*)
{
    if (auto d = mDelegate.lock())
        d->TouchdownBlankView();
}
