#pragma once
// The firmware version state of a ventilation unit (see VXModuleVersionState.h).

#include "DeviceModule/VXModuleVersionState.h"

class VXAirVentilationer;

class VXVentilationerVersionState : public VXDeviceVersionState {
public:
    // A state with three fresh module records; none for none.
    static std::shared_ptr<VXVentilationerVersionState> initWithVentilationer(const std::shared_ptr<VXAirVentilationer>& device);

    // The ventilation unit it belongs to (none once the unit is gone).
    std::shared_ptr<VXAirVentilationer> mDevice() const;

    explicit VXVentilationerVersionState(const std::shared_ptr<VXAirVentilationer>& device);
};
