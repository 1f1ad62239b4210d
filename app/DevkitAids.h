#pragma once
// Devkit aids of the start-up, never used unless the devkit's environment variables name
// them (see the README):
//   QUELLBREEZE_DEVKIT_DEVICES     a device file of the device simulator: a user who follows
//                                  nothing follows its first simulated purifier that is on
//                                  line, and Beijing, before the launch
//   QUELLBREEZE_DEVKIT_ADD_DEVICE  purifier, ventilation or all: the nearby-device list opens
//                                  over the window's root screen after the launch, and the
//                                  set-up screens run the whole add chain
// Main thread.

#include <memory>

namespace platform {
class UIViewController;
}
class DevkitAddDeviceChain;

namespace DevkitAids {

void followDevkitDevicesWhenEmpty();
// The chain, when the variable asks for it (keep it for as long as it may run); none otherwise.
std::shared_ptr<DevkitAddDeviceChain> openAddDeviceChain(const std::shared_ptr<platform::UIViewController>& host);

} // namespace DevkitAids
