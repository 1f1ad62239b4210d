/*
 * Converts between the radio's values and the JSON messages of the simulator protocol: state
 * names, UUID lists, errors and the framing of one message per line.
 */
#include "platform/bluetooth/SimBleProtocol.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace platform::SimBleProtocol {

namespace {
// stateName and stateFromName convert by index, so position i names the state whose integer value
// is i.
const char* const kStateNames[] = {"unknown", "resetting", "unsupported", "unauthorized", "poweredOff", "poweredOn"};
}

QString stateName(BleManagerState state)
{
    const int i = int(state);
    // A value out of range falls back to the first name.
    return QString::fromLatin1(i >= 0 && i < 6 ? kStateNames[i] : kStateNames[0]);
}

BleManagerState stateFromName(const QString& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kStateNames[i]))
            return BleManagerState(i);
    return BleManagerState::Unknown;
}

QJsonArray uuidsToJson(const QList<BleUUID>& uuids)
{
    QJsonArray a;
    for (const auto& u : uuids)
        a.append(u.toString());
    return a;
}

QList<BleUUID> uuidsFromJson(const QJsonValue& value)
{
    QList<BleUUID> list;
    for (const auto& v : value.toArray()) {
        BleUUID u = BleUUID::fromString(v.toString());
        if (!u.isNull())
            list << u;
    }
    return list;
}

QJsonObject errorToJson(const BleError& error)
{
    return QJsonObject{{QStringLiteral("code"), error.code}, {QStringLiteral("message"), error.message}};
}

BleErrorOpt errorFromMessage(const QJsonObject& message)
{
    const QJsonValue e = message.value(QStringLiteral("error"));
    if (!e.isObject())
        return std::nullopt;
    const QJsonObject o = e.toObject();
    // Missing members give code 0 and an empty message.
    return BleError{o.value(QStringLiteral("code")).toInt(), o.value(QStringLiteral("message")).toString()};
}

QByteArray encodeLine(const QJsonObject& message)
{
    // The compact form keeps the message on one line, since a newline ends each message.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> decodeLine(const QByteArray& line)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
    // Text that parses to an array or a scalar is rejected, as is bad JSON.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace platform::SimBleProtocol
