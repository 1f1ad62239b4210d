/*
 * Runs the Bluetooth bind flow on top of the shared registration form. The delegate supplies the
 * serial, name and link, and updateView copies them into the fields with the serial read-only.
 * Bind checks the serial against the link's identity, registers it on the server, tells the
 * delegate, then queries the device's Wi-Fi state and starts a 5 s timer. Either the device's
 * network-state answer (when it carries a current SSID) or the timer, whichever runs first, hands
 * the link back through sendBack. m_bWaitNetStateAfterRegist and m_returnTimer are the state these
 * steps share.
 */
#include "setup/RegisteDeviceBLEView.h"

#include "setup/SetupScreenKit.h"

#include "core/NSStringAdditions.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXSSIDNode.h"
#include "registry/AppDeviceRegister.h"

#include "platform/ui/UIAlertController.h"

using namespace platform;

namespace {

// Looks up the localized text for a string-table key.
QString text(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

} // namespace

RegisteDeviceBLEView::RegisteDeviceBLEView() : RegisteDeviceFormView("RegistView_DeviceSNTitle") {}

RegisteDeviceBLEView::~RegisteDeviceBLEView()
{
    // Invalidating the pending Wi-Fi timer keeps it from firing after the screen is gone.
    if (m_returnTimer)
        m_returnTimer->invalidate();
}

std::shared_ptr<RegisteDeviceBLEView> RegisteDeviceBLEView::self()
{
    // Works only while the screen is owned by a shared_ptr, because shared_from_this needs an
    // owner.
    return std::static_pointer_cast<RegisteDeviceBLEView>(shared_from_this());
}

// ---- layout -----------------------------------------------------------------------------------

void RegisteDeviceBLEView::loadView()
{
    RegisteDeviceFormView::loadView();
    // The name field gets the editable look; the serial field is styled read-only through
    // SetDeviceSNLabelEnable.
    styleField(m_nameField, true);
}

void RegisteDeviceBLEView::viewDidLoad()
{
    RegisteDeviceFormView::viewDidLoad();
    // Reset for each loaded view: the name may be prefilled once, no Wi-Fi alert is up, and no
    // earlier timer survives.
    m_isFirstSetNameLabel = true;
    m_UserAlertViewShowing = false;
    if (m_returnTimer)
        m_returnTimer->invalidate();
    m_returnTimer.reset();
}

void RegisteDeviceBLEView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    // The base removal also advances the overlay epoch, so a display request still queued is
    // dropped.
    removeActivityView();
}

void RegisteDeviceBLEView::leaveWithoutRegistering()
{
    // After the server alert the screen reports back with no success and no Wi-Fi setup, the same
    // as the back button.
    sendBack(false, false);
}

void RegisteDeviceBLEView::updateView()
{
    // Before the view loads, the setters only store the texts; viewWillAppear calls this again.
    if (!isViewLoaded())
        return;
    // The proposed name goes in only once and only into an empty field, so a later setDeviceName
    // never overwrites typing. Example: the field holds "Office" and the new name is "Purifier";
    // the field stays "Office".
    if (m_nameField->text().isEmpty() && !mDeviceName.isEmpty() && m_isFirstSetNameLabel) {
        m_nameField->setText(mDeviceName);
        m_isFirstSetNameLabel = false;
    }
    // The serial is always overwritten and kept read-only, so the bind button depends on the name
    // alone.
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

// ---- set-up ---------------------------------------------------------------------------------------

void RegisteDeviceBLEView::setDeviceSN(const QString& serial)
{
    // Only a null string is refused; an empty one is stored and clears the field.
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
    // A null link clears mBleDevice and registers no listener; binding then finds no identity and
    // does nothing.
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

void RegisteDeviceBLEView::sendBack(bool success, bool needsetWifi)
{
    // With the delegate gone, nothing is reported and the screen stays.
    if (auto d = m_delegate.lock())
        d->RegistViewBackSuccess(success, mBleDevice, needsetWifi);
}

// ---- binding ------------------------------------------------------------------------------------

void RegisteDeviceBLEView::GetStrFromTextfieldAndRegist()
{
    // Registration runs only when the field matches the link's own serial ignoring case, for
    // example "ab-12" against "AB-12".
    const QString serial = m_serialField->text();
    const auto device = mBleDevice ? mBleDevice->remoteVirtualDev() : nullptr;
    const auto identity = device ? device->DeviceID() : nullptr;
    if (identity && isEqualIgnoreCaseToString(serial, identity->devSN())) {
        // The overlay comes up 0.4 s after this request is handled, which is after the
        // registration below; a removal before then drops the request.
        displayActivityViewAfterRequest("RegistView_RegistActiveView");
        RegistDeviceID();
    }
    // Queued on the main queue after any enabling already queued; a later name edit can turn the
    // button back on.
    setBindingButtonEnable(false);
}

void RegisteDeviceBLEView::RegistDeviceID()
{
    const auto device = mBleDevice ? mBleDevice->remoteVirtualDev() : nullptr;
    const auto identity = device ? device->DeviceID() : nullptr;
    if (!identity)
        return;
    // On failure the alert comes up and the overlay is removed, which also drops the display
    // request posted just before if it is still queued.
    if (!AppDeviceRegister::sharedAppDeviceRegister()->ServerRegistDeviceID(identity->devID())) {
        auto alert = std::make_shared<QNCompatibleAlert>(text("RegistView_RegistFaild"), text("RegistView_RegistFaildMsg"), 1);
        alert->addCancelButtonTitle(text("RegistView_ConfirmBtn"), nullptr);
        alert->showOnViewController(self(), true);
        removeActivityView();
        return;
    }
    // From here the device is bound on the server; with no delegate the flow stops without the
    // Wi-Fi check.
    auto d = m_delegate.lock();
    if (!d)
        return;
    // Only a delegate that also derives from NewVXDeviceIDAddInAppDelegate is told, and the name
    // typed at bind time is written into the identity first.
    if (auto* adder = dynamic_cast<NewVXDeviceIDAddInAppDelegate*>(d.get())) {
        identity->setDevName(m_nameField->text());
        adder->OnNewVXDeviceIDAddInApp(identity);
    }
    m_activity.changeActivityViewWithText(text("RegistView_CheckRemoteNetworkState"));
    CheckRemoteDeviceNetworkStateAfterRegiste(mBleDevice);
}

void RegisteDeviceBLEView::CheckRemoteDeviceNetworkStateAfterRegiste(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    // Arms bleRemoteDeviceNetworkStateChange; answers that arrive while this flag is false are
    // ignored.
    m_bWaitNetStateAfterRegist = true;
    if (device && device->BleCommuCtrl())
        device->BleCommuCtrl()->Queue_SendtoControllerQueryWifiState();
    m_activity.performAfterDelay(kWifiStateSeconds, [this] { removeActivityView(); });
    // Any earlier timer is invalidated so that only one timeout is pending, and the weak capture
    // lets a destroyed screen skip it.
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
    // No answer came within 5 s, so the bind counts as a success without Wi-Fi setup.
    m_returnTimer.reset();
    removeActivityView();
    sendBack(true, false);
}

// ---- the link -----------------------------------------------------------------------------------

void RegisteDeviceBLEView::bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    // Becomes the listener of the link that reported, which may replace mBleDevice, then refreshes
    // the fields.
    setCurrentBlePurify(device);
    updateView();
}

void RegisteDeviceBLEView::bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    // The overlay and the timer go in every case, even for an answer the screen then ignores.
    removeActivityView();
    if (m_returnTimer)
        m_returnTimer->invalidate();
    m_returnTimer.reset();
    if (m_UserAlertViewShowing || !m_bWaitNetStateAfterRegist)
        return;
    // Cleared before use, so a second answer for the same bind is ignored.
    m_bWaitNetStateAfterRegist = false;
    // A null argument falls back to the kept link; with no current SSID the screen stays without
    // handing back.
    const auto link = device ? device : mBleDevice;
    const auto model = link ? link->remoteVirtualDev() : nullptr;
    const auto current = model ? model->CurrentSSID() : nullptr;
    if (!current)
        return;
    // A wifiState of 1 hands the link back with success and no setup; any other value asks the
    // user.
    if (current->wifiState() == 1) {
        sendBack(true, false);
        return;
    }
    // Never reset, so later answers cannot bring up a second alert.
    m_UserAlertViewShowing = true;
    auto alert = UIAlertController::alertControllerWithTitle(text("RegistView_DeviceNoWifi"), text("RegistView_DeviceNoWifiMsg"),
                                                             UIAlertControllerStyle::Alert);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Declining reports no success and no setup; "set up now" reports success with needsetWifi.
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
    // Judges the text the edit would produce; an empty result, such as deleting the last
    // character, is always allowed.
    const QString result = SetupScreenKit::resultOfEdit(textField->text(), range, string);
    if (result.isEmpty())
        return true;
    // Only the last character is tested. For the serial, "AB1" to "AB1-" is allowed, while "AB1_"
    // is refused and the field is set back to "AB1".
    const QString last = SetupScreenKit::lastCharacter(result);
    if (textField->tag() == kSerialFieldTag) {
        if (SetupScreenKit::isAsciiLetterOrDigit(last) || last == QLatin1String("-"))
            return true;
    } else if (textField->tag() == kNameFieldTag) {
        // Past 20 characters the edit is refused outright, and the field text is left unchanged.
        if (result.size() > kNameMaxLength)
            return false;
        // A last character that takes three UTF-8 bytes passes; two- and four-byte characters are
        // refused.
        if (SetupScreenKit::isAsciiLetterOrDigit(last) || last.toUtf8().size() == 3)
            return true;
    } else {
        return true;
    }
    // The field is given the result without its last character, and the system edit is cancelled.
    SetupScreenKit::setTextAfterRefusal(textField, SetupScreenKit::withoutLastCharacter(result));
    return false;
}

int32_t RegisteDeviceBLEView::checkInputSN(const QString& serial, const QString& name)
{
    // Null strings and untouched placeholder or title texts count as invalid; otherwise
    // VextoraSystem decides, and a valid serial gives 1.
    if (serial.isNull() || name.isNull())
        return 0;
    if (isEqualIgnoreCaseToString(serial, text("RegistView_DeviceSNPlacehold"))
        || isEqualIgnoreCaseToString(name, text("RegistView_DeviceNameTitle")))
        return 0;
    return VextoraSystem::isVextoraPurifyDeviceSNstr(serial) ? 1 : 0;
}
