/*
 * Simulates the controller of a purifier or ventilation unit. Bytes written to FFE9 collect into
 * controller frames, each complete frame is unpacked and handled by its command, and the answers
 * are packed, padded to 20-byte chunks and notified on FFE4. fromJson builds the device from its
 * description and fixes its kind, which picks the frame start word and the product-information
 * layout. Nothing goes out until connected has stored a notify callback. disconnected clears the
 * receive buffer and the fragment list and drops the link token, so a pending Wi-Fi join outcome
 * is thrown away. The older password channel on FFC1/FFC2 is answered directly in write.
 */
#include "devkit/blesim/BleSimDevice.h"

#include "ble/ControllerFrame.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDeviceStructs.h"
#include "DeviceModule/VXProductsList.h"
#include "DeviceModule/VXSSIDNode.h"

#include "platform/foundation/RunLoop.h"

#include <QJsonArray>
#include <QUuid>

#include <cstring>

using platform::BleCharacteristicInfo;
using platform::BleUUID;

namespace {

// Commands of the controller protocol.
enum : uint32_t {
    kDevRunningState = 0x0501,
    kDevWifiState = 0x0502,
    kDevWifiList = 0x0503,
    kDevProductInfo = 0x0504,
    kDevCheckPasswordResult = 0x0506,
    kDevChangePasswordResult = 0x0507,
    kDevCleanPasswordResult = 0x0508,
    kPhoneQueryWifiState = 0x0602,
    kPhoneQueryWifiList = 0x0604,
    kPhoneWifiListAck = 0x0605,
    kPhoneSetSSID = 0x0606,
    kPhoneQueryProductInfo = 0x0607,
    kPhoneConfirmPassword = 0x060A,
    kPhoneSetPassword = 0x060B,
    kPhoneCleanPassword = 0x060C,
};

const BleUUID kAdvertised(0xFFF0);
const BleUUID kReceiveService(0xFFE0), kReceiveCharacteristic(0xFFE4);
const BleUUID kSendService(0xFFE5), kSendCharacteristic(0xFFE9);
const BleUUID kPasswordService(0xFFC0), kPasswordOut(0xFFC1), kPasswordIn(0xFFC2);

// Delay between the "connecting" state and the outcome of a join.
constexpr double kJoinSeconds = 0.5;
// Resends of one Wi-Fi list fragment after failing acknowledgements; a successful acknowledgement
// resets the count.
constexpr int kMaxResends = 3;

// The Wi-Fi password field ends at its first zero byte or after 120 bytes.
QByteArray zeroTerminated(const uint8_t* bytes, size_t size)
{
    // With no zero byte in the field, n stops at size, so a full field keeps all its bytes.
    size_t n = 0;
    while (n < size && bytes[n] != 0)
        ++n;
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(n));
}

QString hex4(uint32_t command)
{
    // Qt's arg yields e.g. "0x60a" for 0x060A; toUpper turns it into "0X060A", and the replace
    // restores the lowercase prefix to give "0x060A".
    return QStringLiteral("0x%1").arg(command, 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
}

template <size_t N>
void copyText(char (&field)[N], const QByteArray& text)
{
    // Copies at most N bytes and adds no terminator; the rest of the field keeps whatever it held
    // before.
    std::memcpy(field, text.constData(), std::min<size_t>(N, size_t(text.size())));
}

} // namespace

BleSimDevice::~BleSimDevice() = default;

std::unique_ptr<BleSimDevice> BleSimDevice::fromJson(const QJsonObject& d, QString* error)
{
    // Every failure path stores its message, when a buffer was given, and returns an empty
    // pointer.
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return std::unique_ptr<BleSimDevice>();
    };
    std::unique_ptr<BleSimDevice> device(new BleSimDevice);
    auto products = VXProductsList::sharedVXProductsList();

    device->m_serial = d.value(QStringLiteral("serial")).toString();
    // A "name" key that is JSON null gives a null QString, which the base class treats as
    // advertising no name; with no "name" key the name comes from the serial.
    if (d.contains(QStringLiteral("name")))
        device->m_name = d.value(QStringLiteral("name")).isNull() ? QString() : d.value(QStringLiteral("name")).toString();
    else if (!device->m_serial.isEmpty())
        device->m_name = products->bleNameOfVXDeviceWithSN(device->m_serial);
    else
        return fail(QStringLiteral("a device needs a \"serial\" or a \"name\""));

    const QString kind = d.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("ventilation"))
        device->m_ventilation = true;
    else if (kind.isEmpty()) {
        // Without a serial, the type is looked up from the name minus its first four characters;
        // the device counts as ventilation if the type class matches or the name starts with
        // "FAS@".
        const QString serial = device->m_serial.isEmpty() ? device->m_name.mid(4) : device->m_serial;
        device->m_ventilation = products->deviceTypeClassOfTypeNumber(products->devicetypeRetrieveByDeviceSN(serial)) == 1200
                                || device->m_name.startsWith(QLatin1String("FAS@"));
    } else if (kind != QLatin1String("purifier"))
        return fail(QStringLiteral("unknown kind \"%1\"").arg(kind));

    const QString id = d.value(QStringLiteral("id")).toString();
    // With no "id", a name-based UUID from a fixed namespace and name plus serial gives the same
    // identifier for the same description on every run.
    const QUuid uuid = id.isEmpty()
                           ? QUuid::createUuidV5(QUuid(QStringLiteral("{5d3c8e21-7a4b-4c6f-9e02-b1a7c3d4e5f6}")),
                                                 device->m_name + device->m_serial)
                           : QUuid::fromString(id);
    if (uuid.isNull())
        return fail(QStringLiteral("\"id\" must be a UUID: %1").arg(id));
    // Uppercase without braces, the form the server's uppercased ids are looked up in.
    device->m_identifier = uuid.toString(QUuid::WithoutBraces).toUpper();
    // Devices advertise unless the description says false.
    device->m_advertise = d.value(QStringLiteral("advertise")).toBool(true);
    // With no "password", the default password means no password is set.
    device->m_password = d.value(QStringLiteral("password")).toString(VXDevID::defaultBlePassword());
    device->m_productInfo = d.value(QStringLiteral("productInfo")).toObject();

    const QJsonObject wifi = d.value(QStringLiteral("wifi")).toObject();
    for (const auto& v : wifi.value(QStringLiteral("networks")).toArray()) {
        const QJsonObject n = v.toObject();
        Network net;
        // "ssidHex" wins over "ssid", so names with bytes that are not valid UTF-8 can be
        // described.
        net.ssid = n.contains(QStringLiteral("ssidHex"))
                       ? QByteArray::fromHex(n.value(QStringLiteral("ssidHex")).toString().toLatin1())
                       : n.value(QStringLiteral("ssid")).toString().toUtf8();
        // Wi-Fi network names are limited to 32 bytes; a longer one rejects the whole description.
        if (net.ssid.size() > 32)
            return fail(QStringLiteral("a network name has more than 32 bytes"));
        net.channel = uint16_t(n.value(QStringLiteral("channel")).toInt());
        net.security = uint16_t(n.value(QStringLiteral("security")).toInt());
        device->m_networks << net;
        // Only networks with a "password" can be joined; joinNetwork compares the given password
        // against it byte for byte.
        if (n.contains(QStringLiteral("password")))
            device->m_joinable.insert(net.ssid, n.value(QStringLiteral("password")).toString().toUtf8());
    }
    // At least one network per fragment, default 3; zero or a negative value becomes 1.
    device->m_perFragment = std::max(1, wifi.value(QStringLiteral("perFragment")).toInt(3));
    const QJsonObject state = wifi.value(QStringLiteral("state")).toObject();
    // The current network name is cut to 32 bytes.
    device->m_currentSsid = state.value(QStringLiteral("ssid")).toString().toUtf8().left(32);
    device->m_wifiState = int16_t(state.value(QStringLiteral("wifiState")).toInt());
    device->m_internetConnectable = int16_t(state.value(QStringLiteral("internetConnectable")).toInt());
    return device;
}

QList<BleUUID> BleSimDevice::advertisedServices() const
{
    return {kAdvertised};
}

QList<BleUUID> BleSimDevice::services() const
{
    return {kReceiveService, kSendService, kPasswordService};
}

QList<BleCharacteristicInfo> BleSimDevice::characteristics(const BleUUID& service) const
{
    using namespace platform;
    if (service == kReceiveService)
        return {{kReceiveCharacteristic, BleCharacteristicPropertyNotify}};
    if (service == kSendService)
        return {{kSendCharacteristic, BleCharacteristicPropertyWriteWithoutResponse | BleCharacteristicPropertyWrite}};
    if (service == kPasswordService)
        return {{kPasswordOut, BleCharacteristicPropertyWrite}, {kPasswordIn, BleCharacteristicPropertyNotify}};
    return {};
}

// Each new link starts with an empty receive buffer, no fragment in flight, and a fresh token, so
// a join timer from an earlier link finds its token expired.
void BleSimDevice::connected(Notify notify)
{
    m_notify = std::move(notify);
    m_rx.clear();
    m_fragments.clear();
    m_sentFragment = 0;
    m_linkToken = std::make_shared<bool>(true);
}

// Dropping the notify callback silences every later sendFrame until the next connected.
void BleSimDevice::disconnected()
{
    m_notify = nullptr;
    m_rx.clear();
    m_fragments.clear();
    m_linkToken.reset();
}

void BleSimDevice::write(const BleUUID& service, const BleUUID& characteristic, const QByteArray& value)
{
    // Writes to any other characteristic are ignored.
    if (service == kSendService && characteristic == kSendCharacteristic) {
        onControllerBytes(value);
    } else if (service == kPasswordService && characteristic == kPasswordOut) {
        // The older password channel: the password written twice in a row.
        const QByteArray expected = (m_password + m_password).toUtf8();
        if (m_notify)
            m_notify(kPasswordService, kPasswordIn, QByteArray(1, value == expected ? 0 : 1));
    }
}

void BleSimDevice::onControllerBytes(const QByteArray& chunk)
{
    // A frame may arrive in several writes, so chunks pile up in m_rx until the check settles.
    m_rx += chunk;
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_rx.constData());
    const int32_t check = CheckControllerFrame(bytes, uint32_t(m_rx.size()));
    // An incomplete frame waits for more chunks only while the buffer is no larger than the parse
    // limit; past it the bytes are dropped below.
    if (check == 1 && m_rx.size() <= qsizetype(kControllerFrameMaxParseSize))
        return; // more chunks to come
    if (check == 0) {
        // Unpacking sees at most the parse limit of the buffer.
        ControllerFrame* frame = UnpackControllerFrame(bytes, uint32_t(std::min<qsizetype>(m_rx.size(), kControllerFrameMaxParseSize)));
        if (frame) {
            // The payload is copied out before the frame and its payload are freed.
            const QByteArray payload = frame->payload
                                           ? QByteArray(reinterpret_cast<const char*>(frame->payload), qsizetype(frame->payloadLength))
                                           : QByteArray();
            const uint32_t command = frame->command;
            BleSafeFree(frame->payload);
            BleSafeFree(frame);
            // The buffer is emptied before handling, so a frame that sends answers starts the next
            // receive from nothing.
            m_rx.clear();
            onFrame(command, payload);
            return;
        }
    }
    // Reached for a failed check, an over-long incomplete buffer, or a frame that will not unpack;
    // all buffered bytes go.
    if (log)
        log(QStringLiteral("dropped %1 bytes that are no frame").arg(m_rx.size()));
    m_rx.clear();
}

void BleSimDevice::onFrame(uint32_t command, const QByteArray& payload)
{
    if (log)
        log(QStringLiteral("rx %1").arg(hex4(command)));
    const auto* p = reinterpret_cast<const uint8_t*>(payload.constData());
    switch (command) {
    case kPhoneQueryWifiState:
        sendWifiState();
        break;
    case kPhoneQueryWifiList: {
        QByteArray stream;
        // Each network becomes one serialized SSID node; the nodes are laid end to end and then
        // cut into fragments.
        for (const Network& n : std::as_const(m_networks)) {
            _ssidnode node;
            std::memcpy(node.ssid, n.ssid.constData(), size_t(n.ssid.size()));
            node.channel = n.channel;
            node.security = n.security;
            SwapSSIDNode(&node);
            stream += node.toBytes();
        }
        m_fragments.clear();
        // With 7 networks and 3 per fragment the stream splits into 3 fragments of 3, 3 and 1
        // nodes.
        const qsizetype step = qsizetype(_ssidnode::kSize) * m_perFragment;
        for (qsizetype at = 0; at < stream.size(); at += step)
            m_fragments << stream.mid(at, step);
        // An empty list still goes out as one empty fragment, 1 of 1, so the phone gets an answer.
        if (m_fragments.isEmpty())
            m_fragments << QByteArray();
        m_resends = 0;
        sendWifiFragment(1);
        break;
    }
    case kPhoneWifiListAck: {
        // Acknowledgements with under two bytes, or with no fragment in flight, are ignored.
        if (payload.size() < 2 || m_sentFragment == 0)
            break;
        // The status is the payload's first two bytes, high byte first.
        const uint16_t status = uint16_t(p[0] << 8 | p[1]);
        if (status == 0) {
            m_resends = 0;
            // After the last fragment's success m_sentFragment returns to 0, so a late
            // acknowledgement sends nothing.
            if (m_sentFragment < m_fragments.size())
                sendWifiFragment(m_sentFragment + 1);
            else
                m_sentFragment = 0; // the whole list has gone out
        } else if (m_resends++ < kMaxResends) {
            sendWifiFragment(m_sentFragment);
        }
        break;
    }
    case kPhoneSetSSID: {
        // A payload too short for the settings structure gives no value and no answer.
        auto info = _ssidsettingInfo::fromBytes(p, size_t(payload.size()));
        if (!info)
            break;
        SwapSSIDSettingInfo(&*info);
        joinNetwork(zeroTerminated(info->ssidnode.ssid, sizeof info->ssidnode.ssid),
                    zeroTerminated(info->password, sizeof info->password));
        break;
    }
    case kPhoneQueryProductInfo:
        sendFrame(kDevProductInfo, productInfoPayload());
        break;
    case kPhoneConfirmPassword: {
        // The password is the first six payload bytes.
        if (payload.size() < 6)
            break;
        const QString given = QString::fromUtf8(payload.left(6));
        // Answer 1 is a mismatch; answer 2 is sent while the default password is in place,
        // whatever was given.
        uint32_t result = 1;
        if (m_password == VXDevID::defaultBlePassword())
            result = 2; // no password set: anyone may talk
        else if (given == m_password)
            result = 0;
        sendResult(kDevCheckPasswordResult, result);
        break;
    }
    case kPhoneSetPassword: {
        // Old and new password take six bytes each; the password changes only when the old one
        // matches.
        if (payload.size() < 12)
            break;
        const QString oldPassword = QString::fromUtf8(payload.left(6));
        const QString newPassword = QString::fromUtf8(payload.mid(6, 6));
        const bool ok = oldPassword == m_password;
        if (ok)
            m_password = newPassword;
        sendResult(kDevChangePasswordResult, ok ? 0 : 1);
        break;
    }
    case kPhoneCleanPassword: {
        if (payload.size() < 6)
            break;
        // A matching password returns the device to the default password, which means none is set.
        const bool ok = QString::fromUtf8(payload.left(6)) == m_password;
        if (ok)
            m_password = VXDevID::defaultBlePassword();
        sendResult(kDevCleanPasswordResult, ok ? 0 : 1);
        break;
    }
    default:
        break; // acknowledgements (0x0601, 0x0603, 0x0608, 0x0609, 0x060D-0x060F) need no answer
    }
}

void BleSimDevice::sendResult(uint32_t command, uint32_t result)
{
    // The result goes out as four bytes, high byte first: result 2 gives 00 00 00 02.
    const char bytes[4] = {char(result >> 24), char(result >> 16), char(result >> 8), char(result)};
    sendFrame(command, QByteArray(bytes, 4));
}

void BleSimDevice::sendWifiState()
{
    _nwmodulestate state;
    state.internetConnectable = m_internetConnectable;
    state.wifiState = m_wifiState;
    // At most 32 name bytes are copied into the state structure.
    std::memcpy(state.ssid, m_currentSsid.constData(), size_t(std::min<qsizetype>(32, m_currentSsid.size())));
    SwapWifiStateInfo(&state);
    sendFrame(kDevWifiState, state.toBytes());
}

void BleSimDevice::sendWifiFragment(int index)
{
    // Indices are 1-based; anything outside 1 to the fragment count sends nothing and leaves
    // m_sentFragment as it was.
    if (index < 1 || index > m_fragments.size())
        return;
    m_sentFragment = index;
    // The frame carries its index and the fragment total so the phone can put the list together.
    sendFrame(kDevWifiList, m_fragments.at(index - 1), uint16_t(index), uint16_t(m_fragments.size()));
}

void BleSimDevice::joinNetwork(const QByteArray& ssid, const QByteArray& password)
{
    // Connecting first; the outcome a moment later.
    m_currentSsid = ssid;
    m_wifiState = 2;
    m_internetConnectable = 0;
    sendWifiState();
    // Joining needs a known network and its exact password bytes; an unknown name always fails.
    const bool joins = m_joinable.contains(ssid) && m_joinable.value(ssid) == password;
    // Only a weak reference to the link's token goes into the timer, so the timer does not keep
    // the link alive.
    std::weak_ptr<bool> link = m_linkToken;
    platform::RunLoopTimer::schedule(kJoinSeconds, false, [this, link, joins, ssid] {
        if (link.expired())
            return; // the phone has gone; the device keeps its old state
        m_wifiState = joins ? 1 : 0;
        m_internetConnectable = joins ? 1 : 0;
        // A refused join leaves no current network.
        if (!joins)
            m_currentSsid.clear();
        if (log)
            log(QStringLiteral("Wi-Fi %1 \"%2\"").arg(joins ? QStringLiteral("joined") : QStringLiteral("refused"),
                                                      QString::fromUtf8(ssid)));
        sendWifiState();
    });
}

QByteArray BleSimDevice::productInfoPayload() const
{
    const QJsonObject& p = m_productInfo;
    // The device id is read from hex and cut to 12 bytes; an absent id leaves the field untouched.
    const QByteArray id = QByteArray::fromHex(p.value(QStringLiteral("deviceId")).toString().toLatin1()).left(12);
    // "serial" in productInfo overrides the device serial; the text is cut to 20 bytes.
    const QByteArray serial = p.value(QStringLiteral("serial")).toString(m_serial).toLatin1().left(20);
    // A key that is missing or not a number gives its fallback, such as 100 for "fwVer".
    auto number = [&p](const char* key, int fallback) { return p.value(QLatin1String(key)).toInt(fallback); };
    // Ventilation units use their own layout, which has a firmware id that the purifier layout
    // lacks.
    if (m_ventilation) {
        _ventilationproductinfo info;
        std::memcpy(info.ProductID, id.constData(), size_t(id.size()));
        copyText(info.ProductSN, serial);
        info.ProductModelNo = uint16_t(number("modelNo", 1));
        info.ProductHwVer = int16_t(number("hwVer", 1));
        info.LocalFwVer = int16_t(number("fwVer", 100));
        info.LocalBLVer = int16_t(number("blVer", 1));
        info.ProtocolVer = int16_t(number("protocolVer", 1));
        info.ManfcConfigVer = int16_t(number("configVer", 1));
        info.LocalFwID = int16_t(number("fwId", 0));
        SwapVentilationProductInfo(&info);
        return info.toBytes();
    }
    _purifyproductinfo info;
    std::memcpy(info.ProductID, id.constData(), size_t(id.size()));
    copyText(info.ProductSN, serial);
    info.ProductModelNo = uint16_t(number("modelNo", 1));
    info.ProductHwVer = int16_t(number("hwVer", 1));
    info.LocalFwVer = int16_t(number("fwVer", 100));
    info.LocalBLVer = int16_t(number("blVer", 1));
    info.ProtocolVer = int16_t(number("protocolVer", 1));
    info.ManfcConfigVer = int16_t(number("configVer", 1));
    SwapPurifyProductInfo(&info);
    return info.toBytes();
}

void BleSimDevice::sendFrame(uint32_t command, const QByteArray& payload, uint16_t fragmentIndex, uint16_t fragmentCount)
{
    // Without a link there is nobody to notify, so nothing is packed.
    if (!m_notify)
        return;
    ControllerFrame frame;
    // The start word tells the phone which kind of device sent the frame.
    frame.startWord = m_ventilation ? kStartWordFromVentilation : kStartWordFromPurifier;
    frame.command = command;
    frame.fragmentIndex = fragmentIndex;
    frame.fragmentCount = fragmentCount;
    frame.payloadLength = uint32_t(payload.size());
    // The frame only points into payload, which stays alive until the pack call has returned.
    frame.payload = reinterpret_cast<uint8_t*>(const_cast<char*>(payload.constData()));
    uint32_t length = 0;
    uint8_t* bytes = PackControllerFrame(&frame, &length);
    if (!bytes)
        return;
    QByteArray wire(reinterpret_cast<const char*>(bytes), qsizetype(length));
    BleSafeFree(bytes);
    // Notifications carry 20 bytes each, so the packed frame is padded with zero bytes: 27 bytes
    // become 40 and go out as two chunks.
    if (wire.size() % 20)
        wire.append(QByteArray(20 - wire.size() % 20, '\0'));
    if (log)
        log(QStringLiteral("tx %1 %2/%3").arg(hex4(command)).arg(fragmentIndex).arg(fragmentCount));
    for (qsizetype at = 0; at < wire.size(); at += 20)
        m_notify(kReceiveService, kReceiveCharacteristic, wire.mid(at, 20));
}
