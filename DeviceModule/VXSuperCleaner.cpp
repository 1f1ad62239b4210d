/*
 * Implements the purifier model. The two factories build a model owned by a shared pointer and set
 * it up from an identity or a Bluetooth advertisement. Only then do they create the hardware and
 * version records, because the version state needs the model's own shared pointer. User setters
 * record the controls before changing them and hand both to sendUserControl with the power lock.
 * Reports are copied into a ReportedState and applied in three steps. Every outward call goes to
 * the info delegate, or to an optional interface that the delegate may also implement, found by
 * dynamic cast.
 */
#include "DeviceModule/VXSuperCleaner.h"

#include "DeviceModule/VXCleanerVersionState.h"
#include "DeviceModule/VXDevID.h"
#include "core/VextoraSystem.h"

#include <cstring>

// The base model is given the three connection tags this model uses for its server requests:
// location, history and filter display.
VXSuperCleaner::VXSuperCleaner(Passkey) : VXDeviceModel(RequestTags{TagLocation, TagHistory, TagFilterDisplay})
{
}

VXSuperCleaner::~VXSuperCleaner()
{
    // Stops the lock timers so that none of them outlives the model.
    stopLockTimers();
}

std::shared_ptr<VXSuperCleaner> VXSuperCleaner::initByID(const std::shared_ptr<VXDevID>& identity)
{
    // The private passkey means only this class can construct a model, so every model is made by
    // make_shared and self() can use shared_from_this.
    auto cleaner = std::make_shared<VXSuperCleaner>(Passkey());
    cleaner->setUpFromIdentity(identity);
    // Must come after make_shared and set-up, because the version state is built from self().
    cleaner->makeVersionRecords();
    return cleaner;
}

std::shared_ptr<VXSuperCleaner> VXSuperCleaner::initByBleSN(const QString& peripheralID, const QString& advertisedName)
{
    auto cleaner = std::make_shared<VXSuperCleaner>(Passkey());
    cleaner->setUpFromBluetooth(peripheralID, advertisedName);
    cleaner->makeVersionRecords();
    return cleaner;
}

void VXSuperCleaner::makeVersionRecords()
{
    m_HwParameters = std::make_shared<VXCleanerHardwareParameters>();
    // initWithSuperDevice takes the model's own shared pointer, so this cannot run from the
    // constructor, where shared_from_this would throw std::bad_weak_ptr.
    m_UpdateState = VXCleanerVersionState::initWithSuperDevice(self());
}

std::shared_ptr<VXSuperCleaner> VXSuperCleaner::self()
{
    return std::static_pointer_cast<VXSuperCleaner>(shared_from_this());
}

// ---- user setters ---------------------------------------------------------------------------

int32_t VXSuperCleaner::UserSetDevicePowerSwitch(int8_t power)
{
    // Taken before any setter runs, so sendUserControl receives the controls as they were; the
    // delegate interface says a refused send undoes the change.
    const UserControls before = userControls();
    setPowerState(power);
    if (power == 0)
        setLocalAirQuantity(0);
    // Checks the stored state, not the argument. For example, power 1 sets run mode 0, while power
    // 0 leaves run mode as it was.
    if (PowerState() == 1)
        setRunMode(0);
    sendUserControl(before, m_powerLock);
    // Always 0; whether the record was sent is left to sendUserControl.
    return 0;
}

int32_t VXSuperCleaner::UserSetFilterStateToHadBeingCleanupForce(int32_t filter)
{
    return confirmFilter(filter, true);
}

std::unique_ptr<_usercontrolinfo> VXSuperCleaner::getDeviceUserControlState() const
{
    auto info = std::make_unique<_usercontrolinfo>();
    // Without an identity the product id bytes keep the zeros that make_unique's
    // value-initialisation gave them.
    if (m_DeviceID)
        VextoraSystem::translatHexString(m_DeviceID->devID(), info->ProductID, sizeof info->ProductID);
    info->PowerState = PowerState();
    info->LockState = LockState();
    info->RunMode = RunMode();
    // High speed is 120 (HighSpeedFanLevel), within int8_t's upper limit of 127.
    info->LocalAirQuantity = static_cast<int8_t>(LocalAirQuantity()); // 120 in high speed fits a signed byte
    return info;
}

bool VXSuperCleaner::SendLocalUserControlToRemoteDevice()
{
    const auto delegate = infoDelegate();
    // A missing delegate or a missing record both count as sent (true), so nothing is undone.
    if (!delegate)
        return true;
    const std::unique_ptr<_usercontrolinfo> info = getDeviceUserControlState();
    if (!info)
        return true;
    // The record lives until this function returns, which covers the delegate's use of it during
    // the call.
    return delegate->DeviceUserCtrlChange(self(), info.get());
}

bool VXSuperCleaner::sendForceSetFilterState(int32_t filter1, int32_t filter2, int32_t filter3)
{
    const auto delegate = infoDelegate();
    // A missing delegate also counts as sent.
    return !delegate || delegate->DeviceUserForceSetFilterState(self(), filter1, filter2, filter3);
}

// ---- reports --------------------------------------------------------------------------------

void VXSuperCleaner::updateDeviceRealtimeInfo(const std::shared_ptr<PurifyRealtimeInfo>& info)
{
    // Reports without a record, or for another product id, are dropped before any state changes.
    if (!info || !isReportForThisDevice(info->ProductID()))
        return;
    // Keeps a strong reference for the whole update, so the model stays alive even if a delegate
    // callback releases it.
    const auto keep = self();
    ReportedState state;
    state.PowerState = info->PowerState();
    state.LockState = info->LockState();
    state.RunMode = info->RunMode();
    state.LocalAirQuantity = info->LocalAirQuantity();
    state.AQI = info->LocalAQI();
    state.DustAQI = info->LocalDust();
    state.SmellAQI = info->LocalSmell();
    state.TemperatureTenths = info->LocalTemp();
    state.HumidityTenths = info->LocalHumidity();
    state.FilterState = {info->Filter1State(), info->Filter2State(), info->Filter3State()};
    state.FilterShowState = {info->Filter1ShowState(), info->Filter2ShowState(), info->Filter3ShowState()};
    // Controls first, then environment, then finishReport; the base model holds back fields the
    // user has just changed.
    applyReportedControls(state);
    applyReportedEnvironment(state);
    finishReport();
}

void VXSuperCleaner::updateDeviceProductInfo(const std::shared_ptr<VXCPurifyAndControllerAnd9331Info>& info)
{
    if (!info)
        return;
    const auto keep = self();
    // Each of the three module records may be absent; only those present overwrite their fields.
    const auto c1 = info->purifyProductInfo();
    const auto c2 = info->controllerProductInfo();
    const auto wifi = info->nm9331ProductInfo();
    if (c1) {
        if (m_DeviceID) {
            m_DeviceID->setDevID(c1->ProductID());
            m_DeviceID->setDevSN(c1->ProductSN());
        }
        m_HwParameters->setProductModelNo(c1->ProductModelNo());
        // The C1 values are cut to 16 bits for the hardware record, while the C2 and 9331 values
        // are passed on as they come.
        m_HwParameters->setC1HwVer(static_cast<int16_t>(c1->ProductHwVer()));
        m_HwParameters->setC1FwVer(static_cast<int16_t>(c1->LocalFwVer()));
        m_HwParameters->setC1BLVer(static_cast<int16_t>(c1->LocalBLVer()));
        m_HwParameters->setC1ProtocolVer(static_cast<int16_t>(c1->ProtocolVer()));
        m_HwParameters->setC1ManfcConfigVer(static_cast<int16_t>(c1->ManfcConfigVer()));
        m_HwParameters->setFilter3ID(c1->Filter3ID());
    }
    if (c2) {
        m_HwParameters->setC2HwVer(c2->ProductHwVer());
        m_HwParameters->setC2FwVer(c2->LocalFwVer());
        m_HwParameters->setC2BLVer(c2->LocalBLVer());
        m_HwParameters->setC2ProtocolVer(c2->ProtocolVer());
    }
    if (wifi) {
        m_HwParameters->setN9331HwVer(wifi->ProductHwVer());
        m_HwParameters->setN9331FwVer(wifi->LocalFwVer());
        m_HwParameters->setN9331BLVer(wifi->LocalBLVer());
        m_HwParameters->setN9331ProtocolVer(wifi->ProtocolVer());
    }
    // Only a delegate that also implements CleanerProductInfoChangeDelegate is told, and it is
    // told even when all three records were absent.
    if (const auto delegate = std::dynamic_pointer_cast<CleanerProductInfoChangeDelegate>(infoDelegate()))
        delegate->CleanerProductInfoChange(self());
}

void VXSuperCleaner::updateDeviceProductC1ModuleInfo(const _purifyproductinfo* info)
{
    if (!info)
        return;
    const auto keep = self();
    if (m_DeviceID) {
        // The id arrives as raw bytes and is stored as hex text built from the whole field.
        m_DeviceID->setDevID(VextoraSystem::translatHexStringFromCharArray(info->ProductID, sizeof info->ProductID));
        // The serial field is padded with zero bytes after the serial.
        const size_t length = strnlen(info->ProductSN, sizeof info->ProductSN);
        // For example, ten serial bytes followed by zeros give a length of 10; strnlen stops at
        // the field size when there is no zero.
        m_DeviceID->setDevSN(VextoraSystem::translatASCIIStringFromCharArray(info->ProductSN, uint32_t(length)));
    }
    m_HwParameters->setProductModelNo(info->ProductModelNo);
    m_HwParameters->setC1HwVer(info->ProductHwVer);
    m_HwParameters->setC1FwVer(info->LocalFwVer);
    m_HwParameters->setC1BLVer(info->LocalBLVer);
    m_HwParameters->setC1ProtocolVer(info->ProtocolVer);
    m_HwParameters->setC1ManfcConfigVer(info->ManfcConfigVer);
    m_HwParameters->setFilter3ID(VextoraSystem::translatHexStringFromCharArray(info->Filter3ID, sizeof info->Filter3ID));
    if (const auto delegate = std::dynamic_pointer_cast<CleanerProductInfoChangeDelegate>(infoDelegate()))
        delegate->CleanerProductInfoChange(self());
}

bool VXSuperCleaner::isBleSetPasswordForConnect() const
{
    const QString password = m_DeviceID ? m_DeviceID->blePassword() : QString();
    // True when no password is known (null, which includes having no identity) or when it differs
    // from the factory default.
    return password.isNull() || password != VXDevID::defaultBlePassword();
}

// ---- delegate calls -------------------------------------------------------------------------

void VXSuperCleaner::notifyIDInfoChange()
{
    // Called from the base model; skipped when the delegate does not implement this interface.
    if (const auto delegate = std::dynamic_pointer_cast<CleanerIDInfoChangeDelegate>(infoDelegate()))
        delegate->CleanerIDInfoChange(self());
}

void VXSuperCleaner::notifyRealtimeInfoChange()
{
    // Skipped when the delegate does not implement CleanerRealtimeInfoChangeDelegate.
    if (const auto delegate = std::dynamic_pointer_cast<CleanerRealtimeInfoChangeDelegate>(infoDelegate()))
        delegate->CleanerRealtimeInfoChange(self());
}

void VXSuperCleaner::notifyAQIListRefresh()
{
    // The AQI list delegate is held weakly and separately; once the screen is gone, lock() yields
    // null and nothing is called.
    if (const auto delegate = AQIListDelegate())
        delegate->RefreshAQIListOfDevice(self());
}
