/*
 * Feeds arbitrary bytes to the program's decoders and aborts the process whenever a property they
 * promise fails, so a crash or sanitizer report points at the input. fuzzDeviceMessage uses the
 * first byte to choose a sender and the rest as a UTF-8 body. It runs that body through the
 * value-returning decode(), the delegate path and the command-form pieces, and checks that they
 * agree. TouchingDelegate reads every field of each record it receives and counts its callbacks
 * for that comparison. fuzzControllerFrame classifies and unpacks a frame, decodes its payload in
 * several ways, re-packs it and compares the result, then reads the whole buffer as a Wi-Fi list
 * and as fixed records.
 */
#include "tests/fuzz/FuzzTargets.h"

#include "ble/ControllerFrame.h"
#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/ServerJsonTranslator.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXDeviceStructs.h"
#include "DeviceModule/VXProductsList.h"
#include "DeviceModule/VXSSIDNode.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qbfuzz {

namespace {

// Aborts instead of returning, so the replay test and any fuzzer see a crash; the message is
// printed first so the log names the property that failed.
[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// Reads every field of whatever it is given, so that a bad record shows up under the
// sanitizers, and checks what the codec promises about results and records.
class TouchingDelegate : public ServerJsonTranslatorDelegate {
public:
    // Only the two combined product-info classes are accepted; any other non-null record aborts.
    // Adding values into sink forces every accessor to actually run.
    void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result, const platform::XmppJID&) override
    {
        expectResult(info != nullptr, result);
        if (auto p = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(info)) {
            sink += p->purifyProductInfo()->ProductSN().size() + p->purifyProductInfo()->LocalFwVer()
                + p->controllerProductInfo()->LocalFwVer() + p->nm9331ProductInfo()->ProtocolVer();
        } else if (auto v = std::dynamic_pointer_cast<VXVentilationAndControllerAnd9331Info>(info)) {
            sink += v->ventilationProductInfo()->ProductID().size() + v->ventilationProductInfo()->LocalFwID();
        } else if (info) {
            broken("product record of another class");
        }
    }
    // A ventilation record must hold values already clamped by the codec: indoor temperature
    // -99..990, humidity 0..990, CO2 0..9999 and PM2.5 0..999.
    void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result, const platform::XmppJID&) override
    {
        expectResult(info != nullptr, result);
        if (auto p = std::dynamic_pointer_cast<PurifyRealtimeInfo>(info)) {
            sink += p->ProductID().size() + p->LocalAQI() + p->LocalSmell();
        } else if (auto v = std::dynamic_pointer_cast<VentilationRealtimeInfo>(info)) {
            if (v->IndoorTemp() < -99 || v->IndoorTemp() > 990 || v->LocalHumidity() < 0 || v->LocalHumidity() > 990
                || v->CO2Concentration() < 0 || v->CO2Concentration() > 9999 || v->PM25ugperstere() < 0
                || v->PM25ugperstere() > 999)
                broken("ventilation value outside its clamp");
        } else if (info) {
            broken("live-state record of another class");
        }
    }
    void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                int32_t result, const platform::XmppJID&) override
    {
        expectResult(info != nullptr, result);
        if (info)
            sink += int64_t(info->MaxVentilationAirVolume());
    }
    // Reading one element of ProductID touches the record's memory, so a dangling or short record
    // shows up under the sanitizers.
    void getDebugInformation(const _purifydebuginfo* info, int32_t result, const platform::XmppJID&) override
    {
        expectResult(info != nullptr, result);
        if (info)
            sink += info->ProductID[11];
    }
    void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result, const platform::XmppJID&) override
    {
        expectResult(info != nullptr, result);
        if (info)
            sink += info->ProductID[11];
    }

    // sink collects the values read so the reads have an effect; calls counts every callback and
    // is compared against decode() in fuzzDeviceMessage.
    int64_t sink = 0;
    int64_t calls = 0;

private:
    // Every callback passes through here. A non-null record with a result other than 1, or a null
    // record with result 1, aborts.
    void expectResult(bool hasRecord, int32_t result)
    {
        ++calls;
        if (hasRecord != (result == 1))
            broken("a record goes with result 1 and only with it");
    }
};

// The first input byte modulo the five entries picks the sender, including an empty JID.
const platform::XmppJID kSenders[] = {
    platform::XmppJID::jidWithString(QStringLiteral("0123456789abcdef01234567@localhost/vextora")),
    platform::XmppJID::jidWithString(QStringLiteral("0123456789abcdef01234567@localhost/vextora_fas")),
    platform::XmppJID::jidWithString(QStringLiteral("0123456789abcdef01234567@localhost/vextora_hum")),
    platform::XmppJID::jidWithString(QStringLiteral("admin_robot@localhost/server")),
    platform::XmppJID(),
};

} // namespace

void fuzzDeviceMessage(const uint8_t* data, size_t size)
{
    // Example: data[0] = 7 gives 7 % 5 = 2, the third sender, and the remaining size - 1 bytes
    // become the body. Empty input gives an empty JID and an empty body.
    const platform::XmppJID sender = size ? kSenders[data[0] % std::size(kSenders)] : platform::XmppJID();
    const QByteArray bytes(reinterpret_cast<const char*>(data) + (size ? 1 : 0), qsizetype(size ? size - 1 : 0));
    const QString body = QString::fromUtf8(bytes);

    auto delegate = std::make_shared<TouchingDelegate>();
    ServerJsonTranslator translator;
    translator.setDelegate(delegate);
    // The value and the delegate path agree: one call exactly when there is a message.
    const auto decoded = translator.decode(body, sender);
    // The count is taken after decode(), so only calls made by translatJsonString are compared:
    // exactly one when decode() returned a message, none otherwise.
    const int64_t before = delegate->calls;
    translator.translatJsonString(body, sender);
    if ((delegate->calls - before) != (decoded ? 1 : 0))
        broken("decode() and the delegate disagree");
    // Replays the decoded message into the same delegate, so its checks also run on the decoded
    // form.
    if (decoded)
        ServerJsonTranslator::dispatch(*decoded, sender, *delegate);
    translator.translatJsonString(body, platform::XmppJID::jidWithString(body)); // the body as a sender too

    // The command-form pieces on their own, as the XMPP client may call them.
    translator.translatJsonResultOfCommandV1(QStringLiteral("productInfoRes"), body, sender);
    translator.translatV2JsonString(body, sender);

    auto products = VXProductsList::sharedVXProductsList();
    // A serial of any text must map to one of the seven listed type values.
    const int64_t type = products->devicetypeRetrieveByDeviceSN(body);
    if (type != 0 && type != 1 && type != 1001 && type != 1002 && type != 1003 && type != 1101 && type != 1201)
        broken("a serial number gives a type outside the table");
    // These results are ignored; only a crash or a sanitizer report counts here.
    products->devicetypeRetrieveByBLEName(body);
    products->bleNameOfVXDeviceWithSN(body);
    products->guessIsSameDeviceAboutDeviceSN(body, body);

    // A serial of any text still gives a valid JSON-form query.
    const QString query = ServerJsonTranslator::serialCMDQueryProductionInfo(body);
    // A null body must give a null query. Any other body must give a query that begins with the v2
    // productInfoReq prefix.
    if (query.isNull() != body.isNull() || (!body.isNull() && !query.startsWith(QLatin1String("{\"ver\":2,\"command\":\"productInfoReq\""))))
        broken("product query");
}

void fuzzControllerFrame(const uint8_t* data, size_t size)
{
    // The checker takes a uint32_t, so larger sizes are capped rather than truncated modulo 2^32.
    const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
    const int32_t verdict = CheckControllerFrame(data, length);
    if (verdict < -1 || verdict > 2)
        broken("classification out of range");

    ControllerFrame* frame = UnpackControllerFrame(data, length);
    if (frame) {
        // Masking with 0xDF accepts 0x00 or 0x20 as the first byte. A frame that unpacks with such
        // a start word must not have been classified as foreign (-1).
        if (verdict == -1 && length >= kControllerFrameHeaderSize && (data[0] & 0xDF) == 0x00 && data[1] == 0xA0)
            broken("a parsable frame with an accepted start word classified as foreign");
        // The sum is computed in 64 bits so that a huge payloadLength cannot wrap and slip past
        // the check.
        if (uint64_t(frame->payloadLength) + kControllerFrameHeaderSize > length)
            broken("parsed payload longer than the buffer");
        if (frame->payloadLength && frame->payload) {
            // Payload decoders as the command layer uses them.
            if (auto p = _purifyproductinfo::fromBytes(frame->payload, frame->payloadLength)) {
                // The swap must leave paramCheck at zero.
                SwapPurifyProductInfo(&*p);
                if (p->paramCheck != 0)
                    broken("paramCheck survives the swap");
            }
            if (auto v = _ventilationproductinfo::fromBytes(frame->payload, frame->payloadLength)) {
                const QByteArray before = v->toBytes();
                // The inner call's result feeds the outer one. Swapping twice must restore the
                // original bytes exactly.
                SwapVentilationProductInfo(SwapVentilationProductInfo(&*v));
                if (v->toBytes() != before)
                    broken("the ventilation swap is not its own inverse");
            }
            if (auto s = _nwmodulestate::fromBytes(frame->payload, frame->payloadLength)) {
                SwapWifiStateInfo(&*s);
                VXSSIDNode::nodeWithWifiState(*s);
            }
            const auto list = VXSSIDNode::wifiListFromStream(frame->payload, frame->payloadLength);
            // Each network needs a whole _ssidnode::kSize record, so a payload of two and a half
            // records' bytes yields at most two.
            if (size_t(list.size()) > frame->payloadLength / _ssidnode::kSize)
                broken("more networks than whole records");
            for (const auto& node : list) {
                // The whole payload read as text serves as the password, so long and malformed
                // passwords both reach the encoder.
                const QString password = QString::fromUtf8(reinterpret_cast<const char*>(frame->payload),
                                                           qsizetype(frame->payloadLength));
                _ssidsettingInfo info = node->ssidSettingInfoWithPassword(password);
                const QByteArray field(reinterpret_cast<const char*>(info.password), _ssidsettingInfo::kPasswordSize);
                // The used part of the fixed field runs up to its first NUL, or is the whole field
                // when it has none.
                const QByteArray used = field.left(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0'));
                if (!password.toUtf8().startsWith(used))
                    broken("the password field is not a prefix of the password");
                // A full field means the password was cut. Decoding and re-encoding must give the
                // same bytes, so the cut falls on a UTF-8 character boundary.
                if (used.size() == _ssidsettingInfo::kPasswordSize && QString::fromUtf8(used).toUtf8() != used)
                    broken("a full password field ends inside a character");
                const _ssidnode back = node->SerialSSID2String();
                // The first 32 bytes of the serialised name must equal the node's name bytes.
                if (std::memcmp(back.ssid, node->ssidcharacter().data(), 32) != 0)
                    broken("name bytes not sent back unchanged");
            }
        }
        // Re-packing what was parsed gives a frame the checker accepts.
        if (frame->payloadLength + kControllerFrameHeaderSize <= kControllerFrameMaxBuildSize
            && (frame->payloadLength == 0 || frame->payload)) {
            uint32_t packedLength = 0;
            uint8_t* packed = PackControllerFrame(frame, &packedLength);
            if (!packed)
                broken("re-packing a parsed frame");
            // Unless the input was classified as foreign, the re-packed frame must check as 0.
            if (CheckControllerFrame(packed, packedLength) != 0 && verdict != -1)
                broken("a re-packed frame does not check");
            // The 16 header bytes after the start word and the CRC must come back identical to the
            // input's.
            if (std::memcmp(packed + 4, data + 4, 16) != 0)
                broken("re-packed header differs");
            BleSafeFree(packed);
        }
        // The payload is freed before the frame that holds its pointer.
        BleSafeFree(frame->payload);
        BleSafeFree(frame);
    }

    // The whole buffer as a Wi-Fi list stream and as fixed records.
    VXSSIDNode::wifiListFromStream(data, size);
    if (auto entry = _ssidnode::fromBytes(data, size))
        VXSSIDNode::UnSerialString2SSIDNOde(&*entry);
    if (auto info = _ssidsettingInfo::fromBytes(data, size)) {
        const QByteArray bytes = info->toBytes();
        // A record read from the buffer must serialise back to exactly kSize bytes, equal to the
        // input's first kSize bytes.
        if (bytes.size() != qsizetype(_ssidsettingInfo::kSize) || std::memcmp(bytes.constData(), data, _ssidsettingInfo::kSize) != 0)
            broken("credentials record image does not round-trip");
    }
}

} // namespace qbfuzz
