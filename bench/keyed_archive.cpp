// Keyed archive save and load of a list of about a hundred small records, the size of the
// followed-device and followed-city lists.
#include "platform/foundation/KeyedArchive.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

class BenchRecord : public Codable {
public:
    QString devID, devSN, name, password;
    int32_t listType = 0;
    int64_t typeNum = 0;
    bool selected = false;

    QString className() const override { return QStringLiteral("QBBenchRecord"); }
    void encodeWithCoder(KeyedArchiver& c) const override
    {
        c.encodeString(devID, QStringLiteral("devID"));
        c.encodeString(devSN, QStringLiteral("devSN"));
        c.encodeString(name, QStringLiteral("devName"));
        c.encodeString(password, QStringLiteral("blePassword"));
        c.encodeInt32(listType, QStringLiteral("aqiListType"));
        c.encodeInt64(typeNum, QStringLiteral("devTypeNum"));
        c.encodeBool(selected, QStringLiteral("isDefaultSelected"));
    }
    bool initWithCoder(KeyedUnarchiver& c) override
    {
        devID = c.decodeString(QStringLiteral("devID"));
        devSN = c.decodeString(QStringLiteral("devSN"));
        name = c.decodeString(QStringLiteral("devName"));
        password = c.decodeString(QStringLiteral("blePassword"));
        listType = c.decodeInt32(QStringLiteral("aqiListType"));
        typeNum = c.decodeInt64(QStringLiteral("devTypeNum"));
        selected = c.decodeBool(QStringLiteral("isDefaultSelected"));
        return true;
    }
};

const bool g_registered = KeyedUnarchiver::registerClass<BenchRecord>(QStringLiteral("QBBenchRecord"));

QList<std::shared_ptr<BenchRecord>> makeRecords(int n)
{
    QList<std::shared_ptr<BenchRecord>> list;
    for (int i = 0; i < n; ++i) {
        auto r = std::make_shared<BenchRecord>();
        r->devID = QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'));
        r->devSN = QStringLiteral("1201%1").arg(i, 8, 10, QLatin1Char('0'));
        r->name = QStringLiteral("Purifier %1").arg(i);
        r->password = QStringLiteral("123456");
        r->listType = i % 3;
        r->typeNum = 1201;
        r->selected = i == 0;
        list.append(r);
    }
    return list;
}

// The stored form: an array of nested archives, one per record.
QVariantList archiveEach(const QList<std::shared_ptr<BenchRecord>>& records)
{
    QVariantList out;
    for (const auto& r : records)
        out.append(KeyedArchiver::archivedDataWithRootObject(r));
    return out;
}

void BM_SaveListOfArchives(benchmark::State& state)
{
    const auto records = makeRecords(int(state.range(0)));
    for (auto _ : state) {
        QByteArray data = KeyedArchiver::archivedDataWithRootValue(archiveEach(records));
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_SaveListOfArchives)->Arg(100);

void BM_LoadListOfArchives(benchmark::State& state)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootValue(archiveEach(makeRecords(int(state.range(0)))));
    const QStringList allowed{QStringLiteral("QBBenchRecord")};
    for (auto _ : state) {
        const QVariantList items = KeyedUnarchiver::unarchiveValue(data).toList();
        for (const QVariant& item : items)
            benchmark::DoNotOptimize(KeyedUnarchiver::unarchive<BenchRecord>(item.toByteArray(), allowed));
    }
}
BENCHMARK(BM_LoadListOfArchives)->Arg(100);

void BM_SaveRootArray(benchmark::State& state)
{
    const auto records = makeRecords(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedArchiver::archivedDataWithRootObjects(records));
}
BENCHMARK(BM_SaveRootArray)->Arg(100);

void BM_LoadRootArray(benchmark::State& state)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObjects(makeRecords(int(state.range(0))));
    const QStringList allowed{QStringLiteral("QBBenchRecord")};
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedUnarchiver::unarchiveList<BenchRecord>(data, allowed));
}
BENCHMARK(BM_LoadRootArray)->Arg(100);

} // namespace

BENCHMARK_MAIN();
