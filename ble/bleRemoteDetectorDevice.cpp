/*
 * Runs one link to a dust detector on top of BleRemoteLink, which holds the peripheral and the
 * chunk writer. Discovery callbacks advance a step index from 0 to 3 with a matching text, and
 * finding the send characteristic finishes the connection with a link-ready frame. Notifications
 * are gathered in a fixed buffer and realigned on the frame magic. Each complete frame is checked
 * and then dispatched by command to the current VXDustDetector or posted as a notification. Build
 * the link with create(), since shared_from_this needs shared ownership.
 */
#include "ble/bleRemoteDetectorDevice.h"

#include "ble/DetectorFrame.h"
#include "ble/ControllerFrame.h"
#include "DeviceModule/ConnectedDetectorStore.h"
#include "DeviceModule/VXDustDetector.h"

#include "platform/foundation/NotificationCenter.h"

#include <QLoggingCategory>
#include <QtEndian>

#include <cstring>

Q_LOGGING_CATEGORY(lcBleDetector, "quellbreeze.ble.detector")

using platform::BleCharacteristic;
using platform::BleErrorOpt;
using platform::BlePeripheral;
using platform::BlePeripheralState;
using platform::BleService;
using platform::BleUUID;
using platform::BleWriteType;

namespace {

// Indexed by m_currentPeripheralState, 0 to 3, because each connection step sets both together.
const char* const kStepTexts[] = {"未连接", "尝试连接", "尝试匹配", "连接完成"};
const char* const kDisconnectedText = "断开连接";

constexpr uint8_t kMagicLow = 0x99;
constexpr uint8_t kMagicHigh = 0x88;
// A header counts as complete from 12 held bytes, two more than the 10-byte header.
constexpr uint32_t kHeaderCompleteAbove = 11;   // bytes held before a header counts as complete
// A length field at or above this value never completes, so such bytes keep gathering until the
// buffer-full reset in receiveData drops them.
constexpr uint32_t kLengthNeverCompletes = 0x8000;

} // namespace

const QString bleRemoteDetectorDevice::kSettingReturnNotification = QStringLiteral("CBUpdataSettingReturn");

// ---- creation and identity ----------------------------------------------------------------------

// Chunks are written with response, and every full batch of 9 is followed by a pause.
bleRemoteDetectorDevice::bleRemoteDetectorDevice(Private)
    : BleRemoteLink({kChunksPerBatch, kBatchPauseSeconds, true}, BleWriteType::WithResponse)
{
}

bleRemoteDetectorDevice::~bleRemoteDetectorDevice()
{
    if (m_autoSendTimer)
        m_autoSendTimer->invalidate();
}

// Starts with any peripheral released, an empty write queue, step 0, and an empty receive buffer
// outside any frame.
std::shared_ptr<bleRemoteDetectorDevice> bleRemoteDetectorDevice::create()
{
    auto link = std::make_shared<bleRemoteDetectorDevice>(Private{});
    link->initPeripheralWithSeviceAndCharacteristic();
    link->initPropert();
    link->m_receiveLength = 0;
    link->m_inFrame = false;
    return link;
}

void bleRemoteDetectorDevice::initPeripheralWithSeviceAndCharacteristic()
{
    releasePeripheral();
    // Writes still waiting were meant for the peripheral just let go.
    m_writer->clear();
}

// Returns to step 0 and not connected, and stops the test sender. m_detector itself is kept and
// only marked not connected, so CurrentDetector can hand it over later.
void bleRemoteDetectorDevice::initPropert()
{
    m_staticString = QString::fromUtf8(kStepTexts[0]);
    m_currentPeripheralState = 0;
    m_connectedFinish = false;
    m_receiveData = QByteArray();
    m_sendData = QByteArray();
    m_rxCounter = 0;
    m_ShowStringBuffer.clear();
    stopAutoSend();
    m_connectState = kNotConnected;
    if (m_detector)
        m_detector->setWorkState(VXDustDetector::NotConnected);
}

void bleRemoteDetectorDevice::setActivePeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    takePeripheral(peripheral);
}

// An empty identifier gives null. The same serial, compared without case, returns the held
// detector. Otherwise a new detector is built from the identifier, the name and any saved info in
// the store, and m_fixedInfoHandled is cleared so that the first fixed-information frame saves it.
std::shared_ptr<VXDustDetector> bleRemoteDetectorDevice::CurrentDetector()
{
    if (m_uuidString.isEmpty())
        return nullptr;
    if (m_detector && m_detector->SNString().compare(m_uuidString, Qt::CaseInsensitive) == 0)
        return m_detector;
    if (m_detector) {
        // The link now speaks to another peripheral: what the user set for the old detector
        // is kept under the new identifier and taken over below.
        m_detector->setSNString(m_uuidString);
        m_detector->saveToConnectedList();
    }
    auto detector = std::make_shared<VXDustDetector>();
    detector->setSNString(m_uuidString);
    detector->setDetectorName(m_nameString);
    if (auto store = ConnectedDetectorStore::shared())
        detector->updatedetectorSavedInfo(store->GetSavedDetectorWithSN(m_uuidString));
    m_detector = detector;
    m_fixedInfoHandled = false;
    return m_detector;
}

// ---- connection ----------------------------------------------------------------------------------

void bleRemoteDetectorDevice::startPeripheral(const std::shared_ptr<BlePeripheral>& peripheral,
                                              const QList<BleUUID>& services)
{
    // The link registers itself, through a weak pointer, as the peripheral's delegate.
    discoverServices(peripheral, services, std::weak_ptr<platform::BlePeripheralDelegate>(shared_from_this()));
}

void bleRemoteDetectorDevice::disconnectPeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    // Only a disconnect of the active peripheral resets the link.
    if (!peripheral || peripheral != m_activePeripheral)
        return;
    initPeripheralWithSeviceAndCharacteristic();
    initPropert();
}

void bleRemoteDetectorDevice::peripheralDidDiscoverServices(const std::shared_ptr<BlePeripheral>& peripheral,
                                                            const BleErrorOpt& error)
{
    if (error || !peripheral || peripheral != m_activePeripheral)
        return;
    m_staticString = QString::fromUtf8(kStepTexts[1]);
    m_currentPeripheralState = 1;
    for (const auto& s : peripheral->services()) {
        // Characteristics are requested only for services that takeDataService accepts.
        if (takeDataService(s))
            peripheral->discoverCharacteristics({}, s);
    }
}

void bleRemoteDetectorDevice::peripheralDidDiscoverCharacteristicsForServiceError(
    const std::shared_ptr<BlePeripheral>& peripheral, const std::shared_ptr<BleService>& service,
    const BleErrorOpt& error)
{
    if (error || !peripheral || peripheral != m_activePeripheral || !service)
        return;
    m_staticString = QString::fromUtf8(kStepTexts[2]);
    m_currentPeripheralState = 2;
    // The link is ready once it can send.
    if (takeDataCharacteristics(peripheral, service) == DataService::Send && m_Send20BytesDataCharateristic)
        FinishConnected();
}

// The link-ready frame has no payload, so PackDetectorFrame returns 20 bytes. A failed pack still
// leaves the link marked ready.
void bleRemoteDetectorDevice::FinishConnected()
{
    m_connectState = kConnectedAndReady;
    m_connectedFinish = true;
    m_staticString = QString::fromUtf8(kStepTexts[3]);
    m_currentPeripheralState = 3;
    if (auto detector = CurrentDetector())
        detector->setWorkState(VXDustDetector::Connected);
    uint32_t length = 0;
    uint8_t* frame = PackDetectorFrame(kDetectorCmdLinkReady, nullptr, 0, &length);
    if (!frame)
        return;
    SendRowData(frame, length);
    BleSafeFree(frame);
}

void bleRemoteDetectorDevice::writeValue(const std::shared_ptr<BlePeripheral>& peripheral,
                                         const std::shared_ptr<BleCharacteristic>& characteristic,
                                         const QByteArray& data)
{
    writeWithType(peripheral, characteristic, data, BleWriteType::WithResponse);
}

// ---- sending -------------------------------------------------------------------------------------

void bleRemoteDetectorDevice::SendRowData(const uint8_t* data, uint32_t length)
{
    m_writer->enqueue(BleChunkWriter::wholeChunks(data, length, kChunkSize), true);
}

void bleRemoteDetectorDevice::SendRowData(const QByteArray& data)
{
    // A non-empty array is queued as one single write and is not split.
    if (data.isEmpty())
        return;
    m_writer->enqueue({data}, false);
}

// ---- receiving -----------------------------------------------------------------------------------

void bleRemoteDetectorDevice::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<BlePeripheral>& peripheral, const std::shared_ptr<BleCharacteristic>& characteristic,
    const BleErrorOpt& error)
{
    if (error || !peripheral || peripheral != m_activePeripheral || !characteristic)
        return;
    // Only the receive characteristic feeds the frame buffer; other updates are ignored.
    if (characteristic->UUID() != receiveCharacteristicUUID())
        return;
    m_receiveData = characteristic->value();
    receiveData(m_receiveData);
}

// Two-chunk trace: a 40-byte frame arrives as 20 bytes starting with 99 88, which opens a frame
// that stays incomplete at 20 < 40. The next 20 bytes lack the magic but are kept because
// m_inFrame is set, and with 40 bytes held the frame is dispatched.
void bleRemoteDetectorDevice::receiveData(const QByteArray& chunk)
{
    ++m_rxCounter;
    const uint32_t n = uint32_t(chunk.size());
    if (n == 0)
        return;
    // A chunk larger than the whole buffer drops everything held. A chunk that would overflow the
    // buffer restarts it from empty.
    if (n > kReceiveBufferSize) {
        m_receiveLength = 0;
        return; // longer than any frame that could be held
    }
    if (m_receiveLength + n > kReceiveBufferSize)
        m_receiveLength = 0;
    const bool startsFrame = n >= 2 && uint8_t(chunk[0]) == kMagicLow && uint8_t(chunk[1]) == kMagicHigh;
    if (startsFrame)
        m_inFrame = true;
    else if (!m_inFrame)
        return; // outside a frame
    std::memcpy(m_receiveBuffer.data() + m_receiveLength, chunk.constData(), n);
    m_receiveLength += n;

    if (!isHeaderComplete() || !isPacketValid() || !isPacketComplete())
        return;
    // Read again because isHeaderComplete may have moved the frame to the front.
    const uint32_t total = qFromLittleEndian<uint16_t>(m_receiveBuffer.data() + 4);
    // A processed report may make someone drop this link; keep it whole until we are done.
    const auto self = shared_from_this();
    if (total <= kDetectorFrameMaxProcessSize) {
        // The frame is copied out and the receive state reset before dispatch, so anything
        // OnCommandByte sets off meets an empty buffer. Bytes held past total are discarded.
        std::array<uint8_t, kDetectorFrameMaxProcessSize> frame;
        std::memcpy(frame.data(), m_receiveBuffer.data(), total);
        m_receiveLength = 0;
        m_inFrame = false;
        OnCommandByte(frame.data(), total);
        return;
    }
    // Bytes after the frame go with it.
    m_receiveLength = 0;
    m_inFrame = false;
}

// Finds the first magic at offsets 0 to length - 4 and moves it to the front; if there is no
// magic, the buffer is emptied. With 25 bytes held and the magic at offset 5, 20 bytes move
// forward, and since 20 > 11 it returns true.
bool bleRemoteDetectorDevice::isHeaderComplete()
{
    if (m_receiveLength == 3) {
        m_receiveLength = 0;
        return false;
    }
    const uint8_t* b = m_receiveBuffer.data();
    int64_t found = -1;
    // The frame start at the front, else at each later offset that leaves room for more.
    const int64_t last = std::max<int64_t>(0, int64_t(m_receiveLength) - 4);
    for (int64_t i = 0; i <= last && i + 1 < int64_t(m_receiveLength); ++i) {
        if (b[i] == kMagicLow && b[i + 1] == kMagicHigh) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        m_receiveLength = 0;
        return false;
    }
    if (found > 0) {
        std::memmove(m_receiveBuffer.data(), b + found, size_t(m_receiveLength - found));
        m_receiveLength -= uint32_t(found);
    }
    return m_receiveLength > kHeaderCompleteAbove;
}

bool bleRemoteDetectorDevice::isPacketValid() const
{
    return m_receiveLength >= 2 && qFromLittleEndian<uint16_t>(m_receiveBuffer.data()) == kDetectorFrameMagic;
}

bool bleRemoteDetectorDevice::isPacketComplete() const
{
    if (m_receiveLength < 6)
        return false;
    const uint32_t total = qFromLittleEndian<uint16_t>(m_receiveBuffer.data() + 4);
    // Lengths of 0x8000 and up never complete. Otherwise the frame is whole once the bytes held
    // reach its length.
    return total < kLengthNeverCompletes && m_receiveLength >= total;
}

// Frames shorter than the header, without the magic, or whose length field differs from length are
// rejected with 0. A checksum mismatch returns -3, and receiveData ignores the result.
int32_t bleRemoteDetectorDevice::OnCommandByte(const uint8_t* frame, uint32_t length)
{
    // A frame shorter than its header holds no command to act on.
    if (!frame || length < kDetectorFrameHeaderSize)
        return 0;
    if (qFromLittleEndian<uint16_t>(frame) != kDetectorFrameMagic || qFromLittleEndian<uint16_t>(frame + 4) != length)
        return 0;
    // Masked to 16 bits to match the sum that PackDetectorFrame writes at offset 2.
    const uint32_t sum = uint32_t(DetectorFrameByteSum(frame + 8, int32_t(length - 8))) & 0xFFFF;
    if (sum != qFromLittleEndian<uint16_t>(frame + 2)) {
        qCWarning(lcBleDetector) << "Get Data Error!";
        return -3;
    }
    const uint16_t command = qFromLittleEndian<uint16_t>(frame + 8);
    const uint8_t* record = frame + kDetectorFrameHeaderSize;
    // Counts payload and padding together, so in a 20-byte frame an 8-byte variable record sees 10
    // bytes available.
    const size_t available = length - kDetectorFrameHeaderSize;
    switch (command) {
    case kDetectorCmdVariableInfo: {
        // Read only from the bytes of this frame: a short frame changes nothing.
        const auto info = VXDetectorVariableInfo::fromBytes(record, available);
        if (!info) {
            qCWarning(lcBleDetector) << "a variable-information frame too short for its record";
            break;
        }
        // With no detector, as when the identifier is empty, the record is read and then dropped.
        if (auto detector = CurrentDetector())
            detector->updateDetectorVariableInfo(&*info);
        break;
    }
    case kDetectorCmdFixedInfo: {
        const auto info = VXDetectorFixedInfo::fromBytes(record, available);
        if (!info) {
            qCWarning(lcBleDetector) << "a fixed-information frame too short for its record";
            break;
        }
        auto detector = CurrentDetector();
        if (!detector)
            break;
        detector->updateDetectorFixedInfo(&*info);
        // Only the first fixed-information frame for each detector saves it to the connected list.
        if (!m_fixedInfoHandled) {
            m_fixedInfoHandled = true;
            detector->saveToConnectedList();
        }
        break;
    }
    case kDetectorCmdSettingReturn: {
        if (available < 2) {
            qCWarning(lcBleDetector) << "a settings result frame too short for its value";
            break;
        }
        // The signed value at offset 10 is posted as an int under the key retvalue.
        const int16_t value = qFromLittleEndian<int16_t>(record);
        platform::NotificationCenter::defaultCenter().post(kSettingReturnNotification, nullptr,
                                                           {{QStringLiteral("retvalue"), int(value)}});
        break;
    }
    default:
        qCWarning(lcBleDetector) << "unknow command type!";
        break;
    }
    // Handled, unknown and too-short commands all return 0.
    return 0;
}

// ---- test sender ---------------------------------------------------------------------------------

void bleRemoteDetectorDevice::stopAutoSend()
{
    if (m_autoSendTimer)
        m_autoSendTimer->invalidate();
    m_autoSendTimer.reset();
    // The counter is reset, so the next run numbers its blocks from 1 again.
    m_autoSendCounter = 0;
}

void bleRemoteDetectorDevice::setAutoSendData(bool on)
{
    m_AutoSendData = on;
    if (!on) {
        stopAutoSend();
        return;
    }
    // Turning the sender on while it already runs keeps the timer and counter as they are.
    if (m_autoSendTimer)
        return;
    std::weak_ptr<bleRemoteDetectorDevice> weak = weak_from_this();
    m_autoSendTimer = platform::RunLoopTimer::schedule(kAutoSendSeconds, true, [weak] {
        if (auto self = weak.lock())
            self->AutoSendDataEvent();
    });
}

// Stops itself and shows the disconnected text once the link is no longer connected. Otherwise,
// counter 7 sends ABCDEFGHIJKLMNO00007, which is 20 characters.
void bleRemoteDetectorDevice::AutoSendDataEvent()
{
    if (!isConnected()) {
        stopAutoSend();
        m_connectedFinish = false;
        m_AutoSendData = false;
        m_staticString = QString::fromUtf8(kDisconnectedText);
        m_currentPeripheralState = 0;
        if (m_detector)
            m_detector->setWorkState(VXDustDetector::NotConnected);
        return;
    }
    ++m_autoSendCounter;
    const QString text = QStringLiteral("ABCDEFGHIJKLMNO%1").arg(m_autoSendCounter, 5, 10, QLatin1Char('0'));
    setSendData(text.toLatin1());
}

// The data is cut or zero-padded to exactly kChunkSize bytes and sent as one write. The display
// buffer and status text still show the whole data.
void bleRemoteDetectorDevice::setSendData(const QByteArray& data)
{
    m_sendData = data;
    QByteArray block = data.left(qsizetype(kChunkSize));
    block.append(QByteArray(qsizetype(kChunkSize) - block.size(), '\0'));
    SendRowData(block);
    const QString text = QString::fromLatin1(data);
    m_ShowStringBuffer += QStringLiteral("IP:") + text + QLatin1Char('\n');
    m_staticString = QStringLiteral("Send:") + text;
}
