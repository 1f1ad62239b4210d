// Hot path of the Bluetooth link: 20-byte notifications reassembled into controller frames
// (duplicate test, start-word test, classification with the frame CRC at every chunk).

#include "ble/ControllerFrame.h"
#include "ble/bleRemoteVirtualDevice.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

namespace {

QList<QByteArray> notificationsOfFrame(uint32_t payloadLength)
{
    QByteArray payload(qsizetype(payloadLength), '\0');
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7 + 1);
    ControllerFrame f;
    f.startWord = kStartWordFromPurifier;
    f.command = 0x0503;
    f.fragmentIndex = 1;
    f.fragmentCount = 1;
    f.payloadLength = payloadLength;
    f.payload = reinterpret_cast<uint8_t*>(payload.data());
    uint32_t n = 0;
    uint8_t* bytes = PackControllerFrame(&f, &n);
    QByteArray frame(reinterpret_cast<const char*>(bytes), qsizetype(n));
    BleSafeFree(bytes);
    if (frame.size() % 20)
        frame.append(QByteArray(20 - frame.size() % 20, '\0'));
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < frame.size(); at += 20)
        chunks << frame.mid(at, 20);
    return chunks;
}

void BM_ReassembleFrame(benchmark::State& state)
{
    // A link without a device class: the frame is reassembled and parsed, then ignored.
    auto link = bleRemoteVirtualDevice::create();
    const QList<QByteArray> chunks = notificationsOfFrame(uint32_t(state.range(0)));
    for (auto _ : state) {
        for (const auto& c : chunks)
            link->receiveData(c);
        benchmark::DoNotOptimize(link->receiveBufferPos());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * chunks.size() * 20);
}
// A Wi-Fi list fragment of three networks, and the largest frame the phone builds.
BENCHMARK(BM_ReassembleFrame)->Arg(108)->Arg(1003);

} // namespace

BENCHMARK_MAIN();
