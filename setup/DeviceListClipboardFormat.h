#pragma once
// The device list on the clipboard, as the import reads it: a JSON array of objects with the
// text members "SN", "ID", "Name" and "Password" (the export screen writes it). A decoder of
// outside input, apart from the import screen so that it can be checked on its own; it keeps
// no state. Main thread (the product list it asks for each serial's kind lives there).
//
// An element becomes a device only when its ID is 24 hexadecimal digits, its SN at most 20
// ASCII letters and digits (not empty) and its Password 6 ASCII digits or empty (empty means
// no password, the default one); other elements and members are ignored. The name is only
// shown text; it is cut to MaxNameLength characters.

#include "DeviceModule/VXDevID.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class DeviceListClipboardFormat {
public:
    using DevIDList = QList<std::shared_ptr<VXDevID>>;

    static constexpr int MaxNameLength = 64;
    // The product type classes of the two kinds the list carries.
    static constexpr int64_t PurifierClass = 1000;
    static constexpr int64_t VentilationClass = 1200;

    // The usable devices of a text, by kind, each kind in the text's order.
    struct Devices {
        DevIDList ventilations;
        DevIDList purifiers;
    };
    // None when the text is null or not JSON; a text that is JSON but holds no usable
    // purifier or ventilation unit gives two empty lists.
    static std::optional<Devices> decode(const QString& text);

    // One element of the array as a device record; none when it is not usable.
    static std::shared_ptr<VXDevID> recordFromElement(const QJsonValue& element);
    // The product type class of a serial number (1000 purifier, 1200 ventilation unit, ...).
    static int64_t typeClassOfSN(const QString& sn);
    // The name an imported device takes when a followed entry has the same serial: the
    // imported name is appended (" & ") unless it equals, ignoring case, the followed name or
    // one of its " & "-separated parts.
    static QString mergedName(const QString& followedName, const QString& importedName);
};
