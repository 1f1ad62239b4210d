#pragma once
// The source of position fixes behind the location manager: the part that differs between
// the system's positioning (Qt Positioning's default source), a replay of an NMEA file (tests
// and the devkit) and the in-process sources of unit tests. The location manager
// (LocationManager) is the only user; it owns its source and turns the source's reports into
// delegate calls on the main queue.
//
// The NMEA file is named by the environment variable QUELLBREEZE_NMEA or, without it, by the
// setting "location/nmeaFile". Its fixes are replayed at the pace of their time stamps.

#include "platform/location/Location.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {

class PositionSourceListener {
public:
    virtual ~PositionSourceListener();
    virtual void positionSourceUpdated(const Location& location) = 0;
    virtual void positionSourceFailed(const LocationError& error) = 0;
};

class PositionSource {
public:
    using Factory = std::function<std::unique_ptr<PositionSource>()>;

    // The source of this process: the NMEA replay when a file is named, otherwise the
    // system's default source; without one (or built without Qt Positioning) a source whose
    // every start fails with LocationUnknown. A factory installed with setFactory wins.
    static std::unique_ptr<PositionSource> create();
    // Installs the factory that create() uses (tests use in-process sources); an empty
    // function restores the choice by environment and settings. Main thread.
    static void setFactory(Factory factory);
    // The NMEA file to replay; empty when none is named.
    static QString nmeaReplayFile();

    virtual ~PositionSource();

    // The listener outlives the source. Reports arrive on the main thread, possibly inside
    // the call that caused them.
    void setListener(PositionSourceListener* listener) { m_listener = listener; }

    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
    // The accuracy wanted, in metres (LocationAccuracyBest: the best the source offers).
    virtual void setDesiredAccuracy(double metres) {}

protected:
    PositionSourceListener* listener() const { return m_listener; }

private:
    PositionSourceListener* m_listener = nullptr;
};

} // namespace platform
