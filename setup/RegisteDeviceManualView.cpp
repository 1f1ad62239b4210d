/*
 * Drives manual registration by serial number. The binding button reads both fields, checks them,
 * sends a product-info query for the serial and starts an 8 s wait. getDeviceProductInfo filters
 * the answers and builds a temporary cleaner or ventilation object from the matching record, and
 * RegistDeviceID then follows its id on the server and hands it to the delegate.
 * m_isWaitProductSNforRegist holds the awaited serial and gates every answer: null means nothing
 * is awaited. One timer serves both the answer wait and the 2 s pause before leaving, and starting
 * it always cancels the previous one.
 */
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
#include "registry/AppDeviceRegister.h"

#include "platform/foundation/DispatchQueue.h"

using namespace platform;

namespace {

// Looks up a localization key given as UTF-8.
QString text(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

} // namespace

RegisteDeviceManualView::RegisteDeviceManualView() : RegisteDeviceFormView("RegistView_ManualInputSNTitle") {}

// Removes the listener only while still subscribed; the cast picks the
// XmppDeviceProductInfoListener base, since the class also derives from the form view.
RegisteDeviceManualView::~RegisteDeviceManualView()
{
    if (m_subscribed)
        XmppCommuController::sharedXmppCommuController()->removeDelegate(static_cast<XmppDeviceProductInfoListener*>(this));
    if (m_activeTimeOutTimer)
        m_activeTimeOutTimer->invalidate();
}

// shared_from_this yields the base type, and the cast is sound because the object is this class;
// the screen must already be owned by a shared_ptr.
std::shared_ptr<RegisteDeviceManualView> RegisteDeviceManualView::self()
{
    return std::static_pointer_cast<RegisteDeviceManualView>(shared_from_this());
}

// ---- layout -----------------------------------------------------------------------------------

void RegisteDeviceManualView::loadView()
{
    RegisteDeviceFormView::loadView();
    // Matches the serial edit rule below, which refuses anything but ASCII letters and digits.
    m_serialField->setKeyboardType(UIKeyboardType::ASCIICapable);
}

void RegisteDeviceManualView::viewWillAppear(bool animated)
{
    RegisteDeviceFormView::viewWillAppear(animated);
    // The flag keeps repeated appearances from registering the listener twice; viewWillDisappear
    // clears it.
    if (!m_subscribed) {
        XmppCommuController::sharedXmppCommuController()->addDelegateInMainQueue(self());
        m_subscribed = true;
    }
}

void RegisteDeviceManualView::viewWillDisappear(bool animated)
{
    // Ends the registration flow: no more answers arrive, and the pending time-out and overlay are
    // cancelled, so no alert fires over the next screen.
    VXDBaseViewController::viewWillDisappear(animated);
    XmppCommuController::sharedXmppCommuController()->removeDelegate(static_cast<XmppDeviceProductInfoListener*>(this));
    m_subscribed = false;
    stopTimeoutActivityView();
    removeActivityView();
}

void RegisteDeviceManualView::leaveWithoutRegistering()
{
    // Leaves with nothing registered; registViewWillGobackSuccess ignores the flag.
    registViewWillGobackSuccess(false);
}

void RegisteDeviceManualView::showAlert(const QString& title, const QString& message, const QString& button,
                                        std::function<void()> action)
{
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    // The single button closes the alert and runs the action, which may be empty (the default
    // argument).
    alert->addCancelButtonTitle(button, std::move(action));
    alert->showOnViewController(self(), true);
}

void RegisteDeviceManualView::updateView()
{
    // Before the view is loaded the fields do not exist to update.
    if (!isViewLoaded())
        return;
    SetDeviceSNLabelEnable(true);
    // Binding is possible only with both texts typed; e.g. serial "ABC123" with an empty name
    // keeps the button disabled.
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceManualView::SetDeviceSNLabelEnable(bool enable)
{
    m_serialField->setEnabled(enable);
    styleField(m_serialField, enable);
    // The name field is always editable and looks like an editable serial field.
    styleField(m_nameField, true);
}

// ---- actions ----------------------------------------------------------------------------------

void RegisteDeviceManualView::OnBindingBtnClicked(UIControl*)
{
    // Both keyboards go down before the alert or the overlay of the check appears.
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

void RegisteDeviceManualView::registViewWillGobackSuccess(bool)
{
    // Captured weakly, so a screen released before the main queue runs the block is not dismissed;
    // deferring lets the caller, such as a timer, finish first.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        if (auto s = weak.lock())
            s->dismissViewControllerAnimated(true);
    });
}

// ---- registration -----------------------------------------------------------------------------

int32_t RegisteDeviceManualView::checkInputSN(const QString& serial, const QString& name)
{
    // Only null is refused here; GetStrFromTextfieldAndRegist turns null into empty first, so
    // empty texts go on to the serial test.
    if (serial.isNull() || name.isNull())
        return 0;
    // Placeholder text taken for input is refused, compared ignoring case.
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
    // A refused serial alerts and sends nothing; the button ends up disabled in both branches.
    if (!checkInputSN(serial, name)) {
        showAlert(text("RegistView_SNErrTitle"), text("RegistView_SNErrMsg"), QStringLiteral("OK"));
    } else {
        // The serial stored next is what getDeviceProductInfo compares answers against, ignoring
        // case.
        XmppCommuController::sharedXmppCommuController()->sendQueryProductInfoToDevice(serial);
        m_isWaitProductSNforRegist = serial;
        displayActivityViewAfterRequest("RegistView_CheckSNFromServer");
        // On expiry QueryProductInfoTimeOut clears the awaited serial and alerts.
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
    // Any result other than 1 from the robot counts as the serial being unknown and ends the wait.
    if (result != 1) {
        m_isWaitProductSNforRegist = QString();
        showAlert(text("RegistView_RegistFaild"), text("RegistView_FoundNoSN"), text("RegistView_ConfirmBtn"));
        stopTimeoutActivityView();
        removeActivityView();
        return;
    }
    // The record's dynamic class picks the kind; a record of neither class, or one without product
    // info, is ignored and the wait runs on to the time-out.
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
    // Cleared first, so a second matching answer does nothing.
    m_isWaitProductSNforRegist = QString();

    // The device object starts from a fresh identity holding only the product id, then is filled
    // from the whole record.
    auto identity = std::make_shared<VXDevID>();
    identity->setDevID(productID);
    // Which object is made depends on whether the record is a purifier record, not on which info
    // branch matched.
    if (purifier) {
        mTempSaveCleaner = VXSuperCleaner::initByID(identity);
        mTempSaveCleaner->updateDeviceProductInfo(purifier);
    } else {
        mTempSaveVentilation = VXAirVentilationer::initByID(identity);
        mTempSaveVentilation->updateDeviceProductInfo(ventilation);
    }
    // A fresh 8 s for the server registration; its expiry still runs QueryProductInfoTimeOut.
    restartTimeoutActivityView(kAnswerSeconds);
    m_activity.changeActivityViewWithText(text("RegistView_RegistActiveView"));
    RegistDeviceID();
}

// Takes the identity from whichever temporary device was built, cleaner first; with neither, or an
// empty id, it returns and leaves the temporaries and the timer as they are.
void RegisteDeviceManualView::RegistDeviceID()
{
    std::shared_ptr<VXDevID> identity;
    if (mTempSaveCleaner)
        identity = mTempSaveCleaner->DeviceID();
    else if (mTempSaveVentilation)
        identity = mTempSaveVentilation->DeviceID();
    if (!identity || identity->devID().isEmpty())
        return;
    // The returned flag decides the outcome at once.
    if (AppDeviceRegister::sharedAppDeviceRegister()->ServerRegistDeviceID(identity->devID())) {
        // With the delegate gone the server registration still stands and the success path still
        // runs; only the naming and hand-over are skipped.
        if (auto d = m_delegate.lock()) {
            identity->setDevName(m_nameField->text());
            d->OnNewVXDeviceIDAddInApp(identity);
        }
        m_activity.changeActivityViewWithText(text("RegistView_RegistSuccess"));
        // The 8 s timer is replaced by a 2 s one that leaves through RegistDeviceSuccess; the
        // timer wrapper runs it only while the screen still exists.
        restartTimeoutActivityView(kLeaveAfterSuccessSeconds, [this] { RegistDeviceSuccess(); });
    } else {
        showAlert(text("RegistView_RegistFaild"), text("RegistView_RegistFaildMsg"), text("RegistView_ConfirmBtn"));
        stopTimeoutActivityView();
        removeActivityView();
    }
    // The temporaries live for this one attempt only, whether it succeeded or failed.
    mTempSaveCleaner.reset();
    mTempSaveVentilation.reset();
}

void RegisteDeviceManualView::RegistDeviceSuccess()
{
    // The overlay goes before the dismissal, which is deferred to the main queue.
    stopTimeoutActivityView();
    removeActivityView();
    registViewWillGobackSuccess(true);
}

// ---- time-out and overlay -------------------------------------------------------------------------

void RegisteDeviceManualView::startTimeoutActivityView(uint32_t seconds, std::function<void()> onTimeout)
{
    // Any running timer is cancelled first, so at most one countdown exists, and
    // restartTimeoutActivityView can simply forward.
    stopTimeoutActivityView();
    if (!onTimeout)
        onTimeout = [this] { QueryProductInfoTimeOut(); };
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // One-shot; the weak lock guards the captured this inside onTimeout, so a destroyed screen
    // runs nothing.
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
    // Reset as well as invalidated, so isTimeoutRunning reports false afterwards.
    if (m_activeTimeOutTimer)
        m_activeTimeOutTimer->invalidate();
    m_activeTimeOutTimer.reset();
}

void RegisteDeviceManualView::QueryProductInfoTimeOut()
{
    stopTimeoutActivityView();
    removeActivityView();
    // With the serial cleared, a late answer stops at the first check in getDeviceProductInfo.
    m_isWaitProductSNforRegist = QString();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The binding button, disabled since the query, comes back only when this alert is dismissed.
    showAlert(QStringLiteral("注册失败"), QStringLiteral("请核对输入序列号是否正确并重试"), QStringLiteral("确定"), [weak] {
        if (auto s = std::static_pointer_cast<RegisteDeviceManualView>(weak.lock()))
            s->setBindingButtonEnable(true);
    });
}

// ---- fields -------------------------------------------------------------------------------------

bool RegisteDeviceManualView::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                      const QString& string)
{
    // Judges the text as it would be after the edit; an edit that empties the field is always
    // allowed.
    const QString result = SetupScreenKit::resultOfEdit(textField->text(), range, string);
    if (result.isEmpty())
        return true;
    if (textField->tag() == kSerialFieldTag) {
        // Typing "A" after "12" gives "12A" and is accepted; "-" gives "12-", so the field is set
        // to "12" directly and the edit itself is refused.
        if (SetupScreenKit::isAsciiLetterOrDigit(SetupScreenKit::lastCharacter(result)))
            return true;
        SetupScreenKit::setTextAfterRefusal(textField, SetupScreenKit::withoutLastCharacter(result));
        return false;
    }
    if (textField->tag() == kNameFieldTag)
        return result.size() <= kNameMaxLength;
    return true;
}
