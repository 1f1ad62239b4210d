#pragma once
// The socket side of qb-blesim: a local server speaking the simulated-radio protocol
// (README.md) with any number of phones (clients). Each client scans, connects and talks to
// the simulated peripherals on its own; a peripheral takes one connection at a time.

#include "devkit/blesim/BleSimPeripheral.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QSet>

#include <memory>
#include <vector>

class QLocalSocket;

class BleSimServer : public QObject {
public:
    BleSimServer(std::vector<std::unique_ptr<BleSimPeripheral>> devices, platform::BleManagerState radioState,
                 bool verbose);
    ~BleSimServer() override;

    // Listens at the path (a stale socket file there is replaced); false with a message when it
    // cannot.
    bool listen(const QString& path, QString* error);

private:
    struct Session {
        QLocalSocket* socket = nullptr;
        bool scanning = false;
        bool allowDuplicates = false;
        QList<platform::BleUUID> scanServices;
        QSet<QString> reported;
        QSet<QString> notifying; // "<device id>/<characteristic>"
    };

    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void onClientGone(QLocalSocket* socket);
    void handle(Session& session, const QJsonObject& message);
    void send(Session& session, const QJsonObject& message);
    void advertiseTo(Session& session);
    BleSimPeripheral* device(const QString& id) const;
    Session* ownerOf(const BleSimPeripheral* device);
    void disconnectDevice(BleSimPeripheral* device, Session* session, bool report);

    QLocalServer m_server;
    std::vector<std::unique_ptr<BleSimPeripheral>> m_devices;
    platform::BleManagerState m_radioState;
    bool m_verbose;
    QHash<QLocalSocket*, Session> m_sessions;
    QHash<const BleSimPeripheral*, QLocalSocket*> m_connections; // device -> the client holding it
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
