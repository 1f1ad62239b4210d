#pragma once
// The firmware version state of a purifier (see VXModuleVersionState.h).

#include "DeviceModule/VXModuleVersionState.h"

class VXSuperCleaner;

class VXCleanerVersionState : public VXDeviceVersionState {
public:
    // A state with three fresh module records; none for none.
    static std::shared_ptr<VXCleanerVersionState> initWithSuperDevice(const std::shared_ptr<VXSuperCleaner>& device);

    // The purifier it belongs to (none once the purifier is gone).
    std::shared_ptr<VXSuperCleaner> superDevice() const;

    explicit VXCleanerVersionState(const std::shared_ptr<VXSuperCleaner>& device);
};
