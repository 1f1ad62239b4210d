/*
 * Translates between the device server's XMPP message bodies and typed device records. Builders
 * write outgoing commands either as v1 text, "vextora-command:" followed by the command and
 * optional JSON details, or as a v2 JSON object with ver 2. Incoming bodies go through decode: a
 * leading '{' selects the v2 reader and anything else the v1 reader. Both readers settle the
 * device type from the sender's JID resource, or else from the product serial in a product-info
 * answer, and then fill purifier or ventilation records from the members present. The resulting
 * Message variant goes to the matching delegate callback through dispatch; a body that cannot be
 * decoded yields none and reaches no delegate.
 */
#include "DeviceModule/ServerJsonTranslator.h"

#include "core/NSStringAdditions.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/TextIntValue.h"
#include "DeviceModule/VXProductsList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Begins every v1 message in both directions, as in "vextora-command:realtimeInfoReq"; received
// prefixes are compared ignoring case.
const QString kCommandPrefix = QStringLiteral("vextora-command");

const QString kUserOption = QStringLiteral("userOption");
const QString kSetFilterForceState = QStringLiteral("SetFilterForceState");
const QString kRealtimeInfoReq = QStringLiteral("realtimeInfoReq");
const QString kFactoryConfigReq = QStringLiteral("factoryConfigReq");
const QString kProductInfoReq = QStringLiteral("productInfoReq");

const QString kCleanerState = QStringLiteral("cleanerState");
const QString kProductInfoRes = QStringLiteral("productInfoRes");
const QString kFactoryConfigRes = QStringLiteral("factoryConfigRes");
const QString kDebugInfoRes = QStringLiteral("debugInfoRes");

// Every command and resource comparison here ignores case, so "CleanerState" matches
// kCleanerState.
bool is(const QString& command, const QString& name)
{
    return isEqualIgnoreCaseToString(command, name);
}

enum class DeviceClass { None, Purifier, Ventilation };

// Device types 1001 to 1003 are purifiers and 1201 is a ventilation unit. Anything else, including
// 0 for unknown and 1101 from a "vextora_hum" resource, makes the decoders drop the message.
DeviceClass classOfType(int64_t type)
{
    if (type >= 1001 && type <= 1003)
        return DeviceClass::Purifier;
    if (type == 1201)
        return DeviceClass::Ventilation;
    return DeviceClass::None;
}

// ---- reading members -------------------------------------------------------------------

// A JSON number as a 32-bit integer: an integer literal keeps its low 32 bits, a fraction is
// cut toward zero, and a value beyond the 64-bit range saturates.
int32_t numberIntValue(const QJsonValue& value)
{
    // A JSON integer comes back as LongLong and is cut to its low 32 bits: 4294967297 gives 1, and
    // 4294967295 gives -1.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return int32_t(uint32_t(uint64_t(v.toLongLong())));
    // Other numbers are read as doubles; NaN reads as 0.
    const double d = value.toDouble();
    if (std::isnan(d))
        return 0;
    // These bounds sit just inside the 64-bit range (about 9.22e18), so the int64_t conversion
    // below stays defined. Beyond them, the result saturates at the int32_t limits.
    if (d >= 9.2e18)
        return std::numeric_limits<int32_t>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<int32_t>::min();
    // Fractions are cut toward zero and then the low 32 bits are kept: 3.7 gives 3, -3.7 gives -3,
    // and 5e9 gives 705032704.
    return int32_t(uint32_t(uint64_t(int64_t(d))));
}

// A member read as a number: a JSON number or a text; none for any other type.
std::optional<int32_t> intValue(const QJsonValue& value)
{
    // QJsonValue reports every JSON number as a double. A text goes to textIntValue and its answer
    // is returned as is. Booleans, null, arrays and objects give none, which Members counts as a
    // failure.
    if (value.isDouble())
        return numberIntValue(value);
    if (value.isString())
        return textIntValue(value.toString());
    return std::nullopt;
}

// Fills a record from the members that are present; any member of the wrong type fails the
// whole message.
class Members {
public:
    // Holds a reference, so the object must outlive this reader.
    explicit Members(const QJsonObject& object) : m_object(object) {}

    template <typename Apply>
    void number(const char* key, Apply apply)
    {
        // A missing member is not an error; the record keeps its default.
        const auto it = m_object.constFind(QLatin1String(key));
        if (it == m_object.constEnd())
            return;
        const auto v = intValue(*it);
        // Failure is only recorded here. Later members are still applied, and the caller discards
        // the whole record at the end.
        if (!v) {
            m_failed = true;
            return;
        }
        apply(*v);
    }

    template <typename Apply>
    void text(const char* key, Apply apply)
    {
        const auto it = m_object.constFind(QLatin1String(key));
        if (it == m_object.constEnd())
            return;
        // Texts are taken only from JSON strings; a number in this place fails the message.
        if (!it->isString()) {
            m_failed = true;
            return;
        }
        apply(it->toString());
    }

    bool failed() const { return m_failed; }

private:
    const QJsonObject& m_object;
    bool m_failed = false;
};

// Pins v into [low, high]: clamp(1200, 0, 990) gives 990, and clamp(-150, -99, 990) gives -99.
int32_t clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

std::optional<QJsonObject> parseObject(const QString& text)
{
    QJsonParseError error;
    // Bad syntax and documents whose top level is an array or a scalar both give none.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// ---- records ---------------------------------------------------------------------------

enum class Form { Command, Json };

// Form names the wire form: Command for v1 bodies and Json for v2 details; it only changes how
// smellIndex is read. Narrow fields keep the low bits of the number, so a powerState of 257 stores
// 1.
std::shared_ptr<PurifyRealtimeInfo> purifyRealtime(const QJsonObject& d, Form form)
{
    auto r = std::make_shared<PurifyRealtimeInfo>();
    Members m(d);
    m.text("productID", [&](const QString& v) { r->setProductID(v); });
    m.number("powerState", [&](int32_t v) { r->setPowerState(int8_t(v)); });
    m.number("lockState", [&](int32_t v) { r->setLockState(int8_t(v)); });
    m.number("runMode", [&](int32_t v) { r->setRunMode(int8_t(v)); });
    m.number("localAirQuantity", [&](int32_t v) { r->setLocalAirQuantity(v); });
    m.number("localAQI", [&](int32_t v) { r->setLocalAQI(v); });
    // One dust reading fills both the local dust and the dust concentration.
    m.number("dustIndex", [&](int32_t v) {
        r->setLocalDust(v);
        r->setDustConcentration(v);
    });
    m.number("smellIndex", [&](int32_t v) {
        // The command form reports "no smell reading" as 0xffff.
        if (form == Form::Command && v == 0xffff)
            v = -1;
        // In the Json form, 0xffff passes through as 65535.
        r->setLocalSmell(v);
        r->setSmellConcentration(v);
    });
    m.number("localTemp", [&](int32_t v) { r->setLocalTemp(v); });
    m.number("localHumidity", [&](int32_t v) { r->setLocalHumidity(v); });
    m.number("filter1State", [&](int32_t v) { r->setFilter1State(uint8_t(v)); });
    m.number("filter2State", [&](int32_t v) { r->setFilter2State(uint8_t(v)); });
    m.number("filter3State", [&](int32_t v) { r->setFilter3State(uint8_t(v)); });
    m.number("filter1Display", [&](int32_t v) { r->setFilter1ShowState(uint8_t(v)); });
    m.number("filter2Display", [&](int32_t v) { r->setFilter2ShowState(uint8_t(v)); });
    m.number("filter3Display", [&](int32_t v) { r->setFilter3ShowState(uint8_t(v)); });
    m.number("hardwareFault", [&](int32_t v) { r->setHardwareFault(int8_t(v)); });
    m.number("totalPurifiedAir", [&](int32_t v) { r->setHadCleanVolume(v); });
    m.number("totalOutputAir", [&](int32_t v) { r->setHadOutputVolume(v); });
    m.number("filter1LeftDays", [&](int32_t v) { r->setFilter1RemainDays(v); });
    m.number("filter2LeftDays", [&](int32_t v) { r->setFilter2RemainDays(v); });
    m.number("filter3LeftDays", [&](int32_t v) { r->setFilter3RemainDays(v); });
    m.number("filter1LifePct", [&](int32_t v) { r->setFilter1LifePercent(v); });
    m.number("filter2LifePct", [&](int32_t v) { r->setFilter2LifePercent(v); });
    m.number("filter3LifePct", [&](int32_t v) { r->setFilter3LifePercent(v); });
    // A null result tells the decoders to drop the message rather than report a partial record.
    return m.failed() ? nullptr : r;
}

// Ventilation keys differ from the purifier's for the same values, for example "airQuantity" and
// "indoorHum". Readings in tenths are clamped, so an indoorTemp of 1200 stores 990 and an
// indoorHum of -5 stores 0.
std::shared_ptr<VentilationRealtimeInfo> ventilationRealtime(const QJsonObject& d, Form form)
{
    auto r = std::make_shared<VentilationRealtimeInfo>();
    Members m(d);
    m.text("productID", [&](const QString& v) { r->setProductID(v); });
    m.number("powerState", [&](int32_t v) { r->setPowerState(int8_t(v)); });
    m.number("runMode", [&](int32_t v) { r->setRunMode(int8_t(v)); });
    m.number("airQuantity", [&](int32_t v) { r->setLocalAirQuantity(v); });
    m.number("heaterUse", [&](int32_t v) { r->setHeaterState(int8_t(v)); });
    m.number("circulationMode", [&](int32_t v) { r->setCirculationMod(uint8_t(v)); });
    m.number("lockState", [&](int32_t v) { r->setLockState(int8_t(v)); });
    m.number("localAQI", [&](int32_t v) { r->setLocalAQI(v); });
    m.number("pipeTemp", [&](int32_t v) { r->setPipeTemp(v); });
    m.number("indoorTemp", [&](int32_t v) { r->setIndoorTemp(clamp(v, -99, 990)); });
    m.number("indoorHum", [&](int32_t v) { r->setLocalHumidity(clamp(v, 0, 990)); });
    m.number("dustIndex", [&](int32_t v) { r->setDustConcentration(v); });
    m.number("smellIndex", [&](int32_t v) { r->setSmellConcentration(v); });
    // CO2 stays within 0 to 9999 ppm, and PM2.5 within 0 to 999.
    m.number("CO2Conc", [&](int32_t v) { r->setCO2Concentration(clamp(v, 0, 9999)); });
    m.number("PM25", [&](int32_t v) { r->setPM25ugperstere(clamp(v, 0, 999)); });
    m.number("hardwareFault", [&](int32_t v) { r->setHardwareFault(v); });
    m.number("anionSta", [&](int32_t v) { r->setAnionState(int8_t(v)); });
    m.number("valveSta", [&](int32_t v) { r->setValveMode(uint8_t(v)); });
    m.number("heaterSta", [&](int32_t v) { r->setHeaterEnableState(int8_t(v)); });
    // Filter states are read only from v1 bodies; in the Json form they stay 0 even if sent.
    if (form == Form::Command) {
        m.number("filter1State", [&](int32_t v) { r->setFilter1State(uint8_t(v)); });
        m.number("filter2State", [&](int32_t v) { r->setFilter2State(uint8_t(v)); });
        m.number("filter3State", [&](int32_t v) { r->setFilter3State(uint8_t(v)); });
        m.number("filter1Display", [&](int32_t v) { r->setFilter1ShowState(uint8_t(v)); });
        m.number("filter2Display", [&](int32_t v) { r->setFilter2ShowState(uint8_t(v)); });
        m.number("filter3Display", [&](int32_t v) { r->setFilter3ShowState(uint8_t(v)); });
    }
    return m.failed() ? nullptr : r;
}

// The version keys of the three modules, each stored in its part's own width.
template <typename First>
void moduleVersions(Members& m, First& c1, VXCNetmodCtrlProductInfo& c2, VXCNM9331ProductInfo& n9331, bool firmwareIDs)
{
    using W1 = decltype(c1.ProductHwVer());
    // W1 follows the first part's own getter type, so one template fits both product records. The
    // other two modules take int16_t, so a value of 70000 stores 4464.
    m.number("productHwVer_c1", [&](int32_t v) { c1.setProductHwVer(W1(v)); });
    m.number("productHwVer_c2", [&](int32_t v) { c2.setProductHwVer(int16_t(v)); });
    m.number("productHwVer_9331", [&](int32_t v) { n9331.setProductHwVer(int16_t(v)); });
    // Keys are looked up exactly, case included, so they must match the device's spelling letter
    // for letter.
    m.number("pocalFwVer_c1", [&](int32_t v) { c1.setLocalFwVer(W1(v)); });
    m.number("pocalFwVer_c2", [&](int32_t v) { c2.setLocalFwVer(int16_t(v)); });
    m.number("pocalFwVer_9331", [&](int32_t v) { n9331.setLocalFwVer(int16_t(v)); });
    m.number("pocalBLVer_c1", [&](int32_t v) { c1.setLocalBLVer(W1(v)); });
    m.number("pocalBLVer_c2", [&](int32_t v) { c2.setLocalBLVer(int16_t(v)); });
    m.number("pocalBLVer_9331", [&](int32_t v) { n9331.setLocalBLVer(int16_t(v)); });
    m.number("protocolVer_c1", [&](int32_t v) { c1.setProtocolVer(W1(v)); });
    m.number("protocolVer_c2", [&](int32_t v) { c2.setProtocolVer(int16_t(v)); });
    m.number("protocolVer_9331", [&](int32_t v) { n9331.setProtocolVer(int16_t(v)); });
    // Only the ventilation product answer reads firmware ids; the purifier caller passes false.
    if (firmwareIDs) {
        m.number("firmwareID_c1", [&](int32_t v) { c1.setLocalFwID(W1(v)); });
        m.number("firmwareID_c2", [&](int32_t v) { c2.setLocalFwID(int16_t(v)); });
        m.number("firmwareID_9331", [&](int32_t v) { n9331.setLocalFwID(int16_t(v)); });
    }
}

std::shared_ptr<VXCPurifyAndControllerAnd9331Info> purifyProduct(const QJsonObject& d)
{
    auto r = std::make_shared<VXCPurifyAndControllerAnd9331Info>();
    // c1 is a reference into r, so every write below goes straight into the returned record.
    auto& c1 = *r->purifyProductInfo();
    Members m(d);
    m.text("productID", [&](const QString& v) { c1.setProductID(v); });
    m.text("productSN", [&](const QString& v) { c1.setProductSN(v); });
    m.number("productModelNo", [&](int32_t v) { c1.setProductModelNo(uint16_t(v)); });
    m.number("manfcConfigVer", [&](int32_t v) { c1.setManfcConfigVer(v); });
    m.text("filter3ID", [&](const QString& v) { c1.setFilter3ID(v); });
    m.number("paramCheck", [&](int32_t v) { c1.setParamCheck(uint8_t(v)); });
    // The version members share m, so a wrong-typed version member fails the whole record too.
    moduleVersions(m, c1, *r->controllerProductInfo(), *r->nm9331ProductInfo(), false);
    return m.failed() ? nullptr : r;
}

std::shared_ptr<VXVentilationAndControllerAnd9331Info> ventilationProduct(const QJsonObject& d)
{
    auto r = std::make_shared<VXVentilationAndControllerAnd9331Info>();
    auto& c1 = *r->ventilationProductInfo();
    Members m(d);
    m.text("productID", [&](const QString& v) { c1.setProductID(v); });
    m.text("productSN", [&](const QString& v) { c1.setProductSN(v); });
    m.number("productModelNo", [&](int32_t v) { c1.setProductModelNo(uint16_t(v)); });
    m.number("manfcConfigVer", [&](int32_t v) { c1.setManfcConfigVer(int16_t(v)); });
    moduleVersions(m, c1, *r->controllerProductInfo(), *r->nm9331ProductInfo(), true);
    return m.failed() ? nullptr : r;
}

std::shared_ptr<VentilationFactoryConfigrationInfo> ventilationFactoryConfig(const QJsonObject& d)
{
    auto r = std::make_shared<VentilationFactoryConfigrationInfo>();
    Members m(d);
    // Widened with its sign: -1 stays "all ones".
    m.number("maxAirQuantity", [&](int32_t v) { r->setMaxVentilationAirVolume(uint64_t(int64_t(v))); });
    m.number("turboAirQuantity", [&](int32_t v) { r->setHighSpeedVentilationAirVolume(uint64_t(int64_t(v))); });
    return m.failed() ? nullptr : r;
}

// The device id of a debug or factory-configuration answer, as its 12 bytes; none when the
// member is there but not a text.
std::optional<std::array<int8_t, 12>> deviceIdBytes(const QJsonObject& d, const char* key)
{
    // Starts zeroed, so a missing member gives twelve zero bytes rather than none.
    std::array<int8_t, 12> id{};
    Members m(d);
    m.text(key, [&](const QString& v) {
        uint8_t bytes[12] = {};
        // The hex text is decoded into a zeroed buffer first and then copied over; memcpy keeps
        // the bit patterns across the change from unsigned to signed.
        VextoraSystem::translatHexString(v, bytes, sizeof(bytes));
        std::memcpy(id.data(), bytes, sizeof(bytes));
    });
    if (m.failed())
        return std::nullopt;
    return id;
}

QString hexOfId(const uint8_t (&id)[12])
{
    return VextoraSystem::translatHexStringFromCharArray(id, sizeof(id));
}

QString compact(const QJsonObject& object)
{
    // Compact output has no spaces or line breaks, and QJsonObject writes its keys in sorted
    // order, not in the order they were listed.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// ---- builders ------------------------------------------------------------------------------

QString ServerJsonTranslator::combinServerCmdStringUseCmdtype(const QString& command, const QString& details)
{
    // A null command gives a null text. Null details give "vextora-command:realtimeInfoReq". Empty
    // but non-null details still add a colon, as in "vextora-command:userOption:".
    if (command.isNull())
        return {};
    if (details.isNull())
        return kCommandPrefix + QLatin1Char(':') + command;
    return kCommandPrefix + QLatin1Char(':') + command + QLatin1Char(':') + details;
}

QString ServerJsonTranslator::combinServerCmdV2StringUseCmdtype(const QString& command, const QString& detailsJson)
{
    if (command.isNull())
        return {};
    // The command goes through the JSON writer so that no name can break the object.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{command}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    // Wrapping the name in a one-element array and cutting off the brackets yields a quoted,
    // escaped JSON string, so the name a"b becomes "a\"b". detailsJson is inserted as it stands
    // and must already be JSON, giving for example
    // {"ver":2,"command":"productInfoReq","details":{"sn":"A1"}}.
    QString body = QStringLiteral("{\"ver\":2,\"command\":") + quoted;
    if (!detailsJson.isNull())
        body += QStringLiteral(",\"details\":") + detailsJson;
    return body + QLatin1Char('}');
}

QString ServerJsonTranslator::serialCMDSendCleanerUserCtrl(const _usercontrolinfo* info)
{
    if (!info)
        return {};
    // Numeric fields are widened to int for JSON; the purifier uses the keys power, mode,
    // windSpeed and childLock.
    const QJsonObject details{
        {QStringLiteral("productID"), hexOfId(info->ProductID)},
        {QStringLiteral("power"), int(info->PowerState)},
        {QStringLiteral("mode"), int(info->RunMode)},
        {QStringLiteral("windSpeed"), int(info->LocalAirQuantity)},
        {QStringLiteral("childLock"), int(info->LockState)},
    };
    // Gives text such as vextora-command:userOption:{"childLock":0,"mode":3,...} with the keys in
    // sorted order.
    return combinServerCmdStringUseCmdtype(kUserOption, compact(details));
}

QString ServerJsonTranslator::serialCMDSendVentilationUserCtrl(const _ventilationusercontrolinfo* info)
{
    if (!info)
        return {};
    // The ventilation command uses the same member names that ventilationRealtime reads back, such
    // as powerState and airQuantity.
    const QJsonObject details{
        {QStringLiteral("productID"), hexOfId(info->ProductID)},
        {QStringLiteral("powerState"), int(info->PowerState)},
        {QStringLiteral("runMode"), int(info->RunMode)},
        {QStringLiteral("airQuantity"), int(info->LocalAirQuantity)},
        {QStringLiteral("lockState"), int(info->LockState)},
        {QStringLiteral("heaterUse"), int(info->HeaterState)},
        {QStringLiteral("circulationMode"), int(info->CirculationMod)},
    };
    return combinServerCmdStringUseCmdtype(kUserOption, compact(details));
}

QString ServerJsonTranslator::serialCMDSetFilterStateForce(int32_t filter1, int32_t filter2, int32_t filter3)
{
    // Each filter flag is sent as given; nothing limits the values.
    const QJsonObject details{
        {QStringLiteral("forcefilter1"), filter1},
        {QStringLiteral("forcefilter2"), filter2},
        {QStringLiteral("forcefilter3"), filter3},
    };
    return combinServerCmdStringUseCmdtype(kSetFilterForceState, compact(details));
}

QString ServerJsonTranslator::serialCMDQueryRealtimeInfo()
{
    // With no details, the text ends at the command name.
    return combinServerCmdStringUseCmdtype(kRealtimeInfoReq, QString());
}

QString ServerJsonTranslator::serialCMDQueryFactoryConfigInfo()
{
    return combinServerCmdStringUseCmdtype(kFactoryConfigReq, QString());
}

QString ServerJsonTranslator::serialCMDQueryProductionInfo(const QString& sn)
{
    // A null serial produces nothing; otherwise the result is a v2 body with details {"sn":
    // serial}.
    if (sn.isNull())
        return {};
    return combinServerCmdV2StringUseCmdtype(kProductInfoReq, compact(QJsonObject{{QStringLiteral("sn"), sn}}));
}

// ---- class judgement -----------------------------------------------------------------------

int64_t ServerJsonTranslator::deviceTypeJudgeByJID(const platform::XmppJID& jid)
{
    // An invalid JID, or one without a resource, is unknown (0). The resource maps
    // case-insensitively: "vextora" to 1001, "vextora_fas" to 1201 and "vextora_hum" to 1101; any
    // other name gives 0.
    if (!jid.isValid() || jid.resource().isNull())
        return 0;
    const QString& resource = jid.resource();
    if (is(resource, QStringLiteral("vextora")))
        return 1001;
    if (is(resource, QStringLiteral("vextora_fas")))
        return 1201;
    if (is(resource, QStringLiteral("vextora_hum")))
        return 1101;
    return 0;
}

std::optional<int64_t> ServerJsonTranslator::deviceTypeJudgeByCmdName(const QString& command, const QJsonObject& detail)
{
    // Only a productInfoRes can name its device by serial. For any other command, or when
    // productSN is missing, the type stays unknown (0). A productSN that is not text gives none,
    // and the callers then drop the message.
    if (!is(command, kProductInfoRes))
        return 0;
    const auto it = detail.constFind(QStringLiteral("productSN"));
    if (it == detail.constEnd())
        return 0;
    if (!it->isString())
        return std::nullopt;
    return VXProductsList::sharedVXProductsList()->devicetypeRetrieveByDeviceSN(it->toString());
}

// ---- decoding ------------------------------------------------------------------------------

std::optional<ServerJsonTranslator::Message> ServerJsonTranslator::decode(const QString& body,
                                                                          const platform::XmppJID& fromJID) const
{
    // Only the first character decides the version: '{' means v2, and anything else, including
    // leading spaces, goes to the v1 reader.
    if (body.isEmpty())
        return std::nullopt;
    if (body.at(0) == QLatin1Char('{'))
        return decodeV2JsonString(body, fromJID);
    return decodeV1JsonString(body, fromJID);
}

std::optional<ServerJsonTranslator::Message> ServerJsonTranslator::decodeV1JsonString(const QString& body,
                                                                                      const platform::XmppJID& fromJID) const
{
    // The prefix ends at the first colon and is compared ignoring case.
    const qsizetype colon = body.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    if (!is(body.left(colon), kCommandPrefix))
        return std::nullopt;
    const QString rest = body.mid(colon + 1);
    // The command ends at the first ":{" and the details start at its '{'. For
    // vextora-command:cleanerState:{"a":1}, the command is cleanerState and the details are
    // {"a":1}. With no ":{", the whole rest is the command and the details are null.
    const qsizetype split = rest.indexOf(QLatin1String(":{"));
    if (split < 0)
        return decodeJsonResultOfCommandV1(rest, QString(), fromJID);
    return decodeJsonResultOfCommandV1(rest.left(split), rest.mid(split + 1), fromJID);
}

std::optional<ServerJsonTranslator::Message> ServerJsonTranslator::decodeJsonResultOfCommandV1(
    const QString& command, const QString& jsonData, const platform::XmppJID& fromJID) const
{
    // A message without details is dropped here, so bare command names never reach the delegate.
    if (jsonData.isNull())
        return std::nullopt;
    const auto details = parseObject(jsonData);
    if (!details)
        return std::nullopt;

    // A result of 1 means the answer carries data. It stays 0 for any command not handled below,
    // which can then only produce a failure report.
    int32_t result = 0;
    std::optional<QJsonObject> param;
    // Realtime state and factory configuration carry their record directly in the details.
    if (is(command, kCleanerState) || is(command, kFactoryConfigRes)) {
        result = 1;
        param = details;
    } else if (is(command, kProductInfoRes)) {
        const auto resultMember = details->constFind(QStringLiteral("result"));
        // A missing result member counts as 0, and one of the wrong type drops the message. Any
        // value other than 1 is passed on as 0, not as received.
        std::optional<int32_t> envelopeResult = 0;
        if (resultMember != details->constEnd())
            envelopeResult = intValue(*resultMember);
        if (!envelopeResult)
            return std::nullopt;
        if (*envelopeResult == 1) {
            result = 1;
            const QJsonValue body = details->value(QStringLiteral("body"));
            // With result 1, the record sits in a nested JSON text under body. If that text is
            // absent or not an object, param stays none and the message is dropped further on.
            if (body.isString())
                param = parseObject(body.toString());
        }
    }
    return decodeJsonCommandReceiveResultWithParam(command, result, param, fromJID);
}

std::optional<ServerJsonTranslator::Message> ServerJsonTranslator::decodeJsonCommandReceiveResultWithParam(
    const QString& command, int32_t result, const std::optional<QJsonObject>& param, const platform::XmppJID& fromJID) const
{
    // The JID resource takes precedence; the serial lookup runs only when it gave 0 and there are
    // details to read.
    int64_t type = deviceTypeJudgeByJID(fromJID);
    if (type == 0 && param) {
        const auto byCommand = deviceTypeJudgeByCmdName(command, *param);
        if (!byCommand)
            return std::nullopt;
        type = *byCommand;
    }
    const DeviceClass kind = classOfType(type);
    if (kind == DeviceClass::None)
        return std::nullopt;

    if (kind == DeviceClass::Purifier) {
        // A failed answer is reported to the delegate without a record, but only for the commands
        // listed here; other commands are dropped.
        if (result != 1) {
            if (is(command, kCleanerState))
                return RealtimeInformation{nullptr, result};
            if (is(command, kProductInfoRes))
                return ProductionInformation{nullptr, result};
            if (is(command, kDebugInfoRes))
                return DebugInformation{std::nullopt, result};
            return std::nullopt;
        }
        if (!param)
            return std::nullopt;
        // A reader that fails on a wrong-typed member yields none here rather than a report.
        if (is(command, kCleanerState)) {
            if (auto r = purifyRealtime(*param, Form::Command))
                return RealtimeInformation{r, 1};
        } else if (is(command, kProductInfoRes)) {
            if (auto r = purifyProduct(*param))
                return ProductionInformation{r, 1};
        }
        return std::nullopt;
    }

    // For ventilation units, failures are reported for realtime, product and factory-configuration
    // answers; debugInfoRes is not handled for them.
    if (result != 1) {
        if (is(command, kCleanerState))
            return RealtimeInformation{nullptr, result};
        if (is(command, kProductInfoRes))
            return ProductionInformation{nullptr, result};
        if (is(command, kFactoryConfigRes))
            return VentilationFactoryConfigInformation{nullptr, result};
        return std::nullopt;
    }
    if (!param)
        return std::nullopt;
    if (is(command, kCleanerState)) {
        if (auto r = ventilationRealtime(*param, Form::Command))
            return RealtimeInformation{r, 1};
    } else if (is(command, kProductInfoRes)) {
        if (auto r = ventilationProduct(*param))
            return ProductionInformation{r, 1};
    } else if (is(command, kFactoryConfigRes)) {
        if (auto r = ventilationFactoryConfig(*param))
            return VentilationFactoryConfigInformation{r, 1};
    }
    return std::nullopt;
}

std::optional<ServerJsonTranslator::Message> ServerJsonTranslator::decodeV2JsonString(const QString& body,
                                                                                      const platform::XmppJID& fromJID) const
{
    const auto message = parseObject(body);
    if (!message)
        return std::nullopt;
    // ver must be present, readable as a number and at least 2, and command must be a JSON string.
    const auto ver = message->constFind(QStringLiteral("ver"));
    if (ver == message->constEnd())
        return std::nullopt;
    const auto version = intValue(*ver);
    if (!version || *version < 2)
        return std::nullopt;
    const QJsonValue command = message->value(QStringLiteral("command"));
    if (!command.isString())
        return std::nullopt;
    const QJsonValue detailsText = message->value(QStringLiteral("details"));
    // details is itself a JSON text holding an object, not a nested object; for example, the
    // details member is the string "{\"powerState\":1}".
    if (!detailsText.isString())
        return std::nullopt;
    const auto details = parseObject(detailsText.toString());
    if (!details)
        return std::nullopt;
    return decodeJsonCommandWithDetailDic(command.toString(), *details, fromJID);
}

std::optional<ServerJsonTranslator::Message> ServerJsonTranslator::decodeJsonCommandWithDetailDic(
    const QString& command, const QJsonObject& details, const platform::XmppJID& fromJID) const
{
    // Here the details always exist, so an unknown JID always falls back to the serial lookup.
    int64_t type = deviceTypeJudgeByJID(fromJID);
    if (type == 0) {
        const auto byCommand = deviceTypeJudgeByCmdName(command, details);
        if (!byCommand)
            return std::nullopt;
        type = *byCommand;
    }
    const DeviceClass kind = classOfType(type);
    if (kind == DeviceClass::None)
        return std::nullopt;

    // v2 bodies carry no result member, so every record produced here is reported with result 1.
    if (kind == DeviceClass::Purifier) {
        if (is(command, kProductInfoRes)) {
            if (auto r = purifyProduct(details))
                return ProductionInformation{r, 1};
        } else if (is(command, kCleanerState)) {
            if (auto r = purifyRealtime(details, Form::Json))
                return RealtimeInformation{r, 1};
        } else if (is(command, kDebugInfoRes)) {
            // The debug answer reads productId while the factory answer reads productID, and keys
            // match case exactly. Only ProductID is filled from the message.
            if (auto id = deviceIdBytes(details, "productId")) {
                _purifydebuginfo record;
                std::memcpy(record.ProductID, id->data(), id->size());
                return DebugInformation{record, 1};
            }
        } else if (is(command, kFactoryConfigRes)) {
            if (auto id = deviceIdBytes(details, "productID")) {
                _productManufcconfig record;
                std::memcpy(record.ProductID, id->data(), id->size());
                return FactoryConfigInformation{record, 1};
            }
        }
        return std::nullopt;
    }

    // For ventilation units, only product and realtime answers are read in v2; other commands are
    // dropped.
    if (is(command, kProductInfoRes)) {
        if (auto r = ventilationProduct(details))
            return ProductionInformation{r, 1};
    } else if (is(command, kCleanerState)) {
        if (auto r = ventilationRealtime(details, Form::Json))
            return RealtimeInformation{r, 1};
    }
    return std::nullopt;
}

// ---- dispatch ------------------------------------------------------------------------------

void ServerJsonTranslator::dispatch(const Message& message, const platform::XmppJID& fromJID,
                                    ServerJsonTranslatorDelegate& delegate)
{
    // Holds one overload per Message alternative; std::visit does not compile if an alternative
    // lacks one.
    struct Visitor {
        const platform::XmppJID& from;
        ServerJsonTranslatorDelegate& delegate;

        void operator()(const RealtimeInformation& m) const { delegate.getRealtimeInformation(m.info, m.result, from); }
        void operator()(const ProductionInformation& m) const { delegate.getProductionInformation(m.info, m.result, from); }
        void operator()(const VentilationFactoryConfigInformation& m) const
        {
            delegate.getVentilationfactoryConfigInformation(m.info, m.result, from);
        }
        void operator()(const DebugInformation& m) const
        {
            // The delegate gets a pointer into the message, which is valid only during the call,
            // or nullptr when the answer had no record.
            delegate.getDebugInformation(m.info ? &*m.info : nullptr, m.result, from);
        }
        void operator()(const FactoryConfigInformation& m) const
        {
            delegate.getfactoryConfigInformation(m.info ? &*m.info : nullptr, m.result, from);
        }
    };
    std::visit(Visitor{fromJID, delegate}, message);
}

// Nothing happens when decoding gave none or no delegate is set.
void ServerJsonTranslator::deliver(const std::optional<Message>& message, const platform::XmppJID& fromJID)
{
    // The delegate may drop this translator; keep it for the call.
    if (const auto delegate = m_delegate; message && delegate)
        dispatch(*message, fromJID, *delegate);
}

// ---- the decoding steps with the delegate ----------------------------------------------------

void ServerJsonTranslator::translatJsonString(const QString& body, const platform::XmppJID& fromJID)
{
    // Each translat* entry point runs the matching decode step and hands its result to deliver, so
    // a caller can start at any stage of the decoding chain.
    deliver(decode(body, fromJID), fromJID);
}

void ServerJsonTranslator::translatV1JsonString(const QString& body, const platform::XmppJID& fromJID)
{
    deliver(decodeV1JsonString(body, fromJID), fromJID);
}

void ServerJsonTranslator::translatJsonResultOfCommandV1(const QString& command, const QString& jsonData,
                                                         const platform::XmppJID& fromJID)
{
    deliver(decodeJsonResultOfCommandV1(command, jsonData, fromJID), fromJID);
}

void ServerJsonTranslator::translatJsonCommandReceiveResultWithParam(const QString& command, int32_t result,
                                                                     const std::optional<QJsonObject>& param,
                                                                     const platform::XmppJID& fromJID)
{
    deliver(decodeJsonCommandReceiveResultWithParam(command, result, param, fromJID), fromJID);
}

void ServerJsonTranslator::translatV2JsonString(const QString& body, const platform::XmppJID& fromJID)
{
    deliver(decodeV2JsonString(body, fromJID), fromJID);
}

void ServerJsonTranslator::translatJsonCommandWithDetailDic(const QString& command, const QJsonObject& details,
                                                            const platform::XmppJID& fromJID)
{
    deliver(decodeJsonCommandWithDetailDic(command, details, fromJID), fromJID);
}
