/*
 * Turns the simulator's device file into DeviceEntry records whose state, product and factory
 * objects hold every key. parseDeviceFile checks the top-level shape, then checks each device in
 * order: its keys, id, type, serial against its type number, "online", and uniqueness. It then
 * starts from the per-kind defaults and lays the given values over them with overlay, which
 * accepts only keys the defaults already have and only values of the same kind. loadDeviceFile
 * adds the file reading and puts the path in front of any message.
 */
#include "devkit/devicesim/DeviceFile.h"

#include "DeviceModule/VXProductsList.h"
#include "core/VextoraSystem.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace devicesim {

QString DeviceEntry::resource() const
{
    return kind == DeviceKind::Purifier ? QStringLiteral("vextora") : QStringLiteral("vextora_fas");
}

// These key sets are also the only keys a device's "state" may contain, because overlay refuses
// any key that has no default.
QJsonObject defaultState(DeviceKind kind)
{
    if (kind == DeviceKind::Purifier) {
        return QJsonObject{
            {"powerState", 1},       {"lockState", 0},        {"runMode", 3},          {"localAirQuantity", 40},
            {"localAQI", 35},        {"dustIndex", 28},       {"smellIndex", 12},      {"localTemp", 235},
            {"localHumidity", 455},  {"filter1State", 0},     {"filter2State", 0},     {"filter3State", 0},
            {"filter1Display", 0},   {"filter2Display", 0},   {"filter3Display", 0},   {"hardwareFault", 0},
            {"totalPurifiedAir", 1200}, {"totalOutputAir", 1500}, {"filter1LeftDays", 120}, {"filter2LeftDays", 150},
            {"filter3LeftDays", 170}, {"filter1LifePct", 66}, {"filter2LifePct", 83},  {"filter3LifePct", 94},
        };
    }
    return QJsonObject{
        {"powerState", 1},     {"runMode", 3},        {"airQuantity", 200},  {"heaterUse", 0},
        {"circulationMode", 1}, {"lockState", 0},     {"localAQI", 30},      {"pipeTemp", 180},
        {"indoorTemp", 225},   {"indoorHum", 420},    {"dustIndex", 20},     {"smellIndex", 10},
        {"CO2Conc", 650},      {"PM25", 18},          {"hardwareFault", 0},  {"anionSta", 0},
        {"valveSta", 1},       {"heaterSta", 0},      {"filter1State", 0},   {"filter2State", 0},
        {"filter3State", 0},   {"filter1Display", 0}, {"filter2Display", 0}, {"filter3Display", 0},
    };
}

// Both kinds share the version keys. Purifiers add a filter identifier and "paramCheck", and
// ventilation units add three firmware identifiers.
QJsonObject defaultProduct(DeviceKind kind)
{
    QJsonObject p{
        {"productModelNo", 1},
        {"manfcConfigVer", 3},
        {"productHwVer_c1", 2},    {"productHwVer_c2", 1},    {"productHwVer_9331", 1},
        {"pocalFwVer_c1", 105},    {"pocalFwVer_c2", 102},    {"pocalFwVer_9331", 201},
        {"pocalBLVer_c1", 3},      {"pocalBLVer_c2", 2},      {"pocalBLVer_9331", 1},
        {"protocolVer_c1", 2},     {"protocolVer_c2", 2},     {"protocolVer_9331", 2},
    };
    if (kind == DeviceKind::Purifier) {
        p.insert("filter3ID", "F3A0000001");
        p.insert("paramCheck", 1);
    } else {
        p.insert("firmwareID_c1", 11);
        p.insert("firmwareID_c2", 12);
        p.insert("firmwareID_9331", 13);
    }
    return p;
}

// Every entry gets these values. Only a ventilation unit may override them (see parseDeviceFile).
QJsonObject defaultFactory()
{
    return QJsonObject{{"maxAirQuantity", 320}, {"turboAirQuantity", 480}};
}

namespace {

// JSON numbers arrive as doubles, so a value counts as an integer when it is finite, whole and at
// most 2147483647 in magnitude. For example 3 and -40 pass, while 3.5, 1e10 and "3" fail.
bool isInteger(const QJsonValue& v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 2147483647.0;
}

// Overlays `given` on the defaults; every key must be a default's, of the same kind of value.
bool overlay(QJsonObject& defaults, const QJsonValue& given, const QString& what, QString* error)
{
    // An absent key leaves the defaults as they are.
    if (given.isUndefined())
        return true;
    if (!given.isObject()) {
        *error = what + QStringLiteral(" must be an object");
        return false;
    }
    const QJsonObject object = given.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto known = defaults.constFind(it.key());
        if (known == defaults.constEnd()) {
            *error = what + QStringLiteral(": unknown key \"%1\"").arg(it.key());
            return false;
        }
        // The kind of the default decides what a given value must be. "filter3ID" needs a string,
        // and "runMode" needs an integer, so "runMode": "3" is refused.
        const bool wantText = known->isString();
        if (wantText ? !it->isString() : !isInteger(*it)) {
            *error = what + QStringLiteral(": \"%1\" must be %2").arg(it.key(), wantText ? QStringLiteral("a text")
                                                                                          : QStringLiteral("an integer"));
            return false;
        }
        // Writes into the caller's object in place. After a failure it may be half overlaid, but
        // parseDeviceFile then returns without keeping it.
        defaults.insert(it.key(), *it);
    }
    return true;
}

} // namespace

bool parseDeviceFile(const QByteArray& json, QList<DeviceEntry>* devices, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON: ") + parseError.errorString();
        return false;
    }
    const QJsonObject top = doc.object();
    // doc.object() is empty for a non-object document, so the isObject check is what rejects a
    // top-level array.
    if (!doc.isObject() || !top.value("devices").isArray()) {
        *error = QStringLiteral("expected an object with a \"devices\" array");
        return false;
    }
    // "devices" is the only key allowed at the top level.
    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.key() != QLatin1String("devices")) {
            *error = QStringLiteral("unknown key \"%1\"").arg(it.key());
            return false;
        }
    }
    static const QSet<QString> deviceKeys{"id", "serial", "type", "online", "state", "product", "factory"};
    QList<DeviceEntry> out;
    QSet<QString> ids;
    QSet<QString> serials;
    const QJsonArray array = top.value("devices").toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Messages count from one, so array element 0 is "device 1".
        const QString where = QStringLiteral("device %1").arg(i + 1);
        if (!array.at(i).isObject()) {
            *error = where + QStringLiteral(" must be an object");
            return false;
        }
        const QJsonObject d = array.at(i).toObject();
        for (auto k = d.begin(); k != d.end(); ++k) {
            if (!deviceKeys.contains(k.key())) {
                *error = where + QStringLiteral(": unknown key \"%1\"").arg(k.key());
                return false;
            }
        }
        DeviceEntry entry;
        // The id is lowercased before it is validated and checked for duplicates, so ids that
        // differ only in case collide.
        entry.id = d.value("id").toString().toLower();
        if (!VextoraSystem::isVextoraPurifyDeviceIDstr(entry.id)) {
            *error = where + QStringLiteral(": \"id\" must be 24 hexadecimal digits");
            return false;
        }
        const QString type = d.value("type").toString();
        if (type == QLatin1String("purifier"))
            entry.kind = DeviceKind::Purifier;
        else if (type == QLatin1String("ventilation"))
            entry.kind = DeviceKind::Ventilation;
        else {
            *error = where + QStringLiteral(": \"type\" must be \"purifier\" or \"ventilation\"");
            return false;
        }
        entry.serial = d.value("serial").toString();
        // A serial that fails the format check gets type 0. Type 0 fits neither kind, so the same
        // message covers a malformed serial and a wrong prefix.
        const int64_t typeNum = VextoraSystem::isVextoraPurifyDeviceSNstr(entry.serial)
            ? VXProductsList::sharedVXProductsList()->devicetypeRetrieveByDeviceSN(entry.serial)
            : 0;
        // A purifier needs a type number from 1001 to 1003. A ventilation unit needs exactly 1201.
        const bool serialFits = entry.kind == DeviceKind::Purifier ? (typeNum >= 1001 && typeNum <= 1003) : typeNum == 1201;
        if (!serialFits) {
            *error = where + QStringLiteral(": \"serial\" must have 12 or 16 letters or digits and begin with %1")
                                 .arg(entry.kind == DeviceKind::Purifier ? QStringLiteral("1001, 1002 or 1003")
                                                                        : QStringLiteral("1201"));
            return false;
        }
        if (d.contains("online") && !d.value("online").isBool()) {
            *error = where + QStringLiteral(": \"online\" must be true or false");
            return false;
        }
        entry.online = d.value("online").toBool(true);
        // Serials are compared in upper case and ids in lower case. The check comes after
        // validation, so the earlier of two clashing devices is the one that passes.
        if (ids.contains(entry.id) || serials.contains(entry.serial.toUpper())) {
            *error = where + QStringLiteral(": the id or serial is used twice");
            return false;
        }
        ids.insert(entry.id);
        serials.insert(entry.serial.toUpper());

        entry.state = defaultState(entry.kind);
        entry.product = defaultProduct(entry.kind);
        entry.factory = defaultFactory();
        if (!overlay(entry.state, d.value("state"), where + QStringLiteral(" state"), error)
            || !overlay(entry.product, d.value("product"), where + QStringLiteral(" product"), error))
            return false;
        // A purifier with a "factory" key is refused. Purifiers keep the default factory values
        // set above.
        if (d.contains("factory")) {
            if (entry.kind != DeviceKind::Ventilation) {
                *error = where + QStringLiteral(": only ventilation units have \"factory\"");
                return false;
            }
            if (!overlay(entry.factory, d.value("factory"), where + QStringLiteral(" factory"), error))
                return false;
        }
        // These keys are added after the overlays and are absent from the defaults. A file
        // therefore cannot set them, and they always match "id" and "serial".
        entry.state.insert("productID", entry.id);
        entry.product.insert("productID", entry.id);
        entry.product.insert("productSN", entry.serial);
        out << entry;
    }
    *devices = out;
    return true;
}

bool loadDeviceFile(const QString& path, QList<DeviceEntry>* devices, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // parseDeviceFile's message gets the path in front, e.g. "devices.json: device 2: unknown key
    // …".
    if (!parseDeviceFile(file.readAll(), devices, error)) {
        *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

} // namespace devicesim
