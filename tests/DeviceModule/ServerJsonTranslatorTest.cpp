/*
 * Tests ServerJsonTranslator in both directions: the static builders that produce command bodies,
 * and the decoding of incoming messages into records. RecordingDelegate turns each delegate
 * callback into a Call. For the raw debug and factory structs it copies the 12 ID bytes, so tests
 * can check them after the call returns. The fixture's decode and single helpers clear that list,
 * feed one body and a sender JID through translatJsonString, and return what was called.
 * commandForm and jsonForm build the two message forms the translator reads, and parseDetails
 * takes a built body apart again.
 */
#include "DeviceModule/ServerJsonTranslator.h"

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <type_traits>
#include <variant>

namespace {

using platform::XmppJID;

// Builds a JID from Latin-1 text. In the decoding tests, the resource after the slash decides how
// a message is handled.
XmppJID jid(const char* text)
{
    return XmppJID::jidWithString(QString::fromLatin1(text));
}

// Three device senders whose resources pick purifier, ventilation or humidifier handling. There is
// also a robot sender with an unmapped resource, so its product answers are classed by serial
// instead.
const XmppJID kPurifierJID = jid("0123456789abcdef01234567@localhost/vextora");
const XmppJID kVentilationJID = jid("0123456789abcdef01234568@localhost/vextora_fas");
const XmppJID kHumidifierJID = jid("0123456789abcdef01234569@localhost/vextora_hum");
const XmppJID kRobotJID = jid("admin_robot@localhost/server");

// One delegate call. record holds the shared record of realtime and product calls. factory holds
// the ventilation factory record. hasPointerRecord and idBytes stand for the raw struct of debug
// and factory calls.
struct Call {
    QString op; // "realtime", "product", "ventFactory", "debug", "factory"
    int32_t result = 0;
    XmppJID jid;
    std::shared_ptr<DeviceRecord> record;
    std::shared_ptr<VentilationFactoryConfigrationInfo> factory;
    QByteArray idBytes; // of the pointer records
    bool hasPointerRecord = false;
};

class RecordingDelegate : public ServerJsonTranslatorDelegate {
public:
    void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result, const XmppJID& jid) override
    {
        // The brace order follows Call's fields: op, result, jid, record, factory, idBytes,
        // hasPointerRecord.
        calls.push_back({QStringLiteral("product"), result, jid, info, nullptr, {}, false});
    }
    void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result, const XmppJID& jid) override
    {
        calls.push_back({QStringLiteral("realtime"), result, jid, info, nullptr, {}, false});
    }
    void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                int32_t result, const XmppJID& jid) override
    {
        calls.push_back({QStringLiteral("ventFactory"), result, jid, nullptr, info, {}, false});
    }
    void getDebugInformation(const _purifydebuginfo* info, int32_t result, const XmppJID& jid) override
    {
        Call c{QStringLiteral("debug"), result, jid, nullptr, nullptr, {}, info != nullptr};
        // Only the struct's presence and its 12 ID bytes are checked, so just those bytes are
        // copied out while the pointer is valid.
        if (info)
            c.idBytes = QByteArray(reinterpret_cast<const char*>(info->ProductID), 12);
        calls.push_back(c);
    }
    void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result, const XmppJID& jid) override
    {
        Call c{QStringLiteral("factory"), result, jid, nullptr, nullptr, {}, info != nullptr};
        if (info)
            c.idBytes = QByteArray(reinterpret_cast<const char*>(info->ProductID), 12);
        calls.push_back(c);
    }

    std::vector<Call> calls;
};

class ServerJsonTranslatorTest : public ::testing::Test {
protected:
    // The shared delegate is set once per test; NoDelegateNoCall replaces it with null.
    void SetUp() override { translator.setDelegate(delegate); }

    // Decodes one body and returns the single call it made, failing when it made another number.
    std::vector<Call> decode(const QString& body, const XmppJID& jid)
    {
        // Clearing first makes the returned list hold only this body's calls, however many there
        // are.
        delegate->calls.clear();
        translator.translatJsonString(body, jid);
        return delegate->calls;
    }

    template <typename R>
    std::shared_ptr<R> single(const QString& body, const XmppJID& jid, const char* op)
    {
        const auto calls = decode(body, jid);
        EXPECT_EQ(calls.size(), 1u) << body.toStdString();
        // With zero or several calls there is no single record to return, so callers stop at their
        // ASSERT_TRUE.
        if (calls.size() != 1)
            return nullptr;
        EXPECT_EQ(calls[0].op, QString::fromLatin1(op));
        EXPECT_EQ(calls[0].result, 1);
        EXPECT_TRUE(calls[0].jid == jid);
        auto r = std::dynamic_pointer_cast<R>(calls[0].record);
        EXPECT_TRUE(r) << "record of the expected class";
        return r;
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    ServerJsonTranslator translator;
};

// Command form: prefix, command name, a colon, then the details object as compact JSON.
QString commandForm(const QString& command, const QJsonObject& details)
{
    return QStringLiteral("vextora-command:") + command + QLatin1Char(':')
        + QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
}

// The JSON form as devices and the robot send it: "details" is a text holding the object.
QString jsonForm(const QString& command, const QJsonObject& details, const QJsonValue& ver = 2)
{
    // ver defaults to 2. details is a JSON text holding the object, so the details are serialized
    // once inside the outer serialization.
    const QJsonObject message{
        {QStringLiteral("ver"), ver},
        {QStringLiteral("command"), command},
        {QStringLiteral("details"), QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact))},
    };
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// A wrong prefix or a failed parse is reported, and the result is then an empty object.
QJsonObject parseDetails(const QString& body, const QString& prefix)
{
    EXPECT_TRUE(body.startsWith(prefix)) << body.toStdString();
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(body.mid(prefix.size()).toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << body.toStdString();
    return doc.object();
}

// Twelve ID bytes copied into the control structs. They are also compared against bytes the
// decoder produces from hex text.
const uint8_t kIdBytes[12] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x00, 0x10, 0xFE, 0xFF};

} // namespace

// ---- builders --------------------------------------------------------------------------------

TEST(ServerJsonTranslatorBuild, PurifierControl)
{
    // The builder writes a userOption command whose details hold the ID as 24 lower-case hex
    // characters, plus power, child lock, mode and wind speed: five keys in all.
    _usercontrolinfo info;
    std::memcpy(info.ProductID, kIdBytes, 12);
    info.PowerState = 1;
    info.LockState = 0;
    info.RunMode = 3;
    info.LocalAirQuantity = 60;
    const QString body = ServerJsonTranslator::serialCMDSendCleanerUserCtrl(&info);
    // The output is compact, with no space anywhere in the body.
    EXPECT_FALSE(body.contains(QLatin1Char(' ')));
    const QJsonObject d = parseDetails(body, QStringLiteral("vextora-command:userOption:"));
    EXPECT_EQ(d.value("productID").toString(), QStringLiteral("0123456789abcdef0010feff"));
    EXPECT_EQ(d.value("power").toInt(), 1);
    EXPECT_EQ(d.value("childLock").toInt(), 0);
    EXPECT_EQ(d.value("mode").toInt(), 3);
    EXPECT_EQ(d.value("windSpeed").toInt(), 60);
    EXPECT_EQ(d.size(), 5);

    info.LocalAirQuantity = -1; // signed bytes stay signed
    EXPECT_EQ(parseDetails(ServerJsonTranslator::serialCMDSendCleanerUserCtrl(&info),
                           QStringLiteral("vextora-command:userOption:")).value("windSpeed").toInt(), -1);
    // A null struct gives a null string, not an empty body.
    EXPECT_TRUE(ServerJsonTranslator::serialCMDSendCleanerUserCtrl(nullptr).isNull());
}

TEST(ServerJsonTranslatorBuild, VentilationControl)
{
    // Seven keys. Heater -1 keeps its sign, circulation 200 does not wrap, and air quantity 320 is
    // wider than a byte.
    _ventilationusercontrolinfo info;
    std::memcpy(info.ProductID, kIdBytes, 12);
    info.PowerState = 1;
    info.LockState = 1;
    info.RunMode = 2;
    info.HeaterState = -1;
    info.CirculationMod = 200;
    info.LocalAirQuantity = 320;
    const QJsonObject d = parseDetails(ServerJsonTranslator::serialCMDSendVentilationUserCtrl(&info),
                                       QStringLiteral("vextora-command:userOption:"));
    EXPECT_EQ(d.value("productID").toString(), QStringLiteral("0123456789abcdef0010feff"));
    EXPECT_EQ(d.value("powerState").toInt(), 1);
    EXPECT_EQ(d.value("lockState").toInt(), 1);
    EXPECT_EQ(d.value("runMode").toInt(), 2);
    EXPECT_EQ(d.value("heaterUse").toInt(), -1);
    EXPECT_EQ(d.value("circulationMode").toInt(), 200) << "the circulation byte is unsigned";
    EXPECT_EQ(d.value("airQuantity").toInt(), 320);
    EXPECT_EQ(d.size(), 7);
    EXPECT_TRUE(ServerJsonTranslator::serialCMDSendVentilationUserCtrl(nullptr).isNull());
}

TEST(ServerJsonTranslatorBuild, BodiesWithoutAndWithDetails)
{
    // Requests without details end at the command name, with no trailing colon.
    EXPECT_EQ(ServerJsonTranslator::serialCMDQueryRealtimeInfo(), QStringLiteral("vextora-command:realtimeInfoReq"));
    EXPECT_EQ(ServerJsonTranslator::serialCMDQueryFactoryConfigInfo(), QStringLiteral("vextora-command:factoryConfigReq"));

    const QJsonObject f = parseDetails(ServerJsonTranslator::serialCMDSetFilterStateForce(1, 0, -7),
                                       QStringLiteral("vextora-command:SetFilterForceState:"));
    EXPECT_EQ(f, (QJsonObject{{"forcefilter1", 1}, {"forcefilter2", 0}, {"forcefilter3", -7}}));

    // The production-info query is the JSON form with details as an object, not as a text as in
    // incoming jsonForm messages.
    EXPECT_EQ(ServerJsonTranslator::serialCMDQueryProductionInfo(QStringLiteral("100112345678")),
              QStringLiteral("{\"ver\":2,\"command\":\"productInfoReq\",\"details\":{\"sn\":\"100112345678\"}}"));
    // A null serial gives a null body, so nothing is sent for an unknown device.
    EXPECT_TRUE(ServerJsonTranslator::serialCMDQueryProductionInfo(QString()).isNull());

    EXPECT_EQ(ServerJsonTranslator::combinServerCmdStringUseCmdtype(QStringLiteral("x"), QStringLiteral("{}")),
              QStringLiteral("vextora-command:x:{}"));
    // The v2 builder writes ver 2 first and leaves details out entirely when they are null.
    EXPECT_EQ(ServerJsonTranslator::combinServerCmdV2StringUseCmdtype(QStringLiteral("x"), QString()),
              QStringLiteral("{\"ver\":2,\"command\":\"x\"}"));
}

TEST(ServerJsonTranslatorBuild, SerialTextCannotBreakTheQuery)
{
    // The serial holds quotes and a command key. After parsing, it still sits whole inside
    // details.sn and the top-level command is unchanged, so the serial is JSON-escaped rather than
    // pasted in.
    const QString hostile = QStringLiteral("1001\",\"command\":\"evil");
    const QString body = ServerJsonTranslator::serialCMDQueryProductionInfo(hostile);
    const QJsonObject message = QJsonDocument::fromJson(body.toUtf8()).object();
    EXPECT_EQ(message.value("command").toString(), QStringLiteral("productInfoReq"));
    EXPECT_EQ(message.value("details").toObject().value("sn").toString(), hostile);
}

// ---- decoding: dispatch and framing --------------------------------------------------------------

TEST_F(ServerJsonTranslatorTest, FramingTable)
{
    const QJsonObject state{{"powerState", 1}, {"localAQI", 42}};
    const QString stateJson = QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
    // Prefix and command name match in any case, but only with the full prefix, a colon, a
    // command, a colon and one complete object. Trailing text, an array, an unclosed object, a
    // space before the JSON form or an unknown command give no call. The sender must carry the
    // purifier or ventilation resource, in any case. Humidifier, unknown, bare or missing JIDs
    // give nothing.
    struct Case {
        const char* label;
        QString body;
        XmppJID jid;
        size_t calls;
    } cases[] = {
        {"lower-case prefix", commandForm("cleanerState", state), kPurifierJID, 1},
        {"capital prefix", QStringLiteral("VEXTORA-COMMAND:cleanerState:") + stateJson, kPurifierJID, 1},
        {"command name in another case", commandForm("CLEANERSTATE", state), kPurifierJID, 1},
        {"prefix \"vextora\" alone", QStringLiteral("vextora:cleanerState:") + stateJson, kPurifierJID, 0},
        {"no colon", QStringLiteral("vextora-command"), kPurifierJID, 0},
        {"command without details", QStringLiteral("vextora-command:cleanerState"), kPurifierJID, 0},
        {"details not an object", QStringLiteral("vextora-command:cleanerState:[1,2]"), kPurifierJID, 0},
        {"details truncated", QStringLiteral("vextora-command:cleanerState:{\"powerState\":1"), kPurifierJID, 0},
        {"details with trailing text", QStringLiteral("vextora-command:cleanerState:{}x"), kPurifierJID, 0},
        {"unknown command", commandForm("somethingElse", state), kPurifierJID, 0},
        {"empty body", QString(), kPurifierJID, 0},
        {"JSON form preceded by a space", QStringLiteral(" ") + jsonForm("cleanerState", state), kPurifierJID, 0},
        {"humidifier resource", commandForm("cleanerState", state), kHumidifierJID, 0},
        {"unknown resource", commandForm("cleanerState", state), jid("a@localhost/other"), 0},
        {"bare JID", commandForm("cleanerState", state), jid("a@localhost"), 0},
        {"no JID", commandForm("cleanerState", state), XmppJID(), 0},
        {"resource case ignored", commandForm("cleanerState", state), jid("a@localhost/VEXTORA_FAS"), 1},
    };
    // Each body is decoded on its own, and only the number of calls is compared.
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.body, c.jid).size(), c.calls) << c.label;
}

TEST_F(ServerJsonTranslatorTest, SplitAtFirstColonBrace)
{
    // A nested object in the details (under a key the codec does not read) stays part of them.
    const QString body = QStringLiteral(
        "vextora-command:cleanerState:{\"extra\":{\"a\":{\"b\":1}},\"note\":\"x:{y\",\"localAQI\":77}");
    // The note text contains ":{" as well, and the details nest objects. The body is still split
    // at the first ":{" and the rest parsed as one object, so localAQI after the nested parts is
    // read.
    auto r = single<PurifyRealtimeInfo>(body, kPurifierJID, "realtime");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->LocalAQI(), 77);
}

TEST_F(ServerJsonTranslatorTest, JsonFormVersions)
{
    const QJsonObject state{{"localAQI", 5}};
    // ver 1 is dropped. 2, 3, the text "2" and 2.5 are all accepted, and an object ver is dropped.
    EXPECT_EQ(decode(jsonForm("cleanerState", state, 1), kPurifierJID).size(), 0u);
    EXPECT_EQ(decode(jsonForm("cleanerState", state, 2), kPurifierJID).size(), 1u);
    EXPECT_EQ(decode(jsonForm("cleanerState", state, 3), kPurifierJID).size(), 1u);
    EXPECT_EQ(decode(jsonForm("cleanerState", state, QStringLiteral("2")), kPurifierJID).size(), 1u);
    EXPECT_EQ(decode(jsonForm("cleanerState", state, 2.5), kPurifierJID).size(), 1u);
    EXPECT_EQ(decode(jsonForm("cleanerState", state, QJsonObject{}), kPurifierJID).size(), 0u);

    // The JSON form needs ver, a command that is a text, and details as a text that parses to an
    // object. Details given directly as an object are dropped too.
    struct Case {
        const char* label;
        QString body;
    } dropped[] = {
        {"no ver", QStringLiteral("{\"command\":\"cleanerState\",\"details\":\"{}\"}")},
        {"no command", QStringLiteral("{\"ver\":2,\"details\":\"{}\"}")},
        {"command not a text", QStringLiteral("{\"ver\":2,\"command\":7,\"details\":\"{}\"}")},
        {"no details", QStringLiteral("{\"ver\":2,\"command\":\"cleanerState\"}")},
        {"details as object", QStringLiteral("{\"ver\":2,\"command\":\"cleanerState\",\"details\":{\"localAQI\":5}}")},
        {"details text not JSON", QStringLiteral("{\"ver\":2,\"command\":\"cleanerState\",\"details\":\"{oops\"}")},
        {"details text an array", QStringLiteral("{\"ver\":2,\"command\":\"cleanerState\",\"details\":\"[1]\"}")},
        {"top level not closed", QStringLiteral("{\"ver\":2,")},
    };
    for (const auto& c : dropped)
        EXPECT_EQ(decode(c.body, kPurifierJID).size(), 0u) << c.label;
}

// ---- decoding: live state --------------------------------------------------------------------------

TEST_F(ServerJsonTranslatorTest, PurifierStateEveryKey)
{
    // Every purifier state key. dustIndex and smellIndex each fill two getters, and filter3State
    // 255 reads back unsigned.
    const QJsonObject d{
        {"productID", "0123456789abcdef01234567"}, {"powerState", 1}, {"lockState", 1}, {"runMode", 3},
        {"localAirQuantity", 61}, {"localAQI", 35}, {"dustIndex", 12}, {"smellIndex", 8},
        {"localTemp", 245}, {"localHumidity", 503}, {"filter1State", 1}, {"filter2State", 2},
        {"filter3State", 255}, {"filter1Display", 1}, {"filter2Display", 0}, {"filter3Display", 1},
        {"hardwareFault", -3}, {"totalPurifiedAir", 123456}, {"totalOutputAir", 654321},
        {"filter1LeftDays", 10}, {"filter2LeftDays", 20}, {"filter3LeftDays", 30},
        {"filter1LifePct", 11}, {"filter2LifePct", 22}, {"filter3LifePct", 33},
    };
    // The same details in command form and in JSON form must give identical records.
    for (const QString& body : {commandForm("cleanerState", d), jsonForm("cleanerState", d)}) {
        auto r = single<PurifyRealtimeInfo>(body, kPurifierJID, "realtime");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ProductID(), QStringLiteral("0123456789abcdef01234567"));
        EXPECT_EQ(r->PowerState(), 1);
        EXPECT_EQ(r->LockState(), 1);
        EXPECT_EQ(r->RunMode(), 3);
        EXPECT_EQ(r->LocalAirQuantity(), 61);
        EXPECT_EQ(r->LocalAQI(), 35);
        EXPECT_EQ(r->LocalDust(), 12);
        EXPECT_EQ(r->DustConcentration(), 12);
        EXPECT_EQ(r->LocalSmell(), 8);
        EXPECT_EQ(r->SmellConcentration(), 8);
        EXPECT_EQ(r->LocalTemp(), 245);
        EXPECT_EQ(r->LocalHumidity(), 503);
        EXPECT_EQ(r->Filter1State(), 1);
        EXPECT_EQ(r->Filter2State(), 2);
        EXPECT_EQ(r->Filter3State(), 255);
        EXPECT_EQ(r->Filter1ShowState(), 1);
        EXPECT_EQ(r->Filter2ShowState(), 0);
        EXPECT_EQ(r->Filter3ShowState(), 1);
        EXPECT_EQ(r->HardwareFault(), -3);
        EXPECT_EQ(r->hadCleanVolume(), 123456);
        EXPECT_EQ(r->hadOutputVolume(), 654321);
        EXPECT_EQ(r->Filter1RemainDays(), 10);
        EXPECT_EQ(r->Filter2RemainDays(), 20);
        EXPECT_EQ(r->Filter3RemainDays(), 30);
        EXPECT_EQ(r->Filter1LifePercent(), 11);
        EXPECT_EQ(r->Filter2LifePercent(), 22);
        EXPECT_EQ(r->Filter3LifePercent(), 33);
    }
}

TEST_F(ServerJsonTranslatorTest, AbsentKeysKeepInitialValues)
{
    // Keys not sent keep the record's initial values: a null ID and zeros, as
    // DeviceRecords.InitialValues shows.
    auto r = single<PurifyRealtimeInfo>(commandForm("cleanerState", {{"localAQI", 9}}), kPurifierJID, "realtime");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ProductID().isNull());
    EXPECT_EQ(r->PowerState(), 0);
    EXPECT_EQ(r->LocalSmell(), 0);
}

TEST_F(ServerJsonTranslatorTest, SmellSentinelOnlyInCommandForm)
{
    // Worked case: smellIndex 65535 turns into -1, but only for a purifier state in command form.
    const QJsonObject d{{"smellIndex", 65535}};
    auto command = single<PurifyRealtimeInfo>(commandForm("cleanerState", d), kPurifierJID, "realtime");
    ASSERT_TRUE(command);
    // Both smell getters see the converted -1.
    EXPECT_EQ(command->LocalSmell(), -1);
    EXPECT_EQ(command->SmellConcentration(), -1);
    auto json = single<PurifyRealtimeInfo>(jsonForm("cleanerState", d), kPurifierJID, "realtime");
    ASSERT_TRUE(json);
    // In JSON form, and for 65534 in command form, the value passes as sent.
    EXPECT_EQ(json->LocalSmell(), 65535);
    EXPECT_EQ(json->SmellConcentration(), 65535);
    auto near = single<PurifyRealtimeInfo>(commandForm("cleanerState", {{"smellIndex", 65534}}), kPurifierJID, "realtime");
    ASSERT_TRUE(near);
    EXPECT_EQ(near->LocalSmell(), 65534);
    // The ventilation unit has no such rule.
    auto vent = single<VentilationRealtimeInfo>(commandForm("cleanerState", d), kVentilationJID, "realtime");
    ASSERT_TRUE(vent);
    EXPECT_EQ(vent->SmellConcentration(), 65535);
}

TEST_F(ServerJsonTranslatorTest, VentilationStateKeysAndClamps)
{
    // The ventilation state uses its own key names (airQuantity, indoorTemp, indoorHum, CO2Conc,
    // PM25 and others). hardwareFault 300 and valveSta 250 come back whole, so neither is kept as
    // a signed byte.
    const QJsonObject d{
        {"productID", "0123456789abcdef01234568"}, {"powerState", 1}, {"runMode", 2}, {"airQuantity", 480},
        {"heaterUse", 1}, {"circulationMode", 2}, {"lockState", 1}, {"localAQI", 20}, {"pipeTemp", 155},
        {"indoorTemp", 215}, {"indoorHum", 456}, {"dustIndex", 7}, {"smellIndex", 3}, {"CO2Conc", 800},
        {"PM25", 35}, {"hardwareFault", 300}, {"anionSta", 1}, {"valveSta", 250}, {"heaterSta", 1},
        {"filter1State", 1}, {"filter2State", 2}, {"filter3State", 3},
        {"filter1Display", 1}, {"filter2Display", 1}, {"filter3Display", 1},
    };
    auto r = single<VentilationRealtimeInfo>(commandForm("cleanerState", d), kVentilationJID, "realtime");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ProductID(), QStringLiteral("0123456789abcdef01234568"));
    EXPECT_EQ(r->PowerState(), 1);
    EXPECT_EQ(r->RunMode(), 2);
    EXPECT_EQ(r->LocalAirQuantity(), 480);
    EXPECT_EQ(r->HeaterState(), 1);
    EXPECT_EQ(r->CirculationMod(), 2);
    EXPECT_EQ(r->LockState(), 1);
    EXPECT_EQ(r->LocalAQI(), 20);
    EXPECT_EQ(r->PipeTemp(), 155);
    EXPECT_EQ(r->IndoorTemp(), 215);
    EXPECT_EQ(r->LocalHumidity(), 456);
    EXPECT_EQ(r->DustConcentration(), 7);
    EXPECT_EQ(r->SmellConcentration(), 3);
    EXPECT_EQ(r->CO2Concentration(), 800);
    EXPECT_EQ(r->PM25ugperstere(), 35);
    EXPECT_EQ(r->HardwareFault(), 300) << "32 bits for the ventilation unit";
    EXPECT_EQ(r->AnionState(), 1);
    EXPECT_EQ(r->ValveMode(), 250);
    EXPECT_EQ(r->HeaterEnableState(), 1);
    EXPECT_EQ(r->Filter1State(), 1);
    EXPECT_EQ(r->Filter3State(), 3);
    EXPECT_EQ(r->Filter2ShowState(), 1);

    // The JSON form leaves the six filter fields alone.
    auto json = single<VentilationRealtimeInfo>(jsonForm("cleanerState", d), kVentilationJID, "realtime");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->PowerState(), 1);
    // The filter fields read 0 although they were sent.
    EXPECT_EQ(json->Filter1State(), 0);
    EXPECT_EQ(json->Filter3State(), 0);
    EXPECT_EQ(json->Filter1ShowState(), 0);
    EXPECT_EQ(json->Filter3ShowState(), 0);

    // Limits, the same in both forms: indoor temperature -99 to 990, humidity 0 to 990, CO2 0 to
    // 9999, PM2.5 0 to 999. For example, indoorTemp -150 reads -99 and indoorHum 1200 reads 990,
    // while values on a bound pass unchanged.
    struct Clamp {
        const char* key;
        int value;
        int expected;
        int32_t (VentilationRealtimeInfo::*get)() const;
    } clamps[] = {
        {"indoorTemp", -150, -99, &VentilationRealtimeInfo::IndoorTemp},
        {"indoorTemp", -99, -99, &VentilationRealtimeInfo::IndoorTemp},
        {"indoorTemp", 991, 990, &VentilationRealtimeInfo::IndoorTemp},
        {"indoorHum", 1200, 990, &VentilationRealtimeInfo::LocalHumidity},
        {"indoorHum", -1, 0, &VentilationRealtimeInfo::LocalHumidity},
        {"CO2Conc", -5, 0, &VentilationRealtimeInfo::CO2Concentration},
        {"CO2Conc", 10000, 9999, &VentilationRealtimeInfo::CO2Concentration},
        {"PM25", 1000, 999, &VentilationRealtimeInfo::PM25ugperstere},
        {"PM25", -3, 0, &VentilationRealtimeInfo::PM25ugperstere},
        {"PM25", 999, 999, &VentilationRealtimeInfo::PM25ugperstere},
    };
    for (const auto& c : clamps) {
        for (const QString& body : {commandForm("cleanerState", {{c.key, c.value}}), jsonForm("cleanerState", {{c.key, c.value}})}) {
            auto v = single<VentilationRealtimeInfo>(body, kVentilationJID, "realtime");
            ASSERT_TRUE(v);
            // Calls the case's getter through its member pointer.
            EXPECT_EQ(((*v).*c.get)(), c.expected) << c.key << " " << c.value;
        }
    }
}

// How a member value is read, and which values drop the whole message.
TEST_F(ServerJsonTranslatorTest, MemberConversionTable)
{
    // Numbers are cut toward zero, and a double beyond int32 saturates (1e30 gives 2147483647). An
    // integer such as 4294967297 = 2^32 + 1 keeps its low 32 bits, giving 1. Texts are read as
    // numbers, allowing a leading space and a fraction, and no digits give 0. Booleans, null,
    // objects and arrays drop the whole message.
    struct Case {
        const char* label;
        QString valueJson; // raw JSON text of the "localAirQuantity" member
        bool decoded;
        int32_t airQuantity;
    } cases[] = {
        {"integer", "60", true, 60},
        {"negative", "-60", true, -60},
        {"fraction cut", "3.9", true, 3},
        {"negative fraction cut toward zero", "-3.9", true, -3},
        {"digits as text", "\"42\"", true, 42},
        {"text with fraction", "\"7.8\"", true, 7},
        {"text with leading space", "\" 12\"", true, 12},
        {"text without digits", "\"abc\"", true, 0},
        {"huge text saturates", "\"99999999999\"", true, 2147483647},
        {"64-bit integer keeps its low 32 bits", "4294967297", true, 1},
        {"huge number saturates", "1e30", true, 2147483647},
        {"huge negative number saturates", "-1e30", true, -2147483647 - 1},
        {"boolean", "true", false, 0},
        {"null", "null", false, 0},
        {"object", "{\"a\":1}", false, 0},
        {"array", "[1]", false, 0},
    };
    for (const auto& c : cases) {
        // Each value is pasted as raw JSON text into otherwise valid details, so only this member
        // decides the outcome.
        const QString details = QStringLiteral("{\"powerState\":1,\"localAirQuantity\":") + c.valueJson + QLatin1Char('}');
        const auto calls = decode(QStringLiteral("vextora-command:cleanerState:") + details, kPurifierJID);
        if (!c.decoded) {
            EXPECT_TRUE(calls.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.label;
        auto r = std::dynamic_pointer_cast<PurifyRealtimeInfo>(calls[0].record);
        ASSERT_TRUE(r) << c.label;
        EXPECT_EQ(r->LocalAirQuantity(), c.airQuantity) << c.label;
    }

    // Low 8 bits of byte fields, signed or unsigned by field.
    auto bytes = single<PurifyRealtimeInfo>(commandForm("cleanerState", {{"powerState", 257}, {"runMode", 255}, {"filter1State", -1}}),
                                            kPurifierJID, "realtime");
    ASSERT_TRUE(bytes);
    // 257 keeps its low byte, 1. runMode is signed, so 255 reads -1. filter1State is unsigned, so
    // -1 reads 255.
    EXPECT_EQ(bytes->PowerState(), 1);
    EXPECT_EQ(bytes->RunMode(), -1);
    EXPECT_EQ(bytes->Filter1State(), 255);

    // A text member of another type drops the message.
    EXPECT_TRUE(decode(commandForm("cleanerState", {{"productID", 12}}), kPurifierJID).empty());
    EXPECT_TRUE(decode(commandForm("cleanerState", {{"productID", QJsonObject{}}}), kPurifierJID).empty());
}

// ---- decoding: product information ------------------------------------------------------------

TEST_F(ServerJsonTranslatorTest, PurifierProductInfoBothForms)
{
    // productModelNo 65537 = 0x10001 keeps its low 16 bits, giving 1. paramCheck 513 = 0x201 keeps
    // its low 8 bits, giving 1. C2's hardware version 70002 wraps in 16 bits. The firmware IDs are
    // sent but not read for purifiers.
    const QJsonObject body{
        {"productID", "0123456789abcdef01234567"}, {"productSN", "100112345678"}, {"productModelNo", 65537},
        {"manfcConfigVer", 70000}, {"filter3ID", "0011223344556677"}, {"paramCheck", 513},
        {"productHwVer_c1", 70001}, {"productHwVer_c2", 70002}, {"productHwVer_9331", 3},
        {"pocalFwVer_c1", -2}, {"pocalFwVer_c2", 5}, {"pocalFwVer_9331", 6},
        {"pocalBLVer_c1", 7}, {"pocalBLVer_c2", 8}, {"pocalBLVer_9331", 9},
        {"protocolVer_c1", 10}, {"protocolVer_c2", 11}, {"protocolVer_9331", 12},
        {"firmwareID_c1", 99}, {"firmwareID_c2", 98}, {"firmwareID_9331", 97},
    };
    // The command form wraps the body as a JSON text in an envelope with result 1. The JSON form
    // carries the body directly and comes here from the robot, so the serial picks the purifier
    // bundle.
    const QJsonObject envelope{
        {"result", 1}, {"body", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))}};
    for (const auto& [text, jid] : {std::pair{commandForm("productInfoRes", envelope), kPurifierJID},
                                     std::pair{jsonForm("productInfoRes", body), kRobotJID}}) {
        auto r = single<VXCPurifyAndControllerAnd9331Info>(text, jid, "product");
        ASSERT_TRUE(r);
        const auto& c1 = *r->purifyProductInfo();
        const auto& c2 = *r->controllerProductInfo();
        const auto& n = *r->nm9331ProductInfo();
        EXPECT_EQ(c1.ProductID(), QStringLiteral("0123456789abcdef01234567"));
        EXPECT_EQ(c1.ProductSN(), QStringLiteral("100112345678"));
        EXPECT_EQ(c1.ProductModelNo(), 1) << "low 16 bits";
        EXPECT_EQ(c1.ManfcConfigVer(), 70000) << "32 bits in the purifier's C1";
        EXPECT_EQ(c1.Filter3ID(), QStringLiteral("0011223344556677"));
        EXPECT_EQ(c1.ParamCheck(), 1) << "low 8 bits";
        EXPECT_EQ(c1.ProductHwVer(), 70001);
        EXPECT_EQ(c2.ProductHwVer(), int16_t(70002)) << "16 bits in C2";
        EXPECT_EQ(n.ProductHwVer(), 3);
        EXPECT_EQ(c1.LocalFwVer(), -2);
        EXPECT_EQ(c2.LocalFwVer(), 5);
        EXPECT_EQ(n.LocalFwVer(), 6);
        EXPECT_EQ(c1.LocalBLVer(), 7);
        EXPECT_EQ(c2.LocalBLVer(), 8);
        EXPECT_EQ(n.LocalBLVer(), 9);
        EXPECT_EQ(c1.ProtocolVer(), 10);
        EXPECT_EQ(c2.ProtocolVer(), 11);
        EXPECT_EQ(n.ProtocolVer(), 12);
        // Sent as 99 and 98, these still read 0.
        EXPECT_EQ(c1.LocalFwID(), 0) << "firmware ids are not read for purifiers";
        EXPECT_EQ(c2.LocalFwID(), 0);
    }
}

TEST_F(ServerJsonTranslatorTest, VentilationProductInfo)
{
    // Ventilation C1 takes manfcConfigVer cut to 16 bits and firmware ID 65535 as -1. C2 and 9331
    // get their own firmware IDs, which purifiers never read.
    const QJsonObject body{
        {"productID", "0123456789abcdef01234568"}, {"productSN", "120112345678"}, {"productModelNo", 7},
        {"manfcConfigVer", 70000}, {"filter3ID", "ff"}, {"paramCheck", 5},
        {"productHwVer_c1", 1}, {"pocalFwVer_c1", 2}, {"pocalBLVer_c1", 3}, {"protocolVer_c1", 4},
        {"firmwareID_c1", 65535}, {"firmwareID_c2", 21}, {"firmwareID_9331", 22},
    };
    auto r = single<VXVentilationAndControllerAnd9331Info>(jsonForm("productInfoRes", body), kRobotJID, "product");
    ASSERT_TRUE(r);
    const auto& c1 = *r->ventilationProductInfo();
    EXPECT_EQ(c1.ProductSN(), QStringLiteral("120112345678"));
    EXPECT_EQ(c1.ProductModelNo(), 7);
    EXPECT_EQ(c1.ManfcConfigVer(), int16_t(70000)) << "16 bits in the ventilation unit's C1";
    EXPECT_EQ(c1.ProductHwVer(), 1);
    EXPECT_EQ(c1.LocalFwVer(), 2);
    EXPECT_EQ(c1.LocalBLVer(), 3);
    EXPECT_EQ(c1.ProtocolVer(), 4);
    EXPECT_EQ(c1.LocalFwID(), -1);
    EXPECT_EQ(r->controllerProductInfo()->LocalFwID(), 21);
    EXPECT_EQ(r->nm9331ProductInfo()->LocalFwID(), 22);
}

// The device class comes from the sender's resource, else from the serial of a product answer.
TEST_F(ServerJsonTranslatorTest, ClassByResourceVersusBySerial)
{
    // With the robot's resource, serials starting 1001 or 1003 (12 or 16 characters) give a
    // purifier bundle and 1201 gives a ventilation bundle. 1101, 1801 and the four-character
    // "1001" are dropped. A purifier or ventilation resource decides the class whatever the
    // serial, and the humidifier resource always drops.
    auto productBody = [](const char* sn) { return QJsonObject{{"productSN", sn}, {"productModelNo", 1}}; };
    struct Case {
        const char* label;
        XmppJID jid;
        const char* sn;
        const char* expectedClass; // "purifier", "ventilation" or nullptr for dropped
    } cases[] = {
        {"robot, serial 1001", kRobotJID, "100112345678", "purifier"},
        {"robot, serial 1003 (16 characters)", kRobotJID, "1003123456789012", "purifier"},
        {"robot, serial 1201", kRobotJID, "120112345678", "ventilation"},
        {"robot, serial 1101", kRobotJID, "110112345678", nullptr},
        {"robot, serial 1801 (type 1)", kRobotJID, "180112345678", nullptr},
        {"robot, malformed serial", kRobotJID, "1001", nullptr},
        {"purifier resource wins over a ventilation serial", kPurifierJID, "120112345678", "purifier"},
        {"ventilation resource wins over a purifier serial", kVentilationJID, "100112345678", "ventilation"},
        {"humidifier resource drops whatever the serial", kHumidifierJID, "100112345678", nullptr},
    };
    // Each case checks only the class of the one record, not its fields.
    for (const auto& c : cases) {
        const auto calls = decode(jsonForm("productInfoRes", productBody(c.sn)), c.jid);
        if (!c.expectedClass) {
            EXPECT_TRUE(calls.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.label;
        if (QByteArray(c.expectedClass) == "purifier")
            EXPECT_TRUE(std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(calls[0].record)) << c.label;
        else
            EXPECT_TRUE(std::dynamic_pointer_cast<VXVentilationAndControllerAnd9331Info>(calls[0].record)) << c.label;
    }
    // A serial that is not a text cannot be judged: dropped.
    EXPECT_TRUE(decode(jsonForm("productInfoRes", {{"productSN", 1001}}), kRobotJID).empty());
    // Other commands are never judged by serial.
    EXPECT_TRUE(decode(jsonForm("cleanerState", productBody("100112345678")), kRobotJID).empty());
}

TEST_F(ServerJsonTranslatorTest, ProductInfoEnvelopeResults)
{
    // result 0 is passed on as result 0 with no record to purifier and ventilation senders.
    const QString failed = commandForm("productInfoRes", {{"result", 0}});
    auto calls = decode(failed, kPurifierJID);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, QStringLiteral("product"));
    EXPECT_EQ(calls[0].result, 0);
    EXPECT_FALSE(calls[0].record);
    EXPECT_EQ(decode(failed, kVentilationJID).size(), 1u);
    EXPECT_TRUE(decode(failed, kRobotJID).empty()) << "no body to take the serial number from";

    // Envelope without "result", or with a "result" other than 1, is a failure report too.
    EXPECT_EQ(decode(commandForm("productInfoRes", {{"body", "{}"}}), kPurifierJID).size(), 1u);
    // The text "1" counts as result 1.
    EXPECT_EQ(decode(commandForm("productInfoRes", {{"result", "1"}, {"body", "{}"}}), kPurifierJID)[0].result, 1);
    // A "result" that is not a number at all drops the message.
    EXPECT_TRUE(decode(commandForm("productInfoRes", {{"result", QJsonArray{}}}), kPurifierJID).empty());
    // Result 1 but a body that is missing, not a text or not an object: no record, no report.
    EXPECT_TRUE(decode(commandForm("productInfoRes", {{"result", 1}}), kPurifierJID).empty());
    EXPECT_TRUE(decode(commandForm("productInfoRes", {{"result", 1}, {"body", 5}}), kPurifierJID).empty());
    EXPECT_TRUE(decode(commandForm("productInfoRes", {{"result", 1}, {"body", "[1,2]"}}), kPurifierJID).empty());

    // A body with non-ASCII text is parsed whole.
    const QJsonObject body{{"productSN", "100112345678"}, {"filter3ID", QStringLiteral("滤网三号")}, {"productModelNo", 4}};
    auto r = single<VXCPurifyAndControllerAnd9331Info>(
        commandForm("productInfoRes", {{"result", 1}, {"body", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))}}),
        kRobotJID, "product");
    ASSERT_TRUE(r);
    // The non-ASCII filter ID survives being carried as a JSON text inside the envelope.
    EXPECT_EQ(r->purifyProductInfo()->Filter3ID(), QStringLiteral("滤网三号"));
    EXPECT_EQ(r->purifyProductInfo()->ProductModelNo(), 4);
}

// ---- decoding: factory configuration and debug answers ---------------------------------------

TEST_F(ServerJsonTranslatorTest, FactoryConfigurationAndDebugAnswers)
{
    // Ventilation, command form.
    auto f = decode(commandForm("factoryConfigRes", {{"maxAirQuantity", 320}, {"turboAirQuantity", -1}}), kVentilationJID);
    // One ventilation factory call carrying the record. The -1 sent and an absent turboAirQuantity
    // both end as all bits set, the value InitialValues reads as -1.
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].op, QStringLiteral("ventFactory"));
    ASSERT_TRUE(f[0].factory);
    EXPECT_EQ(f[0].factory->MaxVentilationAirVolume(), 320u);
    EXPECT_EQ(f[0].factory->HighSpeedVentilationAirVolume(), ~uint64_t(0)) << "widened with its sign";
    auto partial = decode(commandForm("factoryConfigRes", {{"maxAirQuantity", 300}}), kVentilationJID);
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(partial[0].factory->HighSpeedVentilationAirVolume(), ~uint64_t(0)) << "absent keeps 'not reported'";
    // A JSON-form answer from the ventilation sender, or a command-form one from the purifier
    // sender, gives no call.
    EXPECT_TRUE(decode(jsonForm("factoryConfigRes", {{"maxAirQuantity", 1}}), kVentilationJID).empty());
    EXPECT_TRUE(decode(commandForm("factoryConfigRes", {{"maxAirQuantity", 1}}), kPurifierJID).empty());

    // Purifier, JSON form: records holding only the device id.
    auto factory = decode(jsonForm("factoryConfigRes", {{"productID", "0123456789abcdef0010feff"}, {"x", 1}}), kPurifierJID);
    ASSERT_EQ(factory.size(), 1u);
    EXPECT_EQ(factory[0].op, QStringLiteral("factory"));
    EXPECT_TRUE(factory[0].hasPointerRecord);
    // The hex productID is turned back into the 12 bytes of kIdBytes.
    EXPECT_EQ(factory[0].idBytes, QByteArray(reinterpret_cast<const char*>(kIdBytes), 12));

    // The key here is "productId", and upper-case hex reads the same as lower-case.
    auto debug = decode(jsonForm("debugInfoRes", {{"productId", "0123456789ABCDEF0010FEFF"}}), kPurifierJID);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0].op, QStringLiteral("debug"));
    EXPECT_EQ(debug[0].result, 1);
    EXPECT_EQ(debug[0].idBytes, QByteArray(reinterpret_cast<const char*>(kIdBytes), 12));
    auto wrongKey = decode(jsonForm("debugInfoRes", {{"productID", "0123456789abcdef0010feff"}}), kPurifierJID);
    ASSERT_EQ(wrongKey.size(), 1u);
    EXPECT_EQ(wrongKey[0].idBytes, QByteArray(12, '\0')) << "the debug answer's id key is \"productId\"";
    // A productId that is not a text drops the message. A JSON-form debug answer from the
    // ventilation sender gives no call.
    EXPECT_TRUE(decode(jsonForm("debugInfoRes", {{"productId", 5}}), kPurifierJID).empty());
    EXPECT_TRUE(decode(jsonForm("debugInfoRes", {{"productId", "00"}}), kVentilationJID).empty());

    // Command form debug answer: a failure report for purifiers only.
    auto failure = decode(commandForm("debugInfoRes", {{"productId", "00"}}), kPurifierJID);
    ASSERT_EQ(failure.size(), 1u);
    EXPECT_EQ(failure[0].op, QStringLiteral("debug"));
    EXPECT_EQ(failure[0].result, 0);
    // The failure carries no struct, whatever the details hold.
    EXPECT_FALSE(failure[0].hasPointerRecord);
    EXPECT_TRUE(decode(commandForm("debugInfoRes", {{"productId", "00"}}), kVentilationJID).empty());
}

TEST_F(ServerJsonTranslatorTest, NoDelegateNoCall)
{
    // With the delegate set to null, decoding finds no one to call. The recorder the fixture still
    // holds stays empty.
    translator.setDelegate(nullptr);
    translator.translatJsonString(commandForm("cleanerState", {{"localAQI", 1}}), kPurifierJID);
    EXPECT_TRUE(delegate->calls.empty());
}

// decode() gives the message as a value and calls no one; the wrappers hand that same value
// to the delegate.
TEST_F(ServerJsonTranslatorTest, DecodeReturnsTheMessageAsAValue)
{
    using T = ServerJsonTranslator;
    // Kind names the variant member a case expects. None means decode returns no value at all.
    enum Kind { None, Realtime, Product, VentFactory, Debug, Factory };
    const QJsonObject productBody{{"productSN", "100112345678"}};
    struct Case {
        const char* label;
        QString body;
        XmppJID jid;
        Kind kind;
        int32_t result;
        bool record;
    } cases[] = {
        {"purifier state", commandForm("cleanerState", {{"localAQI", 3}}), kPurifierJID, Realtime, 1, true},
        {"ventilation state, JSON form", jsonForm("cleanerState", {{"localAQI", 3}}), kVentilationJID, Realtime, 1, true},
        {"product answer from the robot", jsonForm("productInfoRes", productBody), kRobotJID, Product, 1, true},
        {"failed product answer", commandForm("productInfoRes", {{"result", 0}}), kPurifierJID, Product, 0, false},
        {"ventilation factory configuration", commandForm("factoryConfigRes", {{"maxAirQuantity", 9}}), kVentilationJID,
         VentFactory, 1, true},
        {"purifier debug answer, command form", commandForm("debugInfoRes", {{"a", 1}}), kPurifierJID, Debug, 0, false},
        {"purifier debug answer, JSON form", jsonForm("debugInfoRes", {{"productId", "0123456789abcdef0010feff"}}),
         kPurifierJID, Debug, 1, true},
        {"purifier factory configuration, JSON form", jsonForm("factoryConfigRes", {{"productID", "00"}}), kPurifierJID,
         Factory, 1, true},
        {"unknown command", commandForm("somethingElse", {{"a", 1}}), kPurifierJID, None, 0, false},
        {"humidifier", commandForm("cleanerState", {{"localAQI", 3}}), kHumidifierJID, None, 0, false},
        {"empty body", QString(), kPurifierJID, None, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        delegate->calls.clear();
        const std::optional<T::Message> m = translator.decode(c.body, c.jid);
        EXPECT_TRUE(delegate->calls.empty()) << "decoding calls no delegate";
        if (c.kind == None) {
            EXPECT_FALSE(m);
            continue;
        }
        ASSERT_TRUE(m);
        std::visit([&](const auto& message) {
            using M = std::decay_t<decltype(message)>;
            // Maps the variant's active type to a Kind. Any type not matched by the first four
            // tests counts as Factory.
            const Kind kind = std::is_same_v<M, T::RealtimeInformation>                   ? Realtime
                              : std::is_same_v<M, T::ProductionInformation>               ? Product
                              : std::is_same_v<M, T::VentilationFactoryConfigInformation> ? VentFactory
                              : std::is_same_v<M, T::DebugInformation>                    ? Debug
                                                                                          : Factory;
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(message.result, c.result);
            EXPECT_EQ(bool(message.info), c.record);
        }, *m);

        // The wrapper delivers exactly this message.
        const auto calls = decode(c.body, c.jid);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].result, c.result);
        // For the wrapper, a record counts as present when the call filled any of its three record
        // slots.
        EXPECT_EQ(calls[0].record != nullptr || calls[0].factory != nullptr || calls[0].hasPointerRecord, c.record);
    }

    // A record taken from the value stays the caller's: a second decode makes a new one.
    const QString body = commandForm("cleanerState", {{"localAQI", 3}});
    // Each decode builds its own record, so the two pointers differ and the first stays valid
    // after the second call.
    const auto first = std::get<T::RealtimeInformation>(*translator.decode(body, kPurifierJID)).info;
    const auto second = std::get<T::RealtimeInformation>(*translator.decode(body, kPurifierJID)).info;
    EXPECT_NE(first, second);
}
