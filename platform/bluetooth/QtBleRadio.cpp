/*
 * Drives a real Bluetooth LE adapter through Qt Bluetooth and turns its signals into calls on one
 * BleRadioListener. open() must come first: it sets the listener and the adapter state, and every
 * other call either does nothing or fails until the state is PoweredOn. Scanning fills m_devices
 * with the latest QBluetoothDeviceInfo for each identifier, and connectPeripheral needs that
 * entry. Each connection is a Link holding its controller and the service objects made by
 * discoverCharacteristics, which the read, write and notify calls look up. Every Qt object and
 * signal connection hangs off m_context, so dropping a link only has to cut and delete its own
 * objects.
 */
#include "platform/bluetooth/QtBleRadio.h"

#ifdef QB_HAVE_BLUETOOTH

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothUuid>
#include <QLoggingCategory>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyDescriptor>
#include <QLowEnergyService>

Q_LOGGING_CATEGORY(lcQtRadio, "quellbreeze.ble.qt")

namespace platform {

namespace {
// Namespace of the name-based identifiers made from device addresses.
const QUuid kAddressNamespace(0x6b1d4f3a, 0x2c5e, 0x4f0b, 0x9a, 0x61, 0x3e, 0x27, 0xd0, 0x5c, 0x81, 0x44);

BleUUID toBle(const QBluetoothUuid& u)
{
    return BleUUID(QUuid(u));
}

QBluetoothUuid toQt(const BleUUID& u)
{
    return QBluetoothUuid(u.uuid());
}

// A null service gives an invalid characteristic, so callers only need to check isValid() before
// they use the service.
QLowEnergyCharacteristic findCharacteristic(QLowEnergyService* service, const BleUUID& uuid)
{
    return service ? service->characteristic(toQt(uuid)) : QLowEnergyCharacteristic();
}
} // namespace

QtBleRadio::QtBleRadio()
    : m_context(std::make_unique<QObject>())
{
}

// Each controller is asked to disconnect before the context goes, so every live link gets a
// disconnect request before its controller is deleted.
QtBleRadio::~QtBleRadio()
{
    // Deleting the context deletes the agent, the controllers and their services, and with
    // them every connection into this radio.
    for (auto& link : m_links)
        if (link.controller)
            link.controller->disconnectFromDevice();
    m_context.reset();
}

// Both branches give upper-case text without braces. The address branch hashes the address text
// into a version 5 UUID, so the same address always yields the same identifier.
QString QtBleRadio::identifierOf(const QBluetoothDeviceInfo& info)
{
    if (!info.deviceUuid().isNull())
        return QUuid(info.deviceUuid()).toString(QUuid::WithoutBraces).toUpper();
    return QUuid::createUuidV5(kAddressNamespace, info.address().toString()).toString(QUuid::WithoutBraces).toUpper();
}

void QtBleRadio::open(BleRadioListener* listener)
{
    m_listener = listener;
    // In both failing cases m_local stays unusable and the state stays Unsupported, so scan and
    // connectPeripheral keep refusing.
    if (QBluetoothLocalDevice::allDevices().isEmpty()) {
        qCInfo(lcQtRadio) << "no Bluetooth adapter";
        m_state = BleManagerState::Unsupported;
        m_listener->radioStateChanged(m_state);
        return;
    }
    m_local = new QBluetoothLocalDevice(m_context.get());
    if (!m_local->isValid()) {
        qCInfo(lcQtRadio) << "the Bluetooth adapter cannot be used";
        m_state = BleManagerState::Unsupported;
        m_listener->radioStateChanged(m_state);
        return;
    }
    // Host mode changes re-run updateState, which reports only real changes.
    QObject::connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, m_context.get(), [this] { updateState(); });
    updateState();
}

void QtBleRadio::updateState()
{
    // Any host mode other than powered off counts as PoweredOn, and a missing local device counts
    // as PoweredOff. Because m_state starts as Unknown, the first call from open() always reports.
    const BleManagerState state = m_local && m_local->hostMode() != QBluetoothLocalDevice::HostPoweredOff
                                      ? BleManagerState::PoweredOn
                                      : BleManagerState::PoweredOff;
    if (state == m_state)
        return;
    m_state = state;
    // Leaving PoweredOn stops the scan and drops every link with no report for each peripheral, so
    // the listener learns of it only through the state change. The keys are copied first because
    // dropLink erases from m_links.
    if (state != BleManagerState::PoweredOn) {
        stopScan();
        const auto ids = m_links.keys();
        for (const QString& id : ids)
            dropLink(id);
    }
    m_listener->radioStateChanged(state);
}

void QtBleRadio::scan(const QList<BleUUID>& services, bool allowDuplicates)
{
    // Calls made before power-on are ignored, not queued.
    if (m_state != BleManagerState::PoweredOn)
        return;
    m_scanServices = services;
    m_allowDuplicates = allowDuplicates;
    // Clearing m_reported lets every device be reported once more in the new scan, even when
    // duplicates are off.
    m_reported.clear();
    // The agent is made on the first scan and then reused. A later scan while it is still running
    // only replaces the filter and the duplicate setting.
    if (!m_agent) {
        m_agent = new QBluetoothDeviceDiscoveryAgent(m_local->address(), m_context.get());
        m_agent->setLowEnergyDiscoveryTimeout(0); // until stopped
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, m_context.get(),
                         [this](const QBluetoothDeviceInfo& info) { reportDiscovered(info, false); });
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, m_context.get(),
                         [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) {
                             reportDiscovered(info, true);
                         });
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, m_context.get(),
                         [this](QBluetoothDeviceDiscoveryAgent::Error e) {
                             qCWarning(lcQtRadio) << "scan error" << e << m_agent->errorString();
                             // A powered-off error re-checks the host mode, so the state change
                             // and link teardown also happen from here.
                             if (e == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
                                 updateState();
                         });
    }
    if (!m_agent->isActive())
        m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBleRadio::stopScan()
{
    if (m_agent && m_agent->isActive())
        m_agent->stop();
}

void QtBleRadio::reportDiscovered(const QBluetoothDeviceInfo& info, bool /*updated*/)
{
    // Devices without a Low Energy configuration are skipped.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    QList<BleUUID> advertised;
    for (const auto& u : info.serviceUuids())
        advertised << toBle(u);
    // With a filter, a device passes when it advertises at least one of the wanted services. An
    // empty filter passes every LE device.
    if (!m_scanServices.isEmpty()) {
        bool wanted = false;
        for (const auto& u : m_scanServices)
            wanted = wanted || advertised.contains(u);
        if (!wanted)
            return;
    }
    const QString id = identifierOf(info);
    // The info is stored even for a duplicate, so connectPeripheral uses the latest info seen.
    m_devices.insert(id, info);
    // Without duplicates a device is reported once per scan; for example, a deviceUpdated for an
    // id already reported returns here.
    if (!m_allowDuplicates && m_reported.contains(id))
        return;
    m_reported.insert(id);
    BleAdvertisement ad;
    ad.identifier = id;
    ad.name = info.name().isEmpty() ? QString() : info.name();
    ad.serviceUUIDs = advertised;
    ad.rssi = info.rssi();
    m_listener->radioDiscovered(ad);
}

void QtBleRadio::connectPeripheral(const QString& peripheral)
{
    // Only devices seen by a scan can be connected, because the controller is built from their
    // stored info.
    if (!m_devices.contains(peripheral) || m_state != BleManagerState::PoweredOn) {
        m_listener->radioConnectFailed(peripheral, BleError{1, QStringLiteral("unknown peripheral")});
        return;
    }
    // Any earlier link to the same peripheral is dropped first. Its handlers are cut, so it
    // reports nothing more.
    dropLink(peripheral);
    Link& link = m_links[peripheral];
    auto* c = QLowEnergyController::createCentral(m_devices.value(peripheral), m_local->address(), m_context.get());
    link.controller = c;
    // Each handler looks the link up again and returns when it is gone, because dropLink may
    // already have removed it.
    QObject::connect(c, &QLowEnergyController::connected, m_context.get(), [this, peripheral] {
        auto it = m_links.find(peripheral);
        if (it == m_links.end())
            return;
        it->connected = true;
        m_listener->radioConnected(peripheral);
    });
    QObject::connect(c, &QLowEnergyController::disconnected, m_context.get(), [this, peripheral] {
        auto it = m_links.find(peripheral);
        if (it == m_links.end())
            return;
        // A disconnect that comes before connected means the attempt failed, so it is reported as
        // a connect failure with code 2.
        const bool wasConnected = it->connected;
        dropLink(peripheral);
        if (wasConnected)
            m_listener->radioDisconnected(peripheral, std::nullopt);
        else
            m_listener->radioConnectFailed(peripheral, BleError{2, QStringLiteral("connection failed")});
    });
    QObject::connect(c, &QLowEnergyController::errorOccurred, m_context.get(),
                     [this, peripheral, c](QLowEnergyController::Error e) {
                         auto it = m_links.find(peripheral);
                         if (it == m_links.end())
                             return;
                         qCWarning(lcQtRadio) << "controller error" << e << c->errorString();
                         const bool wasConnected = it->connected;
                         dropLink(peripheral);
                         // The Qt controller error number becomes the error code.
                         const BleError error{int(e), c->errorString()};
                         if (wasConnected)
                             m_listener->radioDisconnected(peripheral, error);
                         else
                             m_listener->radioConnectFailed(peripheral, error);
                     });
    // Filters by the wantedServices stored in discoverServices; an empty list keeps every service.
    QObject::connect(c, &QLowEnergyController::discoveryFinished, m_context.get(), [this, peripheral, c] {
        auto it = m_links.find(peripheral);
        if (it == m_links.end())
            return;
        QList<BleUUID> found;
        for (const auto& u : c->services()) {
            const BleUUID b = toBle(u);
            if (it->wantedServices.isEmpty() || it->wantedServices.contains(b))
                found << b;
        }
        m_listener->radioServicesDiscovered(peripheral, found, std::nullopt);
    });
    c->connectToDevice();
}

// The link is copied before it is erased so its pointers stay usable after the hash entry is gone.
// Handlers are cut before the disconnect request, so teardown causes no listener calls.
// deleteLater defers deletion, which matters when dropLink runs inside a handler of the same
// controller.
void QtBleRadio::dropLink(const QString& peripheral)
{
    auto it = m_links.find(peripheral);
    if (it == m_links.end())
        return;
    Link link = *it;
    m_links.erase(it);
    for (const auto& s : std::as_const(link.services))
        if (s)
            s->deleteLater();
    if (link.controller) {
        QObject::disconnect(link.controller, nullptr, m_context.get(), nullptr);
        link.controller->disconnectFromDevice();
        link.controller->deleteLater();
    }
}

void QtBleRadio::cancelConnection(const QString& peripheral)
{
    auto it = m_links.find(peripheral);
    if (it == m_links.end())
        return;
    // A live connection is closed through the controller, and the disconnected handler then drops
    // the link and reports radioDisconnected. A link that is still connecting is dropped at once
    // with no report.
    if (it->connected && it->controller) {
        it->controller->disconnectFromDevice(); // reported through `disconnected`
        return;
    }
    dropLink(peripheral);
}

void QtBleRadio::discoverServices(const QString& peripheral, const QList<BleUUID>& services)
{
    auto it = m_links.find(peripheral);
    // Only a connected link can be asked.
    if (it == m_links.end() || !it->connected || !it->controller)
        return;
    it->wantedServices = services;
    // The controller is not asked to discover twice; the answer uses this call's filter.
    if (it->controller->state() == QLowEnergyController::DiscoveredState) {
        // Already discovered: answer from what the controller knows.
        QList<BleUUID> found;
        for (const auto& u : it->controller->services())
            if (services.isEmpty() || services.contains(toBle(u)))
                found << toBle(u);
        m_listener->radioServicesDiscovered(peripheral, found, std::nullopt);
        return;
    }
    it->controller->discoverServices();
}

void QtBleRadio::discoverCharacteristics(const QString& peripheral, const BleUUID& service,
                                         const QList<BleUUID>& characteristics)
{
    auto it = m_links.find(peripheral);
    if (it == m_links.end() || !it->controller)
        return;
    // Keeps the service's characteristics that are in this call's list, or all of them when the
    // list is empty, and passes each one's Qt property flags as a raw number.
    auto report = [this, peripheral, service, characteristics](QLowEnergyService* s) {
        QList<BleCharacteristicInfo> list;
        for (const auto& ch : s->characteristics()) {
            const BleUUID u = toBle(ch.uuid());
            if (characteristics.isEmpty() || characteristics.contains(u))
                list << BleCharacteristicInfo{u, uint32_t(ch.properties())};
        }
        m_listener->radioCharacteristicsDiscovered(peripheral, service, list, std::nullopt);
    };
    // A service object that exists but is still discovering is left alone, because its
    // stateChanged handler reports when discovery ends.
    QPointer<QLowEnergyService> s = it->services.value(service);
    if (s) {
        if (s->state() == QLowEnergyService::RemoteServiceDiscovered)
            report(s);
        return;
    }
    // createServiceObject gives null when the controller did not discover that service, and that
    // is reported as error 3.
    s = it->controller->createServiceObject(toQt(service), m_context.get());
    if (!s) {
        m_listener->radioCharacteristicsDiscovered(peripheral, service, {},
                                                   BleError{3, QStringLiteral("no such service")});
        return;
    }
    it->services.insert(service, s);
    QLowEnergyService* raw = s;
    // Qt removes these connections when the service object is deleted, so the raw pointer in the
    // handlers is used only while it lives.
    QObject::connect(raw, &QLowEnergyService::stateChanged, m_context.get(),
                     [raw, report](QLowEnergyService::ServiceState st) {
                         if (st == QLowEnergyService::RemoteServiceDiscovered)
                             report(raw);
                     });
    // Notifications and read results both arrive at the listener as radioValueUpdated.
    QObject::connect(raw, &QLowEnergyService::characteristicChanged, m_context.get(),
                     [this, peripheral, service](const QLowEnergyCharacteristic& ch, const QByteArray& v) {
                         m_listener->radioValueUpdated(peripheral, service, toBle(ch.uuid()), v, std::nullopt);
                     });
    QObject::connect(raw, &QLowEnergyService::characteristicRead, m_context.get(),
                     [this, peripheral, service](const QLowEnergyCharacteristic& ch, const QByteArray& v) {
                         m_listener->radioValueUpdated(peripheral, service, toBle(ch.uuid()), v, std::nullopt);
                     });
    QObject::connect(raw, &QLowEnergyService::characteristicWritten, m_context.get(),
                     [this, peripheral, service](const QLowEnergyCharacteristic& ch, const QByteArray&) {
                         m_listener->radioValueWritten(peripheral, service, toBle(ch.uuid()), std::nullopt);
                     });
    QObject::connect(raw, &QLowEnergyService::descriptorWritten, m_context.get(),
                     [this, peripheral, service, raw](const QLowEnergyDescriptor& d, const QByteArray& v) {
                         // Only writes to the client characteristic configuration matter, and the
                         // owning characteristic is found by comparing its descriptor. Any value
                         // other than the disable value counts as enabled, so an indication
                         // setting also reads as true.
                         if (d.uuid() != QBluetoothUuid(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration))
                             return;
                         for (const auto& ch : raw->characteristics())
                             if (ch.clientCharacteristicConfiguration() == d)
                                 m_listener->radioNotifyStateUpdated(peripheral, service, toBle(ch.uuid()),
                                                                     v != QLowEnergyCharacteristic::CCCDDisable,
                                                                     std::nullopt);
                     });
    QObject::connect(raw, &QLowEnergyService::errorOccurred, m_context.get(), [raw](QLowEnergyService::ServiceError e) {
        qCWarning(lcQtRadio) << "service error" << e << raw->serviceUuid();
    });
    // Starts detail discovery; the stateChanged handler above reports the result.
    raw->discoverDetails();
}

// Returns a service only when the link is connected and the service's details are discovered.
// Before discoverCharacteristics completes, read, write and notify therefore find no
// characteristic.
QLowEnergyService* QtBleRadio::serviceOf(const QString& peripheral, const BleUUID& service) const
{
    auto it = m_links.constFind(peripheral);
    if (it == m_links.constEnd() || !it->connected)
        return nullptr;
    QLowEnergyService* s = it->services.value(service);
    return s && s->state() == QLowEnergyService::RemoteServiceDiscovered ? s : nullptr;
}

void QtBleRadio::writeValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                            const QByteArray& value, bool withResponse)
{
    QLowEnergyService* s = serviceOf(peripheral, service);
    const QLowEnergyCharacteristic ch = findCharacteristic(s, characteristic);
    if (!ch.isValid()) {
        // Only a write with response gets an error report; a failed write without response reports
        // nothing.
        if (withResponse)
            m_listener->radioValueWritten(peripheral, service, characteristic,
                                          BleError{4, QStringLiteral("no such characteristic")});
        return;
    }
    s->writeCharacteristic(ch, value,
                           withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
}

void QtBleRadio::readValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic)
{
    QLowEnergyService* s = serviceOf(peripheral, service);
    const QLowEnergyCharacteristic ch = findCharacteristic(s, characteristic);
    // An unknown characteristic reads nothing and reports nothing.
    if (ch.isValid())
        s->readCharacteristic(ch);
}

void QtBleRadio::setNotifyValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                                bool enabled)
{
    QLowEnergyService* s = serviceOf(peripheral, service);
    const QLowEnergyCharacteristic ch = findCharacteristic(s, characteristic);
    const QLowEnergyDescriptor cccd = ch.isValid() ? ch.clientCharacteristicConfiguration() : QLowEnergyDescriptor();
    // A characteristic without a configuration descriptor, or any lookup failure above, reports
    // notifications off with error 5.
    if (!cccd.isValid()) {
        m_listener->radioNotifyStateUpdated(peripheral, service, characteristic, false,
                                            BleError{5, QStringLiteral("notifications not available")});
        return;
    }
    // The answer comes from the descriptorWritten handler.
    s->writeDescriptor(cccd, enabled ? QLowEnergyCharacteristic::CCCDEnableNotification
                                     : QLowEnergyCharacteristic::CCCDDisable);
}

} // namespace platform

#endif // QB_HAVE_BLUETOOTH
