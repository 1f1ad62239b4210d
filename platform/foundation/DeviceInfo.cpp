/*
 * Reports the device the application believes it runs on. It takes the machine identifier from the
 * environment, or otherwise from uname, and derives the screen size and scale from that
 * identifier. The system name and version are fixed texts.
 */
#include "platform/foundation/DeviceInfo.h"

#include <sys/utsname.h>

namespace platform {

QString DeviceInfo::machine()
{
    // A value made only of whitespace counts as unset and falls through to uname.
    const QString configured = qEnvironmentVariable("QUELLBREEZE_MACHINE").trimmed();
    if (!configured.isEmpty())
        return configured;
    struct utsname names {};
    if (uname(&names) == 0)
        return QString::fromLocal8Bit(names.machine);
    return QStringLiteral("unknown");
}

bool DeviceInfo::isIPhoneXMachine(const QString& machine)
{
    return machine == QLatin1String("iPhone10,3") || machine == QLatin1String("iPhone10,6");
}

QSizeF DeviceInfo::screenSize()
{
    // For example, "iPhone10,6" gives 375x812; "x86_64" gives 375x667.
    return isIPhoneXMachine(machine()) ? QSizeF(375, 812) : QSizeF(375, 667);
}

double DeviceInfo::screenScale()
{
    return isIPhoneXMachine(machine()) ? 3.0 : 2.0;
}

QString DeviceInfo::systemVersion()
{
    return QStringLiteral("11.4");
}

QString DeviceInfo::systemName()
{
    return QStringLiteral("iOS");
}

} // namespace platform
