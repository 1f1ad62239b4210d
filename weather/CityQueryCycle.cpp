/*
 * Drives the timing of a fetcher's cycle. A one-shot run-loop timer starts it, a repeating QNTimer
 * calls the reload, and each reload schedules every question as its own one-shot timer. All these
 * closures capture only the weak pointer from weakCycle() and lock it when they fire, so a fetcher
 * released in between is not called.
 */
#include "weather/CityQueryCycle.h"

#include "core/QNTimer.h"

#include "platform/foundation/RunLoop.h"

#include <QRandomGenerator>

CityQueryCycle::~CityQueryCycle()
{
    // A scheduled timer holds itself; unscheduled, it goes with this object.
    StopCircleQueryState();
}

QString CityQueryCycle::Name() const
{
    return mCityID ? mCityID->name() : QString();
}

float CityQueryCycle::startDelayForRandom(uint32_t random)
{
    // Example: r = 12345 gives 45 + 1 = 46, and 0.46 × 6 = 2.76 s. An r mod 100 of 0 or 99 gives
    // the two ends, 0.06 s and 6.0 s.
    return static_cast<float>(double((random % 100) + 1) / 100.0 * 6.0);
}

void CityQueryCycle::startAfterRandomDelay()
{
    const float delay = startDelayForRandom(QRandomGenerator::global()->generate());
    std::weak_ptr<CityQueryCycle> weak = weakCycle();
    platform::RunLoopTimer::schedule(delay, false, [weak] {
        if (auto self = weak.lock())
            self->StartCircleQueryWeatherState();
    });
}

bool CityQueryCycle::isCycling() const
{
    return circleQueryState && circleQueryState->isRunning();
}

void CityQueryCycle::StartCircleQueryWeatherState()
{
    // Stopping first keeps a restart from leaving a second repeating timer running alongside the
    // new one.
    StopCircleQueryState();
    circleQueryState = QNTimer::newTimer();
    std::weak_ptr<CityQueryCycle> weak = weakCycle();
    circleQueryState->startTimerTimingSecond(QueryInterval, [weak] {
        if (auto self = weak.lock())
            self->QueryCityWeatherPro();
    }, true);
    circleQueryState->fire();
}

void CityQueryCycle::StopCircleQueryState()
{
    if (circleQueryState) {
        circleQueryState->stopTimer();
        // Dropping the pointer makes isCycling report false from here on.
        circleQueryState.reset();
    }
}

void CityQueryCycle::QueryCityWeatherPro()
{
    ReloadCityWeatherFromNetWorkServer();
}

void CityQueryCycle::updateCityWeatherImmediately()
{
    ReloadCityWeatherFromNetWorkServer();
}

void CityQueryCycle::after(double seconds, void (CityQueryCycle::*question)())
{
    std::weak_ptr<CityQueryCycle> weak = weakCycle();
    // Calling through the member pointer still dispatches virtually, so the fetcher's override
    // runs.
    platform::RunLoopTimer::schedule(seconds, false, [weak, question] {
        if (auto self = weak.lock())
            (self.get()->*question)();
    });
}

void CityQueryCycle::afterWithStation(double seconds, const QString& stationCode)
{
    std::weak_ptr<CityQueryCycle> weak = weakCycle();
    platform::RunLoopTimer::schedule(seconds, false, [weak, stationCode] {
        if (auto self = weak.lock())
            self->QueryMonitorPointAQIFromNet(stationCode);
    });
}

void CityQueryCycle::ReloadCityWeatherFromNetWorkServer()
{
    if (!mCityID || mCityID->integerID() == -1)
        return;
    after(0.3, &CityQueryCycle::QueryVextoraWeatherDataFormNet);
    // The weather question is already scheduled by now, so a city without AQI still gets its
    // weather.
    if (mTemptAQI == NoAQIForCity)
        return;
    const AQIPointPtr station = mCityID->defaultAQIPoint();
    if (mTemptAQI == NoValueYet) {
        after(1.0, &CityQueryCycle::QueryAQIFromNet);
        afterWithStation(1.3, station ? station->pointID() : QString());
    } else if (station) {
        afterWithStation(1.0, station->pointID());
    } else {
        after(1.0, &CityQueryCycle::QueryAQIFromNet);
    }
    // This is checked on every cycle, so the station-list question repeats each minute for as long
    // as no list has been stored.
    if (!cityAQIPointsArray)
        after(1.5, &CityQueryCycle::QueryAQIMonitorPointsArray);
}
