/*
 * Builds a purifier's version state on top of the generic device version state and hands the
 * device back as a purifier.
 */
#include "DeviceModule/VXCleanerVersionState.h"

#include "DeviceModule/VXSuperCleaner.h"

std::shared_ptr<VXCleanerVersionState> VXCleanerVersionState::initWithSuperDevice(const std::shared_ptr<VXSuperCleaner>& device)
{
    if (!device)
        return nullptr;
    return std::make_shared<VXCleanerVersionState>(device);
}

VXCleanerVersionState::VXCleanerVersionState(const std::shared_ptr<VXSuperCleaner>& device)
    : VXDeviceVersionState(device)
{
}

std::shared_ptr<VXSuperCleaner> VXCleanerVersionState::superDevice() const
{
    // static_pointer_cast does no check; it relies on the constructor, which accepts only a
    // VXSuperCleaner.
    return std::static_pointer_cast<VXSuperCleaner>(device());
}
