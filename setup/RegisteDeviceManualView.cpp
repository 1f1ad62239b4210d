#include "setup/RegisteDeviceManualView.h"

#include "setup/SetupScreenKit.h"

#include "core/NSStringAdditions.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"
#include "registry/AppCoreData.h"
#include "registry/AppDeviceRegister.h"

#include "platform/foundation/DispatchQueue.h"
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

} // namespace

RegisteDeviceManualView::RegisteDeviceManualView() = default;

RegisteDeviceManualView::~RegisteDeviceManualView()
{
    if (m_subscribed)
        XmppCommuController::sharedXmppCommuController()->removeDelegate(static_cast<XmppDeviceProductInfoListener*>(this));
    if (m_activeTimeOutTimer)
        m_activeTimeOutTimer->invalidate();
}

std::shared_ptr<RegisteDeviceManualView> RegisteDeviceManualView::self()
{
    return std::static_pointer_cast<RegisteDeviceManualView>(shared_from_this());
}

// ---- layout -----------------------------------------------------------------------------------

UIButton* RegisteDeviceManualView::makeClearButton(void (RegisteDeviceManualView::*action)(UIControl*))
{
    auto* button = new UIButton(QRectF(0, 0, 30, 30));
    button->setImage(SetupScreenKit::imageNamed(QStringLiteral("EditCleanBtn.png")), UIControlStateNormal);
    button->addTarget([this, action](UIControl* s) { (this->*action)(s); }, UIControlEventTouchUpInside, this);
    return button;
}

void RegisteDeviceManualView::loadView()
{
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
    m_serialField->setKeyboardType(UIKeyboardType::ASCIICapable);
    y += 24 + kFieldHeight + 22;
    m_nameTitle = makeTitle(y);
    m_nameField = makeField(y + 24, kNameFieldTag);
    m_nameField->setReturnKeyType(UIReturnKeyType::Join);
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

void RegisteDeviceManualView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    PageTitleLabel()->setText(text("RegistView_Title"));
    m_serialTitle->setText(text("RegistView_ManualInputSNTitle"));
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

    m_nameField->setRightView(makeClearButton(&RegisteDeviceManualView::DeviceNameTextFieldClearBtn));
    m_nameField->setRightViewMode(UITextFieldViewMode::WhileEditing);
    m_serialField->setRightView(makeClearButton(&RegisteDeviceManualView::DeviceSNTextFieldClearBtn));
    m_serialField->setRightViewMode(UITextFieldViewMode::WhileEditing);

    m_serialField->setDelegate(this);
    m_nameField->setDelegate(this);
    m_serialField->addTarget([this](UIControl* s) { OnSNFieldEditChage(s); }, UIControlEventEditingChanged, this);
    m_nameField->addTarget([this](UIControl* s) { OnNameFieldEditChage(s); }, UIControlEventEditingChanged, this);
    m_bindButton->addTarget([this](UIControl* s) { OnBindingBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_backButton->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    static_cast<UIControl*>(view())->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); },
                                               UIControlEventTouchDown, this);
}

void RegisteDeviceManualView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    updateView();
    m_serialField->setTintColor(UIColor::whiteColor());
    m_nameField->setTintColor(UIColor::whiteColor());
    checkLocalPhoneInternet();
    if (!m_subscribed) {
        XmppCommuController::sharedXmppCommuController()->addDelegateInMainQueue(self());
        m_subscribed = true;
    }
}

void RegisteDeviceManualView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    XmppCommuController::sharedXmppCommuController()->removeDelegate(static_cast<XmppDeviceProductInfoListener*>(this));
    m_subscribed = false;
    stopTimeoutActivityView();
    removeActivityView();
}

void RegisteDeviceManualView::checkLocalPhoneInternet()
{
    if (AppCoreData::sharedAppCoreData()->isConnectedVextoraServer())
        return;
    // Shown once the screen is in the window: it is asked while the screen is still appearing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        auto screen = std::static_pointer_cast<RegisteDeviceManualView>(weak.lock());
        if (!screen)
            return;
        auto alert = std::make_shared<QNCompatibleAlert>(text("RegistView_ConnectServerFaild"),
                                                         text("RegistView_ConnectServerFaildMsg"), 1);
        alert->addDefaultButtonTitle(text("RegistView_ConfirmBtn"), 0, [weak] {
            if (auto s = std::static_pointer_cast<RegisteDeviceManualView>(weak.lock()))
                s->registViewWillGobackSuccess(false);
        });
        alert->showOnViewController(screen, true);
    });
}

void RegisteDeviceManualView::showAlert(const QString& title, const QString& message, const QString& button,
                                        std::function<void()> action)
{
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    alert->addCancelButtonTitle(button, std::move(action));
    alert->showOnViewController(self(), true);
}

void RegisteDeviceManualView::updateView()
{
    if (!isViewLoaded())
        return;
    SetDeviceSNLabelEnable(true);
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceManualView::SetDeviceSNLabelEnable(bool enable)
{
    m_serialField->setEnabled(enable);
    if (enable) {
        m_serialField->setBackgroundColor(QColor(45, 45, 45));
        m_serialField->setTextColor(QColor(250, 250, 250));
        m_serialField->setBorderStyle(UITextBorderStyle::Line);
    } else {
        m_serialField->setBackgroundColor(UIColor::whiteColor());
        m_serialField->setTextColor(UIColor::blackColor());
        m_serialField->setBorderStyle(UITextBorderStyle::None);
    }
    // The name field is always editable and looks like an editable serial field.
    m_nameField->setBackgroundColor(QColor(45, 45, 45));
    m_nameField->setTextColor(QColor(250, 250, 250));
    m_nameField->setBorderStyle(UITextBorderStyle::Line);
}

void RegisteDeviceManualView::setBindingButtonEnable(bool enable)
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

// ---- actions ----------------------------------------------------------------------------------

void RegisteDeviceManualView::OnBindingBtnClicked(UIControl*)
{
    m_serialField->resignFirstResponder();
    m_nameField->resignFirstResponder();
    GetStrFromTextfieldAndRegist();
}

void RegisteDeviceManualView::OnBackButtonClicked(UIControl*)
{
    m_serialField->resignFirstResponder();
    m_nameField->resignFirstResponder();
    registViewWillGobackSuccess(false);
}

void RegisteDeviceManualView::OnSNFieldEditChage(UIControl*)
{
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceManualView::OnNameFieldEditChage(UIControl*)
{
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceManualView::touchBackgroundDownEvent(UIControl*)
{
    if (m_serialField->isFirstResponder())
        m_serialField->resignFirstResponder();
    if (m_nameField->isFirstResponder())
        m_nameField->resignFirstResponder();
}

void RegisteDeviceManualView::DeviceNameTextFieldClearBtn(UIControl*)
{
    m_nameField->setText(QString());
    setBindingButtonEnable(false);
}

void RegisteDeviceManualView::DeviceSNTextFieldClearBtn(UIControl*)
{
    m_serialField->setText(QString());
    setBindingButtonEnable(false);
}

void RegisteDeviceManualView::registViewWillGobackSuccess(bool)
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        if (auto s = weak.lock())
            s->dismissViewControllerAnimated(true);
    });
}

// ---- registration -----------------------------------------------------------------------------

int32_t RegisteDeviceManualView::checkInputSN(const QString& serial, const QString& name)
{
    if (serial.isNull() || name.isNull())
        return 0;
    if (isEqualIgnoreCaseToString(serial, text("RegistView_DeviceSNPlacehold"))
        || isEqualIgnoreCaseToString(name, text("RegistView_DeviceNamePlacehold")))
        return 0;
    return VextoraSystem::isVextoraPurifyDeviceSNstr(serial) ? 1 : 0;
}

void RegisteDeviceManualView::GetStrFromTextfieldAndRegist()
{
    QString serial = m_serialField->text();
    QString name = m_nameField->text();
    // An empty field is an empty text, not none.
    if (serial.isNull())
        serial = QLatin1String("");
    if (name.isNull())
        name = QLatin1String("");
    if (!checkInputSN(serial, name)) {
        showAlert(text("RegistView_SNErrTitle"), text("RegistView_SNErrMsg"), QStringLiteral("OK"));
    } else {
        XmppCommuController::sharedXmppCommuController()->sendQueryProductInfoToDevice(serial);
        m_isWaitProductSNforRegist = serial;
        std::weak_ptr<UIViewController> weak = weak_from_this();
        const uint64_t epoch = m_overlayEpoch;
        DispatchQueue::main()->async([weak, epoch] {
            auto s = std::static_pointer_cast<RegisteDeviceManualView>(weak.lock());
            if (s && s->m_overlayEpoch == epoch)
                s->m_activity.displayActivityViewWithText(text("RegistView_CheckSNFromServer"), true, false, true, 0,
                                                          kOverlayDelay);
        });
        startTimeoutActivityView(kAnswerSeconds);
    }
    setBindingButtonEnable(false);
}

void RegisteDeviceManualView::getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                                   const QString& deviceID)
{
    if (m_isWaitProductSNforRegist.isNull())
        return;
    // Only the server robot speaks for the server's product table.
    if (!isEqualIgnoreCaseToString(deviceID, QString::fromLatin1(XmppCommuController::RobotUser)))
        return;
    if (result != 1) {
        m_isWaitProductSNforRegist = QString();
        showAlert(text("RegistView_RegistFaild"), text("RegistView_FoundNoSN"), text("RegistView_ConfirmBtn"));
        stopTimeoutActivityView();
        removeActivityView();
        return;
    }
    auto purifier = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(info);
    auto ventilation = std::dynamic_pointer_cast<VXVentilationAndControllerAnd9331Info>(info);
    QString productID;
    QString productSN;
    if (purifier && purifier->purifyProductInfo()) {
        productID = purifier->purifyProductInfo()->ProductID();
        productSN = purifier->purifyProductInfo()->ProductSN();
    } else if (ventilation && ventilation->ventilationProductInfo()) {
        productID = ventilation->ventilationProductInfo()->ProductID();
        productSN = ventilation->ventilationProductInfo()->ProductSN();
    } else {
        return;
    }
    // An answer about another device (a followed device's firmware refresh) leaves the wait.
    if (!VextoraSystem::isVextoraPurifyDeviceIDstr(productID) || !isEqualIgnoreCaseToString(productSN, m_isWaitProductSNforRegist))
        return;
    m_isWaitProductSNforRegist = QString();

    auto identity = std::make_shared<VXDevID>();
    identity->setDevID(productID);
    if (purifier) {
        mTempSaveCleaner = VXSuperCleaner::initByID(identity);
        mTempSaveCleaner->updateDeviceProductInfo(purifier);
    } else {
        mTempSaveVentilation = VXAirVentilationer::initByID(identity);
        mTempSaveVentilation->updateDeviceProductInfo(ventilation);
    }
    restartTimeoutActivityView(kAnswerSeconds);
    m_activity.changeActivityViewWithText(text("RegistView_RegistActiveView"));
    RegistDeviceID();
}

void RegisteDeviceManualView::RegistDeviceID()
{
    std::shared_ptr<VXDevID> identity;
    if (mTempSaveCleaner)
        identity = mTempSaveCleaner->DeviceID();
    else if (mTempSaveVentilation)
        identity = mTempSaveVentilation->DeviceID();
    if (!identity || identity->devID().isEmpty())
        return;
    if (AppDeviceRegister::sharedAppDeviceRegister()->ServerRegistDeviceID(identity->devID())) {
        if (auto d = m_delegate.lock()) {
            identity->setDevName(m_nameField->text());
            d->OnNewVXDeviceIDAddInApp(identity);
        }
        m_activity.changeActivityViewWithText(text("RegistView_RegistSuccess"));
        restartTimeoutActivityView(kLeaveAfterSuccessSeconds, [this] { RegistDeviceSuccess(); });
    } else {
        showAlert(text("RegistView_RegistFaild"), text("RegistView_RegistFaildMsg"), text("RegistView_ConfirmBtn"));
        stopTimeoutActivityView();
        removeActivityView();
    }
    mTempSaveCleaner.reset();
    mTempSaveVentilation.reset();
}

void RegisteDeviceManualView::RegistDeviceSuccess()
{
    stopTimeoutActivityView();
    removeActivityView();
    registViewWillGobackSuccess(true);
}

// ---- time-out and overlay -------------------------------------------------------------------------

void RegisteDeviceManualView::startTimeoutActivityView(uint32_t seconds, std::function<void()> onTimeout)
{
    stopTimeoutActivityView();
    if (!onTimeout)
        onTimeout = [this] { QueryProductInfoTimeOut(); };
    std::weak_ptr<UIViewController> weak = weak_from_this();
    m_activeTimeOutTimer = RunLoopTimer::schedule(double(seconds), false, [weak, onTimeout] {
        if (auto screen = weak.lock())
            onTimeout();
    });
}

void RegisteDeviceManualView::restartTimeoutActivityView(uint32_t seconds, std::function<void()> onTimeout)
{
    startTimeoutActivityView(seconds, std::move(onTimeout));
}

void RegisteDeviceManualView::stopTimeoutActivityView()
{
    if (m_activeTimeOutTimer)
        m_activeTimeOutTimer->invalidate();
    m_activeTimeOutTimer.reset();
}

void RegisteDeviceManualView::QueryProductInfoTimeOut()
{
    stopTimeoutActivityView();
    removeActivityView();
    m_isWaitProductSNforRegist = QString();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    showAlert(QStringLiteral("注册失败"), QStringLiteral("请核对输入序列号是否正确并重试"), QStringLiteral("确定"), [weak] {
        if (auto s = std::static_pointer_cast<RegisteDeviceManualView>(weak.lock()))
            s->setBindingButtonEnable(true);
    });
}

void RegisteDeviceManualView::removeActivityView()
{
    ++m_overlayEpoch;
    m_activity.removeActivityView();
}

// ---- fields -------------------------------------------------------------------------------------

bool RegisteDeviceManualView::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                      const QString& string)
{
    const QString result = SetupScreenKit::resultOfEdit(textField->text(), range, string);
    if (result.isEmpty())
        return true;
    if (textField->tag() == kSerialFieldTag) {
        if (SetupScreenKit::isAsciiLetterOrDigit(SetupScreenKit::lastCharacter(result)))
            return true;
        SetupScreenKit::setTextAfterRefusal(textField, SetupScreenKit::withoutLastCharacter(result));
        return false;
    }
    if (textField->tag() == kNameFieldTag)
        return result.size() <= kNameMaxLength;
    return true;
}

bool RegisteDeviceManualView::textFieldShouldReturn(UITextField* textField)
{
    if (textField->tag() == kNameFieldTag)
        GetStrFromTextfieldAndRegist();
    textField->resignFirstResponder();
    return true;
}
