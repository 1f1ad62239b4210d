/*
 * Serves simulated BLE peripherals to clients over a local socket, one JSON message per line. Each
 * client socket has a Session holding its scan settings, the peripherals already reported and its
 * notification subscriptions, while m_connections maps each connected peripheral to the single
 * socket that owns it. Messages go through handle, which answers scans, connections, discovery,
 * subscriptions, writes and reads. Peripheral notifications come back through a closure handed
 * over at connect and reach the client only while it is subscribed. A client going away
 * disconnects every peripheral it held and removes its session.
 */
#include "devkit/blesim/BleSimServer.h"

#include "platform/bluetooth/SimBleProtocol.h"
#include "platform/bluetooth/SimBleRadio.h"

#include <QFile>
#include <QJsonArray>
#include <QLocalSocket>
#include <QTextStream>

using namespace platform;
using namespace platform::SimBleProtocol;

namespace {
// Shorthand for the Latin-1 keys and event names used throughout.
inline QString k(const char* s) { return QString::fromLatin1(s); }

// Every event has an "ev" name, plus the peripheral id when one is given.
QJsonObject makeEvent(const char* name, const QString& id = {})
{
    QJsonObject o{{k("ev"), k(name)}};
    if (!id.isEmpty())
        o.insert(k("id"), id);
    return o;
}

QJsonObject errorEvent(const char* name, const QString& id, int code, const QString& message)
{
    QJsonObject o = makeEvent(name, id);
    o.insert(k("error"), errorToJson(BleError{code, message}));
    return o;
}
} // namespace

// Each peripheral gets a log callback that prints its commands under its name, and only when the
// server is verbose.
BleSimServer::BleSimServer(std::vector<std::unique_ptr<BleSimPeripheral>> devices, BleManagerState radioState, bool verbose)
    : m_devices(std::move(devices)), m_radioState(radioState), m_verbose(verbose)
{
    // Restricts the socket to the user running the server.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] { onNewConnection(); });
    for (auto& d : m_devices) {
        const QString name = d->name();
        d->log = [this, name](const QString& line) {
            if (m_verbose)
                QTextStream(stderr) << "qb-blesim: " << name << ": " << line << Qt::endl;
        };
    }
}

// The notify closures in the peripherals keep only a weak reference to m_alive, which expires when
// the server is destroyed.
BleSimServer::~BleSimServer()
{
    *m_alive = false;
    // Signals from sockets still open would otherwise reach a server being destroyed.
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
        QObject::disconnect(it.key(), nullptr, this, nullptr);
}

bool BleSimServer::listen(const QString& path, QString* error)
{
    // A socket file left by an earlier run would make listen fail.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    return true;
}

void BleSimServer::onNewConnection()
{
    // Takes every pending connection, not just one per signal.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        Session session;
        session.socket = socket;
        m_sessions.insert(socket, session);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { onClientGone(socket); });
    }
}

void BleSimServer::onClientGone(QLocalSocket* socket)
{
    auto it = m_sessions.find(socket);
    if (it == m_sessions.end())
        return;
    // Every peripheral this client owned is released without a "disconnected" event, since nobody
    // is left to receive it.
    for (auto& d : m_devices)
        if (m_connections.value(d.get()) == socket)
            disconnectDevice(d.get(), &*it, false);
    m_sessions.erase(it);
    // Deleted later because this runs from the socket's own disconnected signal.
    socket->deleteLater();
}

void BleSimServer::onReadyRead(QLocalSocket* socket)
{
    // Whole lines only; a partial line stays buffered until its newline arrives.
    while (m_sessions.contains(socket) && socket->canReadLine()) {
        // Reads one byte past the limit, so a line without a newline here is longer than the limit
        // and the client is cut off.
        QByteArray line = socket->readLine(SimBleRadio::kMaxLineLength + 1);
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        line.chop(1);
        // Lines that do not decode to a message are skipped.
        if (auto message = decodeLine(line))
            handle(m_sessions[socket], *message);
    }
    // More pending bytes than a line may hold, with no newline among them, can never form a valid
    // line.
    if (socket->bytesAvailable() > SimBleRadio::kMaxLineLength)
        socket->abort();
}

void BleSimServer::send(Session& session, const QJsonObject& message)
{
    // Messages to a socket that is no longer connected are dropped.
    if (session.socket && session.socket->state() == QLocalSocket::ConnectedState)
        session.socket->write(encodeLine(message));
}

BleSimPeripheral* BleSimServer::device(const QString& id) const
{
    for (const auto& d : m_devices)
        if (d->identifier().compare(id, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

BleSimServer::Session* BleSimServer::ownerOf(const BleSimPeripheral* device)
{
    // A peripheral with no connection gives a null socket, which matches no session.
    QLocalSocket* socket = m_connections.value(device);
    auto it = m_sessions.find(socket);
    return it == m_sessions.end() ? nullptr : &*it;
}

void BleSimServer::advertiseTo(Session& session)
{
    // Advertising needs an active scan and a powered-on radio.
    if (!session.scanning || m_radioState != BleManagerState::PoweredOn)
        return;
    for (const auto& d : m_devices) {
        if (!d->advertises() || m_connections.contains(d.get()))
            continue; // a connected peripheral stops advertising
        // An empty service filter takes every peripheral; otherwise one advertised service in the
        // filter is enough.
        bool wanted = session.scanServices.isEmpty();
        for (const auto& s : d->advertisedServices())
            wanted = wanted || session.scanServices.contains(s);
        // Without allowDuplicates, each peripheral is reported once per scan.
        if (!wanted || (!session.allowDuplicates && session.reported.contains(d->identifier())))
            continue;
        session.reported.insert(d->identifier());
        QJsonObject o = makeEvent("discovered", d->identifier());
        if (!d->name().isNull())
            o.insert(k("name"), d->name());
        o.insert(k("services"), uuidsToJson(d->advertisedServices()));
        // Every discovery reports the same fixed signal strength.
        o.insert(k("rssi"), -48);
        send(session, o);
    }
}

void BleSimServer::disconnectDevice(BleSimPeripheral* device, Session* session, bool report)
{
    // The peripheral is freed and told first, then the session loses its subscriptions, keyed
    // "ID/characteristic", for this peripheral.
    m_connections.remove(device);
    device->disconnected();
    if (session) {
        const QString prefix = device->identifier() + QLatin1Char('/');
        for (auto it = session->notifying.begin(); it != session->notifying.end();)
            it = it->startsWith(prefix) ? session->notifying.erase(it) : std::next(it);
        if (report)
            send(*session, makeEvent("disconnected", device->identifier()));
    }
}

void BleSimServer::handle(Session& session, const QJsonObject& m)
{
    const QString op = m.value(k("op")).toString();
    // The id is uppercased to match the identifiers the peripherals give.
    const QString id = m.value(k("id")).toString().toUpper();
    const BleUUID service = BleUUID::fromString(m.value(k("service")).toString());
    const BleUUID characteristic = BleUUID::fromString(m.value(k("characteristic")).toString());
    BleSimPeripheral* d = id.isEmpty() ? nullptr : device(id);
    // True only when this client owns the peripheral's connection; most operations below need it.
    const bool mine = d && m_connections.value(d) == session.socket;

    if (op == QLatin1String("hello")) {
        QJsonObject o = makeEvent("state");
        o.insert(k("state"), stateName(m_radioState));
        send(session, o);
    } else if (op == QLatin1String("scan")) {
        session.scanning = true;
        session.scanServices = uuidsFromJson(m.value(k("services")));
        session.allowDuplicates = m.value(k("allowDuplicates")).toBool();
        // A new scan forgets earlier reports, so every matching peripheral is announced again.
        session.reported.clear();
        advertiseTo(session);
    } else if (op == QLatin1String("stopScan")) {
        session.scanning = false;
    } else if (op == QLatin1String("connect")) {
        // Error 1 covers both an unknown id and a radio that is not powered on.
        if (!d || m_radioState != BleManagerState::PoweredOn) {
            send(session, errorEvent("connectFailed", id, 1, QStringLiteral("no such peripheral")));
        } else if (m_connections.contains(d)) {
            // A second connect from the owner just repeats "connected"; another client gets error
            // 2.
            if (!mine)
                send(session, errorEvent("connectFailed", id, 2, QStringLiteral("the peripheral is connected to another central")));
            else
                send(session, makeEvent("connected", id));
        } else {
            m_connections.insert(d, session.socket);
            QLocalSocket* socket = session.socket;
            std::weak_ptr<bool> alive = m_alive;
            // The closure finds its session by socket on every call, so notifications for a client
            // that has gone are dropped.
            d->connected([this, alive, socket, id](const BleUUID& s, const BleUUID& c, const QByteArray& value) {
                if (alive.expired())
                    return;
                auto it = m_sessions.find(socket);
                // Subscriptions are keyed by peripheral id and characteristic, not service.
                if (it == m_sessions.end() || !it->notifying.contains(id + QLatin1Char('/') + c.toString()))
                    return; // nobody listens: the value is lost, as over the air
                QJsonObject o = makeEvent("value", id);
                o.insert(k("service"), s.toString());
                o.insert(k("characteristic"), c.toString());
                o.insert(k("value"), QString::fromLatin1(value.toHex()));
                send(*it, o);
            });
            send(session, makeEvent("connected", id));
        }
    } else if (op == QLatin1String("cancel")) {
        // A cancel from a client that does not own the connection is ignored without an answer.
        if (mine)
            disconnectDevice(d, &session, true);
    } else if (!mine) {
        // Everything below needs this client's connection.
        if (op == QLatin1String("write") && m.value(k("withResponse")).toBool()) {
            QJsonObject o = errorEvent("written", id, 3, QStringLiteral("not connected"));
            o.insert(k("service"), service.toString());
            o.insert(k("characteristic"), characteristic.toString());
            send(session, o);
        }
    } else if (op == QLatin1String("discoverServices")) {
        const QList<BleUUID> wanted = uuidsFromJson(m.value(k("services")));
        QList<BleUUID> found;
        // An empty filter returns every service.
        for (const auto& s : d->services())
            if (wanted.isEmpty() || wanted.contains(s))
                found << s;
        QJsonObject o = makeEvent("services", id);
        o.insert(k("services"), uuidsToJson(found));
        send(session, o);
    } else if (op == QLatin1String("discoverCharacteristics")) {
        const QList<BleUUID> wanted = uuidsFromJson(m.value(k("characteristics")));
        QJsonArray list;
        for (const auto& c : d->characteristics(service))
            if (wanted.isEmpty() || wanted.contains(c.uuid))
                list.append(QJsonObject{{k("uuid"), c.uuid.toString()}, {k("properties"), int(c.properties)}});
        QJsonObject o = makeEvent("characteristics", id);
        o.insert(k("service"), service.toString());
        o.insert(k("characteristics"), list);
        send(session, o);
    } else if (op == QLatin1String("notify")) {
        const bool enabled = m.value(k("enabled")).toBool();
        // An unknown characteristic gets error 4, and the answer reports notifications as off.
        QJsonObject o = d->hasCharacteristic(service, characteristic)
                            ? makeEvent("notifyState", id)
                            : errorEvent("notifyState", id, 4, QStringLiteral("no such characteristic"));
        o.insert(k("service"), service.toString());
        o.insert(k("characteristic"), characteristic.toString());
        o.insert(k("enabled"), enabled && d->hasCharacteristic(service, characteristic));
        const QString key = id + QLatin1Char('/') + characteristic.toString();
        // Disabling, or naming an unknown characteristic, removes any subscription under the same
        // key.
        if (enabled && d->hasCharacteristic(service, characteristic))
            session.notifying.insert(key);
        else
            session.notifying.remove(key);
        send(session, o);
    } else if (op == QLatin1String("write")) {
        const bool known = d->hasCharacteristic(service, characteristic);
        // The answer goes out before the peripheral handles the value, so "written" arrives ahead
        // of any notification the write causes.
        if (m.value(k("withResponse")).toBool()) {
            QJsonObject o = known ? makeEvent("written", id) : errorEvent("written", id, 4, QStringLiteral("no such characteristic"));
            o.insert(k("service"), service.toString());
            o.insert(k("characteristic"), characteristic.toString());
            send(session, o);
        }
        // Values for unknown characteristics are not passed to the peripheral.
        if (known)
            d->write(service, characteristic, QByteArray::fromHex(m.value(k("value")).toString().toLatin1()));
    } else if (op == QLatin1String("read")) {
        QJsonObject o = makeEvent("value", id);
        o.insert(k("service"), service.toString());
        o.insert(k("characteristic"), characteristic.toString());
        // The value is sent hex-encoded, like notifications.
        o.insert(k("value"), QString::fromLatin1(d->read(service, characteristic).toHex()));
        send(session, o);
    }
}
