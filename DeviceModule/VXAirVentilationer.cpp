/*
 * Models one ventilation unit on top of VXDeviceModel. The factories build it inside a shared
 * pointer and only then make the hardware and version records, which need self(). User setters
 * take a snapshot of the controls, change them and send the snapshot with the lock of the changed
 * control. Reports for this device overwrite each control only while its lock is not held, then
 * finish through the base. Product records fill the hardware parameters, and a timed query repeats
 * until a factory configuration supplies the maximum air volume.
 */
#include "DeviceModule/VXAirVentilationer.h"

#include "core/QNTimer.h"
#include "DeviceModule/VXDevID.h"
#include "core/VXLockTimer.h"
#include "DeviceModule/VXProductsList.h"
#include "DeviceModule/VXVentilationerVersionState.h"
#include "core/VextoraSystem.h"

#include <cstring>

// The base receives this type's connection tags 201, 202 and 203.
VXAirVentilationer::VXAirVentilationer(Passkey) : VXDeviceModel(RequestTags{TagLocation, TagHistory, TagFilterDisplay})
{
}

VXAirVentilationer::~VXAirVentilationer()
{
    // The base's locks, the two locks of its own and the repeating air-volume query are all
    // stopped, so none of their timers keeps running after the model is gone.
    stopLockTimers();
    for (const auto& timer : {m_heaterLock, m_circulationLock})
        if (timer)
            timer->stopTimer();
    stopGetVentilationAirVolumeDefine();
}

std::shared_ptr<VXAirVentilationer> VXAirVentilationer::initByID(const std::shared_ptr<VXDevID>& identity)
{
    // The version records are made after construction because self() relies on shared_from_this,
    // which only works once a shared pointer owns the object.
    auto unit = std::make_shared<VXAirVentilationer>(Passkey());
    unit->setUpFromIdentity(identity);
    unit->makeVersionRecords();
    return unit;
}

std::shared_ptr<VXAirVentilationer> VXAirVentilationer::initByBleSN(const QString& peripheralID, const QString& advertisedName)
{
    auto unit = std::make_shared<VXAirVentilationer>(Passkey());
    unit->setUpFromBluetooth(peripheralID, advertisedName);
    unit->makeVersionRecords();
    return unit;
}

void VXAirVentilationer::makeVersionRecords()
{
    m_HwParameters = std::make_shared<VXVentilationHardwareParameter>();
    // The version state is handed this model, so the model must already be shared-owned here.
    m_UpdateState = VXVentilationerVersionState::initWithVentilationer(self());
}

std::shared_ptr<VXAirVentilationer> VXAirVentilationer::self()
{
    // Valid only for a model made by initByID or initByBleSN.
    return std::static_pointer_cast<VXAirVentilationer>(shared_from_this());
}

void VXAirVentilationer::makeLockTimers()
{
    // The base's locks are made first, then the heater and circulation locks that the setters and
    // reports of this class use.
    VXDeviceModel::makeLockTimers();
    m_heaterLock = newLock();
    m_circulationLock = newLock();
}

bool VXAirVentilationer::isHeaterLocked() const { return isLocked(m_heaterLock); }
bool VXAirVentilationer::isCirculationLocked() const { return isLocked(m_circulationLock); }

int32_t VXAirVentilationer::highSpeedFanLevel() const
{
    // Without an identity the table is asked for type 0.
    const int64_t type = m_DeviceID ? m_DeviceID->typeNum() : 0;
    return VXProductsList::sharedVXProductsList()->hightSpeedFanLevelDefineOfDevie(type);
}

void VXAirVentilationer::ReloadDeviceParamFromNetWorkServer()
{
    // The base reload runs first; the volumes then come from the table for the identity's type,
    // replacing any reported values.
    VXDeviceModel::ReloadDeviceParamFromNetWorkServer();
    if (!m_DeviceID)
        return;
    // The volumes of the type are known from creation on.
    const auto products = VXProductsList::sharedVXProductsList();
    const int64_t type = m_DeviceID->typeNum();
    m_MaxVentilationAirVolume = uint64_t(products->maxSpeedAirVolumeDefineOfDevie(type));
    m_HighSpeedVentilationAirVolume = uint64_t(products->hightSpeedAirVolumeDefineOfDevie(type));
}

// ---- user setters ---------------------------------------------------------------------------

int32_t VXAirVentilationer::UserSetDevicePowerSwitch(int8_t power)
{
    // The snapshot is taken before any change so that sendUserControl gets the earlier controls.
    const UserControls before = userControls();
    setPowerState(power);
    if (power == 0) {
        setLocalAirQuantity(0);
        setLockState(0);
        m_HeaterState = 0;
    }
    // This reads the state after setPowerState; for example, switching on (1) gives run mode 0,
    // air quantity 0, child lock 0 and heater 0.
    if (PowerState() == 1) {
        setRunMode(0);
        setLocalAirQuantity(0);
        setLockState(0);
        m_HeaterState = 0;
    }
    // Every power change goes out with the power lock, and the setter returns 0 whatever the send
    // does.
    sendUserControl(before, m_powerLock);
    return 0;
}

int32_t VXAirVentilationer::UserSetDeviceHeaterSwitch(int8_t heater)
{
    const UserControls before = userControls();
    m_HeaterState = heater;
    sendUserControl(before, m_heaterLock);
    return 0;
}

int32_t VXAirVentilationer::UserSetDeviceCirculationMod(uint8_t mode)
{
    const UserControls before = userControls();
    m_CirculationMod = mode;
    sendUserControl(before, m_circulationLock);
    return 0;
}

VXDeviceModel::UserControls VXAirVentilationer::userControls() const
{
    // The heater and circulation are added to the base snapshot, so a restore covers them as well.
    UserControls controls = VXDeviceModel::userControls();
    controls.HeaterState = m_HeaterState;
    controls.CirculationMod = m_CirculationMod;
    return controls;
}

void VXAirVentilationer::restoreUserControls(const UserControls& controls)
{
    VXDeviceModel::restoreUserControls(controls);
    m_HeaterState = controls.HeaterState;
    m_CirculationMod = controls.CirculationMod;
}

std::unique_ptr<_ventilationusercontrolinfo> VXAirVentilationer::getDeviceUserControlState() const
{
    auto info = std::make_unique<_ventilationusercontrolinfo>();
    // Without an identity the product id field is not written.
    if (m_DeviceID)
        VextoraSystem::translatHexString(m_DeviceID->devID(), info->ProductID, sizeof info->ProductID);
    info->PowerState = PowerState();
    info->LockState = LockState();
    info->RunMode = RunMode();
    info->HeaterState = m_HeaterState;
    info->CirculationMod = m_CirculationMod;
    info->LocalAirQuantity = LocalAirQuantity();
    return info;
}

bool VXAirVentilationer::SendLocalUserControlToRemoteDevice()
{
    const auto delegate = infoDelegate();
    // With no delegate, or no record, the result is true, the same as a successful send; otherwise
    // it is the delegate's result.
    if (!delegate)
        return true;
    const std::unique_ptr<_ventilationusercontrolinfo> info = getDeviceUserControlState();
    if (!info)
        return true;
    return delegate->VentilationerUserCtrlChange(self(), info.get());
}

bool VXAirVentilationer::sendForceSetFilterState(int32_t filter1, int32_t filter2, int32_t filter3)
{
    const auto delegate = infoDelegate();
    // Without a delegate the result is true.
    return !delegate || delegate->VentilationerUserForceSetFilterState(self(), filter1, filter2, filter3);
}

// ---- reports --------------------------------------------------------------------------------

void VXAirVentilationer::updateDeviceRealtimeInfo(const std::shared_ptr<VentilationRealtimeInfo>& info)
{
    // A null report, or one for another device, changes nothing.
    if (!info || !isReportForThisDevice(info->ProductID()))
        return;
    // This local owner keeps the model alive until the method returns, even if a delegate called
    // during the update drops its other owners.
    const auto keep = self();
    ReportedState state;
    state.PowerState = info->PowerState();
    state.LockState = info->LockState();
    state.RunMode = info->RunMode();
    state.LocalAirQuantity = info->LocalAirQuantity();
    state.AQI = info->LocalAQI();
    state.DustAQI = info->DustConcentration();
    state.SmellAQI = info->SmellConcentration();
    state.TemperatureTenths = info->IndoorTemp();
    state.HumidityTenths = info->LocalHumidity();
    state.FilterState = {info->Filter1State(), info->Filter2State(), info->Filter3State()};
    state.FilterShowState = {info->Filter1ShowState(), info->Filter2ShowState(), info->Filter3ShowState()};

    applyReportedControls(state);
    // While a lock is held, the reported heater or circulation value is ignored and the value set
    // locally stays.
    if (!isLocked(m_heaterLock))
        m_HeaterState = info->HeaterState();
    if (!isLocked(m_circulationLock))
        m_CirculationMod = info->CirculationMod();
    m_PipeTemp = info->PipeTemp();
    m_HardwareFault = info->HardwareFault();
    m_AnionState = info->AnionState();
    m_ValveMode = info->ValveMode();
    m_HeaterEnableState = info->HeaterEnableState();
    applyReportedEnvironment(state);
    environment()->setCO2Concentration(float(info->CO2Concentration()));
    environment()->setPM25ugperstere(float(info->PM25ugperstere()));
    // finishReport runs only after every reported field has been written.
    finishReport();
}

void VXAirVentilationer::updateDeviceProductInfo(const std::shared_ptr<VXVentilationAndControllerAnd9331Info>& info)
{
    if (!info)
        return;
    const auto keep = self();
    const auto c1 = info->ventilationProductInfo();
    const auto c2 = info->controllerProductInfo();
    const auto wifi = info->nm9331ProductInfo();
    // Each of the three parts is optional, and a missing part leaves its parameters unchanged;
    // only the first part updates the identity's id and serial.
    if (c1) {
        if (m_DeviceID) {
            m_DeviceID->setDevID(c1->ProductID());
            m_DeviceID->setDevSN(c1->ProductSN());
        }
        m_HwParameters->setProductModelNo(c1->ProductModelNo());
        m_HwParameters->setC1HwVer(c1->ProductHwVer());
        m_HwParameters->setC1FwVer(c1->LocalFwVer());
        m_HwParameters->setC1BLVer(c1->LocalBLVer());
        m_HwParameters->setC1ProtocolVer(c1->ProtocolVer());
        m_HwParameters->setC1ManfcConfigVer(c1->ManfcConfigVer());
        m_HwParameters->setC1FwID(c1->LocalFwID());
    }
    if (c2) {
        m_HwParameters->setC2HwVer(c2->ProductHwVer());
        m_HwParameters->setC2FwVer(c2->LocalFwVer());
        m_HwParameters->setC2BLVer(c2->LocalBLVer());
        m_HwParameters->setC2ProtocolVer(c2->ProtocolVer());
        m_HwParameters->setC2FwID(c2->LocalFwID());
    }
    if (wifi) {
        m_HwParameters->setN9331HwVer(wifi->ProductHwVer());
        m_HwParameters->setN9331FwVer(wifi->LocalFwVer());
        m_HwParameters->setN9331BLVer(wifi->LocalBLVer());
        m_HwParameters->setN9331ProtocolVer(wifi->ProtocolVer());
        m_HwParameters->setN9331FwID(wifi->LocalFwID());
    }
    // The notification goes out only when the info delegate also implements this optional
    // interface.
    if (const auto delegate = std::dynamic_pointer_cast<VentilationerProductInfoChangeDelegate>(infoDelegate()))
        delegate->VentilationerProductInfoChange(self());
}

void VXAirVentilationer::updateDeviceProductC1ModuleInfo(const _ventilationproductinfo* info)
{
    if (!info)
        return;
    const auto keep = self();
    if (m_DeviceID) {
        // The raw id bytes are stored as hex text.
        m_DeviceID->setDevID(VextoraSystem::translatHexStringFromCharArray(info->ProductID, sizeof info->ProductID));
        // The serial field is padded with zero bytes after the serial.
        const size_t length = strnlen(info->ProductSN, sizeof info->ProductSN);
        m_DeviceID->setDevSN(VextoraSystem::translatASCIIStringFromCharArray(info->ProductSN, uint32_t(length)));
    }
    m_HwParameters->setProductModelNo(info->ProductModelNo);
    m_HwParameters->setC1HwVer(info->ProductHwVer);
    m_HwParameters->setC1FwVer(info->LocalFwVer);
    m_HwParameters->setC1BLVer(info->LocalBLVer);
    m_HwParameters->setC1ProtocolVer(info->ProtocolVer);
    m_HwParameters->setC1ManfcConfigVer(info->ManfcConfigVer);
    // Unlike updateDeviceProductInfo, this record sets no firmware id.
    if (const auto delegate = std::dynamic_pointer_cast<VentilationerProductInfoChangeDelegate>(infoDelegate()))
        delegate->VentilationerProductInfoChange(self());
}

void VXAirVentilationer::updateDeviceFactoryConfigInfo(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info)
{
    if (!info)
        return;
    // Both values are taken as given; once the maximum is no longer all ones, the next query
    // firing stops the timer.
    m_MaxVentilationAirVolume = info->MaxVentilationAirVolume();
    m_HighSpeedVentilationAirVolume = info->HighSpeedVentilationAirVolume();
}

// ---- the air-volume query -------------------------------------------------------------------

void VXAirVentilationer::GetVentilationAirVolumeDefine()
{
    if (!m_DeviceID)
        return;
    // Any running query is stopped first, so at most one timer exists.
    stopGetVentilationAirVolumeDefine();
    m_airVolumeQuery = QNTimer::newTimer();
    // The timer holds only a weak pointer, so it never keeps the model alive, and a firing after
    // destruction does nothing.
    std::weak_ptr<VXAirVentilationer> weak = self();
    m_airVolumeQuery->startTimerTimingSecond(AirVolumeQueryInterval, [weak] {
        if (const auto unit = weak.lock())
            unit->onAirVolumeQuery();
    }, true);
    // The first query runs at once instead of waiting 10 s.
    m_airVolumeQuery->fire();
}

void VXAirVentilationer::stopGetVentilationAirVolumeDefine()
{
    // The member is cleared by the move, so isQueryingAirVolumeDefine reports false from here on.
    if (const auto timer = std::move(m_airVolumeQuery))
        timer->stopTimer();
}

bool VXAirVentilationer::isQueryingAirVolumeDefine() const
{
    return m_airVolumeQuery && m_airVolumeQuery->isRunning();
}

void VXAirVentilationer::onAirVolumeQuery()
{
    // A known maximum ends the polling; otherwise the unit is asked again through the query
    // function, and its result is ignored.
    if (m_MaxVentilationAirVolume != VolumeNotReported) {
        stopGetVentilationAirVolumeDefine();
        return;
    }
    if (m_factoryConfigQuery && m_DeviceID)
        m_factoryConfigQuery(m_DeviceID->devID());
}

bool VXAirVentilationer::isBleSetPasswordForConnect() const
{
    const QString password = m_DeviceID ? m_DeviceID->blePassword() : QString();
    // A missing password, including the case with no identity, gives true; a stored password equal
    // to the default in any letter case gives false.
    return password.isNull() || password.compare(VXDevID::defaultBlePassword(), Qt::CaseInsensitive) != 0;
}

// ---- delegate calls -------------------------------------------------------------------------

void VXAirVentilationer::notifyIDInfoChange()
{
    // Sent only if the info delegate also implements the ID-change interface.
    if (const auto delegate = std::dynamic_pointer_cast<VentilationerIDInfoChangeDelegate>(infoDelegate()))
        delegate->VentilationerIDInfoChange(self());
}

void VXAirVentilationer::notifyRealtimeInfoChange()
{
    // Sent only if the info delegate also implements the realtime-change interface.
    if (const auto delegate = std::dynamic_pointer_cast<VentilationerRealtimeInfoChangeDelegate>(infoDelegate()))
        delegate->VentilationerRealtimeInfoChange(self());
}

void VXAirVentilationer::notifyAQIListRefresh()
{
    // Nothing is sent once the AQI list delegate has gone.
    if (const auto delegate = AQIListDelegate())
        delegate->RefreshAQIListOfVentilation(self());
}
