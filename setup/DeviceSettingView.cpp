/*
 * Settings screen for one device. It shows the serial, product, name, Wi-Fi and Bluetooth rows,
 * and offers rename, unbind and a Bluetooth password prompt. viewWillAppear starts a timer that
 * calls QueryDeviceNetworkStatePro on each tick. That call connects the device's Bluetooth link,
 * registers this screen for its messages and asks for the Wi-Fi state. Replies arrive in
 * bleRemoteDeviceNetworkStateChange and bleRemoteDeviceProtocolPasword; they set flags and call
 * updateView, which redraws the rows. m_pauseQueryNetworkState stops polling while a setting
 * screen or the prompt is up. The screen must be owned by a shared_ptr before viewDidLoad, because
 * self() is built on shared_from_this.
 */
#include "setup/DeviceSettingView.h"

#include "setup/DeviceVersionUpdateInfoView.h"
#include "setup/SettingsScreenKit.h"
#include "setup/SetupScreenKit.h"

#include "ble/BleDeviceCommunicateMgr.h"
#include "ble/VXBleCentralManager.h"
#include "core/AppViewsManager.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXProductsList.h"
#include "DeviceModule/VXSSIDNode.h"
#include "registry/AppCoreData.h"
#include "registry/AppDeviceRegister.h"
#include "registry/VXDeviceGPSLocationAssister.h"

#include "platform/bluetooth/BlePeripheral.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

#include <QTransform>

#include <cmath>

using namespace platform;

namespace {

// Five rows of this height make the 250-high white panel.
constexpr double kRowHeight = 50;
constexpr double kTitleWidth = 100;
constexpr double kPromptWidth = 290;
constexpr double kPromptHeight = 236;

// Value text colour, and the colour a row line returns to after a press.
const QColor kLineColour(60, 60, 60);
// Colour of a row's value line while its row button is pressed.
const QColor kTouchedColour(39, 165, 249);
const QColor kUnbindColour(15, 107, 249);

// Looks up the localized text for a Latin-1 key name.
QString key(const char* name)
{
    return TZLocalizedString(QString::fromLatin1(name));
}

// Localized pattern with its %@ filled by the argument.
QString keyFormat(const char* name, const QString& argument)
{
    return Localization::format(TZLocalizedString(QString::fromLatin1(name)), argument);
}

// Row title at x = 15, 100 wide, shrinking to 60 % of its font size to fit.
UILabel* makeRowTitle(UIView* parent, double y)
{
    auto* label = new UILabel(QRectF(15, y, kTitleWidth, kRowHeight));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.6);
    label->setTextColor(UIColor::colorWithHex(0x8a8f99));
    parent->addSubview(label);
    return label;
}

// Value at x = 120 (15 + 100 + 5); a template so the serial row can use a copyable label.
template <class Label>
Label* makeRowValue(UIView* parent, double y, double width)
{
    auto* label = new Label(QRectF(15 + kTitleWidth + 5, y, width, kRowHeight));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kLineColour);
    parent->addSubview(label);
    return label;
}

void addSeparator(UIView* parent, double y, double width)
{
    // Inset 15 from the left and ending at the right edge; the line takes no touches.
    auto* line = new UIView(QRectF(15, y, width - 15, 1));
    line->setBackgroundColor(UIColor::colorWithHex(0xe1e4ea));
    line->setUserInteractionEnabled(false);
    parent->addSubview(line);
}

} // namespace

DeviceSettingView::DeviceSettingView() = default;

DeviceSettingView::~DeviceSettingView()
{
    // The timers, and the overlay's delayed blocks, are stopped here; the overlay blocks capture
    // this as a raw pointer.
    if (m_circleQueryNetworkStateTimer)
        m_circleQueryNetworkStateTimer->stopTimer();
    stopActivityTimerSlot();
    m_overlay.cancelDelayedPerforms();
    if (m_wifiSettingStateLockTimer)
        m_wifiSettingStateLockTimer->stopTimer();
}

std::shared_ptr<DeviceSettingView> DeviceSettingView::self()
{
    // Requires ownership by a shared_ptr; without it, shared_from_this throws.
    return std::static_pointer_cast<DeviceSettingView>(shared_from_this());
}

std::shared_ptr<VXDevID> DeviceSettingView::deviceIdentity() const
{
    // Null while no device is shown, which makes most actions below return early.
    return m_device ? m_device->DeviceID() : nullptr;
}

void DeviceSettingView::setShownDevice(const std::shared_ptr<VXDeviceModel>& device)
{
    m_device = device;
    // Before the view loads, updateViewBody returns early; the rows fill in on viewWillAppear.
    updateView();
}

// ---- layout -------------------------------------------------------------------------------------

void DeviceSettingView::loadView()
{
    // The background takes touches: a touch outside the fields closes the keyboard.
    auto* root = new UIControl(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0xf2f4f7));
    setView(root);
    const double w = root->frameWidth();
    const double h = root->frameHeight();
    const double top = SetupScreenKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    UIView* bar = SetupScreenKit::addTopBar(root, &title, &back);
    setPageTitleLabel(title);
    m_backButton = back;
    // Placed on the bar's last 44 points; viewDidLoad hides it, so the detail row's button is the
    // way in.
    auto* version = new UIButton(QRectF(w - 64, top - 44, 60, 44));
    version->setTitle(QStringLiteral("ⓘ"), UIControlStateNormal);
    bar->addSubview(version);
    m_showVersionViewButton = version;

    auto* panel = new UIView(QRectF(0, top + 15, w, kRowHeight * 5));
    panel->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(panel);

    m_deviceSNTitleLabel = makeRowTitle(panel, 0);
    // 135 narrower than the screen: the title, the margins and 15 on the right.
    m_deviceSNLabel = makeRowValue<QNCopyableLabel>(panel, 0, w - kTitleWidth - 35);
    m_deviceSNLabel->attachTapHandler();
    addSeparator(panel, kRowHeight, w);

    m_deviceTypeNumTitleLabel = makeRowTitle(panel, kRowHeight);
    // Another 40 narrower than the other values, leaving room for the detail button at w - 54.
    m_deviceTypeNumLabel = makeRowValue<UILabel>(panel, kRowHeight, w - kTitleWidth - 75);
    // The firmware status of the device opens from the product line.
    auto* detail = new UIButton(QRectF(w - 54, kRowHeight, 50, kRowHeight));
    detail->setTitle(QStringLiteral("›"), UIControlStateNormal);
    detail->setTitleColor(UIColor::colorWithHex(0xa1acb9), UIControlStateNormal);
    detail->setTitleColor(kTouchedColour, UIControlStateHighlighted);
    detail->titleLabel()->setFont(UIFont::systemFontOfSize(26));
    panel->addSubview(detail);
    m_deviceDetailButton = detail;
    addSeparator(panel, kRowHeight * 2, w);

    m_deviceNameTitleLabel = makeRowTitle(panel, kRowHeight * 2);
    // Inset 7 top and bottom within its 50-high row, so the field is 36 high.
    auto* name = new UITextField(QRectF(15 + kTitleWidth + 5, kRowHeight * 2 + 7, w - kTitleWidth - 35, kRowHeight - 14));
    // The tag selects this field's rules in
    // textFieldShouldChangeCharactersInRangeReplacementString.
    name->setTag(NameFieldTag);
    name->setFont(UIFont::systemFontOfSize(15));
    name->setTextColor(kLineColour);
    name->setReturnKeyType(UIReturnKeyType::Done);
    panel->addSubview(name);
    m_deviceNameField = name;
    addSeparator(panel, kRowHeight * 3, w);

    m_wifiSettingTitleLabel = makeRowTitle(panel, kRowHeight * 3);
    m_ssidLabel = makeRowValue<UILabel>(panel, kRowHeight * 3, w - kTitleWidth - 35);
    m_ssidLabel->setAdjustsFontSizeToFitWidth(true);
    m_ssidLabel->setMinimumScaleFactor(0.7);
    // A transparent button over the whole row, added after its labels so it is on top; the entire
    // row is the touch target.
    m_wifiSettingButton = new UIButton(QRectF(0, kRowHeight * 3, w, kRowHeight));
    panel->addSubview(m_wifiSettingButton);
    addSeparator(panel, kRowHeight * 4, w);

    m_bleSetTitleLabel = makeRowTitle(panel, kRowHeight * 4);
    m_bleSetLabel = makeRowValue<UILabel>(panel, kRowHeight * 4, w - kTitleWidth - 35);
    m_bleSetLabel->setAdjustsFontSizeToFitWidth(true);
    m_bleSetLabel->setMinimumScaleFactor(0.7);
    m_bleSettingButton = new UIButton(QRectF(0, kRowHeight * 4, w, kRowHeight));
    panel->addSubview(m_bleSettingButton);

    // The confirm and unbind buttons sit 30 below the panel, with the unbind button 60 lower.
    const double buttonsTop = panel->frame().bottom() + 30;
    m_confirmButton = SettingsScreenKit::makeActionButton(QRectF(20, buttonsTop, w - 40, 44));
    root->addSubview(m_confirmButton);
    auto* unbind = new UIHyperlinksButton(QRectF((w - 160) / 2, buttonsTop + 60, 160, 36));
    unbind->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    unbind->setTitleColor(kUnbindColour, UIControlStateNormal);
    unbind->setTitleColor(UIColor::lightGrayColor(), UIControlStateDisabled);
    root->addSubview(unbind);
    m_unbindingButton = unbind;

    // The password prompt: a dimmed cover with a box, added over the screen when needed.
    auto* prompt = new UIControl(QRectF(0, 0, w, h));
    prompt->setBackgroundColor(UIColor::colorWithWhite(0.0, 0.45));
    // The box is centred and then raised 60; on a 667-high screen its top is at 155.5.
    auto* box = new UIControl(QRectF((w - kPromptWidth) / 2, (h - kPromptHeight) / 2 - 60, kPromptWidth, kPromptHeight));
    box->setBackgroundColor(UIColor::whiteColor());
    box->setCornerRadius(8);
    prompt->addSubview(box);
    auto* promptTitle = new UILabel(QRectF(15, 12, kPromptWidth - 30, 26));
    promptTitle->setFont(UIFont::boldSystemFontOfSize(17));
    promptTitle->setTextAlignment(NSTextAlignment::Center);
    box->addSubview(promptTitle);
    m_inputBLEPwTitleLabel = promptTitle;
    auto* promptMessage = new UILabel(QRectF(15, 40, kPromptWidth - 30, 60));
    promptMessage->setFont(UIFont::systemFontOfSize(13));
    promptMessage->setTextColor(UIColor::colorWithHex(0x555555));
    promptMessage->setNumberOfLines(3);
    promptMessage->setTextAlignment(NSTextAlignment::Center);
    box->addSubview(promptMessage);
    m_inputBLEPwMsgLabel = promptMessage;
    auto* password = new UITextField(QRectF(40, 112, kPromptWidth - 80, 40));
    password->setTag(PasswordFieldTag);
    password->setBorderStyle(UITextBorderStyle::RoundedRect);
    password->setKeyboardType(UIKeyboardType::NumberPad);
    password->setSecureTextEntry(true);
    password->setTextAlignment(NSTextAlignment::Center);
    box->addSubview(password);
    m_blePasswordTextfield = password;
    // Placed 18 above the box's bottom edge: 236 - 62 = 174, plus 44 = 218.
    m_blePasswordConfirmButton = SettingsScreenKit::makeActionButton(QRectF(20, kPromptHeight - 62, kPromptWidth - 40, 44));
    box->addSubview(m_blePasswordConfirmButton);
    // The prompt stays with the screen, hidden while it is not asked for.
    root->addSubview(prompt);
    // The prompt starts hidden; passwordViewFadeIn reveals it.
    prompt->setHidden(true);
    m_inputBLEPasswordView = prompt;
}

void DeviceSettingView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // The prompt's frame is set to the root bounds on the first fade-in.
    m_isInitBLEPwViewSize = false;
    LocalizedLabelText();
    registKeyboardNotification();
    // While this lock timer runs, updateViewBody shows the waiting text on the Wi-Fi line.
    m_wifiSettingStateLockTimer = QNLockTimer::newTimer();

    m_showVersionViewButton->setHidden(true);

    auto* clear = new UIButton(QRectF(0, 0, 30, 30));
    const UIImage image = SetupScreenKit::imageNamed(QStringLiteral("EditCleanBtn.png"));
    // Without the image, a text glyph is used as the clear button.
    if (image.isNull()) {
        clear->setTitle(QStringLiteral("×"), UIControlStateNormal);
        clear->setTitleColor(UIColor::colorWithHex(0xa1acb9), UIControlStateNormal);
    } else {
        clear->setImage(image, UIControlStateNormal);
    }
    clear->addTarget([this](UIControl* s) { DeviceNameTextFieldClearBtn(s); }, UIControlEventTouchUpInside, this);
    m_deviceNameField->setRightView(clear);
    // The clear button shows only while the name is being edited.
    m_deviceNameField->setRightViewMode(UITextFieldViewMode::WhileEditing);

    m_unbindingButton->setColor(kUnbindColour);
    m_unbindingButton->titleLabel()->setHighlightedTextColor(kUnbindColour);

    AppCoreData::sharedAppCoreData()->OpenBluetoothManagerWithAlert(true);
    addTapgestureForSNLabel();

    std::weak_ptr<DeviceSettingView> weak = self();
    // The delayed location upload is skipped if the screen is gone by then.
    QNTimer::delayTimingSecond(LocationUploadDelay, [weak] {
        if (weak.lock())
            VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister()->searchDeviceAroundAndUploadLocation();
    });

    m_deviceNameField->setDelegate(this);
    m_blePasswordTextfield->setDelegate(this);
    // Wraps a member function as a control target, so each line below binds one event set to one
    // handler.
    auto on = [this](UIControl* control, UIControlEvents events, void (DeviceSettingView::*action)(UIControl*)) {
        control->addTarget([this, action](UIControl* s) { (this->*action)(s); }, events, this);
    };
    on(m_backButton, UIControlEventTouchUpInside, &DeviceSettingView::OnBackButtonClicked);
    on(m_confirmButton, UIControlEventTouchUpInside, &DeviceSettingView::OnConfirmBtnClicked);
    on(m_unbindingButton, UIControlEventTouchUpInside, &DeviceSettingView::OnUnbindingBtnClicked);
    on(m_showVersionViewButton, UIControlEventTouchUpInside, &DeviceSettingView::OnDeviceDetailButtonClicked);
    on(m_deviceDetailButton, UIControlEventTouchUpInside, &DeviceSettingView::OnDeviceDetailButtonClicked);
    on(m_wifiSettingButton, UIControlEventTouchUpInside, &DeviceSettingView::OnWifiSettingButtonClicked);
    on(m_wifiSettingButton, UIControlEventTouchDown, &DeviceSettingView::OnWifiSettingButtonTouchTouchDown);
    // Cancel and release-outside both restore the line colour, since no click follows them.
    on(m_wifiSettingButton, UIControlEventTouchCancel | UIControlEventTouchUpOutside, &DeviceSettingView::OnWifiSettingButtonCancel);
    on(m_bleSettingButton, UIControlEventTouchUpInside, &DeviceSettingView::OnBLESettingButtonClicked);
    on(m_bleSettingButton, UIControlEventTouchDown, &DeviceSettingView::OnBLESettingButtonTouchDown);
    on(m_bleSettingButton, UIControlEventTouchCancel | UIControlEventTouchUpOutside, &DeviceSettingView::OnBLESettingButtonCancel);
    on(m_deviceNameField, UIControlEventEditingChanged, &DeviceSettingView::OnNameFieldEditChage);
    on(m_blePasswordTextfield, UIControlEventEditingChanged, &DeviceSettingView::OnPasswordFieldEditChage);
    on(m_blePasswordConfirmButton, UIControlEventTouchUpInside, &DeviceSettingView::OnBLEPasswordConfirmButtonClicked);
    on(m_inputBLEPasswordView, UIControlEventTouchDown, &DeviceSettingView::OnBLEPasswordViewTouchDown);
    // The cast holds because loadView makes the root a UIControl; a touch on the background
    // dismisses the keyboard.
    on(static_cast<UIControl*>(view()), UIControlEventTouchDown, &DeviceSettingView::touchBackgroundDownEvent);
}

void DeviceSettingView::LocalizedLabelText()
{
    PageTitleLabel()->setText(key("SettingView_Title"));
    m_deviceSNTitleLabel->setText(key("SettingView_DeviceSN"));
    m_deviceTypeNumTitleLabel->setText(key("SettingView_DeviceType"));
    m_deviceNameTitleLabel->setText(key("SettingView_SetName"));
    m_deviceNameField->setPlaceholder(key("SettingView_SetName"));
    m_wifiSettingTitleLabel->setText(key("SettingView_WiFiSetting"));
    m_bleSetTitleLabel->setText(key("SettingView_BLEPassword"));
    // Titles are set for both states so a pressed button keeps its text.
    for (UIControlState state : {UIControlStateNormal, UIControlStateHighlighted}) {
        m_confirmButton->setTitle(key("SettingView_ConfirmButton"), state);
        m_unbindingButton->setTitle(key("SettingView_UnbindButton"), state);
        m_blePasswordConfirmButton->setTitle(key("SettingView_BLEPwChecOKBtn"), state);
    }
    m_inputBLEPwTitleLabel->setText(key("SettingView_BLEPwCheckTitle"));
    m_inputBLEPwMsgLabel->setText(key("SettingView_BLEPwCheckMsg"));
    m_blePasswordTextfield->setPlaceholder(key("SettingView_BLEPwChecPlaceholder"));
}

void DeviceSettingView::registKeyboardNotification()
{
    addNotificationObserver(UIKeyboardWillShowNotification, [this](const Notification& n) { keyboardWillShow(n); });
    addNotificationObserver(UIKeyboardWillHideNotification, [this](const Notification& n) { keyboardWillHide(n); });
    // A keyboard frame change is treated as a show; keyboardWillShow ignores it once the view is
    // already lifted.
    addNotificationObserver(UIKeyboardWillChangeFrameNotification, [this](const Notification& n) { keyboardWillShow(n); });
}

void DeviceSettingView::keyboardWillShow(const Notification&)
{
    UIView* root = view();
    // A root frame above 0 means it is already lifted; returning here keeps repeated notifications
    // from lifting it twice.
    if (root->frameY() < 0)
        return;
    // Stores the unlifted frame for keyboardWillHide; e.g. y 0 lifts to -KeyboardLift.
    mCfgViewRectWhenKeyBoard = root->frame();
    const QRectF lifted = mCfgViewRectWhenKeyBoard.translated(0, -KeyboardLift);
    QPointer<UIView> target(root);
    UIView::animateWithDuration(KeyboardSeconds, [target, lifted] {
        if (target)
            target->setFrame(lifted);
    });
}

void DeviceSettingView::keyboardWillHide(const Notification&)
{
    // A null rect means the view was never lifted, so there is nothing to restore.
    if (mCfgViewRectWhenKeyBoard.isNull())
        return;
    const QRectF saved = mCfgViewRectWhenKeyBoard;
    QPointer<UIView> target(view());
    UIView::animateWithDuration(KeyboardSeconds, [target, saved] {
        if (target)
            target->setFrame(saved);
    });
}

void DeviceSettingView::addTapgestureForSNLabel()
{
    auto tap = std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer*) { SNLabelClick(); }, this);
    m_deviceSNLabel->addGestureRecognizer(tap);
    // Starts the tap-window clock that SNLabelClick measures against.
    m_debugLastClickLabelTime = Clock::now();
}

void DeviceSettingView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // The name field is refilled from the model on each appearance, so unsaved edits are
    // discarded.
    m_namelabelInited = false;
    updateView();
    // Until the first Wi-Fi report arrives, the Wi-Fi line shows the waiting text.
    m_hadGetWifiStateFirstTime = false;
    StartCircleQueryNetworkState();
}

void DeviceSettingView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    removeActivityView();
    // Removing the overlay also runs any pending remove completion; the polling timer is then
    // destroyed.
    StopCircleQueryState();
}

// ---- polling ------------------------------------------------------------------------------------

void DeviceSettingView::StartCircleQueryNetworkState()
{
    // An existing timer is reused; StopCircleQueryState resets it, so the next start after a stop
    // creates a new one.
    if (!m_circleQueryNetworkStateTimer)
        m_circleQueryNetworkStateTimer = QNTimer::newTimer();
    std::weak_ptr<DeviceSettingView> weak = self();
    m_circleQueryNetworkStateTimer->startTimerTimingSecond(
        PollSeconds,
        [weak] {
            if (const auto screen = weak.lock())
                screen->QueryDeviceNetworkStatePro();
        },
        true);
    // Runs the first query now instead of waiting a full PollSeconds.
    m_circleQueryNetworkStateTimer->fire();
}

void DeviceSettingView::StopCircleQueryState()
{
    if (m_circleQueryNetworkStateTimer)
        m_circleQueryNetworkStateTimer->stopTimer();
    // Reset so no later start reuses a stopped timer.
    m_circleQueryNetworkStateTimer.reset();
}

void DeviceSettingView::setBothLines(const QString& text)
{
    m_ssidLabel->setText(text);
    m_bleSetLabel->setText(text);
}

void DeviceSettingView::QueryDeviceNetworkStatePro()
{
    // No query runs while a setting screen or the prompt has paused polling, or while the app is
    // in the background.
    if (m_pauseQueryNetworkState || AppViewsManager::sharedAppViewsManager()->isAppInBackground())
        return;
    if (!isViewLoaded())
        return;
    // Phone Bluetooth off: both lines say so and no link is looked up.
    if (!BlePoweredOnFlag) {
        setBothLines(key("SettingView_PhoneBLEOff"));
        return;
    }
    const auto core = AppCoreData::sharedAppCoreData();
    AppCoreData::BleLookupError error;
    mBleDev = core->getAndConnectBLEDeviceID(deviceIdentity(), &error);
    if (mBleDev) {
        // This screen registers for the link's messages on every successful tick, so replies come
        // back here after another screen has used the link.
        mBleDev->setDelegateMsg(std::static_pointer_cast<bleRemoteDeviceMesageDelegate>(self()));
        // The first successful lookup only registers; the Wi-Fi query starts on the following
        // tick.
        if (m_isFirstConnectBle) {
            m_isFirstConnectBle = false;
            return;
        }
        if (const auto& commands = mBleDev->BleCommuCtrl())
            commands->Queue_SendtoControllerQueryWifiState();
        return;
    }
    // No link: both lines show the not-found text and a new scan starts without an alert.
    setBothLines(key("SettingView_BLEFoundNoDevice"));
    core->clearAndReScannerBLEWithAlert(false);
}

void DeviceSettingView::bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    const auto shown = deviceIdentity();
    const auto reporting = link && link->remoteVirtualDev() ? link->remoteVirtualDev()->DeviceID() : nullptr;
    // Replies are matched by Bluetooth UUID, ignoring case; if the shown device has no UUID, every
    // reply is ignored.
    if (!shown || !reporting || shown->devBleUUID().isEmpty()
        || reporting->devBleUUID().compare(shown->devBleUUID(), Qt::CaseInsensitive) != 0)
        return;
    // Marks that a first report has arrived, which ends the waiting text on the Wi-Fi line.
    m_hadGetWifiStateFirstTime = true;
    m_device->setCurrentSSID(link->remoteVirtualDev()->CurrentSSID());
    updateView();
}

// ---- refresh ------------------------------------------------------------------------------------

void DeviceSettingView::updateView()
{
    // refreshesOnNextTurn chooses between drawing now and queuing the redraw on the main queue.
    if (!refreshesOnNextTurn()) {
        updateViewBody();
        return;
    }
    std::weak_ptr<DeviceSettingView> weak = self();
    DispatchQueue::main()->async([weak] {
        if (const auto screen = weak.lock())
            screen->updateViewBody();
    });
}

void DeviceSettingView::updateViewBody()
{
    const auto identity = deviceIdentity();
    // Nothing is drawn until a model, its identity and the loaded view are all present.
    if (!m_device || !identity || !isViewLoaded())
        return;
    // The name field is filled once per appearance, so later refreshes do not overwrite the user's
    // typing.
    if (!m_namelabelInited) {
        m_deviceNameField->setText(m_device->Name());
        m_namelabelInited = true;
    }

    std::weak_ptr<DeviceSettingView> weak = self();
    DispatchQueue::main()->async([weak] {
        const auto screen = weak.lock();
        if (!screen || !screen->m_device)
            return;
        // A refused stored password takes priority over both lines, and each asks for the
        // password.
        if (screen->m_isLocalBlePasswordWrong) {
            screen->m_bleSetLabel->setText(key("SettingView_BLEHasPwMsgBle"));
            screen->m_ssidLabel->setText(key("SettingView_BLEHasPwMsgWifi"));
        } else if (screen->m_device->isBleSetPasswordForConnect()) {
            screen->m_bleSetLabel->setText(key("SettingView_BLEHadsetPw"));
        } else {
            screen->m_bleSetLabel->setText(key("SettingView_BLEHaveNoPw"));
        }
    });

    // The serial line follows the current tap mode, so a refresh does not reset it to the serial.
    showSerialLine(m_snlabelshowmsg);
    m_deviceTypeNumLabel->setText(VXProductsList::sharedVXProductsList()->productCodeForSNString(identity->devSN()));

    DispatchQueue::main()->async([weak] {
        const auto screen = weak.lock();
        if (!screen || !screen->m_device)
            return;
        // While the stored password is refused the device tells nothing about its Wi-Fi: the
        // line keeps asking for the password.
        if (screen->m_isLocalBlePasswordWrong)
            return;
        const auto ssid = screen->m_device->CurrentSSID();
        UILabel* line = screen->m_ssidLabel;
        // Waiting text until a report arrives, while no SSID is known, or while the lock runs
        // after the Wi-Fi screen closes.
        if (!screen->m_hadGetWifiStateFirstTime || !ssid || screen->m_wifiSettingStateLockTimer->isLock()) {
            line->setText(key("SettingView_Wifi_Waitting"));
            return;
        }
        const QString name = ssid->ssidName();
        // State 1 shows connected or no-internet from internetConnectable. State 2 shows
        // connecting and remembers the name.
        if (ssid->wifiState() == 1) {
            line->setText(ssid->internetConnectable() == 1 ? keyFormat("SettingView_Wifi_HadConnected%@", name)
                                                           : keyFormat("SettingView_Wifi_%@NoInternet", name));
        } else if (ssid->wifiState() == 2) {
            line->setText(keyFormat("SettingView_Wifi_Connecting%@", name));
            screen->m_lastConnectedSSID = name;
            screen->m_bShowConnectedField = true;
        } else if (screen->m_bShowConnectedField) {
            line->setText(keyFormat("SettingView_Wifi_ConnectFaild%@", screen->m_lastConnectedSSID));
            screen->m_bShowConnectedField = false;
            screen->m_lastConnectedSSID = QString();
        } else {
            line->setText(key("SettingView_Wifi_NoWifi"));
        }
    });
}

void DeviceSettingView::showSerialLine(int32_t which)
{
    const auto identity = deviceIdentity();
    if (!identity)
        return;
    switch (which) {
    case ShowsSerial:
        m_deviceSNLabel->setText(identity->devSN());
        break;
    case ShowsDeviceID:
        m_deviceSNLabel->setText(identity->devID());
        break;
    case ShowsAccountName:
        // The account name comes from the local XMPP identity; an unknown mode leaves the label as
        // it is.
        m_deviceSNLabel->setText(AppCoreData::sharedAppCoreData()->GetLocalXMPPUDID());
        break;
    default:
        break;
    }
}

void DeviceSettingView::SNLabelClick()
{
    const auto identity = deviceIdentity();
    const QDateTime now = Clock::now();
    // fabs keeps the gap positive even if the clock moved backwards between taps.
    const double dt = std::fabs(double(m_debugLastClickLabelTime.msecsTo(now)) / 1000.0);
    switch (m_snlabelshowmsg) {
    case ShowsSerial:
        // A slow tap resets the mode's text and starts a new count at 1.
        if (dt >= SerialTapWindowSeconds) {
            m_deviceSNTitleLabel->setText(key("SettingView_DeviceSN"));
            if (identity)
                m_deviceSNLabel->setText(identity->devSN());
            m_debugClickSNLabelCount = 1;
        } else {
            // Quick taps count up from 1, 2 and 3; the tap that finds 3 switches to the device ID.
            // That is the fourth tap after the count was reset to 1.
            const int32_t before = m_debugClickSNLabelCount++;
            if (before >= 3) {
                m_debugClickSNLabelCount = 0;
                m_deviceSNTitleLabel->setText(key("SettingView_DeviceID"));
                if (identity)
                    m_deviceSNLabel->setText(identity->devID());
                m_snlabelshowmsg = ShowsDeviceID;
            }
        }
        break;
    // From the device ID, any tap shows the account name; the tap after that returns to the
    // serial.
    case ShowsDeviceID:
        m_deviceSNTitleLabel->setText(QStringLiteral("App JID"));
        m_deviceSNLabel->setText(AppCoreData::sharedAppCoreData()->GetLocalXMPPUDID());
        m_debugClickSNLabelCount = 0;
        m_snlabelshowmsg = ShowsAccountName;
        break;
    default:
        m_deviceSNTitleLabel->setText(key("SettingView_DeviceSN"));
        if (identity)
            m_deviceSNLabel->setText(identity->devSN());
        m_snlabelshowmsg = ShowsSerial;
        m_debugClickSNLabelCount = 0;
        break;
    }
    m_debugLastClickLabelTime = now;
}

// ---- setting buttons ----------------------------------------------------------------------------

void DeviceSettingView::setLineColour(UILabel* line, const QColor& colour, bool queued)
{
    // A colour set at once is also queued, behind any colour still waiting there: a press's
    // queued blue, when press and release are handled in one pass (a quick click), would
    // otherwise come after the release's grey and stay.
    if (!queued)
        line->setTextColor(colour);
    // A QPointer is used so a label deleted before the queued block runs is skipped.
    QPointer<UILabel> target(line);
    DispatchQueue::main()->async([target, colour] {
        if (target)
            target->setTextColor(colour);
    });
}

void DeviceSettingView::OnWifiSettingButtonTouchTouchDown(UIControl*)
{
    // A press sets its colour only through the queue.
    setLineColour(m_ssidLabel, kTouchedColour, true);
}

void DeviceSettingView::OnBLESettingButtonTouchDown(UIControl*)
{
    setLineColour(m_bleSetLabel, kTouchedColour, true);
}

void DeviceSettingView::OnWifiSettingButtonCancel(UIControl*)
{
    setLineColour(m_ssidLabel, kLineColour, true);
}

void DeviceSettingView::OnBLESettingButtonCancel(UIControl*)
{
    setLineColour(m_bleSetLabel, kLineColour, true);
}

void DeviceSettingView::OnWifiSettingButtonClicked(UIControl*)
{
    settingButtonPressed(PasswordForWifi);
    // On click the grey is set at once and queued again, after any blue still waiting.
    setLineColour(m_ssidLabel, kLineColour, false);
}

void DeviceSettingView::OnBLESettingButtonClicked(UIControl*)
{
    settingButtonPressed(PasswordForBluetooth);
    setLineColour(m_bleSetLabel, kLineColour, true);
}

void DeviceSettingView::settingButtonPressed(int32_t which)
{
    // A refused password comes first: polling pauses and the prompt opens. The pressed row is
    // remembered so DelayShowConfirmPwdResult presses it again once a password is accepted.
    if (m_needInputBLEPassword) {
        m_pauseQueryNetworkState = true;
        m_passwordFieldFor = which;
        passwordViewFadeIn();
        return;
    }
    const auto core = AppCoreData::sharedAppCoreData();
    // Phone Bluetooth off: the manager is opened with an alert and no link is sought.
    if (!BlePoweredOnFlag) {
        core->OpenBluetoothManagerWithAlert(true);
        return;
    }
    AppCoreData::BleLookupError error;
    mBleDev = core->getAndConnectBLEDeviceID(deviceIdentity(), &error);
    const auto peripheral = mBleDev ? mBleDev->activePeripheral() : nullptr;
    // Only a connected peripheral opens a setting screen; any other case shows the lookup error's
    // alert.
    if (peripheral && peripheral->state() == BlePeripheralState::Connected) {
        // Polling stays paused until BLESettingViewWillBack or the Wi-Fi lock timer resumes it.
        m_pauseQueryNetworkState = true;
        if (const auto& commands = mBleDev->BleCommuCtrl())
            commands->CleanAllTaskWaitTobeDone();
        if (which == PasswordForWifi)
            openWifiSetting(mBleDev);
        else
            openBluetoothSetting(mBleDev);
        return;
    }
    showLookupFailure(error.code);
}

void DeviceSettingView::showLookupFailure(int32_t code)
{
    QString title;
    QString message;
    switch (code) {
    // Not found, and the two serial mix-ups, get their own texts; any other code, including a
    // found but unconnected device, gets the connecting text.
    case AppCoreData::BleLookupNotFound:
        title = key("SettingView_BLEFoundNoDeviceTitle");
        message = key("SettingView_BLEFoundNoDeviceMsg");
        break;
    case AppCoreData::BleLookupNameMoved:
    case AppCoreData::BleLookupIdentifierReused:
        title = key("SettingView_BLESNErrAlertTitle");
        message = key("SettingView_BLESNErrAlertMsg");
        break;
    default:
        title = key("SettingView_isConnectingAlertTitle");
        message = key("SettingView_isConnectingAlertMsg");
        break;
    }
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    alert->addCancelButtonTitle(QStringLiteral("OK"), nullptr);
    showAlert(alert);
}

void DeviceSettingView::showAlert(const std::shared_ptr<QNCompatibleAlert>& alert)
{
    // The alert is held in m_lastAlert, replacing the one held before.
    m_lastAlert = alert;
    alert->showOnViewController(self(), true);
}

void DeviceSettingView::openWifiSetting(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    auto wifi = std::make_shared<VXWifiSettingViewController>();
    wifi->setOwner(std::static_pointer_cast<WifiSettingViewDelegate>(self()));
    wifi->setBleDevice(link);
    // The opened screen is held by m_openedScreen; it is presented on a later main-queue turn.
    m_openedScreen = wifi;
    std::weak_ptr<DeviceSettingView> weak = self();
    DispatchQueue::main()->async([weak, wifi] {
        if (const auto screen = weak.lock())
            screen->presentViewController(wifi, true);
    });
}

void DeviceSettingView::openBluetoothSetting(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    auto sheet = std::make_shared<VXBluetoothSettingView>();
    // Kept so BLESettingViewWillBack can hide it.
    m_bleSettingView = sheet;
    sheet->setDelegate(std::static_pointer_cast<VXBluetoothSettingViewDelegate>(self()));
    sheet->setBlePurify(link);
    sheet->view()->setFrame(view()->frame());
    std::weak_ptr<DeviceSettingView> weak = self();
    std::weak_ptr<VXBluetoothSettingView> weakSheet = sheet;
    DispatchQueue::main()->async([weak, weakSheet] {
        const auto screen = weak.lock();
        const auto s = weakSheet.lock();
        if (!screen || !s)
            return;
        s->showInView(screen->view(), true);
        // After showing in the root view, the sheet is reframed to the root's bounds.
        s->view()->setFrame(screen->view()->bounds());
    });
}

void DeviceSettingView::BLESettingViewWillBack()
{
    // The queued block holds the sheet until it fades out; the fade holds it to its end.
    if (auto sheet = m_bleSettingView)
        DispatchQueue::main()->async([sheet] { sheet->hideOutView(); });
    // The screen's reference is dropped at once, and polling resumes.
    m_bleSettingView.reset();
    m_pauseQueryNetworkState = false;
    updateView();
}

void DeviceSettingView::UpdateLocalBLEConnectPassword(const QString& password)
{
    if (const auto identity = deviceIdentity())
        identity->setBlePassword(password);
    m_isLocalBlePasswordWrong = false;
    saveDeviceIdentity();
    updateView();
}

void DeviceSettingView::WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    // The link's messages are routed back to this screen.
    if (link)
        link->setDelegateMsg(std::static_pointer_cast<bleRemoteDeviceMesageDelegate>(self()));
    std::weak_ptr<DeviceSettingView> weak = self();
    DispatchQueue::main()->async([weak] {
        if (const auto screen = weak.lock())
            screen->dismissViewControllerAnimated(true);
    });
    // The old SSID is cleared so it is not shown after the change.
    if (m_device)
        m_device->setCurrentSSID(nullptr);
    // Polling stays paused, and the Wi-Fi line shows waiting, until WifiLineLockSeconds have
    // passed.
    m_wifiSettingStateLockTimer->startTimerTimingSecond(WifiLineLockSeconds, [weak] {
        if (const auto screen = weak.lock())
            screen->m_pauseQueryNetworkState = false;
    });
    updateView();
}

// ---- rename, unbind, back -----------------------------------------------------------------------

void DeviceSettingView::OnBackButtonClicked(UIControl*)
{
    settingViewWillGoback();
}

void DeviceSettingView::OnConfirmBtnClicked(UIControl*)
{
    GetStrFromTextfieldAndRename();
    // Disabled so a second tap cannot rename again while the screen closes.
    m_confirmButton->setEnabled(false);
    settingViewWillGoback();
}

void DeviceSettingView::GetStrFromTextfieldAndRename()
{
    const auto identity = deviceIdentity();
    if (!identity)
        return;
    identity->setDevName(m_deviceNameField->text());
    reportRename(identity);
}

void DeviceSettingView::settingViewWillGoback()
{
    std::weak_ptr<DeviceSettingView> weak = self();
    DispatchQueue::main()->async([weak] {
        if (const auto screen = weak.lock())
            screen->dismissViewControllerAnimated(true);
    });
    const auto core = AppCoreData::sharedAppCoreData();
    // This device's Bluetooth link is disconnected and the manager closed before the queued
    // dismissal runs.
    if (const auto identity = deviceIdentity())
        core->DisconnectPurifyBleWithBleSN(identity->devBleUUID());
    core->CloseBluetoothManager();
}

void DeviceSettingView::OnUnbindingBtnClicked(UIControl*)
{
    const auto identity = deviceIdentity();
    if (!identity)
        return;
    // The confirmation names the device; removal only happens from the destructive button.
    auto alert = std::make_shared<QNCompatibleAlert>(
        QStringLiteral("确认解绑设备"),
        Localization::format(QStringLiteral("确认将解绑设备“%@”吗？解绑设备后将无法获得设备的实时信息且无法远程操控设备。"),
                             identity->devName()),
        1);
    std::weak_ptr<DeviceSettingView> weak = self();
    alert->addDestructiveButtonTitle(QStringLiteral("解绑"), [weak] {
        if (const auto screen = weak.lock())
            screen->unbindConfirmed();
    });
    alert->addCancelButtonTitle(QStringLiteral("取消"), nullptr);
    showAlert(alert);
}

void DeviceSettingView::unbindConfirmed()
{
    const auto identity = deviceIdentity();
    if (!identity)
        return;
    // While offline the registrar keeps the removal and sends it after the next login.
    AppDeviceRegister::sharedAppDeviceRegister()->ServerRemoveDeviceID(identity->devID());
    // Disabled so the removal cannot be sent twice.
    m_unbindingButton->setEnabled(false);
    reportUnbind(identity);
}

void DeviceSettingView::OnDeviceDetailButtonClicked(UIControl*)
{
    if (!m_device)
        return;
    auto screen = std::make_shared<DeviceVersionUpdateInfoView>();
    screen->setDevice(m_device);
    m_openedScreen = screen;
    std::weak_ptr<DeviceSettingView> weak = self();
    DispatchQueue::main()->async([weak, screen] {
        if (const auto opener = weak.lock())
            opener->presentViewController(screen, true);
    });
}

// ---- fields -------------------------------------------------------------------------------------

void DeviceSettingView::DeviceNameTextFieldClearBtn(UIControl*)
{
    m_deviceNameField->setText(QString());
    // An empty name cannot be confirmed, the same rule as OnNameFieldEditChage.
    m_confirmButton->setEnabled(false);
}

void DeviceSettingView::DeviceSNTextFieldClearBtn(UIControl*)
{
    m_deviceSNLabel->setText(QString());
    m_confirmButton->setEnabled(false);
}

void DeviceSettingView::OnNameFieldEditChage(UIControl*)
{
    m_confirmButton->setEnabled(!m_deviceNameField->text().isEmpty());
}

void DeviceSettingView::OnPasswordFieldEditChage(UIControl*)
{
    // Enabled only at exactly PasswordLength characters.
    m_blePasswordConfirmButton->setEnabled(m_blePasswordTextfield->text().size() == PasswordLength);
}

void DeviceSettingView::touchBackgroundDownEvent(UIControl*)
{
    if (m_deviceNameField->isFirstResponder())
        m_deviceNameField->resignFirstResponder();
    if (m_blePasswordTextfield->isFirstResponder())
        m_blePasswordTextfield->resignFirstResponder();
}

bool DeviceSettingView::textFieldShouldReturn(UITextField* textField)
{
    textField->resignFirstResponder();
    return true;
}

void DeviceSettingView::textFieldDidBeginEditing(UITextField*) {}

bool DeviceSettingView::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                const QString& string)
{
    using namespace SettingsScreenKit;
    using namespace SetupScreenKit;
    // The text the field would hold after the edit; an edit that leaves it empty is always
    // accepted.
    const QString candidate = resultOfEdit(textField->text(), range, string);
    if (candidate.isEmpty())
        return true;
    // Only the last character is checked. Example: pasting "ab!" into the name field is refused,
    // and the field is set to "ab".
    const QString last = lastCharacter(candidate);
    bool accept = true;
    switch (textField->tag()) {
    case SerialFieldTag:
        accept = !isWideCharacter(last) && (isAsciiLetterOrDigit(last) || last == QLatin1String("-"));
        break;
    case NameFieldTag:
        // Over-length edits are refused without changing the field.
        if (candidate.size() > NameMaxLength)
            return false;
        accept = isAsciiLetterOrDigit(last) || isWideCharacter(last);
        break;
    case PasswordFieldTag:
        if (candidate.size() > PasswordLength)
            return false;
        accept = isAsciiDigit(last);
        break;
    default:
        return true;
    }
    if (accept)
        return true;
    // A refused edit keeps everything but its last character.
    setTextAfterRefusal(textField, withoutLastCharacter(candidate));
    return false;
}

// ---- the password prompt ------------------------------------------------------------------------

void DeviceSettingView::passwordViewFadeIn()
{
    UIView* root = view();
    // Layout runs first so the root bounds are current when the prompt is sized.
    root->layoutIfNeeded();
    UIControl* prompt = m_inputBLEPasswordView;
    if (!m_isInitBLEPwViewSize) {
        prompt->setFrame(root->bounds());
        m_isInitBLEPwViewSize = true;
    }
    // Each opening starts with an empty field and a disabled confirm button.
    m_blePasswordConfirmButton->setEnabled(false);
    m_blePasswordTextfield->setText(QString());
    root->bringSubviewToFront(prompt);
    prompt->setHidden(false);
    // The prompt grows from PromptFadeScale and transparent to full size and opaque.
    prompt->setTransform(QTransform::fromScale(PromptFadeScale, PromptFadeScale));
    prompt->setAlpha(0);
    QPointer<UIView> target(prompt);
    UIView::animateWithDuration(PromptFadeSeconds, [target] {
        if (!target)
            return;
        target->setTransform(QTransform());
        target->setAlpha(1);
    });
    m_blePasswordTextfield->becomeFirstResponder();
}

void DeviceSettingView::passwordViewFadeOut()
{
    QPointer<UIView> target(m_inputBLEPasswordView.data());
    // A hidden or deleted prompt needs no fade-out.
    if (!target || target->isHidden())
        return;
    if (m_blePasswordTextfield->isFirstResponder())
        m_blePasswordTextfield->resignFirstResponder();
    UIView::animateWithDuration(
        PromptFadeSeconds,
        [target] {
            if (!target)
                return;
            target->setTransform(QTransform::fromScale(PromptFadeScale, PromptFadeScale));
            target->setAlpha(0);
        },
        [target](bool finished) {
            // A fade-in that started meanwhile keeps the prompt up.
            if (target && finished && target->alpha() == 0)
                target->setHidden(true);
        });
}

void DeviceSettingView::OnBLEPasswordViewTouchDown(UIControl*)
{
    passwordViewFadeOut();
    // Dismissing the prompt forgets which row was waiting, so no row is pressed again later.
    m_passwordFieldFor = PasswordForNone;
    m_userInputBLEPassword = false;
}

void DeviceSettingView::OnBLEPasswordConfirmButtonClicked(UIControl*)
{
    getTextfieldTextAndConfirmPassword();
}

void DeviceSettingView::getTextfieldTextAndConfirmPassword()
{
    m_userInputBLEPasswordString = m_blePasswordTextfield->text();
    // A password of the wrong form is ignored and the prompt stays open.
    if (!VextoraSystem::isVextoraBluetoothPassword(m_userInputBLEPasswordString))
        return;
    const auto identity = deviceIdentity();
    const auto link = identity ? AppCoreData::sharedAppCoreData()->getBleDeviceWithBleSN(identity->devBleUUID()) : nullptr;
    if (!link || !link->BleCommuCtrl())
        return;
    // The receive buffer and the queued tasks are cleared before the password check is sent.
    link->CleanReceiveBufManual();
    link->BleCommuCtrl()->CleanAllTaskWaitTobeDone();
    link->BleCommuCtrl()->ConfirmBLEProtocolPassword(m_userInputBLEPasswordString);
    m_userInputBLEPassword = true;
    passwordViewFadeOut();
    // The destructor cancels this delayed block, since it captures this directly.
    m_overlay.performAfterDelay(ConfirmActivityDelay, [this] { showConfirmPwsActivity(); });
}

void DeviceSettingView::showConfirmPwsActivity()
{
    m_overlay.displayActivityViewWithText(key("SettingView_BLEConnectingCheckPw"), true, false, true, 0, 0);
    std::weak_ptr<DeviceSettingView> weak = self();
    // If no result arrives in time, the overlay shows a timeout and is removed after
    // ConfirmTimeoutTextSeconds.
    startActivityTimer(ConfirmTimeoutSeconds, [weak] {
        const auto screen = weak.lock();
        if (!screen)
            return;
        screen->m_overlay.changeActivityViewWithText(key("SettingView_ConnectingTimeout"));
        screen->startActivityRemoveTimer(ConfirmTimeoutTextSeconds, nullptr);
    });
}

void DeviceSettingView::bleRemoteDeviceProtocolPasword(const QString& password, int32_t result)
{
    // True only when this reply answers the password typed into the prompt.
    const bool typed = m_userInputBLEPassword && password == m_userInputBLEPasswordString;
    // Results 0 and 2 clear all password flags and resume polling. 0 stores the password given and
    // 2 stores the default one.
    if (result == 0 || result == 2) {
        m_pauseQueryNetworkState = false;
        m_needInputBLEPassword = false;
        m_isLocalBlePasswordWrong = false;
        m_bleSetLabel->setText(key(result == 0 ? "SettingView_BLEHadsetPw" : "SettingView_BLEHaveNoPw"));
        m_ssidLabel->setText(key("SettingView_Wifi_Waitting"));
        UpdateLocalBLEConnectPassword(result == 0 ? password : VXDevID::defaultBlePassword());
        if (typed) {
            m_userInputBLEPassword = false;
            m_userInputBLEPasswordString = QString();
            m_overlay.performAfterDelay(ResultDelaySeconds, [this, result] { DelayShowConfirmPwdResult(result); });
        }
        return;
    }
    // Result 1 is a refusal: polling pauses, the next row press opens the prompt, and both lines
    // ask for the password.
    if (result == 1) {
        if (typed) {
            m_userInputBLEPassword = false;
            m_overlay.performAfterDelay(ResultDelaySeconds, [this] { DelayShowConfirmPwdResult(1); });
        }
        m_pauseQueryNetworkState = true;
        m_needInputBLEPassword = true;
        m_isLocalBlePasswordWrong = true;
        updateView();
        return;
    }
    // Any other result only resumes polling.
    m_pauseQueryNetworkState = false;
}

void DeviceSettingView::DelayShowConfirmPwdResult(int32_t result)
{
    std::weak_ptr<DeviceSettingView> weak = self();
    // On success the overlay is removed after ResultShownSeconds, and the row that was waiting for
    // the password is pressed again.
    if (result == 0 || result == 2) {
        m_overlay.changeActivityViewWithText(key("SettingView_BLEPwCheckOK"));
        startActivityRemoveTimer(ResultShownSeconds, [weak] {
            const auto screen = weak.lock();
            if (!screen)
                return;
            const int32_t pending = screen->m_passwordFieldFor;
            if (pending == PasswordForWifi)
                screen->OnWifiSettingButtonClicked(screen->m_wifiSettingButton);
            else if (pending == PasswordForBluetooth)
                screen->OnBLESettingButtonClicked(screen->m_bleSettingButton);
            screen->m_passwordFieldFor = PasswordForNone;
        });
    } else if (result == 1) {
        // On failure the prompt reopens once the overlay is removed.
        m_overlay.changeActivityViewWithText(key("SettingView_BLEPwCheckFaild"));
        startActivityRemoveTimer(ResultShownSeconds, [weak] {
            if (const auto screen = weak.lock())
                screen->passwordViewFadeIn();
        });
    }
}

// ---- activity overlay ---------------------------------------------------------------------------

void DeviceSettingView::removeActivityView()
{
    m_overlay.removeActivityView();
    // exchange clears the completion before running it, so it runs only once.
    auto completion = std::exchange(mRemoveActivtyCompletion, nullptr);
    if (completion)
        completion();
}

void DeviceSettingView::stopActivityTimerSlot()
{
    if (m_passwordConfirmActivityTimer)
        m_passwordConfirmActivityTimer->invalidate();
    m_passwordConfirmActivityTimer.reset();
}

void DeviceSettingView::startActivityTimer(double seconds, std::function<void()> completion)
{
    // Timeout and removal share one timer slot, so a removal started by a result replaces a
    // pending timeout.
    stopActivityTimerSlot();
    mActivtyCompletion = std::move(completion);
    std::weak_ptr<DeviceSettingView> weak = self();
    m_passwordConfirmActivityTimer = RunLoopTimer::schedule(seconds, false, [weak] {
        if (const auto screen = weak.lock())
            screen->funcWhenActivityCompletion();
    });
}

void DeviceSettingView::startActivityRemoveTimer(double seconds, std::function<void()> completion)
{
    stopActivityTimerSlot();
    mRemoveActivtyCompletion = std::move(completion);
    std::weak_ptr<DeviceSettingView> weak = self();
    m_passwordConfirmActivityTimer = RunLoopTimer::schedule(seconds, false, [weak] {
        if (const auto screen = weak.lock())
            screen->removeActivityView();
    });
}

void DeviceSettingView::funcWhenActivityCompletion()
{
    // Taken out before running, so a timer firing again finds nothing to run.
    auto completion = std::exchange(mActivtyCompletion, nullptr);
    if (completion)
        completion();
}
