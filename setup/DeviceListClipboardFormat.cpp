/*
 * Turns clipboard text into device records for the import screen and works out the name a device
 * takes when it is merged with one already followed. decode parses the JSON and passes each array
 * element to recordFromElement, which checks it. typeClassOfSN then sorts each usable record into
 * the ventilation or purifier list. Elements of any other type class are dropped. mergedName is
 * separate from decoding and keeps no state.
 */
#include "setup/DeviceListClipboardFormat.h"

#include "DeviceModule/VXProductsList.h"
#include "core/VextoraSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kSN = QStringLiteral("SN");
const QString kID = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");
const QString kPassword = QStringLiteral("Password");
const QString kNameSeparator = QStringLiteral(" & ");

// At most `max` characters, never cutting a character outside the basic plane in two.
QString cutToLength(const QString& text, int max)
{
    // Text at or under the limit is returned unchanged, so the surrogate check below only runs
    // when a cut happens.
    if (text.size() <= max)
        return text;
    qsizetype end = max;
    // Example: with max 64, if the character at index 63 is the first half of a surrogate pair,
    // end becomes 63 and 63 characters are kept.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace

std::shared_ptr<VXDevID> DeviceListClipboardFormat::recordFromElement(const QJsonValue& element)
{
    if (!element.isObject())
        return nullptr;
    const QJsonObject object = element.toObject();
    // All four members must be strings; a missing or non-string member rejects the whole element,
    // including Name.
    for (const QString& member : {kSN, kID, kName, kPassword})
        if (!object.value(member).isString())
            return nullptr;
    // Each member is checked before it can become an XMPP address, a request parameter or a
    // Bluetooth password.
    const QString sn = object.value(kSN).toString();
    const QString id = object.value(kID).toString();
    QString password = object.value(kPassword).toString();
    // The SN is tested for emptiness before the format check, so an empty serial never reaches the
    // product lookup.
    if (!VextoraSystem::isVextoraPurifyDeviceIDstr(id) || sn.isEmpty() || !VextoraSystem::isVextoraPurifyDeviceSNstr(sn))
        return nullptr;
    // An empty password is replaced by the default Bluetooth password; a non-empty one must pass
    // the password check or the element is dropped.
    if (password.isEmpty())
        password = VXDevID::defaultBlePassword();
    else if (!VextoraSystem::isVextoraBluetoothPassword(password))
        return nullptr;
    auto record = std::make_shared<VXDevID>();
    record->setDevSN(sn);
    record->setDevID(id);
    record->setDevName(cutToLength(object.value(kName).toString(), MaxNameLength));
    record->setBlePassword(password);
    return record;
}

int64_t DeviceListClipboardFormat::typeClassOfSN(const QString& sn)
{
    const auto products = VXProductsList::sharedVXProductsList();
    // The serial is first mapped to a type number, then the type number to its class; serials of
    // other classes are dropped by decode.
    return products->deviceTypeClassOfTypeNumber(products->devicetypeRetrieveByDeviceSN(sn));
}

std::optional<DeviceListClipboardFormat::Devices> DeviceListClipboardFormat::decode(const QString& text)
{
    if (text.isNull())
        return std::nullopt;
    QJsonParseError error{};
    // Only a parse error gives no result; JSON that is not an array yields an empty array, so
    // decode returns two empty lists.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    Devices devices;
    for (const QJsonValue& element : document.array()) {
        const auto record = recordFromElement(element);
        // Unusable elements are skipped one by one; one bad element does not reject the rest of
        // the list.
        if (!record)
            continue;
        const int64_t typeClass = typeClassOfSN(record->devSN());
        if (typeClass == VentilationClass)
            devices.ventilations.append(record);
        else if (typeClass == PurifierClass)
            devices.purifiers.append(record);
    }
    return devices;
}

QString DeviceListClipboardFormat::mergedName(const QString& followedName, const QString& importedName)
{
    // Example: followed "bedroom", imported "Bedroom" gives "Bedroom"; an equal name takes the
    // imported spelling.
    if (followedName.compare(importedName, Qt::CaseInsensitive) == 0)
        return importedName;
    // A name imported before is one of the parts already: appending it again would make every
    // re-import of the same list grow the name.
    for (const QString& part : followedName.split(kNameSeparator))
        if (part.compare(importedName, Qt::CaseInsensitive) == 0)
            return followedName;
    // Example: followed "Bedroom", imported "Office" gives "Bedroom & Office"; importing "office"
    // again later finds that part and keeps the name.
    return followedName + kNameSeparator + importedName;
}
