#pragma once
// The query cycle of a city fetcher, the phone's CityInfo and the watch's twin alike: a
// repeating 60 s timer whose first run comes after a random 0.06 to 6 s (so that many cities
// do not ask at once), and the staggered questions of one cycle:
//   at +0.3 s  the weather;
//   at +1.0 s  the city's average AQI while it is not known yet; once known, the chosen
//              station (its details and AQI), or the city average again when none is chosen;
//   at +1.3 s  the chosen station as well while the city AQI is not known yet (a null code
//              when none is chosen);
//   at +1.5 s  the city's stations until a list has arrived.
// A city without AQI (working AQI -10) is asked only for its weather; no city, or a city with
// integerID -1, is asked nothing.
//
// The fetcher asks the questions (the Query... operations) and keeps here the city, the
// working city AQI and the station list, which its replies update; everything else of its
// record is its own.
//
// Main thread. The timers hold the fetcher weakly (weakCycle): letting go of it ends its
// cycle, and its timer stops when it goes.

#include "weather/CityWoeID.h"
#include "weather/WeatherParameters.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QNTimer;

class CityQueryCycle {
public:
    static constexpr double QueryInterval = 60.0;
    // The special values of the working AQI.
    static constexpr float NoValueYet = -1.0f;
    static constexpr float NoAQIForCity = -10.0f;

    virtual ~CityQueryCycle();

    // The city record (the fetcher's own, not a copy).
    const CityWoeIDPtr& woeID() const { return mCityID; }
    // The city's name; null without a city.
    QString Name() const;
    // Whether the 60 s cycle is running.
    bool isCycling() const;

    // (Re)starts the 60 s repeating timer and runs one cycle at once.
    void StartCircleQueryWeatherState();
    // Stops the timer; questions of a cycle already begun still go out, and a start already
    // scheduled still starts it.
    void StopCircleQueryState();
    // The timer's action.
    void QueryCityWeatherPro();
    // One cycle now; the timer keeps its schedule.
    void updateCityWeatherImmediately();
    // One cycle: the questions the city needs now, staggered as above.
    void ReloadCityWeatherFromNetWorkServer();

    // The questions of a cycle, asked by the fetcher.
    virtual void QueryVextoraWeatherDataFormNet() = 0;
    virtual void QueryAQIFromNet() = 0;
    virtual void QueryAQIMonitorPointsArray() = 0;
    virtual void QueryMonitorPointAQIFromNet(const QString& stationCode) = 0;

    // The start delay for a random value: ((r mod 100) + 1) / 100 x 6 seconds.
    static float startDelayForRandom(uint32_t random);

protected:
    CityQueryCycle() = default;
    CityQueryCycle(const CityQueryCycle&) = delete;
    CityQueryCycle& operator=(const CityQueryCycle&) = delete;

    // The fetcher as its timers hold it: its own weak_from_this().
    virtual std::weak_ptr<CityQueryCycle> weakCycle() = 0;

    // Schedules the start of the cycle after a random delay.
    void startAfterRandomDelay();
    // For a fetcher that finds its city itself (the located city): the city from now on.
    void setCityID(const CityWoeIDPtr& city) { mCityID = city; }

    CityWoeIDPtr mCityID;
    // The last city AQI received: NoValueYet, NoAQIForCity or the value.
    float mTemptAQI = NoValueYet;
    // The city's stations; none until a reply listed at least one.
    std::optional<QList<AQIPointPtr>> cityAQIPointsArray;

private:
    void after(double seconds, void (CityQueryCycle::*question)());
    void afterWithStation(double seconds, const QString& stationCode);

    std::shared_ptr<QNTimer> circleQueryState;
};
