/*
 * Adapts Qt Positioning to PositionSource: a QGeoPositionInfoSource, either the platform default
 * or a QNmeaPositionInfoSource in simulation mode over a file, has its positionUpdated and
 * errorOccurred signals turned into listener calls. Positions become Location values with -1 for
 * any attribute the fix lacks, and Qt errors map onto LocationErrorCode. The file compiles only
 * when QB_HAVE_POSITIONING is defined.
 */
#include "platform/location/QtPositionSource.h"

#ifdef QB_HAVE_POSITIONING

#include <QFile>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QLoggingCategory>
#include <QNmeaPositionInfoSource>

#include <cmath>

Q_LOGGING_CATEGORY(lcQtPosition, "quellbreeze.location.qt")

namespace platform {

namespace {

Location toLocation(const QGeoPositionInfo& info)
{
    const QGeoCoordinate c = info.coordinate();
    Location location = Location::withCoordinate(c.latitude(), c.longitude(), info.timestamp());
    // Altitude is taken only from 3D coordinates; a 2D fix keeps the default 0.
    if (c.type() == QGeoCoordinate::Coordinate3D)
        location.altitude = c.altitude();
    auto attribute = [&info](QGeoPositionInfo::Attribute a) {
        // A missing attribute gives -1, the Location convention for unknown.
        return info.hasAttribute(a) ? info.attribute(a) : -1.0;
    };
    location.horizontalAccuracy = attribute(QGeoPositionInfo::HorizontalAccuracy);
    location.verticalAccuracy = attribute(QGeoPositionInfo::VerticalAccuracy);
    location.speed = attribute(QGeoPositionInfo::GroundSpeed);
    location.course = attribute(QGeoPositionInfo::Direction);
    return location;
}

LocationError toError(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    // Only AccessError maps to Denied; a closed source, a timeout, an unknown error and NoError
    // all become LocationUnknown.
    case QGeoPositionInfoSource::AccessError:
        return {LocationErrorCode::Denied, QStringLiteral("access to the position source was refused")};
    case QGeoPositionInfoSource::ClosedError:
        return {LocationErrorCode::LocationUnknown, QStringLiteral("the position source closed")};
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return {LocationErrorCode::LocationUnknown, QStringLiteral("no fix in time")};
    case QGeoPositionInfoSource::UnknownSourceError:
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return {LocationErrorCode::LocationUnknown, QStringLiteral("the position source failed")};
}

} // namespace

std::unique_ptr<QtPositionSource> QtPositionSource::defaultSource()
{
    // Created with no Qt parent, so the unique_ptr is its only owner; null means the platform
    // offers no default source.
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source)
        return nullptr;
    return std::unique_ptr<QtPositionSource>(new QtPositionSource(std::move(source), nullptr));
}

std::unique_ptr<QtPositionSource> QtPositionSource::nmeaReplay(const QString& path, QString* error)
{
    // The file is opened before the NMEA source is made, so an unreadable path returns null with
    // the reason in *error when error is given.
    auto device = std::make_unique<QFile>(path);
    if (!device->open(QIODevice::ReadOnly)) {
        if (error)
            *error = device->errorString();
        return nullptr;
    }
    auto source = std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
    // The source reads through a raw pointer while m_device owns the file, which is why the
    // destructor resets the source first.
    source->setDevice(device.get());
    return std::unique_ptr<QtPositionSource>(new QtPositionSource(std::move(source), std::move(device)));
}

QtPositionSource::QtPositionSource(std::unique_ptr<QGeoPositionInfoSource> source, std::unique_ptr<QFile> device)
    : m_device(std::move(device)), m_source(std::move(source))
{
    connectSource();
}

QtPositionSource::~QtPositionSource()
{
    // The source reads the device: it goes first.
    m_source.reset();
}

void QtPositionSource::connectSource()
{
    // Both connections use m_source as their context object, so they end when m_source is
    // destroyed.
    QObject::connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, m_source.get(),
                     [this](const QGeoPositionInfo& info) {
                         // Invalid infos and those arriving with no listener are dropped, and
                         // out-of-range coordinates are filtered again after conversion.
                         if (!info.isValid() || !listener())
                             return;
                         const Location location = toLocation(info);
                         if (location.hasValidCoordinate())
                             listener()->positionSourceUpdated(location);
                     });
    QObject::connect(m_source.get(), &QGeoPositionInfoSource::errorOccurred, m_source.get(),
                     [this](QGeoPositionInfoSource::Error error) {
                         const LocationError e = toError(error);
                         qCInfo(lcQtPosition) << "position source error:" << e.message;
                         if (listener())
                             listener()->positionSourceFailed(e);
                     });
}

void QtPositionSource::startUpdates()
{
    m_source->startUpdates();
}

void QtPositionSource::stopUpdates()
{
    m_source->stopUpdates();
}

} // namespace platform

#endif // QB_HAVE_POSITIONING
