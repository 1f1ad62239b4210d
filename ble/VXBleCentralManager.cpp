/*
 * Drives the platform's Bluetooth LE central for the purifier links. The platform calls the
 * delegate methods below, which turn radio states into state codes, start or restart the scan,
 * show or close the power-off alert, and add a bleRemoteVirtualDevice for each accepted
 * advertisement. connectPeripheral pairs a connect request with a repeating timer that asks again
 * while the peripheral stays disconnected. Each setState call tells the delegate, which then reads
 * currentCentralManagerState. State-update, connect and retrieve callbacks from any central other
 * than the active one are ignored.
 */
#include "ble/VXBleCentralManager.h"

#include "ble/BlePowerOffAlert.h"
#include "DeviceModule/VXProductsList.h"
#include "ble/bleRemoteVirtualDevice.h"

using platform::BleCentralManager;
using platform::BleManagerState;
using platform::BlePeripheral;
using platform::BlePeripheralState;
using platform::BleUUID;

bool BleSupportedFlag = true;
bool BlePoweredOnFlag = false;

VXBleCentralManagerDelegate::~VXBleCentralManagerDelegate() = default;

VXBleCentralManager::VXBleCentralManager(Private) {}

VXBleCentralManager::~VXBleCentralManager()
{
    if (mCheckConnectRestTimer)
        mCheckConnectRestTimer->invalidate();
}

// Creation goes through the Private tag, so the object is always owned by a shared_ptr before the
// platform central gets a weak pointer to it as its delegate. weak_from_this and shared_from_this
// rely on that ownership.
std::shared_ptr<VXBleCentralManager> VXBleCentralManager::initWithPowerAlert(bool showAlert)
{
    auto self = std::make_shared<VXBleCentralManager>(Private{});
    self->needShowCustomBLEPoweroffAlert = showAlert;
    self->m_activeCentralManager =
        BleCentralManager::create(std::weak_ptr<platform::BleCentralManagerDelegate>(self), showAlert);
    return self;
}

std::shared_ptr<VXBleCentralManager> VXBleCentralManager::init()
{
    return initWithPowerAlert(true);
}

void VXBleCentralManager::initRemoteDeviceArray()
{
    m_bleRemoteDeviceArray.clear();
}

void VXBleCentralManager::startScanning()
{
    m_activeCentralManager->scanForPeripheralsWithServices({BleUUID(0xFFF0)}, false);
}

void VXBleCentralManager::stopScanning()
{
    m_activeCentralManager->stopScan();
}

void VXBleCentralManager::resetScanning()
{
    stopScanning();
    startScanning();
}

// connectRetryCount is cleared before the early return. A call made while a check runs therefore
// gives that check a fresh allowance, but the check keeps its original peripheral.
void VXBleCentralManager::connectPeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    connectRetryCount = 0;
    if (mCheckConnectRestTimer)
        return;
    m_checkPeripheral = peripheral;
    std::weak_ptr<VXBleCentralManager> weak = weak_from_this();
    // The timer repeats every kConnectCheckSeconds, and the weak capture keeps it from holding the
    // manager alive.
    mCheckConnectRestTimer = platform::RunLoopTimer::schedule(kConnectCheckSeconds, true, [weak] {
        if (auto self = weak.lock())
            self->checkConnectResult();
    });
    reconnectPeripheral(peripheral);
}

void VXBleCentralManager::reconnectPeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    if (peripheral && peripheral->state() == BlePeripheralState::Disconnected)
        m_activeCentralManager->connectPeripheral(peripheral);
}

// Trace with the peripheral still disconnected: ticks at 2.5, 5, 7.5 and 10 s each request a
// reconnect and raise the count to 1, 2, 3 and 4, and the fourth tick ends the check because 4 >
// 3. A connected or vanished peripheral ends the check on the tick that sees it.
void VXBleCentralManager::checkConnectResult()
{
    const auto peripheral = m_checkPeripheral.lock();
    if (peripheral && peripheral->state() != BlePeripheralState::Connected) {
        if (peripheral->state() == BlePeripheralState::Disconnected)
            reconnectPeripheral(peripheral);
        if (++connectRetryCount > kConnectCheckTicks)
            stopCheckConnectRestTimer();
        return;
    }
    stopCheckConnectRestTimer();
}

void VXBleCentralManager::stopCheckConnectRestTimer()
{
    if (mCheckConnectRestTimer)
        mCheckConnectRestTimer->invalidate();
    mCheckConnectRestTimer.reset();
    m_checkPeripheral.reset();
    connectRetryCount = 0;
}

void VXBleCentralManager::disconnectPeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    m_activeCentralManager->cancelPeripheralConnection(peripheral);
    resetScanning();
    stopCheckConnectRestTimer();
    connectRetryCount = 0;
}

bool VXBleCentralManager::checkPeripheralFrombleRemoteDeviceArray(const std::shared_ptr<BlePeripheral>& peripheral) const
{
    return getBlePeripheralFrombleRemotePurifyDeviceArray(peripheral) != nullptr;
}

// Matches by pointer identity against each link's active peripheral, and the first hit wins. A
// null input or no match gives null.
std::shared_ptr<bleRemoteVirtualDevice> VXBleCentralManager::getBlePeripheralFrombleRemotePurifyDeviceArray(
    const std::shared_ptr<BlePeripheral>& peripheral) const
{
    if (!peripheral)
        return nullptr;
    for (const auto& link : m_bleRemoteDeviceArray)
        if (link->activePeripheral() == peripheral)
            return link;
    return nullptr;
}

void VXBleCentralManager::BleCentralStateChangeNotice()
{
    if (auto d = m_delegate.lock())
        d->VXBleCentralStateChange();
}

// The delegate is told on every call, even when the code has not changed.
void VXBleCentralManager::setState(int32_t code)
{
    m_currentCentralManagerState = code;
    BleCentralStateChangeNotice();
}

void VXBleCentralManager::closePowerOffAlert()
{
    // The member is emptied before close() runs, so no handle to a closed alert is kept.
    if (auto alert = std::exchange(showBLEPoweroffAlert, nullptr))
        alert->close();
}

// ---- platform central delegate -------------------------------------------------------------------

void VXBleCentralManager::centralManagerDidUpdateState(const std::shared_ptr<BleCentralManager>& central)
{
    if (central != m_activeCentralManager)
        return;
    const auto self = shared_from_this(); // the delegate may drop this central
    // Both flags are reset on every update. Only the PoweredOn case leaves BlePoweredOnFlag set,
    // and only Unsupported leaves BleSupportedFlag cleared.
    BlePoweredOnFlag = false;
    BleSupportedFlag = true;
    switch (central->state()) {
    case BleManagerState::Unknown:
        setState(kStateUnknown);
        resetScanning();
        break;
    case BleManagerState::Resetting:
        setState(kStateResetting);
        resetScanning();
        break;
    case BleManagerState::Unauthorized:
        setState(kStateUnauthorized);
        resetScanning();
        break;
    case BleManagerState::Unsupported:
        setState(kStateUnsupported);
        BleSupportedFlag = false;
        break;
    case BleManagerState::PoweredOff:
        setState(kStatePoweredOff);
        resetScanning();
        // The custom alert needs both conditions. Any alert still open is closed first, so at most
        // one is kept.
        if (BlePowerOffAlert::systemShowsOwnAlert() && needShowCustomBLEPoweroffAlert) {
            closePowerOffAlert();
            showBLEPoweroffAlert = BlePowerOffAlert::show(QStringLiteral("未开启蓝牙"), QStringLiteral("请开启蓝牙以连接设备"),
                                                          QStringLiteral("好"));
        }
        break;
    case BleManagerState::PoweredOn:
        // The alert is closed before the state is reported, and BlePoweredOnFlag is set only after
        // scanning has started.
        closePowerOffAlert();
        setState(kStatePoweredOn);
        startScanning();
        BlePoweredOnFlag = true;
        break;
    }
}

void VXBleCentralManager::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<BleCentralManager>&, const std::shared_ptr<BlePeripheral>& peripheral, const QVariantMap&, int)
{
    // Discoveries are dropped while scanning is paused and when the advertised name maps to
    // product type 0.
    if (m_pauseScanning || !peripheral)
        return;
    if (VXProductsList::sharedVXProductsList()->devicetypeRetrieveByBLEName(peripheral->name()) == 0)
        return;
    const auto self = shared_from_this();
    // One link per peripheral: a known peripheral adds nothing, and a new one gets a link with a
    // weak back-pointer to this manager.
    if (!checkPeripheralFrombleRemoteDeviceArray(peripheral)) {
        auto link = bleRemoteVirtualDevice::initWithPeripheralInfo(peripheral);
        link->setSuperCentra(weak_from_this());
        m_bleRemoteDeviceArray << link;
    }
    // Reported on every accepted advertisement, including repeats from a peripheral that already
    // has a link.
    setState(kStateDeviceFound);
}

void VXBleCentralManager::centralManagerDidConnectPeripheral(const std::shared_ptr<BleCentralManager>& central,
                                                             const std::shared_ptr<BlePeripheral>& peripheral)
{
    if (central != m_activeCentralManager)
        return;
    const auto self = shared_from_this();
    // A peripheral without a link gets no service discovery, yet the connected state is still
    // reported.
    if (auto link = getBlePeripheralFrombleRemotePurifyDeviceArray(peripheral)) {
        link->setActivePeripheral(peripheral);
        link->startPeripheral(peripheral, {BleUUID(0xFFE0), BleUUID(0xFFE5), BleUUID(0xFFC0)});
    }
    setState(kStatePeripheralConnected);
}

void VXBleCentralManager::centralManagerDidRetrieveConnectedPeripherals(
    const std::shared_ptr<BleCentralManager>& central, const QList<std::shared_ptr<BlePeripheral>>& peripherals)
{
    if (central != m_activeCentralManager)
        return;
    const auto self = shared_from_this();
    // Each retrieved peripheral is connected directly, with no retry check.
    for (const auto& p : peripherals)
        m_activeCentralManager->connectPeripheral(p);
    setState(kStateRetrievedConnected);
}

void VXBleCentralManager::centralManagerDidDisconnectPeripheralError(const std::shared_ptr<BleCentralManager>&,
                                                                     const std::shared_ptr<BlePeripheral>&,
                                                                     const platform::BleErrorOpt&)
{
}
