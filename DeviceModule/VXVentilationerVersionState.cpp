/*
 * Builds the version state of a ventilation unit on the shared device version state, and casts the
 * stored device back to the ventilation type on request.
 */
#include "DeviceModule/VXVentilationerVersionState.h"

#include "DeviceModule/VXAirVentilationer.h"

std::shared_ptr<VXVentilationerVersionState> VXVentilationerVersionState::initWithVentilationer(
    const std::shared_ptr<VXAirVentilationer>& device)
{
    // A null device yields no state at all.
    if (!device)
        return nullptr;
    return std::make_shared<VXVentilationerVersionState>(device);
}

VXVentilationerVersionState::VXVentilationerVersionState(const std::shared_ptr<VXAirVentilationer>& device)
    : VXDeviceVersionState(device)
{
}

std::shared_ptr<VXAirVentilationer> VXVentilationerVersionState::mDevice() const
{
    // The cast relies on the base holding the unit given at construction; a null device() stays
    // null.
    return std::static_pointer_cast<VXAirVentilationer>(device());
}
