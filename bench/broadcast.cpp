// Broadcast fan-out: one listener operation sent to 1, 10 and 100 main-queue listeners, timed
// up to and including the delivery of every callback.

#include "core/QNListener.h"
#include "core/QNMultiDelegateObject.h"

#include "platform/foundation/DispatchQueue.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Reading {
    int aqi = 0;
};

// Listener interface the manager broadcasts through; QNListener is a virtual base, so a class that
// reaches it along several paths holds one shared copy.
class ReadingListener : public virtual QNListener {
public:
    virtual void readingChanged(int deviceIndex, std::shared_ptr<Reading> reading) = 0;
};

class CountingListener : public ReadingListener {
public:
    void readingChanged(int deviceIndex, std::shared_ptr<Reading> reading) override
    {
        // Adding to total makes each callback use the reading it was given; received is what the
        // check after the timing loop counts.
        total += deviceIndex + reading->aqi;
        ++received;
    }
    int64_t total = 0;
    int64_t received = 0;
};

class BenchManager : public QNMultiDelegateObject {
public:
    BenchManager() : QNMultiDelegateObject(QStringLiteral("BenchManager")) {}
    void announce(int index, std::shared_ptr<Reading> reading)
    {
        // One call reaches every registered delegate; the benchmark empties the main queue right
        // after each call, so deliveries to main-queue listeners run there.
        multiDelegate()->invoke(&ReadingListener::readingChanged, index, std::move(reading));
    }
};

void BM_BroadcastToMainQueueListeners(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    BenchManager manager;
    std::vector<std::shared_ptr<CountingListener>> listeners;
    for (size_t i = 0; i < count; ++i) {
        listeners.push_back(std::make_shared<CountingListener>());
        manager.addDelegateInMainQueue(listeners.back());
    }
    // Runs an empty block synchronously on the module queue, so work already queued there finishes
    // before the first timed round.
    manager.moduleQueue()->sync([] {});

    auto reading = std::make_shared<Reading>();
    reading->aqi = 42;
    for (auto _ : state) {
        manager.announce(1, reading);
        // Running the queued callbacks inside the loop puts delivery into the measured time.
        platform::DispatchQueue::drainMain();
    }

    int64_t received = 0;
    for (const auto& listener : listeners)
        received += listener->received;
    // Every round must reach every listener: for example, 1000 iterations with 10 listeners must
    // give 10000 deliveries, or the run is reported as failed.
    if (received != static_cast<int64_t>(state.iterations() * count))
        state.SkipWithError("a delivery went missing");
    state.SetItemsProcessed(received);
}

BENCHMARK(BM_BroadcastToMainQueueListeners)->Arg(1)->Arg(10)->Arg(100);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
