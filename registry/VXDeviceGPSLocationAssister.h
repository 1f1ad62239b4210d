#pragma once
// Tells the maker's API server where the purifiers and ventilation units near the phone are:
// it takes a location fix and the name of the city it lies in, rescans Bluetooth for nearby
// devices, and posts one record per device found (serial number, longitude, latitude, city)
// to the location upload link, 0.5 s apart. A search runs when a screen asks for one, and
// every 600 s while the cycle is on.
//
// Upload (POST, parameters in the query string, each percent-encoded): "sn" the part of the
// device's Bluetooth name after the first "@", "lng" and "lat" in degrees ("%0.6f"), "city".
// The reply's "code" is read and not acted on; failures are not retried.
//
// One process-wide instance, a listener of the location service on the main queue. Main thread.

#include "core/QNLocation.h"
#include "core/QNTimer.h"
#include "DeviceModule/VXDeviceListNode.h"

#include "platform/foundation/URLConnection.h"
#include "platform/location/Location.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class VXDeviceGPSLocationAssister : public QNLocaDidChangeAuthorizationStatusListener,
                                    public QNLocaDidUpdateToLocationListener,
                                    public QNLocaGeoLocationPlacemarkArrayListener,
                                    public QNLocaGetErrorListener,
                                    public platform::URLConnectionDelegate,
                                    public std::enable_shared_from_this<VXDeviceGPSLocationAssister> {
public:
    static constexpr double CycleInterval = 600.0;
    static constexpr double ScanWait = 2.0;
    static constexpr double UploadSpacing = 0.5;
    static constexpr int64_t UploadTag = 1;

    // Made on first use; it subscribes itself to the location service.
    static std::shared_ptr<VXDeviceGPSLocationAssister> sharedVXDeviceGPSLocationAssister();

    VXDeviceGPSLocationAssister();
    ~VXDeviceGPSLocationAssister() override;

    // Starts a fix, rescans Bluetooth and, 2 s later, takes the nearby devices and uploads.
    void searchDeviceAroundAndUploadLocation();
    // One upload per nearby device, 0.5 s apart; nothing without a fix, a city and devices.
    void uploadDeviceLocation();
    // One upload; nothing when any of them is missing.
    void uploadDeviceSN(const QString& sn, const QString& city, const std::optional<platform::Location>& location);
    // The search now and every 600 s; nothing when the cycle is on already.
    void startCycleDeviceGPSAssistLocationHelper();
    void stopCycleDeviceGPSAssistLocationHelper();

    const std::optional<platform::Location>& CurrentLocation() const { return m_CurrentLocation; }
    void setCurrentLocation(const std::optional<platform::Location>& location) { m_CurrentLocation = location; }
    const QString& CurrentCityName() const { return m_CurrentCityName; }
    void setCurrentCityName(const QString& city) { m_CurrentCityName = city; }
    const std::optional<QList<VXDeviceListNode>>& DevicesAround() const { return m_DevicesAround; }
    void setDevicesAround(const std::optional<QList<VXDeviceListNode>>& devices) { m_DevicesAround = devices; }
    bool isAssisterRunning() const { return m_isAssisterRunning; }

    // The location service's reports.
    void QNLocaDidChangeAuthorizationStatus(int32_t status) override;
    void QNLocaDidUpdateToLocation(const std::optional<platform::Location>& newLocation,
                                   const std::optional<platform::Location>& fromLocation) override;
    void QNLocaGeoLocationPlacemarkArray(const std::optional<QList<platform::Placemark>>& placemarks,
                                         const std::optional<platform::LocationError>& geoError) override;
    void QNLocaGetError() override;

    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

private:
    std::optional<platform::Location> m_CurrentLocation;
    QString m_CurrentCityName;
    std::optional<QList<VXDeviceListNode>> m_DevicesAround;
    bool m_isAssisterRunning = false;
    std::shared_ptr<QNTimer> cycleSearchingTimer = QNTimer::newTimer();
};
