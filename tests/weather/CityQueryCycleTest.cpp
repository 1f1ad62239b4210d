// The query cycle the city fetchers stand on, with a fetcher that only notes its questions:
// the 60 s timer, what stopping it leaves in place, and that letting go of the fetcher ends
// everything. What one cycle asks is pinned against the API stand-in by the fetchers' own
// integration tests.

#include "weather/CityQueryCycle.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include "tests/support/CityFetcherTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

using platform::RunLoopTimer;
using platform::VirtualClock;

namespace {

// Notes each question as "<seconds since made> <question>", the seconds to one decimal.
class NotingFetcher : public CityQueryCycle, public std::enable_shared_from_this<NotingFetcher> {
public:
    explicit NotingFetcher(const CityWoeIDPtr& city) : m_madeAt(VirtualClock::instance()->monotonicSeconds())
    {
        setCityID(city);
    }

    void QueryVextoraWeatherDataFormNet() override { note(QStringLiteral("weather")); }
    void QueryAQIFromNet() override { note(QStringLiteral("city AQI")); }
    void QueryAQIMonitorPointsArray() override { note(QStringLiteral("stations")); }
    void QueryMonitorPointAQIFromNet(const QString& stationCode) override { note(QStringLiteral("station ") + stationCode); }

    void startLater() { startAfterRandomDelay(); }

    QStringList asked;

protected:
    std::weak_ptr<CityQueryCycle> weakCycle() override { return weak_from_this(); }

private:
    void note(const QString& question)
    {
        const double at = VirtualClock::instance()->monotonicSeconds() - m_madeAt;
        asked.append(QStringLiteral("%1 %2").arg(at, 0, 'f', 1).arg(question));
    }

    double m_madeAt;
};

} // namespace

TEST(CityQueryCycle, TheTimerCyclesUntilStoppedAndEndsWithItsFetcher)
{
    VirtualClock clock;
    const size_t timersBefore = RunLoopTimer::scheduledCount();
    auto fetcher = std::make_shared<NotingFetcher>(qbtest::shijiazhuangCity());
    EXPECT_FALSE(fetcher->isCycling());
    EXPECT_EQ(fetcher->Name(), QStringLiteral("石家庄"));

    // A start runs one cycle at once and another every 60 s.
    fetcher->StartCircleQueryWeatherState();
    EXPECT_TRUE(fetcher->isCycling());
    clock.advance(62.0);
    EXPECT_EQ(fetcher->asked, (QStringList{"0.3 weather", "1.0 city AQI", "1.3 station ", "1.5 stations",
                                          "60.3 weather", "61.0 city AQI", "61.3 station ", "61.5 stations"}));

    // Stopping ends the cycles, but not a cycle already begun.
    fetcher->asked.clear();
    clock.advance(57.0);
    fetcher->updateCityWeatherImmediately();
    fetcher->StopCircleQueryState();
    EXPECT_FALSE(fetcher->isCycling());
    clock.advance(120.0);
    EXPECT_EQ(fetcher->asked, (QStringList{"119.3 weather", "120.0 city AQI", "120.3 station ", "120.5 stations"}));

    // A start scheduled before a stop still starts the cycle (0.06 to 6 s later).
    fetcher->asked.clear();
    fetcher->startLater();
    fetcher->StopCircleQueryState();
    clock.advance(8.0);
    EXPECT_TRUE(fetcher->isCycling());
    EXPECT_EQ(fetcher->asked.size(), 4) << fetcher->asked.join(QLatin1Char('|')).toStdString();

    // Letting go, with a cycle's questions still scheduled: none is asked, no timer is left.
    fetcher->updateCityWeatherImmediately();
    std::weak_ptr<NotingFetcher> gone = fetcher;
    fetcher.reset();
    EXPECT_TRUE(gone.expired());
    clock.advance(120.0);
    EXPECT_EQ(RunLoopTimer::scheduledCount(), timersBefore);
}
