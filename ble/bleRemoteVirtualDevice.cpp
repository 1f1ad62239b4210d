/*
 * Runs one Bluetooth link to a purifier or ventilation unit, from service discovery through frame
 * reassembly to the password handshake. Platform callbacks arrive through the peripheral delegate
 * methods: discovery moves the step from 0 towards 3, and notifications on the receive
 * characteristic go to receiveData, which collects chunks in receiveBuffer until
 * CheckControllerFrame reports a whole frame for the command layer. The command layer returns that
 * frame's reports as values, and dispatchDeviceReport routes each to the receive and Update
 * methods, which store what they can on mBleDevice and then tell the message delegate. In the
 * other direction the command layer calls BleSendRowData and the password methods, which pad and
 * chunk frames or write the FFC1 characteristic. Links must come from create(), because
 * initPropert needs shared_from_this.
 */
#include "ble/bleRemoteVirtualDevice.h"

#include "ble/ControllerFrame.h"
#include "DeviceModule/VXAirVentilationer.h"
#include "ble/VXBleCentralManager.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXProductsList.h"
#include "DeviceModule/VXSSIDNode.h"
#include "DeviceModule/VXSuperCleaner.h"

#include "platform/foundation/RunLoop.h"

#include <QLoggingCategory>

#include <cstring>

// Used by the password checks below to log passwords that are held back from a peripheral; enable
// its info level to see them.
Q_LOGGING_CATEGORY(lcBleLink, "quellbreeze.ble.link")

using platform::BleCharacteristic;
using platform::BleErrorOpt;
using platform::BlePeripheral;
using platform::BlePeripheralState;
using platform::BleService;
using platform::BleUUID;
using platform::BleWriteType;

namespace {

// The password channel: FFC1 is written with response, and FFC2 notifies the device's answers,
// which receivePwdChannelData hands to the command layer.
const BleUUID kPasswordService(0xFFC0), kPasswordOut(0xFFC1), kPasswordIn(0xFFC2);

// setStep indexes this array directly with its step, so it is called with 0 to 3 only.
const char* const kStepTexts[] = {"未连接", "尝试连接", "尝试匹配", "连接完成"};

} // namespace

// ---- message delegate defaults -------------------------------------------------------------------

bleRemoteDeviceMesageDelegate::~bleRemoteDeviceMesageDelegate() = default;
// Empty defaults, so a screen overrides only the reports it cares about and the others do nothing.
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceStateChange(const std::shared_ptr<bleRemoteVirtualDevice>&) {}
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceSettingReturn() {}
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>&) {}
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceWifiListChange(const std::shared_ptr<bleRemoteVirtualDevice>&) {}
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceSendWifiList(int32_t, int32_t) {}
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>&) {}
void bleRemoteDeviceMesageDelegate::bleRemoteDevicePasword(const QString&, int32_t) {}
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceProtocolPasword(const QString&, int32_t) {}
void bleRemoteDeviceMesageDelegate::bleRemoteDeviceIsBusy() {}

// ---- creation and identity ----------------------------------------------------------------------

// Chunks are written without response; a long frame pauses between its batches of 10.
bleRemoteVirtualDevice::bleRemoteVirtualDevice(Private)
    : BleRemoteLink({kChunksPerBatch, kBatchPauseSeconds, false}, BleWriteType::WithoutResponse)
{
}

bleRemoteVirtualDevice::~bleRemoteVirtualDevice() = default;

// The object is made by make_shared before initPropert runs, because initPropert registers the
// link as the command layer's delegate through shared_from_this, which needs an owning shared_ptr.
std::shared_ptr<bleRemoteVirtualDevice> bleRemoteVirtualDevice::create()
{
    auto link = std::make_shared<bleRemoteVirtualDevice>(Private{});
    link->initPeripheralWithSeviceAndCharacteristic();
    link->initPropert();
    link->m_receiveBufferPos = 0;
    link->thelastReceiveData.clear();
    return link;
}

// A null peripheral gives a link with no peripheral and no device, just as create() alone does.
std::shared_ptr<bleRemoteVirtualDevice> bleRemoteVirtualDevice::initWithPeripheralInfo(
    const std::shared_ptr<BlePeripheral>& peripheral)
{
    auto link = create();
    if (peripheral)
        link->setActivePeripheral(peripheral);
    return link;
}

// Lets the base drop the peripheral and data services, then drops the password channel and its
// last notification; runs on creation and on disconnect.
void bleRemoteVirtualDevice::initPeripheralWithSeviceAndCharacteristic()
{
    releasePeripheral();
    m_PasswordService.reset();
    m_PasswordSendCharateristic.reset();
    m_PasswordReceiveCharateristic.reset();
    m_recvPwdNotifyData.clear();
}

// Resets everything that belongs to one connection: step 0 and its text, both counters, any
// unfinished frame, the device, the own password, and a fresh command layer that starts as not
// connected. Replacing mBleCommuCtrl discards any state the old layer kept.
void bleRemoteVirtualDevice::initPropert()
{
    m_currentPeripheralState = 0;
    workStepString_ = QString::fromUtf8(kStepTexts[0]);
    m_txCounter = 0;
    m_rxCounter = 0;
    isVXBleDeviceCmdStream = false;
    mBleDevice.reset();
    m_ownPassword = QString();
    mBleCommuCtrl = std::make_shared<BleDeviceCommunicateMgr>();
    mBleCommuCtrl->setDelegate(std::weak_ptr<BleCommunicateMgrDelegate>(shared_from_this()));
    mBleCommuCtrl->setIsBLEConnected(false);
}

// The device is rebuilt from m_nameString and m_uuidString, the strings the base keeps, although
// the emptiness check looks at the peripheral's own name. When a device with an identity results,
// the identity takes this peripheral's identifier and the command layer its type number.
void bleRemoteVirtualDevice::setActivePeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    takePeripheral(peripheral);
    if (!peripheral)
        return;
    if (peripheral->name().isEmpty()) {
        mBleDevice.reset();
        return;
    }
    mBleDevice = createVirtualDeviceWithBleName(m_nameString);
    if (mBleDevice && mBleDevice->DeviceID()) {
        mBleDevice->DeviceID()->setDevBleUUID(m_uuidString);
        mBleCommuCtrl->setDeviceTypeClass(mBleDevice->DeviceID()->typeNum());
    }
}

// The serial is the name without its first four characters; for example "ABCD1234" gives "1234".
// The current device is kept when its non-empty serial starts with that text, so a longer stored
// serial still matches; otherwise the product list picks a type for it.
std::shared_ptr<VXDevice> bleRemoteVirtualDevice::createVirtualDeviceWithBleName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const QString serial = name.mid(4);
    if (mBleDevice && mBleDevice->DeviceID() && !mBleDevice->DeviceID()->devSN().isEmpty()
        && mBleDevice->DeviceID()->devSN().startsWith(serial))
        return mBleDevice;
    return createVirtualDeviceWithDeviceType(VXProductsList::sharedVXProductsList()->devicetypeRetrieveByDeviceSN(serial));
}

// Same reuse rule as by name, but here the whole serial must match, ignoring letter case.
std::shared_ptr<VXDevice> bleRemoteVirtualDevice::createVirtualDeviceWithDevSN(const QString& serial)
{
    if (mBleDevice && mBleDevice->DeviceID()
        && mBleDevice->DeviceID()->devSN().compare(serial, Qt::CaseInsensitive) == 0)
        return mBleDevice;
    return createVirtualDeviceWithDeviceType(VXProductsList::sharedVXProductsList()->devicetypeRetrieveByDeviceSN(serial));
}

// Reuses the device of the same type; otherwise types 1001 to 1098 make a VXSuperCleaner and 1201
// to 1298 a VXAirVentilationer, each named with the advertised name. Any other type yields null.
std::shared_ptr<VXDevice> bleRemoteVirtualDevice::createVirtualDeviceWithDeviceType(int64_t typeNum)
{
    if (mBleDevice && mBleDevice->DeviceID() && mBleDevice->DeviceID()->typeNum() == typeNum)
        return mBleDevice;
    std::shared_ptr<VXDevice> device;
    if (typeNum >= 1001 && typeNum <= 1098)
        device = VXSuperCleaner::initByBleSN(m_uuidString, m_nameString);
    else if (typeNum >= 1201 && typeNum <= 1298)
        device = VXAirVentilationer::initByBleSN(m_uuidString, m_nameString);
    if (device)
        device->setName(m_nameString);
    return device;
}

// Refuses without a device identity, when this link has no identifier, or when the given
// identifier differs from it (compared without case); only a match stores the password as this
// peripheral's own.
bool bleRemoteVirtualDevice::setSavedBlePassword(const QString& password, const QString& savedBleUUID)
{
    if (!mBleDevice || !mBleDevice->DeviceID())
        return false;
    if (m_uuidString.isEmpty() || savedBleUUID.compare(m_uuidString, Qt::CaseInsensitive) != 0) {
        qCInfo(lcBleLink) << "a saved password for another peripheral is not given to" << m_uuidString;
        return false;
    }
    storeOwnPassword(password);
    return true;
}

// m_ownPassword is the one non-default password sendAndCheckBLEPassword accepts, so every password
// stored here may later be confirmed without asking. Without a device identity only m_ownPassword
// changes.
void bleRemoteVirtualDevice::storeOwnPassword(const QString& password)
{
    m_ownPassword = password;
    if (mBleDevice && mBleDevice->DeviceID())
        mBleDevice->DeviceID()->setBlePassword(password);
}

// ---- connection ----------------------------------------------------------------------------------

void bleRemoteVirtualDevice::setStep(int32_t step)
{
    m_currentPeripheralState = step;
    workStepString_ = QString::fromUtf8(kStepTexts[step]);
}

// The link is registered as the peripheral delegate through a weak pointer, so being the delegate
// does not keep it alive.
void bleRemoteVirtualDevice::startPeripheral(const std::shared_ptr<BlePeripheral>& peripheral,
                                             const QList<BleUUID>& services)
{
    discoverServices(peripheral, services, std::weak_ptr<platform::BlePeripheralDelegate>(shared_from_this()));
}

void bleRemoteVirtualDevice::peripheralDidDiscoverServices(const std::shared_ptr<BlePeripheral>& peripheral,
                                                           const BleErrorOpt& error)
{
    // Failures, a peripheral this link no longer holds and an empty service list are ignored, and
    // the step then stays where it was.
    if (error || peripheral != m_activePeripheral || peripheral->services().isEmpty())
        return;
    setStep(1);
    for (const auto& s : peripheral->services()) {
        // takeDataService claims the data services; of the others only FFC0 is kept.
        // Characteristic discovery, asking for all characteristics, is started only for the
        // claimed and password services.
        if (!takeDataService(s)) {
            if (s->UUID() != kPasswordService)
                continue;
            m_PasswordService = s;
        }
        peripheral->discoverCharacteristics({}, s);
    }
    SendtoDelegateStateChange();
}

void bleRemoteVirtualDevice::peripheralDidDiscoverCharacteristicsForServiceError(
    const std::shared_ptr<BlePeripheral>& peripheral, const std::shared_ptr<BleService>& service,
    const BleErrorOpt& error)
{
    if (error || peripheral != m_activePeripheral || !service)
        return;
    const auto self = shared_from_this(); // a message delegate may drop the link
    // Each service's answer sets step 2 and reports it, so the step can return to 2 from 3 when
    // the password service answers after the send service.
    setStep(2);
    SendtoDelegateStateChange();
    const DataService data = takeDataCharacteristics(peripheral, service);
    // Only the send service finishes the connection; the password characteristics are recorded
    // when their service answers, and FFC2's notifications are switched on at once.
    if (data == DataService::Send) {
        checkallcharateristFinish();
    } else if (data == DataService::Other && service->UUID() == kPasswordService) {
        if (auto c = service->characteristicWithUUID(kPasswordOut))
            m_PasswordSendCharateristic = c;
        if (auto c = service->characteristicWithUUID(kPasswordIn)) {
            m_PasswordReceiveCharateristic = c;
            notification(peripheral, c, true);
        }
    }
}

// Returns false and does nothing until the send characteristic is known; after that, each call
// marks the link ready again and schedules another password confirmation.
bool bleRemoteVirtualDevice::checkallcharateristFinish()
{
    if (!m_Send20BytesDataCharateristic)
        return false;
    FinishConnected();
    sendAndCheckBLEPassword();
    return true;
}

// Tells the command layer it may now send, then reports step 3; receiveSetPasword also calls this
// after a password answer.
void bleRemoteVirtualDevice::FinishConnected()
{
    setStep(3);
    mBleCommuCtrl->setIsBLEConnected(true);
    SendtoDelegateStateChange();
}

// The capture is weak, so nothing is sent if the link is gone after the 0.5 s delay. The password
// is chosen when the delay ends, so one stored in the meantime counts.
void bleRemoteVirtualDevice::sendAndCheckBLEPassword()
{
    std::weak_ptr<bleRemoteVirtualDevice> weak = weak_from_this();
    platform::DispatchQueue::main()->after(kPasswordDelaySeconds, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        const QString defaultPassword = VXDevID::defaultBlePassword();
        QString password = defaultPassword;
        if (self->mBleDevice && self->mBleDevice->DeviceID())
            password = self->mBleDevice->DeviceID()->blePassword();
        if (password != defaultPassword && password != self->m_ownPassword) {
            // Not known to belong to this peripheral (for instance copied from a followed
            // device that advertised the same name): it is not sent to it unasked.
            qCInfo(lcBleLink) << "confirming the default password with" << self->m_uuidString
                              << "instead of one saved for another peripheral";
            password = defaultPassword;
        }
        self->BleConfirmProtocolPassword(password);
    });
}

// The link holds itself because the state report may drop the delegate's last reference; it
// returns to step 0 with a new command layer and no device, and the delegate sees that state.
void bleRemoteVirtualDevice::disconnectPeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    if (!peripheral || peripheral != m_activePeripheral)
        return;
    const auto self = shared_from_this();
    initPeripheralWithSeviceAndCharacteristic();
    initPropert();
    mBleDevice.reset();
    SendtoDelegateStateChange();
}

// Write confirmations, such as those of the password channel's with-response writes, arrive here
// and change nothing.
void bleRemoteVirtualDevice::peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<BlePeripheral>&,
                                                                           const std::shared_ptr<BleCharacteristic>&,
                                                                           const BleErrorOpt&)
{
}

// ---- receiving -----------------------------------------------------------------------------------

void bleRemoteVirtualDevice::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<BlePeripheral>& peripheral, const std::shared_ptr<BleCharacteristic>& characteristic,
    const BleErrorOpt& error)
{
    if (error || peripheral != m_activePeripheral || !characteristic)
        return;
    // Notifications are routed by characteristic: the data receive characteristic goes to frame
    // reassembly, FFC2 to the password channel, and any other is dropped. Each value is kept in a
    // member first, where the last value can be read later.
    if (characteristic->UUID() == receiveCharacteristicUUID()) {
        m_receiveData = characteristic->value();
        receiveData(m_receiveData);
    } else if (characteristic->UUID() == kPasswordIn) {
        m_recvPwdNotifyData = characteristic->value();
        receivePwdChannelData(m_recvPwdNotifyData);
    }
}

// An empty array also counts as all zero, so neither empty nor all-zero chunks are ever dropped as
// repeats in receiveData.
bool bleRemoteVirtualDevice::isDataAllZero(const QByteArray& data)
{
    for (char c : data)
        if (c != 0)
            return false;
    return true;
}

void bleRemoteVirtualDevice::CleanReceiveBufManual()
{
    // Clearing the stream flag means the next chunk must begin with a start word to be collected.
    m_receiveBufferPos = 0;
    isVXBleDeviceCmdStream = false;
}

void bleRemoteVirtualDevice::receiveData(const QByteArray& chunk)
{
    // Every notification is counted, including those dropped below.
    ++m_rxCounter;
    const uint32_t size = uint32_t(chunk.size());
    if (size > kReceiveBufferSize)
        return; // longer than any frame can be; nothing to collect
    // A chunk that would run past the buffer discards what was collected and starts again at 0;
    // the chunk itself may still be collected.
    if (m_receiveBufferPos + size > kReceiveBufferSize)
        m_receiveBufferPos = 0;
    if (chunk == thelastReceiveData && !isDataAllZero(chunk))
        return; // the device repeated a notification
    thelastReceiveData = chunk;
    // The first two bytes are read high byte first, so 0x12 0x34 gives 0x1234. A start word turns
    // collection on but does not reset m_receiveBufferPos.
    if (size >= 2) {
        const uint16_t start = uint16_t(uint8_t(chunk[0]) << 8 | uint8_t(chunk[1]));
        if (start == kStartWordFromPurifier || start == kStartWordFromVentilation)
            isVXBleDeviceCmdStream = true;
    }
    // With no open stream, chunks that do not begin with a start word are ignored.
    if (!isVXBleDeviceCmdStream)
        return;
    std::memcpy(receiveBuffer.data() + m_receiveBufferPos, chunk.constData(), size);
    m_receiveBufferPos += size;
    debugReceiveBufferPosCache = int32_t(m_receiveBufferPos);
    // A result of 1 keeps the bytes and waits for more, 0 means a complete frame, and any other
    // value drops what was collected.
    const int32_t check = CheckControllerFrame(receiveBuffer.data(), m_receiveBufferPos);
    if (check == 1)
        return;
    if (check == 0) {
        // Hand over the frame itself; padding after it is no part of it.
        const uint8_t* b = receiveBuffer.data();
        // Bytes 16 to 19 hold the payload length, high byte first: 00 00 01 04 gives 260, so the
        // frame is 260 plus kControllerFrameHeaderSize bytes.
        const uint32_t payload = uint32_t(b[16]) << 24 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 8 | uint32_t(b[19]);
        const uint32_t frameLength = payload + kControllerFrameHeaderSize;
        // The frame's reports may drop this link (through the message delegate): collect
        // nothing more before they are handled, and keep the link whole meanwhile.
        const auto self = shared_from_this();
        // The copy keeps the frame's bytes fixed while the shared buffer is reset and may be
        // filled again.
        std::array<uint8_t, kReceiveBufferSize> frame;
        std::memcpy(frame.data(), b, frameLength);
        m_receiveBufferPos = 0;
        isVXBleDeviceCmdStream = false;
        // The local reference keeps this command layer alive through the loop even if a report
        // leads initPropert to replace mBleCommuCtrl.
        const auto commandLayer = mBleCommuCtrl;
        for (const auto& report : commandLayer->OnReceiveDataFromNetmodController(frame.data(), frameLength))
            dispatchDeviceReport(report);
        return;
    }
    m_receiveBufferPos = 0;
    isVXBleDeviceCmdStream = false;
}

void bleRemoteVirtualDevice::receivePwdChannelData(const QByteArray& data)
{
    // The command layer may produce no report; one it does produce is dispatched like a frame's
    // reports.
    if (const auto report = mBleCommuCtrl->OnReceivePasswordChannelData(data))
        dispatchDeviceReport(*report);
}

// ---- sending -------------------------------------------------------------------------------------

int32_t bleRemoteVirtualDevice::BleSendRowData(const uint8_t* data, uint32_t length)
{
    // Null or empty input sends nothing. Frames are padded with zeros to a multiple of 20 because
    // SendRowData writes whole chunks only: 45 bytes get 15 zeros and go as three chunks, while 40
    // bytes go unchanged as two. Returns 0 in every case.
    if (!data || length == 0)
        return 0;
    QByteArray padded(reinterpret_cast<const char*>(data), qsizetype(length));
    if (length % kChunkSize)
        padded.append(QByteArray(qsizetype(kChunkSize - length % kChunkSize), '\0'));
    SendRowData(reinterpret_cast<const uint8_t*>(padded.constData()), uint32_t(padded.size()));
    return 0;
}

void bleRemoteVirtualDevice::SendRowData(const uint8_t* data, uint32_t length)
{
    // m_writer, set up by the constructor with 10 chunks per batch and a 1 s pause, queues the
    // chunks in order; wholeChunks leaves out a tail shorter than 20 bytes, which is why
    // BleSendRowData pads.
    m_writer->enqueue(BleChunkWriter::wholeChunks(data, length, kChunkSize));
}

void bleRemoteVirtualDevice::writeValue(const std::shared_ptr<BlePeripheral>& peripheral,
                                        const std::shared_ptr<BleCharacteristic>& characteristic,
                                        const QByteArray& data)
{
    // Without response, the type used for frame chunks; the password channel writes through
    // writeValueSafe instead.
    writeWithType(peripheral, characteristic, data, BleWriteType::WithoutResponse);
}

void bleRemoteVirtualDevice::writeValueSafe(const std::shared_ptr<BlePeripheral>& peripheral,
                                            const std::shared_ptr<BleCharacteristic>& characteristic,
                                            const QByteArray& data)
{
    writeWithType(peripheral, characteristic, data, BleWriteType::WithResponse);
}

// ---- reports to the message delegate ----------------------------------------------------------

void bleRemoteVirtualDevice::SendtoDelegateStateChange()
{
    // Each report goes to the current delegate while it exists and is dropped otherwise; those
    // that carry the link need it owned by a shared_ptr.
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceStateChange(shared_from_this());
}

void bleRemoteVirtualDevice::SendtoDelegateNetworkStateChange()
{
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceNetworkStateChange(shared_from_this());
}

void bleRemoteVirtualDevice::SendtoDelegateWifiListChange()
{
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceWifiListChange(shared_from_this());
}

void bleRemoteVirtualDevice::SendtoDelegateWifiListPart(int32_t index, int32_t total)
{
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceSendWifiList(index, total);
}

void bleRemoteVirtualDevice::SendtoDelegateProductInfoChange()
{
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceProductInfoChange(shared_from_this());
}

void bleRemoteVirtualDevice::SendtoDelegateSettingReturn()
{
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceSettingReturn();
}

void bleRemoteVirtualDevice::SendtoDelegateSystemBusy()
{
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceIsBusy();
}

// ---- what the device reported ----------------------------------------------------------------------

void bleRemoteVirtualDevice::dispatchDeviceReport(const BleDeviceCommunicateMgr::DeviceReport& report)
{
    using Mgr = BleDeviceCommunicateMgr;
    // std::visit needs an overload for every kind of DeviceReport, so a new kind does not compile
    // until it is handled here.
    struct Visitor {
        bleRemoteVirtualDevice& link;

        void operator()(const Mgr::WifiState& r) const { link.UpdateDeviceWifiState(r.state); }
        void operator()(const Mgr::WifiListPart& r) const { link.ReceiveDeviceWifiListPart(r.index, r.total); }
        void operator()(const Mgr::WifiListStream& r) const
        {
            link.UpdateDeviceWifiListStream(reinterpret_cast<const uint8_t*>(r.stream.constData()),
                                            uint32_t(r.stream.size()));
        }
        void operator()(const Mgr::CleanerProductInfo& r) const { link.receiveCleanerProductInfo(r.info); }
        void operator()(const Mgr::VentilationProductInfo& r) const { link.receiveVentilationProductInfo(r.info); }
        void operator()(const Mgr::DeviceIsBusy&) const { link.receiveDeviceIsBusy(); }
        void operator()(const Mgr::ProtocolPasswordResult& r) const { link.receiveSetProtocolPasword(r.password, r.result); }
        void operator()(const Mgr::PasswordChannelResult& r) const { link.receiveSetPasword(r.password, r.result); }
    };
    std::visit(Visitor{*this}, report);
}

void bleRemoteVirtualDevice::UpdateDeviceWifiState(const _nwmodulestate& state)
{
    // The delegate is told even when there is no device to store the state on.
    if (mBleDevice)
        mBleDevice->setCurrentSSID(VXSSIDNode::nodeWithWifiState(state));
    SendtoDelegateNetworkStateChange();
}

void bleRemoteVirtualDevice::UpdateDeviceWifiListStream(const uint8_t* stream, uint32_t length)
{
    // The stream is parsed into SSID nodes on the device; the delegate hears of the change with or
    // without a device.
    if (mBleDevice)
        mBleDevice->setWifilist(VXSSIDNode::wifiListFromStream(stream, length));
    SendtoDelegateWifiListChange();
}

void bleRemoteVirtualDevice::ReceiveDeviceWifiListPart(int32_t index, int32_t total)
{
    SendtoDelegateWifiListPart(index, total);
}

void bleRemoteVirtualDevice::receiveCleanerProductInfo(const _purifyproductinfo& info)
{
    // A report for the other product kind, or one arriving with no device, is not stored, but the
    // delegate is still told.
    if (auto cleaner = std::dynamic_pointer_cast<VXSuperCleaner>(mBleDevice))
        cleaner->updateDeviceProductC1ModuleInfo(&info);
    SendtoDelegateProductInfoChange();
}

void bleRemoteVirtualDevice::receiveVentilationProductInfo(const _ventilationproductinfo& info)
{
    if (auto ventilation = std::dynamic_pointer_cast<VXAirVentilationer>(mBleDevice))
        ventilation->updateDeviceProductC1ModuleInfo(&info);
    SendtoDelegateProductInfoChange();
}

void bleRemoteVirtualDevice::receiveDeviceIsBusy()
{
    SendtoDelegateSystemBusy();
}

void bleRemoteVirtualDevice::receiveSetProtocolPasword(const QString& password, int32_t result)
{
    const auto self = shared_from_this();
    // Result 1 stores nothing; 2 and 4 store the default password; any other result stores the
    // password that was confirmed. The link is held first because the central or the delegate may
    // drop it.
    if (result != 1)
        storeOwnPassword(result == 2 || result == 4 ? VXDevID::defaultBlePassword() : password);
    if (auto central = m_superCentra.lock())
        central->stopCheckConnectRestTimer();
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDeviceProtocolPasword(password, result);
}

void bleRemoteVirtualDevice::receiveSetPasword(const QString& password, int32_t result)
{
    const auto self = shared_from_this();
    // Any result other than 1 stores the password and marks the link ready again, reporting step
    // 3; result 1 only passes the answer on.
    if (result != 1) {
        storeOwnPassword(password);
        FinishConnected();
    }
    if (auto central = m_superCentra.lock())
        central->stopCheckConnectRestTimer();
    if (auto d = m_delegateMsg.lock())
        d->bleRemoteDevicePasword(password, result);
}

// ---- what the command layer asks of the link -------------------------------------------------------

void bleRemoteVirtualDevice::BleConfirmProtocolPassword(const QString& password)
{
    // When connected, the command layer sends the confirmation. Otherwise the password is stored
    // as this peripheral's own, a disconnected peripheral is reconnected, and the call repeats
    // every 1.5 s while the link and its central exist, ending once a call finds the link
    // connected.
    if (isConnected()) {
        mBleCommuCtrl->SendtoControllerConfirmProtocolPassword(password);
        return;
    }
    storeOwnPassword(password);
    auto central = m_superCentra.lock();
    if (!central || !m_activePeripheral)
        return; // nothing can connect this link any more
    if (m_activePeripheral->state() == BlePeripheralState::Disconnected)
        central->connectPeripheral(m_activePeripheral);
    std::weak_ptr<bleRemoteVirtualDevice> weak = weak_from_this();
    platform::DispatchQueue::main()->after(kProtocolPasswordRetrySeconds, [weak, password] {
        if (auto self = weak.lock(); self && self->m_superCentra.lock())
            self->BleConfirmProtocolPassword(password);
    });
}

void bleRemoteVirtualDevice::ConfirmPasswordTimeout()
{
    auto central = m_superCentra.lock();
    if (!central || !m_activePeripheral)
        return;
    // The local copy keeps the peripheral for the reconnect even if the disconnect releases this
    // link's own reference.
    const auto peripheral = m_activePeripheral;
    central->disconnectPeripheral(peripheral);
    central->connectPeripheral(peripheral);
}

void bleRemoteVirtualDevice::BleConfirmPassword(const QString& password)
{
    if (isConnected()) {
        // The password is written twice in a row as UTF-8, so "1234" goes out as "12341234".
        SendPasswordChannelData((password + password).toUtf8());
        return;
    }
    storeOwnPassword(password);
    auto central = m_superCentra.lock();
    if (!central || !m_activePeripheral)
        return;
    if (m_activePeripheral->state() == BlePeripheralState::Disconnected)
        central->connectPeripheral(m_activePeripheral);
    std::weak_ptr<bleRemoteVirtualDevice> weak = weak_from_this();
    platform::DispatchQueue::main()->after(kChannelPasswordRetrySeconds, [weak, password] {
        if (auto self = weak.lock(); self && self->m_superCentra.lock())
            self->BleConfirmPassword(password);
    });
}

void bleRemoteVirtualDevice::SendPasswordChannelData(const QByteArray& data)
{
    // A write needs a peripheral, a non-empty payload and the FFC1 characteristic, and is made
    // with response.
    if (m_activePeripheral && !data.isEmpty() && m_PasswordSendCharateristic) {
        writeValueSafe(m_activePeripheral, m_PasswordSendCharateristic, data);
        return;
    }
    // No channel to write to: answered at once as a wrong password.
    if (const auto report = mBleCommuCtrl->OnReceivePasswordChannelData(QByteArray(1, char(1))))
        dispatchDeviceReport(*report);
}

