/*
 * Maps the platform's machine identifier to a marketing name by a linear search of a fixed table,
 * and derives a short name by cutting at the first parenthesis. platformString and
 * platformStringSimple chain platform, platformStringForMachine and simpleName. The table
 * functions also take any identifier, so they can be used without the device.
 */
#include "core/UIDeviceHardware.h"

#include "platform/foundation/DeviceInfo.h"

#include <utility>

namespace {

// Machine identifiers and marketing names, in the table's order.
const std::pair<const char*, const char*> kMachineNames[] = {
    {"iPhone1,1", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4 (GSM)"},
    {"iPhone3,2", "iPhone 4 (GSM Rev A)"},
    {"iPhone3,3", "iPhone 4 (CDMA)"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5 (GSM)"},
    {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
    {"iPhone5,3", "iPhone 5c (GSM)"},
    {"iPhone5,4", "iPhone 5c (GSM+CDMA)"},
    {"iPhone6,1", "iPhone 5s (GSM)"},
    {"iPhone6,2", "iPhone 5s (GSM+CDMA)"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPhone7,2", "iPhone 6"},
    {"iPhone8,1", "iPhone 6s"},
    {"iPhone8,2", "iPhone 6s Plus"},
    {"iPhone9,4", "iPhone 7 Plus (GSM)"},
    {"iPhone9,2", "iPhone 7 Plus (CDMA)"},
    {"iPhone9,3", "iPhone 7 (GSM)"},
    {"iPhone9,1", "iPhone 7 (CDMA)"},
    {"iPhone10,1", "iPhone 8 (CDMA)"},
    {"iPhone10,4", "iPhone 8 (GSM)"},
    {"iPhone10,2", "iPhone 8 Plus (CDMA)"},
    {"iPhone10,5", "iPhone 8 Plus (GSM)"},
    {"iPhone10,3", "iPhone X"},
    {"iPhone10,6", "iPhone X"},
    {"iPhone8,4", "iPhone SE"},
    {"iPod1,1", "iPod Touch 1G"},
    {"iPod2,1", "iPod Touch 2G"},
    {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},
    {"iPod5,1", "iPod Touch 5G"},
    {"iPod7,1", "iPod Touch 6G"},
    {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2 (WiFi Rev A)"},
    {"iPad2,5", "iPad Mini (WiFi)"},
    {"iPad2,6", "iPad Mini (GSM)"},
    {"iPad2,7", "iPad Mini (GSM+CDMA)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (GSM+CDMA)"},
    {"iPad3,3", "iPad 3 (GSM)"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad3,5", "iPad 4 (GSM)"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"iPad4,1", "iPad Air (WiFi)"},
    {"iPad4,2", "iPad Air (WiFi/Cellular)"},
    {"iPad4,3", "iPad Air (China)"},
    {"iPad4,4", "iPad Mini Retina (WiFi)"},
    {"iPad4,5", "iPad Mini Retina (WiFi/Cellular)"},
    {"iPad4,6", "iPad Mini Retina (China)"},
    {"iPad4,7", "iPad Mini 3 (WiFi)"},
    {"iPad4,8", "iPad Mini 3 (WiFi/Cellular)"},
    {"iPad5,1", "iPad Mini 4 (WiFi)"},
    {"iPad5,2", "iPad Mini 4 (WiFi/Cellular)"},
    {"iPad5,3", "iPad Air 2 (WiFi)"},
    {"iPad5,4", "iPad Air 2 (WiFi/Cellular)"},
    {"iPad6,3", "iPad Pro 9.7-inch (WiFi)"},
    {"iPad6,4", "iPad Pro 9.7-inch (WiFi/Cellular)"},
    {"iPad6,7", "iPad Pro 12.9-inch (WiFi)"},
    {"iPad6,8", "iPad Pro 12.9-inch (WiFi/Cellular)"},
    {"iPad6,11", "iPad 5 (WiFi)"},
    {"iPad6,12", "iPad 5 (WiFi/Cellular)"},
    {"iPad7,1", "iPad Pro 12.9-inch 2 (WiFi)"},
    {"iPad7,2", "iPad Pro 12.9-inch 2 (WiFi/Cellular)"},
    {"iPad7,3", "iPad Pro 10.5-inch (WiFi)"},
    {"iPad7,4", "iPad Pro 10.5-inch (WiFi/Cellular)"},
};

} // namespace

QString UIDeviceHardware::platform()
{
    // The identifier is read from DeviceInfo::machine on every call; nothing is cached, so every
    // lookup starts from this fresh value.
    return platform::DeviceInfo::machine();
}

QString UIDeviceHardware::platformString()
{
    return platformStringForMachine(platform());
}

QString UIDeviceHardware::platformStringSimple()
{
    return simpleName(platformString());
}

QString UIDeviceHardware::platformStringForMachine(const QString& machine)
{
    // The first match in table order wins. The comparison is exact and case-sensitive, so
    // "iphone10,3" is not found. Two identifiers can map to one name: "iPhone10,3" and
    // "iPhone10,6" both give "iPhone X".
    for (const auto& [id, name] : kMachineNames)
        if (machine == QLatin1String(id))
            return QString::fromUtf8(name);
    // An unknown identifier comes back as given, so the result alone does not show whether the
    // lookup found a name.
    return machine;
}

QString UIDeviceHardware::simpleName(const QString& name)
{
    // Only the first '(' counts: in "iPad 2 (WiFi Rev A)" it sits at index 7, and left(6) gives
    // "iPad 2". A name with no parenthesis, such as "iPhone X", is returned whole.
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren < 0)
        return name;
    // The text up to the character before the parenthesis: the space in front of it goes. A
    // name that starts with the parenthesis has nothing before it (no index before 0).
    return paren == 0 ? QString(QLatin1String("")) : name.left(paren - 1);
}

int UIDeviceHardware::tableSize()
{
    // This counts rows, not distinct names or identifiers.
    return int(std::size(kMachineNames));
}
