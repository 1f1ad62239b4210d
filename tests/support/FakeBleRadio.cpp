/*
 * Tests reach the code under test through BleRadio's factory. install registers a factory that
 * makes radios holding only a weak pointer to the hub, and each new radio becomes the hub's
 * current radio. Calls from the code under test go to the radio: it records a text line in
 * requests (or an entry in writes) and answers at once through the listener given to open. Calls
 * from the test go to the hub, which pushes events into the current radio's listener and does
 * nothing when there is no radio or listener.
 */
#include "tests/support/FakeBleRadio.h"

using namespace platform;

namespace qbtest {

std::shared_ptr<FakeBleRadioHub> FakeBleRadioHub::install(BleManagerState initialState)
{
    auto hub = std::make_shared<FakeBleRadioHub>();
    hub->m_state = initialState;
    std::weak_ptr<FakeBleRadioHub> weak = hub;
    // The weak pointer keeps the factory from holding the hub alive; radios that outlive the hub
    // fail every lock() and record nothing.
    BleRadio::setFactory([weak]() -> std::unique_ptr<BleRadio> { return std::make_unique<FakeBleRadio>(weak); });
    return hub;
}

FakeBleRadioHub::~FakeBleRadioHub()
{
    // Uninstalls the factory; radios already made stay, but they lose their hub.
    BleRadio::setFactory({});
}

FakeBlePeripheral FakeBleRadioHub::makerDevice(const QString& identifier, const QString& name)
{
    FakeBlePeripheral p;
    // Upper-cased to match the upper-cased identifiers that the hub's event methods send.
    p.identifier = identifier.toUpper();
    p.name = name;
    // Scan filters match only the advertised list, while services are the keys looked up by
    // service and characteristic discovery.
    p.advertised = {BleUUID(0xFFF0)};
    p.services.insert(BleUUID(0xFFE0), {BleUUID(0xFFE4)});
    p.services.insert(BleUUID(0xFFE5), {BleUUID(0xFFE9)});
    p.services.insert(BleUUID(0xFFC0), {BleUUID(0xFFC1), BleUUID(0xFFC2)});
    return p;
}

void FakeBleRadioHub::addPeripheral(const FakeBlePeripheral& peripheral)
{
    m_peripherals << peripheral;
}

FakeBlePeripheral* FakeBleRadioHub::peripheral(const QString& identifier)
{
    // Returns a pointer into m_peripherals, which a later addPeripheral may invalidate by growing
    // the list.
    for (auto& p : m_peripherals)
        if (p.identifier.compare(identifier, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void FakeBleRadioHub::setState(BleManagerState state)
{
    // The state is kept so that a radio opened later reports it from open.
    m_state = state;
    if (m_radio && m_radio->listener())
        m_radio->listener()->radioStateChanged(state);
}

void FakeBleRadioHub::advertise(const QString& identifier)
{
    auto* p = peripheral(identifier);
    if (!p || !m_radio || !m_radio->listener())
        return;
    // Every advertisement carries an RSSI of -50.
    m_radio->listener()->radioDiscovered(BleAdvertisement{p->identifier, p->name, p->advertised, -50});
}

void FakeBleRadioHub::notify(const QString& identifier, BleUUID service, BleUUID characteristic, const QByteArray& value)
{
    if (m_radio && m_radio->listener())
        m_radio->listener()->radioValueUpdated(identifier.toUpper(), service, characteristic, value, std::nullopt);
}

void FakeBleRadioHub::connectNow(const QString& identifier)
{
    if (m_radio && m_radio->listener()) {
        // Marked connected before the event, so a later cancelConnection reports a disconnect.
        m_radio->markConnected(identifier.toUpper(), true);
        m_radio->listener()->radioConnected(identifier.toUpper());
    }
}

void FakeBleRadioHub::dropConnection(const QString& identifier)
{
    if (m_radio && m_radio->listener()) {
        m_radio->markConnected(identifier.toUpper(), false);
        // Error code 9 separates a drop from a cancel, which reports no error.
        m_radio->listener()->radioDisconnected(identifier.toUpper(), BleError{9, QStringLiteral("dropped")});
    }
}

// Counts requests starting with the prefix; for example, count("connect ") counts every connect
// attempt.
int FakeBleRadioHub::count(const QString& requestPrefix) const
{
    int n = 0;
    for (const auto& r : requests)
        n += r.startsWith(requestPrefix) ? 1 : 0;
    return n;
}

FakeBleRadio::FakeBleRadio(std::weak_ptr<FakeBleRadioHub> hub)
    : m_hub(std::move(hub))
{
    // The newest radio becomes the target of hub events, replacing any earlier one.
    if (auto h = m_hub.lock())
        h->m_radio = this;
}

FakeBleRadio::~FakeBleRadio()
{
    // Clears only if still current, so destroying an older radio leaves a newer one attached.
    if (auto h = m_hub.lock(); h && h->m_radio == this)
        h->m_radio = nullptr;
}

void FakeBleRadio::markConnected(const QString& peripheral, bool connected)
{
    // Removing first keeps each identifier in the list at most once.
    m_connected.removeAll(peripheral);
    if (connected)
        m_connected << peripheral;
}

void FakeBleRadio::open(BleRadioListener* listener)
{
    m_listener = listener;
    // Reports the hub's state as the listener's first event.
    if (auto h = m_hub.lock())
        listener->radioStateChanged(h->m_state);
}

void FakeBleRadio::scan(const QList<BleUUID>& services, bool)
{
    auto h = m_hub.lock();
    if (!h)
        return;
    QStringList names;
    for (const auto& s : services)
        names << s.toString();
    // The filter is joined with commas; an empty filter records just "scan ".
    h->requests << QStringLiteral("scan ") + names.join(QLatin1Char(','));
    m_scanServices = services;
    m_scanning = true;
    for (const auto& p : std::as_const(h->m_peripherals)) {
        // An empty filter matches every peripheral; otherwise any shared advertised service does.
        // Each added peripheral is reported once per scan call, whatever allowDuplicates says.
        bool wanted = services.isEmpty();
        for (const auto& s : services)
            wanted = wanted || p.advertised.contains(s);
        if (wanted)
            m_listener->radioDiscovered(BleAdvertisement{p.identifier, p.name, p.advertised, -50});
    }
}

void FakeBleRadio::stopScan()
{
    if (auto h = m_hub.lock())
        h->requests << QStringLiteral("stopScan");
    m_scanning = false;
}

void FakeBleRadio::connectPeripheral(const QString& peripheral)
{
    auto h = m_hub.lock();
    if (!h)
        return;
    h->requests << QStringLiteral("connect ") + peripheral;
    auto* p = h->peripheral(peripheral);
    // An unknown peripheral or Fail mode reports code 2. Pending records the attempt and sends
    // nothing, leaving the outcome to connectNow or dropConnection.
    if (!p || p->connectMode == FakeBlePeripheral::ConnectMode::Fail) {
        m_listener->radioConnectFailed(peripheral, BleError{2, QStringLiteral("failed")});
        return;
    }
    if (p->connectMode == FakeBlePeripheral::ConnectMode::Pending)
        return;
    markConnected(peripheral, true);
    m_listener->radioConnected(peripheral);
}

void FakeBleRadio::cancelConnection(const QString& peripheral)
{
    if (auto h = m_hub.lock())
        h->requests << QStringLiteral("cancel ") + peripheral;
    // Cancelling a peripheral that is not connected is only recorded.
    if (m_connected.contains(peripheral)) {
        markConnected(peripheral, false);
        m_listener->radioDisconnected(peripheral, std::nullopt);
    }
}

void FakeBleRadio::discoverServices(const QString& peripheral, const QList<BleUUID>& services)
{
    auto h = m_hub.lock();
    if (!h)
        return;
    h->requests << QStringLiteral("services ") + peripheral;
    auto* p = h->peripheral(peripheral);
    if (!p)
        return;
    QList<BleUUID> found;
    for (auto it = p->services.cbegin(); it != p->services.cend(); ++it)
        if (services.isEmpty() || services.contains(it.key()))
            found << it.key();
    // Sorted by string so the order does not depend on QHash iteration.
    std::sort(found.begin(), found.end(), [](const BleUUID& a, const BleUUID& b) { return a.toString() < b.toString(); });
    m_listener->radioServicesDiscovered(peripheral, found, std::nullopt);
}

void FakeBleRadio::discoverCharacteristics(const QString& peripheral, const BleUUID& service,
                                           const QList<BleUUID>& characteristics)
{
    auto h = m_hub.lock();
    if (!h)
        return;
    h->requests << QStringLiteral("characteristics %1 %2").arg(peripheral, service.toString());
    auto* p = h->peripheral(peripheral);
    if (!p)
        return;
    QList<BleCharacteristicInfo> list;
    // An unknown service still gets a report, with an empty list; every characteristic gets the
    // same three properties.
    for (const auto& c : p->services.value(service))
        if (characteristics.isEmpty() || characteristics.contains(c))
            list << BleCharacteristicInfo{c, BleCharacteristicPropertyNotify | BleCharacteristicPropertyWrite
                                                 | BleCharacteristicPropertyWriteWithoutResponse};
    m_listener->radioCharacteristicsDiscovered(peripheral, service, list, std::nullopt);
}

void FakeBleRadio::writeValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                              const QByteArray& value, bool withResponse)
{
    auto h = m_hub.lock();
    if (!h)
        return;
    FakeBleWrite w{peripheral, service, characteristic, value, withResponse};
    h->writes << w;
    // The acknowledgement comes before onWrite, so a scripted reply arrives after
    // radioValueWritten; writes without response get no acknowledgement.
    if (withResponse)
        m_listener->radioValueWritten(peripheral, service, characteristic, std::nullopt);
    if (h->onWrite)
        h->onWrite(w);
}

void FakeBleRadio::readValue(const QString& peripheral, const BleUUID&, const BleUUID& characteristic)
{
    // Reads are only recorded; a value reaches the listener only when the test pushes one through
    // the hub's notify.
    if (auto h = m_hub.lock())
        h->requests << QStringLiteral("read %1 %2").arg(peripheral, characteristic.toString());
}

void FakeBleRadio::setNotifyValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                                  bool enabled)
{
    // Records enabled as 1 or 0, then confirms the new notify state at once.
    if (auto h = m_hub.lock())
        h->requests << QStringLiteral("notify %1 %2 %3").arg(peripheral, characteristic.toString()).arg(enabled ? 1 : 0);
    m_listener->radioNotifyStateUpdated(peripheral, service, characteristic, enabled, std::nullopt);
}

} // namespace qbtest
