// Hot paths of the device codecs: a live-state message encoded and decoded in the command
// form and the JSON form, the control command builder, and the CRC and frame check of a
// 1 KiB Bluetooth frame.

#include "ble/ControllerFrame.h"
#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/ServerJsonTranslator.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <vector>

namespace {

// Sender address handed to the translator with each decoded message.
const platform::XmppJID kSender = platform::XmppJID::jidWithString(QStringLiteral("0123456789abcdef01234567@localhost/vextora"));

QJsonObject liveState()
{
    // Keys and values of a purifier's live state; the decode benchmarks read localAQI back through
    // the delegate.
    return QJsonObject{
        {"productID", "0123456789abcdef01234567"}, {"powerState", 1}, {"lockState", 0}, {"runMode", 3},
        {"localAirQuantity", 60}, {"localAQI", 35}, {"dustIndex", 12}, {"smellIndex", 8}, {"localTemp", 245},
        {"localHumidity", 503}, {"filter1State", 1}, {"filter2State", 1}, {"filter3State", 0},
        {"filter1Display", 0}, {"filter2Display", 0}, {"filter3Display", 1}, {"hardwareFault", 0},
        {"totalPurifiedAir", 123456}, {"totalOutputAir", 654321}, {"filter1LeftDays", 120},
        {"filter2LeftDays", 200}, {"filter3LeftDays", 30}, {"filter1LifePct", 66}, {"filter2LifePct", 80},
        {"filter3LifePct", 12},
    };
}

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The JSON form as a device sends it: "details" holds the object as text.
QString jsonFormBody(const QJsonObject& details)
{
    // The details object is serialized to text and embedded as a string value, so decoding parses
    // JSON twice, once for the envelope and once for the details.
    return compact(QJsonObject{{"ver", 2}, {"command", "cleanerState"}, {"details", compact(details)}});
}

class CountingDelegate : public ServerJsonTranslatorDelegate {
public:
    void getProductionInformation(const std::shared_ptr<DeviceRecord>&, int32_t, const platform::XmppJID&) override {}
    void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t, const platform::XmppJID&) override
    {
        // Only a PurifyRealtimeInfo record adds to aqi; the total is read after the loop so the
        // decoding is not dropped.
        if (auto r = std::dynamic_pointer_cast<PurifyRealtimeInfo>(info))
            aqi += r->LocalAQI();
    }
    void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>&, int32_t,
                                                const platform::XmppJID&) override {}
    void getDebugInformation(const _purifydebuginfo*, int32_t, const platform::XmppJID&) override {}
    void getfactoryConfigInformation(const _productManufcconfig*, int32_t, const platform::XmppJID&) override {}
    int64_t aqi = 0;
};

void BM_LiveStateEncodeCommandForm(benchmark::State& state)
{
    const QJsonObject details = liveState();
    for (auto _ : state) {
        // Serializing details inside the loop gives this encode the same work as the JSON form,
        // which also compacts the object each round.
        QString body = ServerJsonTranslator::combinServerCmdStringUseCmdtype(QStringLiteral("cleanerState"), compact(details));
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_LiveStateEncodeCommandForm);

void BM_LiveStateEncodeJsonForm(benchmark::State& state)
{
    const QJsonObject details = liveState();
    for (auto _ : state) {
        QString body = jsonFormBody(details);
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_LiveStateEncodeJsonForm);

void BM_LiveStateDecodeCommandForm(benchmark::State& state)
{
    // The body is built once before the loop, so only decoding is timed.
    const QString body = ServerJsonTranslator::combinServerCmdStringUseCmdtype(QStringLiteral("cleanerState"), compact(liveState()));
    auto delegate = std::make_shared<CountingDelegate>();
    ServerJsonTranslator translator;
    translator.setDelegate(delegate);
    for (auto _ : state)
        translator.translatJsonString(body, kSender);
    benchmark::DoNotOptimize(delegate->aqi);
}
BENCHMARK(BM_LiveStateDecodeCommandForm);

void BM_LiveStateDecodeJsonForm(benchmark::State& state)
{
    const QString body = jsonFormBody(liveState());
    auto delegate = std::make_shared<CountingDelegate>();
    ServerJsonTranslator translator;
    translator.setDelegate(delegate);
    for (auto _ : state)
        translator.translatJsonString(body, kSender);
    benchmark::DoNotOptimize(delegate->aqi);
}
BENCHMARK(BM_LiveStateDecodeJsonForm);

void BM_PurifierControlBuild(benchmark::State& state)
{
    _usercontrolinfo info;
    // Twelve product-id bytes: 0, 17, 34 up to 187.
    for (int i = 0; i < 12; ++i)
        info.ProductID[i] = uint8_t(i * 17);
    info.PowerState = 1;
    info.RunMode = 3;
    info.LocalAirQuantity = 60;
    for (auto _ : state) {
        QString body = ServerJsonTranslator::serialCMDSendCleanerUserCtrl(&info);
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_PurifierControlBuild);

// A 1 KiB receive buffer: a 1004-byte payload behind the header.
std::vector<uint8_t> oneKiBFrame()
{
    std::vector<uint8_t> payload(1004);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 31 + 7);
    // A 20-byte header followed by the payload: 20 + 1004 = 1024 bytes.
    std::vector<uint8_t> frame(1024);
    frame[0] = 0x00;
    frame[1] = 0xA0;
    frame[6] = 0x05;
    frame[7] = 0x03;
    frame[13] = 1;
    frame[15] = 1;
    // The payload length is stored high byte first: 1004 is 0x03EC, so byte 18 is 0x03 and byte 19
    // is 0xEC.
    frame[18] = uint8_t(1004 >> 8);
    frame[19] = uint8_t(1004 & 0xFF);
    std::memcpy(frame.data() + 20, payload.data(), payload.size());
    // The CRC covers bytes 4 to 1023, everything after the CRC field, so it is computed only after
    // the rest of the frame is written; it is stored high byte first in bytes 2 and 3.
    const uint16_t crc = ControllerFrameCRC16(frame.data() + 4, 1020);
    frame[2] = uint8_t(crc >> 8);
    frame[3] = uint8_t(crc & 0xFF);
    return frame;
}

void BM_FrameCRC1KiB(benchmark::State& state)
{
    const auto frame = oneKiBFrame();
    // The whole 1024 bytes are run through the CRC here, start word and CRC field included; 1024
    // fits in uint16_t.
    for (auto _ : state)
        benchmark::DoNotOptimize(ControllerFrameCRC16(frame.data(), uint16_t(frame.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_FrameCRC1KiB);

void BM_FrameCheck1KiB(benchmark::State& state)
{
    const auto frame = oneKiBFrame();
    // A nonzero result means the frame fails the check; it is tested once before timing so a
    // broken frame skips the benchmark instead of timing a failure path.
    if (CheckControllerFrame(frame.data(), uint32_t(frame.size())) != 0) {
        state.SkipWithError("the benchmark frame does not check");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckControllerFrame(frame.data(), uint32_t(frame.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_FrameCheck1KiB);

void BM_FrameUnpack1KiB(benchmark::State& state)
{
    const auto frame = oneKiBFrame();
    for (auto _ : state) {
        // Each round frees the payload and then the frame it returns, so the timed cost includes
        // both frees and memory does not grow.
        ControllerFrame* parsed = UnpackControllerFrame(frame.data(), uint32_t(frame.size()));
        benchmark::DoNotOptimize(parsed);
        BleSafeFree(parsed->payload);
        BleSafeFree(parsed);
    }
}
BENCHMARK(BM_FrameUnpack1KiB);

} // namespace

BENCHMARK_MAIN();
