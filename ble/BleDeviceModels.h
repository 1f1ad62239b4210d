#pragma once
// The device models a Bluetooth link builds and feeds: a purifier (VXSuperCleaner) for
// product types 1001-1098, a ventilation unit (VXAirVentilationer) for 1201-1298. Everything
// a link does with its device object goes through VXDevice except what is gathered here:
// making the object from a peripheral, and applying the product information the device sent
// over Bluetooth.

#include <QString>

#include <cstdint>
#include <memory>

class VXDevice;
struct _purifyproductinfo;
struct _ventilationproductinfo;

namespace BleDeviceModels {

// A new device object for the product type, as the models make one for a nearby peripheral
// (`initByBleSN:BleName:`): its identity carries the peripheral identifier and the advertised
// name. None for any other type.
std::shared_ptr<VXDevice> makeDevice(int64_t typeNum, const QString& bleUUID, const QString& bleName);

// `updateDeviceProductC1ModuleInfo:` of the purifier / ventilation unit; a device of another
// kind ignores it.
void updateCleanerProductInfo(VXDevice& device, const _purifyproductinfo& info);
void updateVentilationProductInfo(VXDevice& device, const _ventilationproductinfo& info);

} // namespace BleDeviceModels
