/*
 * Compares the simple platform name with "iPhone X", ignoring case.
 */
#include "core/QNDevicePlatform.h"

#include "core/NSStringAdditions.h"
#include "core/UIDeviceHardware.h"

bool QNDevicePlatform::isDevice_iPhoneX()
{
    return isEqualIgnoreCaseToString(UIDeviceHardware::platformStringSimple(), QStringLiteral("iPhone X"));
}
