#pragma once
// The device the application believes it runs on: the machine identifier (the kernel's, as on
// a simulator, unless QUELLBREEZE_MACHINE names one such as "iPhone10,3"), the logical screen
// size that goes with it and the system version the platform reports.

#include <QSizeF>
#include <QString>

namespace platform {

class DeviceInfo {
public:
    // QUELLBREEZE_MACHINE when set, otherwise `uname -m` ("x86_64").
    static QString machine();
    // Whether the identifier names an iPhone X (iPhone10,3 or iPhone10,6).
    static bool isIPhoneXMachine(const QString& machine);
    // Logical screen size in points: 375x812 on an iPhone X, 375x667 otherwise.
    static QSizeF screenSize();
    // Pixels per point of the phone's screen (3 on an iPhone X, 2 otherwise).
    static double screenScale();
    // The system version text ("11.4"); every version check of the system passes on it.
    static QString systemVersion();
    static QString systemName();
};

} // namespace platform
