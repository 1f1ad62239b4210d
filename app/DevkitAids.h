#pragma once
// Devkit aid of the start-up, never used unless the devkit's environment variable names it
// (see the README): with QUELLBREEZE_DEVKIT_DEVICES naming a device file of the device
// simulator, a user who follows nothing follows its first simulated purifier that is on line,
// and Beijing, before the launch.
// Main thread.

namespace DevkitAids {

void followDevkitDevicesWhenEmpty();

} // namespace DevkitAids
