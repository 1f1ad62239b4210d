#pragma once
// Product information of a device's three modules as the server robot reports it: C1 (the
// appliance's own controller), C2 (the network-module controller) and the 9331 Wi-Fi module;
// and a ventilation unit's factory configuration.

#include "DeviceModule/DeviceRecord.h"

#include <QString>

#include <cstdint>
#include <memory>

// C1 of a purifier.
class VXCPurifyProductInfo {
    VX_RECORD_FIELD(QString, ProductID, setProductID, {})
    VX_RECORD_FIELD(QString, ProductSN, setProductSN, {})
    VX_RECORD_FIELD(uint16_t, ProductModelNo, setProductModelNo, 0)
    VX_RECORD_FIELD(int32_t, ProductHwVer, setProductHwVer, 0)
    VX_RECORD_FIELD(int32_t, LocalFwVer, setLocalFwVer, 0)
    VX_RECORD_FIELD(int32_t, LocalBLVer, setLocalBLVer, 0)
    VX_RECORD_FIELD(int32_t, ProtocolVer, setProtocolVer, 0)
    VX_RECORD_FIELD(int32_t, ManfcConfigVer, setManfcConfigVer, 0)
    VX_RECORD_FIELD(int32_t, LocalFwID, setLocalFwID, 0)
    VX_RECORD_FIELD(QString, Filter3ID, setFilter3ID, {})
    VX_RECORD_FIELD(uint8_t, ParamCheck, setParamCheck, 0)
};

// C1 of a ventilation unit.
class VXCVentilationProductInfo {
    VX_RECORD_FIELD(QString, ProductID, setProductID, {})
    VX_RECORD_FIELD(QString, ProductSN, setProductSN, {})
    VX_RECORD_FIELD(uint16_t, ProductModelNo, setProductModelNo, 0)
    VX_RECORD_FIELD(int16_t, ProductHwVer, setProductHwVer, 0)
    VX_RECORD_FIELD(int16_t, LocalFwVer, setLocalFwVer, 0)
    VX_RECORD_FIELD(int16_t, LocalBLVer, setLocalBLVer, 0)
    VX_RECORD_FIELD(int16_t, ProtocolVer, setProtocolVer, 0)
    VX_RECORD_FIELD(int16_t, ManfcConfigVer, setManfcConfigVer, 0)
    VX_RECORD_FIELD(int16_t, LocalFwID, setLocalFwID, 0)
};

// C2, the network-module controller.
class VXCNetmodCtrlProductInfo {
    VX_RECORD_FIELD(int16_t, ProductHwVer, setProductHwVer, 0)
    VX_RECORD_FIELD(int16_t, LocalFwVer, setLocalFwVer, 0)
    VX_RECORD_FIELD(int16_t, LocalBLVer, setLocalBLVer, 0)
    VX_RECORD_FIELD(int16_t, ProtocolVer, setProtocolVer, 0)
    VX_RECORD_FIELD(int16_t, LocalFwID, setLocalFwID, 0)
};

// The 9331 Wi-Fi module.
class VXCNM9331ProductInfo {
    VX_RECORD_FIELD(int16_t, ProductHwVer, setProductHwVer, 0)
    VX_RECORD_FIELD(int16_t, LocalFwVer, setLocalFwVer, 0)
    VX_RECORD_FIELD(int16_t, LocalBLVer, setLocalBLVer, 0)
    VX_RECORD_FIELD(int16_t, ProtocolVer, setProtocolVer, 0)
    VX_RECORD_FIELD(int16_t, LocalFwID, setLocalFwID, 0)
};

// A purifier's three modules; a new bundle has all three parts, empty.
class VXCPurifyAndControllerAnd9331Info : public DeviceRecord {
    VX_RECORD_FIELD(std::shared_ptr<VXCPurifyProductInfo>, purifyProductInfo, setPurifyProductInfo,
                    std::make_shared<VXCPurifyProductInfo>())
    VX_RECORD_FIELD(std::shared_ptr<VXCNetmodCtrlProductInfo>, controllerProductInfo, setControllerProductInfo,
                    std::make_shared<VXCNetmodCtrlProductInfo>())
    VX_RECORD_FIELD(std::shared_ptr<VXCNM9331ProductInfo>, nm9331ProductInfo, setNm9331ProductInfo,
                    std::make_shared<VXCNM9331ProductInfo>())
};

// A ventilation unit's three modules; a new bundle has all three parts, empty.
class VXVentilationAndControllerAnd9331Info : public DeviceRecord {
    VX_RECORD_FIELD(std::shared_ptr<VXCVentilationProductInfo>, ventilationProductInfo, setVentilationProductInfo,
                    std::make_shared<VXCVentilationProductInfo>())
    VX_RECORD_FIELD(std::shared_ptr<VXCNetmodCtrlProductInfo>, controllerProductInfo, setControllerProductInfo,
                    std::make_shared<VXCNetmodCtrlProductInfo>())
    VX_RECORD_FIELD(std::shared_ptr<VXCNM9331ProductInfo>, nm9331ProductInfo, setNm9331ProductInfo,
                    std::make_shared<VXCNM9331ProductInfo>())
};

// A ventilation unit's air-volume limits; all ones (-1) means "not reported".
class VentilationFactoryConfigrationInfo : public DeviceRecord {
    VX_RECORD_FIELD(uint64_t, MaxVentilationAirVolume, setMaxVentilationAirVolume, ~uint64_t(0))
    VX_RECORD_FIELD(uint64_t, HighSpeedVentilationAirVolume, setHighSpeedVentilationAirVolume, ~uint64_t(0))
};
