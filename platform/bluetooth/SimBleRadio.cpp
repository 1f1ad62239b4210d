/*
 * Stands in for a Bluetooth radio by talking to a simulator process over a local socket, one JSON
 * message per line. Each radio call becomes an op message sent through send(), which drops it
 * while the socket is unconnected. Simulator events arrive through onReadyRead, and handle()
 * decodes them and passes them to the listener. Losing the socket, or failing to reach it, reports
 * every connected peripheral as disconnected, sets PoweredOff and retries once a second until the
 * simulator is back. Apart from that, the state comes only from the simulator's state events.
 */
#include "platform/bluetooth/SimBleRadio.h"

#include "platform/bluetooth/SimBleProtocol.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <QDir>
#include <QJsonArray>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSimRadio, "quellbreeze.ble.sim")

namespace platform {

using namespace SimBleProtocol;

namespace {
inline QString k(const char* s) { return QString::fromLatin1(s); }
constexpr double kRetrySeconds = 1.0;
} // namespace

QString SimBleRadio::defaultSocketPath()
{
    // Uses the user's runtime directory, or the temp directory when none is known; the
    // ble/simSocket setting overrides the whole path.
    QString runDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runDir.isEmpty())
        runDir = QDir::tempPath();
    return Settings::string(QStringLiteral("ble/simSocket"), runDir + QStringLiteral("/quellbreeze-blesim.sock"));
}

SimBleRadio::SimBleRadio()
    : SimBleRadio(defaultSocketPath())
{
}

SimBleRadio::SimBleRadio(const QString& socketPath)
    : m_socketPath(socketPath)
{
}

SimBleRadio::~SimBleRadio()
{
    // m_closing is set first so that no handler or pending retry reconnects during teardown.
    // Handlers are cut before abort, so the state change that abort causes is not reported.
    m_closing = true;
    if (m_retry)
        m_retry->invalidate();
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->abort();
        delete m_socket;
    }
}

void SimBleRadio::open(BleRadioListener* listener)
{
    m_listener = listener;
    connectToSimulator();
}

void SimBleRadio::connectToSimulator()
{
    if (m_closing)
        return;
    if (!m_socket) {
        // The socket is made once and reused for every retry. It is the context of its own
        // handlers, so disconnecting it in the destructor removes them all.
        m_socket = new QLocalSocket;
        QObject::connect(m_socket, &QLocalSocket::connected, m_socket, [this] { onConnected(); });
        QObject::connect(m_socket, &QLocalSocket::readyRead, m_socket, [this] { onReadyRead(); });
        // A failed attempt and a lost connection both end in the unconnected state.
        QObject::connect(m_socket, &QLocalSocket::stateChanged, m_socket, [this](QLocalSocket::LocalSocketState s) {
            if (s == QLocalSocket::UnconnectedState)
                onDisconnected();
        });
        QObject::connect(m_socket, &QLocalSocket::errorOccurred, m_socket, [this](QLocalSocket::LocalSocketError) {
            // When both this handler and the stateChanged handler fire, the second onDisconnected
            // finds m_connected empty, the state already PoweredOff and a retry pending, so it
            // adds nothing.
            if (m_socket->state() == QLocalSocket::UnconnectedState)
                onDisconnected();
        });
    }
    m_socket->connectToServer(m_socketPath);
}

void SimBleRadio::scheduleRetry()
{
    if (m_closing || (m_retry && m_retry->isValid()))
        return;
    m_retry = RunLoopTimer::schedule(kRetrySeconds, false, [this] {
        // The handle is cleared first so that a failing attempt can schedule the next retry.
        m_retry.reset();
        if (m_socket && m_socket->state() == QLocalSocket::UnconnectedState)
            connectToSimulator();
    });
}

void SimBleRadio::onConnected()
{
    qCDebug(lcSimRadio) << "connected to the simulator at" << m_socketPath;
    // The hello carries the protocol version; the radio state comes later from the simulator's
    // state event.
    send({{k("op"), k("hello")}, {k("version"), kVersion}});
}

void SimBleRadio::onDisconnected()
{
    if (m_closing)
        return;
    // Everything the simulator held ends with it.
    const QSet<QString> connected = std::exchange(m_connected, {});
    for (const QString& id : connected)
        m_listener->radioDisconnected(id, BleError{1, QStringLiteral("the simulated radio went away")});
    setState(BleManagerState::PoweredOff);
    scheduleRetry();
}

void SimBleRadio::setState(BleManagerState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state != BleManagerState::PoweredOn)
        m_connected.clear();
    m_listener->radioStateChanged(state);
}

void SimBleRadio::onReadyRead()
{
    while (m_socket && m_socket->canReadLine()) {
        // readLine stops after kMaxLineLength bytes, so a result without its newline means the
        // line is longer than allowed. The connection is then aborted, which leads to
        // onDisconnected and a retry.
        QByteArray line = m_socket->readLine(kMaxLineLength + 1);
        if (!line.endsWith('\n')) {
            qCWarning(lcSimRadio) << "line too long from the simulator; dropping the connection";
            m_socket->abort();
            return;
        }
        line.chop(1);
        if (auto message = decodeLine(line))
            handle(*message);
        else
            qCWarning(lcSimRadio) << "unreadable message from the simulator";
    }
    // A partial line already past the limit is refused here, so an overlong line is caught while
    // its end is still missing.
    if (m_socket && m_socket->bytesAvailable() > kMaxLineLength) {
        qCWarning(lcSimRadio) << "line too long from the simulator; dropping the connection";
        m_socket->abort();
    }
}

void SimBleRadio::handle(const QJsonObject& m)
{
    const QString ev = m.value(k("ev")).toString();
    // Ids are upper-cased to match the upper-case form used for identifiers. Missing members read
    // as empty strings and null UUIDs.
    const QString id = m.value(k("id")).toString().toUpper();
    const BleErrorOpt error = errorFromMessage(m);
    const BleUUID service = BleUUID::fromString(m.value(k("service")).toString());
    const BleUUID characteristic = BleUUID::fromString(m.value(k("characteristic")).toString());

    if (ev == QLatin1String("state")) {
        setState(stateFromName(m.value(k("state")).toString()));
    } else if (ev == QLatin1String("discovered")) {
        BleAdvertisement ad;
        ad.identifier = id;
        if (m.contains(k("name")))
            ad.name = m.value(k("name")).toString();
        ad.serviceUUIDs = uuidsFromJson(m.value(k("services")));
        ad.rssi = m.value(k("rssi")).toInt();
        m_listener->radioDiscovered(ad);
    } else if (ev == QLatin1String("connected")) {
        m_connected.insert(id);
        m_listener->radioConnected(id);
    } else if (ev == QLatin1String("connectFailed")) {
        m_connected.remove(id);
        // Without an error member, the failure gets code 2 and a generic message.
        m_listener->radioConnectFailed(id, error.value_or(BleError{2, QStringLiteral("connection failed")}));
    } else if (ev == QLatin1String("disconnected")) {
        m_connected.remove(id);
        m_listener->radioDisconnected(id, error);
    } else if (ev == QLatin1String("services")) {
        m_listener->radioServicesDiscovered(id, uuidsFromJson(m.value(k("services"))), error);
    } else if (ev == QLatin1String("characteristics")) {
        QList<BleCharacteristicInfo> list;
        for (const auto& v : m.value(k("characteristics")).toArray()) {
            const QJsonObject c = v.toObject();
            BleCharacteristicInfo info{BleUUID::fromString(c.value(k("uuid")).toString()),
                                       uint32_t(c.value(k("properties")).toInt())};
            if (!info.uuid.isNull())
                list << info;
        }
        m_listener->radioCharacteristicsDiscovered(id, service, list, error);
    } else if (ev == QLatin1String("value")) {
        // The value arrives as hex text; for example, "01ab" becomes the two bytes 0x01 and 0xAB.
        m_listener->radioValueUpdated(id, service, characteristic,
                                      QByteArray::fromHex(m.value(k("value")).toString().toLatin1()), error);
    } else if (ev == QLatin1String("written")) {
        m_listener->radioValueWritten(id, service, characteristic, error);
    } else if (ev == QLatin1String("notifyState")) {
        m_listener->radioNotifyStateUpdated(id, service, characteristic, m.value(k("enabled")).toBool(), error);
    } else {
        qCDebug(lcSimRadio) << "unknown event from the simulator" << ev;
    }
}

void SimBleRadio::send(const QJsonObject& message)
{
    // Messages are dropped, not queued, while the socket is not connected, so calls made then have
    // no effect.
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return;
    m_socket->write(encodeLine(message));
}

void SimBleRadio::scan(const QList<BleUUID>& services, bool allowDuplicates)
{
    send({{k("op"), k("scan")}, {k("services"), uuidsToJson(services)}, {k("allowDuplicates"), allowDuplicates}});
}

void SimBleRadio::stopScan()
{
    send({{k("op"), k("stopScan")}});
}

void SimBleRadio::connectPeripheral(const QString& peripheral)
{
    // Unlike the other calls, a connect while unconnected is answered at once with error 1, so the
    // caller is not left waiting.
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState) {
        m_listener->radioConnectFailed(peripheral, BleError{1, QStringLiteral("the simulated radio is off")});
        return;
    }
    // The peripheral counts as connected from the request on, so losing the simulator before its
    // answer reports it through radioDisconnected.
    m_connected.insert(peripheral);
    send({{k("op"), k("connect")}, {k("id"), peripheral}});
}

void SimBleRadio::cancelConnection(const QString& peripheral)
{
    send({{k("op"), k("cancel")}, {k("id"), peripheral}});
}

void SimBleRadio::discoverServices(const QString& peripheral, const QList<BleUUID>& services)
{
    send({{k("op"), k("discoverServices")}, {k("id"), peripheral}, {k("services"), uuidsToJson(services)}});
}

void SimBleRadio::discoverCharacteristics(const QString& peripheral, const BleUUID& service,
                                          const QList<BleUUID>& characteristics)
{
    send({{k("op"), k("discoverCharacteristics")},
          {k("id"), peripheral},
          {k("service"), service.toString()},
          {k("characteristics"), uuidsToJson(characteristics)}});
}

void SimBleRadio::writeValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                             const QByteArray& value, bool withResponse)
{
    // Bytes go out as lower-case hex text; for example, 0x01 0xAB is sent as "01ab".
    send({{k("op"), k("write")},
          {k("id"), peripheral},
          {k("service"), service.toString()},
          {k("characteristic"), characteristic.toString()},
          {k("value"), QString::fromLatin1(value.toHex())},
          {k("withResponse"), withResponse}});
}

void SimBleRadio::readValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic)
{
    send({{k("op"), k("read")},
          {k("id"), peripheral},
          {k("service"), service.toString()},
          {k("characteristic"), characteristic.toString()}});
}

void SimBleRadio::setNotifyValue(const QString& peripheral, const BleUUID& service, const BleUUID& characteristic,
                                 bool enabled)
{
    send({{k("op"), k("notify")},
          {k("id"), peripheral},
          {k("service"), service.toString()},
          {k("characteristic"), characteristic.toString()},
          {k("enabled"), enabled}});
}

} // namespace platform
