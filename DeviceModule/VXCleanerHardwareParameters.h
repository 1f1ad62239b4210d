#pragma once
// The saved module versions of a device (C1 the appliance's controller, C2 the network-module
// controller, the 9331 Wi-Fi module, written "C3" in the archive keys). Kept by each device
// model, archived by the registry and shown by the firmware update screen.
//
// Every number is archived as a 32-bit integer (the 16-bit value sign-extended) and read back
// cut to 16 bits. The model number is not archived: a restored record has 0 until the next
// product information fills it. Missing keys restore 0 and none.

#include "DeviceModule/DeviceRecord.h"

#include "platform/foundation/KeyedArchive.h"

#include <QString>

#include <cstdint>

class VXCleanerHardwareParameters : public platform::Codable {
    VX_RECORD_FIELD(uint16_t, ProductModelNo, setProductModelNo, 0)
    VX_RECORD_FIELD(int16_t, C1HwVer, setC1HwVer, 0)
    VX_RECORD_FIELD(int16_t, C1FwVer, setC1FwVer, 0)
    VX_RECORD_FIELD(int16_t, C1BLVer, setC1BLVer, 0)
    VX_RECORD_FIELD(int16_t, C1ProtocolVer, setC1ProtocolVer, 0)
    VX_RECORD_FIELD(int16_t, C1ManfcConfigVer, setC1ManfcConfigVer, 0)
    VX_RECORD_FIELD(int16_t, C2HwVer, setC2HwVer, 0)
    VX_RECORD_FIELD(int16_t, C2FwVer, setC2FwVer, 0)
    VX_RECORD_FIELD(int16_t, C2BLVer, setC2BLVer, 0)
    VX_RECORD_FIELD(int16_t, C2ProtocolVer, setC2ProtocolVer, 0)
    VX_RECORD_FIELD(int16_t, N9331HwVer, setN9331HwVer, 0)
    VX_RECORD_FIELD(int16_t, N9331FwVer, setN9331FwVer, 0)
    VX_RECORD_FIELD(int16_t, N9331BLVer, setN9331BLVer, 0)
    VX_RECORD_FIELD(int16_t, N9331ProtocolVer, setN9331ProtocolVer, 0)
    VX_RECORD_FIELD(int16_t, N9331ManfcConfigVer, setN9331ManfcConfigVer, 0)
    VX_RECORD_FIELD(QString, Filter3ID, setFilter3ID, {})

public:
    static const QString kClassName; // "VXCleanerHardwareParameters"

    QString className() const override;
    QStringList classHierarchy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
};

class VXVentilationHardwareParameter : public VXCleanerHardwareParameters {
    VX_RECORD_FIELD(int16_t, C1FwID, setC1FwID, 0)
    VX_RECORD_FIELD(int16_t, C2FwID, setC2FwID, 0)
    VX_RECORD_FIELD(int16_t, N9331FwID, setN9331FwID, 0)

public:
    static const QString kClassName; // "VXVentilationHardwareParameter"

    QString className() const override;
    QStringList classHierarchy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
};
