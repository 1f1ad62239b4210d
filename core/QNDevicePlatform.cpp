#include "QNDevicePlatform.h"

#include "NSStringAdditions.h"
#include "UIDeviceHardware.h"

bool QNDevicePlatform::isDevice_iPhoneX()
{
    return isEqualIgnoreCaseToString(UIDeviceHardware::platformStringSimple(), QStringLiteral("iPhone X"));
}
