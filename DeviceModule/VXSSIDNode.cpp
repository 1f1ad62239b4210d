/*
 * Reads and writes the Wi-Fi records exchanged with a device as fixed-size byte images, and turns
 * them into VXSSIDNode objects and back. The field templates give the reader and the writer one
 * field order. Network names are decoded as strict UTF-8, else GB18030. A scan stream is split
 * into records, byte-swapped, converted and deduplicated. A setting record combines a node's raw
 * name bytes with a password cut at a UTF-8 character boundary.
 */
#include "DeviceModule/VXSSIDNode.h"

#include "DeviceModule/VXDeviceStructs.h"
#include "core/NSStringAdditions.h"
#include "DeviceModule/RecordImage.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

template <typename IO, typename R>
void ssidNodeFields(IO& io, R& r)
{
    // The same template drives RecordImageReader and RecordImageWriter, so the field order here is
    // both the parse and the serialise layout.
    io.bytes(r.ssid);
    io.number(r.channel);
    io.number(r.security);
}

template <typename IO, typename R>
void wifiStateFields(IO& io, R& r)
{
    io.number(r.internetConnectable);
    io.number(r.wifiState);
    io.bytes(r.ssid);
}

// The name bytes of a 32-byte field: up to the first zero byte, or all 32.
QByteArray nameBytes(const uint8_t (&bytes)[32])
{
    // A name that fills all 32 bytes has no terminator and is kept whole.
    const auto* end = std::find(std::begin(bytes), std::end(bytes), uint8_t(0));
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(end - std::begin(bytes)));
}

// Strict UTF-8: a null text when any sequence is malformed.
QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    // Turns a null result from empty input into an empty non-null text, so that null means only a
    // decoding failure.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// GB18030 through ICU, stopping at the first illegal sequence (null text then).
QString strictGB18030(const QByteArray& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GB18030", &status);
    if (U_FAILURE(status) || !conv)
        return {};
    // The stop callback makes an illegal sequence fail the conversion instead of being replaced by
    // a substitute character.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // GB18030 never yields more UTF-16 units than input bytes, plus room for a flush.
    std::vector<UChar> out(size_t(bytes.size()) + 4);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv, out.data(), int32_t(out.size()), bytes.constData(),
                                    int32_t(bytes.size()), &status);
    ucnv_close(conv);
    if (U_FAILURE(status) || n < 0)
        return {};
    return QString(reinterpret_cast<const QChar*>(out.data()), n);
}

// The first UTF-8 bytes of `text`, at most `maxBytes`, never ending inside a character: a
// password cut in the middle of a character would reach the device as a different password.
QByteArray utf8PrefixAtCharacterBoundary(const QString& text, qsizetype maxBytes)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return utf8;
    qsizetype cut = maxBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx). For example, "ab中" is 5 bytes; with
    // maxBytes 4, bytes 4 and 3 are continuations, so the cut lands at 2 and keeps "ab".
    while (cut > 0 && (uint8_t(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    utf8.truncate(cut);
    return utf8;
}

bool sameSecurityKind(int32_t existing, int32_t incoming)
{
    // Security values 3 and 4 count as one kind for deduplication; every other value must match
    // exactly.
    if (incoming == 3 || incoming == 4)
        return existing == 3 || existing == 4;
    return existing == incoming;
}

} // namespace

std::optional<_ssidnode> _ssidnode::fromBytes(const uint8_t* data, size_t size)
{
    if (!data || size < kSize)
        return std::nullopt;
    _ssidnode r;
    RecordImageReader in(data);
    ssidNodeFields(in, r);
    return r;
}

QByteArray _ssidnode::toBytes() const
{
    RecordImageWriter out(kSize);
    ssidNodeFields(out, *this);
    return out.take();
}

std::optional<_ssidsettingInfo> _ssidsettingInfo::fromBytes(const uint8_t* data, size_t size)
{
    if (!data || size < kSize)
        return std::nullopt;
    _ssidsettingInfo r;
    // The size was checked against the whole record, which starts with a node image, so this parse
    // cannot fail. The password bytes follow it.
    r.ssidnode = *_ssidnode::fromBytes(data, _ssidnode::kSize);
    std::memcpy(r.password, data + _ssidnode::kSize, kPasswordSize);
    return r;
}

QByteArray _ssidsettingInfo::toBytes() const
{
    QByteArray out = ssidnode.toBytes();
    out.append(reinterpret_cast<const char*>(password), qsizetype(kPasswordSize));
    return out;
}

std::optional<_nwmodulestate> _nwmodulestate::fromBytes(const uint8_t* data, size_t size)
{
    if (!data || size < kSize)
        return std::nullopt;
    _nwmodulestate r;
    RecordImageReader in(data);
    wifiStateFields(in, r);
    return r;
}

QByteArray _nwmodulestate::toBytes() const
{
    RecordImageWriter out(kSize);
    wifiStateFields(out, *this);
    return out.take();
}

QString VXSSIDNode::decodeSSIDName(const uint8_t (&bytes)[32])
{
    const QByteArray name = nameBytes(bytes);
    QString text = strictUtf8(name);
    if (text.isNull())
        text = strictGB18030(name);
    return text;
}

std::shared_ptr<VXSSIDNode> VXSSIDNode::UnSerialString2SSIDNOde(const _ssidnode* entry)
{
    if (!entry)
        return nullptr;
    const QByteArray name = nameBytes(entry->ssid);
    QString text = strictUtf8(name);
    // Only a UTF-8 "nil" name is rejected here; names that fail UTF-8 are tried as GB18030 next.
    if (text == QLatin1String("nil"))
        return nullptr;
    if (text.isNull())
        text = strictGB18030(name);
    if (text.isEmpty() || text.startsWith(QLatin1String("<invalid:")))
        return nullptr;

    auto node = std::make_shared<VXSSIDNode>();
    node->m_ssidName = text;
    // The raw 32 bytes are kept so that SerialSSID2String sends back the name exactly as scanned,
    // whatever encoding it used.
    std::memcpy(node->m_ssidcharacter.data(), entry->ssid, sizeof(entry->ssid));
    // Scanned networks are given fixed reachable states and the constant signal quality, since the
    // scan record carries none of these.
    node->m_internetConnectable = 1;
    node->m_wifiState = 1;
    node->m_wlanSignalQuality = kSignalQuality;
    node->m_bSecurityEnabled = entry->security != 0;
    node->m_securityValue = entry->security;
    node->m_channel = entry->channel;
    return node;
}

_ssidnode VXSSIDNode::SerialSSID2String() const
{
    _ssidnode entry;
    std::memcpy(entry.ssid, m_ssidcharacter.data(), sizeof(entry.ssid));
    entry.channel = uint16_t(m_channel);
    entry.security = uint16_t(m_securityValue);
    return entry;
}

std::shared_ptr<VXSSIDNode> VXSSIDNode::nodeWithWifiState(const _nwmodulestate& state)
{
    auto node = std::make_shared<VXSSIDNode>();
    // Unlike a scan entry, the name here is not checked, so a name that decodes under neither
    // encoding leaves a null text.
    node->m_ssidName = decodeSSIDName(state.ssid);
    node->m_internetConnectable = state.internetConnectable;
    node->m_wifiState = state.wifiState;
    node->m_wlanSignalQuality = kSignalQuality;
    return node;
}

QList<std::shared_ptr<VXSSIDNode>> VXSSIDNode::wifiListFromStream(const uint8_t* data, size_t size)
{
    QList<std::shared_ptr<VXSSIDNode>> list;
    if (!data)
        return list;
    // Only whole records are read; trailing bytes shorter than one record are ignored.
    for (size_t offset = 0; offset + _ssidnode::kSize <= size; offset += _ssidnode::kSize) {
        _ssidnode entry = *_ssidnode::fromBytes(data + offset, _ssidnode::kSize);
        // Channel and security arrive byte-swapped and are swapped before conversion; the name
        // bytes need no swap.
        SwapSSIDNode(&entry);
        auto node = UnSerialString2SSIDNOde(&entry);
        if (!node)
            continue;
        // The first entry of a name and security kind wins. Later entries with the same name,
        // ignoring case, are dropped.
        const bool duplicate = std::any_of(list.cbegin(), list.cend(), [&](const auto& kept) {
            return isEqualIgnoreCaseToString(kept->ssidName(), node->ssidName())
                && sameSecurityKind(kept->securityValue(), node->securityValue());
        });
        if (!duplicate)
            list.append(std::move(node));
    }
    return list;
}

_ssidsettingInfo VXSSIDNode::ssidSettingInfoWithPassword(const QString& password) const
{
    _ssidsettingInfo info;
    info.ssidnode = SerialSSID2String();
    const QByteArray bytes = utf8PrefixAtCharacterBoundary(password, qsizetype(_ssidsettingInfo::kPasswordSize));
    // Copies at most kPasswordSize bytes; the rest of the field is left as the default-constructed
    // record holds it.
    std::memcpy(info.password, bytes.constData(), size_t(bytes.size()));
    return info;
}

void SwapWifiStateInfo(_nwmodulestate* state)
{
    if (!state)
        return;
    state->internetConnectable = int16_t(ByteSwap16(uint16_t(state->internetConnectable)));
    state->wifiState = int16_t(ByteSwap16(uint16_t(state->wifiState)));
}

void SwapSSIDNode(_ssidnode* node)
{
    if (!node)
        return;
    node->channel = decltype(node->channel)(ByteSwap16(uint16_t(node->channel)));
    node->security = decltype(node->security)(ByteSwap16(uint16_t(node->security)));
}

_ssidsettingInfo* SwapSSIDSettingInfo(_ssidsettingInfo* info)
{
    if (!info)
        return nullptr;
    // Only the node's 16-bit fields are swapped; the password is a byte array and keeps its order.
    // The same pointer is returned for chaining.
    SwapSSIDNode(&info->ssidnode);
    return info;
}
