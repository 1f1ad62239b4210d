/*
 * Passes the screen's point size and scale through from DeviceInfo. The origin is always 0,0.
 */
#include "platform/ui/UIScreen.h"

#include "platform/foundation/DeviceInfo.h"

namespace platform {

QRectF UIScreen::bounds()
{
    return QRectF(QPointF(0, 0), DeviceInfo::screenSize());
}

double UIScreen::scale()
{
    return DeviceInfo::screenScale();
}

} // namespace platform
