/*
 * Builds the device objects for nearby Bluetooth peripherals and applies the product information
 * those devices report. makeDevice picks the purifier or ventilation kind of NearbyDevice from the
 * product type number; its identity carries the peripheral identifier and advertised name. The two
 * update functions act only on a NearbyDevice of the matching kind, so any other VXDevice, or the
 * wrong kind, is left unchanged.
 */
#include "BleDeviceModels.h"

#include "VXDevID.h"
#include "VXDevice.h"
#include "VXDeviceStructs.h"

namespace BleDeviceModels {

namespace {

// Stands for VXSuperCleaner / VXAirVentilationer until the device models are part of the
// build: the identity of a nearby device and what Bluetooth product information sets in it.
class NearbyDevice final : public VXDevice {
public:
    NearbyDevice(bool ventilation, const QString& bleUUID, const QString& bleName)
        : m_ventilation(ventilation), m_identity(std::make_shared<VXDevID>())
    {
        m_identity->setDevBleUUID(bleUUID);
        m_identity->setDevBleName(bleName);
        setName(bleUUID);
    }

    std::shared_ptr<VXDevID> DeviceID() const override { return m_identity; }
    bool isBleSetPasswordForConnect() const override
    {
        // A password counts as set for connecting only when it differs from the default Bluetooth
        // password.
        return m_identity->blePassword() != VXDevID::defaultBlePassword();
    }

    template <class Info>
    void applyProductInfo(const Info& info)
    {
        // The 12 ProductID bytes become 24 lowercase hex characters; for example, bytes 0x0A 0xFF
        // become "0aff". The serial number is read up to its first zero byte or the field's full
        // size, whichever comes first, so an unterminated field still ends inside it.
        m_identity->setDevID(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(info.ProductID), 12).toHex()));
        const char* sn = info.ProductSN;
        const qsizetype n = qsizetype(strnlen(sn, sizeof info.ProductSN));
        m_identity->setDevSN(QString::fromLatin1(sn, n));
    }

    bool isVentilation() const { return m_ventilation; }

private:
    bool m_ventilation;
    std::shared_ptr<VXDevID> m_identity;
};

} // namespace

std::shared_ptr<VXDevice> makeDevice(int64_t typeNum, const QString& bleUUID, const QString& bleName)
{
    // The bounds leave out 1000, 1099, 1200 and 1299, so makeDevice(1000, …) returns null.
    if (typeNum >= 1001 && typeNum <= 1098)
        return std::make_shared<NearbyDevice>(false, bleUUID, bleName);
    if (typeNum >= 1201 && typeNum <= 1298)
        return std::make_shared<NearbyDevice>(true, bleUUID, bleName);
    return nullptr;
}

void updateCleanerProductInfo(VXDevice& device, const _purifyproductinfo& info)
{
    if (auto* d = dynamic_cast<NearbyDevice*>(&device); d && !d->isVentilation())
        d->applyProductInfo(info);
}

void updateVentilationProductInfo(VXDevice& device, const _ventilationproductinfo& info)
{
    if (auto* d = dynamic_cast<NearbyDevice*>(&device); d && d->isVentilation())
        d->applyProductInfo(info);
}

} // namespace BleDeviceModels
