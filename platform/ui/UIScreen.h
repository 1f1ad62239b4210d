#pragma once
// The phone's screen: its logical size in points and its scale (see DeviceInfo).

#include <QRectF>

namespace platform {

class UIScreen {
public:
    static QRectF bounds();
    static double scale();
};

} // namespace platform
