/*
 * Frames commands for a device controller over Bluetooth and parses the frames the controller
 * sends back. The Queue_ methods add tasks with a priority to a send queue. Each task later calls
 * a sendtoController method, which packs a single-fragment ControllerFrame and hands its bytes to
 * the delegate; some commands then pause the queue until the next incoming frame or a hold timer
 * ends it. OnReceiveDataFromNetmodController unpacks each incoming frame, releases the queue,
 * sends or queues the matching acknowledgement, and returns decoded reports for the caller to
 * deliver. Password commands cache the last password so that result reports carry it, and a
 * confirmation arms a timeout that is reported through the delegate.
 */
#include "ble/BleDeviceCommunicateMgr.h"

#include "ble/ControllerFrame.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDeviceStructs.h"
#include "core/VXLockTimer.h"

#include "platform/foundation/DispatchQueue.h"

#include <QLoggingCategory>

#include <climits>
#include <cstring>

Q_LOGGING_CATEGORY(lcBleCommand, "quellbreeze.ble.command")

namespace {

// Commands from 0x0501 are matched against received frames, and commands from 0x0601 are put in
// outgoing frames.
enum : uint32_t {
    kDevRunningState = 0x0501,
    kDevWifiState = 0x0502,
    kDevWifiList = 0x0503,
    kDevProductInfo = 0x0504,
    kDevBusy = 0x0505,
    kDevCheckPasswordResult = 0x0506,
    kDevChangePasswordResult = 0x0507,
    kDevCleanPasswordResult = 0x0508,

    kRunningState = 0x0601,
    kQueryWifiState = 0x0602,
    kGetWifiState = 0x0603,
    kQueryWifiList = 0x0604,
    kGetWifiList = 0x0605,
    kSetSSID = 0x0606,
    kQueryProductInfo = 0x0607,
    kGetProductInfo = 0x0608,
    kGetSystemBusy = 0x0609,
    kConfirmPassword = 0x060A,
    kSetPassword = 0x060B,
    kCleanPassword = 0x060C,
    kGetCheckPasswordRest = 0x060D,
    kGetChangePasswordRest = 0x060E,
    kGetCleanPasswordRest = 0x060F,
};

// Most commands are queued with kPriorityQuery. The wifi-state, wifi-list and busy
// acknowledgements use kPriorityAck.
constexpr int32_t kPriorityQuery = 5;
constexpr int32_t kPriorityAck = 2;
constexpr int kPasswordLength = 6;

// The six bytes a password travels as (zero filled when shorter).
QByteArray passwordBytes(const QString& password)
{
    // Cut or padded to six bytes. "1234" becomes 31 32 33 34 00 00, and a longer UTF-8 form keeps
    // only its first six bytes.
    QByteArray b = password.toUtf8().left(kPasswordLength);
    b.append(QByteArray(kPasswordLength - b.size(), '\0'));
    return b;
}

uint32_t readU32BE(const uint8_t* p)
{
    // Big-endian read: 00 00 01 02 gives 258. Callers check that at least four bytes are present.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

// ---- delegate defaults: an operation the link does not override is not answered ------------

BleCommunicateMgrDelegate::~BleCommunicateMgrDelegate() = default;
void BleCommunicateMgrDelegate::ConfirmPasswordTimeout() {}

// ---- creation and state ------------------------------------------------------------------------

BleDeviceCommunicateMgr::BleDeviceCommunicateMgr()
    : mWifiListCacheBuf(int(kWifiListBufferSize), '\0')
    , sendQueueLocker(std::make_shared<VXLockTimer>())
    , linearSendQueue(std::make_shared<BleSendQueue>())
    , fakeRemoteBleDeviceSavePWD(VXDevID::defaultBlePassword())
{
}

BleDeviceCommunicateMgr::~BleDeviceCommunicateMgr()
{
    linearSendQueue->Stop();
}

// Numbers 1000–1098 select the purifier class and start word, and 1200–1298 select ventilation.
// Any other number, such as 1099, leaves both as they were. While the class is 0, received frames
// are dropped.
void BleDeviceCommunicateMgr::setDeviceTypeClass(int64_t typeNum)
{
    if (typeNum >= 1000 && typeNum <= 1098) {
        mDeviceTypeClass = kClassPurifier;
        mBleSendStartNumber = kStartWordToPurifier;
    } else if (typeNum >= 1200 && typeNum <= 1298) {
        mDeviceTypeClass = kClassVentilation;
        mBleSendStartNumber = kStartWordToVentilation;
    }
}

void BleDeviceCommunicateMgr::setIsBLEConnected(bool connected)
{
    // Verification is reset only when the link goes from disconnected to connected, so a repeated
    // connect keeps it. A disconnect pauses the queue, drops every waiting task and resets
    // verification.
    if (connected) {
        linearSendQueue->setIsQueueRunPause(false);
        if (!mBleIsConnected)
            mIsBlePasswordVerified = false;
    } else {
        linearSendQueue->setIsQueueRunPause(true);
        linearSendQueue->cleanAllTask();
        mIsBlePasswordVerified = false;
    }
    mBleIsConnected = connected;
}

// ---- sending -------------------------------------------------------------------------------------

bool BleDeviceCommunicateMgr::sendFrame(uint32_t command, const QByteArray& payload, bool holdQueue)
{
    // Always sends fragment 1 of 1 with the current state number as its sequence. The packed bytes
    // are freed after the delegate call. The result is true only when a frame was packed and a
    // delegate was still there to take it.
    ControllerFrame frame;
    frame.startWord = mBleSendStartNumber;
    frame.command = command;
    frame.sequence = mBleDeviceStateNum;
    frame.fragmentIndex = 1;
    frame.fragmentCount = 1;
    frame.payloadLength = uint32_t(payload.size());
    // The frame borrows the array's bytes without copying them. payload is a parameter, so the
    // bytes outlive the pack call.
    frame.payload = payload.isEmpty() ? nullptr : reinterpret_cast<uint8_t*>(const_cast<char*>(payload.constData()));
    uint32_t length = 0;
    uint8_t* bytes = PackControllerFrame(&frame, &length);
    bool reached = false;
    if (bytes) {
        if (auto d = m_delegate.lock()) {
            d->BleSendRowData(bytes, length);
            reached = true;
        }
        BleSafeFree(bytes);
    }
    // The queue is held even when the frame did not reach a delegate.
    if (holdQueue)
        lockSendQueuUntilReturn();
    return reached;
}

template <auto Method>
void BleDeviceCommunicateMgr::queue(const QVariant& param, int32_t priority)
{
    // While not connected, the command is dropped without notice rather than queued for later.
    if (!mBleIsConnected)
        return;
    linearSendQueue->addTaskInQueueForSender(shared_from_this(),
                                             &BleSendSelectorFor<BleDeviceCommunicateMgr, Method>, param, priority);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerRunningState()
{
    queue<&BleDeviceCommunicateMgr::sendtoControllerRunningState>({}, kPriorityQuery);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerQueryWifiState()
{
    queue<&BleDeviceCommunicateMgr::sendtoControllerQueryWifiState>({}, kPriorityQuery);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerGetWifiState()
{
    queue<&BleDeviceCommunicateMgr::sendtoControllerGetWifiState>({}, kPriorityAck);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerQueryWifiList()
{
    queue<&BleDeviceCommunicateMgr::sendtoControllerQueryWifiList>({}, kPriorityQuery);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerGetWifiList(uint16_t wireStatus)
{
    if (!mBleIsConnected)
        return;
    std::weak_ptr<BleDeviceCommunicateMgr> weak = weak_from_this();
    // The acknowledgement is queued after kWifiListAckDelaySeconds on the main queue. The
    // connection is checked only when this is scheduled, not when it fires. A manager destroyed in
    // between queues nothing.
    platform::DispatchQueue::main()->after(kWifiListAckDelaySeconds, [weak, wireStatus] {
        if (auto self = weak.lock())
            self->linearSendQueue->addTaskInQueueForSender(
                self, &BleSendSelectorFor<BleDeviceCommunicateMgr, &BleDeviceCommunicateMgr::sendtoControllerGetWifiList>,
                QVariant::fromValue(wireStatus), kPriorityAck);
    });
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerSetSSID(const _ssidsettingInfo* info)
{
    if (!info)
        return;
    // The SSID record is turned into bytes when queued. The send step later refuses any length
    // other than _ssidsettingInfo::kSize and returns 1.
    queue<&BleDeviceCommunicateMgr::sendtoControllerSetSSID>(info->toBytes(), kPriorityQuery);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerQueryProductInfo()
{
    queue<&BleDeviceCommunicateMgr::sendtoControllerQueryProductInfo>({}, kPriorityQuery);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerGetProductInfo()
{
    queue<&BleDeviceCommunicateMgr::sendtoControllerGetProductInfo>({}, kPriorityQuery);
}

void BleDeviceCommunicateMgr::Queue_SendtoControllerGetSystemBusy()
{
    queue<&BleDeviceCommunicateMgr::sendtoControllerGetSystemBusy>({}, kPriorityAck);
}

int32_t BleDeviceCommunicateMgr::sendtoControllerRunningState()
{
    sendFrame(kRunningState, {}, true);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerQueryWifiState()
{
    sendFrame(kQueryWifiState, {}, true);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerGetWifiState()
{
    sendFrame(kGetWifiState, {}, false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerQueryWifiList()
{
    sendFrame(kQueryWifiList, {}, true);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerGetWifiList(const QVariant& wireStatus)
{
    // The status was swapped into wire order as it lies in memory of a little-endian phone:
    // its low byte goes first.
    const uint16_t v = uint16_t(wireStatus.toUInt());
    // The status arrives already byte-swapped: status 1 becomes 0x0100, which is written as 00 01,
    // so the device reads 1 in big-endian order.
    const char payload[2] = {char(v & 0xFF), char(v >> 8)};
    sendFrame(kGetWifiList, QByteArray(payload, 2), true);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerSetSSID(const QVariant& record)
{
    const QByteArray bytes = record.toByteArray();
    if (bytes.size() != qsizetype(_ssidsettingInfo::kSize))
        return 1;
    // This is the only send step that reports failure. The others return 0 whatever happens.
    return sendFrame(kSetSSID, bytes, false) ? 0 : 1;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerQueryProductInfo()
{
    sendFrame(kQueryProductInfo, {}, true);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerGetProductInfo()
{
    sendFrame(kGetProductInfo, {}, false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerGetSystemBusy()
{
    sendFrame(kGetSystemBusy, {}, false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerGetCheckPasswordRest()
{
    sendFrame(kGetCheckPasswordRest, {}, false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerGetChangePasswordRest()
{
    sendFrame(kGetChangePasswordRest, {}, false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::sendtoControllerGetCleanPasswordRest()
{
    sendFrame(kGetCleanPasswordRest, {}, false);
    return 0;
}

// The pause ends at whichever comes first: kQueueHoldSeconds elapsing, or the next incoming frame.
// The timer holds the queue weakly, so it does not keep the queue alive.
void BleDeviceCommunicateMgr::lockSendQueuUntilReturn()
{
    linearSendQueue->setIsQueueRunPause(true);
    std::weak_ptr<BleSendQueue> queue = linearSendQueue;
    sendQueueLocker->startTimerTimingSecond(kQueueHoldSeconds, [queue] {
        if (auto q = queue.lock())
            q->setIsQueueRunPause(false);
    });
}

void BleDeviceCommunicateMgr::CleanAllTaskWaitTobeDone()
{
    linearSendQueue->cleanAllTask();
}

// ---- receiving ---------------------------------------------------------------------------------

BleDeviceCommunicateMgr::DeviceReports BleDeviceCommunicateMgr::OnReceiveDataFromNetmodController(const uint8_t* data,
                                                                                                uint32_t length)
{
    DeviceReports reports;
    ControllerFrame* frame = UnpackControllerFrame(data, length);
    if (!frame)
        return reports;
    // Until setDeviceTypeClass has recognised the device, frames are freed and ignored, and
    // nothing is acknowledged.
    if (mDeviceTypeClass == 0) {
        BleSafeFree(frame->payload);
        BleSafeFree(frame);
        return reports;
    }
    // Keep this object whole while it answers: the link it writes through may let go of it.
    const auto self = shared_from_this();
    // The frame ends the wait for an answer. The queue is released before the frame is
    // handled, so that a command sent in answer to it (0x0601 runs at once on an idle
    // queue) holds the queue again until the device's next frame.
    linearSendQueue->setIsQueueRunPause(false);
    const uint8_t* payload = frame->payload;
    // A frame without a payload counts as length 0, so every size check below fails for it.
    const uint32_t n = payload ? frame->payloadLength : 0;

    switch (frame->command) {
    case kDevRunningState:
        Queue_SendtoControllerRunningState();
        break;
    case kDevWifiState:
        // Shorter state frames are neither reported nor acknowledged. A long enough frame is
        // acknowledged even when it does not parse.
        if (n >= _nwmodulestate::kSize) {
            if (auto state = _nwmodulestate::fromBytes(payload, n)) {
                SwapWifiStateInfo(&*state);
                reports.push_back(WifiState{*state});
            }
            Queue_SendtoControllerGetWifiState();
        }
        break;
    case kDevWifiList:
        onWifiListFragment(frame->fragmentIndex, frame->fragmentCount, payload, n, reports);
        break;
    case kDevProductInfo:
        // At least 64 bytes are needed. Ventilation devices use their own layout, and every other
        // recognised class is read as a purifier. A parse failure still gets the acknowledgement.
        if (n >= 64) {
            if (mDeviceTypeClass == kClassVentilation) {
                if (auto info = _ventilationproductinfo::fromBytes(payload, n)) {
                    SwapVentilationProductInfo(&*info);
                    reports.push_back(VentilationProductInfo{*info});
                }
            } else if (auto info = _purifyproductinfo::fromBytes(payload, n)) {
                SwapPurifyProductInfo(&*info);
                reports.push_back(CleanerProductInfo{*info});
            }
            Queue_SendtoControllerGetProductInfo();
        }
        break;
    case kDevBusy:
        reports.push_back(DeviceIsBusy{});
        Queue_SendtoControllerGetSystemBusy();
        break;
    case kDevCheckPasswordResult:
        if (n >= 4) {
            // The acknowledgement is sent directly, not queued. Setting isReceivePasswordCheckRest
            // silences any pending confirmation timeout, and mBleIsConnected becomes true again,
            // so queued commands flow once more.
            const int32_t result = int32_t(readU32BE(payload));
            sendtoControllerGetCheckPasswordRest();
            mBleIsConnected = true;
            isReceivePasswordCheckRest = true;
            reports.push_back(ProtocolPasswordResult{mlastPasswordCache, result});
        }
        break;
    case kDevChangePasswordResult:
        if (n >= 4) {
            int32_t result = int32_t(readU32BE(payload));
            sendtoControllerGetChangePasswordRest();
            // A device result of 0 is reported as 3 here and as 4 for a clean, so the receiver can
            // tell a successful change from a successful clean. Other results pass through
            // unchanged.
            if (result == 0)
                result = 3;
            reports.push_back(ProtocolPasswordResult{mlastPasswordCache, result});
        }
        break;
    case kDevCleanPasswordResult:
        if (n >= 4) {
            int32_t result = int32_t(readU32BE(payload));
            sendtoControllerGetCleanPasswordRest();
            if (result == 0)
                result = 4;
            reports.push_back(ProtocolPasswordResult{mlastPasswordCache, result});
        }
        break;
    default:
        break;
    }
    // Every path that unpacked a frame frees it here, except the unknown-class path, which frees
    // it on its own.
    BleSafeFree(frame->payload);
    BleSafeFree(frame);
    return reports;
}

void BleDeviceCommunicateMgr::onWifiListFragment(uint16_t index, uint16_t count, const uint8_t* payload,
                                                 uint32_t length, DeviceReports& reports)
{
    // An empty fragment is acknowledged with status 1 and starts nothing.
    uint16_t status = 1;
    if (length > 0) {
        reports.push_back(WifiListPart{index, count});
        // Fragment 1 always restarts assembly, even in the middle of a list.
        if (index == 1) {
            mWifiListCacheBuf.fill('\0');
            mWifiListCacheBufIndex = 0;
            wantReceiveWifiListFragment = 1;
        }
        if (index == wantReceiveWifiListFragment) {
            // Written as a subtraction so that index plus length cannot overflow. If 10 bytes of
            // room are left, an 11-byte fragment is refused.
            if (length > kWifiListBufferSize - mWifiListCacheBufIndex) {
                // A list longer than the buffer is refused whole: nothing is written past
                // the end and nothing is handed over. Its remaining fragments are taken as
                // already complete, so that the device finishes without resending.
                qCWarning(lcBleCommand) << "Wi-Fi list longer than" << kWifiListBufferSize << "bytes refused";
                mWifiListCacheBufIndex = 0;
                // Any later fragment then fails the skip test below, because INT32_MAX > count,
                // and gets status 0.
                wantReceiveWifiListFragment = INT32_MAX;
                status = 0;
            } else {
                bool complete = false;
                // The append runs on a queue of its own while this thread waits.
                platform::DispatchQueue::serial(QStringLiteral("Deal wifidata queue"))->sync([&] {
                    std::memcpy(mWifiListCacheBuf.data() + mWifiListCacheBufIndex, payload, length);
                    mWifiListCacheBufIndex += length;
                    ++wantReceiveWifiListFragment;
                    // With count 3, the list is complete after fragment 3 is appended.
                    complete = index == count;
                });
                // The complete list goes to the link on this (the main) thread: the link
                // reports it to screens, which live there.
                if (complete)
                    reports.push_back(OnReceiveCompleteWifilistString(
                        reinterpret_cast<const uint8_t*>(mWifiListCacheBuf.constData()), mWifiListCacheBufIndex));
                status = 0;
            }
        } else {
            // Status 1 is given when the expected index is still within count and the arriving
            // fragment is not the one just accepted. If fragment 3 is expected, a repeat of
            // fragment 2 gets status 0, while fragment 4 of 5 gets status 1.
            const bool skipped = wantReceiveWifiListFragment <= int32_t(count)
                                 && wantReceiveWifiListFragment != int32_t(index) + 1;
            status = skipped ? 1 : 0;
        }
    }
    // Every fragment is acknowledged, including empty and refused ones.
    Queue_SendtoControllerGetWifiList(ByteSwap16(status));
}

BleDeviceCommunicateMgr::DeviceReport BleDeviceCommunicateMgr::OnReceiveCompleteWifilistString(const uint8_t* stream,
                                                                                             uint32_t length)
{
    return WifiListStream{QByteArray(reinterpret_cast<const char*>(stream), qsizetype(length))};
}

// ---- passwords -----------------------------------------------------------------------------------

void BleDeviceCommunicateMgr::ConfirmBLEProtocolPassword(const QString& password)
{
    if (auto d = m_delegate.lock())
        d->BleConfirmProtocolPassword(password);
}

// The password is cached even when its length is wrong. Its length counts UTF-16 units, not bytes.
// After a successful send, mBleIsConnected stays false until the check-result frame arrives, so
// queue() drops commands until then.
int32_t BleDeviceCommunicateMgr::SendtoControllerConfirmProtocolPassword(const QString& password)
{
    mlastPasswordCache = password;
    if (password.size() != kPasswordLength)
        return -1;
    if (sendFrame(kConfirmPassword, passwordBytes(password), false)) {
        mBleIsConnected = false;
        isReceivePasswordCheckRest = false;
        // A second confirmation gets serial 2, so the first confirmation's timer sees 1 ≠ 2 and
        // stays silent.
        const uint64_t serial = ++m_confirmationSerial;
        // The timer is held only by its schedule. Its completion runs at expiry and again when
        // the timer is torn down; only the first run for an unanswered confirmation that is
        // still the latest one reports the timeout.
        auto reported = std::make_shared<bool>(false);
        std::weak_ptr<BleDeviceCommunicateMgr> weak = weak_from_this();
        std::make_shared<VXLockTimer>()->startTimerTimingSecond(kPasswordAnswerSeconds, [weak, serial, reported] {
            auto self = weak.lock();
            if (!self || *reported || self->isReceivePasswordCheckRest || serial != self->m_confirmationSerial)
                return;
            *reported = true;
            if (auto d = self->m_delegate.lock())
                d->ConfirmPasswordTimeout();
        });
    }
    // The queue is held whether or not the frame was delivered.
    lockSendQueuUntilReturn();
    return 0;
}

int32_t BleDeviceCommunicateMgr::SendtoControllerSetProtocolPassword(const QString& newPassword)
{
    mlastPasswordCache = newPassword;
    if (newPassword.size() != kPasswordLength)
        return -1;
    // Sends 12 bytes: the default password, then the new one. It uses the same command as a
    // change, which sends the old password instead of the default.
    sendFrame(kSetPassword, passwordBytes(VXDevID::defaultBlePassword()) + passwordBytes(newPassword), false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::SendtoControllerChangeProtocolPassword(const QString& oldPassword,
                                                                        const QString& newPassword)
{
    mlastPasswordCache = newPassword;
    if (oldPassword.size() != kPasswordLength || newPassword.size() != kPasswordLength)
        return -1;
    sendFrame(kSetPassword, passwordBytes(oldPassword) + passwordBytes(newPassword), false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::SendtoControllerCleanProtocolPassword(const QString& password)
{
    // Caches the default password, so the clean result is reported with the password the device
    // returns to.
    mlastPasswordCache = VXDevID::defaultBlePassword();
    if (password.size() != kPasswordLength)
        return -1;
    sendFrame(kCleanPassword, passwordBytes(password), false);
    return 0;
}

int32_t BleDeviceCommunicateMgr::checkBLEPasswordVaildState()
{
    // Returns 0 when verified. Otherwise it asks the delegate to confirm the cached password and
    // returns 1.
    if (mIsBlePasswordVerified)
        return 0;
    ConfirmBLEProtocolPassword(mlastPasswordCache);
    return 1;
}

std::optional<BleDeviceCommunicateMgr::DeviceReport> BleDeviceCommunicateMgr::OnReceivePasswordChannelData(
    const QByteArray& data)
{
    if (mlastPasswordCache.isNull() || data.isEmpty())
        return std::nullopt;
    // Only the first byte counts. Values 0 to 3 are reported with the cached password, and
    // anything higher gives no report.
    const uint8_t result = uint8_t(data.at(0));
    if (result > 3)
        return std::nullopt;
    return PasswordChannelResult{mlastPasswordCache, result};
}
