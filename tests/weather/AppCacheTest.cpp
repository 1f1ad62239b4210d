// The city weather cache: its stored form, its survival across launches, and the cache sizes
// and removal.

#include "weather/AppCache.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::UserDefaults;
using platform::VirtualClock;

namespace {

CityWoeIDPtr cityRecord(int64_t id)
{
    auto c = std::make_shared<CityWoeID>();
    c->setIntegerID(id);
    // The woeid is derived from the id, e.g. id 5 gives "20000005".
    c->setWoeid(QString::number(20000000 + id));
    return c;
}

// A live city (its timers stand still on the virtual clock) with some weather.
CityInfoPtr liveCity(int64_t id, float temperature, float aqi)
{
    auto city = CityInfo::initByID(cityRecord(id));
    city->Weather()->setTemperatureNow(temperature);
    city->Weather()->setAQI(aqi);
    city->Weather()->setHaveWeatherData(true);
    // One forecast day, so the child reports days=1 and the code set here.
    auto day = std::make_shared<WeatherForecastParam>();
    day->setConditionCode(32);
    day->setTemperatureHigh(temperature + 5);
    city->Weather()->setForecastArray({day});
    auto station = std::make_shared<AQIParameters>();
    station->setStation_code(QStringLiteral("050000A1"));
    station->setOrder(97);
    city->Weather()->setAQIDetail(station);
    return city;
}

void writeFile(const QString& path, qint64 size)
{
    // Parent folders are made first, so nested paths such as images/deep work.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // resize gives the file exactly size bytes, so directory sizes can be summed exactly. The
    // ASSERTs end this void helper early if it fails.
    ASSERT_TRUE(f.resize(size));
}

} // namespace

// Run by the test below in a child process: the next launch of the application.
TEST(AppCacheNextLaunch, DISABLED_PrintCachedWeather)
{
    // Runs in a fresh process whose shared cache loads only what the parent stored. The DISABLED_
    // prefix keeps gtest from running it in normal runs.
    auto cache = AppCache::sharedAppCache();
    for (int64_t id : {130100, 110000, 5}) {
        const WeatherParametersPtr w = cache->getCacheForCity(cityRecord(id));
        if (!w) {
            printf("CITY %lld none\n", static_cast<long long>(id));
            continue;
        }
        // The parent matches this exact line. loaded is 1 only when both the weather and the
        // monitor AQI flags are set.
        printf("CITY %lld temp=%.1f aqi=%.1f days=%lld code=%d station=%s order=%d loaded=%d\n", static_cast<long long>(id),
               w->temperatureNow(), w->AQI(), static_cast<long long>(w->forecastArray().size()),
               w->forecastArray().isEmpty() ? -1 : w->forecastArray().first()->conditionCode(),
               w->AQIDetail() ? w->AQIDetail()->station_code().toUtf8().constData() : "-",
               w->AQIDetail() ? w->AQIDetail()->order() : -1, w->haveWeatherData() && w->haveMonitorAQIData());
    }
    // Flushed so the parent reads the whole output before the child exits.
    fflush(stdout);
}

TEST(AppCache, SurvivesARestart)
{
    VirtualClock clock;
    CityInfoDictionary cities{
        {130100, liveCity(130100, 21.5f, 57)},
        {110000, liveCity(110000, -3.0f, -10)}, // the no-AQI sentinel is kept too
        {5, nullptr},                             // no live object, no record: left out
    };
    AppCache::sharedAppCache()->SaveCityWeatherDataCache(cities);

    // Runs the disabled test above by name in a child process, as the next launch would.
    const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("AppCacheNextLaunch.DISABLED_PrintCachedWeather"));
    ASSERT_TRUE(child.finished);
    const QString out = child.output;
    EXPECT_TRUE(out.contains(QStringLiteral("CITY 130100 temp=21.5 aqi=57.0 days=1 code=32 station=050000A1 order=97 loaded=1\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("CITY 110000 temp=-3.0 aqi=-10.0 days=1 code=32 station=050000A1 order=97 loaded=1\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("CITY 5 none\n"))) << out.toStdString();
}

TEST(AppCache, StoredFormIsKeyedByTheDecimalCityId)
{
    VirtualClock clock;
    AppCache cache;
    cache.SaveCityWeatherDataCache({{130100, liveCity(130100, 20, 50)}, {-1, liveCity(-1, 10, 5)}});
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(QStringLiteral("CityWeatherCache"));
    // Keys are stored as decimal text, and the map sorts them as strings, so "-1" comes before
    // "130100".
    EXPECT_EQ(stored.keys(), (QStringList{QStringLiteral("-1"), QStringLiteral("130100")}));
    // Unarchiving is limited to the classes WeatherParameters lists.
    const auto w = KeyedUnarchiver::unarchive<WeatherParameters>(stored.value(QStringLiteral("130100")).toByteArray(),
                                                                 WeatherParameters::archiveClasses());
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->temperatureNow(), 20);

    // A later save replaces the whole stored cache.
    cache.SaveCityWeatherDataCache({{-1, liveCity(-1, 11, 5)}});
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(QStringLiteral("CityWeatherCache")).keys(), QStringList{QStringLiteral("-1")});
}

TEST(AppCache, TheLoadedRecordsStayForTheRun)
{
    VirtualClock clock;
    // Clears what earlier tests stored, so the first instance starts empty.
    AppCache().removeUserDefaultFile();
    AppCache first;
    EXPECT_TRUE(first.cityWeatherCacheDic().isEmpty());
    first.SaveCityWeatherDataCache({{130100, liveCity(130100, 20, 50)}});
    // The in-memory dictionary is filled only when an instance is constructed, so saving does not
    // make the city readable from this one.
    EXPECT_FALSE(first.getCacheForCity(cityRecord(130100))) << "saving writes the stored form only";

    // What the next launch sees, found by any record with the same id.
    AppCache next;
    const WeatherParametersPtr cached = next.getCacheForCity(cityRecord(130100));
    ASSERT_TRUE(cached);
    EXPECT_FLOAT_EQ(cached->temperatureNow(), 20);
    EXPECT_FALSE(next.getCacheForCity(cityRecord(110000)));
    EXPECT_FALSE(next.getCacheForCity(nullptr));

    // One city saved on its own: into the dictionary, and the dictionary stored whole.
    next.saveWeatherCacheForCity(liveCity(110000, -3, 80));
    ASSERT_TRUE(next.getCacheForCity(cityRecord(110000)));
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(QStringLiteral("CityWeatherCache")).size(), 2);
    // A null city is ignored, and the stored count stays 2.
    next.saveWeatherCacheForCity(nullptr);
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(QStringLiteral("CityWeatherCache")).size(), 2);
}

TEST(AppCache, DamagedOrForeignEntriesAreLeftOut)
{
    VirtualClock clock;
    auto good = liveCity(130100, 20, 50)->Weather();
    UserDefaults::standard().setObject(
        QVariantMap{
            {QStringLiteral("130100"), KeyedArchiver::archivedDataWithRootObject(good)},
            {QStringLiteral("77"), QByteArray("not an archive")},
            {QStringLiteral("78"), KeyedArchiver::archivedDataWithRootObject(cityRecord(78))},
            {QStringLiteral("79"), QStringLiteral("a text")},
            {QStringLiteral("x"), KeyedArchiver::archivedDataWithRootObject(good)},
        },
        QStringLiteral("CityWeatherCache"));
    AppCache cache;
    // Only 130100 survives. 77 is not an archive, 78 holds another class, 79 is text, and x is not
    // a number.
    EXPECT_EQ(cache.cityWeatherCacheDic().keys(), QList<int64_t>{130100});
}

TEST(AppCache, SizesAndRemoval)
{
    // Up to 1024 bytes shows in B and larger sizes in KB, e.g. 1536/1024 gives 1.5 KB. From
    // 1048576 it shows M, so 1048575 still rounds to 1024.0 KB.
    const struct {
        int64_t bytes;
        const char* text;
    } sizes[] = {
        {0, "0 B"}, {1024, "1024 B"}, {1025, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"},
        {1048576, "1.0 M"}, {1048577, "1.0 M"}, {5 * 1048576 + 524288, "5.5 M"},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(AppCache::sizeText(s.bytes), QLatin1String(s.text)) << s.bytes;

    VirtualClock clock;
    AppCache cache;
    // Cleared first so files left by other tests do not count.
    cache.removeTotalCache();
    EXPECT_EQ(cache.getTotalCacheSize(), QStringLiteral("0 B"));

    const QString caches = platform::Paths::caches();
    writeFile(caches + QStringLiteral("/images/a.png"), 1000);
    writeFile(caches + QStringLiteral("/images/deep/b.png"), 2000);
    writeFile(caches + QStringLiteral("/c.bin"), 48);
    // The size is summed over nested folders too: 1000 + 2000 + 48 = 3048.
    EXPECT_EQ(AppCache::fileSizeForDir(caches), 3048);
    EXPECT_EQ(cache.cacheDocumentFileSize(), 3048);

    cache.SaveCityWeatherDataCache({{130100, liveCity(130100, 20, 50)}});
    // The stored size is the byte length of the one archived city.
    const int64_t stored = cache.userDefaultFileSize();
    EXPECT_EQ(stored, UserDefaults::standard().dictionaryForKey(QStringLiteral("CityWeatherCache")).value(QStringLiteral("130100")).toByteArray().size());
    EXPECT_EQ(cache.getTotalCacheSize(), AppCache::sizeText(3048 + stored));

    cache.removeTotalCache();
    // Everything inside the caches folder is removed, hidden entries included.
    EXPECT_TRUE(QDir(caches).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(caches).exists()) << "the folder itself stays";
    EXPECT_FALSE(UserDefaults::standard().objectForKey(QStringLiteral("CityWeatherCache")).isValid());
    EXPECT_EQ(cache.getTotalCacheSize(), QStringLiteral("0 B"));
}
