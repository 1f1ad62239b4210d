#include "setup/RegisteDeviceBLEView.h"

#include "setup/SetupScreenKit.h"

#include "core/NSStringAdditions.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXSSIDNode.h"
#include "registry/AppCoreData.h"
#include "registry/AppDeviceRegister.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

QString text(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

constexpr double kSide = 20;
constexpr double kFieldHeight = 40;

// The look of an editable and a read-only serial field.
void styleField(UITextField* field, bool editable)
{
    if (editable) {
        field->setBackgroundColor(QColor(45, 45, 45));
        field->setTextColor(QColor(250, 250, 250));
        field->setBorderStyle(UITextBorderStyle::Line);
    } else {
        field->setBackgroundColor(UIColor::whiteColor());
        field->setTextColor(UIColor::blackColor());
        field->setBorderStyle(UITextBorderStyle::None);
    }
}

} // namespace

RegisteDeviceBLEView::RegisteDeviceBLEView() = default;

RegisteDeviceBLEView::~RegisteDeviceBLEView()
{
    if (m_returnTimer)
        m_returnTimer->invalidate();
}

std::shared_ptr<RegisteDeviceBLEView> RegisteDeviceBLEView::self()
{
    return std::static_pointer_cast<RegisteDeviceBLEView>(shared_from_this());
}

// ---- layout -----------------------------------------------------------------------------------

UIButton* RegisteDeviceBLEView::makeClearButton(void (RegisteDeviceBLEView::*action)(UIControl*))
{
    auto* button = new UIButton(QRectF(0, 0, 30, 30));
    button->setImage(SetupScreenKit::imageNamed(QStringLiteral("EditCleanBtn.png")), UIControlStateNormal);
    button->addTarget([this, action](UIControl* s) { (this->*action)(s); }, UIControlEventTouchUpInside, this);
    return button;
}

void RegisteDeviceBLEView::loadView()
{
    // The background takes touches: a tap outside the fields closes the keyboard.
    auto* root = new UIControl(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0x1f2a36));
    setView(root);
    const double w = root->frameWidth();
    double y = SetupScreenKit::topBarHeight() + 26;

    auto makeTitle = [&](double top) {
        auto* label = new UILabel(QRectF(kSide, top, w - 2 * kSide, 20));
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextColor(UIColor::colorWithHex(0xc4cfdb));
        root->addSubview(label);
        return label;
    };
    auto makeField = [&](double top, int tag) {
        auto* field = new UITextField(QRectF(kSide, top, w - 2 * kSide, kFieldHeight));
        field->setFont(UIFont::systemFontOfSize(16));
        field->setTag(tag);
        field->setPlaceholderColor(UIColor::colorWithHex(0x8a96a3));
        root->addSubview(field);
        return field;
    };
    m_serialTitle = makeTitle(y);
    m_serialField = makeField(y + 24, kSerialFieldTag);
    y += 24 + kFieldHeight + 22;
    m_nameTitle = makeTitle(y);
    m_nameField = makeField(y + 24, kNameFieldTag);
    m_nameField->setReturnKeyType(UIReturnKeyType::Join);
    styleField(m_nameField, true);
    y += 24 + kFieldHeight + 40;

    auto* bind = new UIButton(QRectF(kSide, y, w - 2 * kSide, 44));
    bind->setBackgroundColor(UIColor::colorWithHex(0x058ff9));
    bind->setCornerRadius(6);
    bind->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    root->addSubview(bind);
    m_bindButton = bind;

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    SetupScreenKit::addTopBar(root, &title, &back);
    setPageTitleLabel(title);
    m_backButton = back;
}

void RegisteDeviceBLEView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    PageTitleLabel()->setText(text("RegistView_Title"));
    m_serialTitle->setText(text("RegistView_DeviceSNTitle"));
    m_serialField->setPlaceholder(text("RegistView_DeviceSNPlacehold"));
    m_nameTitle->setText(text("RegistView_DeviceNameTitle"));
    m_nameField->setPlaceholder(text("RegistView_DeviceNamePlacehold"));
    m_bindButton->setTitle(text("RegistView_Bindbutton"), UIControlStateNormal);
    m_bindButton->setTitle(text("RegistView_Bindbutton"), UIControlStateHighlighted);

    addNotificationObserver(UIKeyboardWillShowNotification,
                            [this](const Notification&) { SetupScreenKit::liftForKeyboard(view(), mCfgViewRectWhenKeyBoard); });
    addNotificationObserver(UIKeyboardWillChangeFrameNotification,
                            [this](const Notification&) { SetupScreenKit::liftForKeyboard(view(), mCfgViewRectWhenKeyBoard); });
    addNotificationObserver(UIKeyboardWillHideNotification,
                            [this](const Notification&) { SetupScreenKit::lowerAfterKeyboard(view(), mCfgViewRectWhenKeyBoard); });

    m_isFirstSetNameLabel = true;
    m_UserAlertViewShowing = false;
    m_nameField->setRightView(makeClearButton(&RegisteDeviceBLEView::DeviceNameTextFieldClearBtn));
    m_nameField->setRightViewMode(UITextFieldViewMode::WhileEditing);
    m_serialField->setRightView(makeClearButton(&RegisteDeviceBLEView::DeviceSNTextFieldClearBtn));
    m_serialField->setRightViewMode(UITextFieldViewMode::WhileEditing);
    if (m_returnTimer)
        m_returnTimer->invalidate();
    m_returnTimer.reset();

    m_serialField->setDelegate(this);
    m_nameField->setDelegate(this);
    m_serialField->addTarget([this](UIControl* s) { OnSNFieldEditChage(s); }, UIControlEventEditingChanged, this);
    m_nameField->addTarget([this](UIControl* s) { OnNameFieldEditChage(s); }, UIControlEventEditingChanged, this);
    m_bindButton->addTarget([this](UIControl* s) { OnBindingBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_backButton->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    static_cast<UIControl*>(view())->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); },
                                               UIControlEventTouchDown, this);
}

void RegisteDeviceBLEView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    updateView();
    m_serialField->setTintColor(UIColor::whiteColor());
    m_nameField->setTintColor(UIColor::whiteColor());
    checkLocalPhoneInternet();
}

void RegisteDeviceBLEView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    removeActivityView();
}

void RegisteDeviceBLEView::checkLocalPhoneInternet()
{
    if (AppCoreData::sharedAppCoreData()->isConnectedVextoraServer())
        return;
    // Shown once the screen is in the window: it is asked while the screen is still appearing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        auto screen = std::static_pointer_cast<RegisteDeviceBLEView>(weak.lock());
        if (!screen)
            return;
        auto alert = std::make_shared<QNCompatibleAlert>(text("RegistView_ConnectServerFaild"),
                                                         text("RegistView_ConnectServerFaildMsg"), 1);
        alert->addDefaultButtonTitle(text("RegistView_ConfirmBtn"), 0, [weak] {
            if (auto s = std::static_pointer_cast<RegisteDeviceBLEView>(weak.lock()))
                s->sendBack(false, false);
        });
        alert->showOnViewController(screen, true);
    });
}

void RegisteDeviceBLEView::updateView()
{
    if (!isViewLoaded())
        return;
    if (m_nameField->text().isEmpty() && !mDeviceName.isEmpty() && m_isFirstSetNameLabel) {
        m_nameField->setText(mDeviceName);
        m_isFirstSetNameLabel = false;
    }
    m_serialField->setText(mDeviceSn);
    SetDeviceSNLabelEnable(false);
    setBindingButtonEnable(!m_nameField->text().isEmpty());
}

void RegisteDeviceBLEView::SetDeviceSNLabelEnable(bool enable)
{
    if (!isViewLoaded())
        return;
    m_serialField->setEnabled(enable);
    styleField(m_serialField, enable);
}

void RegisteDeviceBLEView::setBindingButtonEnable(bool enable)
{
    QPointer<UIButton> button = m_bindButton;
    DispatchQueue::main()->async([button, enable] {
        if (!button)
            return;
        button->setEnabled(enable);
        button->setTitleColor(enable ? UIColor::whiteColor() : UIColor::grayColor(), UIControlStateNormal);
        button->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
        button->setTitleColor(UIColor::grayColor(), UIControlStateDisabled);
    });
}

// ---- set-up ---------------------------------------------------------------------------------------

void RegisteDeviceBLEView::setDeviceSN(const QString& serial)
{
    if (serial.isNull())
        return;
    mDeviceSn = serial;
    updateView();
    SetDeviceSNLabelEnable(false);
}

void RegisteDeviceBLEView::setDeviceName(const QString& name)
{
    if (name.isNull())
        return;
    mDeviceName = name;
    updateView();
}

void RegisteDeviceBLEView::setCurrentBlePurify(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    mBleDevice = device;
    if (mBleDevice)
        mBleDevice->setDelegateMsg(self());
}

// ---- actions ----------------------------------------------------------------------------------

void RegisteDeviceBLEView::OnBindingBtnClicked(UIControl*)
{
    GetStrFromTextfieldAndRegist();
}

void RegisteDeviceBLEView::OnBackButtonClicked(UIControl*)
{
    sendBack(false, false);
}

void RegisteDeviceBLEView::OnSNFieldEditChage(UIControl*)
{
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceBLEView::OnNameFieldEditChage(UIControl*)
{
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceBLEView::touchBackgroundDownEvent(UIControl*)
{
    if (m_serialField->isFirstResponder())
        m_serialField->resignFirstResponder();
    if (m_nameField->isFirstResponder())
        m_nameField->resignFirstResponder();
}

void RegisteDeviceBLEView::DeviceNameTextFieldClearBtn(UIControl*)
{
    m_nameField->setText(QString());
    setBindingButtonEnable(false);
}

void RegisteDeviceBLEView::DeviceSNTextFieldClearBtn(UIControl*)
{
    m_serialField->setText(QString());
    setBindingButtonEnable(false);
}

void RegisteDeviceBLEView::sendBack(bool success, bool needsetWifi)
{
    if (auto d = m_delegate.lock())
        d->RegistViewBackSuccess(success, mBleDevice, needsetWifi);
}

// ---- binding ------------------------------------------------------------------------------------

void RegisteDeviceBLEView::GetStrFromTextfieldAndRegist()
{
    const QString serial = m_serialField->text();
    const auto device = mBleDevice ? mBleDevice->remoteVirtualDev() : nullptr;
    const auto identity = device ? device->DeviceID() : nullptr;
    if (identity && isEqualIgnoreCaseToString(serial, identity->devSN())) {
        // The overlay comes up 0.4 s after this request is handled, which is after the
        // registration below; a removal before then drops the request.
        std::weak_ptr<UIViewController> weak = weak_from_this();
        const uint64_t epoch = m_overlayEpoch;
        DispatchQueue::main()->async([weak, epoch] {
            auto s = std::static_pointer_cast<RegisteDeviceBLEView>(weak.lock());
            if (s && s->m_overlayEpoch == epoch)
                s->m_activity.displayActivityViewWithText(text("RegistView_RegistActiveView"), true, false, true, 0,
                                                          kOverlayDelay);
        });
        RegistDeviceID();
    }
    setBindingButtonEnable(false);
}

void RegisteDeviceBLEView::RegistDeviceID()
{
    const auto device = mBleDevice ? mBleDevice->remoteVirtualDev() : nullptr;
    const auto identity = device ? device->DeviceID() : nullptr;
    if (!identity)
        return;
    if (!AppDeviceRegister::sharedAppDeviceRegister()->ServerRegistDeviceID(identity->devID())) {
        auto alert = std::make_shared<QNCompatibleAlert>(text("RegistView_RegistFaild"), text("RegistView_RegistFaildMsg"), 1);
        alert->addCancelButtonTitle(text("RegistView_ConfirmBtn"), nullptr);
        alert->showOnViewController(self(), true);
        removeActivityView();
        return;
    }
    auto d = m_delegate.lock();
    if (!d)
        return;
    if (auto* adder = dynamic_cast<NewVXDeviceIDAddInAppDelegate*>(d.get())) {
        identity->setDevName(m_nameField->text());
        adder->OnNewVXDeviceIDAddInApp(identity);
    }
    m_activity.changeActivityViewWithText(text("RegistView_CheckRemoteNetworkState"));
    CheckRemoteDeviceNetworkStateAfterRegiste(mBleDevice);
}

void RegisteDeviceBLEView::CheckRemoteDeviceNetworkStateAfterRegiste(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    m_bWaitNetStateAfterRegist = true;
    if (device && device->BleCommuCtrl())
        device->BleCommuCtrl()->Queue_SendtoControllerQueryWifiState();
    m_activity.performAfterDelay(kWifiStateSeconds, [this] { removeActivityView(); });
    if (m_returnTimer)
        m_returnTimer->invalidate();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    m_returnTimer = RunLoopTimer::schedule(kWifiStateSeconds, false, [weak] {
        if (auto s = std::static_pointer_cast<RegisteDeviceBLEView>(weak.lock()))
            s->CheckRemoteDeviceNetworkStateTimeOut();
    });
}

void RegisteDeviceBLEView::CheckRemoteDeviceNetworkStateTimeOut()
{
    m_returnTimer.reset();
    removeActivityView();
    sendBack(true, false);
}

void RegisteDeviceBLEView::removeActivityView()
{
    ++m_overlayEpoch;
    m_activity.removeActivityView();
}

// ---- the link -----------------------------------------------------------------------------------

void RegisteDeviceBLEView::bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    setCurrentBlePurify(device);
    updateView();
}

void RegisteDeviceBLEView::bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    removeActivityView();
    if (m_returnTimer)
        m_returnTimer->invalidate();
    m_returnTimer.reset();
    if (m_UserAlertViewShowing || !m_bWaitNetStateAfterRegist)
        return;
    m_bWaitNetStateAfterRegist = false;
    const auto link = device ? device : mBleDevice;
    const auto model = link ? link->remoteVirtualDev() : nullptr;
    const auto current = model ? model->CurrentSSID() : nullptr;
    if (!current)
        return;
    if (current->wifiState() == 1) {
        sendBack(true, false);
        return;
    }
    m_UserAlertViewShowing = true;
    auto alert = UIAlertController::alertControllerWithTitle(text("RegistView_DeviceNoWifi"), text("RegistView_DeviceNoWifiMsg"),
                                                             UIAlertControllerStyle::Alert);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    alert->addAction(UIAlertAction::actionWithTitle(text("RegistView_NotSetWifi"), UIAlertActionStyle::Cancel, [weak](UIAlertAction*) {
        if (auto s = std::static_pointer_cast<RegisteDeviceBLEView>(weak.lock()))
            s->sendBack(false, false);
    }));
    alert->addAction(UIAlertAction::actionWithTitle(text("RegistView_SetWifiNow"), UIAlertActionStyle::Default, [weak](UIAlertAction*) {
        if (auto s = std::static_pointer_cast<RegisteDeviceBLEView>(weak.lock()))
            s->sendBack(true, true);
    }));
    presentViewController(alert, true);
}

void RegisteDeviceBLEView::bleRemoteDeviceIsBusy() {}

// ---- fields -------------------------------------------------------------------------------------

bool RegisteDeviceBLEView::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                   const QString& string)
{
    const QString result = SetupScreenKit::resultOfEdit(textField->text(), range, string);
    if (result.isEmpty())
        return true;
    const QString last = SetupScreenKit::lastCharacter(result);
    if (textField->tag() == kSerialFieldTag) {
        if (SetupScreenKit::isAsciiLetterOrDigit(last) || last == QLatin1String("-"))
            return true;
    } else if (textField->tag() == kNameFieldTag) {
        if (result.size() > kNameMaxLength)
            return false;
        if (SetupScreenKit::isAsciiLetterOrDigit(last) || last.toUtf8().size() == 3)
            return true;
    } else {
        return true;
    }
    SetupScreenKit::setTextAfterRefusal(textField, SetupScreenKit::withoutLastCharacter(result));
    return false;
}

bool RegisteDeviceBLEView::textFieldShouldReturn(UITextField* textField)
{
    if (textField->tag() == kNameFieldTag)
        GetStrFromTextfieldAndRegist();
    textField->resignFirstResponder();
    return true;
}

int32_t RegisteDeviceBLEView::checkInputSN(const QString& serial, const QString& name)
{
    if (serial.isNull() || name.isNull())
        return 0;
    if (isEqualIgnoreCaseToString(serial, text("RegistView_DeviceSNPlacehold"))
        || isEqualIgnoreCaseToString(name, text("RegistView_DeviceNameTitle")))
        return 0;
    return VextoraSystem::isVextoraPurifyDeviceSNstr(serial) ? 1 : 0;
}
