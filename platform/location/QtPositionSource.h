#pragma once
// Position fixes through Qt Positioning: either the system's default source (GeoClue on
// Linux, through the position plugins) or a replay of an NMEA file with
// QNmeaPositionInfoSource in simulation mode, which paces the fixes by their time stamps.
// The system chooses its positioning methods; the accuracy wish is not passed on. Built only
// with Qt Positioning (QB_HAVE_POSITIONING). Main thread.

#ifdef QB_HAVE_POSITIONING

#include "platform/location/PositionSource.h"

#include <QString>

#include <memory>

class QFile;
class QGeoPositionInfoSource;

namespace platform {

class QtPositionSource final : public PositionSource {
public:
    // The system's default source; null when the system offers none.
    static std::unique_ptr<QtPositionSource> defaultSource();
    // A replay of the NMEA file; null when it cannot be opened (the reason in `error`).
    static std::unique_ptr<QtPositionSource> nmeaReplay(const QString& path, QString* error = nullptr);

    ~QtPositionSource() override;

    void startUpdates() override;
    void stopUpdates() override;

private:
    QtPositionSource(std::unique_ptr<QGeoPositionInfoSource> source, std::unique_ptr<QFile> device);
    void connectSource();

    std::unique_ptr<QFile> m_device; // the NMEA file; outlives the source that reads it
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

} // namespace platform

#endif // QB_HAVE_POSITIONING
