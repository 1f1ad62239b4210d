#pragma once
// The simulator's device file: a JSON object with a "devices" array. Each device has
//   "id"       24 hexadecimal digits (its XMPP user name, in lower case)
//   "serial"   its serial number (12 or 16 characters, starting with its type number:
//              1001, 1002 or 1003 for a purifier, 1201 for a ventilation unit)
//   "type"     "purifier" (resource "vextora") or "ventilation" (resource "vextora_fas")
//   "online"   optional, default true: false keeps the device off line (the robot still
//              knows it)
//   "state"    optional: initial values of the state report ("cleanerState" keys, integers)
//   "product"  optional: values of the robot's product information ("productInfoRes" keys)
//   "factory"  optional, ventilation units: "maxAirQuantity", "turboAirQuantity"
// Unknown keys are refused so that a misspelt one does not go unnoticed.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace devicesim {

enum class DeviceKind { Purifier, Ventilation };

struct DeviceEntry {
    QString id;     // lower case
    QString serial;
    DeviceKind kind = DeviceKind::Purifier;
    bool online = true;
    QJsonObject state;   // every state key, defaults filled in
    QJsonObject product; // every product key, defaults filled in
    QJsonObject factory; // ventilation units: the two air volumes

    QString resource() const;
};

// Reads and checks the file; on failure returns false with a message naming the problem.
bool loadDeviceFile(const QString& path, QList<DeviceEntry>* devices, QString* error);
bool parseDeviceFile(const QByteArray& json, QList<DeviceEntry>* devices, QString* error);

// The state keys of a kind, with their default values.
QJsonObject defaultState(DeviceKind kind);
QJsonObject defaultProduct(DeviceKind kind);
QJsonObject defaultFactory();

} // namespace devicesim
