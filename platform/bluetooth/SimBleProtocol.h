#pragma once
// Shared pieces of the simulated-radio protocol (devkit/blesim/README.md), used by the
// simulated radio and by qb-blesim: one JSON object per line, bytes as hex text, UUIDs as
// text.

#include "platform/bluetooth/BleRadio.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace platform::SimBleProtocol {

inline constexpr int kVersion = 1;

QString stateName(BleManagerState state);
// Unknown for a name it does not know.
BleManagerState stateFromName(const QString& name);

QJsonArray uuidsToJson(const QList<BleUUID>& uuids);
// Entries that are not UUIDs are left out.
QList<BleUUID> uuidsFromJson(const QJsonValue& value);

QJsonObject errorToJson(const BleError& error);
// The error of a message ("error" member), if it has one.
BleErrorOpt errorFromMessage(const QJsonObject& message);

// One line: the compact JSON text and a newline.
QByteArray encodeLine(const QJsonObject& message);
// One line without its newline; none when it is not a JSON object.
std::optional<QJsonObject> decodeLine(const QByteArray& line);

} // namespace platform::SimBleProtocol
