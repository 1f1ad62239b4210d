#pragma once
// A simulated purifier or ventilation unit logged in as <device id>@localhost/vextora (or
// /vextora_fas). It follows the device command protocol:
//   "realtimeInfoReq"      answered with its state ("cleanerState")
//   "userOption"           applied (when it names this device), then the new state reported
//   "SetFilterForceState"  1 marks a filter replaced, 5 cleaned; then the new state reported
//   "factoryConfigReq"     a ventilation unit answers "factoryConfigRes" with its air volumes
// Answers to a query go to the sender's full address. A state that a command changed is reported
// to the sender and to every client of a follower that is on line (see SimAccount), as a device
// tells all who follow it; a follower's client that comes on line is told the current state at
// once. Bodies are framed by the product's codec. Pings (XEP-0199) to the full address are
// answered by the device's own XMPP library.

#include "devkit/devicesim/DeviceFile.h"
#include "devkit/devicesim/SimAccount.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace devicesim {

// A command-form body split as the codec splits it: the command and its details object.
struct DeviceCommand {
    QString name;
    std::optional<QJsonObject> details;
};
std::optional<DeviceCommand> parseCommandBody(const QString& body);

class SimDevice {
public:
    SimDevice(DeviceEntry entry, const QString& password, const QString& host, uint16_t port);

    void start();
    const DeviceEntry& entry() const { return m_entry; }
    const std::shared_ptr<SimAccount>& account() const { return m_account; }
    // The body of the current state report.
    QString stateReport() const;

    // Whether applied commands go unreported (qb-devicesim --quiet); by default each prints
    // what it changed. Commands that are ignored are always reported.
    static void setQuiet(bool quiet);
    static bool quiet();

private:
    void handle(const platform::XmppMessage& message);
    bool applyUserOption(const QJsonObject& details);
    void applyFilterForce(const QJsonObject& details);
    // The new state to the sender of the change and to every follower's client on line.
    void reportChange(const platform::XmppJID& sender);

    DeviceEntry m_entry;
    std::shared_ptr<SimAccount> m_account;
    QString m_lastSender;
    platform::XmppJID m_lastSenderJID;
};

} // namespace devicesim
