/*
 * Sits between a radio backend and the delegates of the central and of each peripheral. The radio
 * reports through the radio* methods, and each report is posted to the main dispatch queue with
 * only a weak reference, so reports that arrive after the central is gone are dropped. Each
 * peripheral moves through Disconnected, Connecting, Connected and Disconnecting, and each report
 * is checked against that state, so answers to cancelled or dropped requests go unreported.
 * Peripherals live in a map keyed by the upper-cased identifier; they are created on first
 * discovery and reused afterwards. Services and characteristics are reused by UUID, so objects a
 * caller holds stay current.
 */
#include "platform/bluetooth/BleCentralManager.h"

#include "platform/foundation/DispatchQueue.h"

#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcBleCentral, "quellbreeze.ble.central")

namespace platform {

// The base delegate methods do nothing, so a delegate overrides only the reports it needs.
BleCentralManagerDelegate::~BleCentralManagerDelegate() = default;
void BleCentralManagerDelegate::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<BleCentralManager>&, const std::shared_ptr<BlePeripheral>&, const QVariantMap&, int)
{
}
void BleCentralManagerDelegate::centralManagerDidConnectPeripheral(const std::shared_ptr<BleCentralManager>&,
                                                                   const std::shared_ptr<BlePeripheral>&)
{
}
void BleCentralManagerDelegate::centralManagerDidFailToConnectPeripheralError(const std::shared_ptr<BleCentralManager>&,
                                                                              const std::shared_ptr<BlePeripheral>&,
                                                                              const BleError&)
{
}
void BleCentralManagerDelegate::centralManagerDidDisconnectPeripheralError(const std::shared_ptr<BleCentralManager>&,
                                                                           const std::shared_ptr<BlePeripheral>&,
                                                                           const BleErrorOpt&)
{
}
void BleCentralManagerDelegate::centralManagerDidRetrieveConnectedPeripherals(
    const std::shared_ptr<BleCentralManager>&, const QList<std::shared_ptr<BlePeripheral>>&)
{
}

// Construction goes through this function because the later steps need an owning shared pointer,
// which shared_from_this and weak_from_this rely on.
std::shared_ptr<BleCentralManager> BleCentralManager::create(const std::weak_ptr<BleCentralManagerDelegate>& delegate,
                                                             bool showPowerAlert)
{
    // The Private tag keeps any other code from constructing a central directly.
    auto central = std::make_shared<BleCentralManager>(Private{}, showPowerAlert);
    central->m_delegate = delegate;
    central->m_radio = BleRadio::create();
    // The radio is opened last, after the delegate is set, and it reports back into this central.
    central->m_radio->open(central.get());
    return central;
}

BleCentralManager::BleCentralManager(Private, bool showPowerAlert)
    : m_showPowerAlert(showPowerAlert)
{
}

BleCentralManager::~BleCentralManager()
{
    // The radio goes first, so that nothing reports into a half-destroyed central. Peripherals
    // that others still hold are left disconnected.
    m_radio.reset();
    // Peripherals held elsewhere afterwards read Disconnected with no services.
    for (const auto& p : std::as_const(m_peripherals)) {
        p->m_state = BlePeripheralState::Disconnected;
        p->m_services.clear();
    }
}

// Runs the task on the main queue, so every state change and delegate call is serialised there.
// The task is skipped if the central has been destroyed before it runs.
void BleCentralManager::post(std::function<void(BleCentralManager&)> task)
{
    std::weak_ptr<BleCentralManager> weak = weak_from_this();
    DispatchQueue::main()->async([weak, task = std::move(task)] {
        if (auto self = weak.lock())
            task(*self);
    });
}

void BleCentralManager::scanForPeripheralsWithServices(const QList<BleUUID>& serviceUUIDs, bool allowDuplicates)
{
    // While not powered on, m_isScanning stays false, so discoveries are dropped as well.
    if (m_state != BleManagerState::PoweredOn) {
        qCDebug(lcBleCentral) << "scan ignored: the radio is not powered on";
        return;
    }
    m_isScanning = true;
    m_radio->scan(serviceUUIDs, allowDuplicates);
}

void BleCentralManager::stopScan()
{
    // Calling this more than once is harmless; the radio is told to stop only once.
    if (!m_isScanning)
        return;
    m_isScanning = false;
    m_radio->stopScan();
}

void BleCentralManager::connectPeripheral(const std::shared_ptr<BlePeripheral>& peripheral)
{
    // A null peripheral, or one created by another central, is ignored.
    if (!peripheral || peripheral->m_central.lock().get() != this)
        return;
    if (m_state != BleManagerState::PoweredOn) {
        qCDebug(lcBleCentral) << "connect ignored: the radio is not powered on";
        return;
    }
    // Only a Disconnected peripheral can connect, so a repeated connect while Connecting or
    // Connected does nothing.
    if (peripheral->m_state != BlePeripheralState::Disconnected)
        return;
    // The state is set before the radio call, so radioConnected finds the Connecting state it
    // expects.
    peripheral->m_state = BlePeripheralState::Connecting;
    m_radio->connectPeripheral(peripheral->m_identifier);
}

void BleCentralManager::cancelPeripheralConnection(const std::shared_ptr<BlePeripheral>& peripheral)
{
    if (!peripheral || peripheral->m_central.lock().get() != this)
        return;
    switch (peripheral->m_state) {
    case BlePeripheralState::Connected:
        // The radio's disconnect report finishes the change: radioDisconnected accepts it because
        // the state is not Disconnected.
        peripheral->m_state = BlePeripheralState::Disconnecting;
        m_radio->cancelConnection(peripheral->m_identifier);
        break;
    case BlePeripheralState::Connecting:
        // A pending request ends at once; the radio's late answers for it are dropped.
        dropConnection(*peripheral);
        m_radio->cancelConnection(peripheral->m_identifier);
        post([p = peripheral](BleCentralManager& self) {
            if (auto d = self.m_delegate.lock())
                d->centralManagerDidDisconnectPeripheralError(self.shared_from_this(), p, std::nullopt);
        });
        break;
    default:
        break;
    }
}

std::shared_ptr<BlePeripheral> BleCentralManager::peripheralWithIdentifier(const QString& identifier) const
{
    // Identifiers are upper-cased, so "aa:bb" and "AA:BB" name the same peripheral.
    return m_peripherals.value(identifier.toUpper());
}

std::shared_ptr<BlePeripheral> BleCentralManager::peripheralFor(const QString& identifier, const QString& name)
{
    const QString key = identifier.toUpper();
    auto& p = m_peripherals[key];
    if (!p)
        p = std::make_shared<BlePeripheral>(shared_from_this(), key);
    // A null name keeps the previous name, but an empty non-null name replaces it.
    if (!name.isNull())
        p->m_name = name;
    return p;
}

void BleCentralManager::dropConnection(BlePeripheral& peripheral)
{
    peripheral.m_state = BlePeripheralState::Disconnected;
    // Clearing the services also makes characteristicFor fail for this peripheral, which stops the
    // value, write and notify reports for a dropped link.
    peripheral.m_services.clear();
}

// Returns null when the peripheral, the service or the characteristic is unknown.
std::shared_ptr<BleCharacteristic> BleCentralManager::characteristicFor(const QString& peripheral, const BleUUID& service,
                                                                        const BleUUID& characteristic) const
{
    auto p = peripheralWithIdentifier(peripheral);
    if (!p)
        return {};
    auto s = p->serviceWithUUID(service);
    return s ? s->characteristicWithUUID(characteristic) : nullptr;
}

// ---- reports of the radio ----------------------------------------------------------------

void BleCentralManager::radioStateChanged(BleManagerState state)
{
    post([state](BleCentralManager& self) {
        // Connections are dropped before the state and the delegate are updated, and no disconnect
        // reports are sent for them.
        if (state != BleManagerState::PoweredOn) {
            // Leaving PoweredOn ends the scan and every connection, without further reports.
            self.m_isScanning = false;
            for (const auto& p : std::as_const(self.m_peripherals))
                self.dropConnection(*p);
        }
        self.m_state = state;
        if (auto d = self.m_delegate.lock())
            d->centralManagerDidUpdateState(self.shared_from_this());
    });
}

void BleCentralManager::radioDiscovered(const BleAdvertisement& advertisement)
{
    post([advertisement](BleCentralManager& self) {
        // Discoveries outside a scan, or without an identifier, are not recorded.
        if (!self.m_isScanning || advertisement.identifier.isEmpty())
            return;
        auto p = self.peripheralFor(advertisement.identifier, advertisement.name);
        QVariantMap data;
        // The local name key appears only when a name was advertised; the service list is always
        // included, even when empty.
        if (!advertisement.name.isNull())
            data.insert(QString::fromLatin1(BleAdvertisementDataLocalNameKey), advertisement.name);
        QStringList services;
        for (const auto& u : advertisement.serviceUUIDs)
            services << u.toString();
        data.insert(QString::fromLatin1(BleAdvertisementDataServiceUUIDsKey), services);
        if (auto d = self.m_delegate.lock())
            d->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(self.shared_from_this(), p, data,
                                                                        advertisement.rssi);
    });
}

void BleCentralManager::radioConnected(const QString& peripheral)
{
    post([peripheral](BleCentralManager& self) {
        auto p = self.peripheralWithIdentifier(peripheral);
        if (!p)
            return;
        if (p->m_state != BlePeripheralState::Connecting) {
            // An answer to a request that was cancelled meanwhile.
            if (p->m_state == BlePeripheralState::Disconnected && self.m_radio)
                self.m_radio->cancelConnection(p->m_identifier);
            return;
        }
        p->m_state = BlePeripheralState::Connected;
        if (auto d = self.m_delegate.lock())
            d->centralManagerDidConnectPeripheral(self.shared_from_this(), p);
    });
}

void BleCentralManager::radioConnectFailed(const QString& peripheral, const BleError& error)
{
    post([peripheral, error](BleCentralManager& self) {
        auto p = self.peripheralWithIdentifier(peripheral);
        // A failure counts only for a pending request, so late failures for cancelled requests are
        // dropped.
        if (!p || p->m_state != BlePeripheralState::Connecting)
            return;
        self.dropConnection(*p);
        if (auto d = self.m_delegate.lock())
            d->centralManagerDidFailToConnectPeripheralError(self.shared_from_this(), p, error);
    });
}

void BleCentralManager::radioDisconnected(const QString& peripheral, const BleErrorOpt& error)
{
    post([peripheral, error](BleCentralManager& self) {
        auto p = self.peripheralWithIdentifier(peripheral);
        // A disconnect is reported from any other state, including Connecting.
        if (!p || p->m_state == BlePeripheralState::Disconnected)
            return;
        self.dropConnection(*p);
        if (auto d = self.m_delegate.lock())
            d->centralManagerDidDisconnectPeripheralError(self.shared_from_this(), p, error);
    });
}

void BleCentralManager::radioServicesDiscovered(const QString& peripheral, const QList<BleUUID>& services,
                                                const BleErrorOpt& error)
{
    post([peripheral, services, error](BleCentralManager& self) {
        auto p = self.peripheralWithIdentifier(peripheral);
        if (!p || p->m_state != BlePeripheralState::Connected)
            return;
        // On error the service list is left as it was, but the peripheral's delegate is still
        // told.
        if (!error) {
            QList<std::shared_ptr<BleService>> list;
            for (const auto& uuid : services) {
                auto s = p->serviceWithUUID(uuid);
                // Existing service objects are kept by UUID. For example, known services [A,B] and
                // a report of [B,C] give [B,C,A].
                list << (s ? s : std::make_shared<BleService>(p, uuid));
            }
            // Services found earlier and not named this time stay known, as on the platform.
            for (const auto& s : std::as_const(p->m_services))
                if (!list.contains(s))
                    list << s;
            p->m_services = list;
        }
        if (auto d = p->m_delegate.lock())
            d->peripheralDidDiscoverServices(p, error);
    });
}

void BleCentralManager::radioCharacteristicsDiscovered(const QString& peripheral, const BleUUID& service,
                                                       const QList<BleCharacteristicInfo>& characteristics,
                                                       const BleErrorOpt& error)
{
    post([peripheral, service, characteristics, error](BleCentralManager& self) {
        auto p = self.peripheralWithIdentifier(peripheral);
        if (!p || p->m_state != BlePeripheralState::Connected)
            return;
        auto s = p->serviceWithUUID(service);
        // A report for a service that is not known sends no callback at all.
        if (!s)
            return;
        if (!error) {
            for (const auto& info : characteristics) {
                auto c = s->characteristicWithUUID(info.uuid);
                // A known characteristic keeps its object and only takes the new properties; a new
                // one is appended.
                if (c)
                    c->m_properties = info.properties;
                else
                    s->m_characteristics << std::make_shared<BleCharacteristic>(s, info.uuid, info.properties);
            }
        }
        if (auto d = p->m_delegate.lock())
            d->peripheralDidDiscoverCharacteristicsForServiceError(p, s, error);
    });
}

void BleCentralManager::radioValueUpdated(const QString& peripheral, const BleUUID& service,
                                          const BleUUID& characteristic, const QByteArray& value,
                                          const BleErrorOpt& error)
{
    post([peripheral, service, characteristic, value, error](BleCentralManager& self) {
        auto c = self.characteristicFor(peripheral, service, characteristic);
        auto p = self.peripheralWithIdentifier(peripheral);
        if (!c || !p || p->m_state != BlePeripheralState::Connected)
            return;
        // The value is stored only on success, but the delegate gets the characteristic either
        // way.
        if (!error)
            c->m_value = value;
        if (auto d = p->m_delegate.lock())
            d->peripheralDidUpdateValueForCharacteristicError(p, c, error);
    });
}

void BleCentralManager::radioValueWritten(const QString& peripheral, const BleUUID& service,
                                          const BleUUID& characteristic, const BleErrorOpt& error)
{
    post([peripheral, service, characteristic, error](BleCentralManager& self) {
        auto c = self.characteristicFor(peripheral, service, characteristic);
        auto p = self.peripheralWithIdentifier(peripheral);
        // No connection state is checked here, but a dropped link has no services, so the lookup
        // already fails.
        if (!c || !p)
            return;
        if (auto d = p->m_delegate.lock())
            d->peripheralDidWriteValueForCharacteristicError(p, c, error);
    });
}

void BleCentralManager::radioNotifyStateUpdated(const QString& peripheral, const BleUUID& service,
                                                const BleUUID& characteristic, bool enabled,
                                                const BleErrorOpt& error)
{
    post([peripheral, service, characteristic, enabled, error](BleCentralManager& self) {
        auto c = self.characteristicFor(peripheral, service, characteristic);
        auto p = self.peripheralWithIdentifier(peripheral);
        if (!c || !p)
            return;
        // The notifying flag changes only on success, so after an error it shows the last
        // confirmed state.
        if (!error)
            c->m_isNotifying = enabled;
        if (auto d = p->m_delegate.lock())
            d->peripheralDidUpdateNotificationStateForCharacteristicError(p, c, error);
    });
}

} // namespace platform
