// The city database.
//
// First search in a process, beside its baseline, each in a fresh process (the cache is loaded
// once per process), rounds interleaved, warm-up rounds left out:
//   first search          VXCityList::getCitywoeidsByName on the calling thread, loading the
//                         cache first (what a caller that does not wait for the background
//                         load gets);
//   first search, background
//                         VXCityList::loadInBackground, then the search when the cache is
//                         handed over; the main thread is blocked only for the call itself;
//   baseline              open the database and read every row's columns into strings.
// Then, in this process, name searches over the loaded cache (Google Benchmark).
//
//   bench/bench_city_search [--rounds=N] [--warmup=N] [Google Benchmark flags]
#include "bench/SideBySide.h"

#include "weather/VXCityList.h"

#include "platform/foundation/DispatchQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// ---- in a fresh process ----------------------------------------------------------------

double plainScan()
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    qint64 rows = 0;
    if (sqlite3_open_v2(QFile::encodeName(VXCityList::databasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT id, province, name, pinyin, woeid, zipcode, vxcid FROM t_city_woeid", -1, &statement,
                              nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
            for (int column = 1; column < 7; ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                QString value = QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
                benchmark::DoNotOptimize(value);
            }
            ++rows;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    const double us = double(timer.nsecsElapsed()) / 1e3;
    return rows > 3000 ? us : -1;
}

const QString kName = QStringLiteral("朝阳");
const QString kProvince = QStringLiteral("辽宁");

double firstSearch()
{
    QElapsedTimer timer;
    timer.start();
    const auto found = VXCityList::getCitywoeidsByName(kName, kProvince);
    const double us = double(timer.nsecsElapsed()) / 1e3;
    return found.size() == 2 ? us : -1;
}

// Prints "<until the result, us> <main thread blocked, us>".
int backgroundSearch()
{
    QElapsedTimer timer;
    timer.start();
    double blocked = 0;
    double total = -1;
    VXCityList::loadInBackground([&](std::shared_ptr<const CityWoeIDGroups> groups) {
        QElapsedTimer searching;
        searching.start();
        const auto found = groups ? VXCityList::getCitywoeidsByName(kName, kProvince) : QList<CityWoeIDPtr>();
        blocked += double(searching.nsecsElapsed()) / 1e3;
        total = found.size() == 2 ? double(timer.nsecsElapsed()) / 1e3 : -1;
        QCoreApplication::quit();
    });
    blocked += double(timer.nsecsElapsed()) / 1e3;
    QCoreApplication::exec();
    printf("%.1f %.1f\n", total, blocked);
    return 0;
}

int child(const QByteArray& mode)
{
    if (mode == "background")
        return backgroundSearch();
    printf("%.1f\n", mode == "scan" ? plainScan() : firstSearch());
    return 0;
}

// ---- the parent: fresh processes, interleaved ----------------------------------------------

QList<double> runChild(const QString& mode)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=") + mode});
    if (!process.waitForFinished(60000))
        return {};
    QList<double> values;
    for (const QByteArray& field : process.readAllStandardOutput().trimmed().split(' '))
        values.append(field.toDouble());
    return values;
}

int option(int argc, char** argv, const char* name, int fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix))
            return QByteArray(argv[i]).mid(prefix.size()).toInt();
    }
    return fallback;
}

bool sideBySide(int rounds, int warmup)
{
    qbbench::Samples scan, first, background, blocked;
    const QStringList modes{QStringLiteral("scan"), QStringLiteral("first"), QStringLiteral("background")};
    for (int round = 0; round < warmup + rounds; ++round) {
        for (int i = 0; i < modes.size(); ++i) {
            const QString& mode = modes[(round + i) % modes.size()];
            const QList<double> v = runChild(mode);
            if (v.isEmpty() || v.first() < 0) {
                fprintf(stderr, "city_search: the %s run failed (is the city database in the bundle?)\n", qPrintable(mode));
                return false;
            }
            if (round < warmup)
                continue;
            if (mode == QLatin1String("scan"))
                scan.add(v[0] / 1000);
            else if (mode == QLatin1String("first"))
                first.add(v[0] / 1000);
            else {
                background.add(v[0] / 1000);
                blocked.add(v.value(1) / 1000);
            }
        }
    }
    printf("%d rounds in fresh processes (after %d warm-up rounds); main thread blocked by the background search: median "
           "%.3f ms, at most %.3f ms\n",
           rounds, warmup, blocked.median(), blocked.max());
    qbbench::report("first city search", first, scan, "ms", 1.5);
    qbbench::report("first city search, background", background, scan, "ms", 1.5);
    return true;
}

// ---- in this process: searches over the loaded cache --------------------------------------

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
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--child="))
            return child(QByteArray(argv[i]).mid(8));
    }
    const int rounds = option(argc, argv, "rounds", 20);
    const int warmup = option(argc, argv, "warmup", 3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return sideBySide(rounds, warmup) ? 0 : 1;
}
