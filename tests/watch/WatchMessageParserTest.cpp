// The watch's reading of device messages: the phone's two forms, then purifiers only.

#include "watch/ServerJsonTranslator.h"

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"

#include "platform/xmpp/XmppJID.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using platform::XmppJID;
using WatchCodec = watch::ServerJsonTranslator;

namespace {

// Device id used as the user part of every sender JID and as the productID inside kState, so a
// parsed record's ProductID can be compared against it.
const QString kDevice = QStringLiteral("0a1b2c3d4e5f60718293a4b5");

XmppJID from(const char* resource)
{
    // A null resource gives a JID with an empty resource, which the "no resource" cases use to
    // check how messages arriving without one are filtered.
    return XmppJID::jidWithUser(kDevice, QStringLiteral("localhost"), resource ? QString::fromLatin1(resource) : QString());
}

// Records each delegate call as "<kind>:<result>" and keeps the last realtime record.
class Recorder : public ServerJsonTranslatorDelegate {
public:
    void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result, const XmppJID&) override
    {
        events << QStringLiteral("product:%1").arg(result);
        product = info;
    }
    // dynamic_pointer_cast leaves realtime null when the record is not a PurifyRealtimeInfo, so a
    // later ASSERT_TRUE(recorder->realtime) also catches a wrong record type.
    void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result, const XmppJID&) override
    {
        events << QStringLiteral("realtime:%1").arg(result);
        realtime = std::dynamic_pointer_cast<PurifyRealtimeInfo>(info);
    }
    void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>&, int32_t result,
                                                const XmppJID&) override
    {
        events << QStringLiteral("ventilationFactory:%1").arg(result);
    }
    // The event is recorded even for a null record; the 12 bytes are copied into id only when a
    // record is given.
    void getDebugInformation(const _purifydebuginfo* info, int32_t result, const XmppJID&) override
    {
        events << QStringLiteral("debug:%1").arg(result);
        if (info)
            std::memcpy(id, info->ProductID, sizeof(id));
    }
    void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result, const XmppJID&) override
    {
        events << QStringLiteral("factory:%1").arg(result);
        if (info)
            std::memcpy(id, info->ProductID, sizeof(id));
    }

    QStringList events;
    std::shared_ptr<PurifyRealtimeInfo> realtime;
    std::shared_ptr<DeviceRecord> product;
    // Zero-initialised, so id stays all zeros if no debug or factory callback ever copies a
    // ProductID into it.
    uint8_t id[12] = {};
};

// Builds the JSON form, with details carried as a string value. Double quotes are escaped so the
// details nest, e.g. {"a":1} becomes "{\"a\":1}". ver defaults to 2; the cases expect a version 1
// message to be dropped.
QString jsonForm(const QString& command, const QString& details, int ver = 2)
{
    QString escaped = details;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("{\"ver\":%1,\"command\":\"%2\",\"details\":\"%3\"}").arg(ver).arg(command, escaped);
}

// smellIndex is 65535 here. The text form reports LocalSmell and SmellConcentration as -1 for it,
// while the JSON form keeps 65535.
const QString kState = QStringLiteral("{\"productID\":\"0a1b2c3d4e5f60718293a4b5\",\"powerState\":1,\"smellIndex\":65535}");

} // namespace

TEST(WatchMessageParser, BothFormsFromPurifiersOnly)
{
    // A null event means the message is dropped: the delegate is not called and decode returns no
    // value.
    const struct {
        const char* name;
        QString body;
        const char* resource;
        const char* event; // nullptr: dropped
    } cases[] = {
        {"text state report", "vextora-command:cleanerState:" + kState, "vextora", "realtime:1"},
        {"JSON state report", jsonForm("cleanerState", kState), "vextora", "realtime:1"},
        {"prefix in capitals", "VEXTORA-COMMAND:cleanerState:" + kState, "VEXTORA", "realtime:1"},
        {"a query without data", "vextora-command:realtimeInfoReq", "vextora", nullptr},
        {"JSON version 1", jsonForm("cleanerState", kState, 1), "vextora", nullptr},
        {"a ventilation unit", "vextora-command:cleanerState:" + kState, "vextora_fas", nullptr},
        {"a humidifier", "vextora-command:cleanerState:" + kState, "vextora_hum", nullptr},
        {"no resource", "vextora-command:cleanerState:" + kState, nullptr, nullptr},
        {"another resource", jsonForm("cleanerState", kState), "VextoraQuellbreeze4iOS", nullptr},
        {"text product information refused", "vextora-command:productInfoRes:{\"result\":0}", "vextora", "product:0"},
        {"text factory configuration", "vextora-command:factoryConfigRes:{\"productID\":\"0a1b\"}", "vextora", nullptr},
        {"JSON factory configuration", jsonForm("factoryConfigRes", "{\"productID\":\"0a1b2c3d4e5f60718293a4b5\"}"), "vextora",
         "factory:1"},
        {"JSON debug information", jsonForm("debugInfoRes", "{\"productId\":\"0a1b2c3d4e5f60718293a4b5\"}"), "vextora", "debug:1"},
        {"a member of the wrong type", "vextora-command:cleanerState:{\"productID\":5,\"powerState\":1}", "vextora", nullptr},
        {"an array for a number", jsonForm("cleanerState", "{\"powerState\":[1]}"), "vextora", nullptr},
        {"purifier product information by serial, no resource",
         jsonForm("productInfoRes", "{\"productID\":\"0a1b2c3d4e5f60718293a4b5\",\"productSN\":\"100112345678\"}"), nullptr,
         "product:1"},
        {"ventilation product information by serial, no resource",
         jsonForm("productInfoRes", "{\"productID\":\"0a1b2c3d4e5f60718293a4b5\",\"productSN\":\"120112345678\"}"), nullptr,
         nullptr},
        {"an empty body", QString(), "vextora", nullptr},
        {"not a command", QStringLiteral("hello:{}"), "vextora", nullptr},
    };
    // Each case gets a fresh recorder and codec, so nothing recorded by one case can leak into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_shared<Recorder>();
        WatchCodec codec;
        codec.setDelegate(recorder);
        codec.translatJsonString(c.body, from(c.resource));
        EXPECT_EQ(recorder->events, c.event ? QStringList{QString::fromLatin1(c.event)} : QStringList());
        // decode must agree with the delegate path: it returns a value exactly when
        // translatJsonString reported an event.
        EXPECT_EQ(codec.decode(c.body, from(c.resource)).has_value(), c.event != nullptr);
    }
}

TEST(WatchMessageParser, SmellWithoutReadingOnlyInTheTextForm)
{
    auto recorder = std::make_shared<Recorder>();
    WatchCodec codec;
    codec.setDelegate(recorder);

    // The same codec and recorder serve both forms. The second call replaces realtime, so the
    // asserts after it see only the JSON form's record.
    codec.translatJsonString("vextora-command:cleanerState:" + kState, from("vextora"));
    ASSERT_TRUE(recorder->realtime);
    EXPECT_EQ(recorder->realtime->ProductID(), kDevice);
    EXPECT_EQ(recorder->realtime->PowerState(), 1);
    EXPECT_EQ(recorder->realtime->LocalSmell(), -1);
    EXPECT_EQ(recorder->realtime->SmellConcentration(), -1);

    codec.translatJsonString(jsonForm("cleanerState", kState), from("vextora"));
    ASSERT_TRUE(recorder->realtime);
    EXPECT_EQ(recorder->realtime->LocalSmell(), 65535);
    EXPECT_EQ(recorder->realtime->SmellConcentration(), 65535);
}

TEST(WatchMessageParser, OnlyTheFirstJsonOpeningSplitsCommandAndData)
{
    auto recorder = std::make_shared<Recorder>();
    WatchCodec codec;
    codec.setDelegate(recorder);
    // The productID value itself contains ":{". The message still parses with that id intact
    // because only the first "{" separates the command from its data.
    codec.translatV1JsonString(QStringLiteral("vextora-command:cleanerState:{\"productID\":\"ab:{cd\",\"localAQI\":41}"),
                               from("vextora"));
    ASSERT_EQ(recorder->events, QStringList{"realtime:1"});
    EXPECT_EQ(recorder->realtime->ProductID(), QStringLiteral("ab:{cd"));
    EXPECT_EQ(recorder->realtime->LocalAQI(), 41);
}

TEST(WatchMessageParser, DecodingStepsFilterLikeTheEntry)
{
    auto recorder = std::make_shared<Recorder>();
    WatchCodec codec;
    codec.setDelegate(recorder);
    const QJsonObject state{{"productID", kDevice}, {"runMode", 2}};
    // The step methods apply the same resource filter as the entry point. From "vextora_fas",
    // neither of these two calls reaches the delegate.
    codec.translatJsonCommandReceiveResultWithParam(QStringLiteral("cleanerState"), 1, state, from("vextora_fas"));
    codec.translatJsonCommandWithDetailDic(QStringLiteral("cleanerState"), state, from("vextora_fas"));
    EXPECT_TRUE(recorder->events.isEmpty());
    codec.translatJsonCommandReceiveResultWithParam(QStringLiteral("cleanerState"), 1, state, from("vextora"));
    codec.translatJsonCommandWithDetailDic(QStringLiteral("cleanerState"), state, from("vextora"));
    // Empty details for debugInfoRes still call the delegate, but with result 0.
    codec.translatJsonResultOfCommandV1(QStringLiteral("debugInfoRes"), QStringLiteral("{}"), from("vextora"));
    // Expected order: the two accepted "vextora" calls, each giving realtime:1, then the debug
    // call.
    EXPECT_EQ(recorder->events, (QStringList{"realtime:1", "realtime:1", "debug:0"}));
    EXPECT_EQ(recorder->realtime->RunMode(), 2);

    // The v2 entry is called directly. The factory record's ProductID is then copied into id,
    // which is compared with the expected 12 bytes below.
    codec.translatV2JsonString(jsonForm("factoryConfigRes", "{\"productID\":\"0a1b2c3d4e5f60718293a4b5\"}"), from("vextora"));
    const uint8_t expected[12] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82, 0x93, 0xa4, 0xb5};
    EXPECT_EQ(std::memcmp(recorder->id, expected, sizeof(expected)), 0);
}

TEST(WatchMessageParser, BuildsThePhonesCommands)
{
    _usercontrolinfo block{};
    std::memcpy(block.ProductID, "\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71\x82\x93\xa4\xb5", 12);
    block.PowerState = 1;
    block.RunMode = 3;
    block.LocalAirQuantity = 57;
    // The watch's codec must build exactly the string the phone's translator builds for the same
    // control block.
    EXPECT_EQ(WatchCodec::serialCMDSendCleanerUserCtrl(&block), ::ServerJsonTranslator::serialCMDSendCleanerUserCtrl(&block));
    // LocalAirQuantity is sent under the name windSpeed, so 57 must appear as "windSpeed":57.
    EXPECT_TRUE(WatchCodec::serialCMDSendCleanerUserCtrl(&block).contains(QStringLiteral("\"windSpeed\":57")));
    // A realtime query is the bare text-form command, with no data part after it.
    EXPECT_EQ(WatchCodec::serialCMDQueryRealtimeInfo(), QStringLiteral("vextora-command:realtimeInfoReq"));
}
