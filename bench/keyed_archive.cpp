// Keyed archive save and load of a list of about a hundred small records, the size of the
// followed-device and followed-city lists; and decoding archives of 1k to 100k objects and
// archives whose objects are referenced from many places, where the time must grow with the
// number of objects in the archive and no faster.
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// A record whose seven fields are each written under a fixed key and read back under the same key.
// Several keys differ from the field names (name is stored as "devName", listType as
// "aqiListType"), so the encoder and decoder must be changed together.
class BenchRecord : public Codable {
public:
    QString devID, devSN, name, password;
    int32_t listType = 0;
    int64_t typeNum = 0;
    bool selected = false;

    // Must equal the name this class is registered under below and the name in the allowed lists
    // of the load benchmarks, so that all three refer to the same class.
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
    // Reads back every key written by encodeWithCoder and always returns true, so this class
    // itself never turns a decode down.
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

// Runs during static initialisation, before BENCHMARK_MAIN starts any benchmark. The bool only
// gives the call a place to run at namespace scope.
const bool g_registered = KeyedUnarchiver::registerClass<BenchRecord>(QStringLiteral("QBBenchRecord"));

// Builds n records with distinct ids, serials and names. For i = 10: devID is hex "a" zero-padded
// to 24 digits, devSN is "1201" followed by "00000010", name is "Purifier 10", listType is 10 % 3
// = 1, and selected is false because only record 0 is selected.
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
    // Each record becomes a complete archive of its own, so the outer archive holds n opaque byte
    // arrays rather than one shared object graph.
    for (const auto& r : records)
        out.append(KeyedArchiver::archivedDataWithRootObject(r));
    return out;
}

// Builds the records once, outside the timed loop. Each iteration then times both steps of the
// stored form: archiving every record, then archiving the list of results.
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
    // The data is built once, so each iteration times only decoding: one outer decode, then one
    // nested decode per record, which is 101 unarchive calls for Arg(100).
    const QByteArray data = KeyedArchiver::archivedDataWithRootValue(archiveEach(makeRecords(int(state.range(0)))));
    const QStringList allowed{QStringLiteral("QBBenchRecord")};
    for (auto _ : state) {
        const QVariantList items = KeyedUnarchiver::unarchiveValue(data).toList();
        for (const QVariant& item : items)
            benchmark::DoNotOptimize(KeyedUnarchiver::unarchive<BenchRecord>(item.toByteArray(), allowed));
    }
}
BENCHMARK(BM_LoadListOfArchives)->Arg(100);

// The other stored form, kept for comparison: a single archive whose root is the array of records,
// rather than one archive per record.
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
    // The whole array is decoded in one call, restricted to the record class.
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedUnarchiver::unarchiveList<BenchRecord>(data, allowed));
}
BENCHMARK(BM_LoadRootArray)->Arg(100);

// ---- large and shared archives -------------------------------------------------------------

// A record of two archive objects: itself and its own string (the number is stored inline).
class BenchEntry : public Codable {
public:
    // Key and value of the entry. The value is an integer, so the archive holds it inline rather
    // than as an object of its own.
    QString key;
    int64_t value = 0;

    QString className() const override { return QStringLiteral("QBBenchEntry"); }
    void encodeWithCoder(KeyedArchiver& c) const override
    {
        c.encodeString(key, QStringLiteral("key"));
        c.encodeInt64(value, QStringLiteral("value"));
    }
    bool initWithCoder(KeyedUnarchiver& c) override
    {
        key = c.decodeString(QStringLiteral("key"));
        value = c.decodeInt64(QStringLiteral("value"));
        return true;
    }
};

const bool g_entryRegistered = KeyedUnarchiver::registerClass<BenchEntry>(QStringLiteral("QBBenchEntry"));

// Parses the binary plist and returns the size of its "$objects" array, or 0 when the data does
// not parse.
uint32_t objectCount(const QByteArray& archive)
{
    PropertyList::Node root = PropertyList::parseBinary(archive);
    return root ? plist_array_get_size(plist_dict_get_item(root.get(), "$objects")) : 0;
}

// Called after the timed loop. It sets the complexity N to the archive's real object count rather
// than to the benchmark argument, so the O(N) fit compares time with objects actually decoded, and
// it also records the archive size in bytes.
void reportObjects(benchmark::State& state, const QByteArray& archive)
{
    const uint32_t n = objectCount(archive);
    state.SetComplexityN(static_cast<int64_t>(n));
    state.counters["objects"] = double(n);
    state.counters["bytes"] = double(archive.size());
}

// A root array of `objects` distinct strings, one archive object each.
void BM_DecodeValueArray(benchmark::State& state)
{
    QVariantList values;
    // Every string differs from the others, so none is shared and each one becomes its own archive
    // object.
    for (int64_t i = 0; i < state.range(0); ++i)
        values.append(QStringLiteral("value %1").arg(i));
    const QByteArray data = KeyedArchiver::archivedDataWithRootValue(values);
    for (auto _ : state) {
        bool ok = false;
        benchmark::DoNotOptimize(KeyedUnarchiver::unarchiveValue(data, &ok));
        // A refused archive marks the run as failed, so a fast refusal is never reported as a fast
        // decode.
        if (!ok)
            state.SkipWithError("archive refused");
    }
    reportObjects(state, data);
}
// Three sizes a factor of ten apart. Fitting them to oN checks that decode time grows in
// proportion to the object count.
BENCHMARK(BM_DecodeValueArray)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A root array of records, two archive objects per record.
void BM_DecodeRecordArray(benchmark::State& state)
{
    QList<std::shared_ptr<BenchEntry>> entries;
    // Half as many entries as the argument, because each entry makes two archive objects.
    // Arg(1000) gives 500 entries and about 1000 objects, plus the archive's own few, such as the
    // null marker, the classes and the root array.
    for (int64_t i = 0; i < state.range(0) / 2; ++i) {
        auto e = std::make_shared<BenchEntry>();
        e->key = QStringLiteral("entry %1").arg(i);
        e->value = i;
        entries.append(e);
    }
    const QByteArray data = KeyedArchiver::archivedDataWithRootObjects(entries);
    const QStringList allowed{QStringLiteral("QBBenchEntry")};
    for (auto _ : state) {
        bool ok = false;
        benchmark::DoNotOptimize(KeyedUnarchiver::unarchiveList<BenchEntry>(data, allowed, &ok));
        if (!ok)
            state.SkipWithError("archive refused");
    }
    reportObjects(state, data);
}
BENCHMARK(BM_DecodeRecordArray)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// `levels` arrays, each holding the next one twice: a few hundred bytes that a reader
// following every reference anew would have to expand into 2^levels arrays.
QByteArray deeplySharedArchive(int levels)
{
    // The archive is built directly with plist calls. $objects holds "$null" at 0, the NSArray
    // class description at 1, and arrays at 2 through levels + 2. For levels = 2 that is [$null,
    // class, A0 → 3,3, A1 → 4,4, A2 empty], five objects in all.
    PropertyList::Node root(plist_new_dict());
    plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
    plist_t top = plist_new_dict();
    // Root uid 2 is the first array, because indexes 0 and 1 are taken by the null marker and the
    // class.
    plist_dict_set_item(top, "root", plist_new_uid(2));
    plist_dict_set_item(root.get(), "$top", top);
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t cls = plist_new_dict();
    plist_dict_set_item(cls, "$classname", plist_new_string("NSArray"));
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string("NSArray"));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_dict_set_item(cls, "$classes", classes);
    plist_array_append_item(objects, cls);
    // Runs levels + 1 times. The last array, where i == levels, is left empty and ends the chain.
    for (int i = 0; i <= levels; ++i) {
        plist_t array = plist_new_dict();
        // Every array names the one class description, at uid 1.
        plist_dict_set_item(array, "$class", plist_new_uid(1));
        plist_t refs = plist_new_array();
        if (i < levels) {
            // Both references point at the next array, so each level doubles the number of paths
            // to the last one without adding any objects.
            plist_array_append_item(refs, plist_new_uid(uint64_t(i) + 3));
            plist_array_append_item(refs, plist_new_uid(uint64_t(i) + 3));
        }
        plist_dict_set_item(array, "NS.objects", refs);
        plist_array_append_item(objects, array);
    }
    plist_dict_set_item(root.get(), "$objects", objects);
    return PropertyList::toBinary(root.get());
}

// Has no Complexity fit. The object count is levels + 3 (43 for Arg(40)), while expanding every
// reference separately would mean 2^40 arrays. The measured time therefore shows whether shared
// objects are decoded once each.
void BM_DecodeDeeplyShared(benchmark::State& state)
{
    const QByteArray data = deeplySharedArchive(int(state.range(0)));
    for (auto _ : state) {
        bool ok = false;
        // Decoded without an allowed-class list, as a plain value.
        benchmark::DoNotOptimize(KeyedUnarchiver::unarchiveValue(data, &ok));
        if (!ok)
            state.SkipWithError("archive refused");
    }
    reportObjects(state, data);
}
BENCHMARK(BM_DecodeDeeplyShared)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
