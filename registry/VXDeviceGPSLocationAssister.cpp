#include "registry/VXDeviceGPSLocationAssister.h"

#include "registry/AppCoreData.h"

#include "core/AppParameter.h"
#include "core/QNURLRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLocationUpload, "qb.registry.locationupload")

std::shared_ptr<VXDeviceGPSLocationAssister> VXDeviceGPSLocationAssister::sharedVXDeviceGPSLocationAssister()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = [] {
        auto* made = new std::shared_ptr<VXDeviceGPSLocationAssister>(std::make_shared<VXDeviceGPSLocationAssister>());
        QNLocation::sharedQNLocation()->addDelegateInMainQueue(*made);
        return made;
    }();
    return *instance;
}

VXDeviceGPSLocationAssister::VXDeviceGPSLocationAssister() = default;

VXDeviceGPSLocationAssister::~VXDeviceGPSLocationAssister()
{
    stopCycleDeviceGPSAssistLocationHelper();
    QNLocation::sharedQNLocation()->removeDelegate(this);
}

void VXDeviceGPSLocationAssister::searchDeviceAroundAndUploadLocation()
{
    QNLocation::sharedQNLocation()->StartLocation();
    AppCoreData::sharedAppCoreData()->clearAndReScannerBLEWithAlert(false);
    std::weak_ptr<VXDeviceGPSLocationAssister> weak = weak_from_this();
    QNTimer::delayTimingSecond(ScanWait, [weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_DevicesAround = AppCoreData::sharedAppCoreData()->getVXBleDeviceListArray();
        self->uploadDeviceLocation();
    });
}

void VXDeviceGPSLocationAssister::uploadDeviceLocation()
{
    if (m_CurrentCityName.isNull() || !m_CurrentLocation || !m_DevicesAround)
        return;
    std::weak_ptr<VXDeviceGPSLocationAssister> weak = weak_from_this();
    double delay = 0;
    for (const VXDeviceListNode& node : *m_DevicesAround) {
        const qsizetype at = node.BluetoothName().indexOf(QLatin1Char('@'));
        if (at < 0)
            continue;
        const QString sn = node.BluetoothName().mid(at + 1);
        // The city and the fix are read when the upload goes out.
        QNTimer::delayTimingSecond(delay, [weak, sn] {
            if (const auto self = weak.lock())
                self->uploadDeviceSN(sn, self->m_CurrentCityName, self->m_CurrentLocation);
        });
        delay += UploadSpacing;
    }
}

void VXDeviceGPSLocationAssister::uploadDeviceSN(const QString& sn, const QString& city,
                                                 const std::optional<platform::Location>& location)
{
    if (sn.isNull() || city.isNull() || !location)
        return;
    const auto builder = QNURLRequest::requestWithURL(AppParameter::sharedAppParameter()->deviceLocationUploadLink(),
                                                      QStringLiteral("POST"));
    if (!builder)
        return;
    builder->addValue(sn, QStringLiteral("sn"));
    builder->addValue(QString::asprintf("%0.6f", location->longitude), QStringLiteral("lng"));
    builder->addValue(QString::asprintf("%0.6f", location->latitude), QStringLiteral("lat"));
    builder->addValue(city, QStringLiteral("city"));
    const auto request = builder->request();
    if (!request)
        return;
    auto connection = platform::URLConnection::connectionWithRequest(*request, shared_from_this(), false);
    connection->setTag(UploadTag);
    connection->start();
}

void VXDeviceGPSLocationAssister::startCycleDeviceGPSAssistLocationHelper()
{
    if (m_isAssisterRunning)
        return;
    m_isAssisterRunning = true;
    std::weak_ptr<VXDeviceGPSLocationAssister> weak = weak_from_this();
    cycleSearchingTimer->startTimerTimingSecond(CycleInterval, [weak] {
        if (const auto self = weak.lock())
            self->searchDeviceAroundAndUploadLocation();
    }, true);
    cycleSearchingTimer->fire();
}

void VXDeviceGPSLocationAssister::stopCycleDeviceGPSAssistLocationHelper()
{
    if (!m_isAssisterRunning)
        return;
    cycleSearchingTimer->stopTimer();
    m_isAssisterRunning = false;
}

// ---- the location service --------------------------------------------------------------------

void VXDeviceGPSLocationAssister::QNLocaDidChangeAuthorizationStatus(int32_t) {}

void VXDeviceGPSLocationAssister::QNLocaDidUpdateToLocation(const std::optional<platform::Location>& newLocation,
                                                            const std::optional<platform::Location>&)
{
    if (!newLocation)
        return;
    m_CurrentLocation = newLocation;
    QNLocation::sharedQNLocation()->StopLocation();
}

void VXDeviceGPSLocationAssister::QNLocaGeoLocationPlacemarkArray(const std::optional<QList<platform::Placemark>>& placemarks,
                                                                  const std::optional<platform::LocationError>& geoError)
{
    if (geoError)
        return;
    for (const platform::Placemark& placemark : placemarks.value_or(QList<platform::Placemark>())) {
        const QVariant city = placemark.addressDictionary.value(QStringLiteral("City"));
        m_CurrentCityName = city.isValid() ? city.toString() : QString();
        if (!m_CurrentCityName.isNull())
            break;
    }
    uploadDeviceLocation();
}

void VXDeviceGPSLocationAssister::QNLocaGetError() {}

// ---- the upload's reply ---------------------------------------------------------------------------

void VXDeviceGPSLocationAssister::connectionDidReceiveResponse(platform::URLConnection& connection,
                                                               const platform::URLResponse&)
{
    connection.receiveData() = QByteArray();
}

void VXDeviceGPSLocationAssister::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void VXDeviceGPSLocationAssister::connectionDidFinishLoading(platform::URLConnection& connection)
{
    const QJsonObject reply = QJsonDocument::fromJson(connection.receiveData()).object();
    connection.receiveData() = QByteArray();
    qCDebug(lcLocationUpload) << "location upload answered" << reply.value(QStringLiteral("code")).toInt();
}

void VXDeviceGPSLocationAssister::connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error)
{
    connection.receiveData() = QByteArray();
    qCDebug(lcLocationUpload) << "location upload failed" << error.code();
}
