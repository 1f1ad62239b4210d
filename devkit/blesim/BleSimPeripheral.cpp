/*
 * Picks the simulated peripheral class from a description and gives default behaviour for lookups
 * and reads. Descriptions of kind "detector" build a detector; all others go to BleSimDevice,
 * which rejects kinds it does not know.
 */
#include "devkit/blesim/BleSimPeripheral.h"

#include "devkit/blesim/BleSimDetector.h"
#include "devkit/blesim/BleSimDevice.h"

BleSimPeripheral::~BleSimPeripheral() = default;

std::unique_ptr<BleSimPeripheral> BleSimPeripheral::fromJson(const QJsonObject& description, QString* error)
{
    if (description.value(QStringLiteral("kind")).toString() == QLatin1String("detector"))
        return BleSimDetector::fromJson(description, error);
    return BleSimDevice::fromJson(description, error);
}

// A linear search of the characteristics the subclass reports for the service; an unknown service
// gives an empty list and so false.
bool BleSimPeripheral::hasCharacteristic(const platform::BleUUID& service, const platform::BleUUID& characteristic) const
{
    for (const auto& c : characteristics(service))
        if (c.uuid == characteristic)
            return true;
    return false;
}

// Peripherals that do not override read return an empty value.
QByteArray BleSimPeripheral::read(const platform::BleUUID&, const platform::BleUUID&) const
{
    return {};
}
