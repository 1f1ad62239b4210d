// The city database: loading the whole database into the cache (done once per process, so
// measured once), reading the city list files, and name searches over the cache.

#include "weather/VXCityList.h"
#include "weather/VXCityListNew.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_LoadCityDatabaseIntoTheCache(benchmark::State& state)
{
    for (auto _ : state) {
        auto groups = VXCityList::getAllCityWoeIDList();
        if (!groups) {
            state.SkipWithError("the city database is missing from the bundle");
            return;
        }
        benchmark::DoNotOptimize(groups);
    }
}
// The first load fills the process-wide cache (and reads the city list files for the
// notice-service ids); later calls only hand the cache out.
BENCHMARK(BM_LoadCityDatabaseIntoTheCache)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadCityListFiles(benchmark::State& state)
{
    for (auto _ : state) {
        VXCityListNew list;
        benchmark::DoNotOptimize(list.getAllCityIDList());
    }
}
BENCHMARK(BM_ReadCityListFiles)->Unit(benchmark::kMillisecond);

void BM_SearchByName(benchmark::State& state, const char* name, const char* province)
{
    if (!VXCityList::getAllCityWoeIDList()) {
        state.SkipWithError("the city database is missing from the bundle");
        return;
    }
    const QString n = QString::fromUtf8(name);
    const QString p = province ? QString::fromUtf8(province) : QString();
    for (auto _ : state)
        benchmark::DoNotOptimize(VXCityList::getCitywoeidsByName(n, p));
}
BENCHMARK_CAPTURE(BM_SearchByName, one_character, "州", nullptr);
BENCHMARK_CAPTURE(BM_SearchByName, city_in_province, "朝阳", "辽宁省");
BENCHMARK_CAPTURE(BM_SearchByName, no_match, "不存在的城市", nullptr);

} // namespace

int main(int argc, char** argv)
{
#ifdef QB_BUILD_DIR
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_BUNDLE"))
        qputenv("QUELLBREEZE_BUNDLE", QByteArray(QB_BUILD_DIR "/resources"));
#endif
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
