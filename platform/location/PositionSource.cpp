/*
 * Chooses the PositionSource a manager runs on: an installed factory first, then, when built with
 * positioning, an NMEA replay file or the system default source, otherwise a source whose every
 * start fails.
 */
#include "platform/location/PositionSource.h"

#include "platform/location/QtPositionSource.h"

#include "platform/foundation/Settings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPositionSource, "quellbreeze.location.source")

namespace platform {

PositionSourceListener::~PositionSourceListener() = default;
PositionSource::~PositionSource() = default;

namespace {

PositionSource::Factory& factory()
{
    // Empty until setFactory installs a function; create() tests it for emptiness.
    static PositionSource::Factory f;
    return f;
}

// No way to a position: every start fails, as a phone without positioning hardware answers.
class UnavailablePositionSource final : public PositionSource {
public:
    explicit UnavailablePositionSource(QString reason) : m_reason(std::move(reason)) {}
    void startUpdates() override
    {
        // Fails inside startUpdates itself, so the listener hears it during the start call.
        if (listener())
            listener()->positionSourceFailed({LocationErrorCode::LocationUnknown, m_reason});
    }
    void stopUpdates() override {}

private:
    QString m_reason;
};

} // namespace

QString PositionSource::nmeaReplayFile()
{
    const QString fromEnvironment = qEnvironmentVariable("QUELLBREEZE_NMEA");
    // The environment wins over the setting; an empty variable counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return Settings::string(QStringLiteral("location/nmeaFile"));
}

std::unique_ptr<PositionSource> PositionSource::create()
{
    if (factory())
        return factory()();
#ifdef QB_HAVE_POSITIONING
    const QString nmea = nmeaReplayFile();
    if (!nmea.isEmpty()) {
        QString error;
        if (auto replay = QtPositionSource::nmeaReplay(nmea, &error))
            return replay;
        qCWarning(lcPositionSource) << "cannot replay the NMEA file" << nmea << ":" << error;
        // A named file that cannot be opened does not fall back to the system source.
        return std::make_unique<UnavailablePositionSource>(QStringLiteral("the NMEA file cannot be read"));
    }
    if (auto system = QtPositionSource::defaultSource())
        return system;
    return std::make_unique<UnavailablePositionSource>(QStringLiteral("the system offers no position source"));
#else
    return std::make_unique<UnavailablePositionSource>(QStringLiteral("built without positioning"));
#endif
}

void PositionSource::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace platform
