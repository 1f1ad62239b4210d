#pragma once
// What the registration screens tell their delegate (the drawer list) when a device has been
// bound on the server and is to be followed: its identity, named by the user. The manual
// serial screen requires it of its delegate; the Bluetooth bind screen sends it only to a
// delegate that derives from it.

#include <memory>

class VXDevID;

class NewVXDeviceIDAddInAppDelegate {
public:
    virtual ~NewVXDeviceIDAddInAppDelegate() = default;
    // By the class of the identity's type number the delegate follows it as a purifier or a
    // ventilation unit; other classes are ignored.
    virtual void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& deviceID) = 0;
};
